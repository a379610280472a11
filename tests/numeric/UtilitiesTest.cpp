/*
 * Checks the small numeric helpers against values worked by hand, or against the standard library
 * for the Bessel functions. The tests share only the global seed gSeed, which each random test
 * sets to a negative number to restart the sequence before drawing. Several helpers change their
 * argument in place, so the table-driven tests keep their inputs constant and pass a copy.
 */
#include "numeric/Directions.h"
#include "numeric/RandomNumbers.h"
#include "numeric/Rounding.h"
#include "numeric/SphericalBessel.h"
#include "numeric/TVector.h"
#include "numeric/TextCodes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace {

using numeric::near;
using numeric::one;

TEST(RoundingTest, NearRoundsHalvesAwayFromZero) {
  EXPECT_EQ(near(2.5f), 3);
  // Adding 0.5 and taking the floor would give -2 here, and rounding halves to even would give 2
  // above.
  EXPECT_EQ(near(-2.5f), -3);
  EXPECT_EQ(near(-0.4f), 0);
  EXPECT_EQ(near(0.49999f), 0);
  EXPECT_EQ(near(1e9f), 1000000000);
}

TEST(RoundingTest, OneIsTheFractionalPartWithBothEndsSnappedToZero) {
  EXPECT_FLOAT_EQ(one(-0.25f), 0.75f);
  EXPECT_EQ(one(3.0f), 0);
  // The fraction 0.999999 becomes 0, not 1, so a value just below a whole number gives the same
  // result as the number itself.
  EXPECT_EQ(one(2.999999f), 0);
  EXPECT_EQ(one(0.000001f), 0);
  EXPECT_FLOAT_EQ(one(5.5f), 0.5f);
}

TEST(RoundingTest, IntegerTestsAndSnapping) {
  EXPECT_TRUE(IsInteger(2.9995f));
  // The accepted offset is 0.0009 and the one refused below is 0.002, so the tolerance lies
  // between them.
  EXPECT_TRUE(IsInteger(-3.0009f));
  EXPECT_FALSE(IsInteger(2.998f));
  float x = -2.9996f;
  // The pointer form also writes the whole number back, but only on success: y below keeps 2.5.
  EXPECT_TRUE(IsInteger(&x));
  EXPECT_EQ(x, -3);
  float y = 2.5f;
  EXPECT_FALSE(IsInteger(&y));
  EXPECT_EQ(y, 2.5f);
  EXPECT_EQ(CheckZeroOne(0.9995f), 1);
  EXPECT_EQ(CheckZeroOne(-0.0004f), 0);
  EXPECT_EQ(CheckZeroOne(0.5f), 0.5f);
}

TEST(RoundingTest, PowersOfTwo) {
  EXPECT_TRUE(IsPower2(1024));
  EXPECT_TRUE(IsPower2(1));
  EXPECT_FALSE(IsPower2(1000));
  EXPECT_FALSE(IsPower2(0));
  EXPECT_FALSE(IsPower2(-4));
  // log2(2049) = 11.0007: inside the 0.001 tolerance, which the transforms know about.
  EXPECT_TRUE(IsPower2(2049));
  EXPECT_EQ(NearestPowerOf2(45), 32);
  // Nearest is meant in the exponent: log2(46) = 5.52 rounds to 6, though 46 is closer to 32 (14
  // away) than to 64 (18 away). log2(45) = 5.49 rounds to 5.
  EXPECT_EQ(NearestPowerOf2(46), 64);
  EXPECT_EQ(NearestPowerOf2(1), 1);
  EXPECT_EQ(NearestPowerOf2(0), 1);
}

TEST(RoundingTest, AngleConversions) {
  EXPECT_EQ(DegreeToRad(180.0f), std::numbers::pi_v<float>);
  EXPECT_EQ(DegreeToRad(180.0), std::numbers::pi);
  EXPECT_FLOAT_EQ(RadToDegree(DegreeToRad(37.5f)), 37.5f);
  double d = std::numbers::pi / 4;
  RadToDegree(&d);
  EXPECT_DOUBLE_EQ(d, 45.0);
}

