/*
 * Presents the base's vector as a z-order counted from the front. The four reordering calls share
 * one swap, which keeps its target inside the list. Drawing walks the vector forwards, so later
 * entries paint over earlier ones.
 */
#include "app/TDisplayObjectList.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "app/TObject.h"

// The base keeps its objects oldest first, which is the back first: the front is the last entry.

TObject* TDisplayObjectList::GetObject(int indexFromFront) const {
  if (indexFromFront < 0 || indexFromFront >= Count()) return nullptr;
  // With three objects, index 0 reads entry 2 and index 2 reads entry 0.
  return mObjects[static_cast<std::size_t>(Count() - 1 - indexFromFront)];
}

void TDisplayObjectList::Exchange(TObject* object, int step, bool toEnd) {
  const auto found = std::find(mObjects.begin(), mObjects.end(), object);
  if (found == mObjects.end()) return;
  const std::ptrdiff_t position = found - mObjects.begin();
  const std::ptrdiff_t last = static_cast<std::ptrdiff_t>(mObjects.size()) - 1;
  // Clamping turns a step past either end into a swap with itself: in a list of three, the front
  // object at position 2 asks for 3 and gets 2, so nothing moves.
  const std::ptrdiff_t other =
      std::clamp<std::ptrdiff_t>(toEnd ? (step > 0 ? last : 0) : position + step, 0, last);
  std::swap(mObjects[static_cast<std::size_t>(position)], mObjects[static_cast<std::size_t>(other)]);
}

void TDisplayObjectList::BringToFront(TObject* object) { Exchange(object, 1, true); }
void TDisplayObjectList::BringForward(TObject* object) { Exchange(object, 1, false); }
void TDisplayObjectList::SendBackward(TObject* object) { Exchange(object, -1, false); }
void TDisplayObjectList::SendToBack(TObject* object) { Exchange(object, -1, true); }

bool TDisplayObjectList::IsFront(const TObject* object) const {
  return !mObjects.empty() && mObjects.back() == object;
}

bool TDisplayObjectList::IsBack(const TObject* object) const {
  return !mObjects.empty() && mObjects.front() == object;
}

void TDisplayObjectList::DrawObjects(platform::TPort& port) const {
  for (TObject* object : mObjects) object->Draw(port, true);
}
