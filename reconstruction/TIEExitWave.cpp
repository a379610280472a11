#include "reconstruction/TIEExitWave.h"

#include "app/UserMessages.h"
#include "image/TImage.h"
#include "numeric/CpuFeatures.h"
#include "numeric/ElectronConstants.h"
#include "numeric/KeptWorkspaces.h"
#include "numeric/ParallelBlocks.h"
#include "reconstruction/ReconstructionHooks.h"
#include "reconstruction/SeriesImages.h"
#include "reconstruction/TIELowResolutionPhase.h"
#include "reconstruction/TIERecord.h"
#include "reconstruction/TransferKernels.h"
#include "specimen/TMicroscope.h"
#include "platform/FormatText.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <type_traits>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace tie_exit_wave {

using TeComplex = std::complex<float>;
TeComplex* TeValues(TArray& a) { return reinterpret_cast<TeComplex*>(a.mData); }
const TeComplex* TeValues(const TArray& a) { return reinterpret_cast<const TeComplex*>(a.mData); }

constexpr long kExitWavePixelBlock = 4096;

// A sweep visits one wave after another, each visit two passes over the pixels around the
// transforms of the calling thread. Up to 512² the passes take a few tenths of a millisecond, and
// they run on the calling thread: waking helpers and leaving the wave's values in their caches
// for the transform that follows cost more than they share out (a sweep of ten 512² waves took
// 1.33 times its transforms so, against 1.47 to 1.53 on all eight cores of an idle machine; at
// 1024² all cores did as well or better). The results are the same on any number of threads.
constexpr long kSweepOnCallerPixels = 512 * 512;

// The sweep's element loops take four complex elements at a time (eight on processors with
// AVX2) as a vector of their real parts and one of their imaginary parts, and the last few one by
// one: every lane goes through the same float operations as a single element would (no fused
// multiply-add), so the results do not depend on the vector width or on where a block starts.
using Floats4 = float __attribute__((vector_size(16)));
using Floats8 = float __attribute__((vector_size(32)));

// A complex value, or four or eight of them, as real and imaginary parts (T is float, Floats4 or
// Floats8).
template <class T>
struct TParts {
  T re, im;
};

// Elements i … of an interleaved complex block. Eight elements lie in the lanes in the order
// 0 1 4 5 2 3 6 7, which Store undoes.
template <class T>
[[gnu::always_inline]] inline TParts<T> Load(const float* p, long i) {
  if constexpr (std::is_same_v<T, float>) {
    return {p[2 * i], p[2 * i + 1]};
  } else {
    T a, b;
    std::memcpy(&a, p + 2 * i, sizeof a);
    std::memcpy(&b, p + 2 * i + sizeof a / sizeof(float), sizeof b);
    if constexpr (std::is_same_v<T, Floats4>)
      return {__builtin_shufflevector(a, b, 0, 2, 4, 6), __builtin_shufflevector(a, b, 1, 3, 5, 7)};
    else
      return {__builtin_shufflevector(a, b, 0, 2, 8, 10, 4, 6, 12, 14),
              __builtin_shufflevector(a, b, 1, 3, 9, 11, 5, 7, 13, 15)};
  }
}

template <class T>
[[gnu::always_inline]] inline void Store(float* p, long i, const TParts<T>& z) {
  if constexpr (std::is_same_v<T, float>) {
    p[2 * i] = z.re, p[2 * i + 1] = z.im;
  } else {
    T a, b;
    if constexpr (std::is_same_v<T, Floats4>)
      a = __builtin_shufflevector(z.re, z.im, 0, 4, 1, 5), b = __builtin_shufflevector(z.re, z.im, 2, 6, 3, 7);
    else
      a = __builtin_shufflevector(z.re, z.im, 0, 8, 1, 9, 4, 12, 5, 13),
      b = __builtin_shufflevector(z.re, z.im, 2, 10, 3, 11, 6, 14, 7, 15);
    std::memcpy(p + 2 * i, &a, sizeof a);
    std::memcpy(p + 2 * i + sizeof a / sizeof(float), &b, sizeof b);
  }
}

