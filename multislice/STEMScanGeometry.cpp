// The STEM dialog's opening values, probe-size steps and scan geometry.

#include "multislice/STEMScanGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "numeric/Rounding.h"
#include "multislice/STEMRecord.h"

// Supplies the STEM dialog's starting values and input limits, and fits a scan area or line into
// the projected cell. The opening values need the record's wavelength, Cs, probe size and sampling
// to be set beforehand. TProjectedCell describes a parallelogram inside a bounding box, its sides
// shifting by t per row, and both clipping functions rely on that slope. ScanAreaFractions yields
// cell fractions, the form of limits from which ScanPointsAlong counts points, while ClipScanLine
// moves the line's ends in place.
void ApplySTEMDialogOpeningDefaults(STEMRecord& record) {
  const double lambda = record.microscope.wavelength, cs = record.microscope.aberrations.csA;
  record.microscope.aberrations.focusA = cs < 0 ? 0.0f : float(-std::sqrt(std::fabs(cs * lambda)));
  // Without Cs the aperture already in the record is kept, which also avoids dividing by 0. Cs =
  // 1.2e7 Å with λ = 0.019686 Å gives 8.97 mrad.
  if (cs != 0) record.apertureAngle = float(1000 * 1.41 * std::sqrt(std::sqrt(std::fabs(lambda / cs))));
  record.detectorInnerAngle = float(1000 * lambda / 0.45);
  record.probeExtent = float(record.probePixels) * record.probeSampling;
}

// Steps from the nearest power of two, so 300 goes to 512 or 128. A step above 2048 or below 2
// returns the size unchanged, even when it is no power of two.
long StepProbeSize(long size, bool right) {
  const long k = numeric::near(float(std::log2(double(std::max(1L, size)))));
  if (right) return k + 1 <= 11 ? long(1) << (k + 1) : size;
  return k - 1 > 0 ? long(1) << (k - 1) : size;
}

bool AcceptProbeSize(long size) { return size >= 32 && size <= 2048; }
bool AcceptScanStep(long step) { return step >= 1; }
bool AcceptSubSliceCount(long count) { return count >= 1 && count <= 5000; }

TProjectedCell::TProjectedCell(int l, int tp, int r, int b, double gamma)
    : left(l), top(tp), right(r), bottom(b), gammaDegrees(gamma) {
  // Is exactly 0 for a right angle, so that t != 0 can select the oblique branches, which divide
  // by t.
  t = std::fabs(gamma - 90) < 1e-9 ? 0.0 : std::tan((gamma - 90) * std::numbers::pi / 180);
}

double TProjectedCell::Width() const { return double(right - left) - double(Height()) * t; }

bool TProjectedCell::Contains(double x, double y) const {
  if (y < top || y > bottom) return false;
  // For γ = 120° (t = 0.577) in a box 400 wide and 200 high, the top row spans x = 0 to 284.5 and
  // the bottom row 115.5 to 400.
  return x >= left + (y - top) * t && x <= right - (bottom - y) * t;
}

TScanFractions ScanAreaFractions(const TProjectedCell& cell, int left, int top, int right, int bottom) {
  const int yTop = std::max(top, cell.top), yBottom = std::min(cell.bottom, bottom);
  // The left limit is taken on the area's top row and the right one on its bottom row, matching
  // the corners used for the fractions below.
  const int leftEdge = int(numeric::near(float(cell.left + (yTop - cell.top) * cell.t)));
  const int rightEdge = int(numeric::near(float(cell.right - (cell.bottom - yBottom) * cell.t)));
  left = std::max(left, leftEdge);
  right = std::min(right, rightEdge);
  TScanFractions f;
  f.left = float(cell.FractionX(left, yTop));
  f.right = float(cell.FractionX(right, yBottom));
  f.top = float(cell.FractionY(yTop));
  f.bottom = float(cell.FractionY(yBottom));
  return f;
}

// The end is exclusive, so 100 pixels from 0 to 1 in steps of 5 give 20 points; an empty or
// reversed range gives 0. Raising the step to 1 keeps the loop from running forever.
long ScanPointsAlong(long pixels, double f0, double f1, long step) {
  step = std::max(1L, step);
  long k = 0;
  for (long u = numeric::near(float(double(pixels) * f0)); double(u) < double(pixels) * f1; u += step) ++k;
  return k;
}

