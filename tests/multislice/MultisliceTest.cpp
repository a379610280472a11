// The slice kernel against physics: a multislice written here from first principles (direct
// discrete Fourier sums, its own grating and propagator, σ from the closed form), plane waves
// in vacuum, intensity lost only to the aperture or to absorption, the first-order beams of a
// weak slice, and the propagator and grating against their closed forms.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <numbers>
#include <vector>

#include "tests/multislice/SimulationTestSupport.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/TArray.h"
#include "multislice/MultisliceStep.h"
#include "tests/support/TestSupport.h"

namespace {

using Complex = std::complex<double>;
constexpr double kTestPi = std::numbers::pi;

// Electron wavelength [Å] and interaction constant σ [1/(V Å)] at V volts, from
// λ = hc / sqrt(eV (2 m0c² + eV)) and σ = 2π / (λ V) · (m0c² + eV) / (2 m0c² + eV).
double ClosedFormWavelength(double volts) {
  const double hc = 12398.419843, m0c2 = 510998.95;
  return hc / std::sqrt(volts * (2 * m0c2 + volts));
}
double ClosedFormSigma(double volts) {
  const double m0c2 = 510998.95;
  return 2 * kTestPi / (ClosedFormWavelength(volts) * volts) * (m0c2 + volts) / (2 * m0c2 + volts);
}

// Direct (separable) discrete Fourier sums over an nx × ny grid, x fastest; sign −1 forward.
void DirectDft(std::vector<Complex>& f, long nx, long ny, int sign) {
  std::vector<Complex> tmp(f.size());
  for (long y = 0; y < ny; ++y)
    for (long u = 0; u < nx; ++u) {
      Complex s = 0;
      for (long x = 0; x < nx; ++x) s += f[std::size_t(y * nx + x)] * std::polar(1.0, sign * 2 * kTestPi * double(u * x) / nx);
      tmp[std::size_t(y * nx + u)] = s;
    }
  for (long u = 0; u < nx; ++u)
    for (long v = 0; v < ny; ++v) {
      Complex s = 0;
      for (long y = 0; y < ny; ++y) s += tmp[std::size_t(y * nx + u)] * std::polar(1.0, sign * 2 * kTestPi * double(v * y) / ny);
      f[std::size_t(v * nx + u)] = s;
    }
}

long SignedIndex(long i, long n) { return i < n - n / 2 ? i : i - n; }

// A smooth potential [V] of a few Fourier components on the grid.
TArray TestPotential(long nx, long ny) {
  TArray v(nx, ny, kComplexArray);
  for (long y = 0; y < ny; ++y)
    for (long x = 0; x < nx; ++x) {
      const double px = double(x) / nx, py = double(y) / ny;
      const double value = 12 + 9 * std::cos(2 * kTestPi * px + 0.3) + 7 * std::cos(2 * kTestPi * (px + 2 * py) + 1.1) +
                           5 * std::sin(2 * kTestPi * (3 * px - py)) + 4 * std::cos(2 * kTestPi * 4 * py);
      *v.GetRealHK(x, y) = static_cast<float>(value);
    }
  return v;
}

// The first exit wave of the run from a plane wave through the potential (stored as the run's
// slices), or null when a step failed.
std::unique_ptr<TArray> ExitWaveOf(TSimulation& sim, TArray& potential) {
  TArray start(sim.mNx, sim.mNy, kComplexArray);
  start = 1.0f;
  if (!sim.StorePotential(&potential) || !sim.CalculateExitWaveFunctions(start, false)) return nullptr;
  return sim.ImageLoadExitWaveFunction(0, DisplayObjectType::kDisplayExitWaveComplex, DataSpace::kRealSpace);
}

TEST(MultisliceKernel, AgreesWithAFirstPrinciplesMultisliceOnAnObliqueTiltedCell) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  const double a = 16, b = 8, dz = 2, gammaDeg = 100;
  const double volts = 200e3;
  TSimulationSpecimen specimen = BareSpecimen(a, b, dz, gammaDeg, 1.0f);
  specimen.thicknessRange = TVector(100, 100, 0, 0);
  specimen.tilt = TVector(0.4f, -0.25f, 0, 0);
  // The microscope's λ and σ are the closed forms here, so that only the multislice is compared.
  TSimulationMicroscope microscope = MicroscopeAt(200);
  microscope.wavelength = static_cast<float>(ClosedFormWavelength(volts));
  microscope.sigma = static_cast<float>(ClosedFormSigma(volts));
  TSimulation sim(specimen, microscope, folder / "oblique.at");
  ASSERT_EQ(sim.mNx, 64);
  ASSERT_EQ(sim.mNy, 32);
  ASSERT_EQ(sim.mNumSlices, 50);
  const long nx = 64, ny = 32;
  TArray potential = TestPotential(nx, ny);
  const auto exit = ExitWaveOf(sim, potential);
  ASSERT_TRUE(exit);

