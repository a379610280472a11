#pragma once
// The area selection that the user draws on a window: a rectangle with eight drag handles, kept
// in object coordinates (image pixels) and shown in window coordinates. A window holds at most
// one, as its current selection, and deletes it; the oval and polygon selections of the image
// windows derive from it and keep its handles, drags and drawing.
//
// A mouse-down on it runs a drag loop until the button is released, redrawing a rubber band in
// exclusive-or mode at every step, reading the modifier keys at every step and keeping the
// rectangle in image pixels in step with the one on screen: Shift makes squares, Control
// resizes about the centre and Option makes power-of-two squares.
//
// Geometry: the rectangle in image pixels (mSelectionRect) is what commands read; it may reach
// past the image after a centred resize, so users clip it to the image. Edges dragged onto the
// limit (the zoomed image on the window) snap to pixel 0 or to the image size, whatever the
// zoom. Coordinates are 32-bit; halves of sums and sizes are truncated toward zero.

#include <array>
#include <memory>
#include <string>

#include "app/TObject.h"
#include "image/SelectionGeometry.h"
#include "platform/Geometry.h"
#include "platform/ui/Region.h"

class TWindow;
namespace platform {
class TPort;
}

enum class SelectionConstraint {
  kNoConstraint = 0,
  kKeepAspectRatio = 1,      // corner handles keep the aspect ratio the drag began with
  kCentered = 2,             // handles resize about the centre the drag began with
  kCenteredAspectRatio = 3,  // both
  kPowerOfTwo = 4,           // corner handles make power-of-two squares
};

class TSelection : public TObject {
public:
  static constexpr platform::FourCharCode kRectangleType = platform::FourChar("tsel");

  // The selection the selection tool starts with: empty, not selected. Its limit is the
  // window's image rectangle, or the given rectangle (which then also clips its drawing while
  // the mouse is tracked); without a window the whole 16-bit plane.
  TSelection(TWindow* window, const platform::Rect* limit);
  // A selection of the rectangle (image pixels) on the window, not selected.
  TSelection(const platform::Rect& rect, TWindow* window);
  ~TSelection() override;

  // The rubber band in window coordinates: the outline framed in exclusive-or with a grey 2 × 2
  // pen, and the handles when selected. Drawing twice erases it.
  void Draw(platform::TPort& port, bool redraw) override;
  // Moves by an offset in image pixels, kept inside the limit with its size.
  void Shift(int dh, int dv) override;
  void ShowInfo() override;
  // "Selection: \nW=<w> H=<h>\nRect(T,L,B,R):\n<t>,<l>,<b>,<r>" of the rectangle in image pixels.
  std::string GetObjectInfoText() const override;
  // A press in window coordinates: a handle drags it, a press inside moves the selection,
  // anything else draws a new rectangle. Selected afterwards.
  void DoMouseDown(const platform::Point& where) override;

  // As DoMouseDown under the constraint, for windows that impose one; a press outside the
  // rectangle and its handles changes nothing.
  virtual void DoConstrainedMouseDown(const platform::Point& where, SelectionConstraint constraint);
  // Zero width or zero height.
  virtual bool IsNullSelection() const;
  // Whether the pixel (image coordinates) is inside.
  virtual bool IsInside(const platform::Point& pixel) const;
  // The pointer's hit test (window coordinates): inside a selected selection, on a handle (which
  // selects it), or within 4 pixels of the outline.
  virtual bool IsInSelection(const platform::Point& where);
  // Scales the rectangle about its centre by the factor and moves it by (dh, dv).
  virtual void Zoom(float factor, int dh, int dv);
  // The normal drawing into the port: red outline, green handles when selected, in window
  // coordinates, or in image pixels when the port shows the image unzoomed.
  virtual void DrawSelection(platform::TPort& port, bool inImagePixels);
  // The pointer's edit of a selected selection: handles drag, anything else moves it.
  virtual void Modify(const platform::Point& where);
  // The shape for the model operations that mask an image by the selection.
  virtual SelectionGeometry GetGeometry() const;

  // Window ↔ image pixels; the second snaps edges that lie on the limit to the image's edges.
  void SelectionToScreen(platform::Rect& r) const;
  void ScreenToSelection(platform::Rect& r) const;
  void Pan(int dh, int dv) { Shift(dh, dv); }
  TWindow* Window() const { return mHostWindow; }

  platform::Rect mSelectionRect;                 // image pixels: what commands use
  std::array<platform::Rect, 8> mHandles{};      // window coordinates: TL TR BL BR T L B R
  platform::Rect mScreenRect;                    // window coordinates
  SelectionConstraint mConstraint = SelectionConstraint::kNoConstraint;
  platform::Rect mLimitRect;                     // window coordinates
  std::unique_ptr<platform::TRegion> mClipRegion;  // drawing clip while tracking, or none
  platform::TRegion mObjectRegion;               // the inside, image pixels

protected:
  virtual void Drag(const platform::Point& where);
  virtual void DragTopLeft(const platform::Point& where);
  virtual void DragTopRight(const platform::Point& where);
  virtual void DragBottomLeft(const platform::Point& where);
  virtual void DragBottomRight(const platform::Point& where);
  virtual void DragTop(const platform::Point& where);
  virtual void DragLeft(const platform::Point& where);
  virtual void DragBottom(const platform::Point& where);
  virtual void DragRight(const platform::Point& where);
  // The move by the mouse, keeping the size in image pixels.
  virtual void Shift(const platform::Point& where);
  virtual void SetActiveHandles();
  virtual void DrawHandles(platform::TPort& port);
  virtual void WriteInfo();

  // The window's port, or null without a window.
  platform::TPort* WindowPort() const;
  // The rubber band in the window's port.
  void DrawBand();
  // Refreshes the limit from an image window's zoomed image.
  void RefreshLimit();
  // Before a mouse operation: the limit refreshed and the window rectangle from the image one.
  void PrepareMouse();
  // Runs the handle dispatch: true when a handle took the press.
  bool DragHandleAt(const platform::Point& where);
  // Keeps `r` inside the limit with its size: left, then top, then right, then bottom.
  void SlideInsideLimit(platform::Rect& r) const;
  void SetObjectShape(const platform::Rect& r);
  bool IsCentred() const;
  // The end of every drag: handles from the window rectangle, the object's shape, and selected
  // unless null.
  void EndDrag();

  // Clips the window's port to the clip region, when there is one, while a mouse operation runs.
  class TClipScope {
  public:
    TClipScope(platform::TPort* port, const platform::TRegion* clip);
    ~TClipScope();
    TClipScope(const TClipScope&) = delete;
    TClipScope& operator=(const TClipScope&) = delete;

  private:
    platform::TPort* mPort;
    platform::TRegion mSaved;
  };

private:
  enum class Corner { kTopLeft, kTopRight, kBottomLeft, kBottomRight };
  enum class Edge { kTop, kLeft, kBottom, kRight };
  void DragCorner(Corner corner, const platform::Point& where);
  void DragEdge(Edge edge, const platform::Point& where);

  TWindow* mHostWindow = nullptr;
};
