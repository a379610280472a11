// The imaging model against numpy golden arrays and closed forms.

#include "tests/image/ImageTestSupport.h"

#include "image/TImage.h"
#include "numeric/TArray.h"
#include "reconstruction/ImagingModel.h"
#include "specimen/TMicroscope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

using namespace image_test;

namespace {

// Checks the microscope transfer function, the images formed from an exit wave and the envelope of
// a beam pair, against stored arrays and against formulas worked out in the tests. The tests start
// from one base microscope with aberrations and spreads set explicitly, then change only the
// settings under study; the pair envelope test passes its constants directly. Stored arrays are
// raw floats without a header, so each caller supplies the element count and knows the grid shape.
// Images are formed by one function whose last argument selects the linear path (true) or the sum
// over beam pairs (false).
const std::filesystem::path kModelDataDir = std::filesystem::path(QRVS_TEST_DATA_DIR) / "reconstruction";

template <class T>
std::vector<T> ReadRaw(const std::string& name, std::size_t count) {
  // The vector starts zeroed, so a short or missing file leaves zeros at the end. The failure is
  // recorded without stopping the test, since a fatal assertion cannot be used in a function that
  // returns a value.
  std::vector<T> v(count);
  std::ifstream in(kModelDataDir / name, std::ios::binary);
  in.read(reinterpret_cast<char*>(v.data()), std::streamsize(count * sizeof(T)));
  EXPECT_TRUE(in.good()) << name;
  return v;
}

// The microscope of tools/make_imaging_model_fixtures.py's BASE (300 kV, focus −400 Å,
// Cs 0.6 mm, aperture 1.5/Å, no spreads).
TMicroscope BaseMicroscope() {
  TMicroscope m;
  m.mFocus = -400;
  // Lengths are in Å: 0.6 mm is 6.0e6 Å.
  m.mCsA = 6.0e6f;
  m.mFocusSpread = 0;
  m.mConvergenceRad = 0;
  m.mAperture = 1.5f;
  return m;
}

std::complex<float> Element(const TArray& a, long h, long k) {
  const float* p = a.GetRealHK(h, k);
  // A real array holds one float per element, so p[1] would belong to the next element; the
  // imaginary part is taken as 0 instead.
  return {p[0], a.mIsComplex ? p[1] : 0.0f};
}

}  // namespace

TEST(ImagingModel, TransferFunctionMatchesNumpy) {
  struct Case {
    const char* name;
    void (*set)(TMicroscope&);
  };
  const Case cases[] = {
      {"c5", [](TMicroscope& m) { m.mCs5A = 2.0e7f; }},
      {"a1", [](TMicroscope& m) { m.mAstigmatism2 = 60, m.mAstigmatism2Angle = 30; }},
      {"a2", [](TMicroscope& m) { m.mAstigmatism3 = 800, m.mAstigmatism3Angle = 20; }},
      {"b2", [](TMicroscope& m) { m.mComa = 1500, m.mComaAngle = 45; }},
      {"envelopes",
       [](TMicroscope& m) {
         m.mFocusSpread = 40, m.mConvergenceRad = 6.0e-4f, m.mInnerAperture = 0.3f;
         m.mApertureCenterH = 1, m.mApertureCenterK = -1, m.mOpticAxisH = 2, m.mOpticAxisK = 1;
       }},
  };
  for (const Case& c : cases) {
    // A fresh microscope for each case keeps one case's aberrations from adding to the next.
    TMicroscope m = BaseMicroscope();
    c.set(m);
    TImage image(64, 48);
    CalculateCTF(image, m, 0.25f);
    // This must hold before the cast below: a real array has half as many floats, and reading it
    // as complex pairs would run past its end.
    ASSERT_TRUE(image.mData->mIsComplex);
    const auto golden = ReadRaw<std::complex<float>>(std::string("ctf_") + c.name + ".c64", 64 * 48);
    const auto* got = reinterpret_cast<const std::complex<float>*>(image.mData->mData);
    // One largest error per case gives a single failure message instead of up to 3072, one per
    // pixel.
    double worst = 0;
    for (std::size_t i = 0; i < golden.size(); ++i) worst = std::max(worst, double(std::abs(got[i] - golden[i])));
    EXPECT_LT(worst, 2e-4) << c.name;
  }
}

