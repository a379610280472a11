/*
 * Finds peaks where a lattice predicts them, in two ways. The sweeps place each point from the
 * lattice alone and hand it to a callback that measures it and appends a TPeak with its indices;
 * the walk of FindPeaksAlongLattice predicts each point from the position reached before it.
 * Either way LatticeResolutionRadius limits the points measured, so gDiffractionAperture has to be
 * set before a search. The measuring functions return 0 for no peak, and the list builders keep
 * only values above 0.
 */
#include "peaks/LatticePeaks.h"

#include <algorithm>
#include <cmath>

#include "app/UserMessages.h"
#include "numeric/Rounding.h"
#include "numeric/TArray.h"
#include "peaks/CentreOfMassPeak.h"
#include "peaks/TLattice.h"

// While this is 0 and the origin lies in the image, the resolution radius is 0, and the strict
// circle test lets no point through, not even the origin.
float gDiffractionAperture = 0;

namespace {

// The shown value of a pixel: the value, or the modulus of a complex one; 0 outside the array.
float SpotPixel(const TArray& a, long x, long y) {
  // Returning 0 outside lets the ring and core tests read neighbours without checks of their own.
  if (x < 0 || y < 0 || x >= a.mWidth || y >= a.mHeight) return 0;
  const long i = y * a.mWidth + x;
  return a.mIsComplex ? std::hypot(a.mData[2 * i], a.mData[2 * i + 1]) : a.mData[i];
}

double SpotImageMean(const TArray& a) {
  double sum = 0;
  for (long y = 0; y < a.mHeight; ++y)
    for (long x = 0; x < a.mWidth; ++x) sum += SpotPixel(a, x, y);
  return a.mCount > 0 ? sum / double(a.mCount) : 0;
}

}  // namespace

float LatticeResolutionRadius(const TLattice& l, long width, long height) {
  // Integer halving makes an odd size even: 513 counts as 512. For a 512 × 512 image with origin
  // (250, 256) and aperture 300 the result is 250, the distance to the left edge.
  const float We = float(2 * (width / 2)), He = float(2 * (height / 2));
  return std::min({gDiffractionAperture, l.origin.x, We - l.origin.x, l.origin.y, He - l.origin.y, float(width / 2), float(height / 2)});
}

void SweepLatticePoints(const TLattice& l, long width, long height,
                        const std::function<void(float, float, long, long)>& visit) {
  SweepLatticePoints(
      l, width, height, {0, 0, float(width), float(height)},
      [&l](long n, long m, float& x, float& y) {
        x = l.origin.x + float(n) * l.u.x + float(m) * l.v.x;
        y = l.origin.y + float(n) * l.u.y + float(m) * l.v.y;
      },
      visit);
}

void SweepLatticePoints(const TLattice& l, long width, long height, TSweepRect rect,
                        const std::function<void(long, long, float&, float&)>& point,
                        const std::function<void(float, float, long, long)>& visit) {
  const float R = LatticeResolutionRadius(l, width, height);
  const auto inside = [rect](float x, float y) {
    return x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom;
  };
  // A point outside the circle is passed over without ending its row, since a later point of the
  // same row may lie inside; only leaving the rectangle ends a row.
  const auto consider = [&](float x, float y, long n, long m) {
    const float dx = x - l.origin.x, dy = y - l.origin.y;
    if (dx * dx + dy * dy < R * R) visit(x, y, n, m);
  };
  // A degenerate lattice would never leave the image.
  if (std::hypot(l.u.x, l.u.y) < 1e-3f || std::hypot(l.v.x, l.v.y) < 1e-3f) return;
  // A distorted lattice may fold back on itself: no row or column runs longer than the image
  // holds pixels.
  const long cap = 2 * (width + height) + 2;
  // The backward passes start at −1, so row 0 and each row's m = 0 point are visited once. For a
  // 512 × 512 image cap is 2050, which ends the loops even when point never leaves the rectangle.
  for (const long direction : {1L, -1L}) {
    for (long n = direction > 0 ? 0 : -1; std::labs(n) <= cap; n += direction) {
      float x, y;
      point(n, 0, x, y);
      if (!inside(x, y)) break;
      consider(x, y, n, 0);
      for (const long step : {1L, -1L})
        for (long m = step; std::labs(m) <= cap; m += step) {
          point(n, m, x, y);
          if (!inside(x, y)) break;
          consider(x, y, n, m);
        }
    }
  }
}

