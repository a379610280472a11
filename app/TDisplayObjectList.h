#pragma once
// The objects placed on one window, in z-order. An object added comes to the front. Windows draw
// the list from the back to the front and hit-test it from the front, so where objects overlap
// the one drawn on top is hit. Ownership is the plain list's.
//
// Index 0 of GetObject is the front object, Count() − 1 the back one; GetFirstObject gives the
// back object. The z-order operations exchange two objects' places; the objects in between keep
// theirs.

#include "app/TObjectList.h"

namespace platform {
class TPort;
}

class TDisplayObjectList : public TObjectList {
public:
  TDisplayObjectList() = default;

  TObject* GetObject(int indexFromFront) const override;
  using TObjectList::GetObject;

  // The object and the front object exchange places.
  void BringToFront(TObject* object);
  // The object and the one just in front of it exchange places.
  void BringForward(TObject* object);
  // The object and the one just behind it exchange places.
  void SendBackward(TObject* object);
  // The object and the back object exchange places.
  void SendToBack(TObject* object);

  bool IsFront(const TObject* object) const;
  bool IsBack(const TObject* object) const;

  // Draws every object, from the back to the front.
  void DrawObjects(platform::TPort& port) const;

private:
  // Exchanges the object with the one `step` places nearer the front (negative: nearer the
  // back), or with the front (back) object when `toEnd`.
  void Exchange(TObject* object, int step, bool toEnd);
};
