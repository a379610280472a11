#include "propagation/WaveFocus.h"

#include "app/UserMessages.h"
#include "numeric/ElectronConstants.h"
#include "image/TImage.h"
#include "image/TImage3D.h"
#include "numeric/FloatBlock.h"
#include "numeric/KeptWorkspaces.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/TArray.h"
#include "numeric/TFftPlan.h"
#include "app/StopRequests.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The kernel exp(iπλf(qx² + qy²)) of a focus change is the product of one factor per axis,
// exp(iπλf qx²)·exp(iπλf qy²): a transform is multiplied by it through w + h factors instead of
// w·h of its own. An axis of n frequencies (FFT order, spacing dq) has n/2 + 1 distinct factors
// exp(iα m²), α = πλf dq², m = 0 … n/2; the frequency of index i is m = i or n − i.
//
// The factors are stepped, in double, by exp(iα(m + 1)²) = exp(iαm²)·exp(iα(2m + 1)) and
// exp(iα(2m + 3)) = exp(iα(2m + 1))·exp(2iα), and set afresh from their phases every
// kFactorRefresh indices, so that rounding cannot build up.
constexpr long kFactorRefresh = 16;

void AxisFactors(long n, double alpha, std::vector<std::complex<double>>& factors) {
  factors.resize(static_cast<std::size_t>(n / 2 + 1));
  const std::complex<double> twice = std::polar(1.0, 2.0 * alpha);
  std::complex<double> value, step;
  for (long m = 0; m <= n / 2; ++m) {
    if (m % kFactorRefresh == 0) {
      const double md = static_cast<double>(m);
      value = std::polar(1.0, alpha * md * md);
      step = std::polar(1.0, alpha * (2.0 * md + 1.0));
    }
    factors[static_cast<std::size_t>(m)] = value;
    value *= step;
    step *= twice;
  }
}

// The factors of one focus change on a w × h frequency grid: the columns' as the two vectors
// that one SIMD complex product takes, (c, c) and (−s, s) for each column, and the rows' as
// complex doubles, each times `scale`.
struct TFocusFactors {
  std::vector<float> columnCos, columnSin;  // 2w each
  std::vector<std::complex<double>> rows;   // h
  std::vector<std::complex<double>> axis;   // scratch

  void Set(long w, long h, double focus, double lambda, float sx, float sy, double scale) {
    const double du = 1.0 / (static_cast<double>(w) * sx), dv = 1.0 / (static_cast<double>(h) * sy);
    const double d = std::numbers::pi * lambda * focus;
    columnCos.resize(static_cast<std::size_t>(2 * w));
    columnSin.resize(static_cast<std::size_t>(2 * w));
    AxisFactors(w, d * du * du, axis);
    for (long col = 0; col < w; ++col) {
      const std::complex<double> e = axis[static_cast<std::size_t>(col <= w / 2 ? col : w - col)];
      const auto c = static_cast<float>(e.real()), s = static_cast<float>(e.imag());
      columnCos[static_cast<std::size_t>(2 * col)] = columnCos[static_cast<std::size_t>(2 * col + 1)] = c;
      columnSin[static_cast<std::size_t>(2 * col)] = -s;
      columnSin[static_cast<std::size_t>(2 * col + 1)] = s;
    }
    rows.resize(static_cast<std::size_t>(h));
    AxisFactors(h, d * dv * dv, axis);
    for (long row = 0; row < h; ++row)
      rows[static_cast<std::size_t>(row)] = scale * axis[static_cast<std::size_t>(row <= h / 2 ? row : h - row)];
  }