// √x in every lane, in place.
[[gnu::always_inline]] inline void Root(float& x) { x = std::sqrt(x); }
[[gnu::always_inline]] inline void Root(Floats4& x) {
#if defined(__SSE__)
  x = _mm_sqrt_ps(x);
#else
  for (int lane = 0; lane < 4; ++lane) x[lane] = std::sqrt(x[lane]);
#endif
}
[[gnu::always_inline]] inline void Root(Floats8& x) {
  Floats4 low = __builtin_shufflevector(x, x, 0, 1, 2, 3), high = __builtin_shufflevector(x, x, 4, 5, 6, 7);
  Root(low);
  Root(high);
  x = __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7);
}

// The products a·b and conj(a)·b in real arithmetic, with the operations (and so the bits) of the
// library's complex product for finite values (which checks every element for infinities).
template <class T>
[[gnu::always_inline]] inline TParts<T> Times(const TParts<T>& a, const TParts<T>& b) {
  return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
template <class T>
[[gnu::always_inline]] inline TParts<T> ConjugateTimes(const TParts<T>& a, const TParts<T>& b) {
  return {a.re * b.re + a.im * b.im, a.re * b.im - a.im * b.re};
}

// step.operator()<T>(i) for the elements first … last − 1: TWide's lanes at a time, then four,
// then one by one.
template <class TWide, class F>
[[gnu::always_inline]] inline void ForElements(long first, long last, const F& step) {
  long i = first;
  constexpr long kWide = sizeof(TWide) / sizeof(float);
  for (; i + kWide <= last; i += kWide) step.template operator()<TWide>(i);
  for (; i + 4 <= last; i += 4) step.template operator()<Floats4>(i);
  for (; i < last; ++i) step.template operator()<float>(i);
}

// The blocks of one refinement sweep's visits, over elements first … last − 1 of blocks of
// interleaved complex values. `x` holds the transform F of the wave changed last (p, with
// G_p = F b_p its transform carried to focus 0 and `back` b_p); it receives the average at the
// visited wave's focus, conj(b_m) Σ_k G_k.
struct TSweepBlock {
  float* x;
  float* sum;
  const float* bm;
  long first, last;
};

// The total Σ_k G_k summed afresh in wave order from 0 (G_p renewed first), as each sweep
// begins; p < 0 when no wave waits.
template <class TWide>
[[gnu::always_inline]] inline void SumAndAverageOf(const TSweepBlock& block, float* const* carried,
                                                   const float* const* back, long n, long p) {
  float* const x = block.x;
  float* const sum = block.sum;
  const float* const bm = block.bm;
  ForElements<TWide>(block.first, block.last, [=]<class T>(long i) __attribute__((always_inline)) {
    TParts<T> s{T{}, T{}};
    for (long k = 0; k < n; ++k) {
      TParts<T> g;
      if (k == p) {
        g = Times(Load<T>(x, i), Load<T>(back[k], i));
        Store(carried[k], i, g);
      } else {
        g = Load<T>(carried[k], i);
      }
      s = {s.re + g.re, s.im + g.im};
    }
    Store(sum, i, s);
    Store(x, i, ConjugateTimes(Load<T>(bm, i), s));
  });
}

// G_p renewed (gp) and the total changed by it.
template <class TWide>
[[gnu::always_inline]] inline void RenewAndAverageOf(const TSweepBlock& block, float* gp, const float* bp) {
  float* const x = block.x;
  float* const sum = block.sum;
  const float* const bm = block.bm;
  ForElements<TWide>(block.first, block.last, [=]<class T>(long i) __attribute__((always_inline)) {
    const TParts<T> renewed = Times(Load<T>(x, i), Load<T>(bp, i)), old = Load<T>(gp, i);
    TParts<T> s = Load<T>(sum, i);
    s = {s.re + (renewed.re - old.re), s.im + (renewed.im - old.im)};
    Store(gp, i, renewed);
    Store(sum, i, s);
    Store(x, i, ConjugateTimes(Load<T>(bm, i), s));
  });
}

// The wave keeps its modulus and takes the phase of the average in `x` (a wave of modulus 0
// becomes real); its new values go into `x` too.
template <class TWide>
[[gnu::always_inline]] inline void TakePhaseOf(float* wave, float* x, long first, long last) {
  ForElements<TWide>(first, last, [=]<class T>(long i) __attribute__((always_inline)) {
    const TParts<T> z = Load<T>(wave, i), a = Load<T>(x, i);
    T modulus = z.re * z.re + z.im * z.im, r = a.re * a.re + a.im * a.im;
    Root(modulus);
    Root(r);
    const T scale = modulus / r;
    const TParts<T> taken{r > 0 ? a.re * scale : modulus, r > 0 ? a.im * scale : T{}};
    Store(wave, i, taken);
    Store(x, i, taken);
  });
}

#if defined(__x86_64__)

__attribute__((target("avx2"))) void SumAndAverageAVX2(const TSweepBlock& block, float* const* carried,
                                                       const float* const* back, long n, long p) {
  SumAndAverageOf<Floats8>(block, carried, back, n, p);
}
__attribute__((target("avx2"))) void RenewAndAverageAVX2(const TSweepBlock& block, float* gp, const float* bp) {
  RenewAndAverageOf<Floats8>(block, gp, bp);
}
__attribute__((target("avx2"))) void TakePhaseAVX2(float* wave, float* x, long first, long last) {
  TakePhaseOf<Floats8>(wave, x, first, last);
}
#endif

void SumAndAverage(const TSweepBlock& block, float* const* carried, const float* const* back, long n, long p) {
#if defined(__x86_64__)
  if (numeric::KernelCpuFeatures().avx2) return SumAndAverageAVX2(block, carried, back, n, p);
#endif
  SumAndAverageOf<Floats4>(block, carried, back, n, p);
}

void RenewAndAverage(const TSweepBlock& block, float* gp, const float* bp) {
#if defined(__x86_64__)
  if (numeric::KernelCpuFeatures().avx2) return RenewAndAverageAVX2(block, gp, bp);
#endif
  RenewAndAverageOf<Floats4>(block, gp, bp);
}

void TakePhase(float* wave, float* x, long first, long last) {
#if defined(__x86_64__)
  if (numeric::KernelCpuFeatures().avx2) return TakePhaseAVX2(wave, x, first, last);
#endif
  TakePhaseOf<Floats4>(wave, x, first, last);
}

// The stretches of pixels where the propagators may be non-zero (inside the aperture), as
// [first, last) pairs of element numbers in order. Outside them every carried transform, their
// total and the average are zeros, whose signs no later value depends on: the inverse transform
// adds them to the values of the other pixels, and the phase step makes a wave real wherever the
// average comes out as zero of either sign. So the sweep passes leave those pixels untouched and
// write the average there as zero.
std::vector<long> ApertureRuns(const std::vector<const float*>& back, long count) {
  std::vector<long> runs;
  bool inside = false;
  for (long i = 0; i < count; ++i) {
    bool any = false;
    for (const float* b : back) any = any || b[2 * i] != 0 || b[2 * i + 1] != 0;
    if (any != inside) runs.push_back(i);
    inside = any;
  }
  if (inside) runs.push_back(count);
  return runs;
}

// inside(a, b) over the parts of elements first … last − 1 in the runs, and x zeroed elsewhere.
template <class Inside>
void OverApertureRuns(const std::vector<long>& runs, float* x, long first, long last, const Inside& inside) {
  auto run = std::upper_bound(runs.begin(), runs.end(), first);
  // An odd position is the end of a run that begins at or before `first`.
  long at = first;
  if ((run - runs.begin()) % 2 == 1) {
    const long end = std::min(*run, last);
    inside(at, end);
    at = end;
    ++run;
  }
  for (; at < last; run += 2) {
    const long begin = run == runs.end() ? last : std::min(*run, last);
    std::fill(x + 2 * at, x + 2 * begin, 0.0f);
    if (begin == last) break;
    const long end = std::min(*(run + 1), last);
    inside(begin, end);
    at = end;
  }
}

// The complex wave of modulus a and phase phi.
TArray TeWaveOf(const TArray& modulus, const TArray& phase) {
  TArray wave(modulus.mWidth, modulus.mHeight, kComplexArray);
  for (long i = 0; i < modulus.mWidth * modulus.mHeight; ++i)
    TeValues(wave)[i] = std::polar(modulus.mData[i], phase.mData[i]);
  return wave;
}

TArray TeSquareRoot(const TArray& intensity) {
  TArray a(intensity.mWidth, intensity.mHeight);
  for (long i = 0; i < a.mWidth * a.mHeight; ++i) a.mData[i] = std::sqrt(std::max(0.0f, intensity.mData[i]));
  return a;
}

TArray TePhaseOf(const TArray& wave) {
  TArray phase(wave.mWidth, wave.mHeight);
  for (long i = 0; i < phase.mWidth * phase.mHeight; ++i) phase.mData[i] = std::arg(TeValues(wave)[i]);
  return phase;
}

TArray TeAperture(const TArray& q2, const TTIEImaging& imaging) {
  TArray a(q2.mWidth, q2.mHeight);
  const double r0 = double(imaging.innerAperture) * imaging.innerAperture, r1 = double(imaging.aperture) * imaging.aperture;
  for (long i = 0; i < a.mWidth * a.mHeight; ++i) a.mData[i] = (r0 <= q2.mData[i] && q2.mData[i] <= r1) ? 1.0f : 0.0f;
  return a;
}

TArray TeTransform(const TArray& wave) {
  TArray t(wave);
  t.FFT();
  return t;
}

}  // namespace tie_exit_wave

