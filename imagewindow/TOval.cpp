/*
 * Shows an ellipse and lets the user change its radius by dragging the outline. A press goes from
 * DoMouseDown through the hit test to Modify, which moves centre and radius into window
 * coordinates, follows the mouse with an exclusive-or outline and converts them back. The object
 * rectangle is derived from centre, radius and ratio and must be refreshed by SetRectFromShape
 * after any of them changes. The hit tests also leave their result in hitPart, which DrawBaseUnits
 * reads.
 */
#include "imagewindow/TOval.h"

#include "app/TObjectWindow.h"
#include "app/ui/CSelection.h"
#include "app/ui/TWindow.h"
#include "imagewindow/ObjectPixels.h"
#include "platform/ui/Events.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

using platform::MakeRect;
using platform::Point;
using platform::Rect;

// The axis ends in the order left, right, top, bottom.
std::array<Point, 4> OvalAxisEnds(float cx, float cy, float r, float q) {
  return {Point{NearPixel(cx - r), NearPixel(cy)}, Point{NearPixel(cx + r), NearPixel(cy)},
          Point{NearPixel(cx), NearPixel(cy - r * q)}, Point{NearPixel(cx), NearPixel(cy + r * q)}};
}

}  // namespace

// A window that is no TObjectWindow reaches the base class as null, while mHost keeps it in either
// case for zoom, conversion and repainting.
TOval::TOval(int x, int y, int r, float ratio, const platform::RGBColor& ovalColor, const Rect* givenBounds,
             TWindow* window)
    : TObject(dynamic_cast<TObjectWindow*>(window), nullptr),
      centerX(static_cast<float>(x)),
      centerY(static_cast<float>(y)),
      radius(static_cast<float>(r)),
      verticalRatio(ratio),
      color(ovalColor),
      mHost(window) {
  if (window != nullptr)
    bounds = window->GetDrawingBounds();
  else if (givenBounds != nullptr)
    bounds = *givenBounds;
  SetRectFromShape();
  mSelected = true;
}

void TOval::SetRectFromShape() {
  // With centre (50, 50), radius 10 and ratio 0.5 the rectangle runs from 40 to 60 across and from
  // 45 to 55 down.
  const float vr = radius * verticalRatio;
  mObjectRect = MakeRect(NearPixel(centerX - radius), NearPixel(centerY - vr), NearPixel(centerX + radius),
                         NearPixel(centerY + vr));
}

void TOval::Draw(platform::TPort& port, bool) {
  port.ForeColor(color);
  port.FrameOval(mObjectRect);
  port.ForeColor(RGBblack);
  if (mSelected) DrawHandles(port, true);
  port.Flush();
}

void TOval::DrawBaseUnits(platform::TPort& port, int, bool) {
  // Uses centre and radius in whatever coordinates they hold at the moment, which during a drag
  // are window coordinates.
  if (hitPart <= 1) {
    const float vr = radius * verticalRatio;
    port.ForeColor(color);
    port.FrameOval(MakeRect(TruncPixel(centerX - radius), TruncPixel(centerY - vr), TruncPixel(centerX + radius),
                            TruncPixel(centerY + vr)));
  }
  port.ForeColor(RGBblack);
  port.Flush();
}

void TOval::DrawHandles(platform::TPort& port, bool) {
  port.ForeColor(platform::kGreen);
  for (const Point& p : OvalAxisEnds(centerX, centerY, radius, verticalRatio))
    port.PaintRect(MakeRect(p.h - 2, p.v - 2, p.h + 2, p.v + 2));
  port.ForeColor(RGBblack);
}

bool TOval::InHandles(const Point& p) const {
  hitPart = 0;
  for (const Point& end : OvalAxisEnds(centerX, centerY, radius, verticalRatio))
    if (MakeRect(end.h - 3, end.v - 3, end.h + 3, end.v + 3).Contains(p)) {
      hitPart = 1;
      return true;
    }
  return false;
}