// The position is changed only under criterion 2, and there as soon as the ring test passes, even
// if the distance test then returns 0. A caller that still needs the predicted point must
// therefore pass a copy.
float FindLatticePeak(const TArray& image, float& x, float& y, float radius, int criterion) {
  const long W = image.mWidth, H = image.mHeight;
  const long cx = std::lround(x), cy = std::lround(y);
  // The ring test reads up to the radius about a pixel up to two pixels off the point: its
  // margin is two pixels wider.
  const float margin = radius + (criterion == 2 ? 3.0f : 1.0f);
  // With radius 5 and criterion 2 the margin is 8: the brightest pixel may lie 2 off the centre
  // and the ring 5 beyond that, so the reads reach 7 pixels and stay within 1 to W − 1.
  if (!(margin <= float(cx) && float(cx) <= float(W) - margin && margin <= float(cy) && float(cy) <= float(H) - margin))
    return 0;
  if (criterion == 1) {
    const float v = SpotPixel(image, cx, cy);
    return v >= SpotImageMean(image) ? v : 0;
  }
  if (criterion != 2) return radius > 0 ? SpotPixel(image, cx, cy) : 0;
  // A small radius shrinks the search as well: radius 1.5 gives k = 1 and a 3 × 3 window, larger
  // ones at most 5 × 5.
  const long k = static_cast<long>(radius), half = std::min(k, 2L);
  float brightest = -1e23f;
  long tx = cx, ty = cy;
  for (long j = cy - half; j <= cy + half; ++j)
    for (long i = cx - half; i <= cx + half; ++i)
      if (const float v = SpotPixel(image, i, j); v > brightest) brightest = v, tx = i, ty = j;
  const float core = (brightest + SpotPixel(image, tx - 1, ty) + SpotPixel(image, tx + 1, ty) +
                      SpotPixel(image, tx, ty - 1) + SpotPixel(image, tx, ty + 1)) / 5;
  // The diagonal offset puts four of the eight ring samples at about the same distance as the
  // straight ones: radius 10 gives k = 10 and d = 7, a distance of 9.9.
  const long d = std::lround(0.7071136f * radius);
  const float ring = (SpotPixel(image, tx - k, ty) + SpotPixel(image, tx + k, ty) + SpotPixel(image, tx, ty - k) +
                      SpotPixel(image, tx, ty + k) + SpotPixel(image, tx - d, ty - d) + SpotPixel(image, tx + d, ty - d) +
                      SpotPixel(image, tx - d, ty + d) + SpotPixel(image, tx + d, ty + d)) / 8;
  // Over a ring mean of 100 a core of 150 passes and one of 130 is refused. The core is the mean
  // of a five-pixel cross, so a single hot pixel counts for a fifth.
  if (1.4f * ring > core) return 0;
  const float distance = std::hypot(float(tx) - x, float(ty) - y);
  x = float(tx), y = float(ty);
  return distance < radius ? brightest : 0;
}

std::unique_ptr<TPeakList> FindDiffractionSpotsAtLatticePoints(const TArray& image, const TLattice& l,
                                                               const TSpotCriteria& criteria) {
  const float s = std::min(std::hypot(l.u.x, l.u.y), std::hypot(l.v.x, l.v.y)) / 3;
  auto list = std::make_unique<TPeakList>();
  SweepLatticePoints(l, image.mWidth, image.mHeight, [&](float x, float y, long n, long m) {
    float px = x, py = y;
    // The search moves the copies px and py, while n and m stay those of the predicted point.
    if (const float v = FindLatticePeak(image, px, py, s, criteria.peakCriteria); v > 0) {
      TPeak p;
      p.x = px;
      p.y = py;
      p.value = v;
      p.n = n;
      p.m = m;
      list->AppendPeak(p);
    }
  });
  if (list->Count() == 0) return nullptr;
  return list;
}

namespace {

// The mean of the display values of the whole array.
double DisplayMean(const TArray& a) {
  double sum = 0;
  for (long y = 0; y < a.mHeight; ++y)
    for (long x = 0; x < a.mWidth; ++x) sum += PeakDisplayValue(a, x, y);
  return a.mWidth * a.mHeight > 0 ? sum / double(a.mWidth * a.mHeight) : 0;
}

float DisplayValueAt(const TArray& a, long x, long y) {
  if (x < 0 || y < 0 || x >= a.mWidth || y >= a.mHeight) return 0;
  return PeakDisplayValue(a, x, y);
}

// Vectors shorter than a pixel never leave the image: the sweeps and the walk refuse them.
bool VectorsTooShort(const TLattice& l) {
  // Stricter than the sweep's own limit of 0.001 pixel, and it tells the user; written as a pass
  // condition, it also refuses NaN vectors.
  if (std::hypot(l.u.x, l.u.y) >= 1 && std::hypot(l.v.x, l.v.y) >= 1) return false;
  PutMessage("The lattice vectors must be at least one pixel long");
  return true;
}

TPeak LatticePointPeak(float x, float y, float value, long n, long m) {
  TPeak p;
  p.x = x, p.y = y, p.value = value, p.n = n, p.m = m;
  return p;
}

}  // namespace

float FindLatticePeak(const TArray& image, float x, float y, double mean) {
  const float v = DisplayValueAt(image, numeric::near(x), numeric::near(y));
  return double(v) >= mean ? v : 0;
}

