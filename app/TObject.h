#pragma once
// The base of everything drawn on a window that can be hit, selected, moved and described:
// images, volumes, selections, annotations, masks, lattices and the views of other parts of the
// program. It carries a rectangle in window coordinates, a four-character type by which windows
// find objects of one kind, an optional info record, a magnification and a selected flag.
//
// The outline used for hit testing is the rectangle itself here; objects with another outline
// (ovals, polygons) override InObject and InRect. The window is reached through TObjectWindow
// only, and drawing goes through the port the window passes in, so this class and everything
// derived from it in the model carries no window code and links no toolkit.

#include "app/ToolTypes.h"
#include "platform/Geometry.h"

#include <memory>
#include <string>
#include <string_view>

class TObjectInfo;
class TObjectList;
class TObjectWindow;
namespace platform {
class TPort;
struct TKeyEvent;
}  // namespace platform

class TObject {
public:
  static constexpr platform::FourCharCode kPlainObjectType = platform::FourChar("objt");

  // No window, no list, no info, not selected, magnification 1, type 'objt', owned by its list,
  // empty rectangle.
  TObject();
  // On a window and list: the rectangle is the window's port bounds (empty without a window).
  // The object is not added to the list; the caller adds it.
  TObject(TObjectWindow* window, TObjectList* list);
  // Rectangle, magnification and type of the source; a new plain info record with the source's
  // text when it has one (not yet attached); no window, no list, not selected.
  explicit TObject(const TObject* source);
  // Leaves its list (without the list deleting it again), tells its window, deletes its info.
  virtual ~TObject();
  TObject(const TObject&) = delete;
  // Rectangle, list, window and type of the source; not selected; owned by its list. The
  // source's info text is copied into this object's record (a new plain one when it has none);
  // the magnification is kept.
  TObject& operator=(const TObject& source);

  // Windows draw every object of theirs into their port when they redraw their content.
  virtual void Draw(platform::TPort& port, bool redraw) {
    (void)port;
    (void)redraw;
  }
  // Moves the rectangle, size kept, so that its centre is at (h, v) (halves toward zero).
  virtual void PositionCenter(int h, int v);
  // Moves the rectangle, size kept, so that its top-left corner is at (left, top).
  virtual void PositionTopLeft(int top, int left);
  virtual void Shift(int dh, int dv);
  // Resizes the rectangle about its centre (32-bit sums, halves toward zero).
  virtual void Size(int width, int height);
  virtual bool InObject(const platform::Point& p) const;
  virtual bool InRect(const platform::Rect& r) const;  // the rectangles intersect
  virtual void Invalidate() {}
  virtual void Rotate() {}
  // Views that turn by a mouse movement; `inPlane` asks for a turn within the view plane.
  virtual void Rotate(int dh, int dv, bool inPlane) {
    (void)dh;
    (void)dv;
    (void)inPlane;
  }
  virtual void SetObjectRect(const platform::Rect& r);
  void SetObjectRect(int left, int top, int right, int bottom);
  const platform::Rect& GetObjectRect() const { return mObjectRect; }

  // Deletes the current record, adopts the given one and makes this object its owner.
  virtual void SetInfo(std::unique_ptr<TObjectInfo> info);
  // Copies the text into the current record, or creates a plain record holding it.
  virtual void SetInfo(std::string_view text);
  virtual void ShowInfo();
  // The info text, empty without a record.
  virtual std::string GetObjectInfoText() const;

  virtual void Select(bool selected) { mSelected = selected; }
  bool IsSelected() const { return mSelected; }
  virtual void SetMagnification(float m) { mMagnification = m; }
  virtual void ChangeMagnification(float factor) { mMagnification *= factor; }
  virtual bool InHandles(const platform::Point&) const { return false; }
  // Mouse and key input that the window passes on; true when the object took it.
  virtual void DoMouseDown(const platform::Point&) {}
  virtual bool DoMouseDown(const platform::Point&, ToolType, bool doubleClick) {
    (void)doubleClick;
    return false;
  }
  virtual bool DoMouseRightClick(const platform::Point&, ToolType) { return false; }
  virtual bool DoWheelEvent(const platform::Point&, long delta) {
    (void)delta;
    return false;
  }
  virtual bool DoKeyDown(const platform::TKeyEvent&) { return false; }
  virtual bool IsEditable() const { return false; }
  virtual void Edit() {}
  virtual bool UpdateCommandStatus(platform::FourCharCode) { return false; }
  virtual bool HandleCommand(platform::FourCharCode) { return false; }
  platform::FourCharCode GetObjectType() const { return mObjectType; }
  virtual void SetWindow(TObjectWindow* window) { mWindow = window; }
  TObjectWindow* GetWindow() const { return mWindow; }
  // A new plain object with this one's rectangle, type and info text, in no list and on no
  // window (the copy belongs to whoever places it); derived classes return a copy of their own
  // class. The caller owns it.
  virtual TObject* Copy() const;

  platform::Rect mObjectRect;
  TObjectList* mObjectList = nullptr;
  TObjectWindow* mWindow = nullptr;
  bool mSelected = false;
  std::unique_ptr<TObjectInfo> mInfo;
  float mMagnification = 1.0f;
  platform::FourCharCode mObjectType = kPlainObjectType;
  // The list that holds the object deletes it when it is removed or the list is deleted.
  bool mOwnedByList = true;
};