TEST(ImagingModel, TransferFunctionCentreAxesAndCalibration) {
  // 256 columns, 128 rows, only two-fold astigmatism at 0°: zero phase at the centre (128, 64),
  // χ = +(π/2)λA1g² along +x and −(π/2)λA1g² along +y (upwards, so rows above the centre).
  TMicroscope m = BaseMicroscope();
  m.mFocus = 0, m.mCsA = 0, m.mAperture = 100, m.mAstigmatism2 = 100;
  TImage image(256, 128);
  const float s = 0.5f;
  CalculateCTF(image, m, s);
  const TArray& a = *image.mData;
  EXPECT_NEAR(std::abs(Element(a, 128, 64) - std::complex<float>(1, 0)), 0, 1e-6);
  // The sides differ, so the steps do too: dgx = 1/128 and dgy = 1/64 per Å. Mixing up the axes
  // would change the phase fourfold.
  const double lambda = m.mWavelength, dgx = 1.0 / (256 * s), dgy = 1.0 / (128 * s);
  // The largest phase, at k = 25 along y, is about 0.47 rad, well inside ±π, so std::arg returns
  // it without wrapping. The transfer function is exp(−iχ), hence the minus signs.
  for (long k : {3, 10, 25}) {
    const double chiX = std::numbers::pi / 2 * lambda * 100 * (k * dgx) * (k * dgx);
    const double chiY = -std::numbers::pi / 2 * lambda * 100 * (k * dgy) * (k * dgy);
    EXPECT_NEAR(std::arg(Element(a, 128 + k, 64)), -chiX, 1e-5) << k;
    EXPECT_NEAR(std::arg(Element(a, 128, 64 - k)), -chiY, 1e-5) << k;
  }
  EXPECT_FLOAT_EQ(image.mXScale, float(dgx));
  EXPECT_FLOAT_EQ(image.mYScale, float(dgy));
  EXPECT_EQ(image.mCalibrationUnit, CalibrationUnit::kReciprocalAngstrom);
}

TEST(ImagingModel, ApertureEdgesAreInclusive) {
  // dg = 1/(64·0.25) = 1/16 exactly; radii of 4 and 8 pixels.
  TMicroscope m = BaseMicroscope();
  // Both radii and the step are powers of two, so 4/16 and 8/16 meet the edges without rounding.
  // Pixel 3 (0.1875) lies inside the inner edge and pixel 9 (0.5625) outside the outer one.
  m.mInnerAperture = 0.25f, m.mAperture = 0.5f;
  TImage image(64, 64);
  CalculateCTF(image, m, 0.25f);
  const TArray& a = *image.mData;
  const auto modulusAt = [&](long x) { return std::abs(Element(a, 32 + x, 32)); };
  EXPECT_EQ(modulusAt(3), 0);
  EXPECT_NEAR(modulusAt(4), 1, 1e-6);
  EXPECT_NEAR(modulusAt(8), 1, 1e-6);
  EXPECT_EQ(modulusAt(9), 0);
  EXPECT_NEAR(std::abs(Element(a, 32, 32 - 8)), 1, 1e-6);
}

TEST(ImagingModel, NonLinearImageMatchesBruteForcePairSum) {
  const auto wave = ReadRaw<std::complex<float>>("nonlinear_wave.c64", 256);
  const auto golden = ReadRaw<float>("nonlinear_image.f32", 256);
  TMicroscope m = BaseMicroscope();
  m.mFocus = -150, m.mCsA = 1.0e7f, m.mFocusSpread = 40, m.mConvergenceRad = 1.0e-3f, m.mAperture = 0.9f;
  m.mOpticAxisH = 0.5f, m.mOpticAxisK = -0.5f, m.mVibrationX = 0.4f, m.mVibrationY = 0.1f, m.mVibrationAngle = 30;
  m.mCs5A = 5.0e7f;
  TArray w(16, 16, kComplexArray, reinterpret_cast<const float*>(wave.data()));
  // The 1 × 1 size is only a placeholder; the call resizes the result to the wave's grid, which
  // the count of 256 confirms before the pixels are read.
  TArray result(1, 1);
  CalculateImageFromWaveFunction(w, m, 0.5f, result, false);
  ASSERT_EQ(result.mCount, 256);
  float peak = 0;
  // The tolerance scales with the brightest pixel, so dark pixels are not held to a relative error
  // of their own.
  for (float g : golden) peak = std::max(peak, g);
  for (long i = 0; i < 256; ++i) EXPECT_NEAR(result.mData[i], golden[std::size_t(i)], 1e-4 * peak) << i;
}

TEST(ImagingModel, NonLinearEqualsLinearWithoutSpreads) {
  // All beams within a quarter of the grid, so no pair difference is left out, and a beam
  // threshold low enough to keep every pair.
  const auto wave = ReadRaw<std::complex<float>>("nonlinear_wave.c64", 256);
  TMicroscope m = BaseMicroscope();
  m.mLensIntensity = 16;
  // The step is 1/(16 × 0.5) = 0.125 per Å, so the aperture reaches 3.6 pixels. Two beams then
  // differ by at most 7.2 pixels, inside the half grid of 8. Without spreads the pair envelope is
  // 1 and the pair sum factors into a squared modulus.
  m.mAperture = 0.45f, m.mAstigmatism2 = 30, m.mComa = 400, m.mComaAngle = 10;
  TArray w(16, 16, kComplexArray, reinterpret_cast<const float*>(wave.data()));
  TArray linear(1, 1), nonlinear(1, 1);
  CalculateImageFromWaveFunction(w, m, 0.5f, linear, true);
  CalculateImageFromWaveFunction(w, m, 0.5f, nonlinear, false);
  ASSERT_EQ(linear.mCount, 256);
  ASSERT_EQ(nonlinear.mCount, 256);
  for (long i = 0; i < 256; ++i) EXPECT_NEAR(nonlinear.mData[i], linear.mData[i], 1e-4) << i;
}

