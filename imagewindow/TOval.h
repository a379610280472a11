#pragma once
// An axis-aligned ellipse given by a centre, a horizontal radius and the ratio of the vertical to
// the horizontal radius, resized by dragging its outline. Dialogs and windows use it (mostly as
// a circle, ratio 1) to choose a radius, and derive their own circles from it.
//
// The centre and radius are object coordinates of the window; while a drag runs they are held
// in window coordinates and converted back at the release.

#include "app/TObject.h"
#include "platform/Geometry.h"

#include <cstdint>

class TWindow;

class TOval : public TObject {
public:
  // Starts selected. `bounds` is used without a window; with one, its drawing bounds.
  TOval(int x, int y, int r, float ratio, const platform::RGBColor& color, const platform::Rect* bounds,
        TWindow* window);

  void Draw(platform::TPort& port, bool redraw) override;
  // Near the outline only (a band of about ±3), or on a handle.
  bool InObject(const platform::Point& p) const override;
  void DoMouseDown(const platform::Point& p) override;
  using TObject::DoMouseDown;
  // The four axis ends, each with a 6 × 6 square.
  bool InHandles(const platform::Point& p) const override;

  // The rubber band (truncated), drawn only while the hit part is the outline or nothing.
  virtual void DrawBaseUnits(platform::TPort& port, int part, bool flag);
  virtual void DrawHandles(platform::TPort& port, bool flag);
  // The radius drag from p (object coordinates).
  virtual void Modify(const platform::Point& p);

  // The object rectangle from the centre and radii, rounded half away from zero.
  void SetRectFromShape();

  float centerX, centerY, radius, verticalRatio;
  mutable std::uint16_t hitPart = 0;
  platform::RGBColor color;
  platform::Rect bounds;

protected:
  TWindow* mHost = nullptr;
};
