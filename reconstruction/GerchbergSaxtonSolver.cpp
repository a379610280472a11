#include "reconstruction/GerchbergSaxtonSolver.h"

#include <algorithm>
#include <cassert>
#include <atomic>
#include <cmath>
#include <complex>
#include <cstdio>
#include <numbers>
#include <optional>
#include <utility>

#include "image/ImageChiSquare.h"
#include "image/TImage.h"
#include "numeric/CpuFeatures.h"
#include "numeric/FloatBlock.h"
#include "numeric/KeptWorkspaces.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/TFftPlan.h"
#include "reconstruction/TransferKernels.h"
#include "platform/FormatText.h"

namespace {

using Complex = std::complex<float>;

Complex* Cx(TArray& a) { return reinterpret_cast<Complex*>(a.mData); }
const Complex* Cx(const TArray& a) { return reinterpret_cast<const Complex*>(a.mData); }

// Pixels per block of the per-pixel loops; fixed, so that the results do not depend on threads.
constexpr long kPixelBlock = 4096;
// Pixels the back-propagation sums over all images at a time: its sums and the images' pieces it
// reads twice stay in the first-level caches.
constexpr long kPixelRun = 256;

// out = e·t for count complex elements, written out so that the loop is vectorised.
[[gnu::always_inline]] inline void MultiplyComplex(const float* e, const float* t, float* out, long count) {
  for (long j = 0; j < count; ++j) {
    const float re = e[2 * j] * t[2 * j] - e[2 * j + 1] * t[2 * j + 1];
    const float im = e[2 * j] * t[2 * j + 1] + e[2 * j + 1] * t[2 * j];
    out[2 * j] = re;
    out[2 * j + 1] = im;
  }
}

// The sums of the chi-square's moments of model values x and measured values y, each about a
// reference value so that the variances do not cancel against the means. Four partial sums per
// quantity, filled in a fixed order, break the chains of dependent additions.
class TMomentSums {
public:
  TMomentSums(float x0, float y0) : mX0(x0), mY0(y0) {}

  [[gnu::always_inline]] void Add(const float* x, const float* y, long count) {
    long i = 0;
    for (; i + kLanes <= count; i += kLanes)
      for (int l = 0; l < kLanes; ++l) Add(l, x[i + l], y[i + l]);
    for (; i < count; ++i) Add(int(i % kLanes), x[i], y[i]);
    mCount += count;
  }

  // The chi-square of ComputeArrayChiSquare: x mapped onto y by their standard deviations and
  // means, residuals in units of 0.1·σy (or 1 where y is constant), their mean square.
  double ChiSquare() const {
    if (mCount == 0) return std::nan("");
    double s[5] = {0, 0, 0, 0, 0};
    for (int q = 0; q < 5; ++q)
      for (int l = 0; l < kLanes; ++l) s[q] += mSums[q][l];
    const double n = double(mCount);
    const double mx = s[0] / n, my = s[2] / n;  // about the references
    const double vx = std::max(0.0, s[1] / n - mx * mx), vy = std::max(0.0, s[3] / n - my * my);
    const double cov = s[4] / n - mx * my;
    const double sx = std::sqrt(vx), sy = std::sqrt(vy);
    const double scale = sx > 0 ? sy / sx : 0.0;
    const double error = sy > 0 ? 0.1 * sy : 1.0;
    return std::max(0.0, vy + scale * scale * vx - 2 * scale * cov) / (error * error);
  }

private:
  static constexpr int kLanes = 4;

  [[gnu::always_inline]] void Add(int l, float xv, float yv) {
    const double x = double(xv) - mX0, y = double(yv) - mY0;
    mSums[0][l] += x;
    mSums[1][l] += x * x;
    mSums[2][l] += y;
    mSums[3][l] += y * y;
    mSums[4][l] += x * y;
  }

