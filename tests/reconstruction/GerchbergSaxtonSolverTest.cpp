// The focal-series iteration on a simulated series of a known object.

#include "image/ImageChiSquare.h"
#include "numeric/KeptWorkspaces.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/Rect.h"
#include "numeric/TArray.h"
#include "reconstruction/GerchbergSaxtonSolver.h"
#include "tests/support/TestSupport.h"

#include "platform/FormatText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <vector>

namespace {

using Complex = std::complex<float>;
constexpr long kN = 32;

// A value in [0, 1) from a fixed sequence.
struct TSequence {
  std::uint64_t state;
  double Next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return double(state >> 11) / double(1ull << 53);
  }
};

// A real field of unit standard deviation with frequencies below 0.7/Å only.
std::vector<double> BandLimitedField(TSequence& random, float sampling) {
  TArray f(kN, kN, kComplexArray);
  for (long v = -kN / 2; v < kN / 2; ++v)
    for (long u = -kN / 2; u < kN / 2; ++u) {
      const double q = std::hypot(u, v) / (kN * sampling);
      if (q > 0.7) continue;
      float* p = f.GetRealHK(u, v);
      p[0] = float(random.Next() - 0.5), p[1] = float(random.Next() - 0.5);
    }
  f.mStorageMode = kReciprocalSpaceStorage;
  f.IFFT(false, true);
  double mean = 0, sq = 0;
  for (long i = 0; i < kN * kN; ++i) mean += f.mData[i];
  mean /= kN * kN;
  for (long i = 0; i < kN * kN; ++i) sq += (f.mData[i] - mean) * (f.mData[i] - mean);
  const double sd = std::sqrt(sq / (kN * kN));
  std::vector<double> out(kN * kN);
  for (long i = 0; i < kN * kN; ++i) out[std::size_t(i)] = (f.mData[i] - mean) / sd;
  return out;
}

struct TSeries {
  TGSImaging imaging;
  std::vector<float> focus;
  TArray truth{kN, kN, kComplexArray};  // aperture-limited object wave
  std::vector<TArray> amplitudes;
};

// 7 foci −400…400 Å, 300 kV, Cs 0.6 mm, aperture 1.5/Å, object exp(−0.1a + 0.5ip), 1 % noise.
TSeries MakeSeries() {
  TSeries s;
  s.imaging.sampling = 0.25f;
  s.imaging.aberrations.csA = 6.0e6;
  s.imaging.outerAperture = 1.5f;
  TSequence random{12345};
  const auto a = BandLimitedField(random, s.imaging.sampling);
  const auto p = BandLimitedField(random, s.imaging.sampling);
  TArray object(kN, kN, kComplexArray);
  for (long i = 0; i < kN * kN; ++i)
    reinterpret_cast<Complex*>(object.mData)[i] =
        std::exp(Complex(float(-0.1 * a[std::size_t(i)]), float(0.5 * p[std::size_t(i)])));
  for (int k = 0; k < 7; ++k) s.focus.push_back(-400.0f + 400.0f / 3.0f * float(k));
  // The transfer functions of the series come from a solver built on placeholder amplitudes.
  std::vector<TArray> placeholders;
  for (int k = 0; k < 7; ++k) placeholders.emplace_back(kN, kN);
  TGerchbergSaxtonSolver model(std::move(placeholders), s.focus, s.imaging);
  TArray spectrum = TArray::ComplexCopy(object);
  spectrum.FFT();
  // Truth: the object limited to the aperture (T at focus 0 without Cs is the aperture).
  TArray limited = TArray::ComplexCopy(spectrum);
  for (long v = -kN / 2; v < kN / 2; ++v)
    for (long u = -kN / 2; u < kN / 2; ++u)
      if (std::hypot(u, v) / (kN * s.imaging.sampling) > 1.5) {
        float* q = limited.GetRealHK(u, v);
        q[0] = q[1] = 0;
      }
  limited.IFFT(true, true);
  s.truth = limited;
  for (int k = 0; k < 7; ++k) {
    TArray psi = TArray::ComplexCopy(spectrum);
    const Complex* t = reinterpret_cast<const Complex*>(model.Transfer(k).mData);
    for (long i = 0; i < kN * kN; ++i) reinterpret_cast<Complex*>(psi.mData)[i] *= t[i];
    psi.mStorageMode = kReciprocalSpaceStorage;
    psi.IFFT(true, true);
    TArray amp(kN, kN);
    for (long i = 0; i < kN * kN; ++i) {
      const double intensity = std::norm(reinterpret_cast<Complex*>(psi.mData)[i]) * (1 + 0.02 * (random.Next() - 0.5) * std::sqrt(12.0) / 2);
      amp.mData[i] = float(std::sqrt(std::max(0.0, intensity)));
    }
    s.amplitudes.push_back(std::move(amp));
  }
  return s;
}