TEST(RandomNumbersTest, MinimalStandardGeneratorReachesParkMillersCheckValue) {
  // Park and Miller (1988): from seed 1, the 10,000th value is 1043618065. Filling the shuffle
  // table takes 40 steps, each draw one more.
  gSeed = -1;
  float u = 0;
  for (int i = 0; i < 10000 - 40; ++i) {
    u = ran1();
    ASSERT_GT(u, 0.0f);
    ASSERT_LT(u, 1.0f);
  }
  // The check reads the seed, which holds the generator's state; u comes through the shuffle table
  // and so in another order.
  EXPECT_EQ(gSeed, 1043618065);
}

TEST(RandomNumbersTest, SameSeedSameSequenceAndGaussianMoments) {
  gSeed = -7;
  const float first = ran1();
  const float second = ran1();
  gSeed = -7;
  EXPECT_EQ(ran1(), first);
  EXPECT_EQ(ran1(), second);

  constexpr int kCount = 20000;
  double sum = 0, sumSquares = 0;
  for (int i = 0; i < kCount; ++i) {
    const double g = GuassianRandomNumber();
    sum += g;
    sumSquares += g * g;
  }
  // Standard errors: 1/sqrt(N) = 0.007 for the mean, sqrt(2/N) = 0.01 for the variance.
  EXPECT_NEAR(sum / kCount, 0.0, 0.03);
  // The mean square serves as the variance because the expected mean is 0; a mean within 0.03
  // shifts it by less than 0.001. The bound is five standard errors.
  EXPECT_NEAR(sumSquares / kCount, 1.0, 0.05);
}

TEST(SphericalBesselTest, AgreesWithTheStandardLibrary) {
  // The closed forms cancel badly for small x at higher orders (j3(0.3) loses two digits in
  // float), so small arguments are checked for the low orders only.
  for (int n = 0; n <= 3; ++n)
    for (float x : {0.3f, 1.0f, 2.5f, 7.0f, 20.0f}) {
      if (n >= 2 && x < 1) continue;
      SCOPED_TRACE(testing::Message() << "n=" << n << " x=" << x);
      const double j = std::sph_bessel(n, static_cast<double>(x));
      const double y = std::sph_neumann(n, static_cast<double>(x));
      // The tolerance is relative for large values and absolute for small ones: y1(0.3) is about
      // -11.6, which allows 2.4e-5.
      EXPECT_NEAR(sphericaljn(n, x), j, 2e-6 * std::max(1.0, std::fabs(j)) + 1e-6);
      EXPECT_NEAR(sphericalyn(n, x), y, 2e-6 * std::max(1.0, std::fabs(y)));
    }
  // sin(x)/x cannot be evaluated at 0, so the limits are expected: 1 for order 0 and 0 for order
  // 2.
  EXPECT_EQ(sphericaljn(0, 0), 1);
  EXPECT_EQ(sphericaljn(2, 0), 0);
  // Order 4 returns 0 from both functions, not the mathematical value.
  EXPECT_EQ(sphericaljn(4, 1), 0);
  EXPECT_EQ(sphericalyn(4, 1), 0);
}