// On return x and y hold whole pixel coordinates, also when the value is below the mean and 0
// comes back. The comparison is strict, so of equally bright pixels the first in row order wins.
// The image mean is computed anew on each call.
float FindFTLatticePeak(const TArray& image, float& x, float& y) {
  long cx = numeric::near(x), cy = numeric::near(y);
  if (gPeakForm == 0) {
    float brightest = -1e10f;
    long bx = cx, by = cy;
    for (long j = cy - 1; j <= cy + 1; ++j)
      for (long i = cx - 1; i <= cx + 1; ++i)
        if (const float v = DisplayValueAt(image, i, j); v > brightest) brightest = v, bx = i, by = j;
    cx = bx, cy = by;
  }
  x = float(cx), y = float(cy);
  const float v = DisplayValueAt(image, cx, cy);
  return double(v) >= DisplayMean(image) ? v : 0;
}

std::unique_ptr<TPeakList> FindPeaksAtLatticePoints(const TArray& image, const TLattice& l) {
  if (VectorsTooShort(l)) return nullptr;
  // Computed once here and handed to each point's test, because it reads the whole image.
  const double mean = DisplayMean(image);
  auto list = std::make_unique<TPeakList>();
  SweepLatticePoints(l, image.mWidth, image.mHeight, [&](float x, float y, long n, long m) {
    if (const float v = FindLatticePeak(image, x, y, mean); v > 0) list->AppendPeak(LatticePointPeak(x, y, v, n, m));
  });
  if (list->Count() == 0) {
    PutMessage("Found 0 peaks");
    return nullptr;
  }
  return list;
}

std::unique_ptr<TPeakList> FindPeaksAlongLattice(const TArray& image, const TLattice& l, bool requireAboveMean) {
  if (VectorsTooShort(l)) return nullptr;
  const long W = image.mWidth, H = image.mHeight;
  const long third = numeric::near(std::min(std::hypot(l.u.x, l.u.y), std::hypot(l.v.x, l.v.y)) / 3);
  // Shorter vectors of 6 pixels give a = 2, a 5 × 5 box; from about 9 pixels on the box stays 7 ×
  // 7.
  const long a = third < 3 ? third : 3;
  const float R = LatticeResolutionRadius(l, W, H);
  const auto inImage = [W, H](long x, long y) { return x >= 0 && x < W && y >= 0 && y < H; };
  const auto inCircle = [&](float x, float y) {
    const float dx = x - l.origin.x, dy = y - l.origin.y;
    return dx * dx + dy * dy < R * R;
  };
  auto list = std::make_unique<TPeakList>();
  // Searches about the pixel; the position found, or the pixel itself when none.
  const auto search = [&](long px, long py, long n, long m, float& cx, float& cy) {
    // The prediction is stored first, so a point without a peak, or outside the circle, still
    // gives the walk a place to step on from.
    cx = float(px), cy = float(py);
    if (!inCircle(cx, cy)) return;
    float x = cx, y = cy;
    if (const float v = FindPeakInRect(image, px - a, py - a, px + a, py + a, x, y, requireAboveMean); v > 0) {
      list->AppendPeak(LatticePointPeak(x, y, v, n, m));
      cx = x, cy = y;
    }
  };
  // No row or walk runs longer than the image holds pixels (a lattice folding back on itself).
  const long cap = 2 * (W + H) + 2;
  const auto walkRow = [&](long sx, long sy, long n, float& baseX, float& baseY) {
    float cx, cy;
    search(sx, sy, n, 0, cx, cy);
    // The place reached at m = 0 starts both halves of this row and goes back to the caller, which
    // predicts the next row from it.
    baseX = cx, baseY = cy;
    for (const float sign : {1.0f, -1.0f}) {
      float px = baseX, py = baseY;
      for (long m = 1; m <= cap; ++m) {
        // A drift is carried along: from px = 100 with v.x = 20 the search is about 120; if the
        // peak is found at 122, the next search is about 142, not 140.
        const long nx = numeric::near(px + sign * l.v.x), ny = numeric::near(py + sign * l.v.y);
        if (!inImage(nx, ny)) break;
        search(nx, ny, n, long(sign) * m, px, py);
      }
    }
  };
  for (const long direction : {1L, -1L}) {
    float bx = l.origin.x, by = l.origin.y;
    long sx = numeric::near(l.origin.x), sy = numeric::near(l.origin.y);
    // The backward pass starts one u before the lattice origin itself, not before the peak found
    // in row 0.
    if (direction < 0) sx = numeric::near(l.origin.x - l.u.x), sy = numeric::near(l.origin.y - l.u.y);
    for (long n = direction > 0 ? 0 : -1; std::labs(n) <= cap && inImage(sx, sy); n += direction) {
      walkRow(sx, sy, n, bx, by);
      sx = numeric::near(bx + float(direction) * l.u.x), sy = numeric::near(by + float(direction) * l.u.y);
    }
  }
  if (list->Count() == 0) return nullptr;
  return list;
}