// ‖truth − c·wave‖/‖truth‖ with the complex factor c that fits best.
double RelativeError(const TArray& truth, const TArray& wave) {
  const Complex* t = reinterpret_cast<const Complex*>(truth.mData);
  const Complex* w = reinterpret_cast<const Complex*>(wave.mData);
  std::complex<double> tw = 0;
  double ww = 0, tt = 0;
  for (long i = 0; i < kN * kN; ++i) {
    tw += std::complex<double>(std::conj(w[i])) * std::complex<double>(t[i]);
    ww += std::norm(w[i]);
    tt += std::norm(t[i]);
  }
  const std::complex<double> c = tw / ww;
  double e = 0;
  for (long i = 0; i < kN * kN; ++i) e += std::norm(std::complex<double>(t[i]) - c * std::complex<double>(w[i]));
  return std::sqrt(e / tt);
}

using Wave = std::vector<std::complex<double>>;

// The discrete Fourier transform of an n × n wave summed term by term, row transforms then column
// transforms; sign −1 forward, +1 inverse, unscaled.
Wave DirectTransform(const Wave& in, long n, int sign) {
  Wave rows(in.size()), out(in.size());
  const auto e = [&](long j, long u) {
    return std::polar(1.0, sign * 2 * std::numbers::pi * double(j * u % n) / double(n));
  };
  for (long y = 0; y < n; ++y)
    for (long u = 0; u < n; ++u)
      for (long x = 0; x < n; ++x) rows[std::size_t(y * n + u)] += in[std::size_t(y * n + x)] * e(x, u);
  for (long v = 0; v < n; ++v)
    for (long u = 0; u < n; ++u)
      for (long y = 0; y < n; ++y) out[std::size_t(v * n + u)] += rows[std::size_t(y * n + u)] * e(y, v);
  return out;
}

Wave WaveOf(const TArray& a) {
  Wave w(std::size_t(a.mWidth * a.mHeight));
  for (long i = 0; i < a.mWidth * a.mHeight; ++i)
    w[std::size_t(i)] = a.mIsComplex ? std::complex<double>(a.mData[2 * i], a.mData[2 * i + 1]) : a.mData[i];
  return w;
}

// The largest distance of the wave from the expected one, over the expected one's largest modulus.
double WaveMismatch(const TArray& wave, const Wave& expected) {
  double worst = 0, largest = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    worst = std::max(worst, std::abs(std::complex<double>(wave.mData[2 * i], wave.mData[2 * i + 1]) - expected[i]));
    largest = std::max(largest, std::abs(expected[i]));
  }
  return worst / largest;
}

TGSCycleOutcome RunCycles(TGerchbergSaxtonSolver& solver, int iterations, int cycles, float limit) {
  return RunGerchbergSaxtonCycles(solver, iterations, cycles, limit, [] { return false; }, [] { return false; },
                                  [](const std::string&) {});
}

}  // namespace

