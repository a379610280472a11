/*
 * Draws the two circles of a ring detector, finds which part a point hits, and lets the mouse drag
 * either circle. A press goes from DoMouseDown to Modify, which picks a circle by its distance
 * from the centre, runs the whole drag inside TrackMouseMoves and sends the radii after each move.
 * Drawing and handle tests both take their centres from CompassPoints, so a handle is hit where it
 * is painted. The hit tests are const yet record the part found in hitPart, so a later test
 * overwrites the earlier answer.
 */
#include "imagewindow/TAnnularDetector.h"

#include "app/TMessage.h"
#include "app/ui/CSelection.h"
#include "app/ui/TWindow.h"
#include "imagewindow/ObjectPixels.h"
#include "platform/ui/Port.h"

#include <array>
#include <cmath>
#include <utility>

namespace {

std::array<platform::Point, 4> CompassPoints(float cx, float cy, float r) {
  return {platform::Point{NearPixel(cx - r), NearPixel(cy)}, platform::Point{NearPixel(cx + r), NearPixel(cy)},
          platform::Point{NearPixel(cx), NearPixel(cy - r)}, platform::Point{NearPixel(cx), NearPixel(cy + r)}};
}

}  // namespace

TAnnularDetector::TAnnularDetector(TWindow* window) : mHost(window) {
  if (window != nullptr) {
    const platform::Rect r = window->GetImageWindowRect();
    centerX = static_cast<float>((r.left + r.right) / 2);
    centerY = static_cast<float>((r.top + r.bottom) / 2);
  }
  // Both radii follow the centre's x alone: a rectangle from 0 to 512 across gives centerX 256 and
  // radii 64 and 128. Without a window the centre stays at 0 and so do both radii.
  innerRadius = centerX * 0.25f;
  outerRadius = centerX * 0.5f;
}

void TAnnularDetector::Draw(platform::TPort& port) {
  const std::int32_t h = NearPixel(centerX), v = NearPixel(centerY);
  port.ForeColor(platform::kRed);
  for (const float radius : {innerRadius, outerRadius}) {
    const std::int32_t r = NearPixel(radius);
    port.FrameOval(platform::MakeRect(h - r, v - r, h + r, v + r));
  }
  port.ForeColor(platform::kBlack);
  if (mSelected) DrawHandles(port);
  port.Flush();
}

void TAnnularDetector::DrawHandles(platform::TPort& port) {
  port.ForeColor(platform::kGreen);
  for (const float radius : {innerRadius, outerRadius})
    for (const platform::Point& p : CompassPoints(centerX, centerY, radius))
      port.PaintRect(platform::MakeRect(p.h - 4, p.v - 4, p.h + 4, p.v + 4));
  port.ForeColor(platform::kBlack);
}

bool TAnnularDetector::InHandles(const platform::Point& p) const {
  hitPart = 0;
  std::uint16_t part = 1;
  for (const float radius : {innerRadius, outerRadius}) {
    for (const platform::Point& c : CompassPoints(centerX, centerY, radius))
      if (p.h >= c.h - 5 && p.h < c.h + 5 && p.v >= c.v - 5 && p.v < c.v + 5) {
        hitPart = part;
        return true;
      }
    ++part;
  }
  return false;
}

bool TAnnularDetector::InObject(const platform::Point& p) const {
  hitPart = 0;
  if (InHandles(p)) return true;
  // The distance loses its fraction before it is compared. With a radius of 64, a point 70.9 away
  // counts as 70 and hits, while one 57.9 away counts as 57 and misses.
  const auto d = static_cast<float>(static_cast<long>(std::hypot(p.h - centerX, p.v - centerY)));
  if (std::abs(d - innerRadius) <= 6) {
    hitPart = 1;
    return true;
  }
  if (std::abs(d - outerRadius) <= 6) {
    hitPart = 2;
    return true;
  }
  return false;
}

void TAnnularDetector::DoMouseDown(const platform::Point& p) { Modify(p); }

void TAnnularDetector::SendRadii() {
  if (!IsAnyoneListeningToMessage(kDetectorMoved)) return;
  float radii[2] = {innerRadius, outerRadius};
  TMessage message{kDetectorMoved, radii};
  BroadCastMessage(message);
}

void TAnnularDetector::Modify(const platform::Point& p) {
  const auto d = static_cast<float>(static_cast<long>(std::hypot(p.h - centerX, p.v - centerY)));
  bool inner = false;
  // The inner circle is tried first and wins when both are in reach: with radii 64 and 66, a press
  // at 65 drags the inner one.
  if (std::abs(d - innerRadius) < 3)
    inner = true;
  else if (std::abs(d - outerRadius) > 3)
    return;
  hitPart = inner ? 1 : 2;
  // A Draw during the drag leaves out the handles; they return when the drag ends. A press that
  // misses both circles has returned above and leaves the selection as it was.
  mSelected = false;
  mTracking = true;
  TrackMouseMoves(mHost, [&](platform::Point mouse) {
    float r = std::hypot(static_cast<float>(mouse.h) - centerX, static_cast<float>(mouse.v) - centerY);
    if (maxRadius != -1 && r > maxRadius) r = maxRadius;
    (inner ? innerRadius : outerRadius) = r;
    // With radii 64 and 128, dragging the inner circle to 130 first gives 130 and 128, and the
    // swap makes them 128 and 130. Flipping inner sends the next move to outerRadius, so 128 is
    // kept. This must come before SendRadii, whose listeners expect the smaller radius first.
    if (innerRadius > outerRadius) {
      // The circles trade places; the drag goes on with the one under the mouse.
      std::swap(innerRadius, outerRadius);
      inner = !inner;
    }
    hitPart = inner ? 1 : 2;
    SendRadii();
  });
  mTracking = false;
  mSelected = true;
}
