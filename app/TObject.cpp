/*
 * Gives drawable objects their rectangle geometry, hit tests, info record and copying.
 * Positioning, shifting and sizing all end in the virtual SetObjectRect, so a derived class that
 * overrides it sees each of them. On destruction the object first leaves its list and then tells
 * its window, while its info record still exists.
 */
#include "app/TObject.h"

#include "app/TObjectInfo.h"
#include "app/TObjectList.h"
#include "app/TObjectWindow.h"

#include <algorithm>

TObject::TObject() = default;

// The list is recorded before it holds the object; destroying the object at that stage is
// harmless, because TObjectList::RemoveObject ignores an entry it cannot find.
TObject::TObject(TObjectWindow* window, TObjectList* list) : mObjectList(list), mWindow(window) {
  if (window != nullptr) mObjectRect = window->PortBounds();
}

TObject::TObject(const TObject* source)
    : mObjectRect(source->mObjectRect),
      mMagnification(source->mMagnification),
      mObjectType(source->mObjectType) {
  if (source->mInfo) mInfo = std::make_unique<TObjectInfo>(source->mInfo->mInfoText);
}

TObject::~TObject() {
  if (mObjectList != nullptr) {
    // The list must only unlink us: we are already being deleted.
    mOwnedByList = false;
    mObjectList->RemoveObject(this);
  }
  // The derived part is already gone here, so virtual calls made on the object reach TObject's own
  // versions.
  if (mWindow != nullptr) mWindow->ObjectDestroyed(*this);
}

TObject& TObject::operator=(const TObject& source) {
  if (this == &source) return *this;
  mObjectRect = source.mObjectRect;
  mObjectList = source.mObjectList;
  mWindow = source.mWindow;
  mObjectType = source.mObjectType;
  mSelected = false;
  mOwnedByList = true;
  // A source without a record leaves this object's present text in place.
  if (source.mInfo) SetInfo(source.mInfo->mInfoText);
  return *this;
}

void TObject::PositionCenter(int h, int v) {
  const int width = mObjectRect.Width();
  const int height = mObjectRect.Height();
  // The right edge is the left edge plus the full width, so odd sizes survive: width 5 centred on
  // 10 spans 8 to 13.
  SetObjectRect(h - width / 2, v - height / 2, h - width / 2 + width, v - height / 2 + height);
}

void TObject::PositionTopLeft(int top, int left) {
  SetObjectRect(left, top, left + mObjectRect.Width(), top + mObjectRect.Height());
}

void TObject::Shift(int dh, int dv) {
  SetObjectRect(mObjectRect.left + dh, mObjectRect.top + dv, mObjectRect.right + dh,
                mObjectRect.bottom + dv);
}

void TObject::Size(int width, int height) {
  const int h = (mObjectRect.left + mObjectRect.right) / 2;
  const int v = (mObjectRect.top + mObjectRect.bottom) / 2;
  SetObjectRect(h - width / 2, v - height / 2, h - width / 2 + width, v - height / 2 + height);
}

bool TObject::InObject(const platform::Point& p) const { return mObjectRect.Contains(p); }

bool TObject::InRect(const platform::Rect& r) const {
  const platform::Rect& o = mObjectRect;
  if (r.IsEmpty() || o.IsEmpty()) return false;
  // The comparison is strict, so rectangles that only share an edge, such as 0 to 10 and 10 to 20,
  // do not intersect.
  return std::max(o.left, r.left) < std::min(o.right, r.right) &&
         std::max(o.top, r.top) < std::min(o.bottom, r.bottom);
}

void TObject::SetObjectRect(const platform::Rect& r) { mObjectRect = r; }

void TObject::SetObjectRect(int left, int top, int right, int bottom) {
  SetObjectRect(platform::MakeRect(left, top, right, bottom));
}

void TObject::SetInfo(std::unique_ptr<TObjectInfo> info) {
  mInfo = std::move(info);
  if (mInfo) mInfo->mObject = this;
}

void TObject::SetInfo(std::string_view text) {
  if (!mInfo) mInfo = std::make_unique<TObjectInfo>();
  mInfo->mInfoText = std::string(text);
  // Needed for an existing record too: one made by the constructor that takes a source has no
  // object set yet.
  mInfo->mObject = this;
}

void TObject::ShowInfo() {
  if (mInfo) mInfo->Show();
}

std::string TObject::GetObjectInfoText() const { return mInfo ? mInfo->mInfoText : std::string(); }

TObject* TObject::Copy() const {
  // Assignment leaves the magnification out, so the copy starts at 1 whatever this object has.
  auto* copy = new TObject();
  *copy = *this;
  // A copy that still named this object's list would take itself out of a list that never
  // held it, and its window would be told of an object it does not show.
  copy->mObjectList = nullptr;
  copy->mWindow = nullptr;
  return copy;
}
