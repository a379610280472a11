/*
 * Checks the element-wise arithmetic of two-dimensional arrays: assignment, compound and free
 * operators, remainders, powers and complex functions. Arrays are built from short literal lists,
 * changed or combined, then read back as a flat list of floats and compared with hand-worked
 * values or with std::complex. Comparison is exact where the results are representable and uses a
 * tolerance where rounding enters. Size mismatches do not throw here; they are reported as
 * messages, so those tests create a MessageCapture before the failing operation.
 */
#include "ArrayTestSupport.h"

#include "numeric/ArrayOperators.h"
#include "numeric/TArray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <numbers>
#include <vector>

namespace {

using namespace numeric_test;
using C = std::complex<float>;

// Lays complex values out as re, im, re, im, the order in which a complex array's floats are read
// back, so expected results can be written as complex pairs. An empty list gives an empty result.
std::vector<float> Interleave(const std::vector<C>& values) {
  std::vector<float> out;
  for (const C& z : values) {
    out.push_back(z.real());
    out.push_back(z.imag());
  }
  return out;
}

TEST(ArithmeticTest, AssignmentKeepsShapeAndRefusesOtherCounts) {
  TArray target(2, 2);
  TArray source = RealArray(4, 1, {1, 2, 3, 4});
  source.mStorageMode = kReciprocalSpaceStorage;
  source.mMax = 4;
  // Assignment compares element counts, not shapes: 4 × 1 fits into 2 × 2 because both hold four.
  // The target keeps its own width, while the storage mode and mMax come from the source.
  target = source;
  EXPECT_EQ(target.mWidth, 2);
  EXPECT_EQ(Floats(target), (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(target.mStorageMode, kReciprocalSpaceStorage);
  EXPECT_EQ(target.mMax, 4);

  MessageCapture capture;
  // Nine elements do not fit into four, so the assignment only reports a message and the earlier
  // values stay in place.
  target = TArray(3, 3);
  EXPECT_EQ(capture.Messages(), std::vector<std::string>{"Trying to equate two different size 2D Arrays"});
  EXPECT_EQ(Floats(target), (std::vector<float>{1, 2, 3, 4}));

  TArray z(2, 1);
  // A complex number turns the real array into a complex one, and the real number assigned next
  // does not turn it back: it sets the imaginary parts to 0.
  z = Cmplx{1, -1};
  EXPECT_EQ(Floats(z), (std::vector<float>{1, -1, 1, -1}));
  z = 3.0f;
  EXPECT_EQ(Floats(z), (std::vector<float>{3, 0, 3, 0}));
}

TEST(ArithmeticTest, NumbersAndComplexNumbers) {
  TArray a = RealArray(2, 2, {1, 2, 3, 4});
  a += Cmplx{1, 1};
  EXPECT_EQ(Floats(a), Interleave({{2, 1}, {3, 1}, {4, 1}, {5, 1}}));

  TArray b = RealArray(2, 1, {1, 2});
  // Zero is the edge case of both operators: adding it changes nothing, but multiplying by it has
  // to clear the values, so a shortcut that skips zero would be wrong for *=.
  b += 0.0f;
  EXPECT_EQ(Floats(b), (std::vector<float>{1, 2}));
  b *= 0.0f;
  EXPECT_EQ(Floats(b), (std::vector<float>{0, 0}));

  TArray c = ComplexArray(1, 1, {{2, 3}});
  c += 1.0f;  // real parts only
  c *= 2.0f;  // both parts
  EXPECT_EQ(Floats(c), (std::vector<float>{6, 6}));
  // At this point c is (2 + 1 + 3i) · 2 = 6 + 6i, and (6 + 6i) / 2i = 3 − 3i.
  c /= Cmplx{0, 2};
  EXPECT_EQ(Floats(c), (std::vector<float>{3, -3}));

  TArray d = RealArray(1, 1, {2});
  d /= Cmplx{1, 1};  // 2 / (1 + i) = 1 − i
  EXPECT_EQ(Floats(d), (std::vector<float>{1, -1}));
  TArray e = RealArray(1, 1, {2});
  e -= Cmplx{1, 1};
  EXPECT_EQ(Floats(e), (std::vector<float>{1, -1}));
}

TEST(ArithmeticTest, RemaindersOfTruncatedValues) {
  TArray a = RealArray(3, 1, {7.9f, -7.9f, 2.5f});
  // Values are cut towards zero before the remainder, and the sign follows the value: 7.9 becomes
  // 7 and leaves 1, −7.9 becomes −7 and leaves −1, 2.5 becomes 2.
  a %= 3.0f;
  EXPECT_EQ(Floats(a), (std::vector<float>{1, -1, 2}));
  TArray z = ComplexArray(1, 1, {{7.9f, -4.2f}});
  // Complex elements take the remainder part by part: 7 % 3 = 1 and −4 % 3 = −1.
  z %= 3.0f;
  EXPECT_EQ(Floats(z), (std::vector<float>{1, -1}));
  TArray same = RealArray(2, 1, {7.5f, 1});
  // The divisor is truncated too, so 0.5 becomes 0. An integer remainder by 0 is undefined, and
  // the array is left as it was, fractions included.
  same %= 0.5f;
  EXPECT_EQ(Floats(same), (std::vector<float>{7.5f, 1}));

  TArray b = RealArray(3, 1, {-7.5f, 9, 5});
  // With an array as divisor the zero rule works per element: −7 % 2 = −1, 9 stays because 0.5
  // truncates to 0, and 5 % 3 = 2.
  b %= RealArray(3, 1, {2, 0.5f, 3.9f});
  EXPECT_EQ(Floats(b), (std::vector<float>{-1, 9, 2}));
}

TEST(ArithmeticTest, ArraysOfEveryRealComplexMix) {
  const TArray real = RealArray(2, 1, {2, 4});
  const TArray complex = ComplexArray(2, 1, {{1, 1}, {0, 2}});
  // The four expected lists are named by the types of the left and right operands, in that order.
  // The order matters for - and /: complex minus real gives −1 + i for the first element, real
  // minus complex gives 1 − i.
  struct Case {
    const char* name;
    TArray (*op)(const TArray&, const TArray&);
    std::vector<float> realReal, complexComplex, complexReal, realComplex;
  };
  const Case cases[] = {
      {"+", [](const TArray& a, const TArray& b) { return a + b; }, {4, 8},
       Interleave({{2, 2}, {0, 4}}), Interleave({{3, 1}, {4, 2}}), Interleave({{3, 1}, {4, 2}})},
      {"-", [](const TArray& a, const TArray& b) { return a - b; }, {0, 0},
       Interleave({{0, 0}, {0, 0}}), Interleave({{-1, 1}, {-4, 2}}), Interleave({{1, -1}, {4, -2}})},
      {"*", [](const TArray& a, const TArray& b) { return a * b; }, {4, 16},
       Interleave({{0, 2}, {-4, 0}}), Interleave({{2, 2}, {0, 8}}), Interleave({{2, 2}, {0, 8}})},
      {"/", [](const TArray& a, const TArray& b) { return a / b; }, {1, 1},
       Interleave({{1, 0}, {1, 0}}), Interleave({{0.5f, 0.5f}, {0, 0.5f}}), Interleave({{1, -1}, {0, -2}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectFloatsNear(c.op(real, real), c.realReal, 1e-6);
    ExpectFloatsNear(c.op(complex, complex), c.complexComplex, 1e-6);
    ExpectFloatsNear(c.op(complex, real), c.complexReal, 1e-6);
    // The left operand is real here, so the result has to be promoted to complex before the
    // imaginary parts can be stored. For / the second element is 4 / 2i = −2i.
    const TArray mixed = c.op(real, complex);
    EXPECT_TRUE(mixed.mIsComplex);
    ExpectFloatsNear(mixed, c.realComplex, 1e-6);
  }
}

TEST(ArithmeticTest, UnequalCountsAreReportedAndChangeNothing) {
  MessageCapture capture;
  TArray a(100, 1);
  a = 1.0f;
  // The counts differ by just one element, so an operator that worked on the common 99 would
  // change a and be noticed.
  const TArray b(99, 1);
  a -= b;
  a ^= b;
  EXPECT_EQ(Floats(a), std::vector<float>(100, 1.0f));
  // The free operator has to return something even on a mismatch: it gives the left operand's
  // values unchanged.
  const TArray sum = a + b;
  EXPECT_EQ(Floats(sum), std::vector<float>(100, 1.0f));
  EXPECT_EQ(capture.Messages(), (std::vector<std::string>{
                                    "Trying to subtract two arrays of unequal size",
                                    "Trying to raise an array to the power of an array of unequal size",
                                    "Trying to add two arrays of unequal size"}));
}

TEST(ArithmeticTest, Powers) {
  TArray a = RealArray(3, 1, {0, -3, 2});
  a ^= 2.0f;
  EXPECT_EQ(Floats(a), (std::vector<float>{0, 9, 4}));
  TArray zeroPow = RealArray(1, 1, {0});
  // The two ways of raising to a power differ at a base of 0: pow(-1) follows the floating-point
  // rule and gives infinity, while ^= leaves 0. Replacing one by the other changes results.
  zeroPow.pow(-1.0f);
  EXPECT_EQ(zeroPow.mData[0], std::numeric_limits<float>::infinity());
  TArray zeroHat = RealArray(1, 1, {0});
  zeroHat ^= -1.0f;
  EXPECT_EQ(zeroHat.mData[0], 0);

  TArray bases = RealArray(3, 1, {0, 2, 2});
  bases ^= RealArray(3, 1, {1, 2, 3});
  EXPECT_EQ(Floats(bases), (std::vector<float>{0, 4, 8}));

  // Complex bases and exponents are true complex powers: i^i = e^(−π/2), (1 + i)^2 = 2i,
  // 2^i = cos(ln 2) + i sin(ln 2), (−8)^(1/3) on the principal branch = 1 + i√3.
  TArray z = ComplexArray(4, 1, {{0, 1}, {1, 1}, {2, 0}, {-8, 0}});
  z ^= ComplexArray(4, 1, {{0, 1}, {2, 0}, {0, 1}, {1.0f / 3, 0}});
  ExpectFloatsNear(z, Interleave({{std::exp(-kPi / 2), 0}, {0, 2}, {std::cos(std::log(2.0f)), std::sin(std::log(2.0f))},
                                  {1, std::sqrt(3.0f)}}), 2e-6);

  // The free operator^ raises complex elements as complex numbers, not part by part.
  const TArray squared = ComplexArray(1, 1, {{1, 1}}) ^ 2.0f;
  ExpectFloatsNear(squared, {0, 2}, 1e-6);
}

TEST(ArithmeticTest, ComplexElementFunctionsAreTheComplexFunctions) {
  struct Case {
    const char* name;
    void (*apply)(TArray&);
    C (*reference)(C);
  };
  // Each row pairs a member function with its std::complex counterpart. There is no std::log2 for
  // complex numbers, so that reference divides two natural logarithms.
  const Case cases[] = {
      {"sq", [](TArray& a) { a.sq(); }, [](C z) { return z * z; }},
      {"sqrt", [](TArray& a) { a.sqrt(); }, [](C z) { return std::sqrt(z); }},
      {"exp", [](TArray& a) { a.exp(); }, [](C z) { return std::exp(z); }},
      {"log", [](TArray& a) { a.log(); }, [](C z) { return std::log(z); }},
      {"log10", [](TArray& a) { a.log10(); }, [](C z) { return std::log10(z); }},
      {"log2", [](TArray& a) { a.log2(); }, [](C z) { return std::log(z) / std::log(2.0f); }},
      {"pow2", [](TArray& a) { a.pow2(); }, [](C z) { return std::pow(C(2), z); }},
      {"pow10", [](TArray& a) { a.pow10(); }, [](C z) { return std::pow(C(10), z); }},
      {"pow", [](TArray& a) { a.pow(0.5f); }, [](C z) { return std::pow(z, 0.5f); }},
      {"sin", [](TArray& a) { a.sin(); }, [](C z) { return std::sin(z); }},
      {"atanh", [](TArray& a) { a.atanh(); }, [](C z) { return std::atanh(z); }},
  };
  // The values cover the first, second and third quadrants and the imaginary axis, so a wrong sign
  // or angle in log, sqrt or pow shows.
  const std::vector<C> values{{0.5f, 0.25f}, {-1.5f, 2}, {0, 10}, {-2, -0.5f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TArray a = ComplexArray(4, 1, values);
    c.apply(a);
    std::vector<C> expected;
    for (const C& z : values) expected.push_back(c.reference(z));
    // The tolerance grows with the result: |sin(10i)| is about 11013, which allows an error of
    // about 0.022, while results below 1 are held to 2e-6.
    for (std::size_t n = 0; n < values.size(); ++n)
      EXPECT_LT(std::abs(C(a.mData[2 * n], a.mData[2 * n + 1]) - expected[n]), 2e-6f * std::max(1.0f, std::abs(expected[n])))
          << "element " << n;
  }
  // log10(10i) = 1 + i π/(2 ln 10).
  TArray tenI = ComplexArray(1, 1, {{0, 10}});
  tenI.log10();
  ExpectFloatsNear(tenI, {1, static_cast<float>(std::numbers::pi / 2 / std::numbers::ln10)}, 1e-6);
}

TEST(ArithmeticTest, RealElementFunctionsAndTheirComplexSpecialCases) {
  TArray a = RealArray(4, 1, {-2, 0.5f, 3, 10});
  a.clip(0, 5);
  EXPECT_EQ(Floats(a), (std::vector<float>{0, 0.5f, 3, 5}));
  // ceiling lowers values above its limit and floor raises values below its own: {0, 0.5, 3, 5}
  // becomes {0, 0.5, 1, 1}, then {0.25, 0.5, 1, 1}.
  a.ceiling(1);
  a.floor(0.25f);
  EXPECT_EQ(Floats(a), (std::vector<float>{0.25f, 0.5f, 1, 1}));
  TArray b = RealArray(2, 1, {8, 100});
  b.log2();
  EXPECT_NEAR(b.mData[0], 3, 1e-6);
  b.pow2();
  EXPECT_NEAR(b.mData[0], 8, 1e-5);

  TArray z = ComplexArray(1, 1, {{-3, 4}});
  // On a complex array abs works on each part, giving 3 + 4i and not the modulus 5. The clip that
  // follows leaves complex values untouched.
  z.abs();
  EXPECT_EQ(Floats(z), (std::vector<float>{3, 4}));
  z.clip(0, 1);
  EXPECT_EQ(Floats(z), (std::vector<float>{3, 4}));
  // The first call replaces each complex element by the angle atan2(im, re) and makes the array
  // real. The second finds a real array and changes nothing.
  z.atan2();
  EXPECT_FALSE(z.mIsComplex);
  EXPECT_FLOAT_EQ(z.mData[0], std::atan2(4.0f, 3.0f));
  z.atan2();
  EXPECT_FLOAT_EQ(z.mData[0], std::atan2(4.0f, 3.0f));
}

// A division by the number 0 is the floating-point one, real and complex alike: the infinities of
// the values' signs, not-a-number for 0 (and for not-a-number), never the values left as they were.
TEST(ArithmeticTest, DivisionByZeroGivesInfinitiesAndNotANumber) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // zeroSign is the sign of the zero divisor, which flips both infinities: 3 / −0 is −inf and −2 /
  // −0 is +inf.
  struct Case {
    const char* name;
    std::function<std::vector<float>()> divide;
    float zeroSign;
  };
  const std::vector<Case> cases{
      {"real /= 0",
       [&] {
         TArray a = RealArray(4, 1, {3, -2, 0, nan});
         a /= 0.0f;
         return Floats(a);
       },
       1},
      {"real /= -0",
       [&] {
         TArray a = RealArray(4, 1, {3, -2, 0, nan});
         a /= -0.0f;
         return Floats(a);
       },
       -1},
      {"complex /= 0",
       [&] {
         // The same four floats packed as two complex elements. Division by a real zero acts on
         // each part, so the checks below hold for this row as well.
         TArray a = ComplexArray(2, 1, {{3, -2}, {0, nan}});
         a /= 0.0f;
         return Floats(a);
       },
       1},
      {"real / 0",
       [&] {
         return Floats(RealArray(4, 1, {3, -2, 0, nan}) / 0.0f);
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<float> got = c.divide();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0], c.zeroSign * inf);
    EXPECT_EQ(got[1], -c.zeroSign * inf);
    EXPECT_TRUE(std::isnan(got[2]));
    EXPECT_TRUE(std::isnan(got[3]));
  }
}

TEST(ArithmeticTest, FreeOperatorsWithNumbers) {
  const TArray z = ComplexArray(1, 1, {{1, 1}});
  EXPECT_EQ(Floats(2.0f - z), (std::vector<float>{1, -1}));
  ExpectFloatsNear(2.0f / z, {1, -1}, 1e-6);
  EXPECT_EQ(Floats(3.0f + z), (std::vector<float>{4, 1}));
  EXPECT_EQ(Floats(Cmplx{1, 0} - z), (std::vector<float>{0, -1}));
  const TArray r = RealArray(2, 1, {2, 4});
  EXPECT_EQ(Floats(8.0f / r), (std::vector<float>{4, 2}));
  EXPECT_EQ(Floats(r / 0.5f), (std::vector<float>{4, 8}));
  EXPECT_EQ(Floats(r * Cmplx{0, 1}), Interleave({{0, 2}, {0, 4}}));
  // Results of the free operators do not inherit the bookkeeping of their operand: the storage
  // mode is real space again and mMean reads −99999 instead of 3.
  TArray source(r);
  source.mStorageMode = kReciprocalSpaceStorage;
  source.mMean = 3;
  const TArray result = 2.0f * source;
  EXPECT_EQ(result.mStorageMode, kRealSpaceStorage);
  EXPECT_EQ(result.mMean, -99999.0);
  EXPECT_EQ(Floats(numeric::sqrt(RealArray(1, 1, {9}))), (std::vector<float>{3}));
}

TEST(ArithmeticTest, MakeCosISin) {
  const TArray phases = RealArray(3, 1, {0, kPi / 2, kPi});
  ExpectFloatsNear(MakeCosISin(phases), {1, 0, 0, 1, -1, 0}, 1e-6);
  // A complex phase is put into exp(iφ) as a whole: for φ = i this is exp(−1), so the imaginary
  // part of a phase damps the amplitude. Unlike the operators above, MakeCosISin carries the
  // storage mode over.
  TArray absorbing = ComplexArray(1, 1, {{0, 1}});
  absorbing.mStorageMode = kReciprocalSpaceStorage;
  const TArray t = MakeCosISin(absorbing);
  ExpectFloatsNear(t, {std::exp(-1.0f), 0}, 1e-7);
  EXPECT_EQ(t.mStorageMode, kReciprocalSpaceStorage);
}

}  // namespace