  // The same multislice from the closed forms.
  const double lambda = ClosedFormWavelength(volts), sigma = ClosedFormSigma(volts);
  const double g = gammaDeg * kTestPi / 180, as = 1 / (a * std::sin(g)), bs = 1 / (b * std::sin(g)), cgs = -std::cos(g);
  const double tx = 0.4 * as, ty = -0.25 * bs;
  const auto g2of = [&](double gx, double gy) { return gx * gx + gy * gy + 2 * gx * gy * cgs; };
  const double r2 = std::min({std::pow(32 * as, 2), 1.0, std::pow(16 * bs, 2)});
  std::vector<Complex> grating(std::size_t(nx * ny)), prop(std::size_t(nx * ny)), psi(std::size_t(nx * ny), 1.0);
  for (long i = 0; i < nx * ny; ++i) grating[std::size_t(i)] = std::polar(1.0, sigma * dz * potential.mData[2 * i]);
  for (long k = 0; k < ny; ++k)
    for (long h = 0; h < nx; ++h) {
      const double gx = SignedIndex(h, nx) * as, gy = SignedIndex(k, ny) * bs;
      if (g2of(gx, gy) < r2)
        prop[std::size_t(k * nx + h)] =
            std::polar(1.0 / (nx * ny), -kTestPi * lambda * dz * (g2of(gx - tx, gy - ty) - g2of(tx, ty)));
    }
  for (int slice = 0; slice < 50; ++slice) {
    for (std::size_t i = 0; i < psi.size(); ++i) psi[i] *= grating[i];
    DirectDft(psi, nx, ny, -1);
    for (std::size_t i = 0; i < psi.size(); ++i) psi[i] *= prop[i];
    DirectDft(psi, nx, ny, +1);
  }
  double worst = 0, largest = 0;
  for (long i = 0; i < nx * ny; ++i) {
    const Complex mine(exit->mData[2 * i], exit->mData[2 * i + 1]);
    worst = std::max(worst, std::abs(mine - psi[std::size_t(i)]));
    largest = std::max(largest, std::abs(psi[std::size_t(i)]));
  }
  EXPECT_LT(worst / largest, 1e-4);
  // The wave is far from a plane wave, so the agreement is not trivial.
  EXPECT_GT(largest, 1.05);
}

struct TKernelSetup {
  TReciprocalMetric metric{1 / 10.0, 1 / 10.0, 0};
  TPropagatorRequest request;
  TKernelSetup() {
    request.gMax = 1.5;
    request.wavelength = ClosedFormWavelength(300e3);
    request.sliceThickness = 2;
  }
};

// Without absorption each grating element is e^(iφ), φ = σΔz V rounded to float, within two
// roundings of a float: small, large and negative phases, the quadrant boundaries, phases beyond
// the reach of the fast reduction, and an odd count (the last element alone).
TEST(MultisliceKernel, PhaseGratingIsTheUnitPhasorOfEveryPhase) {
  std::vector<double> phases = {0, 1e-30, -1e-8, 0.5, -0.5, kTestPi / 4, kTestPi / 2, kTestPi, -kTestPi,
                                3 * kTestPi / 2, 2 * kTestPi, 100.25, -3000.75, 7999.5, 8001.0, 99999.0, -4e7};
  for (int i = 0; i < 2001; ++i) phases.push_back(-60 + 0.06 * i + 1e-4 * (i % 7));
  const double s = 0.0123;
  TArray grating(long(phases.size()), 1, kComplexArray);
  for (std::size_t i = 0; i < phases.size(); ++i) grating.mData[2 * i] = float(phases[i] / s), grating.mData[2 * i + 1] = 7;
  const std::vector<float> volts(grating.mData, grating.mData + 2 * phases.size());
  TArray absorbing(grating);
  FillPhaseGrating(grating, {}, s, true);
  for (std::size_t i = 0; i < phases.size(); ++i) {
    const double phase = double(static_cast<float>(s * volts[2 * i]));
    EXPECT_NEAR(grating.mData[2 * i], std::cos(phase), 1.2e-7) << phase;
    EXPECT_NEAR(grating.mData[2 * i + 1], std::sin(phase), 1.2e-7) << phase;
  }
  // Absorption proportional to the potential (8 %): the same phasors damped by e^(−0.08 φ), its
  // exponent rounded to float as the grating's is.
  FillPhaseGrating(absorbing, {TAbsorptionKind::kProportional, 8.0f, false}, s);
  for (std::size_t i = 0; i < phases.size(); ++i) {
    const double phase = double(static_cast<float>(s * volts[2 * i]));
    const double damping = std::exp(double(static_cast<float>(-0.08 * (s * volts[2 * i]))));
    if (!(damping < 1e30 && damping > 1e-30)) continue;  // beyond float
    EXPECT_NEAR(absorbing.mData[2 * i], damping * std::cos(phase), 2e-7 * damping) << phase;
    EXPECT_NEAR(absorbing.mData[2 * i + 1], damping * std::sin(phase), 2e-7 * damping) << phase;
  }
}