  double mX0, mY0;
  double mSums[5][kLanes] = {};
  long mCount = 0;
};

// The kernels of the per-pixel passes are compiled twice, for processors with AVX and for any
// other: the same float and double operations (no fused multiply-add) either way, so the same
// results, with twice the width of vector on the first.

// The back-propagation of the m pixels from pixel `first` on (m ≤ kPixelRun): the exit spectrum
// e = Σ conj(T_k)·F_k / S, summed in image order, and each F_k overwritten with e·T_k.
[[gnu::always_inline]] inline void BackPropagateRunBody(const std::vector<TArray>& transfers, std::vector<TArray>& spectra,
                                                        const float* powerSum, float* exitSpectrum, long first, long m) {
  float sumRe[kPixelRun], sumIm[kPixelRun];
  std::fill_n(sumRe, m, 0.0f);
  std::fill_n(sumIm, m, 0.0f);
  for (std::size_t k = 0; k < spectra.size(); ++k) {
    const float* t = transfers[k].mData + 2 * first;
    const float* f = spectra[k].mData + 2 * first;
    for (long j = 0; j < m; ++j) {
      sumRe[j] += t[2 * j] * f[2 * j] + t[2 * j + 1] * f[2 * j + 1];
      sumIm[j] += t[2 * j] * f[2 * j + 1] - t[2 * j + 1] * f[2 * j];
    }
  }
  float* e = exitSpectrum + 2 * first;
  const float* s = powerSum + first;
  for (long j = 0; j < m; ++j) {
    e[2 * j] = sumRe[j] / s[j];
    e[2 * j + 1] = sumIm[j] / s[j];
  }
  for (std::size_t k = 0; k < spectra.size(); ++k)
    MultiplyComplex(e, transfers[k].mData + 2 * first, spectra[k].mData + 2 * first, m);
}

// The replacement on one row of w pixels of a propagated wave p (unnormalised, scale normalises
// it) against the measured amplitudes a: m receives the moduli |ψ|, p the wave with modulus a;
// where the modulus is 0 (re and im are then 0) the wave takes the measured amplitude.
[[gnu::always_inline]] inline void ReplaceRowBody(float* p, const float* a, float* m, long w, float scale) {
  for (long x = 0; x < w; ++x) {
    const float re = p[2 * x] * scale, im = p[2 * x + 1] * scale;
    const float modulus = std::sqrt(re * re + im * im);
    m[x] = modulus;
    // Written without branches, so that the loop is vectorised: x + 0 is x, and turns −0 into 0.
    const bool some = modulus > 0;
    const float factor = a[x] / (some ? modulus : 1.0f);
    p[2 * x] = re * factor + (some ? 0.0f : a[x]);
    p[2 * x + 1] = im * factor + 0.0f;
  }
}

#if defined(__GNUC__) && defined(__x86_64__)
#define QRVS_GS_AVX_KERNELS 1
__attribute__((target("avx"))) void BackPropagateRunAVX(const std::vector<TArray>& transfers,
                                                        std::vector<TArray>& spectra, const float* powerSum,
                                                        float* exitSpectrum, long first, long m) {
  BackPropagateRunBody(transfers, spectra, powerSum, exitSpectrum, first, m);
}
__attribute__((target("avx"))) void ReplaceRowAVX(float* p, const float* a, float* m, long w, float scale) {
  ReplaceRowBody(p, a, m, w, scale);
}
__attribute__((target("avx"))) void AddMomentsAVX(TMomentSums& sums, const float* x, const float* y, long count) {
  sums.Add(x, y, count);
}
#endif

void BackPropagateRun(const std::vector<TArray>& transfers, std::vector<TArray>& spectra, const float* powerSum,
                      float* exitSpectrum, long first, long m) {
#ifdef QRVS_GS_AVX_KERNELS
  if (numeric::KernelCpuFeatures().avx) return BackPropagateRunAVX(transfers, spectra, powerSum, exitSpectrum, first, m);
#endif
  BackPropagateRunBody(transfers, spectra, powerSum, exitSpectrum, first, m);
}

void ReplaceRow(float* p, const float* a, float* m, long w, float scale) {
#ifdef QRVS_GS_AVX_KERNELS
  if (numeric::KernelCpuFeatures().avx) return ReplaceRowAVX(p, a, m, w, scale);
#endif
  ReplaceRowBody(p, a, m, w, scale);
}

void AddMoments(TMomentSums& sums, const float* x, const float* y, long count) {
#ifdef QRVS_GS_AVX_KERNELS
  if (numeric::KernelCpuFeatures().avx) return AddMomentsAVX(sums, x, y, count);
#endif
  sums.Add(x, y, count);
}

void ForEachImage(long n, const std::function<void(long)>& work) {
  numeric::ForEachBlock(n, 1, [&](long, long first, long) { work(first); });
}

// Floats from the start of one array of a kept block to the next: a whole number of 64-byte
// lines, so that every array is aligned as a fresh block is and the transforms take the same
// paths.
constexpr long Slot(long floats) { return (floats + 15) / 16 * 16; }

// Where the arrays lie in the solver's kept block, in floats from its start: four groups of one
// complex array per image (transfers, best waves, spectra, waves' spectra), then three complex
// arrays (exit wave, exit spectrum, aperture: real in its first half without a phase plate), then
// eight real ones (q², power sum, the six transfer coefficients).
struct TBlockLayout {
  static constexpr long kGroups = 4, kComplexArrays = 3, kRealArrays = 8;
  long n, complexSlot, realSlot;

