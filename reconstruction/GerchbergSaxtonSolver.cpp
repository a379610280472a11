#include "reconstruction/GerchbergSaxtonSolver.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <numbers>
#include <utility>

#include "image/ImageChiSquare.h"
#include "image/TImage.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/TFftPlan.h"
#include "reconstruction/TransferKernels.h"

namespace {

using Complex = std::complex<float>;

Complex* Cx(TArray& a) { return reinterpret_cast<Complex*>(a.mData); }
const Complex* Cx(const TArray& a) { return reinterpret_cast<const Complex*>(a.mData); }

// Pixels per block of the per-pixel loops; fixed, so that the results do not depend on threads.
constexpr long kPixelBlock = 4096;

void ForEachImage(long n, const std::function<void(long)>& work) {
  numeric::ForEachBlock(n, 1, [&](long, long first, long) { work(first); });
}

std::string Format(const char* format, auto... values) {
  char text[256];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

}  // namespace

TGerchbergSaxtonSolver::TGerchbergSaxtonSolver(std::vector<TArray> amplitudes, std::vector<float> focus,
                                               const TGSImaging& imaging)
    : mWidth(amplitudes.at(0).mWidth), mHeight(amplitudes.at(0).mHeight), mImaging(imaging),
      mAmplitudes(std::move(amplitudes)), mFocus(std::move(focus)),
      mQSquared(QSquaredImage(mWidth, mHeight, imaging.sampling)), mAperture(mWidth, mHeight),
      mDefocusPhase(1, 1), mConstantPhase(1, 1), mTemporal(1, 1), mB2(1, 1), mB1(1, 1), mB0(1, 1),
      mPowerSum(mWidth, mHeight), mExitWave(mWidth, mHeight, kComplexArray), mExitSpectrum(mWidth, mHeight, kComplexArray) {
  const double r0 = double(imaging.innerAperture) * imaging.innerAperture,
               r1 = double(imaging.outerAperture) * imaging.outerAperture;
  for (long i = 0; i < mWidth * mHeight; ++i) {
    const double q = mQSquared.mData[i];
    mAperture.mData[i] = (r0 <= q && q <= r1) ? 1.0f : 0.0f;
  }
  if (imaging.phasePlate != nullptr && imaging.phasePlate->mWidth == mWidth && imaging.phasePlate->mHeight == mHeight &&
      imaging.phasePlate->mIsComplex) {
    mAperture.MakeComplex();
    for (long i = 0; i < mWidth * mHeight; ++i) Cx(mAperture)[i] *= Cx(*imaging.phasePlate)[i];
  }
  const float spread = float(imaging.focusSpread / std::sqrt(2 * std::numbers::ln2));
  const float convergence = float(imaging.convergence / std::sqrt(std::numbers::ln2));
  FillTransferCoefficients(mQSquared, imaging.wavelength, imaging.cs, imaging.cs5, spread, convergence,
                           mDefocusPhase, mConstantPhase, mTemporal, mB2, mB1, mB0);
  const long n = long(mAmplitudes.size());
  for (long k = 0; k < n; ++k) {
    mTransfers.emplace_back(1, 1);
    TArray wave = TArray::ComplexCopy(mAmplitudes[std::size_t(k)]);
    mBestWaves.emplace_back(wave);
    mWaves.push_back(std::move(wave));
  }
  mBestChiSquare.assign(std::size_t(n), 1e20);
  mWaveIsBest.assign(std::size_t(n), 0);
  ForEachImage(n, [this](long k) { FormTransfer(k); });
  SumPowers();
}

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
  mFocus[std::size_t(k)] = focus;
  FormTransfer(k);
  SumPowers();
}

void TGerchbergSaxtonSolver::StartFromWave(const TArray& wave) {
  mExitWave = wave;
  mExitWave.MakeComplex();
  mExitSpectrumKept = false;
  TArray spectrum = TArray::ComplexCopy(mExitWave);
  spectrum.FFT();
  ForEachImage(Count(), [&](long k) {
    TArray& psi = mWaves[std::size_t(k)];
    const Complex* f = Cx(spectrum);
    const Complex* t = Cx(mTransfers[std::size_t(k)]);
    for (long i = 0; i < psi.mCount; ++i) Cx(psi)[i] = f[i] * t[i];
    psi.mStorageMode = kReciprocalSpaceStorage;
    psi.IFFT(true, true);
    mWaveIsBest[std::size_t(k)] = 0;
  });
}

