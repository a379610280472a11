// Padding placements, binning sums, extraction and smoothing against direct computation.

#include "ImageTestSupport.h"

#include <array>

using namespace image_test;

TEST(ImagePadding, PowersOfTwo) {
  TImage square(64, 64);
  // Both sides are already powers of two, so nothing is resized and the size flag stays unset.
  square.PadToPowersOf2();
  EXPECT_EQ(square.mWidth, 64);
  EXPECT_FALSE(square.mSizeChanged);

  TImage image = ImageOf(100, 60, [](long x, long y) { return float(x + y); });
  // Taken before padding because the border is filled with this mean, 79, and the padded array is
  // a different set of values.
  const double mean = image.mMean;  // 49.5 + 29.5
  image.mXScale = 0.5f;
  // The result is square: 60 alone would fit in 64, but both sides grow to the 128 that the width
  // needs.
  image.PadToPowersOf2();
  ASSERT_EQ(image.mWidth, 128);
  ASSERT_EQ(image.mHeight, 128);
  EXPECT_TRUE(image.mSizeChanged);
  EXPECT_EQ(image.PhysicalWidth(), 64);  // 128 pixels of 0.5
  EXPECT_EQ(image.PhysicalHeight(), 128);
  for (long y = 0; y < 128; ++y)
    for (long x = 0; x < 128; ++x) {
      // The old pixels are centred: (128 − 100)/2 = 14 columns and (128 − 60)/2 = 34 rows come
      // before them, so they end at column 113 and row 93.
      const bool inside = x >= 14 && x <= 113 && y >= 34 && y <= 93;
      ASSERT_FLOAT_EQ(At(image, x, y), inside ? float((x - 14) + (y - 34)) : float(mean))
          << x << "," << y;
    }

  TImage complex(100, 60, nullptr, 90, ImageDataType::kComplex32);
  *complex.mData = Cmplx{1, 1};
  complex.PadToPowersOf2();
  // A complex image gets a border of zero, not of its mean; the old data again starts at (14, 34).
  EXPECT_EQ(ComplexAt(complex, 0, 0), std::complex<float>(0, 0));
  EXPECT_EQ(ComplexAt(complex, 14, 34), std::complex<float>(1, 1));
}

TEST(ImagePadding, PowersOfTwoKeepsFrequencies) {
  TImage transform(6, 6, nullptr, 90, ImageDataType::kComplex32);
  for (long k = -2; k <= 3; ++k)
    for (long h = -2; h <= 3; ++h) transform.mData->GetRealHK(h, k)[0] = float(10 * h + k);
  transform.mData->mStorageMode = kReciprocalSpaceStorage;
  transform.mIsRealSpace = false;
  transform.PadToPowersOf2();
  ASSERT_EQ(transform.mWidth, 8);
  // Each value must stay at its signed frequency, not at its index: −1 moves from index 5 of 6 to
  // index 7 of 8. Centring the array like a picture would mix the frequencies up.
  for (long k = -2; k <= 3; ++k)
    for (long h = -2; h <= 3; ++h) EXPECT_EQ(transform.mData->GetRealHK(h, k)[0], float(10 * h + k));
  EXPECT_EQ(transform.mData->GetRealHK(4, 0)[0], 0);
}

