// The lens against closed forms: the non-linear image of a coherent lens is the intensity of the
// transmitted wave, three beams against a transmission-cross-coefficient double sum written
// here, the beam lists, the phase plate and J0.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <fstream>
#include <string>
#include <numbers>
#include <vector>

#include "specimen/Aberrations.h"
#include "tests/multislice/SimulationTestSupport.h"
#include "numeric/TArray.h"
#include "multislice/PhasePlate.h"

namespace {

using Complex = std::complex<double>;
constexpr double kLensTestPi = std::numbers::pi;

struct TBeam {
  long h, k;
  Complex amplitude;
};

// A simulation of a 12 × 9 Å oblique cell (γ = 75°) at 200 kV with the beams put into mWave as a
// Fourier-space exit wave (amplitudes scaled to the unnormalised transform).
std::unique_ptr<TSimulation> LensSimulation(const TTemporaryFolder& folder, const std::vector<TBeam>& beams) {
  auto sim = std::make_unique<TSimulation>(BareSpecimen(12, 9, 2, 75, 2.0f), MicroscopeAt(200), folder / "lens.at");
  sim->mWave = std::make_unique<TArray>(sim->mNx, sim->mNy, kComplexArray);
  sim->mImage = std::make_unique<TArray>(sim->mNx, sim->mNy, kComplexArray);
  const double n = double(sim->mNx) * double(sim->mNy);
  for (const TBeam& b : beams) {
    *sim->mWave->GetRealHK(b.h, b.k) = static_cast<float>(b.amplitude.real() * n);
    *sim->mWave->GetImagHK(b.h, b.k) = static_cast<float>(b.amplitude.imag() * n);
  }
  return sim;
}

// Cartesian components of g = h a* + k b* in the image's frame, a along x and b at γ towards y,
// with a* ⟂ b and b* ⟂ a worked out from the real-space cell.
void Cartesian(const TSimulation& s, double h, double k, double& x, double& y) {
  const double a = s.mSpecimen.a, b = s.mSpecimen.b, gamma = s.mSpecimen.gamma;
  x = h / a;
  y = (k / b - h * std::cos(gamma) / a) / std::sin(gamma);
}

// χ of the round aberrations: π λ Δf g² + π/2 Cs λ³ g⁴.
double RoundChi(const TSimulation& s, double h, double k) {
  double x, y;
  Cartesian(s, h, k, x, y);
  const double g2 = x * x + y * y, l = s.mMicroscope.wavelength;
  return kLensTestPi * l * s.mCurrentFocus * g2 + kLensTestPi / 2 * s.mMicroscope.aberrations.csA * l * l * l * g2 * g2;
}

const std::vector<TBeam> kFewBeams = {{0, 0, {0.9, 0.1}}, {1, 0, {0.05, 0.12}}, {-1, 0, {0.05, -0.1}},
                                      {0, 1, {-0.08, 0.03}}, {1, -1, {0.02, 0.04}}, {2, 1, {0.01, -0.03}}};

TEST(Lens, CoherentNonLinearImageIsTheIntensityOfTheTransmittedWave) {
  TTemporaryFolder folder;
  auto sim = LensSimulation(folder, kFewBeams);
  sim->mMicroscope.aberrations.csA = 1.2e7f;
  sim->mCurrentFocus = -600;
  ASSERT_TRUE(sim->SetImageReflections());
  ASSERT_EQ(sim->mNumImageReflections, 6);
  sim->ApplyLens(false);
  sim->mImage->IFFT(true, false);
  TArray transmitted(sim->mNx, sim->mNy, kComplexArray);
  for (const TBeam& b : kFewBeams) {
    const Complex t = b.amplitude * std::polar(1.0, -RoundChi(*sim, double(b.h), double(b.k)));
    *transmitted.GetRealHK(b.h, b.k) = float(t.real());
    *transmitted.GetImagHK(b.h, b.k) = float(t.imag());
  }
  transmitted.IFFT(true, false);
  for (long i = 0; i < transmitted.mCount; ++i) {
    const double expected = std::norm(Complex(transmitted.mData[2 * i], transmitted.mData[2 * i + 1]));
    ASSERT_NEAR(sim->mImage->mData[2 * i], expected, 1e-5) << i;
    ASSERT_NEAR(sim->mImage->mData[2 * i + 1], 0, 1e-5) << i;
  }
}

TEST(Lens, BeamsTableListsTheInteractionsAboveItsThreshold) {
  TTemporaryFolder folder;
  auto sim = LensSimulation(folder, kFewBeams);
  sim->mMicroscope.aberrations.csA = 1.2e7f;
  sim->mMicroscope.focusSpread = 80;
  sim->mCurrentFocus = -600;
  ASSERT_TRUE(sim->SetImageReflections());
  TArray plain(*sim->mImage);
  sim->ApplyLens(false);
  plain = *sim->mImage;
  sim->ApplyLens(false, true, 2);  // pairs whose cross coefficient exceeds 0.01
  for (long i = 0; i < plain.mCount * 2; ++i) ASSERT_EQ(plain.mData[i], sim->mImage->mData[i]);  // the table changes nothing
  std::ifstream table(folder / "beams.dat");
  std::string line;
  int lines = 0;
  while (std::getline(table, line)) {
    EXPECT_EQ(line.rfind(" New Value: | I[", 0), 0u) << line;
    EXPECT_NE(line.find("XBeamInteraction = "), std::string::npos);
    ++lines;
  }
  EXPECT_GT(lines, 6);   // at least the six beams with themselves
  EXPECT_LE(lines, 36);  // at most every ordered pair
}

TEST(Lens, ThreeBeamsMatchATransmissionCrossCoefficientSum) {
  TTemporaryFolder folder;
  const std::vector<TBeam> beams = {{0, 0, {0.8, 0.2}}, {2, 1, {0.15, -0.1}}, {-1, 3, {-0.05, 0.12}}};
  auto sim = LensSimulation(folder, beams);
  TSimulationMicroscope& m = sim->mMicroscope;
  m.aberrations.csA = 5e6f;
  m.focusSpread = 60;
  m.convergenceRad = 0.0008f;
  sim->mCurrentFocus = -420;
  ASSERT_TRUE(sim->SetImageReflections());
  ASSERT_EQ(sim->mNumImageReflections, 3);
  sim->ApplyLens(false);
  // Partial coherence: temporal exp(−½ π² λ² Δ'² (g1² − g2²)²), spatial
  // exp(−(π α')² |∇χ1 − ∇χ2|² / (2π λ)²) with Δ' = Δ/√(2 ln 2), α' = α/√(ln 2).
  const double l = m.wavelength, dp = m.focusSpread / std::sqrt(2 * std::log(2.0)), ap = m.convergenceRad / std::sqrt(std::log(2.0));
  const auto gradient = [&](const TBeam& b, double& x, double& y) {
    Cartesian(*sim, double(b.h), double(b.k), x, y);
    const double g2 = x * x + y * y, f = 2 * kLensTestPi * l * (sim->mCurrentFocus + m.aberrations.csA * l * l * g2);
    x *= f, y *= f;
  };
  for (const TBeam& bi : beams)
    for (const TBeam& bj : beams) {
      double xi, yi, xj, yj, gxi, gyi, gxj, gyj;
      Cartesian(*sim, double(bi.h), double(bi.k), xi, yi);
      Cartesian(*sim, double(bj.h), double(bj.k), xj, yj);
      gradient(bi, gxi, gyi);
      gradient(bj, gxj, gyj);
      const double d2 = (xi * xi + yi * yi) - (xj * xj + yj * yj);
      const double et = std::exp(-0.5 * std::pow(kLensTestPi * l * dp, 2) * d2 * d2);
      const double es = std::exp(-std::pow(kLensTestPi * ap, 2) *
                                 (std::pow(gxi - gxj, 2) + std::pow(gyi - gyj, 2)) / std::pow(2 * kLensTestPi * l, 2));
      const Complex ti = bi.amplitude * std::polar(1.0, -RoundChi(*sim, double(bi.h), double(bi.k)));
      const Complex tj = bj.amplitude * std::polar(1.0, -RoundChi(*sim, double(bj.h), double(bj.k)));
      const Complex expected = et * es * ti * std::conj(tj);
      const Complex got(*sim->mImage->GetRealHK(bi.h - bj.h, bi.k - bj.k), *sim->mImage->GetImagHK(bi.h - bj.h, bi.k - bj.k));
      if (bi.h == bj.h && bi.k == bj.k) continue;  // the zero frequency sums the three diagonal terms
      EXPECT_NEAR(std::abs(got - expected), 0, 1e-6 + 1e-4 * std::abs(expected))
          << "(" << bi.h << "," << bi.k << ")x(" << bj.h << "," << bj.k << ")";
      EXPECT_LT(et * es, 0.999);  // the envelopes do damp these pairs
    }
}

// Specimen vibration damps image frequency g by exp(−π² (σx² u² + σy² v²)), u and v the parts of
// g along the axis at ψv from a (turned away from b, as stored angles always were) and across it,
// with the reciprocal vectors worked out here from the real-space cell (a along x, b at γ);
// σy → σx meets the isotropic exp(−π² σ² |g|²).
TEST(Lens, VibrationDampsEachFrequencyByItsComponentsAlongTheVibrationAxes) {
  struct Vibration {
    float sx, sy, psiDegrees;
  };
  const std::vector<Vibration> vibrations{{0.3f, 0.3f, 0}, {0.3f, 0.30001f, 0}, {0.3f, 0.30001f, 90},
                                          {0.2f, 0.4f, 0}, {0.2f, 0.4f, 35},    {0.2f, 0.4f, 120}};
  const std::vector<std::array<long, 2>> frequencies{{1, 1}, {2, -1}, {0, 2}};
  TTemporaryFolder folder;
  for (const double gammaDegrees : {90.0, 100.0, 120.0}) {
    const double a = 4.5, b = 4.5, gamma = gammaDegrees * kLensTestPi / 180;
    // a* ⟂ b and b* ⟂ a with a·a* = b·b* = 1.
    const double asx = 1 / a, asy = -std::cos(gamma) / (a * std::sin(gamma)), bsy = 1 / (b * std::sin(gamma));
    for (const Vibration& v : vibrations)
      for (const auto& f : frequencies) {
        SCOPED_TRACE(testing::Message() << "gamma " << gammaDegrees << ", sigma " << v.sx << " " << v.sy << " at "
                                        << v.psiDegrees << ", g (" << f[0] << "," << f[1] << ")");
        auto sim = std::make_unique<TSimulation>(BareSpecimen(a, b, 2, gammaDegrees, 2.0f), MicroscopeAt(200),
                                                 folder / "vibration.at");
        const double n = double(sim->mNx) * double(sim->mNy);
        sim->mWave = std::make_unique<TArray>(sim->mNx, sim->mNy, kComplexArray);
        sim->mImage = std::make_unique<TArray>(sim->mNx, sim->mNy, kComplexArray);
        *sim->mWave->GetRealHK(0, 0) = float(n);
        *sim->mWave->GetRealHK(f[0], f[1]) = float(0.1 * n);
        sim->mCurrentFocus = 0;
        sim->mMicroscope.vibrationX = v.sx, sim->mMicroscope.vibrationY = v.sy;
        sim->mMicroscope.vibrationAngle = v.psiDegrees;
        ASSERT_TRUE(sim->SetImageReflections());
        ASSERT_EQ(sim->mNumImageReflections, 2);
        sim->ApplyLens(false);
        // With χ = 0 and full coherence the image at g is V(g) · 0.1.
        const double damping = *sim->mImage->GetRealHK(f[0], f[1]) / 0.1;
        const double gx = f[0] * asx, gy = f[0] * asy + f[1] * bsy;
        const double psi = v.psiDegrees * kLensTestPi / 180;
        const double u = gx * std::cos(psi) - gy * std::sin(psi), w = gx * std::sin(psi) + gy * std::cos(psi);
        const double exponent = kLensTestPi * kLensTestPi * (v.sx * v.sx * u * u + v.sy * v.sy * w * w);
        EXPECT_NEAR(damping, exponent < 9 ? std::exp(-exponent) : 0.0, 2e-6);
        const double isotropic = std::exp(-kLensTestPi * kLensTestPi * v.sx * v.sx * (gx * gx + gy * gy));
        if (v.sy - v.sx < 1e-4f) {
          EXPECT_NEAR(damping, isotropic, 1e-4);
        }
        EXPECT_NEAR(*sim->mImage->GetImagHK(f[0], f[1]), 0, 1e-6);
      }
  }
}

TEST(Lens, BeamListsHoldEveryBeamTheApertureTakesAndANyquistBeamOnce) {
  TTemporaryFolder folder;
  auto sim = LensSimulation(folder, {});
  *sim->mWave = static_cast<float>(sim->mNx * sim->mNy);  // every beam of amplitude 1
  ASSERT_TRUE(sim->SetImageReflections());
  EXPECT_EQ(sim->mNumImageReflections, sim->mNx * sim->mNy);  // no aperture: all, each once
  sim->mMicroscope.outerAperture = static_cast<float>(3.5 * sim->mSpecimen.aStar);
  sim->mMicroscope.innerAperture = static_cast<float>(sim->mSpecimen.aStar);
  ASSERT_TRUE(sim->SetImageReflections());
  for (long i = 0; i < sim->mNumImageReflections; ++i) {
    const double g2 = sim->Metric().G2(sim->mImageReflectionH[std::size_t(i)], sim->mImageReflectionK[std::size_t(i)]);
    EXPECT_GE(g2, std::pow(sim->mMicroscope.innerAperture, 2) * (1 - 1e-6));
    EXPECT_LE(g2, std::pow(sim->mMicroscope.outerAperture, 2) * (1 + 1e-6));
  }
  EXPECT_GT(sim->mNumImageReflections, 10);
}

TEST(PhasePlate, RingArmsAndInnerPhase) {
  // Sampling 1/64 1/Å and radii of 5 and 10 samples, so that the points below fall exactly.
  const float du = 1.0f / 64;
  TPhasePlateShape plate{0.5f, 5 * du, 10 * du, {{0.1f, 0.0f}, {0.08f, 45.0f}}};
  auto a = PhasePlate(64, 64, du, du, 90, plate);
  const auto at = [&](long c, long r) { return Complex(*a->GetRealHK(c, r), *a->GetImagHK(c, r)); };
  EXPECT_NEAR(std::abs(at(32, 32) - Complex(0, 1)), 0, 1e-6);    // centre: e^(iπ/2)
  EXPECT_EQ(at(32 + 5, 32), Complex(0, 0));                      // ρ on the inner radius, opaque
  EXPECT_EQ(at(32 + 10, 32), Complex(0, 0));                     // ρ on the outer radius, opaque
  EXPECT_EQ(at(32 + 20, 32), Complex(0, 0));                     // on the arm along +x
  EXPECT_EQ(at(32 - 20, 32), Complex(1, 0));                     // no arm along −x
  EXPECT_EQ(at(32 + 15, 32 + 15), Complex(0, 0));                // on the 45° arm
  EXPECT_EQ(at(32 - 15, 32 - 15), Complex(1, 0));                // behind it: the arm is a half-strip
  EXPECT_TRUE(InPhasePlateArm(0.3f, 0.35f, {0.08f, 45}));        // |y − x| ≤ w / (2 cos 45°)
  EXPECT_FALSE(InPhasePlateArm(0.3f, 0.36f, {0.08f, 45}));
  TPhasePlateShape plain{0.5f, 0, 0, {}};
  auto open = PhasePlate(16, 16, 0.02f, 0.02f, 90, plain);
  for (long i = 0; i < open->mCount; ++i) ASSERT_EQ(Complex(open->mData[2 * i], open->mData[2 * i + 1]), Complex(1, 0));
}

TEST(BesselJ0, PublishedValues) {
  EXPECT_NEAR(BesselJ0(0), 1.0, 1e-7);
  EXPECT_NEAR(BesselJ0(1), 0.7651976866, 1e-6);
  EXPECT_NEAR(BesselJ0(10), -0.2459357645, 1e-6);
  EXPECT_NEAR(BesselJ0(2.404825558f), 0.0, 1e-6);
  EXPECT_NEAR(BesselJ0(-10), BesselJ0(10), 0);
}

}  // namespace

