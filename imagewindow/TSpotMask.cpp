/*
 * Draws, hit-tests and edits a disc mask whose whole geometry follows from the mask centre,
 * vectorU and radius. Spot and mate positions are computed from these on demand, so editing one
 * centre moves the other with it. HitHandles decides whether a press resizes or moves, and Modify
 * acts on that answer for the whole drag. GetMask hands the same values to SpotMaskArray.
 */
#include "imagewindow/TSpotMask.h"

#include "app/ui/CSelection.h"
#include "image/TImage.h"
#include "imagewindow/ObjectPixels.h"
#include "imagewindow/TEditSpotMaskOptionsWindow.h"
#include "platform/ui/Port.h"

#include <cmath>
#include <numbers>

TSpotMask::TSpotMask(TImageWindow* window) : TWindowMask(window) {}

// Copy depends on this list: a field added to the class must be added here too, or copies get its
// default value.
TSpotMask::TSpotMask(const TSpotMask& source)
    : TWindowMask(source), vectorU(source.vectorU), radius(source.radius), oneSided(source.oneSided) {}

TObject* TSpotMask::Copy() const { return new TSpotMask(*this); }

TMaskOptionsWindow* TSpotMask::MakeOptionWindow() { return new TEditSpotMaskOptionsWindow(this); }

void TSpotMask::Draw(platform::TPort& port, bool) {
  // The outline uses a rounded radius and rounded centres, whereas the handles are placed from the
  // unrounded values.
  const std::int32_t r = NearPixel(radius);
  port.ForeColor(platform::kRed);
  const auto circle = [&](float x, float y) {
    const std::int32_t h = NearPixel(x), v = NearPixel(y);
    port.FrameOval(platform::MakeRect(h - r, v - r, h + r, v + r));
  };
  circle(SpotX(), SpotY());
  if (!oneSided) circle(MateX(), MateY());
  port.ForeColor(platform::kBlack);
  if (mSelected) {
    const auto compass = [&](float x, float y) {
      DrawHandle(port, x - radius, y);
      DrawHandle(port, x + radius, y);
      DrawHandle(port, x, y - radius);
      DrawHandle(port, x, y + radius);
    };
    compass(SpotX(), SpotY());
    if (!oneSided) compass(MateX(), MateY());
  }
  port.Flush();
}

bool TSpotMask::InMask(const platform::Point& p) const {
  const float a = radius + 3;
  // With radius 8 the limit is 11 squared, 121, so a squared distance of 120 hits and 121 does
  // not.
  const auto limit = static_cast<long>(a * a);
  const double px = p.h, py = p.v;
  if (NearDistance2(px, py, SpotX(), SpotY()) < limit) return true;
  if (NearDistance2(px, py, MateX(), MateY()) < limit) return true;
  return HitHandles(p);
}

bool TSpotMask::HitHandles(const platform::Point& p) const {
  const double px = p.h, py = p.v;
  const auto nearDistance = [&](float x, float y) { return std::lround(std::hypot(px - x, py - y)); };
  // Comes first so that a small disc can still be moved. With radius 8 the rim test accepts
  // distances 7 to 10, but up to 9 this line has already returned false, leaving 10 for resizing.
  if (nearDistance(MateX(), MateY()) <= 9 || nearDistance(SpotX(), SpotY()) <= 9) return false;
  const auto inSquare = [&](float x, float y) {
    const std::int32_t h = NearPixel(x), v = NearPixel(y);
    return p.h >= h - 4 && p.h < h + 4 && p.v >= v - 4 && p.v < v + 4;
  };
  const auto onCompass = [&](float x, float y) {
    return inSquare(x - radius, y) || inSquare(x + radius, y) || inSquare(x, y - radius) || inSquare(x, y + radius);
  };
  if (onCompass(SpotX(), SpotY()) || (!oneSided && onCompass(MateX(), MateY()))) return true;
  const auto onRim = [&](float x, float y) {
    const long d = nearDistance(x, y);
    return static_cast<float>(d) >= radius - 1 && static_cast<float>(d) <= radius + 2;
  };
  return onRim(MateX(), MateY()) || onRim(SpotX(), SpotY());
}

void TSpotMask::Modify(const platform::Point& p) {
  // Decided once at the press, as is nearMate; testing again during the drag could switch between
  // resizing and moving as the geometry changes.
  const bool resize = HitHandles(p);
  const float a = radius + 3;
  const bool nearMate = NearDistance2(p.h, p.v, MateX(), MateY()) < static_cast<long>(a * a);
  double lastX = p.h, lastY = p.v;
  Drag([&](double x, double y) {
    if (resize) {
      const double cx = nearMate ? MateX() : SpotX(), cy = nearMate ? MateY() : SpotY();
      radius = static_cast<float>(std::hypot(x - cx, y - cy));
    } else {
      const auto dx = static_cast<float>(x - lastX), dy = static_cast<float>(y - lastY);
      // The mate lies at minus U, so its movement enters U negated: with U.x = 16, dragging the
      // mate 5 to the right gives 11, and the mate goes from 16 to 11 left of the centre.
      vectorU.x += nearMate ? -dx : dx;
      vectorU.y += nearMate ? -dy : dy;
    }
    lastX = x, lastY = y;
  });
}

std::unique_ptr<TArray> TSpotMask::GetMask(const TImage& image) const {
  return std::make_unique<TArray>(SpotMaskArray(MaskGridOf(image), maskType, edgeWidth, vectorU, radius, oneSided));
}

std::string TSpotMask::InfoText(CalibrationUnit unit, double scale) const {
  const std::string u = InfoUnit(unit);
  if (u.empty()) return {};
  const double length = static_cast<float>(std::hypot(vectorU.x, vectorU.y) * scale);
  // Image y grows downward, so it is negated to count angles counterclockwise: U = (16, −16) gives
  // 45 degrees.
  const double angle = std::atan2(-vectorU.y, vectorU.x) * 180.0 / std::numbers::pi;
  return "Spot Mask: \nU = " + Fixed(length, InfoDecimals(length)) + " " + u + " \nGa = " + Fixed(angle, 2) + " Deg";
}