  // to = from × kernel for the rows first … last − 1 of a w-wide grid (from may be to).
  void Multiply(const float* from, float* to, long w, long first, long last) const {
    const float* const cc = columnCos.data();
    const float* const ss = columnSin.data();
    for (long row = first; row < last; ++row) {
      const std::complex<double> r = rows[static_cast<std::size_t>(row)];
      const auto rc = static_cast<float>(r.real()), rs = static_cast<float>(r.imag());
      const float* const in = from + 2 * row * w;
      float* const out = to + 2 * row * w;
      long col = 0;
#if defined(__SSE2__)
      const __m128 rowCos = _mm_set1_ps(rc), rowSin = _mm_setr_ps(-rs, rs, -rs, rs);
      for (; col + 2 <= w; col += 2) {
        // (x, y)·(c, s) as (x, y)·(c, c) + (y, x)·(−s, s), two elements at a time.
        const __m128 v = _mm_loadu_ps(in + 2 * col);
        const __m128 p = _mm_add_ps(_mm_mul_ps(v, _mm_loadu_ps(cc + 2 * col)),
                                    _mm_mul_ps(_mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)), _mm_loadu_ps(ss + 2 * col)));
        _mm_storeu_ps(out + 2 * col, _mm_add_ps(_mm_mul_ps(p, rowCos),
                                                _mm_mul_ps(_mm_shuffle_ps(p, p, _MM_SHUFFLE(2, 3, 0, 1)), rowSin)));
      }
#endif
      for (; col < w; ++col) {
        const float x = in[2 * col], y = in[2 * col + 1];
        const float px = x * cc[2 * col] + y * ss[2 * col], py = y * cc[2 * col + 1] + x * ss[2 * col + 1];
        out[2 * col] = px * rc + py * -rs;
        out[2 * col + 1] = py * rc + px * rs;
      }
    }
  }
};

// Rows per block of the kernel products on all cores.
constexpr long kRowsPerBlock = 32;

// The transform of a complex wave into `spectrum` (kept work memory of its size, aligned as an
// array's block, so that it takes the plan the wave's own transform would); false when no plan
// could be made (reported).
bool KeptSpectrum(const TArray& wave, float* spectrum) {
  const float* const from = wave.mData;
  numeric::ForEachBlock(2 * wave.mCount, 1L << 17, [&](long, long first, long last) {
    std::copy(from + first, from + last, spectrum + first);
  });
  return TFftPlan::Transform(spectrum, {wave.mWidth, wave.mHeight}, FftDirection::kForward);
}

}  // namespace

bool ShiftWaveFocus(TImage* wave, float focus, float voltage, float sx, float sy) {
  if (wave == nullptr || !wave->mData->mIsComplex || !(sx > 0) || !(sy > 0) || !(voltage > 0)) return false;
  TArray& a = *wave->mData;
  if (a.IsEmpty()) return true;
  const long w = a.mWidth, h = a.mHeight;
  a.FFT();
  // The inverse transform's 1/N goes with the kernel, in the same pass.
  TFocusFactors factors;
  factors.Set(w, h, focus, ElectronWavelength(voltage), sx, sy, 1.0 / (static_cast<double>(w) * static_cast<double>(h)));
  float* const v = a.mData;
  numeric::ForEachBlock(h, kRowsPerBlock, [&](long, long first, long last) { factors.Multiply(v, v, w, first, last); });
  TFftPlan::Transform(v, {w, h}, FftDirection::kInverse);
  a.mStorageMode = kRealSpaceStorage;
  a.ResetStatistics();
  return true;
}

