// Raw pixel data of every type into an image, and the statistics pass.

#include "ImageTestSupport.h"

#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>

using namespace image_test;

namespace {

// The result holds one unused byte and then the raw bytes of the values in the machine's own byte
// order: three int16 values give 7 bytes, with data from index 1. Callers must therefore pass
// data() + 1.
template <typename T>
std::vector<unsigned char> Bytes(std::initializer_list<T> values) {
  std::vector<unsigned char> bytes(values.size() * sizeof(T) + 1);
  // One byte of offset: readers hand over buffers at any alignment.
  std::memcpy(bytes.data() + 1, std::data(values), values.size() * sizeof(T));
  return bytes;
}

}  // namespace

TEST(ImageData, SetDataConvertsEveryType) {
  // One conversion from raw bytes to the floats that a 3 × 1 image holds afterwards.
  struct Case {
    ImageDataType type;
    std::vector<unsigned char> bytes;  // after one byte of offset
    // Complex types store two floats per pixel, real part first, so three pixels give six entries
    // here.
    std::vector<float> expected;       // floats of the image after the call
    bool complex;
  };
  // The values sit where a conversion can go wrong. Byte 128 read as signed is −128 and 255 is −1.
  // 16777217 is 2^24 + 1, which a float cannot hold, so it becomes 16777216. The double −1e300
  // lies beyond the float range and becomes −infinity. Pure red gives 0.3 · 255 = 76.5 and pure
  // blue 0.11 · 255 = 28.05.
  const std::vector<Case> cases{
      {ImageDataType::kSigned8, Bytes<std::uint8_t>({0, 128, 255}), {0, -128, -1}, false},
      {ImageDataType::kUnsigned8, Bytes<std::uint8_t>({0, 128, 255}), {0, 128, 255}, false},
      {ImageDataType::kSigned16, Bytes<std::int16_t>({-32768, 7, 32767}), {-32768, 7, 32767}, false},
      {ImageDataType::kUnsigned16, Bytes<std::uint16_t>({0, 40000, 65535}), {0, 40000, 65535}, false},
      {ImageDataType::kSigned32, Bytes<std::int32_t>({-5, 16777217, 0}), {-5, 16777216, 0}, false},
      // The full unsigned range, to the nearest float: 2^32 − 1 becomes 2^32.
      {ImageDataType::kUnsigned32, Bytes<std::uint32_t>({4294967295u, 1, 2}),
       {4294967296.0f, 1, 2}, false},
      {ImageDataType::kFloat32, Bytes<float>({1.5f, -2.25f, 3e30f}), {1.5f, -2.25f, 3e30f}, false},
      {ImageDataType::kFloat64, Bytes<double>({0.1, -1e300, 2}),
       {0.1f, -INFINITY, 2}, false},
      {ImageDataType::kComplex32, Bytes<float>({1, 2, 3, 4, 5, 6}), {1, 2, 3, 4, 5, 6}, true},
      {ImageDataType::kComplex64, Bytes<double>({1, -2, 0.5, 4, 5, 6}), {1, -2, 0.5, 4, 5, 6},
       true},
      // Colour pixels: a skipped byte, then red, green, blue.
      {ImageDataType::kRGB32, Bytes<std::uint8_t>({0, 100, 200, 50, 9, 255, 0, 0, 0, 0, 0, 255}),
       {0.3f * 100 + 0.59f * 200 + 0.11f * 50, 76.5f, 28.05f}, false},
      // Signed 16-bit pairs are the readers' to convert: the pixels stay.
      {ImageDataType::kComplexSigned16, Bytes<std::int16_t>({1, 2, 3, 4, 5, 6}), {7, 7, 7}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    // The sevens occur in no converted result, so a type that leaves the pixels alone shows up as
    // 7, 7, 7.
    TImage image = RealImage(3, 1, {7, 7, 7});
    image.SetData(c.bytes.data() + 1, c.type);
    // The complex flag is kept twice, in the image and in its array, and the two must agree after
    // each call.
    EXPECT_EQ(image.mIsComplex, c.complex);
    EXPECT_EQ(image.mData->mIsComplex, c.complex);
    const std::vector<float> values = Floats(image);
    // A wrong count ends the test here, before the loop could index past the end of the expected
    // values.
    ASSERT_EQ(values.size(), c.expected.size());
    for (std::size_t i = 0; i < values.size(); ++i)
      EXPECT_FLOAT_EQ(values[i], c.expected[i]) << "float " << i;
  }
}

TEST(ImageData, SetDataSwitchesBetweenRealAndComplex) {
  // The image starts with four floats. After real data arrives only two may remain, with no trace
  // of the imaginary nines.
  TImage image = ComplexImage(2, 1, {{1, 9}, {2, 9}});
  const std::array<float, 2> values{5, 6};
  image.SetData(values.data(), ImageDataType::kFloat32);
  EXPECT_FALSE(image.mIsComplex);
  EXPECT_EQ(Floats(image), (std::vector<float>{5, 6}));
}

TEST(ImageData, TypesWithoutConversionStillRecomputeTheStatistics) {
  TImage image = RealImage(2, 1, {1, 3});
  image.Pixels()[1] = 5;  // changed behind the statistics' back
  // A null pointer will do here because this type has no bytes to read. The pixels stay 1 and 5,
  // and the mean moves from 2 to (1 + 5) / 2 = 3.
  image.SetData(nullptr, ImageDataType::kNoDataType);
  EXPECT_EQ(Floats(image), (std::vector<float>{1, 5}));
  EXPECT_DOUBLE_EQ(image.mMean, 3.0);
  EXPECT_EQ(image.mMaximum, 5);
}

TEST(ImageData, MainConstructorLeavesColourPixelsZero) {
  const std::array<std::uint8_t, 4> rgb{0, 100, 200, 50};
  // The constructor treats this type differently from SetData, which would turn the same four
  // bytes into 30 + 118 + 5.5 = 153.5.
  const TImage image(1, 1, rgb.data(), 90, ImageDataType::kRGB32);
  EXPECT_EQ(image.Pixels()[0], 0);
}

TEST(ImageData, StatisticsOfRealAndComplexPixels) {
  TImage real = RealImage(2, 2, {1, 2, 3, 4});
  EXPECT_DOUBLE_EQ(real.mMean, 2.5);
  // The squared deviations 2.25 + 0.25 + 0.25 + 2.25 sum to 5 and are divided by the pixel count
  // 4, not by 3, which gives the variance 1.25.
  EXPECT_NEAR(real.mStandardDeviation, std::sqrt(1.25), 1e-7);
  EXPECT_EQ(real.mMinimum, 1);
  EXPECT_EQ(real.mMaximum, 4);
  // The array's cache holds the same values.
  EXPECT_DOUBLE_EQ(real.mData->mMean, 2.5);
  EXPECT_EQ(real.mData->mMin, 1);
  EXPECT_EQ(real.mData->mMax, 4);
  EXPECT_NEAR(real.mData->mStdDev, std::sqrt(1.25), 1e-7);

  // Complex statistics are taken over the moduli: |3 + 4i| = 5 is mean, minimum and maximum at
  // once.
  const TImage complex = ComplexImage(1, 1, {{3, 4}});
  EXPECT_DOUBLE_EQ(complex.mMean, 5);
  EXPECT_DOUBLE_EQ(complex.mStandardDeviation, 0);
  EXPECT_EQ(complex.mMinimum, 5);
  EXPECT_EQ(complex.mMaximum, 5);

  // 7 × 3 pixels taken four at a time and one alone: moduli of whole-number triangles.
  const std::complex<float> sides[] = {{3, 4}, {-5, 12}, {8, -15}, {-7, -24}, {20, 21}, {0, 9}, {-6, 0}};
  // Entry i is the modulus of sides[i], so the two tables must be changed together.
  const float moduli[] = {5, 13, 17, 25, 29, 9, 6};
  std::vector<std::complex<float>> values;
  double sum = 0, squares = 0;
  for (long i = 0; i < 21; ++i) {
    // Since 3 and 7 share no factor, i · 3 mod 7 visits all seven entries in the order 0, 3, 6, 2,
    // 5, 1, 4. Over 21 pixels each value comes up three times, at changing places within the
    // groups of four.
    values.push_back(sides[(i * 3) % 7]);
    sum += moduli[(i * 3) % 7];
  }
  // This needs a loop of its own because the mean is known only once the sum is complete.
  for (long i = 0; i < 21; ++i) squares += std::pow(moduli[(i * 3) % 7] - sum / 21, 2);
  const TImage many = ComplexImage(7, 3, values);
  // The moduli are whole numbers and add up without rounding to 3 · 104 = 312, which is why the
  // tolerance on the mean can be so tight.
  EXPECT_NEAR(many.mMean, sum / 21, 1e-12);
  EXPECT_NEAR(many.mStandardDeviation, std::sqrt(squares / 21), 1e-5);
  EXPECT_EQ(many.mMinimum, 5);
  EXPECT_EQ(many.mMaximum, 29);
}

TEST(ImageData, StatisticsOfAnEmptyImage) {
  TImage image(0L, 0L);
  image.SetMeanAndStandardDeviation();
  // With no pixels the extremes keep their starting values, so the minimum is above the maximum,
  // and the mean is 0 rather than the result of a division by zero.
  EXPECT_EQ(image.mMinimum, 1.0e30f);
  EXPECT_EQ(image.mMaximum, -1.0e30f);
  EXPECT_EQ(image.mMean, 0);
  EXPECT_EQ(image.mStandardDeviation, 0);
}

TEST(ImageData, ZeroMeanIsClearedOnlyByANonZeroMean) {
  TImage image = RealImage(2, 1, {-1, 1});
  // The flag is set by hand. Pixels −1 and 1 average 0 and leave it standing; 0 and 1 average 0.5
  // and clear it.
  image.mZeroMean = true;
  image.SetMeanAndStandardDeviation();
  EXPECT_TRUE(image.mZeroMean);
  image.Pixels()[0] = 0;
  image.SetMeanAndStandardDeviation();
  EXPECT_FALSE(image.mZeroMean);
}

TEST(ImageData, RawTypeTable) {
  EXPECT_EQ(gRawDataTypes[0], "Integer 1 Bytes Signed");
  EXPECT_EQ(gRawDataTypes[9], "Complex 16 Bytes");
  // A complex pixel of this type is two 8-byte doubles. A colour pixel counts its skipped byte,
  // and the type without data has size 0.
  EXPECT_EQ(BytesPerPixel(ImageDataType::kComplex64), 16);
  EXPECT_EQ(BytesPerPixel(ImageDataType::kRGB32), 4);
  EXPECT_EQ(BytesPerPixel(ImageDataType::kNoDataType), 0);
}