TEST(GerchbergSaxton, ReconstructsTheExitWaveOfASimulatedSeries) {
  TSeries s = MakeSeries();
  TGerchbergSaxtonSolver solver(s.amplitudes, s.focus, s.imaging);
  solver.BackPropagate();
  const double before = RelativeError(s.truth, solver.ExitWave());
  const TGSCycleOutcome out = RunCycles(solver, 10, 3, 0.0f);
  ASSERT_GE(out.chiSquares.size(), 3u);
  EXPECT_LT(out.chiSquares[2], out.chiSquares[0]);  // chi-square falls in cycle 1
  const double after = RelativeError(s.truth, solver.ExitWave());
  EXPECT_LT(after, 0.05) << "before " << before;
  EXPECT_LT(after, before);
}

TEST(GerchbergSaxton, SameResultOnOneThread) {
  TSeries s = MakeSeries();
  TGerchbergSaxtonSolver many(s.amplitudes, s.focus, s.imaging);
  RunCycles(many, 4, 1, 0.0f);
  TGerchbergSaxtonSolver one(s.amplitudes, s.focus, s.imaging);
  // Work started from inside a block runs its own blocks on that block's thread alone.
  numeric::ForEachBlock(2, 1, [&](long block, long, long) {
    if (block == 0) RunCycles(one, 4, 1, 0.0f);
  });
  for (long i = 0; i < 2 * kN * kN; ++i) ASSERT_EQ(one.ExitWave().mData[i], many.ExitWave().mData[i]) << i;
}

TEST(GerchbergSaxton, TransferFunctionsAndPowerSum) {
  TSeries s = MakeSeries();
  s.focus[3] = s.focus[2];
  TGerchbergSaxtonSolver solver(s.amplitudes, s.focus, s.imaging);
  // Equal foci give equal transfer functions; element 0 (zero frequency) is the aperture, 1.
  for (long i = 0; i < 2 * kN * kN; ++i) ASSERT_EQ(solver.Transfer(2).mData[i], solver.Transfer(3).mData[i]);
  EXPECT_EQ(solver.Transfer(5).mData[0], 1.0f);
  EXPECT_EQ(solver.Transfer(5).mData[1], 0.0f);
  EXPECT_NEAR(solver.TransferPowerSum().mData[0], 7.01f, 1e-5);
  // An inner aperture beyond the outer one leaves S = ε everywhere.
  s.imaging.innerAperture = 2, s.imaging.outerAperture = 1;
  TGerchbergSaxtonSolver empty(s.amplitudes, s.focus, s.imaging);
  for (long i = 0; i < kN * kN; ++i) ASSERT_FLOAT_EQ(empty.TransferPowerSum().mData[i], 0.01f);
}

TEST(GerchbergSaxton, ZeroModelAmplitudeTakesTheMeasuredOne) {
  // A zero exit wave gives ψ = 0 everywhere; the replacement then sets the measured amplitude.
  TSeries s = MakeSeries();
  TGerchbergSaxtonSolver solver(s.amplitudes, s.focus, s.imaging);
  solver.StartFromWave(TArray(kN, kN, kComplexArray));
  solver.ForwardStep();
  const TArray& psi = solver.ImageWave(1);
  for (long i = 0; i < kN * kN; ++i) {
    ASSERT_FALSE(std::isnan(psi.mData[2 * i]));
    ASSERT_EQ(psi.mData[2 * i], s.amplitudes[1].mData[i]);
  }
}