  TBlockLayout(long width, long height, long images)
      : n(images), complexSlot(Slot(2 * width * height)), realSlot(Slot(width * height)) {}
  long PerImage(long group, long k) const { return (group * n + k) * complexSlot; }
  long ComplexArray(long i) const { return (kGroups * n + i) * complexSlot; }
  long RealArray(long i) const { return ComplexArray(kComplexArrays) + i * realSlot; }
  long Floats() const { return RealArray(kRealArrays); }
};

// The floats of the image waves' block: ψ_k of every image, then the complex exit spectrum and
// propagated wave of a step and its real moduli.
long WaveBlockFloats(long width, long height, long n) { return (n + 2) * Slot(2 * width * height) + Slot(width * height); }

// a becomes a view of width × height elements at block + offset.
void Place(TArray& a, float* block, long offset, long width, long height, bool complex) {
  TArray view = TArray::Borrowing(block + offset, width, height, complex);
  a.Swap(view);
}

// source (real, or complex of the same count) written into the complex array `to` as
// TArray::ComplexCopy makes it, values and statistics.
void WriteComplexCopy(const TArray& source, TArray& to) {
  if (source.mIsComplex) {
    to = source;
    return;
  }
  to.mMean = source.mMean;
  to.mMin = source.mMin;
  to.mMax = source.mMax;
  to.mStdDev = source.mStdDev;
  to.mStorageMode = source.mStorageMode;
  CopyRealsAsComplex(source.mData, std::min(source.mCount, to.mCount), to.mData);
}

// psi = IFFT(spectrum·transfer), normalised (complex arrays of one size).
void Propagate(const TArray& spectrum, const TArray& transfer, TArray& psi) {
  const Complex* f = Cx(spectrum);
  const Complex* t = Cx(transfer);
  for (long i = 0; i < psi.mCount; ++i) Cx(psi)[i] = f[i] * t[i];
  psi.mStorageMode = kReciprocalSpaceStorage;
  psi.IFFT(true, true);
  psi.ResetStatistics();
}

}  // namespace

TGerchbergSaxtonSolver::TGerchbergSaxtonSolver(std::vector<TArray> amplitudes, std::vector<float> focus,
                                               const TGSImaging& imaging)
    : mWidth(amplitudes.at(0).mWidth), mHeight(amplitudes.at(0).mHeight), mImaging(imaging),
      mAmplitudes(std::move(amplitudes)), mFocus(std::move(focus)), mQSquared(1, 1), mAperture(1, 1),
      mDefocusPhase(1, 1), mConstantPhase(1, 1), mTemporal(1, 1), mB2(1, 1), mB1(1, 1), mB0(1, 1), mPowerSum(1, 1),
      mExitWave(1, 1), mExitSpectrum(1, 1) {
  const long n = long(mAmplitudes.size()), count = mWidth * mHeight;
  const TBlockLayout at(mWidth, mHeight, n);
  mBlock = std::make_unique<numeric::TKeptWorkspace>("focal-series iteration", at.Floats());
  const auto place = [&](TArray& a, long offset, bool complex) {
    Place(a, mBlock->get(), offset, mWidth, mHeight, complex);
  };
  const bool phasePlate = imaging.phasePlate != nullptr && imaging.phasePlate->mWidth == mWidth &&
                          imaging.phasePlate->mHeight == mHeight && imaging.phasePlate->mIsComplex;
  place(mExitWave, at.ComplexArray(0), true);
  place(mExitSpectrum, at.ComplexArray(1), true);
  place(mAperture, at.ComplexArray(2), phasePlate);
  TArray* real[] = {&mQSquared, &mPowerSum, &mDefocusPhase, &mConstantPhase, &mTemporal, &mB2, &mB1, &mB0};
  for (long i = 0; i < TBlockLayout::kRealArrays; ++i) place(*real[i], at.RealArray(i), false);
  // The exit wave starts as 0; the exit spectrum is written by the first back-propagation or
  // formed from the exit wave, the power sum below.
  std::fill_n(mExitWave.mData, 2 * count, 0.0f);
  WriteQSquaredImage(imaging.sampling, mQSquared);
  const double r0 = double(imaging.innerAperture) * imaging.innerAperture,
               r1 = double(imaging.outerAperture) * imaging.outerAperture;
  const auto passes = [&](long i) {
    const double q = mQSquared.mData[i];
    return (r0 <= q && q <= r1) ? 1.0f : 0.0f;
  };
  if (phasePlate) {
    for (long i = 0; i < count; ++i) {
      Cx(mAperture)[i] = Complex(passes(i), 0.0f);
      Cx(mAperture)[i] *= Cx(*imaging.phasePlate)[i];
    }
  } else {
    for (long i = 0; i < count; ++i) mAperture.mData[i] = passes(i);
  }
  {
    // Row y and column x in FFT order are row (y + h/2) mod h and column (x + w/2) mod w of the
    // centred aperture.
    const long parts = mAperture.mIsComplex ? 2 : 1;
    mPassed.resize(std::size_t(mHeight));
    for (long y = 0; y < mHeight; ++y) {
      const float* row = mAperture.mData + parts * ((y + mHeight / 2) % mHeight) * mWidth;
      const auto open = [&](long x) {
        const float* v = row + parts * ((x + mWidth / 2) % mWidth);
        return v[0] != 0 || v[parts - 1] != 0;
      };
      for (long x = 0; x < mWidth;) {
        if (!open(x)) {
          ++x;
          continue;
        }
        const long first = x;
        while (x < mWidth && open(x)) ++x;
        mPassed[std::size_t(y)].emplace_back(first, x);
      }
    }
  }
  const float spread = float(imaging.focusSpread / std::sqrt(2 * std::numbers::ln2));
  const float convergence = float(imaging.convergenceRad / std::sqrt(std::numbers::ln2));
  FillTransferCoefficients(mQSquared, imaging.wavelength, float(imaging.aberrations.csA),
                           float(imaging.aberrations.c5A), spread, convergence,
                           mDefocusPhase, mConstantPhase, mTemporal, mB2, mB1, mB0);
  // Each image's wave starts as its amplitude, held as its best wave (which no chi-square can yet
  // beat, so the first forward step treats it as it would a wave of its own): one copy of the
  // series instead of two, and ψ_k's arrays are taken only when a step needs them apart.
  const auto view = [&](long group, long k) {
    return TArray::Borrowing(mBlock->get() + at.PerImage(group, k), mWidth, mHeight, true);
  };
  for (long k = 0; k < n; ++k) {
    mTransfers.push_back(view(0, k));
    mBestWaves.push_back(view(1, k));
    mSpectra.push_back(view(2, k));
    mWaveSpectra.push_back(view(3, k));
    mWaves.emplace_back(1, 1);
  }
  mBestChiSquare.assign(std::size_t(n), 1e20);
  mWaveIsBest.assign(std::size_t(n), 1);
  ForEachImage(n, [this](long k) {
    WriteComplexCopy(mAmplitudes[std::size_t(k)], mBestWaves[std::size_t(k)]);
    FormTransfer(k);
  });
  SumPowers();
}

