/*
 * Exercises TArray through its public fields and methods: construction, index wrapping, conversion
 * between real and complex, remapping, and failed allocation. Small arrays are built from literal
 * values, changed in place, and read back with Floats, which lists a complex array as interleaved
 * real and imaginary floats. Where a refusal should be reported, a MessageCapture is created just
 * before the call, because it collects messages only while it is alive.
 */
#include "ArrayTestSupport.h"

#include "numeric/ArrayOperators.h"
#include "numeric/TArray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

using namespace numeric_test;

TEST(ArrayTest, ConstructionZeroesOrCopiesAndMarksStatisticsUncomputed) {
  TArray zeros(3, 2);
  EXPECT_EQ(zeros.mCount, 6);
  EXPECT_FALSE(zeros.mIsComplex);
  EXPECT_EQ(Floats(zeros), std::vector<float>(6, 0.0f));
  EXPECT_EQ(zeros.mMean, -99999.0);
  EXPECT_EQ(zeros.mMin, -99999.0f);
  EXPECT_EQ(zeros.mStorageMode, kRealSpaceStorage);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(zeros.mData) % 16, 0u);

  std::vector<float> values{1, 2, 3, 4, 5, 6};
  TArray copied(3, 2, kRealArray, values.data());
  // Changing the source vector afterwards shows that the constructor copied the values instead of
  // keeping the pointer.
  values[0] = 99;
  EXPECT_EQ(copied.mData[0], 1);

  TArray row(4, kComplexArray);
  EXPECT_EQ(row.mWidth, 4);
  EXPECT_EQ(row.mHeight, 1);
  EXPECT_EQ(row.FloatCount(), 8);
  EXPECT_EQ(TArray(0, 5).mCount, 0);
}

TEST(ArrayTest, NegativeIndicesWrapOnce) {
  TArray real(4, 3);
  // On a 4 × 3 array, (-1, -1) means column 3 of row 2, which is element 3 + 2·4 = 11.
  EXPECT_EQ(real.GetRealHK(-1, -1), real.mData + 3 + 2 * 4);
  EXPECT_EQ(real.GetDataHK(-1, 0), real.mData + 3);
  TArray complex(4, 3, kComplexArray);
  // A complex element takes two floats, so element 11 starts at float 22 and its imaginary part is
  // float 23.
  EXPECT_EQ(complex.GetRealHK(-1, -1), complex.mData + 2 * (3 + 2 * 4));
  EXPECT_EQ(complex.GetImagHK(-1, -1), complex.GetRealHK(-1, -1) + 1);
}

TEST(ArrayTest, RectangleCopyTakesRowsAndColumnsAndRefusesOutsideRectangles) {
  TArray source(6, 4);
  for (long n = 0; n < 24; ++n) source.mData[n] = static_cast<float>(n);
  source.mStorageMode = kReciprocalSpaceStorage;
  source.mMean = 3.5;
  // The order is top, left, bottom, right, with the last two exclusive: rows 1 to 2 and columns 2
  // to 4. The first value taken is therefore 2 + 1·6 = 8.
  const numeric::Rect r{1, 2, 3, 5};
  TArray part(source, &r);
  EXPECT_EQ(part.mWidth, 3);
  EXPECT_EQ(part.mHeight, 2);
  EXPECT_EQ(Floats(part), (std::vector<float>{8, 9, 10, 14, 15, 16}));
  // A rectangle copy starts with default storage mode and uncomputed statistics, whereas the whole
  // copy below keeps both from its source.
  EXPECT_EQ(part.mStorageMode, kRealSpaceStorage);
  EXPECT_EQ(part.mMean, -99999.0);

  TArray whole(source);
  EXPECT_EQ(whole.mStorageMode, kReciprocalSpaceStorage);
  EXPECT_EQ(whole.mMean, 3.5);

  MessageCapture capture;
  // Bottom 5 exceeds the height 4 and right 7 exceeds the width 6. The rectangle is refused
  // outright, not clipped, leaving an empty array and one message.
  const numeric::Rect outside{2, 4, 5, 7};
  TArray refused(&source, &outside);
  EXPECT_EQ(refused.mData, nullptr);
  EXPECT_EQ(refused.mCount, 0);
  EXPECT_EQ(capture.Messages().size(), 1u);
}