TEST(GerchbergSaxton, CycleControl) {
  TSeries s = MakeSeries();
  {
    // One iteration: only back-propagation, never converged, asked after C cycles.
    TGerchbergSaxtonSolver solver(s.amplitudes, s.focus, s.imaging);
    int asked = 0;
    const auto out = RunGerchbergSaxtonCycles(
        solver, 1, 3, 1.0f, [&] { return ++asked < 2; }, [] { return false; }, [](const std::string&) {});
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(out.completedCycles, 6);  // Continue once adds three more cycles
    EXPECT_TRUE(out.chiSquares.empty());
    EXPECT_FALSE(out.converged);
  }
  {
    // Two iterations: one forward step per cycle.
    TGerchbergSaxtonSolver solver(s.amplitudes, s.focus, s.imaging);
    const auto out = RunCycles(solver, 2, 3, 0.0f);
    EXPECT_EQ(out.totalIterations, 6);
    EXPECT_LE(out.chiSquares.size(), 3u);
  }
  {
    // Cancel after two polls.
    TGerchbergSaxtonSolver solver(s.amplitudes, s.focus, s.imaging);
    int polls = 0;
    std::vector<std::string> lines;
    const auto out = RunGerchbergSaxtonCycles(
        solver, 10, 3, 0.0f, [] { return false; }, [&] { return ++polls > 2; },
        [&](const std::string& l) { lines.push_back(l); });
    EXPECT_TRUE(out.canceled);
    EXPECT_EQ(out.chiSquares.size(), 2u);
    EXPECT_EQ(lines.back(), "Cancel Requested. Upon completion of Iteration, current Exit Wave will be shown\n");
    // The first evaluation has no earlier chi-square to change from; the second gives its change.
    std::vector<std::string> chi;
    for (const std::string& l : lines)
      if (l.rfind("Cycle #", 0) == 0) chi.push_back(l);
    ASSERT_EQ(chi.size(), 2u);
    EXPECT_EQ(chi[0], platform::FormatText("Cycle #1 , iter. #1: Chi**2=%f\n", out.chiSquares[0]));
    EXPECT_EQ(chi[1], platform::FormatText("Cycle #1 , iter. #2: Chi**2=%f, ΔChi**2=%.3f Perc.\n", out.chiSquares[1],
                                           100 * (out.chiSquares[1] - out.chiSquares[0]) / out.chiSquares[0]));
  }
  {
    // A generous limit converges at the second evaluation.
    TGerchbergSaxtonSolver solver(s.amplitudes, s.focus, s.imaging);
    const auto out = RunCycles(solver, 10, 3, 99.0f);
    EXPECT_TRUE(out.converged);
    EXPECT_EQ(out.chiSquares.size(), 2u);
  }
}

// One iteration against the same steps done independently in double precision with a direct
// transform and the image chi-square: the exit wave, every image's chi-square, model and replaced
// wave; then a forward step from the wave's own spectrum again (the same waves, so nothing
// improves). Also on a low-contrast series on a large mean, where moments taken about zero would
// lose their digits.
TEST(GerchbergSaxton, OneIterationMatchesADirectComputation) {
  struct TCase {
    const char* name;
    bool lowContrast;
  };
  for (const TCase& test : {TCase{"simulated series", false}, TCase{"low contrast on a large mean", true}}) {
    SCOPED_TRACE(test.name);
    TSeries s = MakeSeries();
    if (test.lowContrast) {
      // Transfer 1 everywhere (no aberrations, focus 0, no aperture): ψ_k is the exit wave.
      s.imaging.aberrations.csA = 0, s.imaging.outerAperture = 100;
      for (float& z : s.focus) z = 0;
      TSequence random{99};
      for (TArray& a : s.amplitudes)
        for (long i = 0; i < kN * kN; ++i) a.mData[i] = float(1000 + random.Next());
    }
    const long n = long(s.focus.size());
    TGerchbergSaxtonSolver solver(s.amplitudes, s.focus, s.imaging);
    solver.KeepModelImages();
    // The image waves before the iteration, and the exit wave they give.
    std::vector<Wave> spectra;
    for (long k = 0; k < n; ++k) spectra.push_back(DirectTransform(WaveOf(solver.ImageWave(k)), kN, -1));
    Wave exitSpectrum(kN * kN);
    for (long i = 0; i < kN * kN; ++i) {
      std::complex<double> sum = 0;
      for (long k = 0; k < n; ++k) {
        const float* t = solver.Transfer(k).mData + 2 * i;
        sum += std::conj(std::complex<double>(t[0], t[1])) * spectra[std::size_t(k)][std::size_t(i)];
      }
      exitSpectrum[std::size_t(i)] = sum / double(solver.TransferPowerSum().mData[i]);
    }
    Wave exit = DirectTransform(exitSpectrum, kN, 1);
    for (auto& v : exit) v /= double(kN * kN);
    solver.BackPropagate();
    EXPECT_LT(WaveMismatch(solver.ExitWave(), exit), 2e-6);

    const double c = solver.ForwardStep();
    const numeric::Rect rect{4, 4, 28, 28};  // the central three quarters
    double mean = 0;
    for (long k = 0; k < n; ++k) {
      SCOPED_TRACE(k);
      Wave psi(kN * kN);
      for (long i = 0; i < kN * kN; ++i) {
        const float* t = solver.Transfer(k).mData + 2 * i;
        psi[std::size_t(i)] = exitSpectrum[std::size_t(i)] * std::complex<double>(t[0], t[1]);
      }
      psi = DirectTransform(psi, kN, 1);
      TArray modulus(kN, kN);
      Wave replaced(kN * kN);
      double largest = 0;
      for (long i = 0; i < kN * kN; ++i) {
        const std::complex<double> v = psi[std::size_t(i)] / double(kN * kN);
        modulus.mData[i] = float(std::abs(v));
        largest = std::max(largest, std::abs(v));
        replaced[std::size_t(i)] = v / std::abs(v) * double(s.amplitudes[std::size_t(k)].mData[i]);
      }
      const double chi = ComputeArrayChiSquare(modulus, s.amplitudes[std::size_t(k)], rect);
      mean += chi / double(n);
      EXPECT_NEAR(solver.BestChiSquare(k), chi, 1e-4 * chi);
      EXPECT_LT(WaveMismatch(solver.ImageWave(k), replaced), 2e-6);
      for (long i = 0; i < kN * kN; ++i)
        ASSERT_NEAR(solver.ModelImage(k).mData[i], modulus.mData[i], 2e-6 * largest) << i;
    }
    EXPECT_NEAR(c, mean, 1e-4 * mean);
    std::vector<TArray> waves;
    for (long k = 0; k < n; ++k) waves.push_back(solver.ImageWave(k));
    EXPECT_NEAR(solver.ForwardStep(), c, 1e-6 * c);
    for (long k = 0; k < n; ++k)
      for (long i = 0; i < 2 * kN * kN; ++i) ASSERT_EQ(solver.ImageWave(k).mData[i], waves[std::size_t(k)].mData[i]);
  }
}