TEST(ImagePadding, PlacementsOfPadWithConstant) {
  struct Case {
    PaddingOption option;
    long dx, dy;
  };
  // The spare room is 8 − 4 = 4 columns and 6 − 4 = 2 rows. Centring puts half of it before the
  // image; right and bottom put all of it there.
  const std::array<Case, 5> cases{{{PaddingOption::kPadCentred, 2, 1},
                                   {PaddingOption::kPadTopLeft, 0, 0},
                                   {PaddingOption::kPadTopRight, 4, 0},
                                   {PaddingOption::kPadBottomLeft, 0, 2},
                                   {PaddingOption::kPadBottomRight, 4, 2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.option));
    TImage image = ImageOf(4, 4, [](long x, long y) { return float(x + 4 * y); });
    // The last two arguments are the real and imaginary fill. The image is real, so the 9 must not
    // show up anywhere.
    image.PadWithConstant(8, 6, c.option, 5, 9);
    ASSERT_EQ(image.mWidth, 8);
    ASSERT_EQ(image.mHeight, 6);
    EXPECT_TRUE(image.mSizeChanged);
    EXPECT_EQ(image.PhysicalWidth(), 8);
    EXPECT_EQ(image.mObjectRect, platform::MakeRect(0, 0, 8, 6));
    // The fill changes the values, so the old statistics are marked as not computed instead of
    // being kept.
    EXPECT_TRUE(StatisticsNotComputed(*image.mData));
    for (long y = 0; y < 6; ++y)
      for (long x = 0; x < 8; ++x) {
        const bool inside = x >= c.dx && x < c.dx + 4 && y >= c.dy && y < c.dy + 4;
        EXPECT_EQ(At(image, x, y), inside ? float((x - c.dx) + 4 * (y - c.dy)) : 5.0f);
      }
  }
}

TEST(ImagePadding, ComplexFillAndRefusals) {
  TImage complex(2, 2, nullptr, 90, ImageDataType::kComplex32);
  complex.PadWithConstant(4, 4, PaddingOption::kPadTopLeft, 1, 2);
  EXPECT_EQ(ComplexAt(complex, 3, 3), std::complex<float>(1, 2));
  EXPECT_EQ(ComplexAt(complex, 0, 0), std::complex<float>(0, 0));

  MessageCapture capture;
  TImage image = RealImage(4, 4, std::vector<float>(16, 1));
  // One side that is too small is enough for a refusal, although 8 rows would do. A refusal leaves
  // the image as it was and reports one message.
  image.PadWithConstant(3, 8, PaddingOption::kPadCentred, 0, 0);
  image.PadWithConstant(8, 8, static_cast<PaddingOption>(7), 0, 0);
  EXPECT_EQ(image.mWidth, 4);
  EXPECT_EQ(Floats(image), std::vector<float>(16, 1));
  EXPECT_EQ(capture.Messages().size(), 2u);
}

TEST(ImagePadding, BinningSumsBlocks) {
  TImage image = ImageOf(5, 5, [](long x, long y) { return float(x + 10 * y); });
  image.mXScale = 0.5f;
  image.mYScale = 0.25f;
  image.mCalibrationUnit = CalibrationUnit::kNanometre;
  image.mSignedMap = true;
  // 5/2 leaves two whole blocks per side, so row 4 and column 4 are dropped. Blocks are summed,
  // not averaged: the first is 0 + 1 + 10 + 11 = 22.
  const auto binned = image.bin(2);
  ASSERT_NE(binned, nullptr);
  ASSERT_EQ(binned->mWidth, 2);
  ASSERT_EQ(binned->mHeight, 2);
  for (long y = 0; y < 2; ++y)
    for (long x = 0; x < 2; ++x) {
      float sum = 0;
      for (long j = 0; j < 2; ++j)
        for (long i = 0; i < 2; ++i) sum += At(image, 2 * x + i, 2 * y + j);
      EXPECT_EQ(At(*binned, x, y), sum);
    }
  // A binned pixel covers two old ones, so the scales double, and two pixels of 1.0 give the
  // physical width of 2.0.
  EXPECT_EQ(binned->mXScale, 1.0f);
  EXPECT_EQ(binned->mYScale, 0.5f);
  EXPECT_EQ(binned->PhysicalWidth(), 2.0f);
  EXPECT_EQ(binned->mXUnit, "nm");
  EXPECT_TRUE(binned->mSignedMap);
  EXPECT_EQ(image.mWidth, 5);  // the source is unchanged

  const TImage complex = ComplexImage(2, 2, {{1, 2}, {3, 4}, {5, 6}, {7, 8}});
  const auto one = complex.bin(2);
  // The parts are added separately: 1 + 3 + 5 + 7 = 16 and 2 + 4 + 6 + 8 = 20.
  EXPECT_EQ(ComplexAt(*one, 0, 0), std::complex<float>(16, 20));

  MessageCapture capture;
  // A factor of 0 and a factor above the 5 pixels of a side are refused, with a null result and a
  // message for each.
  EXPECT_EQ(image.bin(0), nullptr);
  EXPECT_EQ(image.bin(6), nullptr);
  EXPECT_EQ(capture.Messages().size(), 2u);
}

