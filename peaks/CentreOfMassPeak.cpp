/*
 * Finds one peak by scanning a window for its brightest display value and refining the position
 * according to a form number. PeakDisplayValue does the pixel reading for all of them, so the
 * searches work alike on complex, transform-order and plain arrays. FindPeakInRect takes the form
 * from the global gPeakForm and FindPeakNear from an argument; both pass form 3 to FindCMPeak and
 * accept a result only near the window's centre. FindCMPeakWrapped is the counterpart for periodic
 * data and is not used by the two searches.
 */
#include "peaks/CentreOfMassPeak.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "numeric/TArray.h"

int gPeakForm = 1;

// A plain array is indexed directly, so x and y have to lie inside it; the functions below clip,
// clamp, wrap or check their coordinates first.
float PeakDisplayValue(const TArray& a, long x, long y) {
  if (a.mIsComplex) {
    const float* re = a.GetRealHK(x - a.mWidth / 2, y - a.mHeight / 2);
    return std::hypot(re[0], re[1]);
  }
  if (a.mStorageMode == kReciprocalSpaceStorage) return *a.GetDataHK(x - a.mWidth / 2, y - a.mHeight / 2);
  return a.mData[y * a.mWidth + x];
}

void FindCMPeak(const TArray& image, long x, long y, long n, float& cx, float& cy, float& value) {
  const long W = image.mWidth, H = image.mHeight;
  const long x0 = std::max(0L, x - n), x1 = std::min(x + n, W - 1), y0 = std::max(0L, y - n), y1 = std::min(y + n, H - 1);
  float S = 0, Sx = 0, Sy = 0;
  for (long j = y0; j <= y1; ++j)
    for (long i = x0; i <= x1; ++i) {
      const float v = PeakDisplayValue(image, i, j);
      S += v, Sx += float(i) * v, Sy += float(j) * v;
    }
  // Negative values can cancel positive ones, so even a filled window may sum to 0, and the
  // division below would fail.
  if (x1 < x0 || y1 < y0 || S == 0) {
    cx = float((x0 + x1) / 2), cy = float((y0 + y1) / 2), value = 0;
    return;
  }
  cx = Sx / S, cy = Sy / S;
  const long ix = long(cx), iy = long(cy);
  const float fx = cx - float(ix), fy = cy - float(iy);
  // The interpolation also reads column ix + 1 and row iy + 1, so those must exist. The weights
  // are the fractions: cx = 4.25 takes 0.75 of column 4 and 0.25 of column 5.
  if (ix > 0 && iy > 0 && ix < W - 2 && iy < H - 2) {
    const auto v = [&image](long i, long j) { return PeakDisplayValue(image, i, j); };
    value = (1 - fy) * ((1 - fx) * v(ix, iy) + fx * v(ix + 1, iy)) + fy * (fx * v(ix + 1, iy + 1) + (1 - fx) * v(ix, iy + 1));
  } else {
    // A centre of mass pulled outside by negative values reads the nearest pixel inside.
    value = PeakDisplayValue(image, std::clamp(ix, 0L, W - 1), std::clamp(iy, 0L, H - 1));
  }
}

float FourierPeakCorrection(float d, float epsilon) {
  constexpr float kPi = std::numbers::pi_v<float>;
  // At d = 0 the quotient is 0/0 with limit 1, hence the cut-off. At d = 0.5 it is 0.75 · π/2,
  // about 1.178.
  return std::fabs(d) > epsilon ? (1 - d * d) * kPi * d / std::sin(kPi * d) : 1.0f;
}

float FindPeakInRect(const TArray& image, long left, long top, long right, long bottom, float& x, float& y,
                     bool requireAboveMean) {
  const long W = image.mWidth, H = image.mHeight;
  const long cx = (left + right) / 2, cy = (top + bottom) / 2;
  x = float(cx), y = float(cy);
  // The point is already at the centre here, so each return of 0 from now on leaves it there.
  if (top < 0 || left < 0 || right >= W || bottom >= H || image.IsEmpty()) return 0;
  double imageMean = 0;
  for (long j = 0; j < H; ++j)
    for (long i = 0; i < W; ++i) imageMean += PeakDisplayValue(image, i, j);
  imageMean /= double(W * H);
  if (left == right || top == bottom) return 0;
  float best = -1e27f, sum = 0;
  long bx = left, by = top, count = 0;
  for (long j = top; j <= bottom; ++j)
    for (long i = left; i <= right; ++i) {
      const float v = PeakDisplayValue(image, i, j);
      // The strict comparison keeps the first of several equal maxima in row order.
      if (v > best) best = v, bx = i, by = j;
      sum += v, ++count;
    }
  if (count == 0) return 0;
  if (requireAboveMean && imageMean > double(sum) / double(count)) return 0;
  float px = float(bx), py = float(by), height = best;
  if (gPeakForm == 3) {
    // The half size is the rectangle's full width, so the centre of mass can take in pixels
    // outside the rectangle.
    FindCMPeak(image, bx, by, right - left, px, py, height);
  } else if (gPeakForm == 4 && bx > 0 && by > 0 && bx < W - 1 && by < H - 1) {
    // The higher neighbour sets the direction, and its ratio to the peak the distance: half the
    // peak's height gives 0, the same height 0.5. With best = 10, lower = 3 and upper = 8 the
    // offset is (16 − 10) / 18, about 0.33 toward upper.
    const auto offset = [best](float lower, float upper) {
      const bool up = !(lower > upper);
      const float N = up ? upper : lower;
      return (up ? 1.0f : -1.0f) * (2 * N - best) / (N + best);
    };
    const float dx = offset(PeakDisplayValue(image, bx - 1, by), PeakDisplayValue(image, bx + 1, by));
    const float dy = offset(PeakDisplayValue(image, bx, by - 1), PeakDisplayValue(image, bx, by + 1));
    px += dx, py += dy;
    // This height carries a factor 8 that form 4 of FindPeakNear does not, so the two are not
    // directly comparable.
    height = 8 * FourierPeakCorrection(dx) * FourierPeakCorrection(dy) * best;
  }
  // The halves are integers and the smaller one limits both axes: columns 10 to 20 by rows 30 to
  // 36 allow a shift of 3 either way.
  const long limit = std::min((right - left) / 2, (bottom - top) / 2);
  if (std::fabs(px - float(cx)) > float(limit) || std::fabs(py - float(cy)) > float(limit)) return 0;
  x = px, y = py;
  return height;
}