TEST(GerchbergSaxton, NewWavesAfterAForwardStepAreBackPropagated) {
  // A forward step prepares the next back-propagation from its own waves; waves set afterwards
  // (a new start, a non-linear step) must be the ones back-propagated.
  TSeries s = MakeSeries();
  TGerchbergSaxtonSolver fresh(s.amplitudes, s.focus, s.imaging);
  fresh.StartFromWave(s.truth);
  fresh.BackPropagate();
  TGerchbergSaxtonSolver restarted(s.amplitudes, s.focus, s.imaging);
  restarted.BackPropagate();
  restarted.ForwardStep();
  restarted.StartFromWave(s.truth);
  restarted.BackPropagate();
  for (long i = 0; i < 2 * kN * kN; ++i) ASSERT_EQ(restarted.ExitWave().mData[i], fresh.ExitWave().mData[i]) << i;

  // A non-linear step (a flat model image, full damping) sets waves unlike the forward step's.
  TGerchbergSaxtonSolver linear(s.amplitudes, s.focus, s.imaging);
  linear.BackPropagate();
  linear.ForwardStep();
  linear.NonLinearForwardStep(
      [](long, TArray& image) {
        for (long i = 0; i < image.mCount; ++i) image.mData[i] = 1.0f;
        return true;
      },
      true, 1.0f, false);
  // The exit wave of these waves, Σ conj(T_k)·FT(ψ_k) / S, from their own transforms.
  TArray expected(kN, kN, kComplexArray);
  for (long k = 0; k < linear.Count(); ++k) {
    TArray f = TArray::ComplexCopy(linear.ImageWave(k));
    f.FFT();
    const Complex* t = reinterpret_cast<const Complex*>(linear.Transfer(k).mData);
    for (long i = 0; i < kN * kN; ++i) {
      const Complex v =
          std::conj(t[i]) * Complex(f.mData[2 * i], f.mData[2 * i + 1]) / linear.TransferPowerSum().mData[i];
      expected.mData[2 * i] += v.real(), expected.mData[2 * i + 1] += v.imag();
    }
  }
  expected.mStorageMode = kReciprocalSpaceStorage;
  expected.IFFT(true, true);
  linear.BackPropagate();
  double diff = 0, norm = 0;
  for (long i = 0; i < 2 * kN * kN; ++i) {
    diff += std::pow(double(linear.ExitWave().mData[i]) - expected.mData[i], 2);
    norm += std::pow(double(expected.mData[i]), 2);
  }
  EXPECT_LT(std::sqrt(diff / norm), 1e-5);
}

