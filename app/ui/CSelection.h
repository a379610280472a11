#pragma once
// A light area selection drawn straight onto a window while the mouse is held: a rectangle, or a
// parallelogram whose sides lean by a fixed angle, with eight drag handles. It draws in
// exclusive-or mode, so drawing it twice erases it. Windows hold it outside their object lists,
// pass it their mouse-downs, and tell it to redraw, pan and zoom.
//
// The shape's vertices, with d = near((bottom - top) * lean):
//   (left, top), (right - d, top), (right, bottom), (left + d, bottom).

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "app/ui/ToolPalette.h"
#include "platform/Geometry.h"
#include "platform/ui/Region.h"

class TWindow;
namespace platform {
class TPort;
}

class CSelection {
public:
  // An empty selection, not drawn. `angle` [degrees] between the bottom edge and the left side;
  // drawing and tracking are clipped to `clip` when it is given.
  CSelection(TWindow* window, const platform::Rect* clip, float angle);
  // A selection with the rectangle, drawn at once.
  CSelection(const platform::Rect& rect, TWindow* window, float angle);
  // Erases the drawing.
  virtual ~CSelection();
  CSelection(const CSelection&) = delete;
  CSelection& operator=(const CSelection&) = delete;

  // The window's mouse-down: a handle drags that handle, a click inside with the pointer moves
  // the selection, anything else draws a new rubber band.
  void DoMouseDown(const platform::Point& where, ToolType tool);
  // As DoMouseDown, but a click outside the handles and the rectangle does nothing.
  void Modify(const platform::Point& where);
  bool IsInSelection(const platform::Point& where) const;

  virtual void Draw(bool withHandles);
  void DrawHandles();
  // A solid drawing for output: the shape framed in red, the handles framed.
  void DrawSelection();
  // Redraws the selection inside the area (inset by 1) after the window repainted it.
  void Update(const platform::Rect& area);
  void Update(const platform::TRegion& area);
  void SetActiveHandles();
  void Pan(int dh, int dv);
  // Scales about the centre and moves the centre by (dh, dv); nothing is drawn.
  void Zoom(float factor, int dh, int dv);
  virtual void WriteInfo() {}

  const platform::Rect& SelectionRect() const { return mSelectionRect; }
  const std::array<platform::Rect, 8>& HandleRects() const { return mHandleRects; }
  float Angle() const { return mAngle; }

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
  virtual void Shift(const platform::Point& where);

private:
  enum class Corner { kTopLeft, kTopRight, kBottomLeft, kBottomRight };
  platform::TPort* DrawingPort() const;
  int LeanDistance() const;
  std::vector<platform::Point> Vertices() const;
  // Erases the handles and frame, then shows the frame alone, as every drag starts.
  void BeginChange();
  void EndChange();
  void DragCorner(Corner corner, const platform::Point& where);
  void SetShape(const platform::Rect& rect);

  platform::Rect mSelectionRect;
  std::array<platform::Rect, 8> mHandleRects{};
  platform::TRegion mOutline;
  float mAngle = 90.0f;
  float mLean = 0.0f;
  TWindow* mWindow = nullptr;
  std::unique_ptr<platform::TRegion> mClipRegion;
};

// Follows the mouse in the window until the button is released, calling `step` with each new
// position (window coordinates); nothing without a window.
void TrackMouseMoves(TWindow* window, const std::function<void(platform::Point)>& step);

inline constexpr platform::RGBColor RGBred{65535, 0, 0};
inline constexpr platform::RGBColor RGBblack{0, 0, 0};
