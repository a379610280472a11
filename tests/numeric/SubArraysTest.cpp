// Sub-arrays, windows, the shifted-window product, resampling, tiling, shifting, flipping and the
// readers, against direct periodic and bilinear formulas in double precision.

#include "ArrayTestSupport.h"

#include "numeric/SubArrays.h"
#include "numeric/TArray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace {

using namespace numeric_test;
using Z = std::complex<double>;

long Mod(long i, long n) { return ((i % n) + n) % n; }

// Element (col, row) of a, periodic.
Z At(const TArray& a, long col, long row) {
  const long n = Mod(col, a.mWidth) + Mod(row, a.mHeight) * a.mWidth;
  return a.mIsComplex ? Z(a.mData[2 * n], a.mData[2 * n + 1]) : Z(a.mData[n], 0);
}

// Bilinear interpolation of the periodic array a at (x, y).
Z BilinearAt(const TArray& a, double x, double y) {
  const double c = std::floor(x), r = std::floor(y), f = x - c, g = y - r;
  const auto col = static_cast<long>(c), row = static_cast<long>(r);
  return (1 - g) * ((1 - f) * At(a, col, row) + f * At(a, col + 1, row)) +
         g * ((1 - f) * At(a, col, row + 1) + f * At(a, col + 1, row + 1));
}

TArray Make(long width, long height, bool complex, unsigned seed) {
  auto values = Pattern(width * height, seed);
  if (complex) return ComplexArray(width, height, values);
  std::vector<float> re(values.size());
  for (std::size_t n = 0; n < values.size(); ++n) re[n] = values[n].real();
  return RealArray(width, height, re);
}

// Every element of a against f(col, row).
template <typename F>
void ExpectElements(const TArray& a, F f, double tolerance) {
  for (long k = 0; k < a.mHeight; ++k)
    for (long l = 0; l < a.mWidth; ++l) {
      const Z expected = f(l, k);
      const Z actual = At(a, l, k);
      EXPECT_NEAR(actual.real(), expected.real(), tolerance) << "element " << l << ", " << k;
      EXPECT_NEAR(actual.imag(), expected.imag(), tolerance) << "element " << l << ", " << k;
    }
}

TEST(SubArraysTest, RectanglesWrapAroundTheSource) {
  struct Case {
    numeric::Rect r;
  };
  const Case cases[] = {
      {{1, 1, 3, 4}},       // inside: rows copied whole
      {{0, 0, 4, 5}},       // exactly the source: element by element
      {{-2, -2, 2, 2}},     // before the origin
      {{-9, 3, -6, 14}},    // several periods away, wider than the source
  };
  for (bool complex : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.r.top << " " << c.r.left << " " << c.r.bottom << " " << c.r.right);
      const TArray source = Make(5, 4, complex, 3);
      TArray target(c.r.right - c.r.left, c.r.bottom - c.r.top, complex ? kComplexArray : kRealArray);
      SetSubArray(source, c.r, target);
      ExpectElements(target, [&](long l, long k) { return At(source, c.r.left + l, c.r.top + k); }, 0);
      const TArray part = source[c.r];
      EXPECT_EQ(Floats(part), Floats(target));
    }
  // The 4 × 4 window from (−2, −2) of a 4 × 4 source starts at the source's element (2, 2).
  const TArray source = Make(4, 4, false, 1);
  const numeric::Rect around{-2, -2, 2, 2};
  EXPECT_EQ(source[around].mData[0], *source.GetRealHK(2, 2));
}

TEST(SubArraysTest, RectangleCopyChecksTheTarget) {
  MessageCapture messages;
  const TArray source = Make(5, 4, false, 3);
  TArray wrongSize(3, 3);
  SetSubArray(source, numeric::Rect{0, 0, 2, 2}, wrongSize);
  TArray wrongType(2, 2, kComplexArray);
  SetSubArray(source, numeric::Rect{0, 0, 2, 2}, wrongType);
  EXPECT_EQ(messages.Messages().size(), 2u);
  EXPECT_EQ(Floats(wrongSize), std::vector<float>(9, 0.0f));
  EXPECT_EQ(Floats(wrongType), std::vector<float>(8, 0.0f));
  SetSubArray(source, numeric::Rect{2, 0, 2, 2}, wrongSize);  // no rows: nothing to do
  EXPECT_EQ(messages.Messages().size(), 2u);
}