// The beam's phase is the aberration model's at the beam's frequency from the optic axis, on an
// oblique cell with every aberration set.
TEST(Lens, BeamPhaseIsTheAberrationModelsPhase) {
  TTemporaryFolder folder;
  auto sim = LensSimulation(folder, {});
  TSimulationMicroscope& m = sim->mMicroscope;
  m.aberrations.csA = 5e6f, m.aberrations.c5A = 2e7f;
  m.aberrations.a1A = 80, m.aberrations.a1AngleRad = DegreesToRadians(30);
  m.aberrations.a2A = 400, m.aberrations.a2AngleRad = DegreesToRadians(50);
  m.aberrations.b2A = 300, m.aberrations.b2AngleRad = DegreesToRadians(70);
  m.opticAxisH = 0.5f, m.opticAxisK = -0.25f;
  sim->mCurrentFocus = -450;
  TAberrations a;
  a.focusA = -450, a.csA = 5e6, a.c5A = 2e7;
  a.a1A = 80, a.a1AngleRad = 30 * kLensTestPi / 180;
  a.a2A = 400, a.a2AngleRad = 50 * kLensTestPi / 180;
  a.b2A = 300, a.b2AngleRad = 70 * kLensTestPi / 180;
  for (long k = -4; k <= 4; ++k)
    for (long h = -4; h <= 4; ++h) {
      double x, y;
      Cartesian(*sim, h - 0.5, k + 0.25, x, y);
      const double expected = AberrationPhase(a, m.wavelength, x, y);
      EXPECT_NEAR(sim->AberrationPhase(h, k), expected, 1e-9 * std::max(1.0, std::fabs(expected))) << h << ", " << k;
    }
}