TEST(ImagingModel, IdealLensGivesSquaredModulus) {
  const auto wave = ReadRaw<std::complex<float>>("nonlinear_wave.c64", 256);
  TMicroscope m = BaseMicroscope();
  // No phase is left, and the aperture lies far beyond the grid's corner at about 1.41 per Å, so
  // the wave passes unchanged.
  m.mFocus = 0, m.mCsA = 0, m.mAperture = 100;
  TArray w(16, 16, kComplexArray, reinterpret_cast<const float*>(wave.data()));
  TArray image(1, 1);
  CalculateImageFromWaveFunction(w, m, 0.5f, image, true);
  ASSERT_FALSE(image.mIsComplex);
  for (long i = 0; i < 256; ++i) EXPECT_NEAR(image.mData[i], std::norm(wave[std::size_t(i)]), 1e-5) << i;
}

TEST(ImagingModel, VibrationCutsOffAboveExponentNine) {
  // A wave of the zero beam and one beam at x = k: the fringe contrast is 2·Ev of that beam,
  // exp(−π²σ²q²) below the cut and 0 from an exponent of 9 on.
  TMicroscope m = BaseMicroscope();
  m.mFocus = 0, m.mCsA = 0, m.mAperture = 100;
  const long n = 32;
  const float s = 1.0f;
  // Equal widths along both axes make the damping independent of the vibration angle. The exponent
  // grows as k²: 9 × 16/25 = 5.76 at k = 4 and 12.96 at k = 6, one on each side of the cut.
  m.mVibrationX = m.mVibrationY = float(3.0 / std::numbers::pi / (5.0 / n));  // exponent 9 at k = 5
  for (long k : {4, 6}) {
    TArray w(n, n, kComplexArray);
    for (long x = 0; x < n; ++x)
      for (long y = 0; y < n; ++y) {
        const double ph = 2 * std::numbers::pi * k * x / n;
        // The wave is 1 + 0.5 exp(2πikx/n), the same in every row.
        w.mData[2 * (x + y * n)] = float(1 + 0.5 * std::cos(ph));
        w.mData[2 * (x + y * n) + 1] = float(0.5 * std::sin(ph));
      }
    TArray image(1, 1);
    CalculateImageFromWaveFunction(w, m, s, image, true);
    const double ev = k < 5 ? std::exp(-std::numbers::pi * std::numbers::pi * m.mVibrationX * m.mVibrationX * (k / double(n)) * (k / double(n))) : 0;
    // I(x) = 1 + 0.25 Ev² + Ev cos(2πkx/n).
    EXPECT_NEAR(image.mData[0], 1 + 0.25 * ev * ev + ev, 1e-5) << k;
  }
}

TEST(ImagingModel, XTransferFunctionIsThePairEnvelope) {
  // E = exp(−(π²/2)λ²d²(q1 − q2)² − |c1 g1 − c2 g2|²), c = πb(f + Csλ²q).
  const double lambda = 0.0197, f = -300, cs = 1.2e7, d = 30, b = 8e-4, dg = 0.05;
  const double x1 = 7, y1 = -3, x2 = -2, y2 = 5;
  // Squared frequencies are in Å⁻², while the beam coordinates stay in pixels: q1 = 58 × 0.0025 =
  // 0.145 and q2 = 29 × 0.0025 = 0.0725.
  const double q1 = (x1 * x1 + y1 * y1) * dg * dg, q2 = (x2 * x2 + y2 * y2) * dg * dg;
  const double c1 = std::numbers::pi * b * (f + cs * lambda * lambda * q1), c2 = std::numbers::pi * b * (f + cs * lambda * lambda * q2);
  const double mx = (c1 * x1 - c2 * x2) * dg, my = (c1 * y1 - c2 * y2) * dg;
  const double want = std::exp(-(std::numbers::pi * std::numbers::pi / 2) * lambda * lambda * d * d * (q1 - q2) * (q1 - q2) - (mx * mx + my * my));
  // The factors that do not depend on the beams arrive already combined: πbf, πbCsλ², −(π²/2)λ²d²,
  // then the squared pixel steps that turn the pixel coordinates into frequencies.
  const float got = XTransferFunction(float(x1), float(y1), float(x2), float(y2), float(q1), float(q2),
                                      float(std::numbers::pi * b * f), float(std::numbers::pi * b * cs * lambda * lambda),
                                      float(-(std::numbers::pi * std::numbers::pi / 2) * lambda * lambda * d * d), float(dg * dg),
                                      float(dg * dg));
  EXPECT_NEAR(got, want, 1e-4 * want);
  // The expected value is about 0.86. Were it close to 1, a function that ignored the spreads
  // would pass as well.
  EXPECT_LT(want, 0.99);
}
