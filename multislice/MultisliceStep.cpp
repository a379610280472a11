// The slice kernel, the propagator and the phase grating.

#include "multislice/MultisliceStep.h"

#include "app/UserMessages.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "numeric/CpuFeatures.h"
#include "numeric/FastMath.h"
#include "numeric/KeptWorkspaces.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/TArray.h"
#include "numeric/TFftPlan.h"
#include "numeric/VectorKernels.h"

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

double TiltedG2(const TReciprocalMetric& metric, double gx, double gy, double cx, double cy) {
  const double g2 = gx * gx + gy * gy + 2 * gx * gy * metric.cosGammaStar;
  const double gc = gx * cx + gy * cy + (gx * cy + gy * cx) * metric.cosGammaStar;
  return g2 - 2 * gc;
}

// Elements of a propagator filled by one task.
constexpr long kPropagatorElements = 1L << 16;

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
  // Each row of reciprocal space on its own: blocks of rows on the machine's cores (a 4096² plane
  // took a seventh of a second on one core, each run).
  numeric::ForEachBlock(ny, std::max(1L, kPropagatorElements / std::max(1L, nx)), [&](long, long first, long last) {
    for (long row = first; row < last; ++row) {
      const long k = row < (ny + 1) / 2 ? row : row - ny;
      if (k >= ny / 2) continue;  // the middle row of an odd height stays 0
      for (long h = -(nx / 2); h < nx / 2; ++h) {
        const double gx = h * metric.aStar, gy = k * metric.bStar;
        const double g2 = gx * gx + gy * gy + 2 * gx * gy * metric.cosGammaStar;
        if (!(g2 < r2)) continue;
        // The wave is held in the frame of the incident wave (transverse wave vector −c), so a
        // slice's phase goes with |g − c|² − |c|² = g² − 2 g·c: the cross term keeps the factor 2
        // of the square, which puts the beams on the Laue circle in phase with the incident beam.
        const double theta = d * (tilted ? TiltedG2(metric, gx, gy, request.tiltX, request.tiltY) : g2);
        *propagator.GetRealHK(h, k) = static_cast<float>(e * std::cos(theta));
        *propagator.GetImagHK(h, k) = static_cast<float>(e * std::sin(theta));
      }
    }
  });
  propagator.mStorageMode = kReciprocalSpaceStorage;
  propagator.ResetStatistics();
}

namespace {

// What a kept propagator was filled for.
struct TPropagatorKey {
  long nx = 0, ny = 0;
  TReciprocalMetric metric;
  TPropagatorRequest request;
  bool operator==(const TPropagatorKey&) const = default;
};

}  // namespace

bool KeptPropagator(TArray& propagator, const TReciprocalMetric& metric, const TPropagatorRequest& request) {
  // Never destroyed: runs may outlive the statics.
  static auto* const kept = new numeric::TKeptResult<TPropagatorKey, TArray>;
  return kept->Get({propagator.mWidth, propagator.mHeight, metric, request}, propagator,
                   [&](TArray& out) { FillPropagator(out, metric, request); });
}