namespace {

// The iteration written plainly: every step from the waves as they stand, nothing kept between
// steps. The transfer functions and the chi-square are the solver's own (not under test here).
class TPlainSolver {
public:
  TPlainSolver(const TGerchbergSaxtonSolver& solver, const std::vector<TArray>& amplitudes)
      : mAmplitudes(amplitudes), mBestChi(amplitudes.size(), 1e20) {
    for (const TArray& a : amplitudes) mWaves.push_back(TArray::ComplexCopy(a));
    mBest = mWaves;
    TakeTransfers(solver);
  }
  void TakeTransfers(const TGerchbergSaxtonSolver& solver) {
    mTransfers.clear();
    for (long k = 0; k < solver.Count(); ++k) mTransfers.push_back(solver.Transfer(k));
    mPowerSum = solver.TransferPowerSum();
  }
  void StartFromWave(const TArray& wave) {
    mExit = TArray::ComplexCopy(wave);
    for (std::size_t k = 0; k < mWaves.size(); ++k) mWaves[k] = Propagated(k);
  }
  void BackPropagate() {
    TArray sum(kN, kN, kComplexArray);
    for (std::size_t k = 0; k < mWaves.size(); ++k) {
      TArray f = TArray::ComplexCopy(mWaves[k]);
      f.FFT();
      for (long i = 0; i < kN * kN; ++i) Cx(sum)[i] += std::conj(Cx(mTransfers[k])[i]) * Cx(f)[i] / mPowerSum.mData[i];
    }
    sum.mStorageMode = kReciprocalSpaceStorage;
    sum.IFFT(true, true);
    mExit = sum;
  }
  double ForwardStep(const TGerchbergSaxtonSolver& solver) {
    double mean = 0;
    for (std::size_t k = 0; k < mWaves.size(); ++k) {
      TArray psi = Propagated(k);
      TArray modulus(kN, kN);
      for (long i = 0; i < kN * kN; ++i) {
        const float m = std::abs(Cx(psi)[i]), a = mAmplitudes[k].mData[i];
        modulus.mData[i] = m;
        Cx(psi)[i] = m > 0 ? Cx(psi)[i] * (a / m) : Complex(a, 0);
      }
      const double chi = solver.ChiSquare(modulus, mAmplitudes[k]);
      mean += chi / double(mWaves.size());
      if (chi < mBestChi[k]) mBestChi[k] = chi, mBest[k] = psi;
      mWaves[k] = mBest[k];
    }
    return mean;
  }
  // With a flat model image of value v, every image replaced.
  double NonLinearStep(const TGerchbergSaxtonSolver& solver, float v, float damping) {
    double mean = 0;
    for (std::size_t k = 0; k < mWaves.size(); ++k) {
      TArray psi = Propagated(k);
      TArray image(kN, kN);
      for (long i = 0; i < kN * kN; ++i) image.mData[i] = std::sqrt(v);
      const double chi = solver.ChiSquare(image, mAmplitudes[k]);
      mean += chi / double(mWaves.size());
      for (long i = 0; i < kN * kN; ++i) {
        const float m = std::abs(Cx(psi)[i]);
        const float target = mAmplitudes[k].mData[i] - damping * (image.mData[i] - m);
        Cx(psi)[i] = m > 0 ? Cx(psi)[i] * (target / m) : Complex(target, 0);
      }
      mBestChi[k] = chi, mBest[k] = psi, mWaves[k] = psi;
    }
    return mean;
  }
  const TArray& ExitWave() const { return mExit; }
  const TArray& ImageWave(std::size_t k) const { return mWaves[k]; }
  double BestChiSquare(std::size_t k) const { return mBestChi[k]; }

private:
  static Complex* Cx(TArray& a) { return reinterpret_cast<Complex*>(a.mData); }
  static const Complex* Cx(const TArray& a) { return reinterpret_cast<const Complex*>(a.mData); }
  TArray Propagated(std::size_t k) const {
    TArray f = TArray::ComplexCopy(mExit);
    f.FFT();
    for (long i = 0; i < kN * kN; ++i) Cx(f)[i] *= Cx(mTransfers[k])[i];
    f.mStorageMode = kReciprocalSpaceStorage;
    f.IFFT(true, true);
    return f;
  }