TEST(DirectionsTest, ReduceVectorDividesOnlyByAnExactCommonUnit) {
  struct Case {
    TVector in, out;
  };
  // In the last row the unit is 3: signs survive and w is divided too. 2.0001 does not divide 4
  // exactly, so that vector stays whole.
  const Case cases[] = {
      {{2, 4, 6, 0}, {1, 2, 3, 0}},
      {{0.5f, 1.5f, 0, 0}, {1, 3, 0, 0}},
      {{2, 3, 0, 0}, {2, 3, 0, 0}},
      {{2.0001f, 4, 0, 0}, {2.0001f, 4, 0, 0}},
      {{-3, 6, 0, 9}, {-1, 2, 0, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.in.x << " " << c.in.y << " " << c.in.z);
    TVector v = c.in;
    ReduceVector(v);
    EXPECT_EQ(v, c.out);
  }
}

TEST(DirectionsTest, SetNearestZoneScalesTowardsSmallIntegers) {
  struct Case {
    TVector in, out;
    ZoneRounding rounding = ZoneRounding::kScaled;
  };
  // {1, 2, 0.5} is divided by its smallest component, {1, 1.5, 0} is doubled, and {1, 0, 20} is
  // divided by 20. With whole indices the resulting 0.05 then becomes 0. Ignoring 0.0004 matters,
  // since as the smallest component it would otherwise set the scale.
  const Case cases[] = {
      {{1, 2, 0.5f, 3}, {2, 4, 1, 3}},
      {{1, 1.5f, 0, 3}, {2, 3, 0, 3}},
      {{1, 7.0f / 6.0f, 0, 3}, {6, 7, 0, 3}},
      {{1, 0, 20, 3}, {0.05f, 0, 1, 3}},
      {{0, 0, 0, 3}, {0, 0, 0, 3}},
      {{-1, 0, 2, 3}, {-1, 0, 2, 3}},
      // Whole indices: what lies within 0.1 of an integer becomes it, and a component below
      // 0.001 counts as none.
      {{1, 0, 20, 3}, {0, 0, 1, 3}, ZoneRounding::kWholeIndices},
      {{1, 7.0f / 6.0f, 0, 3}, {6, 7, 0, 3}, ZoneRounding::kWholeIndices},
      {{-0.9996f, 0.0004f, 2.0003f, 3}, {-1, 0, 2, 3}, ZoneRounding::kWholeIndices},
      {{0.51f, -0.5f, 1.02f, 3}, {1, -1, 2, 3}, ZoneRounding::kWholeIndices},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.in.x << " " << c.in.y << " " << c.in.z << " rounding "
                                    << (c.rounding == ZoneRounding::kWholeIndices));
    TVector v = c.in;
    SetNearestZone(v, c.rounding);
    if (c.rounding == ZoneRounding::kWholeIndices) {
      EXPECT_EQ(v.x, c.out.x);
      EXPECT_EQ(v.y, c.out.y);
      EXPECT_EQ(v.z, c.out.z);
    } else {
      EXPECT_NEAR(v.x, c.out.x, 1e-5f);
      EXPECT_NEAR(v.y, c.out.y, 1e-5f);
      EXPECT_NEAR(v.z, c.out.z, 1e-5f);
    }
    EXPECT_EQ(v.w, c.out.w);
  }
}

TEST(TextCodesTest, HexadecimalAndOctal) {
  // The text must be a writable array, because atox converts it to upper case in place.
  char text[] = "1aF";
  EXPECT_EQ(atox(text), 431);
  EXPECT_STREQ(text, "1AF");
  char spaced[] = "12 34";
  EXPECT_EQ(atox(spaced), 18);
  char skipped[] = "1g2";
  // An invalid letter is skipped, giving hexadecimal 12, whereas the space above ends the number.
  EXPECT_EQ(atox(skipped), 18);
  char wide[] = "FFFFFFFF";
  EXPECT_EQ(atox(wide), -1);
  EXPECT_EQ(atoo("178"), 15);
  EXPECT_EQ(atoo("-7"), 0);
}

TEST(TextCodesTest, TagsAndAtomNamesRoundTrip) {
  // The first character is the high byte: 49 * 256 + 50 = 12594. A lone character sits in the low
  // byte, so 49 gives "1".
  EXPECT_EQ(TagToNum("12"), 12594);
  EXPECT_EQ(TagToNum(""), 0);
  char tag[3];
  NumToTag(tag, 49);
  EXPECT_STREQ(tag, "1");
  NumToTag(tag, 12594);
  EXPECT_STREQ(tag, "12");

  struct Case {
    const char* label;
    const char* element;
    unsigned short tag;
    const char* encoded;
  };
  // A tag holds two characters, so "Cu123" loses its last digit and does not come back unchanged.
  const Case cases[] = {
      {"O12", "O", 12594, "O12"},
      {"Si", "Si", 0, "Si"},
      {"Fe2+", "Fe", static_cast<unsigned short>('2' * 256 + '+'), "Fe2+"},
      {"Cu123", "Cu", 12594, "Cu12"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    char element[256];
    // Starting from 99 shows that a label without a suffix, such as "Si", really writes 0.
    unsigned short t = 99;
    DecodeAtomName(c.label, element, &t);
    EXPECT_STREQ(element, c.element);
    EXPECT_EQ(t, c.tag);
    char name[260];
    EncodeAtomName(name, element, t);
    EXPECT_STREQ(name, c.encoded);
  }
}

}  // namespace