namespace {

// The phasors d (cos φ, sin φ) of φ = float(s v) for the real parts v of n interleaved complex
// elements, in place, four (with AVX2 eight) at a time in float vectors, with the dampings d of each four given by
// damping(s v of the first two, s v of the last two, their imaginary parts) (formed before the
// elements are overwritten): φ is reduced by the nearest multiple
// m π/2 and cos and sin of the remainder (|r| ≤ π/4) are minimax polynomials of single precision
// (PolynomialCosineAndSine), within about two units of the last place of the library's functions. Groups with a phase beyond 8000 rad, infinite or not a number
// take the library's functions.
using Floats4 = float __attribute__((vector_size(16)));
using Floats2 = float __attribute__((vector_size(8)));
using Doubles2 = double __attribute__((vector_size(16)));

using numeric::fastmath::kLargestPhase;

// Groups of four lanes with a phase beyond kLargestPhase, infinite or not a number: the library's
// functions in all four (groups of four whatever the vector width, so that every width gives the
// same phasors).
template <int kLanes, class TFloats>
__attribute__((always_inline)) inline void FixLargePhases(float* v, const TFloats& x, const TFloats& d) {
  for (int group = 0; group < kLanes; group += 4) {
    bool inside = true;
    for (int lane = group; lane < group + 4; ++lane) inside = inside && std::abs(x[lane]) <= kLargestPhase;
    if (!inside)
      for (int lane = group; lane < group + 4; ++lane) {
        const float angle = x[lane];
        v[2 * lane] = d[lane] * std::cos(angle), v[2 * lane + 1] = d[lane] * std::sin(angle);
      }
  }
}

#if defined(__x86_64__)
// Eight elements at a time on processors with AVX2, from the first while eight remain; the same
// float operations as FillPhasors in every lane (no fused multiply-add), so the same phasors.
// Answers the elements done.
template <class TDamping>
__attribute__((target("avx2"))) long FillPhasorsAVX2(float* v, double s, long n, const TDamping& damping) {
  using Floats8 = float __attribute__((vector_size(32)));
  using Ints8 = int __attribute__((vector_size(32)));
  using Doubles4 = double __attribute__((vector_size(32)));
  long i = 0;
  for (; i + 8 <= n; i += 8) {
    Floats8 a, b;
    std::memcpy(&a, v + 2 * i, sizeof a);
    std::memcpy(&b, v + 2 * i + 8, sizeof b);
    const Floats8 volts = __builtin_shufflevector(a, b, 0, 2, 4, 6, 8, 10, 12, 14);
    const Floats8 imaginary = __builtin_shufflevector(a, b, 1, 3, 5, 7, 9, 11, 13, 15);
    const Doubles4 low = __builtin_convertvector(__builtin_shufflevector(volts, volts, 0, 1, 2, 3), Doubles4) * s;
    const Doubles4 high = __builtin_convertvector(__builtin_shufflevector(volts, volts, 4, 5, 6, 7), Doubles4) * s;
    const Floats4 dLow = damping(__builtin_shufflevector(low, low, 0, 1), __builtin_shufflevector(low, low, 2, 3),
                                 __builtin_shufflevector(imaginary, imaginary, 0, 1, 2, 3));
    const Floats4 dHigh = damping(__builtin_shufflevector(high, high, 0, 1), __builtin_shufflevector(high, high, 2, 3),
                                  __builtin_shufflevector(imaginary, imaginary, 4, 5, 6, 7));
    const Floats8 d = __builtin_shufflevector(dLow, dHigh, 0, 1, 2, 3, 4, 5, 6, 7);
    const Floats8 x = __builtin_shufflevector(__builtin_convertvector(low, Floats4), __builtin_convertvector(high, Floats4),
                                              0, 1, 2, 3, 4, 5, 6, 7);
    Floats8 cosOut, sinOut;
    PolynomialCosineAndSine<Floats8, Ints8>(x, cosOut, sinOut);
    const Floats8 re = d * cosOut, im = d * sinOut;
    const Floats8 first = __builtin_shufflevector(re, im, 0, 8, 1, 9, 2, 10, 3, 11);
    const Floats8 second = __builtin_shufflevector(re, im, 4, 12, 5, 13, 6, 14, 7, 15);
    std::memcpy(v + 2 * i, &first, sizeof first);
    std::memcpy(v + 2 * i + 8, &second, sizeof second);
    FixLargePhases<8>(v + 2 * i, x, d);
  }
  return i;
}

#endif

template <class TDamping>
void FillPhasors(float* v, double s, long n, const TDamping& damping) {
  using Ints4 = int __attribute__((vector_size(16)));
  long i = 0;
#if defined(__x86_64__)
  if (numeric::KernelCpuFeatures().avx2) i = FillPhasorsAVX2(v, s, n, damping);
#endif
  for (; i + 4 <= n; i += 4) {
    Floats4 a, b;
    std::memcpy(&a, v + 2 * i, sizeof a);
    std::memcpy(&b, v + 2 * i + 4, sizeof b);
    const Floats4 volts = __builtin_shufflevector(a, b, 0, 2, 4, 6), imaginary = __builtin_shufflevector(a, b, 1, 3, 5, 7);
    // The phases in double, rounded to float once.
    const Doubles2 p01 = __builtin_convertvector(__builtin_shufflevector(volts, volts, 0, 1), Doubles2) * s;
    const Doubles2 p23 = __builtin_convertvector(__builtin_shufflevector(volts, volts, 2, 3), Doubles2) * s;
    const Floats4 d = damping(p01, p23, imaginary);
    const Floats4 x = __builtin_shufflevector(__builtin_convertvector(p01, Floats2), __builtin_convertvector(p23, Floats2),
                                              0, 1, 2, 3);
    Floats4 cosOut, sinOut;
    PolynomialCosineAndSine<Floats4, Ints4>(x, cosOut, sinOut);
    const Floats4 re = d * cosOut, im = d * sinOut;
    const Floats4 first = __builtin_shufflevector(re, im, 0, 4, 1, 5), second = __builtin_shufflevector(re, im, 2, 6, 3, 7);
    std::memcpy(v + 2 * i, &first, sizeof first);
    std::memcpy(v + 2 * i + 4, &second, sizeof second);
    FixLargePhases<4>(v + 2 * i, x, d);
  }
  if (i < n) {
    // The last elements: a group filled up with phases of 0 (their results unused).
    float last[8] = {};
    std::memcpy(last, v + 2 * i, sizeof(float) * static_cast<std::size_t>(2 * (n - i)));
    FillPhasors(last, s, 4, damping);
    std::memcpy(v + 2 * i, last, sizeof(float) * static_cast<std::size_t>(2 * (n - i)));
  }
}

// Elements of a grating filled by one task (a grating of 256² runs on the calling thread).
constexpr long kGratingBlock = 1L << 16;

}  // namespace