TGerchbergSaxtonSolver::TGerchbergSaxtonSolver(TGerchbergSaxtonSolver&&) noexcept = default;
TGerchbergSaxtonSolver::~TGerchbergSaxtonSolver() = default;

namespace {

using enum TGSSolverState;

constexpr bool Legal(TGSSolverState s) { return s >= kWave && s <= kWaveSpectraAndWave; }
constexpr bool HasWave(TGSSolverState s) {
  return s == kWave || s == kSpectrumAndWave || s == kPropagatedAndWave || s == kWaveSpectraAndWave;
}
constexpr bool HasSpectrum(TGSSolverState s) { return Legal(s) && s != kWave; }
constexpr bool HoldsPropagated(TGSSolverState s) { return s == kPropagated || s == kPropagatedAndWave; }
constexpr bool HoldsWaveSpectra(TGSSolverState s) { return s == kWaveSpectra || s == kWaveSpectraAndWave; }

// The same state once the real-space wave is formed from the spectrum.
constexpr TGSSolverState WithWave(TGSSolverState s) {
  switch (s) {
    case kSpectrum: return kSpectrumAndWave;
    case kPropagated: return kPropagatedAndWave;
    case kWaveSpectra: return kWaveSpectraAndWave;
    default: return s;
  }
}

// The same state once the work arrays no longer hold what the last step left.
constexpr TGSSolverState WithoutWork(TGSSolverState s) {
  if (!HoldsPropagated(s) && !HoldsWaveSpectra(s)) return s;
  return HasWave(s) ? kSpectrumAndWave : kSpectrum;
}

}  // namespace

void TGerchbergSaxtonSolver::KeepModelImages() {
  if (!mModels.empty()) return;
  for (long k = 0; k < Count(); ++k) mModels.emplace_back(mWidth, mHeight);
}

void TGerchbergSaxtonSolver::FormTransfer(long k) {
  const TTransferCoefficients c{&mDefocusPhase, &mConstantPhase, &mTemporal, &mB2, &mB1, &mB0, &mAperture};
  ComputeTIECTF(c, mFocus[std::size_t(k)], mTransfers[std::size_t(k)]);
}

void TGerchbergSaxtonSolver::SumPowers() {
  const long count = mWidth * mHeight;
  numeric::ForEachBlock(count, kPixelBlock, [this](long, long first, long last) {
    for (long i = first; i < last; ++i) {
      float s = 0;
      for (const TArray& t : mTransfers) s += std::norm(Cx(t)[i]);
      mPowerSum.mData[i] = s + mImaging.regularization;
    }
  });
  mPowerSum.mStorageMode = kReciprocalSpaceStorage;
}

void TGerchbergSaxtonSolver::SetFocus(long k, float focus) {
  assert(Legal(mState));
  mFocus[std::size_t(k)] = focus;
  // The propagated spectra were formed with the old transfer.
  if (HoldsPropagated(mState)) mState = WithoutWork(mState);
  FormTransfer(k);
  SumPowers();
}

void TGerchbergSaxtonSolver::StartFromWave(const TArray& wave) {
  // A wave of another size is reported and leaves the exit wave as it was.
  if (wave.mCount == mExitWave.mCount)
    WriteComplexCopy(wave, mExitWave);
  else
    mExitWave = wave;
  assert(Legal(mState));
  mState = kWave;
  TakeWaveBlock();
  TArray spectrum = WaveWork(TWaveWork::kSpectrum);
  spectrum = mExitWave;
  spectrum.FFT();
  ForEachImage(Count(), [&](long k) {
    Propagate(spectrum, mTransfers[std::size_t(k)], mWaves[std::size_t(k)]);
    mWaveIsBest[std::size_t(k)] = 0;
  });
}

