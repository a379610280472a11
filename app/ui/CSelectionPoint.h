#pragma once
// A marked position: a 16 × 16 box around the point with four ticks pointing inward from the
// middles of its edges, drawn in exclusive-or mode so drawing it twice erases it. A click inside
// the box moves the point with the mouse; a click elsewhere makes it jump to the mouse and
// follow it.

#include <array>
#include <memory>

#include "platform/Geometry.h"
#include "platform/ui/Region.h"

class TWindow;
namespace platform {
class TPort;
}

class CSelectionPoint {
public:
  // Drawn at once.
  CSelectionPoint(const platform::Point& where, TWindow* window);
  // Erases the drawing.
  ~CSelectionPoint();
  CSelectionPoint(const CSelectionPoint&) = delete;
  CSelectionPoint& operator=(const CSelectionPoint&) = delete;

  void DoMouseDown(const platform::Point& where);
  // Moves the point when the click lies in the box; else nothing.
  void Modify(const platform::Point& where);
  bool IsInSelection(const platform::Point& where) const { return mPointBox.Contains(where); }
  void Draw(bool withHandles);
  // A solid drawing for output: the ticks in red.
  void DrawSelection();
  void Update(const platform::Rect& area);
  void Pan(int dh, int dv);
  // Scales the box about its centre, moved by (dh, dv); the point becomes the new centre.
  void Zoom(float factor, int dh, int dv);

  const platform::Point& Where() const { return mPoint; }
  const platform::Rect& PointBox() const { return mPointBox; }
  const std::array<platform::Rect, 4>& HandleRects() const { return mHandleRects; }

private:
  void SetActiveHandles();
  void DrawTicks(platform::TPort& port);
  platform::TPort* DrawingPort() const;
  void MoveTo(const platform::Point& where);

  platform::Point mPoint;
  platform::Rect mPointBox;
  std::array<platform::Rect, 4> mHandleRects{};  // top, right, bottom, left
  platform::TRegion mOutline;
  TWindow* mWindow = nullptr;
  std::unique_ptr<platform::TRegion> mClipRegion;
};
