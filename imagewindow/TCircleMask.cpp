/*
 * Keeps, draws and edits a mask made of the band between two circles, and turns it into a mask
 * array. Modify picks one radius, lets Drag update it, then orders the pair, applies the lower
 * limit of the inner radius and refreshes the option window. The radii can therefore be out of
 * order while a drag runs, and InfoText sorts them for itself. GetMask passes them on as they
 * stand, with the mask type and edge width.
 */
#include "imagewindow/TCircleMask.h"

#include "image/FourierMaskArrays.h"
#include "image/TImage.h"
#include "imagewindow/ObjectPixels.h"
#include "imagewindow/TEditCircleMaskOptionsWindow.h"
#include "platform/ui/Port.h"

#include <algorithm>
#include <cmath>
#include <utility>

TCircleMask::TCircleMask(TImageWindow* window) : TWindowMask(window) {
  // An image 512 wide gives half = 256 and radii of 64 and 128.
  const auto half = static_cast<float>(ImageWidth() / 2);
  innerRadius = 0.25f * half;
  outerRadius = 0.5f * half;
}

TCircleMask::TCircleMask(const TCircleMask& source)
    : TWindowMask(source), innerRadius(source.innerRadius), outerRadius(source.outerRadius) {}

// The copy constructor is private, so outside code duplicates a mask through this method and gets
// a new heap object.
TObject* TCircleMask::Copy() const { return new TCircleMask(*this); }

TMaskOptionsWindow* TCircleMask::MakeOptionWindow() { return new TEditCircleMaskOptionsWindow(this); }

// 2.9 becomes 0 and 3 stays 3; a negative value also ends as 0. Writing innerRadius directly skips
// this rule.
void TCircleMask::SetInnerRadius(float r) { innerRadius = r < 3.0f ? 0.0f : r; }

void TCircleMask::Draw(platform::TPort& port, bool) {
  const std::int32_t h = NearPixel(centerX), v = NearPixel(centerY);
  port.ForeColor(platform::kRed);
  for (const float radius : {innerRadius, outerRadius}) {
    const std::int32_t r = NearPixel(radius);
    port.FrameOval(platform::MakeRect(h - r, v - r, h + r, v + r));
  }
  port.ForeColor(platform::kBlack);
  if (mSelected)
    for (const float radius : {innerRadius, outerRadius}) {
      DrawHandle(port, centerX - radius, centerY);
      DrawHandle(port, centerX + radius, centerY);
      DrawHandle(port, centerX, centerY - radius);
      DrawHandle(port, centerX, centerY + radius);
    }
  port.Flush();
}

// Clears hitPart first, so a miss leaves 0. With an inner radius of 0 its four squares coincide at
// the centre, and a point there reports part 1.
bool TCircleMask::HitHandles(const platform::Point& p) const {
  hitPart = 0;
  const auto inSquare = [&](float x, float y) {
    const std::int32_t h = NearPixel(x), v = NearPixel(y);
    return p.h >= h - 5 && p.h < h + 5 && p.v >= v - 5 && p.v < v + 5;
  };
  std::int16_t part = 1;
  for (const float r : {innerRadius, outerRadius}) {
    if (inSquare(centerX - r, centerY) || inSquare(centerX + r, centerY) || inSquare(centerX, centerY - r) ||
        inSquare(centerX, centerY + r)) {
      hitPart = part;
      return true;
    }
    ++part;
  }
  return false;
}

bool TCircleMask::InMask(const platform::Point& p) const {
  hitPart = 0;
  if (HitHandles(p)) return true;
  // The fraction is dropped before the comparison: for a radius of 128, a distance of 134.9 counts
  // as 134 and hits, while 121.9 counts as 121 and misses.
  const auto r = static_cast<float>(static_cast<long>(std::hypot(p.h - centerX, p.v - centerY)));
  if (std::abs(r - innerRadius) <= 6) {
    hitPart = 1;
    return true;
  }
  if (std::abs(r - outerRadius) <= 6) {
    hitPart = 2;
    return true;
  }
  return false;
}

void TCircleMask::Modify(const platform::Point& p) {
  const auto r = static_cast<float>(static_cast<long>(std::hypot(p.h - centerX, p.v - centerY)));
  float* dragged = nullptr;
  // The inner circle has the first claim, but only below 3. With radii 64 and 69, a press at 66
  // takes the inner circle and one at 67 the outer.
  if (std::abs(r - innerRadius) < 3)
    dragged = &innerRadius;
  else if (std::abs(r - outerRadius) <= 3)
    dragged = &outerRadius;
  if (dragged == nullptr) return;
  hitPart = dragged == &innerRadius ? 1 : 2;
  // The pointer stays on the same member for the whole drag, even when that circle passes the
  // other one, so the order is restored only afterwards.
  Drag([&](double x, double y) { *dragged = static_cast<float>(std::hypot(x - centerX, y - centerY)); });
  // An inner radius dragged from 64 to 150 past an outer one of 128 ends as 128 and 150. The lower
  // limit has to follow the swap: an outer radius dragged down to 2 becomes the inner one here and
  // is then set to 0.
  if (innerRadius > outerRadius) std::swap(innerRadius, outerRadius);
  SetInnerRadius(innerRadius);
  RefreshOptionWindow();
}

std::unique_ptr<TArray> TCircleMask::GetMask(const TImage& image) const {
  return std::make_unique<TArray>(CircleMaskArray(MaskGridOf(image), maskType, edgeWidth, innerRadius, outerRadius));
}

std::string TCircleMask::InfoText(CalibrationUnit unit, double scale) const {
  const std::string u = InfoUnit(unit);
  if (u.empty()) return {};
  // While a drag runs the smaller radius is shown as R1.
  const double r1 = static_cast<float>(std::min(innerRadius, outerRadius) * scale);
  const double r2 = static_cast<float>(std::max(innerRadius, outerRadius) * scale);
  // The number of decimals is chosen for each radius separately, so the two can be shown with
  // different precision.
  return "Circular Mask: \nR1 = " + Fixed(r1, InfoDecimals(r1)) + " " + u + " \nR2 = " + Fixed(r2, InfoDecimals(r2)) +
         " " + u;
}
