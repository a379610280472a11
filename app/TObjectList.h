#pragma once
// A plain list of drawable objects, newest first, owning those whose mOwnedByList is set: they
// are deleted when removed from the list or when the list is deleted. An object deleted on its
// own takes itself out of its list first. The image stack derives from it.

#include "platform/Geometry.h"

#include <vector>

class TObject;

class TObjectList {
public:
  TObjectList() = default;
  // RemoveAllObjects.
  virtual ~TObjectList();
  TObjectList(const TObjectList&) = delete;
  TObjectList& operator=(const TObjectList&) = delete;

  // Puts the object at the head (newest) and records this list as its list.
  virtual void AddObject(TObject* object);
  // Takes the object out, clears its list and deletes it when the list owns it; an object not in
  // the list changes nothing.
  virtual void RemoveObject(TObject* object);
  // The entry with that index counted from the newest (0 is the newest), as above; out of range
  // does nothing.
  virtual void RemoveObject(int indexFromNewest);
  // Counted from the oldest: 0 is the first added, Count() − 1 the newest; none out of range.
  virtual TObject* GetObject(int index) const;
  // The newest object whose InObject holds for the point, or its type is the code.
  virtual TObject* GetObject(const platform::Point& p) const;
  virtual TObject* GetObject(platform::FourCharCode type) const;
  virtual bool FindObject(const TObject* object) const;
  TObject* GetSelectedObject() const;  // newest first
  TObject* GetFirstObject() const;     // GetObject(Count() − 1), none when empty
  TObject* GetLastObject() const;      // the head entry's object, none when empty
  void RemoveAllObjects();
  int Count() const { return static_cast<int>(mObjects.size()); }

protected:
  // Oldest first, so GetObject(int) indexes directly; "newest first" walks from the back.
  std::vector<TObject*> mObjects;
};
