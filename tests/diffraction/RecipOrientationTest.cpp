// Orientation of the reciprocal lattice: the zone along the viewing direction (also from behind),
// the x direction on +x, the zone read back, the rounding of directions, beam tilts and the map
// from h k l to pixels.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>

#include "numeric/Directions.h"
#include "crystal/TCrystal.h"
#include "diffraction/TRecipLattice.h"
#include "tests/crystal/CrystalTestSupport.h"
#include "tests/diffraction/DiffractionTestSupport.h"

namespace {

TEST(RecipOrientation, ZoneAlongTheViewAndXDirectionOnPlusX) {
  TDiffractionMessages quiet;
  for (const char* name : {"silicon", "rutile", "triclinic"}) {
    const TDiffractionFixture f = LoadDiffractionFixture(name);
    TRecipLattice lattice(f.crystal.get(), kSADPattern);
    for (TVector zone : {TVector(1, 1, 0, 0), TVector(0, 0, 1, 0), TVector(1, 2, 3, 0),
                         TVector(0, 0, -1, 0), TVector(-1, 1, 1, 0)}) {
      lattice.SetSpotPatternZoneAxis(zone);
      // The zone, a direct-lattice direction, points at the viewer.
      const TVector d = lattice.mOrientation * TVector(zone.x, zone.y, zone.z, 0);
      const float len = d.length();
      EXPECT_NEAR(d.z / len, 1.0, 1e-5) << name << " " << zone.x << zone.y << zone.z;
      // Every in-zone reflection lies in the screen plane.
      for (const TReflection& r : lattice.mReflections) {
        if (!r.visible || r.h * zone.x + r.k * zone.y + r.l * zone.z != 0) continue;
        EXPECT_NEAR(lattice.DisplayVector(r.h, r.k, r.l).z, 0, 2e-5);
      }
      // The x direction is in the zone and points right.
      const TVector x = lattice.mXDirection;
      EXPECT_EQ(x.x * zone.x + x.y * zone.y + x.z * zone.z, 0);
      const TVector p = lattice.DisplayVector(x.x, x.y, x.z);
      EXPECT_GT(p.x, 0);
      EXPECT_NEAR(p.y, 0, 1e-5);
      EXPECT_NEAR(p.x, lattice.mShortestG, 1e-5);
      // The zone read back from the orientation.
      TVector back;
      lattice.GetCurrentZoneAxis(back);
      TVector expected = zone;
      SetNearestZone(expected, ZoneRounding::kWholeIndices);
      EXPECT_EQ(back, expected) << name;
      // The crystal copy turns with the pattern.
      EXPECT_EQ(lattice.Crystal().mDisplayRotation, lattice.mRotation);
    }
  }
}

TEST(RecipOrientation, SiliconShortestInZoneReflections) {
  TDiffractionMessages quiet;
  const TDiffractionFixture f = LoadDiffractionFixture("silicon");
  TRecipLattice lattice(f.crystal.get(), kSADPattern);
  lattice.SetSpotPatternZoneAxis(TVector(1, 1, 0, 0));
  // {111} at 0.3189 1/Å; the first found in table order (l, then k, then h upwards) is (1 -1 -1).
  EXPECT_NEAR(lattice.mShortestG, 0.3189, 1e-4);
  EXPECT_EQ(lattice.mXDirection, TVector(1, -1, -1, 0));
  // Primitive cubic, one atom, [001]: (0 -1 0) is the first shortest.
  auto cube = MakeDiffractionCrystal(4, 4, 4, 90, 90, 90, {{29, 0, 0, 0}});
  TRecipLattice simple(cube.get(), kSADPattern);
  simple.SetSpotPatternZoneAxis(TVector(0, 0, 1, 0));
  EXPECT_EQ(simple.mXDirection, TVector(0, -1, 0, 0));
  // No strong reflection in the zone within g-max: no in-plane turn.
  simple.mMinAmplitude = 1e9f;
  simple.SetSpotPatternZoneAxis(TVector(0, 0, 1, 0));
  EXPECT_EQ(simple.mShortestG, 1e20f);
  EXPECT_EQ(simple.mRotation, TMatrix(1.0f));
}

TEST(RecipOrientation, NearestZone) {
  struct Case {
    TVector in, out;
  };
  for (const Case& c : {Case{{0.5f, 0.5f, 1.0003f, 0}, {1, 1, 2, 0}},
                        Case{{0.0004f, 2, 3, 0}, {0, 2, 3, 0}},
                        Case{{1, 1.3333f, 0, 0}, {3, 4, 0, 0}},
                        Case{{-0.7071f, 0.7071f, 0, 0}, {-1, 1, 0, 0}},
                        Case{{0, 0, -2.5f, 0}, {0, 0, -1, 0}}}) {
    TVector z = c.in;
    SetNearestZone(z, ZoneRounding::kWholeIndices);
    EXPECT_EQ(z, c.out) << c.in.x << " " << c.in.y << " " << c.in.z;
  }
}

TEST(RecipOrientation, UserRotationsAndStatus) {
  TDiffractionMessages messages;
  auto cube = MakeDiffractionCrystal(4, 4, 4, 90, 90, 90, {{29, 0, 0, 0}});
  TRecipLattice lattice(cube.get(), kSADPattern);
  lattice.SetSpotPatternZoneAxis(TVector(0, 0, 1, 0));
  messages.statuses.clear();
  lattice.Rotate(0, TypeRotAxis::kXAxis);
  ASSERT_FALSE(messages.statuses.empty());
  EXPECT_EQ(messages.statuses.back(), "Zone Axis [0,0,1]");
  // 45° about the screen's vertical axis: the view is now along a [1 0 1]-type direction.
  lattice.Rotate(45, TypeRotAxis::kYAxis);
  TVector zone;
  lattice.GetCurrentZoneAxis(zone);
  EXPECT_EQ(std::fabs(zone.z), 1);
  EXPECT_EQ(std::fabs(zone.x) + std::fabs(zone.y), 1);
  // A drag of 360 pixels is 90°: about y it brings a cube axis back along the view.
  TRecipLattice drag(cube.get(), kSADPattern);
  drag.SetSpotPatternZoneAxis(TVector(0, 0, 1, 0));
  drag.Rotate(360, 0, false);
  drag.GetCurrentZoneAxis(zone);
  EXPECT_EQ(std::fabs(zone.x) + std::fabs(zone.y) + std::fabs(zone.z), 1);
  EXPECT_EQ(zone.z, 0);
  // Ring patterns do not turn.
  TRecipLattice ring(cube.get(), kRingPattern);
  const TMatrix before = ring.mRotation;
  ring.Rotate(30, 0, false);
  EXPECT_EQ(ring.mRotation, before);
}

TEST(RecipOrientation, TiltRoundTrip) {
  TDiffractionMessages quiet;
  const TDiffractionFixture f = LoadDiffractionFixture("triclinic");
  TRecipLattice lattice(f.crystal.get(), kSADPattern);
  lattice.SetSpotPatternZoneAxis(TVector(1, 1, 0, 0));
  for (auto [ay, ax] : {std::pair{0.5f, -0.3f}, std::pair{-1.2f, 0.8f}, std::pair{0.0f, 2.0f}}) {
    TVector tilt;
    lattice.CalculateTiltDirection(ay, ax, tilt);
    float backY = 0, backX = 0;
    lattice.CalculateTiltAngles(tilt, backY, backX);
    EXPECT_NEAR(backY, ay, 1e-4);
    EXPECT_NEAR(backX, ax, 1e-4);
  }
  // A tilt of 1 mrad-ish along the x direction: angle = atan(|g|·λ).
  TVector tilt = lattice.mXDirection;
  float ay = 0, ax = 0;
  lattice.CalculateTiltAngles(tilt, ay, ax);
  EXPECT_NEAR(ax, std::atan(lattice.mShortestG * lattice.mWavelength) * 180 / std::numbers::pi, 1e-4);
  EXPECT_NEAR(ay, 0, 1e-5);
}

// The pattern's tilt angles are tilts about two perpendicular axes on any cell and x direction
// (on the hexagonal cell (1 0 0) and (0 1 0) lie 60° apart): the Laue-circle centre T made from
// (angleY, angleX) lies in the zero-order plane, with λ T·x̂ = tan angleX
// along the x direction and λ T·ŷ = −tan angleY along ŷ = ẑ × x̂ (the zone-plane direction at
// right angles to x, the screen's up), computed here from the cell's Cartesian axes; and a
// centre along another reflection of the zone reads back as its own Cartesian angles.
TEST(RecipOrientation, TiltAnglesTiltAboutPerpendicularAxesOnObliqueCells) {
  TDiffractionMessages quiet;
  struct TCell {
    const char* name;
    float a, b, c, alpha, beta, gamma;
    TVector zone, x, other;  // the zone, the reflection turned onto x and a third in the zone
  };
  const TCell cells[] = {
      {"cubic [001]", 4.05f, 4.05f, 4.05f, 90, 90, 90, TVector(0, 0, 1, 0), TVector(1, 0, 0, 0), TVector(1, 1, 0, 0)},
      {"hexagonal [001]", 3.21f, 3.21f, 5.21f, 90, 90, 120, TVector(0, 0, 1, 0), TVector(1, 0, 0, 0),
       TVector(1, 1, 0, 0)},
      {"monoclinic [010]", 5.1f, 6.3f, 7.4f, 90, 118, 90, TVector(0, 1, 0, 0), TVector(0, 0, 1, 0),
       TVector(1, 0, 1, 0)},
  };
  for (const TCell& cell : cells) {
    const auto crystal =
        MakeDiffractionCrystal(cell.a, cell.b, cell.c, cell.alpha, cell.beta, cell.gamma, {{79, 0, 0, 0}});
    TRecipLattice lattice(crystal.get(), kSADPattern);
    lattice.SetSpotPatternZoneAxis(cell.zone);
    lattice.OrientSpotPattern(cell.x);
    const TVector x = lattice.mXDirection;
    const double lambda = lattice.mWavelength;
    ASSERT_GT(lambda, 0);
    const TCartesianCell axes = CartesianCellOf(cell.a, cell.b, cell.c, cell.alpha, cell.beta, cell.gamma);
    const TCartesian xHat = CartesianUnit(OnAxes(axes.reciprocal, x));
    const TCartesian zHat = CartesianUnit(OnAxes(axes.direct, cell.zone));
    const TCartesian yHat = CartesianCross(zHat, xHat);
    const double d = std::numbers::pi / 180;
    for (const auto& [ay, ax] : {std::pair{2.0f, 0.0f}, std::pair{0.0f, 2.0f}, std::pair{1.5f, -2.5f}}) {
      SCOPED_TRACE(testing::Message() << cell.name << ", angleY " << ay << ", angleX " << ax);
      TVector tilt;
      lattice.CalculateTiltDirection(ay, ax, tilt);
      const TCartesian t = OnAxes(axes.reciprocal, tilt);
      EXPECT_NEAR(CartesianDot(t, zHat) * lambda, 0, 1e-6);
      EXPECT_NEAR(CartesianDot(t, xHat) * lambda, std::tan(ax * d), 1e-6);
      EXPECT_NEAR(CartesianDot(t, yHat) * lambda, -std::tan(ay * d), 1e-6);
      // On the screen: x to the right, y up.
      const TVector shown = lattice.DisplayVector(tilt.x, tilt.y, tilt.z);
      EXPECT_NEAR(shown.x * lambda, std::tan(ax * d), 1e-5);
      EXPECT_NEAR(shown.y * lambda, -std::tan(ay * d), 1e-5);
      float backY = 0, backX = 0;
      lattice.CalculateTiltAngles(tilt, backY, backX);
      EXPECT_NEAR(backY, ay, 1e-4);
      EXPECT_NEAR(backX, ax, 1e-4);
    }
    SCOPED_TRACE(cell.name);
    const TVector along = cell.other * 0.05f;
    const TCartesian t = OnAxes(axes.reciprocal, along);
    float ay = 0, ax = 0;
    lattice.CalculateTiltAngles(along, ay, ax);
    EXPECT_NEAR(ax, std::atan(CartesianDot(t, xHat) * lambda) / d, 1e-4);
    EXPECT_NEAR(ay, -std::atan(CartesianDot(t, yHat) * lambda) / d, 1e-4);
    EXPECT_GT(std::fabs(ay), 0.01);
  }
}

TEST(RecipOrientation, HklToPixels) {
  TDiffractionMessages quiet;
  const TDiffractionFixture f = LoadDiffractionFixture("silicon");
  TRecipLattice lattice(f.crystal.get(), platform::Rect{0, 0, 400, 600}, kSADPattern);
  lattice.SetSpotPatternZoneAxis(TVector(1, 1, 0, 0));
  EXPECT_EQ(lattice.mCenter, (platform::Point{300, 200}));
  EXPECT_NEAR(lattice.mScale, 600 / 4.0, 1e-3);
  TMatrix m;
  lattice.GetHKLTtoImageXYMatrix(m);
  const TVector zero = m * TVector(0, 0, 0, 1);
  EXPECT_NEAR(zero.x, 300, 1e-4);
  EXPECT_NEAR(zero.y, 200, 1e-4);
  const TVector x = lattice.mXDirection;
  const TVector p = m * TVector(x.x, x.y, x.z, 1);
  EXPECT_NEAR(p.x, 300 + lattice.mScale * lattice.mShortestG, 1e-3);
  EXPECT_NEAR(p.y, 200, 1e-3);
  // (0 0 -2)... a reflection with display y > 0 lies above the centre on the screen.
  const TVector up = lattice.DisplayVector(1, -1, 1);
  const TVector q = m * TVector(1, -1, 1, 1);
  EXPECT_NEAR(q.y, 200 - lattice.mScale * up.y, 1e-3);
}

}  // namespace