TEST(SubArraysTest, WindowsAtWholeAndFractionalPositions) {
  const TArray source = Make(32, 32, false, 9);
  TArray window(8, 8);
  ASSERT_TRUE(ExtractSubArray(source, 10, 10, window));
  ExpectElements(window, [&](long l, long k) { return At(source, 6 + l, 6 + k); }, 0);
  ASSERT_TRUE(ExtractSubArray(source, 1.0004f, 30, window));  // whole numbers wrap
  ExpectElements(window, [&](long l, long k) { return At(source, l - 3, 26 + k); }, 0);
  ASSERT_TRUE(ExtractSubArray(source, 10.5f, 10, window));
  ExpectElements(window, [&](long l, long k) { return (At(source, 6 + l, 6 + k) + At(source, 7 + l, 6 + k)) / 2.0; },
                 1e-6);

  const TArray complex = Make(16, 12, true, 2);
  TArray complexWindow(5, 4, kComplexArray);
  ASSERT_TRUE(ExtractSubArray(complex, 7.3f, 5.6f, complexWindow));
  ExpectElements(complexWindow, [&](long l, long k) { return BilinearAt(complex, 7.3 - 2.5 + l, 5.6 - 2 + k); }, 1e-5);

  // A fractional window must lie inside the source; the target stays as it was.
  window = 7.0f;
  EXPECT_FALSE(ExtractSubArray(source, 2.5f, 10, window));
  EXPECT_FALSE(ExtractSubArray(source, 10, 28.5f, window));
  EXPECT_EQ(Floats(window), std::vector<float>(64, 7.0f));
}

// c = a × (b sampled at (x − n/2 − shear(i) + j, y − m/2 + i)), shifts within 0.1 of whole numbers
// taken whole, shear(i) = trunc((i − m/2) cot γ).
Z ShiftedProduct(const TArray& a, const TArray& b, double x, double y, double gamma, long j, long i) {
  const auto snap = [](double v) { return std::fabs(v - std::round(v)) < 0.1 ? std::round(v) : v; };
  const double radians = gamma * std::numbers::pi / 180;
  const double shear = gamma == 90 ? 0 : std::trunc((i - a.mHeight / 2) * std::cos(radians) / std::sin(radians));
  return At(a, j, i) *
         BilinearAt(b, snap(x) - a.mWidth / 2 - shear + j, snap(y) - a.mHeight / 2 + i);
}

TEST(SubArraysTest, MultiplyShiftedArraysAgainstTheDirectFormula) {
  struct Position {
    float x, y;
  };
  // Whole, within 0.1 of whole, fractional, negative (the fraction of −2.3 is 0.7 from −3) and
  // several periods away.
  const Position positions[] = {{3, 2}, {3.05f, 1.5f}, {3.2f, -0.4f}, {-2.3f, 10.7f}, {-17.75f, -30.5f}};
  for (float gamma : {90.0f, 60.0f})
    for (const Position& p : positions)
      for (int types = 0; types < 4; ++types)
        for (bool inPlace : {false, true}) {
          const bool complexA = types & 1, complexB = types & 2;
          SCOPED_TRACE(testing::Message() << "(" << p.x << ", " << p.y << ") at " << gamma << " a "
                                          << complexA << " b " << complexB << " in place " << inPlace);
          const TArray a = Make(6, 5, complexA, 4);
          const TArray b = Make(7, 9, complexB, 5);
          TArray c(1, 1);
          TArray inPlaceA(a);
          TArray* result = inPlace ? &inPlaceA : &c;
          MultiplyShiftedArrays(inPlace ? &inPlaceA : &a, &b, p.x, p.y, gamma, result);
          EXPECT_EQ(result->mWidth, 6);
          EXPECT_EQ(result->mHeight, 5);
          EXPECT_EQ(result->mIsComplex, complexA || complexB);
          ExpectElements(*result, [&](long j, long i) { return ShiftedProduct(a, b, p.x, p.y, gamma, j, i); }, 1e-5);
        }
}