TEST(MultisliceKernel, PhaseGratingIsTheSameWithPortableKernels) {
  // Every absorption mode, counts with tails of every length after the wide blocks, and phases
  // small, large and beyond the fast reduction's reach.
  const TAbsorptionSettings modes[] = {{}, {TAbsorptionKind::kProportional, 8.0f, false},
                                       {TAbsorptionKind::kComputed, 0.0f, true}};
  const double s = 0.0123;
  for (const long n : {1L, 3L, 4L, 7L, 8L, 13L, 515L})
    for (const TAbsorptionSettings& absorption : modes) {
      SCOPED_TRACE(testing::Message() << n << " elements, mode " << int(absorption.mode));
      TArray potential(n, 1, kComplexArray);
      for (long i = 0; i < n; ++i) {
        potential.mData[2 * i] = float((-3000.0 + 17.3 * i + (i % 5 == 4 ? 1e6 : 0.0)) / s);
        potential.mData[2 * i + 1] = 0.01f * float(i % 11);
      }
      qrvs::test_support::ExpectSameFloatsInBothKernelForms([&] {
        TArray grating(potential);
        FillPhaseGrating(grating, absorption, s);
        return std::vector<float>(grating.mData, grating.mData + 2 * n);
      });
    }
}

TEST(MultisliceKernel, VacuumKeepsAPlaneWaveAtOne) {
  TKernelSetup setup;
  TArray prop(64, 64, kComplexArray), grating(64, 64, kComplexArray), wave(64, 64, kComplexArray);
  FillPropagator(prop, setup.metric, setup.request);
  FillPhaseGrating(grating, {}, 0.001);
  wave = 1.0f;
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(MultisliceStep(wave, grating, prop));
  for (long i = 0; i < wave.mCount; ++i)
    ASSERT_NEAR(std::hypot(wave.mData[2 * i], wave.mData[2 * i + 1]), 1.0, 1e-6) << i;
}

double WaveIntensity(const TArray& w) {
  double s = 0;
  for (long i = 0; i < 2 * w.mCount; ++i) s += double(w.mData[i]) * w.mData[i];
  return s;
}

TEST(MultisliceKernel, WithoutAbsorptionASliceLosesOnlyWhatTheApertureCuts) {
  TKernelSetup setup;
  setup.request.gMax = 0.35;  // cuts the beams of the potential's highest frequency, 0.4 1/Å
  const long n = 64;
  TArray prop(n, n, kComplexArray), grating = TestPotential(n, n), wave(n, n, kComplexArray);
  grating *= 4.0f;  // a strong object scatters well beyond the aperture
  FillPropagator(prop, setup.metric, setup.request);
  FillPhaseGrating(grating, {}, ClosedFormSigma(300e3) * 2);
  wave = 1.0f;
  TArray transmitted(wave);
  transmitted *= grating;
  transmitted.FFT();
  double inside = 0;
  for (long k = -n / 2; k < n / 2; ++k)
    for (long h = -n / 2; h < n / 2; ++h)
      if (setup.metric.G2(h, k) < setup.request.gMax * setup.request.gMax)
        inside += std::norm(Complex(*transmitted.GetRealHK(h, k), *transmitted.GetImagHK(h, k)));
  ASSERT_TRUE(MultisliceStep(wave, grating, prop));
  EXPECT_NEAR(WaveIntensity(wave) / (inside / double(n * n)), 1.0, 1e-5);
  EXPECT_LT(WaveIntensity(wave), 0.9999 * double(n * n));  // the aperture did cut something
}

