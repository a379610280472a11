// The slice kernel, the propagator and the phase grating.

#include "multislice/MultisliceStep.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "numeric/TArray.h"
#include "numeric/TFftPlan.h"

namespace simulation {

std::int16_t DependentsOf(std::int16_t bit) {
  switch (bit) {
    case calcstate::kPotential:
      return calcstate::kPotential | calcstate::kExitWaves | calcstate::kImages | calcstate::kImagePlaneWaves;
    case calcstate::kExitWaves:
      return calcstate::kExitWaves | calcstate::kImages | calcstate::kImagePlaneWaves;
    default:
      return bit;
  }
}

}  // namespace simulation

std::int16_t calcstate::Cleared(std::int16_t word, std::int16_t bit) {
  return static_cast<std::int16_t>(word & ~simulation::DependentsOf(bit));
}

void FillPropagator(TArray& propagator, const TReciprocalMetric& metric, const TPropagatorRequest& request) {
  const long nx = propagator.mWidth, ny = propagator.mHeight;
  propagator.MakeComplex();
  propagator = 0.0f;
  double r2 = request.gMax * request.gMax;
  if (request.limitToSampledFrequencies) {
    const double ax = (nx / 2) * metric.aStar, by = (ny / 2) * metric.bStar;
    r2 = std::min({ax * ax, r2, by * by});
  }
  const double d = -std::numbers::pi * request.wavelength * request.sliceThickness;
  const double e = request.normalise ? 1.0 / (static_cast<double>(nx) * static_cast<double>(ny)) : 1.0;
  const bool tilted = request.tiltX != 0 || request.tiltY != 0;
  for (long k = -(ny / 2); k < ny / 2; ++k) {
    for (long h = -(nx / 2); h < nx / 2; ++h) {
      const double gx = h * metric.aStar, gy = k * metric.bStar;
      const double g2 = gx * gx + gy * gy + 2 * gx * gy * metric.cosGammaStar;
      if (!(g2 < r2)) continue;
      double theta = d * g2;
      if (tilted) {
        const double ux = gx - 2 * request.tiltX, uy = gy - 2 * request.tiltY;
        theta = d * (ux * ux + uy * uy + 2 * ux * uy * metric.cosGammaStar);
      }
      *propagator.GetRealHK(h, k) = static_cast<float>(e * std::cos(theta));
      *propagator.GetImagHK(h, k) = static_cast<float>(e * std::sin(theta));
    }
  }
  propagator.mStorageMode = kReciprocalSpaceStorage;
  propagator.ResetStatistics();
}

void FillPhaseGrating(TArray& potential, const TAbsorptionSettings& absorption, double s,
                      bool ignoreImaginaryWithoutAbsorption) {
  if (absorption.mode < 1 || absorption.mode > 3) return;
  potential.MakeComplex();
  const bool proportional = absorption.mode == 2 && !absorption.useImaginaryPart;
  const bool dropImaginary = absorption.mode == 1 && ignoreImaginaryWithoutAbsorption;
  const double f = -static_cast<double>(absorption.percentage) / 100.0;
  // The phase and the damping exponent are formed in double and rounded to float once; the
  // cosine, sine and exponential are then taken in float, to the precision the float grating
  // keeps (each within an ulp or so of the double functions rounded to float).
  float* const v = potential.mData;
  const long n = potential.mCount;
  const auto fill = [&](auto exponentOf) {
    for (long i = 0; i < n; ++i) {
      const double phase = s * v[2 * i];
      const float angle = static_cast<float>(phase);
      const float damping = std::exp(static_cast<float>(exponentOf(phase, v[2 * i + 1])));
      v[2 * i] = damping * std::cos(angle);
      v[2 * i + 1] = damping * std::sin(angle);
    }
  };
  if (proportional)
    fill([f](double phase, float) { return f * phase; });
  else if (dropImaginary)
    for (long i = 0; i < n; ++i) {
      const float angle = static_cast<float>(s * v[2 * i]);
      v[2 * i] = std::cos(angle);
      v[2 * i + 1] = std::sin(angle);
    }
  else
    fill([s](double, float imaginary) { return -s * imaginary; });
  potential.ResetStatistics();
}

namespace {

// w := w · f for n interleaved complex values, two at a time in four-float vectors (the
// element-wise products are half the cost of a slice step besides its two transforms).
void MultiplySliceFactor(float* w, const float* f, long n) {
  using Floats4 = float __attribute__((vector_size(16)));
#if !defined(__clang__)
  using Lanes4 = int __attribute__((vector_size(16)));
#endif
  const Floats4 sign = {-1.0f, 1.0f, -1.0f, 1.0f};
  long i = 0;
  for (; i + 2 <= n; i += 2) {
    Floats4 a, b;
    std::memcpy(&a, w + 2 * i, sizeof a);
    std::memcpy(&b, f + 2 * i, sizeof b);
#if defined(__clang__)
    // clang spells the lane shuffle with the lanes as constants.
    const Floats4 bRe = __builtin_shufflevector(b, b, 0, 0, 2, 2);
    const Floats4 bIm = __builtin_shufflevector(b, b, 1, 1, 3, 3);
    const Floats4 aSwapped = __builtin_shufflevector(a, a, 1, 0, 3, 2);
#else
    const Floats4 bRe = __builtin_shuffle(b, Lanes4{0, 0, 2, 2});
    const Floats4 bIm = __builtin_shuffle(b, Lanes4{1, 1, 3, 3});
    const Floats4 aSwapped = __builtin_shuffle(a, Lanes4{1, 0, 3, 2});
#endif
    const Floats4 product = a * bRe + aSwapped * bIm * sign;
    std::memcpy(w + 2 * i, &product, sizeof product);
  }
  for (; i < n; ++i) {
    const float re = w[2 * i] * f[2 * i] - w[2 * i + 1] * f[2 * i + 1];
    const float im = w[2 * i] * f[2 * i + 1] + w[2 * i + 1] * f[2 * i];
    w[2 * i] = re;
    w[2 * i + 1] = im;
  }
}

}  // namespace

bool MultisliceStep(TArray& wave, const TArray& grating, const TArray& propagator,
                    const std::function<void(TArray&)>& inFourierSpace) {
  const FftShape shape{wave.mWidth, wave.mHeight};
  MultiplySliceFactor(wave.mData, grating.mData, wave.mCount);
  if (!TFftPlan::Transform(wave.mData, shape, FftDirection::kForward)) return false;
  MultiplySliceFactor(wave.mData, propagator.mData, wave.mCount);
  if (inFourierSpace) {
    wave.mStorageMode = kReciprocalSpaceStorage;
    inFourierSpace(wave);
  }
  if (!TFftPlan::Transform(wave.mData, shape, FftDirection::kInverse)) return false;
  wave.mStorageMode = kRealSpaceStorage;
  wave.ResetStatistics();
  return true;
}

void LimitResolution(TArray& array, const TReciprocalMetric& metric, double gLimit) {
  const long nx = array.mWidth, ny = array.mHeight;
  const double limit2 = gLimit * gLimit;
  for (long k = -(ny / 2); k < ny / 2; ++k)
    for (long h = -(nx / 2); h < nx / 2; ++h)
      if (limit2 < metric.G2(h, k)) {
        *array.GetRealHK(h, k) = 0;
        *array.GetImagHK(h, k) = 0;
      }
  array.ResetStatistics();
}