std::vector<TArray> ComputeImagePlanePhases(const std::vector<TArray>& intensities, const std::vector<float>& focus,
                                            float wavelength, float sampling, float epsilon) {
  const std::size_t n = intensities.size();
  if (n < 3 || focus.size() < n) {
    PutMessage("The starting waves need a series of at least three images");
    return {};
  }
  std::vector<TArray> waves;
  for (std::size_t i = 0; i < n; ++i) waves.emplace_back(0L, 0L);
  for (std::size_t i = 1; i + 1 < n; ++i) {
    WriteStatus(platform::FormatText("Computing starting image #%ld", long(i)));
    const float dz = (focus[i + 1] - focus[i - 1]) / 2;
    TArray phase = TIEPhaseFromIntensities(intensities[i - 1], intensities[i], intensities[i + 1], dz, wavelength,
                                           sampling, epsilon);
    if (phase.IsEmpty()) return {};
    TArray wave = tie_exit_wave::TeWaveOf(tie_exit_wave::TeSquareRoot(intensities[i]), phase);
    waves[i].~TArray();
    new (&waves[i]) TArray(std::move(wave));
  }
  return waves;
}

TArray ComputeReconstructedExitWaveFunction(const std::vector<TArray>& waves, const std::vector<float>& focus,
                                            const TTIEImaging& imaging,
                                            const std::function<void(float z, const TArray& transfer)>& showTransfer) {
  using namespace tie_exit_wave;
  if (waves.empty() || focus.size() < waves.size()) return TArray(0L, 0L);
  const long w = waves[0].mWidth, h = waves[0].mHeight, count = w * h;
  const TArray q2 = QSquaredImage(w, h, imaging.sampling);
  const TArray aperture = TeAperture(q2, imaging);
  TArray p1(1, 1), p0(1, 1), e(1, 1), b2(1, 1), b1(1, 1), b0(1, 1);
  FillTransferCoefficients(q2, imaging.wavelength, float(imaging.aberrations.csA), 0, imaging.focusSpread,
                           imaging.convergenceRad, p1, p0, e,
                           b2, b1, b0);
  const TTransferCoefficients c{&p1, &p0, &e, &b2, &b1, &b0, &aperture};
  const long n = long(waves.size());
  std::vector<TArray> transfers, transforms;
  for (long k = 0; k < n; ++k) transfers.emplace_back(1, 1), transforms.emplace_back(1, 1);
  numeric::ForEachBlock(n, 1, [&](long, long k, long) {
    ComputeTIECTF(c, focus[std::size_t(k)], transfers[std::size_t(k)]);
    TArray t = TeTransform(waves[std::size_t(k)]);
    transforms[std::size_t(k)].~TArray();
    new (&transforms[std::size_t(k)]) TArray(std::move(t));
  });
  if (showTransfer)
    for (long k = 0; k < n; ++k) showTransfer(focus[std::size_t(k)], transfers[std::size_t(k)]);
  TArray sum(w, h, kComplexArray);
  numeric::ForEachBlock(count, kExitWavePixelBlock, [&](long, long first, long last) {
    for (long i = first; i < last; ++i) {
      float d = 0;
      TeComplex u(0, 0);
      for (long k = 0; k < n; ++k) {
        const TeComplex hk = TeValues(transfers[std::size_t(k)])[i];
        d += std::norm(hk);
        u += std::conj(hk) * TeValues(transforms[std::size_t(k)])[i];
      }
      TeValues(sum)[i] = u / (d + imaging.epsilon);
    }
  });
  sum.mStorageMode = kReciprocalSpaceStorage;
  sum.IFFT(true, true);
  return sum;
}