TEST(MultisliceKernel, WithAbsorptionIntensityFallsMonotonically) {
  TKernelSetup setup;
  const long n = 32;
  TArray prop(n, n, kComplexArray), grating = TestPotential(n, n), wave(n, n, kComplexArray);
  FillPropagator(prop, setup.metric, setup.request);
  FillPhaseGrating(grating, {TAbsorptionKind::kProportional, 8.0f, false}, ClosedFormSigma(300e3) * 2);
  wave = 1.0f;
  double last = WaveIntensity(wave);
  for (int i = 0; i < 30; ++i) {
    ASSERT_TRUE(MultisliceStep(wave, grating, prop));
    const double now = WaveIntensity(wave);
    ASSERT_LT(now, last) << "slice " << i;
    last = now;
  }
}

// At 64² and at 1024², where the products and transforms are shared out over the cores.
TEST(MultisliceKernel, OneWeakSliceGivesTheFirstOrderBeams) {
  for (const long n : {64L, 1024L}) {
    SCOPED_TRACE(n);
    TKernelSetup setup;
    const long h0 = 3;
    const double v1 = 2.0;  // V_g at ±h0 [V]
    const double s = ClosedFormSigma(300e3) * setup.request.sliceThickness;
    TArray prop(n, n, kComplexArray), grating(n, n, kComplexArray), wave(n, n, kComplexArray);
    for (long y = 0; y < n; ++y)
      for (long x = 0; x < n; ++x)
        *grating.GetRealHK(x, y) = static_cast<float>(2 * v1 * std::cos(2 * kTestPi * h0 * x / n));
    FillPropagator(prop, setup.metric, setup.request);
    FillPhaseGrating(grating, {}, s);
    wave = 1.0f;
    ASSERT_TRUE(MultisliceStep(wave, grating, prop));
    wave.FFT();
    for (long h : {h0, -h0}) {
      const Complex beam = Complex(*wave.GetRealHK(h, 0), *wave.GetImagHK(h, 0)) / double(n * n);
      const double g2 = setup.metric.G2(double(h), 0);
      const Complex expected =
          Complex(0, s * v1) * std::polar(1.0, -kTestPi * setup.request.wavelength * setup.request.sliceThickness * g2);
      EXPECT_LT(std::abs(beam - expected) / std::abs(expected), 2e-4) << "h = " << h;
    }
  }
}

// The exit waves of a 1024² cell, whose slices share out their products and transforms, are the
// same bits on one, two and four threads, with the amplitudes of stored reflections taken in
// Fourier space or not.
TEST(MultisliceKernel, ExitWavesOfALargeCellAreTheSameBitsOnOneTwoAndFourThreads) {
  const long n = 1024;
  TTemporaryFolder folder;
  TSimulationMessages captured;
  TSimulationSpecimen specimen = BareSpecimen(256, 256, 2, 90, 1.0f);
  specimen.thicknessRange = TVector(6, 6, 0, 0);
  const TArray potential = TestPotential(n, n);
  const auto exitWave = [&](bool storeAmplitudes) {
    TSimulation sim(specimen, MicroscopeAt(200), folder / "large.at");
    EXPECT_EQ(sim.mNx, n);
    EXPECT_EQ(sim.mNy, n);
    EXPECT_EQ(sim.mNumSlices, 3);
    if (storeAmplitudes) {
      sim.mStoreAmplitudes = true;
      sim.mStoredReflections = {TVector(1, 0, 0, 0), TVector(0, 2, 0, 0)};
      sim.mNumStoredReflections = 2;
    }
    TArray copy(potential);
    const auto exit = ExitWaveOf(sim, copy);
    EXPECT_TRUE(exit);
    return exit ? std::vector<float>(exit->mData, exit->mData + exit->FloatCount()) : std::vector<float>();
  };
  std::vector<float> one;
  numeric::RunOnOneThread([&] { one = exitWave(false); });
  ASSERT_EQ(one.size(), std::size_t(2 * n * n));
  for (const long threads : {2L, 4L})
    for (const bool store : {false, true}) {
      std::vector<float> many;
      numeric::RunOnThreads(threads, [&] { many = exitWave(store); });
      EXPECT_TRUE(many.size() == one.size() && std::memcmp(many.data(), one.data(), sizeof(float) * one.size()) == 0)
          << threads << " threads, amplitudes stored " << store;
    }
}