void TGerchbergSaxtonSolver::TakeWaveBlock() {
  if (mWaveBlock) return;
  const long n = Count(), slot = Slot(2 * mWidth * mHeight);
  mWaveBlock = std::make_unique<numeric::TKeptWorkspace>("focal-series image waves", WaveBlockFloats(mWidth, mHeight, n));
  for (long k = 0; k < n; ++k) Place(mWaves[std::size_t(k)], mWaveBlock->get(), k * slot, mWidth, mHeight, true);
}

TArray TGerchbergSaxtonSolver::WaveWork(TWaveWork work) const {
  assert(mWaveBlock);
  const long slot = Slot(2 * mWidth * mHeight);
  const long at = (Count() + long(work)) * slot;
  return TArray::Borrowing(mWaveBlock->get() + at, mWidth, mHeight, work != TWaveWork::kModuli);
}

void TGerchbergSaxtonSolver::BackPropagate() {
  const long n = Count();
  // Each image's wave is transformed straight into its work array, which leaves the wave as it is,
  // unless the forward step already did so.
  assert(Legal(mState));
  if (HoldsWaveSpectra(mState)) {
    for (long k = 0; k < n; ++k) mSpectra[std::size_t(k)].Swap(mWaveSpectra[std::size_t(k)]);
    mState = WithoutWork(mState);
  } else {
    ForEachImage(n, [&](long k) {
      TArray& f = mSpectra[std::size_t(k)];
      TFftPlan::TransformInto(ImageWave(k).mData, f.mData, {mWidth, mHeight}, FftDirection::kForward);
      f.mStorageMode = kReciprocalSpaceStorage;
    });
  }
  // One pass: the sum forms the exit spectrum F = Σ conj(T_k)·FT(ψ_k) / S, kept for the forward
  // step, and overwrites each image's spectrum with F·T_k, the spectrum of its next propagated
  // wave. Beyond the aperture both are 0 and nothing is read. The real-space exit wave is formed
  // only when asked for.
  if (!mExitSpectrum.mIsComplex) mExitSpectrum.MakeComplex();
  const auto sum = [&](long first, long last) {
    for (long run = first; run < last; run += kPixelRun)
      BackPropagateRun(mTransfers, mSpectra, mPowerSum.mData, mExitSpectrum.mData, run, std::min(kPixelRun, last - run));
  };
  const auto clear = [&](long first, long last) {
    if (last <= first) return;
    std::fill(mExitSpectrum.mData + 2 * first, mExitSpectrum.mData + 2 * last, 0.0f);
    for (TArray& f : mSpectra) std::fill(f.mData + 2 * first, f.mData + 2 * last, 0.0f);
  };
  const long rowsPerBlock = std::max(1L, kPixelBlock / mWidth);
  numeric::ForEachBlock(mHeight, rowsPerBlock, [&](long, long firstRow, long lastRow) {
    for (long y = firstRow; y < lastRow; ++y) {
      long x = 0;
      for (const auto& [first, last] : mPassed[std::size_t(y)]) {
        clear(y * mWidth + x, y * mWidth + first);
        sum(y * mWidth + first, y * mWidth + last);
        x = last;
      }
      clear(y * mWidth + x, (y + 1) * mWidth);
    }
  });
  mExitSpectrum.mStorageMode = kReciprocalSpaceStorage;
  mState = kPropagated;
}

const TArray& TGerchbergSaxtonSolver::ExitWave() const {
  assert(Legal(mState));
  if (!HasWave(mState)) {
    mExitWave = mExitSpectrum;
    mExitWave.IFFT(true, true);
    mExitWave.ResetStatistics();
    mState = WithWave(mState);
  }
  assert(HasWave(mState));
  return mExitWave;
}

const TArray& TGerchbergSaxtonSolver::CurrentExitSpectrum() {
  assert(Legal(mState));
  if (mState == kWave) {
    mExitSpectrum = mExitWave;
    mExitSpectrum.FFT();
    mState = kSpectrumAndWave;
  }
  assert(HasSpectrum(mState));
  return mExitSpectrum;
}

double TGerchbergSaxtonSolver::ChiSquare(const TArray& model, const TArray& measured) const {
  const long w = (3 * mWidth) / 4, h = (3 * mHeight) / 4, cx = mWidth / 2, cy = mHeight / 2;
  numeric::Rect r{int32_t(cy - h / 2), int32_t(cx - w / 2), int32_t(cy + h / 2), int32_t(cx + w / 2)};
  numeric::Rect r2 = r;
  if (!model.mIsComplex && !measured.mIsComplex) return ComputeArrayChiSquare(model, measured, r);
  const TImage a(model, &r), b(measured, &r2);
  return ComputeImageChiSquare(a, b, nullptr);
}