TEST(ArrayTest, RealAndImaginaryConstructorChecksSizes) {
  const TArray re = RealArray(2, 1, {1, 2});
  const TArray im = RealArray(2, 1, {3, 4});
  const TArray z(re, im);
  EXPECT_TRUE(z.mIsComplex);
  EXPECT_EQ(Floats(z), (std::vector<float>{1, 3, 2, 4}));

  MessageCapture capture;
  const TArray shortIm = RealArray(1, 1, {3});
  const TArray refused(re, shortIm);
  EXPECT_EQ(refused.mData, nullptr);
  EXPECT_EQ(capture.Messages(), std::vector<std::string>{"Trying to combine real and imaginary arrays of unequal size"});
}

TEST(ArrayTest, RealComplexConversionsRoundTrip) {
  const std::vector<float> values{1.5f, -2, 3, 0};
  TArray a = RealArray(2, 2, values);
  a.MakeComplex();
  EXPECT_EQ(Floats(a), (std::vector<float>{1.5f, 0, -2, 0, 3, 0, 0, 0}));
  a.MakeReal();
  EXPECT_EQ(Floats(a), values);
  a.MakeComplex();
  float* block = a.mData;
  a.ConvertToFloat();
  // The same pointer before and after shows that ConvertToFloat packs the real parts within the
  // existing block.
  EXPECT_EQ(a.mData, block);
  EXPECT_FALSE(a.mIsComplex);
  EXPECT_EQ(Floats(a), values);
}

TEST(ArrayTest, ComplexCopyIsTheCopyMadeComplex) {
  // 700 × 400 elements span several of the copy's blocks, the last one short.
  TArray real(700, 400);
  for (long i = 0; i < real.mCount; ++i) real.mData[i] = static_cast<float>((i * 7919) % 1013) - 500.5f;
  real.mStorageMode = kReciprocalSpaceStorage;
  real.mMean = 3.25;
  // The pattern's smallest value is -500.5, at i = 0. The mean set above is only a marker, not the
  // true average, so finding it in the copy proves it was carried over and not recomputed.
  real.mMin = -500.5f;
  TArray expected(real);
  expected.MakeComplex();
  const TArray copy = TArray::ComplexCopy(real);
  ASSERT_TRUE(copy.mIsComplex);
  EXPECT_EQ(copy.mWidth, 700);
  EXPECT_EQ(copy.mHeight, 400);
  EXPECT_EQ(copy.mStorageMode, kReciprocalSpaceStorage);
  EXPECT_EQ(copy.mMean, 3.25);
  EXPECT_EQ(copy.mMin, -500.5f);
  EXPECT_EQ(Floats(copy), Floats(expected));
  // A complex source is copied as it is.
  EXPECT_EQ(Floats(TArray::ComplexCopy(expected)), Floats(expected));
}

TEST(ArrayTest, PhaseOnTheAxesAndThePositiveRange) {
  TArray a = ComplexArray(4, 1, {{0, 2}, {0, -2}, {0, 0}, {-1, 0}});
  // With false, phases keep their sign: (0, -2) gives -π/2, and a zero element gives 0.
  a.Phase(false);
  EXPECT_FALSE(a.mIsComplex);
  ExpectFloatsNear(a, {kPi / 2, -kPi / 2, 0, kPi}, 1e-6);

  // Every negative phase is wrapped by 2π, whatever the largest phase of the array.
  struct Case {
    std::complex<float> z;
    float phase;
  };
  // The last case is a rounding edge: its phase is about -1e-9, and adding 2π in float gives 2π
  // itself, outside the half-open range. The expected result is 0.
  const Case cases[] = {{{0, -1}, 3 * kPi / 2}, {{-1, -1}, 5 * kPi / 4}, {{1, 0}, 0},
                        {{std::cos(-0.5f), std::sin(-0.5f)}, 2 * kPi - 0.5f},
                        {{std::cos(1.0f), std::sin(1.0f)}, 1.0f}, {{1, -1e-9f}, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.z);
    TArray one = ComplexArray(1, 1, {c.z});
    one.Phase(true);
    EXPECT_NEAR(one.mData[0], c.phase, 1e-6);
    EXPECT_GE(one.mData[0], 0);
    EXPECT_LT(one.mData[0], 2 * std::numbers::pi);
  }

  // A real array has phase 0 throughout, even for the negative element, which does not become π.
  TArray real = RealArray(2, 1, {-3, 4});
  real.Phase(true);
  EXPECT_EQ(Floats(real), (std::vector<float>{0, 0}));
}