void TGerchbergSaxtonSolver::BackPropagate() {
  const long n = Count(), count = mWidth * mHeight;
  if (long(mSpectra.size()) != n)
    for (long k = long(mSpectra.size()); k < n; ++k) mSpectra.emplace_back(mWidth, mHeight, kComplexArray);
  ForEachImage(n, [&](long k) {
    TArray& f = mSpectra[std::size_t(k)];
    f = ImageWave(k);
    f.FFT();
  });
  // The sum goes straight into the exit wave's storage, and is kept as its spectrum for the
  // forward step, which then need not transform the wave again.
  mExitWave.MakeComplex();
  if (!mExitSpectrum.mIsComplex) mExitSpectrum.MakeComplex();
  numeric::ForEachBlock(count, kPixelBlock, [&](long, long first, long last) {
    for (long i = first; i < last; ++i) {
      Complex acc = 0;
      const float s = mPowerSum.mData[i];
      for (long k = 0; k < n; ++k) acc += std::conj(Cx(mTransfers[std::size_t(k)])[i]) * Cx(mSpectra[std::size_t(k)])[i];
      Cx(mExitWave)[i] = Cx(mExitSpectrum)[i] = acc / s;
    }
  });
  mExitSpectrum.mStorageMode = kReciprocalSpaceStorage;
  mExitWave.mStorageMode = kReciprocalSpaceStorage;
  mExitWave.IFFT(true, true);
  mExitWave.ResetStatistics();
  mExitSpectrumKept = true;
}

double TGerchbergSaxtonSolver::ChiSquare(const TArray& model, const TArray& measured) const {
  const long w = (3 * mWidth) / 4, h = (3 * mHeight) / 4, cx = mWidth / 2, cy = mHeight / 2;
  numeric::Rect r{int32_t(cy - h / 2), int32_t(cx - w / 2), int32_t(cy + h / 2), int32_t(cx + w / 2)};
  numeric::Rect r2 = r;
  if (!model.mIsComplex && !measured.mIsComplex) return ComputeArrayChiSquare(model, measured, r);
  const TImage a(model, &r), b(measured, &r2);
  return ComputeImageChiSquare(a, b, nullptr);
}

double TGerchbergSaxtonSolver::ForwardStep() {
  const long n = Count();
  if (!mExitSpectrumKept) {
    mExitSpectrum = mExitWave;
    mExitSpectrum.FFT();
  }
  for (long k = long(mModuli.size()); k < n; ++k) mModuli.emplace_back(mWidth, mHeight);
  std::vector<double> chi(static_cast<std::size_t>(n));
  ForEachImage(n, [&](long k) {
    // The new wave is formed in mWaves[k]; it becomes the best wave by exchange, and otherwise the
    // best wave stays the image's wave.
    TArray& psi = mWaves[std::size_t(k)];
    const Complex* f = Cx(mExitSpectrum);
    const Complex* t = Cx(mTransfers[std::size_t(k)]);
    for (long i = 0; i < psi.mCount; ++i) Cx(psi)[i] = f[i] * t[i];
    TFftPlan::Transform(psi.mData, {mWidth, mHeight}, FftDirection::kInverse);
    psi.mStorageMode = kRealSpaceStorage;
    // The transform's normalisation and the modulus in one pass.
    const auto scale = float(1.0 / (double(mWidth) * double(mHeight)));
    TArray& modulus = mModuli[std::size_t(k)];
    for (long i = 0; i < psi.mCount; ++i) {
      psi.mData[2 * i] *= scale;
      psi.mData[2 * i + 1] *= scale;
      const double re = psi.mData[2 * i], im = psi.mData[2 * i + 1];
      modulus.mData[i] = float(std::sqrt(re * re + im * im));
    }
    psi.ResetStatistics();
    modulus.ResetStatistics();
    const TArray& a = mAmplitudes[std::size_t(k)];
    const double c = ChiSquare(modulus, a);
    chi[std::size_t(k)] = c;
    if (c < mBestChiSquare[std::size_t(k)]) {
      if (!mModels.empty()) mModels[std::size_t(k)] = modulus;
      for (long i = 0; i < psi.mCount; ++i) {
        const float m = modulus.mData[i];
        Cx(psi)[i] = m > 0 ? Cx(psi)[i] * (a.mData[i] / m) : Complex(a.mData[i], 0);
      }
      mBestChiSquare[std::size_t(k)] = c;
      psi.Swap(mBestWaves[std::size_t(k)]);
    }
    mWaveIsBest[std::size_t(k)] = 1;
  });
  double sum = 0;
  for (double c : chi) sum += c;
  return sum / double(n);
}

TArray TGerchbergSaxtonSolver::ExitSpectrum() const {
  TArray spectrum = TArray::ComplexCopy(mExitWave);
  spectrum.FFT();
  return spectrum;
}

TArray TGerchbergSaxtonSolver::PropagatedWave(const TArray& exitSpectrum, long k) const {
  TArray psi(mWidth, mHeight, kComplexArray);
  const Complex* f = Cx(exitSpectrum);
  const Complex* t = Cx(mTransfers[std::size_t(k)]);
  for (long i = 0; i < psi.mCount; ++i) Cx(psi)[i] = f[i] * t[i];
  psi.mStorageMode = kReciprocalSpaceStorage;
  psi.IFFT(true, true);
  return psi;
}

