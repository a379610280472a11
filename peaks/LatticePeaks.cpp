#include "peaks/LatticePeaks.h"

#include <algorithm>
#include <cmath>

#include "peaks/TLattice.h"
#include "numeric/TArray.h"

float gDiffractionAperture = 0;
int gPeakCriteria = 2;

namespace {

// The shown value of a pixel: the value, or the modulus of a complex one; 0 outside the array.
float SpotPixel(const TArray& a, long x, long y) {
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
  const float We = float(2 * (width / 2)), He = float(2 * (height / 2));
  return std::min({gDiffractionAperture, l.ox, We - l.ox, l.oy, He - l.oy, float(width / 2), float(height / 2)});
}

void SweepLatticePoints(const TLattice& l, long width, long height,
                        const std::function<void(float, float, long, long)>& visit) {
  SweepLatticePoints(
      l, width, height, {0, 0, float(width), float(height)},
      [&l](long n, long m, float& x, float& y) {
        x = l.ox + float(n) * l.ux + float(m) * l.vx;
        y = l.oy + float(n) * l.uy + float(m) * l.vy;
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
  const auto consider = [&](float x, float y, long n, long m) {
    const float dx = x - l.ox, dy = y - l.oy;
    if (dx * dx + dy * dy < R * R) visit(x, y, n, m);
  };
  // A degenerate lattice would never leave the image.
  if (std::hypot(l.ux, l.uy) < 1e-3f || std::hypot(l.vx, l.vy) < 1e-3f) return;
  // A distorted lattice may fold back on itself: no row or column runs longer than the image
  // holds pixels.
  const long cap = 2 * (width + height) + 2;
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

float FindLatticePeak(const TArray& image, float& x, float& y, float radius, int criterion) {
  const long W = image.mWidth, H = image.mHeight;
  const long cx = std::lround(x), cy = std::lround(y);
  if (!(radius + 1 <= float(cx) && float(cx) <= float(W) - radius - 1 && radius + 1 <= float(cy) &&
        float(cy) <= float(H) - radius - 1))
    return 0;
  if (criterion == 1) {
    const float v = SpotPixel(image, cx, cy);
    return v >= SpotImageMean(image) ? v : 0;
  }
  if (criterion != 2) return radius > 0 ? SpotPixel(image, cx, cy) : 0;
  const long k = static_cast<long>(radius), half = std::min(k, 2L);
  float brightest = -1e23f;
  long tx = cx, ty = cy;
  for (long j = cy - half; j <= cy + half; ++j)
    for (long i = cx - half; i <= cx + half; ++i)
      if (const float v = SpotPixel(image, i, j); v > brightest) brightest = v, tx = i, ty = j;
  const float core = (brightest + SpotPixel(image, tx - 1, ty) + SpotPixel(image, tx + 1, ty) +
                      SpotPixel(image, tx, ty - 1) + SpotPixel(image, tx, ty + 1)) / 5;
  const long d = std::lround(0.7071136f * radius);
  const float ring = (SpotPixel(image, tx - k, ty) + SpotPixel(image, tx + k, ty) + SpotPixel(image, tx, ty - k) +
                      SpotPixel(image, tx, ty + k) + SpotPixel(image, tx - d, ty - d) + SpotPixel(image, tx + d, ty - d) +
                      SpotPixel(image, tx - d, ty + d) + SpotPixel(image, tx + d, ty + d)) / 8;
  if (1.4f * ring > core) return 0;
  const float distance = std::hypot(float(tx) - x, float(ty) - y);
  x = float(tx), y = float(ty);
  return distance < radius ? brightest : 0;
}

std::unique_ptr<TPeakList> FindDiffractionSpotsAtLatticePoints(const TArray& image, const TLattice& l) {
  const float s = std::min(std::hypot(l.ux, l.uy), std::hypot(l.vx, l.vy)) / 3;
  auto list = std::make_unique<TPeakList>();
  SweepLatticePoints(l, image.mWidth, image.mHeight, [&](float x, float y, long n, long m) {
    float px = x, py = y;
    if (const float v = FindLatticePeak(image, px, py, s, gPeakCriteria); v > 0) {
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