std::unique_ptr<TImage> ApplyFocusPlate(TImage* wave, TImage* plate, float voltage, float sx, float sy, bool, std::stop_token runStop) {
  if (wave == nullptr || plate == nullptr || !wave->mData->mIsComplex || plate->mData->mIsComplex) return nullptr;
  const TArray& shifts = *plate->mData;
  if (shifts.mWidth != wave->mData->mWidth || shifts.mHeight != wave->mData->mHeight) return nullptr;
  if (!(sx > 0) || !(sy > 0) || !(voltage > 0)) return nullptr;
  const long count = shifts.mCount;
  double low = 0, high = 0, sum = 0;
  long finite = 0;
  for (long i = 0; i < count; ++i) {
    const double f = shifts.mData[i];
    if (!std::isfinite(f)) continue;
    low = finite == 0 ? f : std::min(low, f);
    high = finite == 0 ? f : std::max(high, f);
    sum += f;
    ++finite;
  }
  const double mean = finite > 0 ? sum / double(finite) : 0.0;
  if (!(high > low)) {
    auto base = std::make_unique<TImage>(*wave);
    ShiftWaveFocus(base.get(), static_cast<float>(mean), voltage, sx, sy);
    return base;
  }
  // Levels close enough that exp(-i pi lambda df q^2) turns by at most pi/4 at the corner frequency.
  const double lambda = ElectronWavelength(voltage);
  const double q2 = 0.25 / (double(sx) * sx) + 0.25 / (double(sy) * sy);
  const double finest = 0.25 / (lambda * q2);
  const long levels = std::clamp<long>(static_cast<long>(std::ceil((high - low) / finest)), 1, 1000);
  const double step = (high - low) / double(levels);
  // The pixels of each level, found once (a pixel without a finite shift takes the mean's level):
  // order[first[k]] … order[first[k + 1] − 1] are those of level k. A level no pixel takes costs
  // nothing.
  std::vector<long> first(static_cast<std::size_t>(levels + 2), 0), order(static_cast<std::size_t>(count));
  std::vector<std::int32_t> levelOf(static_cast<std::size_t>(count));
  for (long i = 0; i < count; ++i) {
    const double f = shifts.mData[i];
    const auto k = static_cast<std::int32_t>(std::round(((std::isfinite(f) ? f : mean) - low) / step));
    levelOf[static_cast<std::size_t>(i)] = k;
    ++first[static_cast<std::size_t>(k) + 1];
  }
  for (long k = 0; k <= levels; ++k) first[static_cast<std::size_t>(k + 1)] += first[static_cast<std::size_t>(k)];
  {
    std::vector<long> at(first.begin(), first.end() - 1);
    for (long i = 0; i < count; ++i) order[static_cast<std::size_t>(at[static_cast<std::size_t>(levelOf[static_cast<std::size_t>(i)])]++)] = i;
  }
  // Each level is the wave's one transform times that level's kernel (with the inverse transform's
  // 1/N), transformed back in a scratch wave, from which the level's pixels are taken.
  const long w = shifts.mWidth, h = shifts.mHeight;
  const TFftPlan* const inverse = TFftPlan::Get({w, h}, FftDirection::kInverse, true);
  if (inverse == nullptr) return nullptr;  // the plan's message was given
  // The spectrum and the scratch wave are work memory kept for the next call of this size.
  const numeric::TKeptWorkspace spectrumBlock("focus spectrum", 2 * count);
  const float* const spectrum = spectrumBlock.get();
  if (!KeptSpectrum(*wave->mData, spectrumBlock.get())) return nullptr;
  const numeric::TKeptWorkspace scratch("focus scratch", 2 * count);
  float* const shifted = scratch.get();
  auto result = std::make_unique<TImage>(*wave);
  float* const out = result->mData->mData;
  TFocusFactors factors;
  for (long k = 0; k <= levels; ++k) {
    const long begin = first[static_cast<std::size_t>(k)], end = first[static_cast<std::size_t>(k + 1)];
    if (begin == end) continue;
    // Many levels of a large wave take a while: Command-period stops them.
    ProcessEvents();
    if (runStop.stop_requested()) return nullptr;
    factors.Set(w, h, low + double(k) * step, lambda, sx, sy, 1.0 / (static_cast<double>(w) * static_cast<double>(h)));
    numeric::ForEachBlock(h, kRowsPerBlock, [&](long, long r0, long r1) { factors.Multiply(spectrum, shifted, w, r0, r1); });
    inverse->Execute(shifted);
    for (long j = begin; j < end; ++j) {
      const long i = order[static_cast<std::size_t>(j)];
      out[2 * i] = shifted[2 * i];
      out[2 * i + 1] = shifted[2 * i + 1];
    }
  }
  result->mData->ResetStatistics();
  return result;
}


long FocalSeriesSections(float start, float end, float step) {
  if (!std::isfinite(start) || !std::isfinite(end) || !std::isfinite(step)) return 0;
  if (start == end) return 1;
  if (step == 0) return 0;
  const double n = std::round((double(end) - double(start)) / double(step));
  if (n < 0 || n > 1.0e9) return 0;
  return static_cast<long>(n) + 1;
}

