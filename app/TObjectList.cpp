/*
 * Stores objects oldest first; lookups by point, type or selection walk from the back, so the
 * newest match wins. Membership is recorded both in the vector and in the object's mObjectList,
 * and removal updates both before it may delete. That order matters because TObject's destructor
 * calls RemoveObject again if its list pointer is still set.
 */
#include "app/TObjectList.h"

#include "app/TObject.h"

#include <algorithm>

TObjectList::~TObjectList() { RemoveAllObjects(); }

void TObjectList::AddObject(TObject* object) {
  mObjects.push_back(object);
  object->mObjectList = this;
}

void TObjectList::RemoveObject(TObject* object) {
  const auto it = std::find(mObjects.begin(), mObjects.end(), object);
  if (it == mObjects.end()) return;
  mObjects.erase(it);
  object->mObjectList = nullptr;
  // When the object's own destructor made this call it has cleared the flag, so there is no second
  // delete.
  if (object->mOwnedByList) delete object;
}

void TObjectList::RemoveObject(int indexFromNewest) {
  if (indexFromNewest < 0 || indexFromNewest >= Count()) return;
  // With four objects, index 0 removes entry 3 and index 3 removes entry 0.
  RemoveObject(mObjects[static_cast<std::size_t>(Count() - 1 - indexFromNewest)]);
}

TObject* TObjectList::GetObject(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return mObjects[static_cast<std::size_t>(index)];
}

TObject* TObjectList::GetObject(const platform::Point& p) const {
  for (auto it = mObjects.rbegin(); it != mObjects.rend(); ++it)
    if ((*it)->InObject(p)) return *it;
  return nullptr;
}

TObject* TObjectList::GetObject(platform::FourCharCode type) const {
  for (auto it = mObjects.rbegin(); it != mObjects.rend(); ++it)
    if ((*it)->GetObjectType() == type) return *it;
  return nullptr;
}

bool TObjectList::FindObject(const TObject* object) const {
  return std::find(mObjects.begin(), mObjects.end(), object) != mObjects.end();
}

TObject* TObjectList::GetSelectedObject() const {
  for (auto it = mObjects.rbegin(); it != mObjects.rend(); ++it)
    if ((*it)->IsSelected()) return *it;
  return nullptr;
}

TObject* TObjectList::GetFirstObject() const {
  // GetObject is virtual: here this index gives the newest object, while TDisplayObjectList maps
  // it to the oldest.
  return mObjects.empty() ? nullptr : GetObject(Count() - 1);
}

TObject* TObjectList::GetLastObject() const { return mObjects.empty() ? nullptr : mObjects.back(); }

void TObjectList::RemoveAllObjects() {
  // Detach everything first: a deleted object must not find itself still in this list.
  std::vector<TObject*> objects;
  objects.swap(mObjects);
  for (TObject* object : objects) {
    object->mObjectList = nullptr;
    if (object->mOwnedByList) delete object;
  }
}