void ClipScanLine(const TProjectedCell& cell, int& x1, int& y1, int& x2, int& y2) {
  // Orders the ends by x, so the caller may get them back exchanged.
  if (x1 > x2) std::swap(x1, x2), std::swap(y1, y2);
  const double t = cell.t, s = double(cell.Height()) * t;
  const bool oblique = t != 0;
  // Vertical and horizontal lines are settled first, because the general case divides by x2 − x1
  // and by the slope m.
  if (x1 == x2) {
    int& low = y1 < y2 ? y1 : y2;
    int& high = y1 < y2 ? y2 : y1;
    low = std::max(low, cell.top);
    high = std::min(high, cell.bottom);
    if (oblique) {
      const int x = x1;
      if (x >= numeric::near(float(cell.left + s)) && x > numeric::near(float(cell.right - s))) {
        // Solves the right edge for y: in a box from 0 to 400 by 0 to 200 with t = 0.577, x = 350
        // allows y from 113 down to the bottom.
        const int least = int(numeric::near(float(cell.top + (s + x - cell.right) / t)));
        y1 = std::max(y1, least), y2 = std::max(y2, least);
      } else if (x < numeric::near(float(cell.left + s))) {
        const int most = int(numeric::near(float(cell.top + (x - cell.left) / t)));
        y1 = std::min(y1, most), y2 = std::min(y2, most);
      }
    }
    return;
  }
  if (y1 == y2) {
    const int y = y1;
    x1 = std::max(x1, oblique ? int(numeric::near(float(cell.left + (y - cell.top) * t))) : cell.left);
    x2 = std::min(x2, oblique ? int(numeric::near(float(cell.right - (cell.bottom - y) * t))) : cell.right);
    return;
  }
  // Slope and intercept are fixed before either end moves, so rounding the first end does not tilt
  // the line used for the second.
  const double m = double(y2 - y1) / double(x2 - x1), c = double(y2) - m * x2;
  const int sRounded = oblique ? int(numeric::near(float(s))) : 0;
  auto inside = [&](int x, int y) {
    return cell.Contains(x, y) && x >= cell.left && x <= cell.right && y >= cell.top && y <= cell.bottom;
  };
  // Moves an outside end along the line to the top or bottom edge if it crosses within that edge's
  // own stretch, else to a side, trying first the one named by leftFirst. In an upright 100 × 100
  // cell, (−50, 25) on the way to (50, 75) becomes (0, 50). If no crossing qualifies, the end
  // stays as given.
  auto clip = [&](int& x, int& y, bool leftFirst) {
    if (inside(x, y)) return;
    if (y < cell.top) {
      const int xs = int(numeric::near(float((cell.top - c) / m)));
      if (xs >= cell.left && xs <= cell.right - sRounded) {
        x = xs, y = cell.top;
        return;
      }
    }
    if (y > cell.bottom) {
      const int xs = int(numeric::near(float((cell.bottom - c) / m)));
      if (xs >= cell.left + sRounded && xs <= cell.right) {
        x = xs, y = cell.bottom;
        return;
      }
    }
    for (int side = 0; side < 2; ++side) {
      const bool leftEdge = (side == 0) == leftFirst;
      if (oblique) {
        // Writes the slanted side as y = x/t + intercept, so that it can be equated with y = m·x +
        // c.
        const double intercept = leftEdge ? cell.top - cell.left / t : cell.bottom - cell.right / t;
        const double xd = (intercept - c) / (m - 1 / t);
        const int xs = int(xd), ys = int(m * xs + c);
        if (ys >= cell.top && ys <= cell.bottom) {
          x = xs, y = ys;
          return;
        }
      } else {
        const int edge = leftEdge ? cell.left : cell.right;
        if (leftEdge ? x >= edge : x <= edge) continue;
        const int ys = int(m * edge + c);
        if (ys >= cell.top && ys <= cell.bottom) {
          x = edge, y = ys;
          return;
        }
      }
    }
  };
  clip(x1, y1, true);
  clip(x2, y2, false);
}