bool TOval::InObject(const Point& p) const {
  hitPart = 0;
  if (InHandles(p)) return true;
  // Dividing the vertical distance by the ratio turns the ellipse into a circle, so one radius
  // serves all directions; the ratio must not be 0. For radius 40 and ratio 0.5, a point 20 below
  // the centre gives dy = 40 and lies on the outline.
  const float dx = static_cast<float>(p.h) - centerX, dy = (static_cast<float>(p.v) - centerY) / verticalRatio;
  // The distance is cut to a whole number before the comparison: for radius 40 the band runs from
  // 38 to just under 43.
  const auto d = static_cast<float>(static_cast<long>(std::sqrt(dx * dx + dy * dy)));
  if (std::abs(d - radius) < 3) {
    hitPart = 1;
    return true;
  }
  return false;
}

void TOval::DoMouseDown(const Point& p) {
  const bool hit = InObject(p);
  // A press on an unselected oval selects it and goes on to the drag at once; a press away from a
  // selected one only deselects it.
  if (!mSelected) {
    if (!hit) return;
    mSelected = true;
  } else if (!hit) {
    mSelected = false;
    return;
  }
  Modify(p);
}

void TOval::Modify(const Point& p) {
  {
    // Has to be measured before the conversion below, while p and the centre are both object
    // coordinates.
    const float dx = static_cast<float>(p.h) - centerX, dy = (static_cast<float>(p.v) - centerY) / verticalRatio;
    if (std::abs(std::sqrt(dx * dx + dy * dy) - radius) > 3) return;
  }
  const Rect oldRect = mObjectRect;
  const double magnification = mHost != nullptr ? mHost->Zoom() : 1.0;
  if (mHost != nullptr) {
    centerX = static_cast<float>(mHost->ObjectToScreenX(static_cast<double>(centerX)));
    centerY = static_cast<float>(mHost->ObjectToScreenY(static_cast<double>(centerY)));
    radius = static_cast<float>(radius * magnification);
  }
  mSelected = false;
  platform::TPort* port =
      mHost != nullptr && mHost->PlatformWindow() != nullptr ? &mHost->PlatformWindow()->Port() : nullptr;
  std::shared_ptr<const platform::TPort::TState> saved;
  if (port != nullptr) {
    saved = port->SaveState();
    port->PenMode(platform::TransferMode::Xor);
    // First drawing of the band. In exclusive-or mode a second identical drawing removes it, so
    // each mouse move erases with the old radius before setting the new one, and the last band is
    // erased after the loop.
    DrawBaseUnits(*port, hitPart, true);
  }
  // The limit is in object units, the radius in window units while dragging.
  const int objectLimit = (bounds.right - bounds.left) / 2 - 1;
  const auto limit = static_cast<float>(objectLimit * magnification);
  TrackMouseMoves(mHost, [&](Point mouse) {
    if (port != nullptr) DrawBaseUnits(*port, hitPart, true);
    const float dx = static_cast<float>(mouse.h) - centerX;
    const float dy = (static_cast<float>(mouse.v) - centerY) / verticalRatio;
    radius = std::min(limit, std::sqrt(dx * dx + dy * dy));
    if (port != nullptr) DrawBaseUnits(*port, hitPart, true);
    ShowInfo();
  });
  if (port != nullptr) {
    DrawBaseUnits(*port, hitPart, true);
    port->RestoreState(*saved);
  }
  if (mHost != nullptr) {
    centerX = static_cast<float>(mHost->ScreenToObjectX(static_cast<double>(centerX)));
    centerY = static_cast<float>(mHost->ScreenToObjectY(static_cast<double>(centerY)));
    radius = static_cast<float>(radius / magnification);
  }
  // Must follow the conversion back, because the rectangle is in object coordinates. The old
  // rectangle joins the repaint so that a shrunken oval leaves no trace of its former outline.
  SetRectFromShape();
  mSelected = true;
  if (mHost != nullptr) mHost->Update(platform::UnionRect(oldRect, mObjectRect));
}
