/*
 * Draws, hit-tests, edits and evaluates a mask of equal discs on a lattice. CellA and CellB derive
 * the cell vectors from the two long vectors and their counts, and the drawing, the info text and
 * the mask array all take the lattice from them. Hit tests leave their result in hitPart: 1 for U,
 * 2 for V, 3 for the origin circle, 0 for a miss. SetCells and Modify first store a new count or
 * vector, then put the old one back if LatticeCellsUsable refuses the cells.
 */
#include "imagewindow/TLatticeMask.h"

#include "image/TImage.h"
#include "imagewindow/ObjectPixels.h"
#include "imagewindow/TEditLatticeMaskOptionsWindow.h"
#include "platform/ui/Events.h"
#include "platform/ui/Port.h"

#include <cmath>
#include <numbers>

namespace {

constexpr platform::RGBColor kBlue{0, 0, 65535};

// Squared distance from (x, y) to the line through (ox, oy) along (dx, dy), and the x of the
// foot of the perpendicular.
double LineDistance2(double x, double y, double ox, double oy, double dx, double dy, double* footX) {
  // The parameter t is 0 at the origin and 1 at the tip and is not clamped, so the foot may lie
  // beyond either. For the line from (0, 0) along (10, 0) and the point (4, 3), t is 0.4, the foot
  // (4, 0) and the result 9. A zero vector gives the distance to the origin.
  const double len2 = dx * dx + dy * dy;
  const double t = len2 > 0 ? ((x - ox) * dx + (y - oy) * dy) / len2 : 0;
  const double fx = ox + t * dx, fy = oy + t * dy;
  *footX = fx;
  return (fx - x) * (fx - x) + (fy - y) * (fy - y);
}

}  // namespace

TLatticeMask::TLatticeMask(TImageWindow* window) : TWindowMask(window) {
  vectorU = {0.5f * static_cast<float>(ImageWidth() / 2), 0.0f};
  vectorV = {0.0f, -0.5f * static_cast<float>(ImageHeight() / 2)};
}

// A field added to this class must be added to this list too, or copies will start with its
// default.
TLatticeMask::TLatticeMask(const TLatticeMask& source)
    : TWindowMask(source),
      cellsU(source.cellsU),
      cellsV(source.cellsV),
      vectorU(source.vectorU),
      vectorV(source.vectorV),
      radius(source.radius) {}

TObject* TLatticeMask::Copy() const { return new TLatticeMask(*this); }

TMaskOptionsWindow* TLatticeMask::MakeOptionWindow() { return new TEditLatticeMaskOptionsWindow(this); }

MaskVector TLatticeMask::CellA() const {
  // A count below 1 is taken as 1, which keeps the division defined. U = (128, 0) with 4 cells
  // gives (32, 0).
  const auto n = static_cast<float>(cellsU < 1 ? 1 : cellsU);
  return {vectorU.x / n, vectorU.y / n};
}

MaskVector TLatticeMask::CellB() const {
  const auto n = static_cast<float>(cellsV < 1 ? 1 : cellsV);
  return {vectorV.x / n, vectorV.y / n};
}

bool TLatticeMask::SetCells(bool first, long count) {
  if (count < 1 || count > 32767) return false;
  // The new count goes in before the test because CellA and CellB read the fields. The range check
  // above keeps the 16-bit cast exact.
  const std::int16_t old = first ? cellsU : cellsV;
  (first ? cellsU : cellsV) = static_cast<std::int16_t>(count);
  if (LatticeCellsUsable(CellA(), CellB())) return true;
  (first ? cellsU : cellsV) = old;
  return false;
}

void TLatticeMask::Draw(platform::TPort& port, bool) {
  const float ox = centerX, oy = centerY;
  port.ForeColor(platform::kRed);
  port.MoveTo(NearPixel(ox), NearPixel(oy));
  port.LineTo(NearPixel(ox + vectorU.x), NearPixel(oy + vectorU.y));
  port.MoveTo(NearPixel(ox), NearPixel(oy));
  port.LineTo(NearPixel(ox + vectorV.x), NearPixel(oy + vectorV.y));
  MaskGrid grid;
  grid.width = ImageWidth();
  grid.height = ImageHeight();
  // Drawing uses the radius rounded to whole pixels, while GetMask passes it unrounded: 5.4 is
  // drawn as 5.
  const std::int32_t s = NearPixel(radius);
  for (const MaskVector& p : LatticeMaskPoints(grid, CellA(), CellB(), static_cast<float>(s))) {
    const std::int32_t h = NearPixel(p.x), v = NearPixel(p.y);
    port.FrameOval(platform::MakeRect(h - s, v - s, h + s, v + s));
  }
  // The vectors as arrows and the origin's circle.
  DrawArrow(port, ox, oy, ox + vectorU.x, oy + vectorU.y, std::abs(vectorU.x) <= 0.0001f);
  port.ForeColor(kBlue);
  DrawArrow(port, ox, oy, ox + vectorV.x, oy + vectorV.y, std::abs(vectorV.x) <= 0.0001f);
  port.ForeColor(platform::kRed);
  const auto r = static_cast<std::int32_t>(radius);
  port.FrameOval(platform::MakeRect(NearPixel(ox) - r, NearPixel(oy) - r, NearPixel(ox) + r, NearPixel(oy) + r));
  port.ForeColor(platform::kBlack);
  // The four compass squares are what HitHandles tests. The two tips are found by distance in
  // InMask, EditMask and Modify.
  if (mSelected) {
    DrawHandle(port, ox - radius, oy);
    DrawHandle(port, ox + radius, oy);
    DrawHandle(port, ox, oy + radius);
    DrawHandle(port, ox, oy - radius);
    DrawHandle(port, ox + vectorU.x, oy + vectorU.y);
    DrawHandle(port, ox + vectorV.x, oy + vectorV.y);
  }
  port.Flush();
}