namespace {

// Bytes of scratch waves the workers may hold at once: a series of large waves that needs them
// runs on fewer workers.
constexpr double kScratchBudget = 256.0 * 1024 * 1024;

std::unique_ptr<TImage3D> FocalSeries(const TImage& wave, float start, float end, float step, float voltage,
                                      float sx, float sy, bool modulusSquare) {
  if (!wave.mData->mIsComplex || !(sx > 0) || !(sy > 0) || !(voltage > 0)) return nullptr;
  const long sections = FocalSeriesSections(start, end, step);
  if (sections == 0) return nullptr;
  const long w = wave.mData->mWidth, h = wave.mData->mHeight;
  if (w <= 0 || h <= 0) return nullptr;
  const double lambda = ElectronWavelength(voltage);
  const double d = sections > 1 ? (double(end) - double(start)) / double(sections - 1) : 0.0;
  const TFftPlan* const inverse = TFftPlan::Get({w, h}, FftDirection::kInverse, true);
  if (inverse == nullptr) return nullptr;  // the plan's message was given
  // Every section is written below, first touching its pages there.
  auto volume = std::make_unique<TImage3D>(w, h, sections, modulusSquare ? kRealArray : kComplexArray,
                                           TImage3D::TUnfilledVoxels{});
  volume->mXScale = sx;
  volume->mYScale = sy;
  volume->mZScale = step;
  volume->mCalibrationUnit = CalibrationUnit::kAngstrom;
  volume->UpdateCalibrationUnitString();
  const long count = w * h;
  const numeric::TKeptWorkspace spectrumBlock("focus spectrum", 2 * count);
  const float* const spectrum = spectrumBlock.get();
  if (!KeptSpectrum(*wave.mData, spectrumBlock.get())) return nullptr;
  // Each section is made whole by one worker: the spectrum times the section's kernel, with the
  // inverse transform's 1/N, written into the volume's section (or a scratch wave for the
  // intensities) and transformed there in place, while the section is still in that core's cache.
  // The sections are independent, so the workers take them in any order on all cores and the
  // values do not depend on how many there are. A section not aligned as an array's block (odd
  // sizes) goes through the scratch wave too, so that every section is transformed by one plan.
  const double scale = 1.0 / (static_cast<double>(w) * static_cast<double>(h));
  const bool anyScratch = modulusSquare || (count * 2 * long(sizeof(float))) % 64 != 0;
  // More workers than the cores this process may run on would only take turns on them, each
  // pushing the others' sections out of the caches.
  const long cores = numeric::UsableCores();
  long workers = std::min(sections, cores);
  if (anyScratch)
    workers = std::clamp(static_cast<long>(kScratchBudget / (8.0 * static_cast<double>(count))), 1L, workers);
  // The scratch waves, one kept block (each wave on a cache line, so that every section takes the
  // same plan), written whole before they are transformed; each thread's workspace takes the next
  // wave of it when it is made.
  const long scratchStride = (2 * count + 15) / 16 * 16;
  std::optional<numeric::TKeptWorkspace> scratchBlock;
  if (anyScratch) scratchBlock.emplace("focal series scratch", workers * scratchStride);
  std::atomic<long> slots{0};
  struct TWorkspace {
    TFocusFactors factors;
    float* scratch = nullptr;
  };
  numeric::ForEachItem<TWorkspace>(sections, numeric::ThreadLimit(workers), [&](TWorkspace& workspace, long k) {
    TFocusFactors& factors = workspace.factors;
    if (anyScratch && workspace.scratch == nullptr) {
      const long slot = slots++;
      if (slot >= workers) throw std::logic_error("More focal series workspaces than threads.");
      workspace.scratch = scratchBlock->get() + slot * scratchStride;
    }
    float* const section = volume->mData->Section(k);
    const bool inPlace = !modulusSquare && reinterpret_cast<std::uintptr_t>(section) % 64 == 0;
    float* const psi = inPlace ? section : workspace.scratch;
    factors.Set(w, h, start + double(k) * d, lambda, sx, sy, scale);
    // A lone worker (one section, or large waves) shares its passes out by rows instead.
    const auto byRows = [&](const auto& pass) {
      if (workers == 1)
        numeric::ForEachBlock(h, kRowsPerBlock, [&](long, long r0, long r1) { pass(r0, r1); });
      else
        pass(0L, h);
    };
    byRows([&](long r0, long r1) { factors.Multiply(spectrum, psi, w, r0, r1); });
    inverse->Execute(psi);
    if (modulusSquare) {
      byRows([&](long r0, long r1) {
        for (long i = r0 * w; i < r1 * w; ++i) {
          const double x = double(psi[2 * i]) - 1.0, y = psi[2 * i + 1];
          section[i] = static_cast<float>(x * x + y * y);
        }
      });
    } else if (!inPlace) {
      std::copy_n(psi, 2 * count, section);
    }
  });
  volume->ResetData();
  return volume;
}

}  // namespace

std::unique_ptr<TImage3D> PropagateExitWave(const TImage& wave, float start, float end, float step, float voltage,
                                            float sx, float sy) {
  return FocalSeries(wave, start, end, step, voltage, sx, sy, false);
}

std::unique_ptr<TImage3D> PropagateSWaveModulusSquare(const TImage& wave, float start, float end, float step,
                                                      float voltage, float sx, float sy) {
  return FocalSeries(wave, start, end, step, voltage, sx, sy, true);
}