bool ComputeOptimumImageWaves(const std::vector<TArray>& intensities, std::vector<TArray>& waves,
                              const std::vector<float>& focus, const TTIEImaging& imaging, int iterations,
                              const std::function<bool()>& cancel,
                              const std::function<void(int sweep, const std::vector<TArray>& waves)>& afterSweep) {
  using namespace tie_exit_wave;
  const long n = long(waves.size());
  if (n < 2 || long(intensities.size()) < n || long(focus.size()) < n) {
    PutMessage("The refinement needs a series of at least two images");
    return false;
  }
  const long w = intensities[0].mWidth, h = intensities[0].mHeight, count = w * h;
  const TArray q2 = QSquaredImage(w, h, imaging.sampling);
  const TArray aperture = TeAperture(q2, imaging);
  // The propagators, the carried transforms and two work arrays (below) are views on one block
  // kept between calls of one size and series length; each is written whole before it is read.
  const long slot = (2 * count + 15) / 16 * 16;
  const numeric::TKeptWorkspace block("TIE refinement", (2 * n + 2) * slot);
  const auto view = [&](long k) { return TArray::Borrowing(block.get() + k * slot, w, h, true); };
  TArray total = view(2 * n), work = view(2 * n + 1);
  // The wave carried over dz, made in `work` (the propagator in `total`).
  const auto propagated = [&](const TArray& wave, float dz) -> const TArray& {
    PropagateImageWave(dz, imaging.wavelength, q2, aperture, total);
    for (long i = 0; i < count; ++i)
      TeValues(work)[i] = wave.mIsComplex ? TeValues(wave)[i] : TeComplex(wave.mData[i], 0);
    work.FFT();
    for (long i = 0; i < count; ++i) TeValues(work)[i] *= TeValues(total)[i];
    work.IFFT(true, true);
    return work;
  };
  const auto replace = [](TArray& target, TArray&& source) {
    target.~TArray();
    new (&target) TArray(std::move(source));
  };
  // The outer waves from their neighbours.
  if (waves[1].IsEmpty() || waves[std::size_t(n - 2)].IsEmpty()) {
    PutMessage("The refinement needs the inner starting waves");
    return false;
  }
  replace(waves[0], TeWaveOf(TeSquareRoot(intensities[0]),
                           TePhaseOf(propagated(waves[1], focus[0] - focus[1]))));
  replace(waves[std::size_t(n - 1)],
          TeWaveOf(TeSquareRoot(intensities[std::size_t(n - 1)]),
                 TePhaseOf(propagated(waves[std::size_t(n - 2)], focus[std::size_t(n - 1)] - focus[std::size_t(n - 2)]))));
  // P(z_m − z_k) = A exp(−iπλ z_m q²) exp(+iπλ z_k q²): each wave's transform is kept carried
  // back to focus 0 inside the aperture, G_k = A exp(+iπλ z_k q²) FFT(ψ_k) (A is 0 or 1, so
  // A² = A), and renewed when the wave changes, and so is their total Σ_k G_k (by the change of
  // G_m; summed afresh per pixel in image order at the start of each sweep, so that rounding
  // does not build up); the average at z_m is conj(A exp(+iπλ z_m q²)) Σ_k G_k / N.
  std::vector<TArray> back, carried;
  for (long k = 0; k < n; ++k) {
    back.push_back(view(k));
    carried.push_back(view(n + k));
  }
  numeric::ForEachBlock(n, 1, [&](long, long k, long) {
    PropagateImageWave(-focus[std::size_t(k)], imaging.wavelength, q2, aperture, back[std::size_t(k)]);
  });
  // The work arrays from here on: the total, and one array that holds in turn the transform of
  // a changed wave, the average and the wave's new values.
  numeric::ForEachBlock(n, 1, [&](long, long k, long) {
    TArray& c = carried[std::size_t(k)];
    std::copy(waves[std::size_t(k)].mData, waves[std::size_t(k)].mData + 2 * count, c.mData);
    c.mStorageMode = kRealSpaceStorage;
    c.FFT();
    const TeComplex* b = TeValues(back[std::size_t(k)]);
    TeComplex* g = TeValues(c);
    for (long i = 0; i < count; ++i) g[i] *= b[i];
  });
  std::vector<float*> carriedValues;
  std::vector<const float*> backValues;
  for (long k = 0; k < n; ++k) {
    carriedValues.push_back(carried[std::size_t(k)].mData);
    backValues.push_back(back[std::size_t(k)].mData);
  }
  const std::vector<long> runs = ApertureRuns(backValues, count);
  float* const sum = total.mData;
  float* const x = work.mData;
  // The wave whose new transform waits in `work` to be carried, in the pass that forms the next
  // average. The last visit of the last sweep is not transformed: no average follows it.
  long pending = -1;
  const numeric::TParallelOptions passThreads = numeric::ThreadLimit(count <= kSweepOnCallerPixels ? 1 : 0);
  for (int it = 1; it <= iterations; ++it) {
    for (long j = 0; j < 2 * (n - 1); ++j) {
      const long m = j <= n - 1 ? j : 2 * (n - 1) - j;
      WriteStatus(platform::FormatText(
          j <= n - 1 ? "Iteration #%d (+) for wave #%ld" : "Iteration #%d (-) for wave #%ld", it, m + 1));
      if (cancel && cancel()) return false;
      // The scale of the average is left out (neither 1/N nor the transform's): only its phase
      // is taken.
      const float* bm = backValues[std::size_t(m)];
      numeric::ForEachBlock(count, kExitWavePixelBlock, passThreads, [&](long, long first, long last) {
        OverApertureRuns(runs, x, first, last, [&](long a, long b) {
          if (j == 0)
            SumAndAverage({x, sum, bm, a, b}, carriedValues.data(), backValues.data(), n, pending);
          else
            RenewAndAverage({x, sum, bm, a, b}, carriedValues[std::size_t(pending)], backValues[std::size_t(pending)]);
        });
      });
      work.mStorageMode = kReciprocalSpaceStorage;
      work.IFFT(true, false);
      float* const wave = waves[std::size_t(m)].mData;
      numeric::ForEachBlock(count, kExitWavePixelBlock, passThreads,
                            [&](long, long first, long last) { TakePhase(wave, x, first, last); });
      pending = -1;
      if (it == iterations && j == 2 * (n - 1) - 1) break;
      work.mStorageMode = kRealSpaceStorage;
      work.FFT();
      pending = m;
    }
    if (afterSweep) afterSweep(it, waves);
  }
  return true;
}