TEST(ArrayTest, PartsOfComplexAndRealArrays) {
  TArray a = ComplexArray(2, 1, {{3, 4}, {-1, 2}});
  TArray modulus(a);
  modulus.Modulus();
  ExpectFloatsNear(modulus, {5, std::sqrt(5.0f)}, 1e-6);
  EXPECT_EQ(Floats(Real(a)), (std::vector<float>{3, -1}));
  EXPECT_EQ(Floats(Imag(a)), (std::vector<float>{4, 2}));
  EXPECT_EQ(Floats(Intensity(a)), (std::vector<float>{25, 5}));
  // The modulus of a real array leaves it unchanged, sign included: -2 stays -2. Intensity does
  // square real values, as the end of this test shows.
  EXPECT_EQ(Floats(::Modulus(RealArray(2, 1, {-2, 3}))), (std::vector<float>{-2, 3}));
  EXPECT_EQ(Floats(::Phase(RealArray(2, 1, {-2, 3}))), (std::vector<float>{0, 0}));
  EXPECT_EQ(Floats(Imag(RealArray(2, 1, {-2, 3}))), (std::vector<float>{0, 0}));

  TArray imaginary(a);
  imaginary.ImaginaryPart(false);
  EXPECT_EQ(Floats(imaginary), (std::vector<float>{4, 2}));

  TArray real = RealArray(2, 1, {-2, 3});
  real.Modulus();
  real.RealPart(true);
  EXPECT_EQ(Floats(real), (std::vector<float>{-2, 3}));
  real.Intensity(false);
  EXPECT_EQ(Floats(real), (std::vector<float>{4, 9}));
}

TEST(ArrayTest, RealPartCentredMovesTheMiddleToTheOrigin) {
  TArray a(4, 2, kComplexArray);
  *a.GetRealHK(2, 1) = 7;
  a.RealPart(true);
  EXPECT_FALSE(a.mIsComplex);
  EXPECT_EQ(*a.GetDataHK(0, 0), 7);
}