TEST(SubArraysTest, ShearOfTheFirstRowAtSixtyDegrees) {
  // 64 rows: the first is sheared by trunc(−32 cot 60°) = −18, so its columns of b start 18
  // further on.
  TArray a(4, 64);
  a = 1.0f;
  TArray b(100, 70);
  for (long k = 0; k < 70; ++k)
    for (long l = 0; l < 100; ++l) *b.GetDataHK(l, k) = static_cast<float>(l + 1000 * k);
  TArray c(4, 64);
  MultiplyShiftedArrays(&a, &b, 50, 40, 60, &c);
  EXPECT_EQ(*c.GetDataHK(0, 0), 50 - 2 + 18 + 1000 * (40 - 32));
  EXPECT_EQ(*c.GetDataHK(3, 32), 50 - 2 + 3 + 1000 * 40);  // the middle row is not sheared
  MultiplyShiftedArrays(&a, &b, 50, 40, 90, &c);
  EXPECT_EQ(*c.GetDataHK(0, 0), 50 - 2 + 1000 * (40 - 32));
}

TEST(SubArraysTest, ResamplingIsBilinearAndPeriodic) {
  TArray small = Make(4, 4, false, 8);
  const TArray original(small);
  ASSERT_TRUE(small.ReSize(8, 8));
  EXPECT_FLOAT_EQ(*small.GetDataHK(7, 0), (*original.GetRealHK(3, 0) + *original.GetRealHK(0, 0)) / 2);

  for (bool complex : {false, true}) {
    TArray a = Make(8, 6, complex, 6);
    const TArray old(a);
    ASSERT_TRUE(a.ReSize(5, 9));
    EXPECT_EQ(a.mCount, 45);
    const float px = 8.0f / 5.0f, py = 6.0f / 9.0f;
    ExpectElements(a, [&](long l, long k) { return BilinearAt(old, l * px, k * py); }, 1e-5);
  }

  TArray same = Make(3, 2, false, 1);
  const std::vector<float> before = Floats(same);
  EXPECT_TRUE(same.ReSize(3, 2));
  EXPECT_EQ(Floats(same), before);
  EXPECT_FALSE(same.ReSize(0, 4));
  EXPECT_FALSE(same.ReSize(1L << 40, 1L << 30));  // refused before anything changes
  EXPECT_EQ(same.mWidth, 3);
  EXPECT_EQ(Floats(same), before);
}

TEST(SubArraysTest, RepeatTilesTheArray) {
  for (bool complex : {false, true}) {
    TArray a = Make(2, 2, complex, 12);
    const TArray old(a);
    a.Repeat(2, 3);
    EXPECT_EQ(a.mWidth, 4);
    EXPECT_EQ(a.mHeight, 6);
    ExpectElements(a, [&](long l, long k) { return At(old, l, k); }, 0);
  }
  MessageCapture messages;
  TArray a = Make(2, 2, false, 12);
  a.Repeat(0, 2);
  EXPECT_EQ(a.mCount, 4);
  EXPECT_EQ(messages.Messages().size(), 1u);
}

TEST(SubArraysTest, ShiftOriginWrapsShiftsOfAnySize) {
  struct Case {
    float dx, dy;
  };
  const Case cases[] = {{-1, 0}, {13, -21}, {0.5f, 0}, {-0.25f, 1.75f}, {-10.5f, 0}, {33.25f, -17.5f}};
  // The wide rows read long stretches of neighbouring columns, taken four at a time.
  for (const long width : {4L, 37L})
  for (bool complex : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << width << ": " << c.dx << ", " << c.dy);
      TArray a = Make(width, 5, complex, 14);
      const TArray old(a);
      a.ShiftOrigin(c.dx, c.dy);
      ExpectElements(a, [&](long l, long k) { return BilinearAt(old, l + c.dx, k + c.dy); }, 1e-5);
    }
}

