/*
 * Draws, hit-tests and drags a Fourier mask bounded by two lines through one centre, and builds
 * its pixel array. The arms are offsets from the centre, so drawing and hit tests add centerX and
 * centerY, while GetMask and InfoText use the arms as they are. A press reaches Modify through the
 * base class, which asks InMask first; Modify then moves one arm inside Drag.
 */
#include "imagewindow/TWedgeMask.h"

#include "image/TImage.h"
#include "imagewindow/ObjectPixels.h"
#include "imagewindow/TEditWedgeMaskOptionsWindow.h"
#include "platform/ui/Port.h"

#include <cmath>
#include <numbers>

namespace {

// Squared distance from (x, y) to the line through (cx, cy) along the arm; across the line
// horizontally for an arm with x component 0.
double ArmLineDistance2(double x, double y, double cx, double cy, const MaskVector& arm) {
  // An arm of zero length also ends here, so len2 below is never zero.
  if (arm.x == 0) return (x - cx) * (x - cx);
  const double len2 = static_cast<double>(arm.x) * arm.x + static_cast<double>(arm.y) * arm.y;
  // The squared cross product over the squared length needs no square root: for arm (3, 4), centre
  // (0, 0) and point (5, 0), cross is 20 and 400 / 25 = 16, a distance of 4.
  const double cross = (x - cx) * arm.y - (y - cy) * arm.x;
  return cross * cross / len2;
}

}  // namespace

TWedgeMask::TWedgeMask(TImageWindow* window) : TWindowMask(window) {
  arm1 = {centerX * 0.5f, centerY * -0.25f};
  arm2 = {centerX * 0.25f, centerY * -0.5f};
}

TWedgeMask::TWedgeMask(const TWedgeMask& source) : TWindowMask(source), arm1(source.arm1), arm2(source.arm2) {}

TObject* TWedgeMask::Copy() const { return new TWedgeMask(*this); }

TMaskOptionsWindow* TWedgeMask::MakeOptionWindow() { return new TEditWedgeMaskOptionsWindow(this); }

void TWedgeMask::Draw(platform::TPort& port, bool) {
  const float cx = centerX, cy = centerY;
  port.ForeColor(platform::kRed);
  for (const MaskVector& arm : {arm1, arm2}) DrawLineAcross(port, cx, cy, arm.x, arm.y, ImageWidth(), ImageHeight());
  for (const MaskVector& arm : {arm1, arm2})
    DrawArrow(port, cx, cy, cx + arm.x, cy + arm.y, std::abs(arm.x) <= 0.0001f);
  port.ForeColor(platform::kBlack);
  if (mSelected) {
    DrawHandle(port, cx + arm1.x, cy + arm1.y);
    DrawHandle(port, cx + arm2.x, cy + arm2.y);
  }
  port.Flush();
}

bool TWedgeMask::HitHandles(const platform::Point& p) const {
  hitPart = 0;
  std::int16_t part = 1;
  for (const MaskVector& arm : {arm1, arm2}) {
    const std::int32_t h = NearPixel(centerX + arm.x), v = NearPixel(centerY + arm.y);
    if (p.h >= h - 8 && p.h < h + 8 && p.v >= v - 8 && p.v < v + 8) {
      hitPart = part;
      return true;
    }
    ++part;
  }
  return false;
}

bool TWedgeMask::InMask(const platform::Point& p) const {
  hitPart = 0;
  // Handles go first, so a point on the second tip gives part 2 even where it is also near the
  // first line.
  if (HitHandles(p)) return true;
  if (ArmLineDistance2(p.h, p.v, centerX, centerY, arm1) < 10) {
    hitPart = 1;
    return true;
  }
  if (ArmLineDistance2(p.h, p.v, centerX, centerY, arm2) <= 16) {
    hitPart = 2;
    return true;
  }
  return false;
}

void TWedgeMask::Modify(const platform::Point& p) {
  MaskVector* dragged = nullptr;
  if (NearDistance2(p.h, p.v, centerX + arm1.x, centerY + arm1.y) < 16)
    dragged = &arm1;
  else if (NearDistance2(p.h, p.v, centerX + arm2.x, centerY + arm2.y) < 16)
    dragged = &arm2;
  if (dragged == nullptr) return;
  hitPart = dragged == &arm1 ? 1 : 2;
  // Each step adds the mouse's movement, not its position, so the grab offset stays: a tip at 200
  // pressed at 202 and moved to 210 ends at 208.
  double lastX = p.h, lastY = p.v;
  Drag([&](double x, double y) {
    dragged->x += static_cast<float>(x - lastX);
    dragged->y += static_cast<float>(y - lastY);
    lastX = x, lastY = y;
  });
}

std::unique_ptr<TArray> TWedgeMask::GetMask(const TImage& image) const {
  return std::make_unique<TArray>(WedgeMaskArray(MaskGridOf(image), maskType, arm1, arm2));
}

std::string TWedgeMask::InfoText(CalibrationUnit, double) const {
  // Image y grows downwards, so y is negated to count angles counterclockwise: arm (128, −64)
  // gives 26.57.
  const double ga1 = static_cast<float>(std::atan2(-arm1.y, arm1.x) * 180.0 / std::numbers::pi);
  const double ga2 = static_cast<float>(std::atan2(-arm2.y, arm2.x) * 180.0 / std::numbers::pi);
  return "Wedge Mask: \nGa1 = " + Fixed(ga1, 2) + " Deg \nGa2 = " + Fixed(ga2, 2) + " Deg";
}