float FindPeakNear(const TArray& image, float& x, float& y, long n, int form) {
  const long W = image.mWidth, H = image.mHeight;
  // The casts truncate: x = 10.6 with n = 3 gives columns 7 to 13 and centre 10.
  const long x0 = long(x - float(n)), x1 = long(x + float(n)), y0 = long(y - float(n)), y1 = long(y + float(n));
  const long cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  x = float(cx), y = float(cy);
  if (y0 < 0 || x0 < 0 || x1 >= W || y1 >= H || image.IsEmpty()) return 0;
  if (x0 == x1 || y0 == y1) return 0;
  float best = -1e27f;
  long bx = x0, by = y0;
  for (long j = y0; j <= y1; ++j)
    for (long i = x0; i <= x1; ++i)
      if (const float v = PeakDisplayValue(image, i, j); v > best) best = v, bx = i, by = j;
  float px = float(bx), py = float(by), height = best;
  if (form == 3) {
    FindCMPeak(image, bx, by, x1 - x0, px, py, height);
  } else if (form == 4) {
    // Neighbours beyond the edge read the edge pixel itself.
    const auto v = [&](long i, long j) { return PeakDisplayValue(image, std::clamp(i, 0L, W - 1), std::clamp(j, 0L, H - 1)); };
    const auto offset = [best](float lower, float upper) {
      const bool up = !(lower > upper);
      const float N = up ? upper : lower;
      return (up ? 1.0f : -1.0f) * (2 * N - best) / (N + best);
    };
    const float dx = offset(v(bx - 1, by), v(bx + 1, by)), dy = offset(v(bx, by - 1), v(bx, by + 1));
    px += dx, py += dy;
    height = FourierPeakCorrection(dx) * FourierPeakCorrection(dy) * best;
  } else if (form != 0 && form != 1) {
    // An unknown form gives 0 with the point at the centre, whereas FindPeakInRect treats one as
    // no refinement.
    return 0;
  }
  const long limit = std::min((x1 - x0) / 2, (y1 - y0) / 2);
  if (std::fabs(px - float(cx)) > float(limit) || std::fabs(py - float(cy)) > float(limit)) return 0;
  x = px, y = py;
  return height;
}

void FindCMPeakWrapped(const TArray& image, long x, long y, long n, float& cx, float& cy, float& value) {
  const long W = image.mWidth, H = image.mHeight;
  const auto at = [&](long i, long j) {
    return PeakDisplayValue(image, ((i % W) + W) % W, ((j % H) + H) % H);
  };
  float S = 0, Sx = 0, Sy = 0;
  for (long dy = -n; dy <= n; ++dy)
    for (long dx = -n; dx <= n; ++dx) {
      const float v = at(x + dx, y + dy);
      // Moments are taken about the start, so a window across an edge still yields a position near
      // it and not one averaged between opposite sides. The result is not wrapped back and may lie
      // outside the array.
      S += v, Sx += float(dx) * v, Sy += float(dy) * v;
    }
  if (!(S > 0.001f)) {
    cx = float(x) + Sx, cy = float(y) + Sy, value = 0;
    return;
  }
  const float mx = Sx / S, my = Sy / S;
  cx = float(x) + mx, cy = float(y) + my;
  const long ix = long(mx), iy = long(my);
  const float fx = mx - float(ix), fy = my - float(iy);
  // at wraps each of the four pixels, so no separate branch for the edges is needed as in
  // FindCMPeak.
  value = (1 - fy) * ((1 - fx) * at(x + ix, y + iy) + fx * at(x + ix + 1, y + iy)) +
          fy * (fx * at(x + ix + 1, y + iy + 1) + (1 - fx) * at(x + ix, y + iy + 1));
}