TEST(SubArraysTest, FlipVertical) {
  TArray a = Make(3, 3, true, 2);
  const TArray old(a);
  a.FlipVertical();
  ExpectElements(a, [&](long l, long k) { return At(old, l, 2 - k); }, 0);
  TArray row = RealArray(3, 1, {1, 2, 3});
  row.FlipVertical();
  EXPECT_EQ(Floats(row), (std::vector<float>{1, 2, 3}));
}

TEST(SubArraysTest, ReadersAtAndBetweenElements) {
  const TArray a = Make(6, 5, true, 15);
  EXPECT_EQ(a.GetComplexPixelReal(5, 4), *a.GetRealHK(5, 4));
  EXPECT_EQ(a.GetComplexPixelReal(-0.1f, 0), 0);
  EXPECT_EQ(a.GetComplexPixelReal(5.5f, 0), 0);
  EXPECT_EQ(a.GetComplexPixelReal(2.9995f, 4.0f), *a.GetRealHK(3, 4));
  EXPECT_NEAR(a.GetComplexPixelReal(1.25f, 2.5f), BilinearAt(a, 1.25, 2.5).real(), 1e-6);
  EXPECT_NEAR(a.GetComplexPixelImag(4.75f, 0.125f), BilinearAt(a, 4.75, 0.125).imag(), 1e-6);
  // On the last row the missing row below has weight 0.
  EXPECT_NEAR(a.GetComplexPixelReal(1.5f, 4), BilinearAt(a, 1.5, 4).real() * 1, 1e-6);
  const Z between(a.GetComplexPixelReal(2.2f, 1.7f), a.GetComplexPixelImag(2.2f, 1.7f));
  EXPECT_NEAR(a.GetPixelAmplitude(2.2f, 1.7f), std::abs(between), 1e-6);
  EXPECT_NEAR(a.GetPixelPhase(2.2f, 1.7f), std::arg(between), 1e-6);
  // At whole numbers a complex array is read as a centred transform: (3, 2) is storage element 0.
  EXPECT_NEAR(a.GetPixelAmplitude(3, 2), std::abs(At(a, 0, 0)), 1e-6);
  EXPECT_NEAR(a.GetPixelPhase(3, 2), std::arg(At(a, 0, 0)), 1e-6);
  EXPECT_NEAR(a.GetPixelAmplitude(0, 0), std::abs(At(a, 3, 3)), 1e-6);

  const TArray real = Make(6, 5, false, 15);
  EXPECT_EQ(real.GetComplexPixelImag(1.5f, 2.5f), 0);
  EXPECT_EQ(real.GetPixelPhase(2, 2), 0);
  EXPECT_EQ(real.GetPixelAmplitude(2, 2), *real.GetRealHK(2, 2));
  TArray transform(real);
  transform.mStorageMode = kReciprocalSpaceStorage;
  EXPECT_EQ(transform.GetPixelAmplitude(3, 2), *real.GetRealHK(0, 0));
}

TEST(SubArraysTest, IntensityInterpolatesModuliAndStaysInside) {
  const TArray a = Make(6, 5, true, 16);
  const auto modulus = [&](long l, long k) { return std::abs(At(a, l, k)); };
  const double f = 0.25, g = 0.5;
  EXPECT_NEAR(a.GetPixelIntensity(2.25f, 3.5f),
              (1 - g) * ((1 - f) * modulus(2, 3) + f * modulus(3, 3)) + g * ((1 - f) * modulus(2, 4) + f * modulus(3, 4)),
              1e-6);
  // The last column is its own right neighbour.
  EXPECT_NEAR(a.GetPixelIntensity(5, 1.5f), (modulus(5, 1) + modulus(5, 2)) / 2, 1e-6);
  // A transform is read through the display mapping at every corner.
  TArray transform(a);
  transform.mStorageMode = kReciprocalSpaceStorage;
  EXPECT_NEAR(transform.GetPixelIntensity(3, 2), modulus(0, 0), 1e-6);
  EXPECT_EQ(a.GetPixelIntensity(6.5f, 1), 0);
  EXPECT_EQ(a.GetPixelIntensity(-1, 1), 0);
}

}  // namespace