float CalculateNonLinearAmplitude(int n, float a, float b, const TArray& q, const TArray& measuredAmplitude,
                                  TArray& wave) {
  using namespace tie_exit_wave;
  n = std::clamp(n, 0, 12);
  const long count = wave.mWidth * wave.mHeight;
  if (measuredAmplitude.mWidth * measuredAmplitude.mHeight != count || q.mWidth * q.mHeight != count ||
      !wave.mIsComplex) {
    PutMessage("Trying to multiply two arrays of unequal size");
    return 0;
  }
  const float k = float(std::numbers::pi * double(a) * double(b));
  std::vector<double> acc(std::size_t(count), 0.0);
  long factorial = 1;
  for (int t = 1; t <= n; ++t) {
    factorial *= t;
    TArray term = TeTransform(wave);
    for (long i = 0; i < count; ++i) TeValues(term)[i] *= float(std::pow(double(q.mData[i]), 2 * t));
    term.IFFT(false, true);
    const float c = float(std::pow(double(k), 2 * t) / double(factorial));
    for (long i = 0; i < count; ++i) acc[std::size_t(i)] += double(c) * double(term.mData[i]) * term.mData[i];
  }
  double residual = 0;
  for (long i = 0; i < count; ++i) {
    const double intensity = double(measuredAmplitude.mData[i]) * measuredAmplitude.mData[i];
    TeComplex& z = TeValues(wave)[i];
    residual += intensity - (std::norm(z) + acc[std::size_t(i)]);
    const float modulus = float(std::sqrt(std::max(0.0, intensity - acc[std::size_t(i)])));
    const float old = std::abs(z);
    z = old > 0 ? z * (modulus / old) : TeComplex(modulus, 0);
  }
  return float(residual / double(count));
}

