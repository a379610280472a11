/*
 * Measures one spot of a transform from the pixels around it, with reads wrapped at the array
 * edges. Both entry points branch on the global gPeakForm and share the helpers: display values
 * rank and weight the pixels, complex values give the phase. A form outside 0 to 4 yields zero
 * amplitude and phase.
 */
#include "peaks/ReflectionAmplitudePhase.h"

#include "numeric/Rounding.h"
#include "numeric/TArray.h"
#include "peaks/CentreOfMassPeak.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Pixel (x, y) wrapped into the array, so that reflections near its edge read the other side.
long Wrap(long v, long n) { return ((v % n) + n) % n; }

float Value(const TArray& a, long x, long y) { return PeakDisplayValue(a, Wrap(x, a.mWidth), Wrap(y, a.mHeight)); }

void Complex(const TArray& a, long x, long y, float& re, float& im) {
  x = Wrap(x, a.mWidth), y = Wrap(y, a.mHeight);
  if (a.mIsComplex) {
    // GetRealHK is addressed from the array centre: in an array 256 wide, pixel 130 is index 2.
    const float* c = a.GetRealHK(x - a.mWidth / 2, y - a.mHeight / 2);
    re = c[0], im = c[1];
  } else {
    re = PeakDisplayValue(a, x, y), im = 0;
  }
}

float PhaseAt(const TArray& a, long x, long y) {
  // Returning here keeps negative real values at phase 0; atan2(0, re) would make them π.
  if (!a.mIsComplex) return 0;
  float re = 0, im = 0;
  Complex(a, x, y, re, im);
  return std::atan2(im, re);
}

// The Fourier-peak interpolation about (bx, by) of display value M.
void Interpolate(const TArray& a, long bx, long by, float M, float& dx, float& dy) {
  // The larger neighbour N sets the direction, a tie going up. With M = 100, lower 30 and upper 80
  // the offset is (160 - 100) / 180 = +0.33.
  const auto offset = [M](float lower, float upper) {
    const bool up = !(lower > upper);
    const float N = up ? upper : lower;
    return (up ? 1.0f : -1.0f) * (2 * N - M) / (N + M);
  };
  dx = offset(Value(a, bx - 1, by), Value(a, bx + 1, by));
  dy = offset(Value(a, bx, by - 1), Value(a, bx, by + 1));
}

}  // namespace

void ExtractAmplitudePhase(const TArray& a, long x, long y, float& amplitude, float& phase) {
  float best = -1e10f;
  long bx = x, by = y;
  // On equal values the first pixel in raster order wins. bx and by may lie just outside the
  // array, which the wrapped reads allow.
  for (long j = y - 1; j <= y + 1; ++j)
    for (long i = x - 1; i <= x + 1; ++i)
      if (const float v = Value(a, i, j); v > best) best = v, bx = i, by = j;
  switch (gPeakForm) {
    case 0: {
      float sr = 0, si = 0;
      for (long j = y - 1; j <= y + 1; ++j)
        for (long i = x - 1; i <= x + 1; ++i) {
          float re = 0, im = 0;
          Complex(a, i, j, re, im);
          // Parts are added before the modulus is taken, so pixels of opposite phase cancel.
          sr += re, si += im;
        }
      amplitude = std::sqrt(sr * sr + si * si);
      phase = std::atan2(si, sr);
      return;
    }
    case 1:
    case 2:
    case 3: amplitude = best, phase = PhaseAt(a, bx, by); return;
    case 4: {
      float dx = 0, dy = 0;
      Interpolate(a, bx, by, best, dx, dy);
      amplitude = 8 * FourierPeakCorrection(dx, 0.0001f) * FourierPeakCorrection(dy, 0.0001f) * best;
      // The phase is not folded back into ±π: -3 with dx = 0.5 and dy = 0 gives -4.57.
      phase = PhaseAt(a, bx, by) - kPi * (dx + dy);
      return;
    }
    default: amplitude = 0, phase = 0; return;
  }
}

void ExtractAmplitudePhaseT(const TArray& a, float& x, float& y, float& amplitude, float& phase, float threshold) {
  // The floor keeps t above zero, so a pixel of value 0 weighs 0 instead of 0/0.
  const float t = threshold > 0.00001f ? threshold : 0.00001f;
  const long xi = numeric::near(x), yi = numeric::near(y);
  if (gPeakForm >= 0 && gPeakForm <= 3) {
    // With t = 10, a value of 10 weighs 0 and one of 20 weighs 300 · 20 / 500 = 12; values far
    // above t keep nearly their full size.
    const auto w = [t](float v) { return std::max(v * v - t * t, 0.0f) * v / (v * v + t * t); };
    amplitude = 0;
    for (long dy = -2; dy <= 2; ++dy)
      for (long dx = -2; dx <= 2; ++dx)
        if (dx * dx + dy * dy < 5) amplitude += w(Value(a, xi + dx, yi + dy));
    float C = 0, D = 0;
    const long x0 = long(x), y0 = long(y);
    for (long j = y0; j <= y0 + 1; ++j)
      for (long i = x0; i <= x0 + 1; ++i) {
        // Every other pixel of a transform centred on the array flips sign: its phase turns by π.
        const float phi = PhaseAt(a, i, j) + (((i + j) % 2 != 0) ? kPi : 0.0f);
        const float wv = w(Value(a, i, j));
        // Phases are averaged as weighted vectors, so angles on either side of ±π do not cancel.
        C += wv * std::cos(phi), D += wv * std::sin(phi);
      }
    phase = std::atan2(D, C);
    return;
  }
  if (gPeakForm == 4) {
    float best = Value(a, xi, yi);
    long bx = xi, by = yi;
    for (long j = yi - 2; j <= yi + 2; ++j)
      for (long i = xi - 2; i <= xi + 2; ++i)
        if (const float v = Value(a, i, j); v > best) best = v, bx = i, by = j;
    float dx = 0, dy = 0;
    Interpolate(a, bx, by, best, dx, dy);
    // The caller's position is replaced unwrapped, so near an edge it can end up outside the
    // array. The threshold plays no part in this form.
    x = float(bx) + dx, y = float(by) + dy;
    amplitude = 8 * FourierPeakCorrection(dx, 0.0001f) * FourierPeakCorrection(dy, 0.0001f) * best;
    phase = PhaseAt(a, bx, by) - kPi * (dx + dy);
    return;
  }
  amplitude = 0, phase = 0;
}
