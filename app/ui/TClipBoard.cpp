/*
 * Holds the copied objects in a TObjectList and draws them on demand, as pixels or as a recorded
 * picture. Both outputs take their frame from RenderBounds and their content from DrawObjects, so
 * they show the same area in the same order. The free functions pass calls on to gClipBoard and
 * supply an empty result when it is null.
 */
#include "app/ui/TClipBoard.h"

#include <algorithm>

#include "app/TObject.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/PictureFile.h"
#include "platform/ui/Port.h"

TClipBoard* gClipBoard = nullptr;

TClipBoard::TClipBoard(int size) : mSize(size), mObjects(std::make_unique<TObjectList>()) {}

TClipBoard::~TClipBoard() = default;

// Putting a new list in place of the old one keeps mObjects non-null, which IsEmpty, Count and the
// drawing rely on.
void TClipBoard::Clear() { mObjects = std::make_unique<TObjectList>(); }

void TClipBoard::AddObject(TObject* object) {
  if (object == nullptr) return;
  if (!IsEmpty()) Clear();
  object->mOwnedByList = true;
  mObjects->AddObject(object);
}

void TClipBoard::AppendObject(TObject* object) {
  if (object == nullptr) return;
  object->mOwnedByList = true;
  mObjects->AddObject(object);
}

platform::Rect TClipBoard::Bounds() const {
  platform::Rect bounds;
  for (int i = mObjects->Count() - 1; i >= 0; --i) {
    const platform::Rect r = mObjects->GetObject(i)->GetObjectRect();
    // No width means that nothing has been taken in yet, so the rectangle replaces the bounds
    // instead of being joined to the point 0, 0. With 10, 10, 20, 20 and then 15, 5, 40, 18 (left,
    // top, right, bottom) the result is 10, 5, 40, 20.
    if (bounds.left == bounds.right) {
      bounds = r;
      continue;
    }
    bounds = platform::MakeRect(std::min(bounds.left, r.left), std::min(bounds.top, r.top),
                                std::max(bounds.right, r.right), std::max(bounds.bottom, r.bottom));
  }
  return bounds;
}

platform::Rect TClipBoard::RenderBounds() const {
  const platform::Rect bounds = Bounds();
  if (IsEmpty() || bounds.IsEmpty()) return {};
  // The cut keeps the top-left corner: at size 2048, bounds 3000 wide and 100 high give an area of
  // 2048 × 100.
  const int width = std::min(bounds.Width(), mSize), height = std::min(bounds.Height(), mSize);
  return platform::MakeRect(bounds.left, bounds.top, bounds.left + width, bounds.top + height);
}

void TClipBoard::DrawObjects(platform::TPort& port) const {
  for (int i = mObjects->Count() - 1; i >= 0; --i) mObjects->GetObject(i)->Draw(port, true);
}

std::unique_ptr<platform::TOffscreenWorld> TClipBoard::Render() const {
  const platform::Rect area = RenderBounds();
  if (area.IsEmpty()) return nullptr;
  // The world's local coordinates are those of the objects, so they draw where they lie.
  auto world = std::make_unique<platform::TOffscreenWorld>(area, 32);
  DrawObjects(world->Port());
  return world;
}

std::unique_ptr<platform::TRecordedPicture> TClipBoard::RenderPicture() const {
  const platform::Rect area = RenderBounds();
  if (area.IsEmpty()) return nullptr;
  return platform::RecordPicture(area, 32, [this](platform::TPort& port) { DrawObjects(port); });
}

bool IsClipBoardEmpty() { return gClipBoard == nullptr || gClipBoard->IsEmpty(); }
void ClearClipBoard() {
  if (gClipBoard != nullptr) gClipBoard->Clear();
}
// Takes the object over even without a clipboard: it is then deleted, so the caller must not use
// it afterwards.
void AddObjectToClipBoard(TObject* object) {
  if (gClipBoard != nullptr)
    gClipBoard->AddObject(object);
  else
    delete object;
}
void AddObjectsToClipBoard(TObject* object) {
  if (gClipBoard != nullptr)
    gClipBoard->AppendObject(object);
  else
    delete object;
}
int GetNumberOfClipBoardObjects() { return gClipBoard != nullptr ? gClipBoard->Count() : 0; }
TObject* GetClipBoardObject(int index) {
  return gClipBoard != nullptr ? gClipBoard->GetObject(index) : nullptr;
}
platform::Rect GetClipBoardRect() { return gClipBoard != nullptr ? gClipBoard->Bounds() : platform::Rect{}; }
