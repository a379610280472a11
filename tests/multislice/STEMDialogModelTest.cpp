// The values the STEM and CBED dialogs compute: opening defaults, accepted entries, scan fractions
// and line clipping on an oblique cell, the tilt conversions and the Weiss zone law.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "tests/multislice/SimulationTestSupport.h"
#include "diffraction/CBEDRecord.h"
#include "multislice/CBEDTilt.h"
#include "crystal/TUnitCell.h"
#include "numeric/ElectronConstants.h"
#include "specimen/TMicroscope.h"
#include "multislice/STEMRecord.h"
#include "multislice/STEMScanGeometry.h"

namespace {

TEST(STEMDialogModel, OpeningDefaults) {
  STEMRecord r;
  r.microscope.aberrations.csA = 6000000, r.microscope.wavelength = 0.019686453f;
  r.detectorInnerAngle = 80;
  ApplySTEMDialogOpeningDefaults(r);
  EXPECT_NEAR(r.microscope.aberrations.focusA, -344, 0.5);
  EXPECT_NEAR(r.apertureAngle, 10.7, 0.05);
  EXPECT_NEAR(r.detectorInnerAngle, 43.7, 0.05);
  EXPECT_FLOAT_EQ(r.probeExtent, 256 * 0.05f);
  r.microscope.aberrations.csA = -6000000;
  r.apertureAngle = 1;
  ApplySTEMDialogOpeningDefaults(r);
  EXPECT_EQ(r.microscope.aberrations.focusA, 0);
  EXPECT_NEAR(r.apertureAngle, 10.7, 0.05);
  r.microscope.aberrations.csA = 0;
  r.apertureAngle = 12.5f;
  ApplySTEMDialogOpeningDefaults(r);
  EXPECT_EQ(r.apertureAngle, 12.5f);
}

TEST(STEMDialogModel, AcceptedEntriesAndArrowSteps) {
  EXPECT_FALSE(AcceptProbeSize(31));
  EXPECT_FALSE(AcceptProbeSize(2049));
  EXPECT_TRUE(AcceptProbeSize(2048));
  EXPECT_EQ(StepProbeSize(4, false), 2);
  EXPECT_EQ(StepProbeSize(2, false), 2);
  EXPECT_EQ(StepProbeSize(256, true), 512);
  EXPECT_EQ(StepProbeSize(2048, true), 2048);
  EXPECT_FALSE(AcceptScanStep(0));
  EXPECT_FALSE(AcceptScanStep(-3));
  EXPECT_TRUE(AcceptScanStep(1));
  EXPECT_FALSE(AcceptSubSliceCount(0));
  EXPECT_FALSE(AcceptSubSliceCount(5001));
  EXPECT_TRUE(AcceptSubSliceCount(5000));
  EXPECT_EQ(ScanPointsAlong(100, 0, 1, 0), 100);  // a step below 1 counts as 1, never forever
}

TEST(STEMDialogModel, ScanFractionsAndLineClippingOnAnObliqueCell) {
  // γ = 120°: t = tan 30°, the cell leans right; left edge at row y: y t, right edge 100 − (50 − y) t.
  const TProjectedCell cell(0, 0, 100, 50, 120);
  ASSERT_NEAR(cell.t, std::tan(30 * std::numbers::pi / 180), 1e-12);
  // An area sticking out on the left and below: cut to the cell.
  const TScanFractions f = ScanAreaFractions(cell, -10, 10, 60, 70);
  EXPECT_NEAR(f.top, 0.2, 1e-6);
  EXPECT_NEAR(f.bottom, 1.0, 1e-6);
  EXPECT_NEAR(f.left, 0.0, 0.02);
  EXPECT_NEAR(f.right, (60 - 50 * cell.t) / cell.Width(), 1e-5);
  // A horizontal line out on the right is cut at the right edge of its row.
  int x1 = 10, y1 = 25, x2 = 150, y2 = 25;
  ClipScanLine(cell, x1, y1, x2, y2);
  EXPECT_EQ(x2, 86);  // near(100 − 25 tan 30°)
  EXPECT_EQ(x1, 14);  // near(25 tan 30°): 10 lies left of the cell at that row
  // An oblique line through the top and the right side ends on the cell's outline.
  // y = x/2 − 20 meets the top edge (0 … 71) at x = 40 and the right edge at x = 83.8.
  x1 = 20, y1 = -10, x2 = 120, y2 = 40;
  ClipScanLine(cell, x1, y1, x2, y2);
  EXPECT_EQ(x1, 40);
  EXPECT_EQ(y1, 0);
  EXPECT_EQ(x2, 83);
  EXPECT_EQ(y2, 21);
  EXPECT_NEAR(double(x2), 100 - (50 - y2) * cell.t, 1);
}

TEST(CBEDDialogModel, TiltAnglesRoundTripAndTheWeissZoneLaw) {
  // Cubic silicon: |g| = |hkl| / 5.431.
  const TReciprocalLength length = [](const TVector& g) {
    return std::sqrt(double(g.x) * g.x + double(g.y) * g.y + double(g.z) * g.z) / 5.431;
  };
  const float right = std::numbers::pi_v<float> / 2;
  const TUnitCell cubic(5.431f, 5.431f, 5.431f, right, right, right);
  TMatrix gStar;
  ASSERT_TRUE(cubic.ReciprocalMetric(gStar));
  const TZoneTiltFrame frame = MakeZoneTiltFrame(TVector(1, 1, 1, 0), TVector(2, -2, 0, 0), ElectronWavelength(200),
                                                 numeric::TCellMetric(cubic.Metric(), gStar));
  EXPECT_NEAR(ElectronWavelength(200), 0.025079, 1e-5);
  for (const auto& [a, b] : {std::pair{0.3f, -0.2f}, std::pair{-1.5f, 0.0f}, std::pair{0.0f, 2.0f}}) {
    const TVector t = CalculateTiltDirection(frame, a, b);
    EXPECT_NEAR(t.x + t.y + t.z, 0, 1e-5);  // in the zero-order plane
    float back1 = 0, back2 = 0;
    CalculateTiltAngles(frame, t, back1, back2);
    EXPECT_NEAR(back1, a, 1e-4);
    EXPECT_NEAR(back2, b, 1e-4);
  }
  // θ2 tilts along g1 by tan θ2 / λ.
  const TVector along = CalculateTiltDirection(frame, 0, 1);
  EXPECT_NEAR(length(along), std::tan(std::numbers::pi / 180) / ElectronWavelength(200), 1e-4);

  TVector refused(0.502f, -0.5f, 0, 0);  // h u + k v + l w = 0.002
  EXPECT_FALSE(AcceptTypedLaueCentre(refused, TVector(1, 1, 1, 0), length));
  TVector taken(0.5005f, -0.5f, 0, 0);
  ASSERT_TRUE(AcceptTypedLaueCentre(taken, TVector(1, 1, 1, 0), length));
  EXPECT_NEAR(taken.x + taken.y + taken.z, 0, 1e-6);
}

TEST(CBEDDialogModel, InputThatCannotRunIsRefused) {
  TSimulationMessages messages;
  struct Case {
    void (*change)(CBEDRecord&);
    int field;
  };
  const Case cases[] = {{[](CBEDRecord&) {}, 0},
                        {[](CBEDRecord& r) { r.discSamples = 0; }, 13},
                        {[](CBEDRecord& r) { r.maxBeams = 0; }, 32},
                        {[](CBEDRecord& r) { r.gMax = 0; }, 12},
                        {[](CBEDRecord& r) { r.thickness = -5; }, 10}};
  for (const Case& c : cases) {
    CBEDRecord r;
    c.change(r);
    EXPECT_EQ(VerifyCBEDInput(r), c.field);
  }
  EXPECT_NEAR(StepCBEDHalfWidth(0.02f, false), 0.01f, 1e-6);
  EXPECT_NEAR(StepCBEDHalfWidth(0.01f, false), 0.01f, 1e-6);  // never 0
}

}  // namespace