double TGerchbergSaxtonSolver::FocusChiSquare(const TArray& exitSpectrum, long k, float z) const {
  const TTransferCoefficients c{&mDefocusPhase, &mConstantPhase, &mTemporal, &mB2, &mB1, &mB0, &mAperture};
  TArray t(1, 1);
  ComputeTIECTF(c, z, t);
  TArray psi(mWidth, mHeight, kComplexArray);
  const Complex* f = Cx(exitSpectrum);
  for (long i = 0; i < psi.mCount; ++i) Cx(psi)[i] = f[i] * Cx(t)[i];
  psi.mStorageMode = kReciprocalSpaceStorage;
  psi.IFFT(true, true);
  return ChiSquare(Modulus(psi), mAmplitudes[std::size_t(k)]);
}

TArray TGerchbergSaxtonSolver::BackPropagatedWave(long k) const {
  TArray f = TArray::ComplexCopy(ImageWave(k));
  f.FFT();
  const Complex* t = Cx(mTransfers[std::size_t(k)]);
  for (long i = 0; i < f.mCount; ++i) Cx(f)[i] = std::conj(t[i]) * Cx(f)[i] / mPowerSum.mData[i];
  f.mStorageMode = kReciprocalSpaceStorage;
  f.IFFT(true, true);
  return f;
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

// The mean and the population standard deviation of the values.
std::pair<double, double> MeanAndDeviation(const float* v, long count) {
  double s = 0, s2 = 0;
  for (long i = 0; i < count; ++i) {
    s += v[i];
    s2 += double(v[i]) * v[i];
  }
  const double m = s / double(count);
  return {m, std::sqrt(std::max(0.0, s2 / double(count) - m * m))};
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
  TArray spectrum = ExitSpectrum();
  if (rescale) {
    // Match the measured intensities to the linear model of the current exit wave.
    double rs = 0, os = 0;
    for (long k = 0; k < n; ++k) {
      TArray i1 = Modulus(PropagatedWave(spectrum, k));
      i1.sq();
      TArray i2 = mAmplitudes[std::size_t(k)];
      i2.sq();
      const auto [m1, s1] = MeanAndDeviation(i1.mData, i1.mCount);
      const auto [m2, s2] = MeanAndDeviation(i2.mData, i2.mCount);
      const double r = s1 > 0 ? std::sqrt(s2 / s1) : 1.0;
      rs += r;
      os += m2 - r * m1;
    }
    RescaleAmplitudes(mAmplitudes, rs / double(n), os / double(n));
  }
  double x = 0, rs = 0, os = 0;
  for (long k = 0; k < n; ++k) {
    TArray& psi = mWaves[std::size_t(k)];
    psi = PropagatedWave(spectrum, k);
    mWaveIsBest[std::size_t(k)] = 0;
    TArray image(mWidth, mHeight);
    if (!nonLinearImage(k, image)) return std::nan("");
    if (image.mIsComplex) image.MakeReal();
    TArray modulus = Modulus(psi);
    if (rescale) {
      TArray i1 = modulus;
      i1.sq();
      const auto [m1, s1] = MeanAndDeviation(i1.mData, i1.mCount);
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
        const float m = modulus.mData[i];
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

TGSCycleOutcome RunGerchbergSaxtonCycles(TGerchbergSaxtonSolver& solver, int iterations, int cycles,
                                         float changeLimit, const std::function<bool()>& more,
                                         const std::function<bool()>& cancel,
                                         const std::function<void(const std::string&)>& log) {
  TGSCycleOutcome out;
  double previous = -1.0;
  int rises = 0;
  const int asked = cycles;
  while (true) {
    log(Format("  **   Starting Linear Image Reconstruction Cycle #%d  **\n", out.completedCycles + 1));
    bool converged = false;
    for (int i = 1; i <= iterations; ++i) {
      ++out.totalIterations;
      if (cancel && cancel()) {
        out.canceled = true;
        log("Cancel Requested. Upon completion of Iteration, current Exit Wave will be shown\n");
        break;
      }
      if (i == 1) log(Format("Calculating Exit Wave for iteration #%d\n", 1));
      log(Format("Calculating Exit Wave from Back Propagated Image Waves for iteration # %d...\n", i));
      solver.BackPropagate();
      if (i == iterations) break;
      log(Format("Computing Image Waves for iteration # %d...\n", i));
      const double c = solver.ForwardStep();
      out.chiSquares.push_back(c);
      const double rel = (c - previous) / previous;
      log(Format("Cycle #%d , iter. #%d: Chi**2=%f, \xC6" "Chi**2=%.3f Perc.\n", out.completedCycles + 1, i, c,
                 100 * rel));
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
