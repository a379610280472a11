// Pixel-wise arithmetic between images and the element-wise functions.

#include "ImageTestSupport.h"

#include <array>
#include <cmath>
#include <limits>

using namespace image_test;

// Each case starts from fresh operands, so one operator's result can't leak into the next. The
// pairs are (1,4), (2,5), (3,6) and (4,7), which is why every difference is −3 and the last
// quotient is 4/7.
TEST(ImageArithmetic, FourOperationsPixelByPixel) {
  struct Case {
    char op;
    std::vector<float> expected;
  };
  const std::array<Case, 4> cases{{{'+', {5, 7, 9, 11}},
                                   {'-', {-3, -3, -3, -3}},
                                   {'*', {4, 10, 18, 28}},
                                   {'/', {0.25f, 0.4f, 0.5f, 4.0f / 7}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    TImage a = RealImage(2, 2, {1, 2, 3, 4});
    const TImage b = RealImage(2, 2, {4, 5, 6, 7});
    // Cleared first so that the later check proves the operator itself set the flag and that it
    // was not left over from building the image.
    a.mModified = false;
    switch (c.op) {
      case '+': a += b; break;
      case '-': a -= b; break;
      case '*': a *= b; break;
      default: a /= b; break;
    }
    const std::vector<float> values = Floats(a);
    for (std::size_t i = 0; i < values.size(); ++i) EXPECT_FLOAT_EQ(values[i], c.expected[i]);
    EXPECT_TRUE(a.mModified);
    EXPECT_TRUE(StatisticsNotComputed(*a.mData));
  }
}

// The size check has to come before any conversion. The right operand is complex as well as of
// another size, so an operator that converted first would leave the left image complex although
// nothing was added.
TEST(ImageArithmetic, UnequalSizesAreReportedAndChangeNothing) {
  MessageCapture capture;
  TImage a = RealImage(2, 2, {1, 2, 3, 4});
  const TImage b = ComplexImage(3, 1, {{1, 1}, {1, 1}, {1, 1}});
  a += b;
  EXPECT_EQ(capture.Messages(), (std::vector<std::string>{"Trying to add two arrays of unequal size"}));
  EXPECT_FALSE(a.mIsComplex);
  EXPECT_EQ(Floats(a), (std::vector<float>{1, 2, 3, 4}));
}

// The real image is widened with zero imaginary parts before adding: 1 + (1 + i) gives 2, 1 and 2
// + (2 − 2i) gives 4, −2. Floats lists real and imaginary parts alternately.
TEST(ImageArithmetic, AddingAComplexImageMakesTheImageComplex) {
  TImage a = RealImage(2, 1, {1, 2});
  // These four values differ from the ones expected after the addition, so the checks below show
  // that the change of pixel type resets the display settings and the inverse flag.
  a.mContrast = 3;
  a.mBrightness = 0.9f;
  a.mFixedLimits = true;
  a.mInverseIsReal = true;
  const TImage b = ComplexImage(2, 1, {{1, 1}, {2, -2}});
  a += b;
  EXPECT_TRUE(a.mIsComplex);
  EXPECT_EQ(Floats(a), (std::vector<float>{2, 1, 4, -2}));
  EXPECT_EQ(a.mContrast, 1.0f);
  EXPECT_EQ(a.mBrightness, 0.5f);
  EXPECT_FALSE(a.mFixedLimits);
  EXPECT_FALSE(a.mInverseIsReal);
}

TEST(ImageArithmetic, RealSpaceOperandMeetsATransformInFourierOrder) {
  // A 2 × 2 centred image: element (1, 1) is the zero frequency and goes to (0, 0).
  const TImage centred = RealImage(2, 2, {1, 2, 3, 4});
  TImage transform(2, 2);
  // Space and storage order are separate fields, and a transform in Fourier order needs both set.
  // Setting only one would describe a different kind of image.
  transform.mIsRealSpace = false;
  transform.mData->mStorageMode = kReciprocalSpaceStorage;
  transform += centred;
  EXPECT_EQ(Floats(transform), (std::vector<float>{4, 3, 2, 1}));
  // The operand itself is never changed.
  EXPECT_TRUE(centred.mIsRealSpace);
  EXPECT_EQ(centred.mData->mStorageMode, kRealSpaceStorage);
  EXPECT_EQ(Floats(centred), (std::vector<float>{1, 2, 3, 4}));

  // The other way round this image is converted and becomes a transform.
  TImage image = RealImage(2, 2, {1, 2, 3, 4});
  TImage zeroTransform(2, 2);
  zeroTransform.mIsRealSpace = false;
  zeroTransform.mData->mStorageMode = kReciprocalSpaceStorage;
  // Adding zeros leaves the values alone, so the reversed order 4, 3, 2, 1 comes purely from the
  // conversion of the left image, which also takes over the space and storage mode of the operand.
  image += zeroTransform;
  EXPECT_FALSE(image.mIsRealSpace);
  EXPECT_EQ(image.mData->mStorageMode, kReciprocalSpaceStorage);
  EXPECT_EQ(Floats(image), (std::vector<float>{4, 3, 2, 1}));
}

TEST(ImageArithmetic, MinAndMax) {
  std::vector<float> a(16, 0);
  std::vector<float> b(16, 0);
  a[0] = 1, a[1] = 5, b[0] = 3, b[1] = 2;
  // With NaN in the second operand both functions have to return the 7 of the first. A plain
  // comparison could let the NaN through, depending on which way round it is written.
  a[2] = 7, b[2] = std::numeric_limits<float>::quiet_NaN();  // NaN never wins
  const TImage ia = RealImage(4, 4, a);
  const TImage ib = RealImage(4, 4, b);
  const auto low = Min(ia, ib);
  const auto high = Max(ia, ib);
  ASSERT_NE(low, nullptr);
  ASSERT_NE(high, nullptr);
  EXPECT_EQ(At(*low, 0, 0), 1);
  EXPECT_EQ(At(*low, 1, 0), 2);
  EXPECT_EQ(At(*low, 2, 0), 7);
  EXPECT_EQ(At(*high, 0, 0), 3);
  EXPECT_EQ(At(*high, 1, 0), 5);
  EXPECT_EQ(At(*high, 2, 0), 7);
  // Operands of unequal size give a null pointer instead of an image, so callers have to test the
  // result before using it.
  EXPECT_EQ(Min(ia, TImage(4, 5)), nullptr);
}

TEST(ImageArithmetic, DotProduct) {
  const TImage a = RealImage(2, 2, {1, 2, 3, 4});
  const TImage b = RealImage(2, 2, {5, 6, 7, 8});
  EXPECT_DOUBLE_EQ(DotProduct(a, b, false), 5 + 12 + 21 + 32);
  // Means 2.5 and 6.5 removed: Σ (a − 2.5)(b − 6.5) = 2.25 + 0.25 + 0.25 + 2.25.
  EXPECT_DOUBLE_EQ(DotProduct(a, b, true), 5);
  // Removing the means must not write to the operands: they are const, and their pixels are
  // compared again after the call.
  EXPECT_EQ(Floats(a), (std::vector<float>{1, 2, 3, 4}));
  // A constant image is zero everywhere once its mean is removed, so the product is exactly 0
  // whatever the two constants are.
  EXPECT_DOUBLE_EQ(DotProduct(RealImage(2, 1, {3, 3}), RealImage(2, 1, {7, 7}), true), 0);

  MessageCapture capture;
  TImage transform(2, 2);
  transform.mIsRealSpace = false;
  // A refused call also returns 0, which is a valid product too. Only the captured message tells
  // the two apart, so each refusal is checked by its text and in order.
  EXPECT_EQ(DotProduct(a, transform, false), 0);
  EXPECT_EQ(DotProduct(a, TImage(2, 3), false), 0);
  EXPECT_EQ(capture.Messages(), (std::vector<std::string>{"Images need to be real",
                                                           "Images need to have the same dimensions"}));
}

TEST(ImageArithmetic, TruncRoundFactorial) {
  TImage image = RealImage(6, 1, {-2.7f, 2.7f, -2.5f, 2.5f, 4.4f, 4.6f});
  // Copied before trunc runs, because round needs the fractions: −2.7 must become −3, which could
  // not be reached from the truncated −2. The copy therefore has to own its pixels.
  TImage rounded = image;
  image.trunc();
  EXPECT_EQ(Floats(image), (std::vector<float>{-2, 2, -2, 2, 4, 4}));
  rounded.round();
  // Halves go away from zero, so −2.5 gives −3 and 2.5 gives 3. Rounding halves to even would give
  // −2 and 2 here.
  EXPECT_EQ(Floats(rounded), (std::vector<float>{-3, 3, -3, 3, 4, 5}));
  EXPECT_TRUE(StatisticsNotComputed(*rounded.mData));

  // 0! = 1; negative numbers have no factorial (0); 13! and 20! exceed 32 bits but not a double;
  // 35! exceeds the float range.
  TImage f = RealImage(8, 1, {4.4f, 4.6f, 0, -3, 1, 13, 20, 35});
  // The argument is rounded to the nearest whole number first: 4.4 yields 4! = 24 and 4.6 yields
  // 5! = 120.
  f.factorial();
  const std::vector<float> values = Floats(f);
  EXPECT_EQ(values[0], 24);
  EXPECT_EQ(values[1], 120);
  EXPECT_EQ(values[2], 1);
  EXPECT_EQ(values[3], 0);
  EXPECT_EQ(values[4], 1);
  EXPECT_FLOAT_EQ(values[5], 6227020800.0f);
  EXPECT_FLOAT_EQ(values[6], 2432902008176640000.0f);
  // 35! is about 1.03e40 while a float ends near 3.4e38, so the stored value becomes infinity.
  EXPECT_TRUE(std::isinf(values[7]));

  // Both functions leave complex pixels as they are, fractions included.
  TImage complex = ComplexImage(1, 1, {{2.7f, 1.2f}});
  complex.trunc();
  complex.factorial();
  EXPECT_EQ(Floats(complex), (std::vector<float>{2.7f, 1.2f}));

  // Beyond the integer range the values are already whole.
  TImage huge = RealImage(1, 1, {3e20f});
  // A detour through a 64-bit integer would fail here, since 3e20 lies above its limit of about
  // 9.2e18.
  huge.round();
  EXPECT_EQ(huge.Pixels()[0], 3e20f);
}

TEST(ImageArithmetic, InverseNegateInvert) {
  TImage complex = ComplexImage(2, 1, {{0, 2}, {3, 4}});
  // The complex reciprocal is the conjugate over the squared modulus: 1/(2i) = −0.5i, and 1/(3 +
  // 4i) = (3 − 4i)/25 = 0.12 − 0.16i.
  complex.Inverse();
  EXPECT_EQ(ComplexAt(complex, 0, 0), std::complex<float>(0, -0.5f));
  EXPECT_NEAR(std::abs(ComplexAt(complex, 1, 0) - std::complex<float>(0.12f, -0.16f)), 0, 1e-7);

  TImage real = RealImage(3, 1, {2, 0, -4});
  real.Inverse();
  EXPECT_EQ(Floats(real)[0], 0.5f);
  // Zero is not skipped or replaced: its reciprocal is positive infinity.
  EXPECT_TRUE(std::isinf(Floats(real)[1]) && Floats(real)[1] > 0);

  TImage negated = ComplexImage(1, 1, {{1, -2}});
  negated.Negate();
  EXPECT_EQ(Floats(negated), (std::vector<float>{-1, 2}));
  TImage zero = RealImage(1, 1, {0});
  zero.Negate();
  // Negate flips the sign bit, so 0 becomes −0. The bit is tested because −0 and 0 compare equal.
  // Invert instead has to yield +0, as 0 − 0 does, though both functions agree on nonzero values.
  EXPECT_TRUE(std::signbit(zero.Pixels()[0]));
  zero.Pixels()[0] = 0;
  zero.Invert();
  EXPECT_FALSE(std::signbit(zero.Pixels()[0]));
  TImage inverted = RealImage(2, 1, {3, -1});
  inverted.Invert();
  EXPECT_EQ(Floats(inverted), (std::vector<float>{-3, 1}));
}

TEST(ImageArithmetic, SphericalBesselImages) {
  TImage image(100, 100);
  // The arguments are order, first radius and last radius. The range is spread over the full
  // width, so one pixel is 10/100 = 0.1, and the radius is counted from the centre pixel (50, 50).
  // There sin r / r is 0/0 and its limit 1 has to be stored.
  image.BesselJ(0, 0, 10);
  EXPECT_EQ(At(image, 50, 50), 1);
  EXPECT_NEAR(At(image, 51, 50), std::sin(0.1) / 0.1, 1e-6);  // 0.99833
  // r = √(0.2² + 0.1²) at (52, 51): j1(r) = sin r / r² − cos r / r.
  const double r = std::sqrt(0.05);
  TImage first(100, 100);
  first.BesselJ(1, 0, 10);
  EXPECT_NEAR(At(first, 52, 51), std::sin(r) / (r * r) - std::cos(r) / r, 1e-5);
  TImage second(100, 100);
  second.BesselY(0, 1, 11);  // starts at r = 1
  EXPECT_NEAR(At(second, 50, 50), -std::cos(1.0), 1e-6);

  const std::vector<float> before = Floats(image);
  // Order 4 is not supported, and the call leaves the earlier pixels in place.
  image.BesselJ(4, 0, 10);
  EXPECT_EQ(Floats(image), before);

  TImage complex = ComplexImage(1, 1, {{5, 7}});
  // The single pixel is the centre, where j0 is 1. Only the real part is written, so the imaginary
  // 7 stays.
  complex.BesselJ(0, 0, 1);
  EXPECT_EQ(Floats(complex), (std::vector<float>{1, 7}));
}

TEST(ImageArithmetic, FillAddsAProjectionAlongALine) {
  TImage image(64, 64);
  const TImage projection = RealImage(64, 1, std::vector<float>(64, 1));
  // The angle is in degrees. At 0 the line is row 32, through the centre, and at 90 it is column
  // 32. The second call adds to the first, hence 2 where the lines cross.
  image.Fill(projection, 0);
  for (long y = 0; y < 64; ++y)
    for (long x = 0; x < 64; ++x) ASSERT_EQ(At(image, x, y), y == 32 ? 1 : 0) << x << "," << y;
  image.Fill(projection, 90);
  EXPECT_EQ(At(image, 32, 0), 1);
  EXPECT_EQ(At(image, 32, 32), 2);
}

TEST(ImageArithmetic, FillPlacesACentralSectionOfATransform) {
  TImage transform(8, 8, nullptr, 90, ImageDataType::kComplex32);
  transform.mIsRealSpace = false;
  std::vector<std::complex<float>> values(8);
  // The real part carries the element's own index, so each value read back tells which element
  // landed there. The constant imaginary 1 shows that both parts are transferred.
  for (int k = 0; k < 8; ++k) values[static_cast<std::size_t>(k)] = {float(k), 1};
  TImage projection = ComplexImage(8, 1, values);
  projection.mIsRealSpace = false;
  transform.Fill(projection, 90);
  // Element k stands for frequency k (k ≤ 4) or k − 8 and lands on (0, frequency); frequency −4
  // lies outside −4 < k ≤ 4 and is dropped.
  EXPECT_EQ(*transform.mData->GetRealHK(0, 3), 3);
  EXPECT_EQ(*transform.mData->GetRealHK(0, 4), 4);
  EXPECT_EQ(*transform.mData->GetRealHK(0, -1), 7);
  EXPECT_EQ(*transform.mData->GetRealHK(0, -3), 5);
  EXPECT_EQ(transform.mData->GetRealHK(0, 2)[1], 1);
  // Positions off the line keep their zero.
  EXPECT_EQ(*transform.mData->GetRealHK(1, 0), 0);
}

TEST(ImageArithmetic, SetAmplitudeKeepsThePhase) {
  TImage wave = ComplexImage(2, 1, {{3, 4}, {0, -1}});
  const TImage amplitude = RealImage(2, 1, {10, 2});
  // Each pixel is scaled by the wanted amplitude over its modulus: 3 + 4i has modulus 5, so
  // amplitude 10 doubles it to 6 + 8i.
  wave.SetAmplitude(amplitude);
  EXPECT_NEAR(std::abs(ComplexAt(wave, 0, 0) - std::complex<float>(6, 8)), 0, 1e-5);
  EXPECT_NEAR(std::abs(ComplexAt(wave, 1, 0) - std::complex<float>(0, -2)), 0, 1e-6);

  MessageCapture capture;
  TImage real = RealImage(2, 1, {1, 1});
  // A real image has no phase to keep, so the call is refused with a message, as is an amplitude
  // image of another size below. Each adds one message, which makes two.
  real.SetAmplitude(amplitude);
  EXPECT_EQ(Floats(real), (std::vector<float>{1, 1}));
  wave.SetAmplitude(RealImage(3, 1, {1, 1, 1}));
  EXPECT_EQ(capture.Messages().size(), 2u);
}

TEST(ImageArithmetic, CenterOfMass) {
  std::vector<float> values(100, 0);
  // Pixels are stored row by row, so index x + y · width puts the mass at column 3, row 7.
  values[3 + 7 * 10] = 5;
  float x = 0, y = 0;
  RealImage(10, 10, values).CenterOfMass(x, y);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 7);
  // Two equal masses at columns 1 and 4 of row 2: the middle.
  ImageOf(5, 3, [](long c, long r) { return (r == 2 && (c == 1 || c == 4)) ? 1.0f : 0.0f; })
      .CenterOfMass(x, y);
  EXPECT_FLOAT_EQ(x, 2.5f);
  EXPECT_FLOAT_EQ(y, 2);
  // Without any mass there is no centre, and x becomes NaN. Since x still held 2.5, this also
  // shows that the output is overwritten and not left stale.
  TImage(0L, 0L).CenterOfMass(x, y);
  EXPECT_TRUE(std::isnan(x));
}