void TGerchbergSaxtonSolver::FormPropagatedWave(long k) {
  assert(HasSpectrum(mState));
  TArray& psi = mSpectra[std::size_t(k)];
  if (!HoldsPropagated(mState))
    MultiplyComplex(mExitSpectrum.mData, mTransfers[std::size_t(k)].mData, psi.mData, psi.mCount);
  TFftPlan::Transform(psi.mData, {mWidth, mHeight}, FftDirection::kInverse);
  psi.mStorageMode = kRealSpaceStorage;
}

double TGerchbergSaxtonSolver::ReplaceModulus(long k) {
  TArray& psi = mSpectra[std::size_t(k)];
  const TArray& a = mAmplitudes[std::size_t(k)];
  float* model = mModels.empty() ? nullptr : mModuli[std::size_t(k)].mData;
  std::vector<float>& row = mRowModuli[std::size_t(k)];
  row.resize(std::size_t(mWidth));
  // The rectangle of ChiSquare.
  const long w = (3 * mWidth) / 4, h = (3 * mHeight) / 4, cx = mWidth / 2, cy = mHeight / 2;
  const long top = cy - h / 2, left = cx - w / 2, bottom = cy + h / 2, right = cx + w / 2;
  const auto scale = float(1.0 / (double(mWidth) * double(mHeight)));
  std::optional<TMomentSums> sums;
  for (long y = 0; y < mHeight; ++y) {
    float* p = psi.mData + 2 * y * mWidth;
    const float* ay = a.mData + y * mWidth;
    float* m = row.data();
    ReplaceRow(p, ay, m, mWidth, scale);
    if (model != nullptr) std::copy_n(m, mWidth, model + y * mWidth);
    if (y < top || y >= bottom || right <= left) continue;
    if (!sums) sums.emplace(m[left], ay[left]);
    AddMoments(*sums, m + left, ay + left, right - left);
  }
  psi.ResetStatistics();
  if (model != nullptr) mModuli[std::size_t(k)].ResetStatistics();
  return sums ? sums->ChiSquare() : std::nan("");
}

double TGerchbergSaxtonSolver::ForwardStep() {
  const long n = Count();
  CurrentExitSpectrum();
  if (!mModels.empty())
    for (long k = long(mModuli.size()); k < n; ++k) mModuli.emplace_back(mWidth, mHeight);
  mRowModuli.resize(std::size_t(n));
  std::vector<double> chi(static_cast<std::size_t>(n));
  // One loop over 2n blocks of about equal work, so that no core idles in a last round of fewer
  // images than cores: first each image's propagated wave and replacement, then the transform of
  // each image's wave that the next back-propagation starts from, which waits for the
  // replacement of its image.
  numeric::ForEachBlockInOrder(2 * n, 1, {}, [&](long block, long, long, numeric::TBlockOrder& order) {
    if (block < n) {
      const long k = block;
      // The replaced wave is formed in place of the propagated one; it becomes the best wave by
      // exchange, and otherwise the best wave stays the image's wave.
      FormPropagatedWave(k);
      const double c = ReplaceModulus(k);
      chi[std::size_t(k)] = c;
      if (c < mBestChiSquare[std::size_t(k)]) {
        if (!mModels.empty()) mModels[std::size_t(k)].Swap(mModuli[std::size_t(k)]);
        mBestChiSquare[std::size_t(k)] = c;
        mSpectra[std::size_t(k)].Swap(mBestWaves[std::size_t(k)]);
      }
      mWaveIsBest[std::size_t(k)] = 1;
      return;
    }
    const long k = block - n;
    // A replacement that threw is rethrown on the caller; its transform is not made.
    if (!order.WaitFor(k)) return;
    TArray& f = mWaveSpectra[std::size_t(k)];
    TFftPlan::TransformInto(ImageWave(k).mData, f.mData, {mWidth, mHeight}, FftDirection::kForward);
    f.mStorageMode = kReciprocalSpaceStorage;
  });
  mState = HasWave(mState) ? kWaveSpectraAndWave : kWaveSpectra;
  double sum = 0;
  for (double c : chi) sum += c;
  return sum / double(n);
}

TArray TGerchbergSaxtonSolver::ExitSpectrum() const {
  TArray spectrum = TArray::ComplexCopy(ExitWave());
  spectrum.FFT();
  return spectrum;
}

TArray TGerchbergSaxtonSolver::AmplitudeAtFocus(const TArray& exitSpectrum, float z) const {
  const TTransferCoefficients c{&mDefocusPhase, &mConstantPhase, &mTemporal, &mB2, &mB1, &mB0, &mAperture};
  TArray t(1, 1);
  ComputeTIECTF(c, z, t);
  TArray psi(mWidth, mHeight, kComplexArray);
  Propagate(exitSpectrum, t, psi);
  return Modulus(psi);
}

