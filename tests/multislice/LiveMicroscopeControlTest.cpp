// The live microscope controls without their window: arrow-key steps, typed values, the
// selection commands and the beam tilt between angle and components.

#include <gtest/gtest.h>

#include <cmath>

#include "tests/multislice/SimulationTestSupport.h"
#include "platform/Geometry.h"
#include "multislice/LiveMicroscopeControl.h"

namespace {

TEST(LiveMicroscopeControls, ArrowKeysStepTheSelectedParameter) {
  TSimulationMicroscope m = MicroscopeAt(200);
  const TSimulationSpecimen s = BareSpecimen(5.43, 3.84, 3.84, 90, 3);
  m.focusStart = -600;
  m.convergenceRad = 5e-6f;
  TLiveValues v{&m, TVector(), 3.84f, 1.92f};
  struct Case {
    int selection;
    bool left;
    int field;
    const char* text;
    TLiveUpdate update;
  };
  const Case cases[] = {
      {2, true, 4, "-590", TLiveUpdate::kMicroscope},    // the left arrow raises the defocus
      {2, false, 4, "-600", TLiveUpdate::kMicroscope},
      {2, false, 4, "-610", TLiveUpdate::kMicroscope},
      {8, true, 10, "0.000", TLiveUpdate::kMicroscope},  // not below 0
      {5, false, 7, "0.010", TLiveUpdate::kMicroscope},  // Cs in mm, 0.01 mm a step
      {60, true, 61, "1.92", TLiveUpdate::kThickness},   // never below one slice
      {60, true, 61, "1.92", TLiveUpdate::kThickness},
      {60, false, 61, "3.84", TLiveUpdate::kThickness},
      {99, false, 0, "", TLiveUpdate::kNone},
  };
  m.aberrations.csA = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selection);
    EXPECT_EQ(StepLiveParameter(c.selection, c.left, v, m.wavelength, s), c.update);
    EXPECT_EQ(LiveFieldOfSelection(c.selection), c.field);
    EXPECT_EQ(LiveFieldText(c.field, v), c.text);
  }
}

TEST(LiveMicroscopeControls, TiltAngleStaysPositiveAndGivesItsComponents) {
  const TSimulationMicroscope m = MicroscopeAt(200);
  const TSimulationSpecimen s = BareSpecimen(5.43, 3.84, 3.84, 90, 3);
  TLiveValues v{nullptr, TVector(0, 0, 0.05e-3f, 30), 0, 1};
  EXPECT_EQ(StepLiveParameter(53, true, v, m.wavelength, s), TLiveUpdate::kTilt);
  EXPECT_EQ(v.tilt.z, 0.0f);
  EXPECT_EQ(LiveFieldText(57, v), "0.00");
  EXPECT_EQ(LiveFieldText(58, v), "0.00");
  // 10 mrad along x on a rectangular cell: x = sin(0.01)/λ · a reciprocal units of a*, y = 0; and
  // back again.
  v.tilt = TVector(0, 0, 0.01f, 0);
  TiltComponentsFromAngle(v.tilt, m.wavelength, s);
  EXPECT_NEAR(v.tilt.x, std::sin(0.01) / m.wavelength * 5.43, 1e-3);
  EXPECT_NEAR(v.tilt.y, 0, 1e-6);
  TVector back(v.tilt.x, v.tilt.y, 0, 0);
  TiltAngleFromComponents(back, m.wavelength, s);
  EXPECT_NEAR(back.z, 0.01, 1e-6);
  v.tilt = TVector(0, 0, 0.004f, 120);
  TiltComponentsFromAngle(v.tilt, m.wavelength, s);
  back = TVector(v.tilt.x, v.tilt.y, 0, 0);
  TiltAngleFromComponents(back, m.wavelength, s);
  EXPECT_NEAR(back.z, 0.004, 1e-6);
  EXPECT_NEAR(back.w, 120, 1e-3);
}

TEST(LiveMicroscopeControls, TypedValuesAndSelectionCommands) {
  TSimulationMicroscope m = MicroscopeAt(200);
  TLiveValues v{&m, TVector(), 0, 1};
  EXPECT_EQ(TypeLiveParameter(7, 1.2, v), TLiveUpdate::kMicroscope);
  EXPECT_FLOAT_EQ(m.aberrations.csA, 1.2e7f);
  EXPECT_EQ(TypeLiveParameter(10, 0.5, v), TLiveUpdate::kMicroscope);
  EXPECT_FLOAT_EQ(m.convergenceRad, 5e-4f);
  EXPECT_EQ(TypeLiveParameter(31, 45, v), TLiveUpdate::kMicroscope);  // the vibration direction
  EXPECT_FLOAT_EQ(m.vibrationAngle, 45);
  EXPECT_EQ(TypeLiveParameter(61, 5, v), TLiveUpdate::kNone);  // the window reads the thickness
  EXPECT_EQ(LiveSelectionOfCommand(platform::FourChar("dg17")), 32);
  EXPECT_EQ(LiveSelectionOfCommand(platform::FourChar("dg61")), 60);
  EXPECT_EQ(LiveSelectionOfCommand(platform::FourChar("dg02")), 2);
  EXPECT_EQ(LiveSelectionOfCommand(platform::FourChar("dg03")), 0);
}

}  // namespace