TEST(ImagePadding, ExtractInterpolates) {
  const TImage image = ImageOf(32, 32, [](long x, long y) { return float(x * x + 100 * y); });
  const auto piece = image.Extract(10.5f, 10.5f, 4, 4);
  ASSERT_NE(piece, nullptr);
  EXPECT_EQ(piece->mWidth, 4);
  // Starts at (8.5, 8.5): each value is the mean of a 2 × 2 block.
  for (long k = 0; k < 4; ++k)
    for (long l = 0; l < 4; ++l) {
      const long x = 8 + l;
      const long y = 8 + k;
      const float mean = (At(image, x, y) + At(image, x + 1, y) + At(image, x, y + 1) +
                          At(image, x + 1, y + 1)) / 4;
      // The first value is (64 + 81)/2 + 850 = 922.5. The square of 8.5 is 72.25, not 72.5, so the
      // curved ramp tells linear interpolation from other ways of reading between pixels.
      EXPECT_FLOAT_EQ(At(*piece, l, k), mean);
    }
  EXPECT_EQ(piece->mXUnit, "Pixels");
  EXPECT_EQ(image.Extract(1, 10, 4, 4), nullptr);    // x0 = −1
  EXPECT_EQ(image.Extract(29.5f, 10, 4, 4), nullptr);  // reaches column 31.5
  // Starts at 29 − 2 = 27 and reaches 27 + 4 = 31, the last column, so this is the limit that is
  // still accepted.
  EXPECT_NE(image.Extract(29, 10, 4, 4), nullptr);

  MessageCapture capture;
  EXPECT_EQ(image.Extract(10, 10, 0, 4), nullptr);
  // Not-a-number fails ordinary range comparisons, whichever way round they are written, so it has
  // to be caught on its own.
  EXPECT_EQ(image.Extract(std::nanf(""), 10, 4, 4), nullptr);
  EXPECT_EQ(capture.Messages().size(), 2u);
}

TEST(ImagePadding, SmoothUsesTheDiagonals) {
  TImage image = ImageOf(11, 11, [](long x, long y) { return x == 5 && y == 5 ? 1.0f : 0.0f; });
  image.Smooth();
  // The centre counts twice and the four diagonal neighbours once, which gives the divisor 6. The
  // sums need the values from before smoothing: a 1/6 already written to (4, 4) would raise this
  // result.
  EXPECT_FLOAT_EQ(At(image, 5, 5), 2.0f / 6);
  EXPECT_FLOAT_EQ(At(image, 4, 4), 1.0f / 6);
  EXPECT_FLOAT_EQ(At(image, 6, 4), 1.0f / 6);
  EXPECT_EQ(At(image, 5, 4), 0);
  EXPECT_EQ(At(image, 4, 5), 0);

  // Corners divide by 3, edges by 4.
  TImage ones = ImageOf(3, 3, [](long x, long y) { return float(x + 3 * y); });
  ones.Smooth();
  EXPECT_FLOAT_EQ(At(ones, 0, 0), (2 * 0 + 4) / 3.0f);
  // The two diagonals of this edge pixel are 3 and 5, so the result is (2 + 3 + 5)/4 = 2.5.
  EXPECT_FLOAT_EQ(At(ones, 1, 0), (2 * 1 + 3 + 5) / 4.0f);

  TImage row = RealImage(3, 1, {1, 5, 2});
  // A single row has no diagonal neighbours, and it is left unchanged.
  row.Smooth();
  EXPECT_EQ(Floats(row), (std::vector<float>{1, 5, 2}));
}