TEST(ArrayTest, ShiftOrigin) {
  TArray a = RealArray(4, 1, {1, 2, 3, 4});
  // Element x of the result comes from x + shift, wrapping at the edge, so a shift of -1 brings
  // the last value, 4, to the front.
  a.ShiftOrigin(-1, 0);
  EXPECT_EQ(Floats(a), (std::vector<float>{4, 1, 2, 3}));
  // A half shift averages neighbours cyclically: (4 + 1) / 2 = 2.5 comes first and (3 + 4) / 2 =
  // 3.5 last.
  a.ShiftOrigin(0.5f, 0);
  EXPECT_EQ(Floats(a), (std::vector<float>{2.5f, 1.5f, 2.5f, 3.5f}));
  TArray b = RealArray(4, 2, {1, 2, 3, 4, 5, 6, 7, 8});
  // The shift is half of each dimension, so applying it twice restores the array.
  b.ShiftOrigin(2, 1);
  b.ShiftOrigin(2, 1);
  EXPECT_EQ(Floats(b), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(ArrayTest, PolarRemappingAndBack) {
  constexpr long kN = 32;
  // A point at radius 6 and angle 0 goes to row 0 and column 6 / (16/32) = 12, and back.
  TArray a(kN, kN);
  *a.GetDataHK(kN / 2 + 6, kN / 2) = 5;
  a.polar();
  EXPECT_EQ(*a.GetDataHK(12, 0), 5);
  a.rect();
  EXPECT_EQ(*a.GetDataHK(kN / 2 + 6, kN / 2), 5);
  // A point at radius 8 straight down (angle π/2) goes to row H/4.
  TArray b(kN, kN);
  *b.GetDataHK(kN / 2, kN / 2 + 8) = 1;
  b.polar();
  EXPECT_EQ(*b.GetDataHK(16, kN / 4), 1);

  // Complex elements go to (modulus, phase) and back.
  TArray z = ComplexArray(2, 1, {{3, 4}, {-1, -1}});
  // On a complex array the remapping works element by element and moves nothing: 3 + 4i becomes
  // modulus 5 and its phase. Phases stay signed here, hence -3π/4.
  z.polar();
  ExpectFloatsNear(z, {5, std::atan2(4.0f, 3.0f), std::sqrt(2.0f), -3 * kPi / 4}, 1e-6);
  z.rect();
  ExpectFloatsNear(z, {3, 4, -1, -1}, 1e-5);
  z.log_polar();
  EXPECT_NEAR(z.mData[0], std::log(5.0f), 1e-6);
  z.log_rect();
  ExpectFloatsNear(z, {3, 4, -1, -1}, 1e-5);
}

TEST(ArrayTest, LogPolarRemapping) {
  constexpr long kN = 32;
  // L = ln 32, so radius r goes to column ln r / (ln 32 / 32): radius 4 to column 12.8 → 13.
  TArray a(kN, kN);
  *a.GetDataHK(kN / 2 + 4, kN / 2) = 2;
  a.log_polar();
  EXPECT_EQ(*a.GetDataHK(13, 0), 2);
  a.log_rect();
  EXPECT_EQ(*a.GetDataHK(kN / 2 + 4, kN / 2), 2);
}

TEST(ArrayTest, AssertArrayAndMemAssert) {
  TArray* none = nullptr;
  EXPECT_FALSE(AssertArray(&none));
  const numeric::Rect nothing{0, 0, 0, 0};
  auto* empty = new TArray(RealArray(1, 1, {1}), &nothing);
  EXPECT_EQ(empty->mData, nullptr);
  // AssertArray takes the address of the pointer so that it can null it when the array holds no
  // data. The test therefore has only the full array to delete.
  EXPECT_FALSE(AssertArray(&empty));
  EXPECT_EQ(empty, nullptr);
  auto* full = new TArray(2, 2);
  EXPECT_TRUE(AssertArray(&full));
  delete full;

  MessageCapture capture;
  MemAssert(true, 10);
  // The count is in floats of 4 bytes, so 10 is reported as 40 bytes. The successful call before
  // it adds no message.
  MemAssert(false, 10);
  EXPECT_EQ(capture.Messages(), std::vector<std::string>{"Memory Failure: Failed to allocate 40 bytes"});
}

TEST(ArrayTest, OutOfMemoryThrowsAndLeavesTheArrayUnchanged) {
  TArray a = RealArray(2, 1, {1, 2});
  a.mMean = 1.5;
  // This asks for 2^60 elements, which cannot be allocated. The size, data and statistics must all
  // survive the throw.
  EXPECT_THROW(a.SetData(nullptr, 1L << 30, 1L << 30), TOutOfMemory);
  EXPECT_EQ(a.mWidth, 2);
  EXPECT_EQ(a.mCount, 2);
  EXPECT_EQ(Floats(a), (std::vector<float>{1, 2}));
  EXPECT_EQ(a.mMean, 1.5);
  // The element count, 2^70, does not fit in 64 bits. A wrapped product would be 0 and look like a
  // valid empty array, so the overflow has to be detected.
  EXPECT_THROW(TArray(1L << 40, 1L << 30), TOutOfMemory);
  try {
    TArray(1L << 62, 4);
  } catch (const TOutOfMemory& e) {
    EXPECT_STREQ(e.what(), "Out of Memory");
  }
}

TEST(ArrayTest, OperationsDoNotTouchTheCachedStatistics) {
  TArray a = RealArray(2, 1, {1, 2});
  a.mMean = 1.5;
  // The true mean is now 3, yet mMean stays 1.5: cached statistics remain stale until
  // ResetStatistics is called.
  a *= 2.0f;
  a.FFT();
  EXPECT_EQ(a.mMean, 1.5);
  a.ResetStatistics();
  EXPECT_EQ(a.mMean, -99999.0);
}

}  // namespace
