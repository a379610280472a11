#include "refinement/STEMTomographySettings.h"

#include <gtest/gtest.h>

#include <cmath>

#include "multislice/STEMRecord.h"

namespace {

// 300 kV, Cs 1.2 mm, sampling 0.05 Å, N 256.
STEMRecord Record300kV() {
  STEMRecord record;
  record.microscope.voltage = 300;
  // λ = h / sqrt(2 m e U (1 + e U / (2 m c²))) at 300 kV.
  record.microscope.wavelength = 0.0196875f;
  record.microscope.aberrations.csA = 1.2e7f;
  record.probeSampling = 0.05f;
  record.probePixels = 256;
  return record;
}

}  // namespace

TEST(STEMTomographySettings, OpeningMatchesTheProbeToCs) {
  STEMRecord record = Record300kV();
  record.scanOffset = 7;
  TSTEMTomographySettings settings(record, 5.43f, 5.43f, 5.43f);
  EXPECT_NEAR(record.microscope.aberrations.focusA, -486.1, 0.05);  // −√(Cs λ)
  EXPECT_NEAR(record.apertureAngle, 8.97, 0.005);      // 1.41 (λ/Cs)^¼
  EXPECT_NEAR(record.detectorInnerAngle, 43.75, 0.005);
  EXPECT_EQ(settings.LargestAngle(), 131);
  EXPECT_FLOAT_EQ(record.probeExtent, 12.8f);
  EXPECT_EQ(record.scanOffset, 0);
  // k = 1/(3 · 0.05 Å) = 6.67 Å⁻¹: slices of 0.25/(k² λ) = 0.2857 Å, 19 of them in 5.43 Å.
  EXPECT_EQ(record.sliceCount, 19);
  EXPECT_TRUE(settings.InnerAngleAllowed());
  EXPECT_TRUE(settings.SetOuterAngle(200));
  EXPECT_TRUE(settings.SetInnerAngle(150));
  EXPECT_FALSE(settings.InnerAngleAllowed());
  // A negative Cs gives no defocus and keeps no aperture formula from failing.
  STEMRecord negative = Record300kV();
  negative.microscope.aberrations.csA = -1e6f;
  TSTEMTomographySettings(negative, 4, 4, 4);
  EXPECT_EQ(negative.microscope.aberrations.focusA, 0);
  EXPECT_TRUE(std::isfinite(negative.apertureAngle));
}

TEST(STEMTomographySettings, ArrowKeysStepWithinTheRanges) {
  STEMRecord record = Record300kV();
  TSTEMTomographySettings settings(record, 4, 4, 4);
  const float focus = record.microscope.aberrations.focusA;
  EXPECT_TRUE(settings.Step(TSTEMArrowTarget::kDefocus, true));
  EXPECT_FLOAT_EQ(record.microscope.aberrations.focusA, focus - 1);
  // N doubles and halves between 32 and 2048 only.
  record.probePixels = 64;
  EXPECT_TRUE(settings.Step(TSTEMArrowTarget::kProbeSize, false));
  EXPECT_EQ(record.probePixels, 32);
  EXPECT_FALSE(settings.Step(TSTEMArrowTarget::kProbeSize, false));
  EXPECT_EQ(record.probePixels, 32);
  record.probePixels = 1024;
  EXPECT_TRUE(settings.Step(TSTEMArrowTarget::kProbeSize, true));
  EXPECT_EQ(record.probePixels, 2048);
  EXPECT_FALSE(settings.Step(TSTEMArrowTarget::kProbeSize, true));
  EXPECT_FLOAT_EQ(record.probeExtent, 2048 * record.probeSampling);
  // Amplitudes stop at 0; sampling and aperture stay above 0.
  EXPECT_FALSE(settings.Step(TSTEMArrowTarget::kTwoFold, false));
  EXPECT_TRUE(settings.Step(TSTEMArrowTarget::kComa, true));
  EXPECT_FLOAT_EQ(record.microscope.aberrations.b2A, 200);
  record.probeSampling = 0.01f;
  EXPECT_FALSE(settings.Step(TSTEMArrowTarget::kSampling, false));
  record.apertureAngle = 0.5f;
  EXPECT_FALSE(settings.Step(TSTEMArrowTarget::kAperture, false));
  // Typed values out of range are ignored.
  EXPECT_FALSE(settings.SetProbeSize(16));
  EXPECT_FALSE(settings.SetSampling(0));
  EXPECT_FALSE(settings.SetInnerAngle(record.detectorOuterAngle));
}

TEST(STEMTomographySettings, ScanStepSetsTheMultiplier) {
  STEMRecord record = Record300kV();
  TSTEMTomographySettings settings(record, 5.43f, 5.43f, 5.43f);
  ASSERT_TRUE(settings.SetScanStep(3));
  EXPECT_EQ(record.scanMultiplier, 3);
  long nx = 0, ny = 0;
  settings.ScanPoints(false, nx, ny);
  EXPECT_EQ(nx, 37);  // ceil(near(5.43 / 0.05) / 3) = ceil(109 / 3)
  EXPECT_EQ(ny, 37);
  settings.ScanPoints(true, nx, ny);
  EXPECT_EQ(nx, 111);
  EXPECT_FALSE(settings.SetScanStep(0));
  EXPECT_EQ(record.scanStep, 3);
}
