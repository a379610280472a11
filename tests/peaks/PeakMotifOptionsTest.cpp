// The spot search's criteria: the saturation level from an image's maximum, the plane groups a
// lattice suits, and the base tolerance a search leaves alone.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "crystal/PlaneGroup.h"
#include "peaks/TPeakMotifOptions.h"

namespace {

// Runs small tables of inputs through the saturation and plane group functions and compares each
// result with the value written beside it, along with a few defaults. The cases lie on both sides
// of the limits, so a changed threshold or tolerance fails in the case that crosses it.
TEST(PeakMotifOptions, SaturationLevelIsTheFullScaleOfTheSmallestFormat) {
  // The limits are inclusive: 255 stays at 255, while 300 moves on to 32767. Above 65535 the level
  // is the maximum plus one, as in 70000 → 70001.
  const struct {
    float maximum, level;
  } cases[] = {{200, 255}, {255, 255}, {300, 32767}, {32767, 32767}, {40000, 65535}, {70000, 70001}};
  for (const auto& c : cases) EXPECT_EQ(TPeakMotifOptions::SaturationLevelFor(c.maximum), c.level) << c.maximum;
  const TPeakMotifOptions defaults;
  EXPECT_FLOAT_EQ(defaults.mPeakOffTol, 20);
  EXPECT_TRUE(defaults.mUseBiweight);
  EXPECT_FLOAT_EQ(ReturnLatticeTol(), 0.2f);
}

TEST(PeakMotifOptions, PlaneGroupsFollowTheLatticeAngleAndLengths) {
  const auto at = [](double lengthU, double lengthV, double gammaDegrees) {
    // The first vector lies along x and the second is turned from it by the angle.
    const double g = gammaDegrees * std::numbers::pi / 180;
    return PlaneGroupsSuitingLattice(lengthU, 0, lengthV * std::cos(g), lengthV * std::sin(g));
  };
  const struct {
    const char* name;
    std::array<bool, 22> suits;
    bool rectangular, square, hexagonal;
  } cases[] = {{"oblique 75°", at(20, 25, 75), false, false, false},
               {"92° rectangular", at(20, 25, 92), true, false, false},
               {"95° refused", at(20, 25, 95), false, false, false},
               {"square within 3 %", at(20, 20.5, 91), true, true, false},
               {"square lengths 5 % apart", at(20, 21, 90), true, false, false},
               {"hexagonal 62°", at(20, 20, 62), false, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The first two codes suit every lattice, even one refused as rectangular.
    EXPECT_TRUE(c.suits[0]);
    EXPECT_TRUE(c.suits[1]);
    // Codes start at 1 and the array at 0, hence code − 1.
    for (int code = 3; code <= 13; ++code) EXPECT_EQ(c.suits[std::size_t(code - 1)], c.rectangular) << code;
    for (int code = 14; code <= 17; ++code) EXPECT_EQ(c.suits[std::size_t(code - 1)], c.square) << code;
    for (int code = 18; code <= 22; ++code) EXPECT_EQ(c.suits[std::size_t(code - 1)], c.hexagonal) << code;
  }
  EXPECT_EQ(PlaneGroupSettingOfCode(15).symbol, "p4mm");
  EXPECT_EQ(PlaneGroupSettingOfCode(15).label, "p4m (p4mm)");
}

}  // namespace