  std::vector<TArray> mAmplitudes, mTransfers, mWaves, mBest;
  std::vector<double> mBestChi;
  TArray mPowerSum{kN, kN}, mExit{kN, kN, kComplexArray};
};

// The largest distance between two complex arrays over the largest modulus of the second.
double ArrayMismatch(const TArray& a, const TArray& b) {
  return WaveMismatch(a, WaveOf(b));
}

}  // namespace

// The solver keeps spectra between its steps; whatever order its calls come in, it must give what
// the plain iteration gives: after a new start, after focus changes between the steps, after
// non-linear steps and with the exit wave read (and so formed) at any point. Each letter is a
// call: B back-propagation, F forward step, N non-linear step, S a new focus of image 2, W a new
// start from the true wave, E the exit wave read.
TEST(GerchbergSaxton, CallsInAnyOrderMatchThePlainIteration) {
  const TSeries s = MakeSeries();
  for (const char* calls : {"BFBFBFE", "BEFBEF", "WFBF", "BSFBF", "BFSFBSE", "BFSBF", "BFNBF", "BENFNB", "WBFWFB",
                            "BFFBF", "WSFSBFE", "BFBNSFB"}) {
    SCOPED_TRACE(calls);
    TGerchbergSaxtonSolver solver(s.amplitudes, s.focus, s.imaging);
    TPlainSolver plain(solver, s.amplitudes);
    float focus = s.focus[2];
    const auto near = [](double value, double expected) {
      EXPECT_NEAR(value, expected, 1e-4 * std::max(1.0, std::abs(expected)));
    };
    for (const char* c = calls; *c != 0; ++c) {
      SCOPED_TRACE(*c);
      switch (*c) {
        case 'B':
          solver.BackPropagate();
          plain.BackPropagate();
          break;
        case 'F': near(solver.ForwardStep(), plain.ForwardStep(solver)); break;
        case 'N': {
          const auto flat = [](long, TArray& image) {
            for (long i = 0; i < image.mCount; ++i) image.mData[i] = 0.9f;
            return true;
          };
          near(solver.NonLinearForwardStep(flat, true, 0.5f, false), plain.NonLinearStep(solver, 0.9f, 0.5f));
          break;
        }
        case 'S':
          focus += 60;
          solver.SetFocus(2, focus);
          plain.TakeTransfers(solver);
          break;
        case 'W':
          solver.StartFromWave(s.truth);
          plain.StartFromWave(s.truth);
          break;
        case 'E': EXPECT_LT(ArrayMismatch(solver.ExitWave(), plain.ExitWave()), 1e-4); break;
      }
      for (long k = 0; k < solver.Count(); ++k) {
        ASSERT_LT(ArrayMismatch(solver.ImageWave(k), plain.ImageWave(std::size_t(k))), 1e-4) << k;
        SCOPED_TRACE(k);
        if (plain.BestChiSquare(std::size_t(k)) < 1e20) near(solver.BestChiSquare(k), plain.BestChiSquare(std::size_t(k)));
      }
    }
    EXPECT_LT(ArrayMismatch(solver.ExitWave(), plain.ExitWave()), 1e-4);
  }
}