bool TLatticeMask::HitHandles(const platform::Point& p) const {
  // Cleared even though the method is const, so a miss also wipes the result of an earlier test.
  hitPart = 0;
  const auto inSquare = [&](float x, float y) {
    const std::int32_t h = NearPixel(x), v = NearPixel(y);
    // Half-open on both axes: a handle at 100 takes 95 to 104.
    return p.h >= h - 5 && p.h < h + 5 && p.v >= v - 5 && p.v < v + 5;
  };
  if (inSquare(centerX - radius, centerY) || inSquare(centerX + radius, centerY) ||
      inSquare(centerX, centerY + radius) || inSquare(centerX, centerY - radius)) {
    hitPart = 3;
    return true;
  }
  return false;
}

bool TLatticeMask::InMask(const platform::Point& p) const {
  if (HitHandles(p)) return true;
  const double x = p.h, y = p.v, cx = centerX, cy = centerY;
  std::int16_t part = 1;
  for (const MaskVector& v : {vectorU, vectorV}) {
    if (v.x == 0) {
      if ((x - cx) * (x - cx) < 10) {
        hitPart = part;
        return true;
      }
    } else {
      double footX = 0;
      const double d2 = LineDistance2(x, y, cx, cy, v.x, v.y, &footX);
      // Together the two comparisons put the foot strictly between origin and tip. With v.x = 100,
      // an offset of 40 passes, -10 fails the first (110) and 120 fails the second.
      if (d2 < 10 && std::abs(footX - cx - v.x) < std::abs(v.x) && std::abs(footX - cx) < std::abs(v.x)) {
        hitPart = part;
        return true;
      }
    }
    ++part;
  }
  // The circle and the tips are tested after the shafts, so a point on a shaft near the origin
  // reports the vector. Radius 5 gives a limit of 81, a reach of 9 pixels.
  const auto limit = static_cast<long>((radius + 4) * (radius + 4));
  if (NearDistance2(x, y, cx, cy) < limit) {
    hitPart = 3;
    return true;
  }
  if (NearDistance2(x, y, cx + vectorU.x, cy + vectorU.y) < limit) {
    hitPart = 1;
    return true;
  }
  if (NearDistance2(x, y, cx + vectorV.x, cy + vectorV.y) < limit) {
    hitPart = 2;
    return true;
  }
  hitPart = 0;
  return false;
}

void TLatticeMask::EditMask(const platform::Point& p) {
  const long step = platform::ShiftKeyDown() ? -1 : 1;
  // SetCells refuses a step from 1 to 0, so the count then stays at 1.
  if (NearDistance2(p.h, p.v, centerX + vectorU.x, centerY + vectorU.y) < 10) SetCells(true, cellsU + step);
  if (NearDistance2(p.h, p.v, centerX + vectorV.x, centerY + vectorV.y) < 10) SetCells(false, cellsV + step);
  RefreshOptionWindow();
}

void TLatticeMask::Modify(const platform::Point& p) {
  // Handles come before tips, so a press where both overlap resizes the discs.
  const bool resize = HitHandles(p);
  MaskVector* dragged = nullptr;
  const auto limit = static_cast<long>(radius * radius);
  if (!resize) {
    if (NearDistance2(p.h, p.v, centerX + vectorU.x, centerY + vectorU.y) < limit) {
      hitPart = 1;
      dragged = &vectorU;
    } else if (NearDistance2(p.h, p.v, centerX + vectorV.x, centerY + vectorV.y) < limit) {
      hitPart = 2;
      dragged = &vectorV;
    } else {
      return;
    }
  }
  double lastX = p.h, lastY = p.v;
  Drag([&](double x, double y) {
    if (resize) {
      radius = static_cast<float>(std::hypot(x - centerX, y - centerY));
    } else {
      const MaskVector old = *dragged;
      // The vector moves by the mouse's steps instead of jumping to it, which keeps the offset
      // between the press and the tip.
      dragged->x += static_cast<float>(x - lastX);
      dragged->y += static_cast<float>(y - lastY);
      // A step that folds the lattice flat is not taken.
      if (!LatticeCellsUsable(CellA(), CellB())) *dragged = old;
    }
    lastX = x, lastY = y;
  });
}

std::unique_ptr<TArray> TLatticeMask::GetMask(const TImage& image) const {
  return std::make_unique<TArray>(LatticeMaskArray(MaskGridOf(image), maskType, edgeWidth, CellA(), CellB(), radius));
}

std::string TLatticeMask::InfoText(CalibrationUnit unit, double scale) const {
  const std::string u = InfoUnit(unit, true);
  if (u.empty()) return {};
  const MaskVector a = CellA(), b = CellB();
  const double la = std::hypot(a.x, a.y), lb = std::hypot(b.x, b.y);
  const double l1 = static_cast<float>(la * scale), l2 = static_cast<float>(lb * scale);
  // A zero-length cell gets cosine 1, thus 0 degrees, instead of a division by zero. The clamp
  // below catches rounding just past 1, for which acos would return NaN.
  const double c = la > 0 && lb > 0 ? (static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y) / (la * lb) : 1;
  const double angle = std::acos(std::clamp(c, -1.0, 1.0)) * 180.0 / std::numbers::pi;
  return "Lattice Mask: \nU=" + Fixed(l1, InfoDecimals(l1)) + u + " V=" + Fixed(l2, InfoDecimals(l2)) + u +
         "\nGa=" + Fixed(angle, 2) + " Deg";
}
