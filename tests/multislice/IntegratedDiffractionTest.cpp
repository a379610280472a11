// The integrated diffraction pattern: without convergence it is the plain diffraction pattern at
// the spots; the tilt disc and the refusals.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "tests/multislice/SimulationTestSupport.h"
#include "numeric/TArray.h"
#include "multislice/IntegratedDiffraction.h"
#include "multislice/TDiffractionPattern.h"

namespace {

TEST(IntegratedDiffraction, TiltRadius) {
  // 512 pixels, g = 2 1/Å, 300 kV: 1 mrad gives 7 pixels (149 passes), 0.5 mrad 3 (29 passes).
  EXPECT_EQ(DiffractionTiltRadius(512, 0.001, 2, 0.019687), 7);
  EXPECT_EQ(DiffractionTiltRadius(512, 0.0005, 2, 0.019687), 3);
  EXPECT_EQ(DiffractionTiltRadius(512, 0, 2, 0.019687), 0);
}

TEST(IntegratedDiffraction, WithoutConvergenceTheSpotsHoldTheExitWavesTransform) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  auto sim = SmallSiliconSimulation(folder, false);
  ASSERT_TRUE(sim->CalculatePotential(false));
  TDiffractionPatternRecord record;
  record.thickness = 15.36f;  // four slices
  record.gMax = 2;
  record.convergenceMrad = 0;
  record.width = record.height = 128;
  TIntegratedDiffractionPattern result;
  ASSERT_TRUE(sim->CalculateIntegratedDiffractionPattern(record, result));
  EXPECT_EQ(result.tilts, 1);
  EXPECT_TRUE(result.logDisplay);
  const std::int16_t slices = sim->mNumSlices;

  // The same pass by the engine.
  sim->mNumSlices = 8;
  sim->mPotential = std::make_unique<TArray>(sim->mNx, sim->mNy, kComplexArray);
  sim->mPropagator = std::make_unique<TArray>(sim->mNx, sim->mNy, kComplexArray);
  sim->mWave = std::make_unique<TArray>(sim->mNx, sim->mNy, kComplexArray);
  ASSERT_TRUE(sim->OpenPotentialFile(FileCode::kRead));
  ASSERT_TRUE(sim->LoadPotential(0));
  sim->ClosePotentialFile();
  sim->CalculatePhaseGrating();
  ASSERT_TRUE(sim->CalculateNewExitWaveFunction());
  sim->mNumSlices = slices;
  const double p = 2.0 * 2 / 128;
  int spots = 0;
  for (long h = -2; h <= 2; ++h)
    for (long k = -2; k <= 2; ++k) {
      const long column = 64 + std::lround(h * sim->mSpecimen.aStar / p);
      const long row = 64 - std::lround(k * sim->mSpecimen.bStar / p);
      const double re = *sim->mWave->GetRealHK(h, k), im = *sim->mWave->GetImagHK(h, k);
      const double expected = re * re + im * im;
      EXPECT_NEAR(result.pattern->mData[row * 128 + column], expected, 1e-4 * expected + 1e-3) << h << "," << k;
      ++spots;
    }
  EXPECT_EQ(spots, 25);
  sim->mPotential.reset();
  sim->mPropagator.reset();
  sim->mWave.reset();
}

TEST(IntegratedDiffraction, ADiscOfTiltsAndTheRefusals) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  auto sim = SmallSiliconSimulation(folder, false);
  TDiffractionPatternRecord record;
  record.thickness = 7.68f;
  record.gMax = 2;
  record.width = record.height = 64;
  // r = 32 α/(g λ) = 2 pixels: 13 passes.
  record.convergenceMrad = float(2 * 2 * sim->mMicroscope.wavelength / 32 * 1000);
  TIntegratedDiffractionPattern result;
  ASSERT_TRUE(sim->CalculateIntegratedDiffractionPattern(record, result));
  EXPECT_EQ(result.tilts, 13);
  EXPECT_EQ(sim->mCrystalTilt.x, 0.0f);
  record.gMax = sim->mGMax * 2;
  EXPECT_FALSE(sim->CalculateIntegratedDiffractionPattern(record, result));
  EXPECT_EQ(captured.messages.back().rfind("gmax is greater than gmax", 0), 0u);
  EXPECT_FALSE(result.pattern);
}

// Silicon atoms on a hexagonal lattice (a = b = 4 Å, γ = 120°) under a cone of tilts two pixels
// wide: every disc is centred where the simulation's diffraction pattern puts its reflection,
// and nothing lies between the discs; the six first-order discs of the untilted crystal are
// equally bright.
TEST(IntegratedDiffraction, DiscsOfAHexagonalCellLieWhereTheDiffractionPatternPutsThem) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  const TSimulationSpecimen s = OneSiliconAtomSpecimen(4, 2, 120);
  TSimulation sim(s, MicroscopeAt(300), folder / "si.at");
  TDiffractionPatternRecord record;
  record.thickness = 20;
  record.gMax = 1;
  record.width = record.height = 64;
  const double p = 2.0 * record.gMax / 64;
  record.convergenceMrad = float(2 * p * sim.mMicroscope.wavelength * 1000);
  TIntegratedDiffractionPattern result;
  ASSERT_TRUE(sim.CalculateIntegratedDiffractionPattern(record, result)) << captured.messages.back();
  EXPECT_EQ(result.tilts, 13);
  const TArray transform(16, 16, kComplexArray);
  const TDiffractionPattern dp(transform, DPGeometryOf(s, sim.mMicroscope, false), TDPDataObject(), 1.0f);
  const TArray& pattern = *result.pattern;
  double total = 0;
  for (long i = 0; i < pattern.mCount; ++i) total += pattern.mData[i];
  std::vector<double> left(pattern.mData, pattern.mData + pattern.mCount);
  std::vector<double> firstOrder;
  for (const TDPReflection& r : dp.Reflections()) {
    const double x = 32 + r.gx / p, y = 32 - r.gy / p;
    if (x < 3 || x > 60 || y < 3 || y > 60) continue;
    SCOPED_TRACE(testing::Message() << "reflection " << r.hk.x << " " << r.hk.y);
    double sum = 0, sx = 0, sy = 0;
    for (long row = std::lround(y) - 3; row <= std::lround(y) + 3; ++row)
      for (long column = std::lround(x) - 3; column <= std::lround(x) + 3; ++column) {
        const double v = pattern.mData[row * 64 + column];
        sum += v, sx += v * double(column), sy += v * double(row);
        left[std::size_t(row * 64 + column)] = 0;
      }
    if (!(sum > 1e-6 * total)) continue;
    // On the pixel nearest the reflection, give or take the disc's shading.
    EXPECT_NEAR(sx / sum, x, 0.6);
    EXPECT_NEAR(sy / sum, y, 0.6);
    if (std::lround(std::hypot(r.gx, r.gy) * 1000) == std::lround(1000 / (4 * std::sin(std::numbers::pi / 3))))
      firstOrder.push_back(sum);
  }
  // Nothing lies between the discs.
  for (long row = 6; row < 58; ++row)
    for (long column = 6; column < 58; ++column) ASSERT_LT(left[std::size_t(row * 64 + column)], 1e-9 * total);
  ASSERT_EQ(firstOrder.size(), 6u);
  for (const double v : firstOrder) EXPECT_NEAR(v, firstOrder[0], 1e-3 * firstOrder[0]);
}

}  // namespace