// Inside the aperture (which stays on the untilted beam) a slice advances each beam g by
// −πλΔz(|g − c|² − |c|²) against the incident beam, c the centre of the Laue circle: beams on the
// circle keep the incident beam's phase.
TEST(Propagator, ClosedFormInsideTheApertureAndZeroOutside) {
  struct Case {
    long nx, ny;
    double gMax;
    double laueH, laueK;  // centre of the Laue circle in cell units
  };
  const Case cases[] = {
      {32, 32, 10, 0, 0}, {32, 16, 1.0, 0, 0}, {33, 17, 10, 0, 0}, {32, 32, 1.0, 0.4, 0}, {32, 32, 1.0, 1, 1}};
  const TReciprocalMetric metric{1 / 8.0, 1 / 6.0, -0.2};
  const double sinStar = std::sqrt(1 - metric.cosGammaStar * metric.cosGammaStar);
  // Cartesian components of h a* + k b*, a* along x.
  const auto cartesian = [&](double h, double k) {
    return std::pair{h * metric.aStar + k * metric.bStar * metric.cosGammaStar, k * metric.bStar * sinStar};
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.nx << "x" << c.ny << " gmax " << c.gMax << " Laue " << c.laueH << ","
                                    << c.laueK);
    TPropagatorRequest r;
    r.gMax = c.gMax, r.wavelength = 0.025, r.sliceThickness = 3;
    r.tiltX = c.laueH * metric.aStar, r.tiltY = c.laueK * metric.bStar;
    TArray p(c.nx, c.ny, kComplexArray);
    FillPropagator(p, metric, r);
    const double r2 = std::min({std::pow((c.nx / 2) * metric.aStar, 2), c.gMax * c.gMax, std::pow((c.ny / 2) * metric.bStar, 2)});
    const auto [cx, cy] = cartesian(c.laueH, c.laueK);
    for (long k = 0; k < c.ny; ++k)
      for (long h = 0; h < c.nx; ++h) {
        const long sh = SignedIndex(h, c.nx), sk = SignedIndex(k, c.ny);
        const Complex v(*p.GetRealHK(h, k), *p.GetImagHK(h, k));
        const bool visited = sh < c.nx / 2 && sk < c.ny / 2;  // the highest index of an odd size is not
        if (!visited || !(metric.G2(sh, sk) < r2)) {
          ASSERT_EQ(v, Complex(0, 0)) << sh << "," << sk;
          continue;
        }
        ASSERT_NEAR(std::abs(v) * c.nx * c.ny, 1.0, 1e-6);
        const auto [gx, gy] = cartesian(double(sh), double(sk));
        const double offCircle = (gx - cx) * (gx - cx) + (gy - cy) * (gy - cy) - (cx * cx + cy * cy);
        ASSERT_NEAR(std::remainder(std::arg(v) + kTestPi * 0.025 * 3 * offCircle, 2 * kTestPi), 0, 1e-5)
            << sh << "," << sk;
      }
  }
  // The beam (2, 2) lies on the circle about (1, 1): it is not advanced at all.
  TPropagatorRequest r;
  r.gMax = 1.0, r.wavelength = 0.025, r.sliceThickness = 3, r.tiltX = metric.aStar, r.tiltY = metric.bStar;
  TArray p(32, 32, kComplexArray);
  FillPropagator(p, metric, r);
  EXPECT_NEAR(*p.GetRealHK(2, 2) * 32 * 32, 1.0, 1e-6);
  EXPECT_NEAR(*p.GetImagHK(2, 2) * 32 * 32, 0.0, 1e-6);
}

TEST(PhaseGrating, AbsorptionModesAgainstClosedForms) {
  const double s = 0.01, vr = 10, vi = 2;
  struct Case {
    TAbsorptionSettings absorption;
    bool ignoreImaginary;
    double modulus;  // NaN: the potential stays as it was
  };
  const Case cases[] = {
      {{TAbsorptionKind::kNone, 0, false}, false, std::exp(-s * vi)},
      {{TAbsorptionKind::kNone, 0, false}, true, 1.0},
      {{TAbsorptionKind::kProportional, 5, false}, false, std::exp(-0.05 * s * vr)},
      {{TAbsorptionKind::kProportional, 0, false}, false, 1.0},
      {{TAbsorptionKind::kProportional, 5, true}, false, std::exp(-s * vi)},
      {{TAbsorptionKind::kComputed, 0, false}, false, std::exp(-s * vi)},
      {{TAbsorptionKind(0), 0, false}, false, NAN},
      {{TAbsorptionKind(4), 0, false}, false, NAN}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int(c.absorption.mode) << " p " << c.absorption.percentage);
    TArray v(4, 4, kComplexArray);
    v = Cmplx{float(vr), float(vi)};
    FillPhaseGrating(v, c.absorption, s, c.ignoreImaginary);
    const Complex e(v.mData[0], v.mData[1]);
    if (std::isnan(c.modulus)) {
      EXPECT_EQ(e, Complex(vr, vi));
      continue;
    }
    EXPECT_NEAR(std::abs(e), c.modulus, 1e-6);
    EXPECT_NEAR(std::arg(e), s * vr, 1e-6);
  }
}

}  // namespace