namespace {

// A non-round aberration typed at φ has its axis at φ from the image's x axis (the cell's a),
// turned towards b, on rectangular and oblique cells alike: the largest χ on a ring of spatial
// frequencies lies at φ + k·360°/n for the term of n-fold symmetry. The ring's frequencies are
// turned into beam indices here by h = g·a and k = g·b, with a and b of the real-space cell.
TEST(Lens, AberrationAzimuthsAreMeasuredFromTheImagesXAxis) {
  struct Term {
    const char* name;
    int fold;
  };
  const Term terms[] = {{"two-fold astigmatism", 2}, {"coma", 1}, {"three-fold astigmatism", 3}};
  TTemporaryFolder folder;
  for (const double gammaDegrees : {90.0, 100.0, 120.0})
    for (const Term& term : terms)
      for (const double phiDegrees : {0.0, 30.0, 60.0}) {
        SCOPED_TRACE(testing::Message() << "gamma " << gammaDegrees << ", " << term.name << " at " << phiDegrees);
        const double a = 5, b = 4, gamma = gammaDegrees * kLensTestPi / 180;
        TSimulation sim(BareSpecimen(a, b, 2, gammaDegrees, 2.0f), MicroscopeAt(200), folder / "azimuth.at");
        sim.mCurrentFocus = 0;
        TAberrations& ab = sim.mMicroscope.aberrations;
        ab = TAberrations();
        const double phi = phiDegrees * kLensTestPi / 180;
        if (term.fold == 2) ab.a1A = 50, ab.a1AngleRad = phi;
        if (term.fold == 1) ab.b2A = 2000, ab.b2AngleRad = phi;
        if (term.fold == 3) ab.a2A = 2000, ab.a2AngleRad = phi;
        const double ring = 0.5;  // 1/Å
        double best = -1e300, bestPsi = 0;
        for (int i = 0; i < 36000; ++i) {
          const double psi = i * 0.01 * kLensTestPi / 180;
          const double h = ring * a * std::cos(psi), k = ring * b * std::cos(psi - gamma);
          const double chi = sim.AberrationPhase(h, k);
          if (chi > best) best = chi, bestPsi = i * 0.01;
        }
        double off = 360;
        for (int j = -term.fold; j <= term.fold; ++j)
          off = std::min(off, std::fabs(bestPsi - (phiDegrees + j * 360.0 / term.fold)));
        EXPECT_LT(off, 0.02) << "largest χ at " << bestPsi << "°";
      }
}

}  // namespace