void FillPhaseGrating(TArray& potential, const TAbsorptionSettings& absorption, double s,
                      bool ignoreImaginaryWithoutAbsorption) {
  const TAbsorptionKind kind = absorption.mode;
  if (kind != TAbsorptionKind::kNone && kind != TAbsorptionKind::kProportional && kind != TAbsorptionKind::kComputed)
    return;
  potential.MakeComplex();
  const bool proportional = absorption.mode == TAbsorptionKind::kProportional && !absorption.useImaginaryPart;
  const bool dropImaginary = absorption.mode == TAbsorptionKind::kNone && ignoreImaginaryWithoutAbsorption;
  const double f = -static_cast<double>(absorption.percentage) / 100.0;
  // The phase and the damping exponent are formed in double and rounded to float once; the
  // exponential is taken in float, the cosine and sine as FillPhasors gives them (each within
  // two units of the last place of the double functions rounded to float).
  // Each element on its own: fixed blocks of them on the machine's cores.
  float* const v = potential.mData;
  const auto fill = [&](auto exponentOf) {
    numeric::ForEachBlock(potential.mCount, kGratingBlock, [&](long, long begin, long end) {
      FillPhasors(v + 2 * begin, s, end - begin, [&](const Doubles2& p01, const Doubles2& p23, const Floats4& imaginary) {
        const double phases[4] = {p01[0], p01[1], p23[0], p23[1]};
        Floats4 d;
        for (int lane = 0; lane < 4; ++lane)
          d[lane] = std::exp(static_cast<float>(exponentOf(phases[lane], imaginary[lane])));
        return d;
      });
    });
  };
  if (proportional)
    fill([f](double phase, float) { return f * phase; });
  else if (dropImaginary)
    numeric::ForEachBlock(potential.mCount, kGratingBlock, [&](long, long begin, long end) {
      FillPhasors(v + 2 * begin, s, end - begin,
                  [](const Doubles2&, const Doubles2&, const Floats4&) { return Floats4{1.0f, 1.0f, 1.0f, 1.0f}; });
    });
  else
    fill([s](double, float imaginary) { return -s * imaginary; });
  potential.ResetStatistics();
}

namespace {

// The product w := w · f folded into the first pass of the transform that follows it, so that it
// runs on the rows while they are in the cache and on the cores that transform them.
TFftPlan::TRowWork ProductWith(float* w, const float* f) {
  return [w, f](long first, long last) {
    CVectorCVectorMultiply(w + 2 * first, f + 2 * first, w + 2 * first, last - first);
  };
}

}  // namespace

bool SlicesJoin(const TArray& wave, const TFilterKernel* prepared) {
  return prepared != nullptr && TFftPlan::FiltersJoin(wave.mData, {wave.mWidth, wave.mHeight});
}

bool MultisliceStep(TArray& wave, const TArray& grating, const TArray& propagator,
                    const std::function<void(TArray&)>& inFourierSpace, const TFilterKernel* prepared,
                    const TSliceJoin& join) {
  const FftShape shape{wave.mWidth, wave.mHeight};
  const TFftPlan::TRowWork byGrating = ProductWith(wave.mData, grating.mData);
  const std::function<void()> store = [&] {
    wave.mStorageMode = kReciprocalSpaceStorage;
    inFourierSpace(wave);
  };
  const std::function<void()>* const storing = inFourierSpace ? &store : nullptr;
  const bool joined = join.begun || join.next != nullptr;
  if (joined && prepared == nullptr) return false;
  const TFftPlan::TRowWork byNext = join.next != nullptr ? ProductWith(wave.mData, join.next->mData) : nullptr;
  const TFilterJoin filterJoin{join.begun, join.next != nullptr ? &byNext : nullptr};
  const bool done = prepared != nullptr
                        ? TFftPlan::Filter(wave.mData, shape, *prepared, &byGrating, storing, filterJoin)
                        : TFftPlan::Filter(wave.mData, shape, propagator.mData, &byGrating, storing);
  wave.mStorageMode = kRealSpaceStorage;
  wave.ResetStatistics();
  return done;
}

std::optional<TFilterKernel> PreparedPropagator(const TArray& propagator) {
  try {
    return TFilterKernel(propagator.mData, {propagator.mWidth, propagator.mHeight});
  } catch (const TOutOfMemory&) {
    return std::nullopt;
  }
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