double TGerchbergSaxtonSolver::FocusChiSquare(const TArray& exitSpectrum, long k, float z) const {
  return ChiSquare(AmplitudeAtFocus(exitSpectrum, z), mAmplitudes[std::size_t(k)]);
}

void TGerchbergSaxtonSolver::SetAmplitude(long k, TArray amplitude) {
  assert(amplitude.mWidth == mWidth && amplitude.mHeight == mHeight && !amplitude.mIsComplex);
  mAmplitudes[std::size_t(k)] = std::move(amplitude);
  mBestChiSquare[std::size_t(k)] = 1e20;
}

std::vector<TArray> TGerchbergSaxtonSolver::PredictedAmplitudes() const {
  const long n = Count(), count = mWidth * mHeight;
  // conj(T_k)·FT(ψ_k) of every image, then their sum in image order per pixel.
  std::vector<TArray> parts(static_cast<std::size_t>(n), TArray(1, 1));
  ForEachImage(n, [&](long k) {
    TArray f = TArray::ComplexCopy(ImageWave(k));
    f.FFT();
    const Complex* t = Cx(mTransfers[std::size_t(k)]);
    for (long i = 0; i < count; ++i) Cx(f)[i] = std::conj(t[i]) * Cx(f)[i];
    parts[std::size_t(k)].Swap(f);
  });
  TArray sum(mWidth, mHeight, kComplexArray);
  numeric::ForEachBlock(count, kPixelBlock, [&](long, long first, long last) {
    for (long i = first; i < last; ++i) {
      Complex s = 0;
      for (const TArray& f : parts) s += Cx(f)[i];
      Cx(sum)[i] = s;
    }
  });
  std::vector<TArray> predicted(static_cast<std::size_t>(n), TArray(1, 1));
  ForEachImage(n, [&](long k) {
    TArray& f = parts[std::size_t(k)];
    const Complex* t = Cx(mTransfers[std::size_t(k)]);
    for (long i = 0; i < count; ++i) {
      // Σ_{j≠k} |T_j|² + ε; beyond the aperture both sums are 0.
      const float others = mPowerSum.mData[i] - std::norm(t[i]);
      Cx(f)[i] = others > 0 ? (Cx(sum)[i] - Cx(f)[i]) / others * t[i] : Complex(0, 0);
    }
    f.mStorageMode = kReciprocalSpaceStorage;
    f.IFFT(true, true);
    {
      TArray m = Modulus(f);
      predicted[std::size_t(k)].Swap(m);
    }
  });
  return predicted;
}

TArray TGerchbergSaxtonSolver::AverageTransferModulus() const {
  TArray g(mWidth, mHeight);
  const long n = Count();
  for (long i = 0; i < g.mCount; ++i) {
    float s = 0;
    for (const TArray& t : mTransfers) s += std::abs(Cx(t)[i]);
    g.mData[i] = s / float(n);
  }
  g.mStorageMode = kReciprocalSpaceStorage;
  return g;
}

namespace {

// The mean and the population standard deviation of the values, or with `squared` of their
// squares, each formed in single precision.
std::pair<double, double> MeanAndDeviation(const float* v, long count, bool squared = false) {
  double s = 0, s2 = 0;
  for (long i = 0; i < count; ++i) {
    const float x = squared ? v[i] * v[i] : v[i];
    s += x;
    s2 += double(x) * x;
  }
  const double m = s / double(count);
  return {m, std::sqrt(std::max(0.0, s2 / double(count) - m * m))};
}

// The moduli of a complex array written into a real one of its size.
void WriteModuli(const TArray& wave, TArray& moduli) {
  for (long i = 0; i < wave.mCount; ++i) {
    const float re = wave.mData[2 * i], im = wave.mData[2 * i + 1];
    moduli.mData[i] = std::sqrt(re * re + im * im);
  }
}

// A_k = sqrt(max(0, (A_k² − O)/R)) for every image: negative arguments would give no amplitude.
void RescaleAmplitudes(std::vector<TArray>& amplitudes, double r, double o) {
  if (!(r > 0) || !std::isfinite(r) || !std::isfinite(o)) return;
  for (TArray& a : amplitudes)
    for (long i = 0; i < a.mCount; ++i)
      a.mData[i] = float(std::sqrt(std::max(0.0, (double(a.mData[i]) * a.mData[i] - o) / r)));
}

}  // namespace