TEST(GerchbergSaxton, SameResultWithPortableKernels) {
  // The back-propagation, the amplitude replacement and the moment sums in their wide and
  // portable forms, through a whole cycle.
  const TSeries s = MakeSeries();
  qrvs::test_support::ExpectSameFloatsInBothKernelForms([&] {
    TGerchbergSaxtonSolver solver(s.amplitudes, s.focus, s.imaging);
    const TGSCycleOutcome out = RunCycles(solver, 3, 1, 0.0f);
    std::vector<float> result(solver.ExitWave().mData, solver.ExitWave().mData + 2 * kN * kN);
    for (const double chi : out.chiSquares) result.push_back(float(chi));
    return result;
  });
}

// The solver's arrays are kept between solvers of one size and count: a run after one on another
// series (with a phase plate, a start from another wave and non-linear steps of other model
// images) gives the bits of a run that starts with nothing kept, through the exit wave before any
// step, linear cycles, a start from a given wave, a non-linear step that rescales and another.
TEST(GerchbergSaxton, RunAfterAnotherSeriesGivesTheBitsOfAFreshRun) {
  const TSeries s = MakeSeries();
  const auto run = [](const std::vector<TArray>& amplitudes, const std::vector<float>& focus, const TGSImaging& imaging,
                      const TArray& start, float model) {
    TGerchbergSaxtonSolver solver(amplitudes, focus, imaging);
    std::vector<float> result(solver.ExitWave().mData, solver.ExitWave().mData + 2 * kN * kN);
    const auto keep = [&] {
      result.insert(result.end(), solver.ExitWave().mData, solver.ExitWave().mData + 2 * kN * kN);
      for (long k = 0; k < solver.Count(); ++k)
        result.insert(result.end(), solver.ImageWave(k).mData, solver.ImageWave(k).mData + 2 * kN * kN);
    };
    const TGSCycleOutcome out = RunCycles(solver, 3, 2, 0.0f);
    for (const double chi : out.chiSquares) result.push_back(float(chi));
    keep();
    solver.StartFromWave(start);
    keep();
    const auto image = [&](long k, TArray& i) {
      for (long j = 0; j < i.mCount; ++j) i.mData[j] = model * float(1 + (j + k) % 5);
      return true;
    };
    for (const bool rescale : {true, false}) {
      solver.BackPropagate();
      result.push_back(float(solver.NonLinearForwardStep(image, rescale, 0.5f, rescale)));
      keep();
      for (long k = 0; k < solver.Count(); ++k)
        result.insert(result.end(), solver.Amplitude(k).mData, solver.Amplitude(k).mData + kN * kN);
    }
    return result;
  };
  std::vector<TArray> other = s.amplitudes;
  for (TArray& a : other)
    for (long i = 0; i < kN * kN; ++i) a.mData[i] = 2.0f + std::sin(0.3f * float(i)) * a.mData[i];
  std::vector<float> otherFocus = s.focus;
  for (float& z : otherFocus) z = 1.5f * z + 100.0f;
  TGSImaging otherImaging = s.imaging;
  TArray plate(kN, kN, kComplexArray);
  for (long i = 0; i < kN * kN; ++i) plate.mData[2 * i] = 0.8f, plate.mData[2 * i + 1] = 0.6f;
  otherImaging.phasePlate = &plate;
  TArray otherStart = s.truth;
  otherStart *= 1.7f;
  run(other, otherFocus, otherImaging, otherStart, 3.0f);
  EXPECT_GT(numeric::KeptWorkspaceBytes(), 0u);
  const std::vector<float> after = run(s.amplitudes, s.focus, s.imaging, s.truth, 0.9f);
  numeric::ReleaseKeptWorkspaces();
  const std::vector<float> fresh = run(s.amplitudes, s.focus, s.imaging, s.truth, 0.9f);
  ASSERT_EQ(after.size(), fresh.size());
  EXPECT_EQ(std::memcmp(after.data(), fresh.data(), after.size() * sizeof(float)), 0);
}