void TIEReconstructExitWaveFunction(TIERecord& record) {
  using namespace tie_exit_wave;
  const int n = record.numberOfImages;
  std::vector<std::unique_ptr<TImage>> images = PrepareTransportSeries(record);
  if (images.empty()) return;
  const long width = images[0]->mWidth, height = images[0]->mHeight;
  const float lambda = float(ElectronWavelength(record.microscope.mVoltage));
  if (record.alignImages) {
    std::vector<TImage*> pointers;
    pointers.reserve(images.size());
    for (auto& image : images) pointers.push_back(image.get());
    AlignImages(pointers, record.alignmentMethod, record.maxAlignmentFrequency, record.microscope.mFocusStep, lambda,
                nullptr);
  }
  if (RunCancelled()) return;
  CutToArea(images, RunArea(record.reconstructionRect, width, height));
  std::vector<TArray> intensities;
  std::vector<float> focus;
  for (int k = 0; k < n; ++k) {
    TArray a = *images[std::size_t(k)]->mData;
    double mean = 0;
    for (long i = 0; i < a.mWidth * a.mHeight; ++i) mean += a.mData[i];
    mean /= double(a.mWidth * a.mHeight);
    if (mean != 0)
      for (long i = 0; i < a.mWidth * a.mHeight; ++i) a.mData[i] = float(a.mData[i] / mean);
    intensities.push_back(std::move(a));
    focus.push_back(std::size_t(k) < record.perImage.size() ? record.perImage[std::size_t(k)].foundFocus
                                                            : record.DefaultFocus(k));
  }
  images.clear();
  std::vector<TArray> waves = ComputeImagePlanePhases(intensities, focus, lambda, record.sampling, record.intensityEpsilon);
  if (waves.empty()) {
    WriteStatus("IDLE");
    return;
  }
  const TReconstructionHooks& host = ReconstructionHooks();
  const float d = record.sampling;
  // A copy of the array as an image of the run's calibration, named and shown in a new window.
  const auto show = [&host, d](const TArray& values, const std::string& name) {
    if (!host.showImage) return;
    auto image = std::make_unique<TImage>(values);
    CalibrateInAngstrom(*image, d);
    image->SetName(name);
    host.showImage(std::move(image));
  };
  if (record.showIntermediateImages)
    for (int k = 1; k + 1 < n; ++k) show(waves[std::size_t(k)], platform::FormatText("StartIW%ld", long(k)));
  if (RunCancelled()) return;
  if (record.numberOfIterations == 0) {
    WriteStatus("Finished");
    return;
  }
  const TMicroscope& m = record.microscope;
  TTIEImaging imaging{lambda, Spherical(m.mCsA), m.mFocusSpread, m.mConvergenceRad, m.mInnerAperture, m.mAperture, record.sampling,
                      record.regularizationConstant};
  // After each sweep, the amplitude and phase of the exit wave so far, side by side.
  std::function<void(int, const std::vector<TArray>&)> afterSweep;
  if (record.showIterationImages && host.showIterationImage) {
    host.showIterationImage(-1, nullptr, "", 0, 0, 1);
    afterSweep = [&](int sweep, const std::vector<TArray>& current) {
      const TArray exit = ComputeReconstructedExitWaveFunction(current, focus, imaging);
      const long w = exit.mWidth;
      const float zoom = float(std::min(1.0, 384.0 / double(w)));
      TArray amplitude(w, exit.mHeight), phase(w, exit.mHeight);
      for (long i = 0; i < w * exit.mHeight; ++i) {
        amplitude.mData[i] = std::abs(TeValues(exit)[i]);
        phase.mData[i] = std::arg(TeValues(exit)[i]);
      }
      auto a = std::make_unique<TImage>(amplitude), p = std::make_unique<TImage>(phase);
      CalibrateInAngstrom(*a, d);
      CalibrateInAngstrom(*p, d);
      host.showIterationImage(0, std::move(a), platform::FormatText("Amplitude Iteration #%d", sweep), 130, 90, zoom);
      host.showIterationImage(1, std::move(p), platform::FormatText("Phase Iteration #%d", sweep),
                              int(float(w) * zoom + 10 + 130), 90, zoom);
    };
  }
  bool cancelled = false;
  ComputeOptimumImageWaves(
      intensities, waves, focus, imaging, record.numberOfIterations,
      [&cancelled] {
        cancelled = RunCancelled();
        return cancelled;
      },
      afterSweep);
  if (cancelled) return;
  if (record.showIntermediateImages)
    for (int k = 0; k < n; ++k) show(waves[std::size_t(k)], platform::FormatText("OptimumIW%ld", long(k)));
  WriteStatus("Calculating Exit Wave");
  std::function<void(float, const TArray&)> showTransfer;
  if (record.showCTFImages)
    showTransfer = [&show](float z, const TArray& transfer) {
      // −Im H = E sin χ, the phase-contrast transfer of that focus, in transform order.
      TArray contrast(transfer.mWidth, transfer.mHeight);
      for (long i = 0; i < contrast.mWidth * contrast.mHeight; ++i) contrast.mData[i] = -TeValues(transfer)[i].imag();
      show(contrast, platform::FormatText("CTF %.0fÅ", double(z)));
    };
  TArray exit = ComputeReconstructedExitWaveFunction(waves, focus, imaging, showTransfer);
  show(exit, "Exit Wave");
  WriteStatus("Finished");
}