double TGerchbergSaxtonSolver::NonLinearForwardStep(const std::function<bool(long, TArray&)>& nonLinearImage,
                                                    bool replaceAll, float damping, bool rescale) {
  const long n = Count();
  assert(Legal(mState));
  // The image waves change here, so their kept transforms go.
  if (HoldsWaveSpectra(mState)) mState = WithoutWork(mState);
  TakeWaveBlock();
  TArray spectrum = WaveWork(TWaveWork::kSpectrum), moduli = WaveWork(TWaveWork::kModuli);
  spectrum = ExitWave();
  spectrum.FFT();
  if (rescale) {
    // Match the measured intensities to the linear model of the current exit wave.
    TArray propagated = WaveWork(TWaveWork::kPropagated);
    double rs = 0, os = 0;
    for (long k = 0; k < n; ++k) {
      Propagate(spectrum, mTransfers[std::size_t(k)], propagated);
      WriteModuli(propagated, moduli);
      const TArray& a = mAmplitudes[std::size_t(k)];
      const auto [m1, s1] = MeanAndDeviation(moduli.mData, moduli.mCount, true);
      const auto [m2, s2] = MeanAndDeviation(a.mData, a.mCount, true);
      const double r = s1 > 0 ? std::sqrt(s2 / s1) : 1.0;
      rs += r;
      os += m2 - r * m1;
    }
    RescaleAmplitudes(mAmplitudes, rs / double(n), os / double(n));
  }
  double x = 0, rs = 0, os = 0;
  for (long k = 0; k < n; ++k) {
    TArray& psi = mWaves[std::size_t(k)];
    Propagate(spectrum, mTransfers[std::size_t(k)], psi);
    mWaveIsBest[std::size_t(k)] = 0;
    TArray image(mWidth, mHeight);
    if (!nonLinearImage(k, image)) return std::nan("");
    if (image.mIsComplex) image.MakeReal();
    WriteModuli(psi, moduli);
    if (rescale) {
      const auto [m1, s1] = MeanAndDeviation(moduli.mData, moduli.mCount, true);
      const auto [m3, s3] = MeanAndDeviation(image.mData, image.mCount);
      const double r = s1 > 0 ? std::sqrt(s3 / s1) : 1.0;
      rs += r;
      os += m3 - r * m1;
    }
    image.floor(0);
    image.sqrt();
    const TArray& a = mAmplitudes[std::size_t(k)];
    const double c = ChiSquare(image, a);
    x += c;
    if (c < mBestChiSquare[std::size_t(k)] || replaceAll) {
      if (!mModels.empty()) mModels[std::size_t(k)] = image;
      for (long i = 0; i < psi.mCount; ++i) {
        const float m = moduli.mData[i];
        const float target = a.mData[i] - damping * (image.mData[i] - m);
        Cx(psi)[i] = m > 0 ? Cx(psi)[i] * (target / m) : Complex(target, 0);
      }
      mBestChiSquare[std::size_t(k)] = c;
      mBestWaves[std::size_t(k)] = psi;
    } else {
      psi = mBestWaves[std::size_t(k)];
    }
  }
  if (rescale) RescaleAmplitudes(mAmplitudes, rs / double(n), os / double(n));
  return x / double(n);
}

std::string ChiSquareLine(int cycle, int iteration, double chiSquare, double previous) {
  if (previous < 0) return platform::FormatText("Cycle #%d , iter. #%d: Chi**2=%f\n", cycle, iteration, chiSquare);
  return platform::FormatText("Cycle #%d , iter. #%d: Chi**2=%f, Δ"
                              "Chi**2=%.3f Perc.\n",
                              cycle, iteration, chiSquare, 100 * (chiSquare - previous) / previous);
}

TGSCycleOutcome RunGerchbergSaxtonCycles(TGerchbergSaxtonSolver& solver, int iterations, int cycles,
                                         float changeLimit, const std::function<bool()>& more,
                                         const std::function<bool()>& cancel,
                                         const std::function<void(const std::string&)>& log) {
  TGSCycleOutcome out;
  double previous = -1.0;
  int rises = 0;
  const int asked = cycles;
  while (true) {
    log(platform::FormatText("  **   Starting Linear Image Reconstruction Cycle #%d  **\n", out.completedCycles + 1));
    bool converged = false;
    for (int i = 1; i <= iterations; ++i) {
      ++out.totalIterations;
      if (cancel && cancel()) {
        out.canceled = true;
        log("Cancel Requested. Upon completion of Iteration, current Exit Wave will be shown\n");
        break;
      }
      if (i == 1) log(platform::FormatText("Calculating Exit Wave for iteration #%d\n", 1));
      log(platform::FormatText("Calculating Exit Wave from Back Propagated Image Waves for iteration # %d...\n", i));
      solver.BackPropagate();
      if (i == iterations) break;
      log(platform::FormatText("Computing Image Waves for iteration # %d...\n", i));
      const double c = solver.ForwardStep();
      out.chiSquares.push_back(c);
      const double rel = (c - previous) / previous;
      log(ChiSquareLine(out.completedCycles + 1, i, c, previous));
      if (rel >= 0 && ++rises == 2) {
        log("Chi-Square Increasing (twice); Terminating!\n");
        out.risingTwice = true;
        break;
      }
      previous = c;
      if (rel > -(changeLimit / 100)) {
        converged = true;
        break;
      }
    }
    ++out.completedCycles;
    if (out.canceled || out.risingTwice) break;
    if (converged) {
      out.converged = true;
      break;
    }
    if (out.completedCycles < cycles) continue;
    if (more && more()) {
      cycles += asked;
      continue;
    }
    break;
  }
  return out;
}
