/*
 * Checks the colour table an image is shown with and the reading of single pixels as numbers. The
 * palette setters fill the image's table and note a palette kind; entry 0 is the white end and
 * entry 127 the black end, so inverting swaps the two ends. An indexed palette is only stored at
 * first and reaches the table in a second call. Pixel values are averaged over samples around a
 * position, and in a transform that position is the displayed one, with the zero frequency in the
 * middle.
 */
#include "ImageTestSupport.h"

#include "image/ImageDisplayHooks.h"
#include "image/TPalette.h"

#include <cmath>
#include <numbers>

using namespace image_test;
using platform::RGBColor;

TEST(ImagePalettes, GreyScaleRunsFromWhiteToBlack) {
  TImage image(4, 4);
  SetGrayScalePalette(&image);
  ASSERT_TRUE(image.mColorTable);
  const platform::ColorTable& t = *image.mColorTable;
  EXPECT_EQ(t.size(), 194u);
  EXPECT_EQ(t[0], (RGBColor{65535, 65535, 65535}));
  // The ramp falls evenly over 127 steps: 65535 · 63/127 = 32509.5, stored as 32509.
  EXPECT_EQ(t[64], (RGBColor{32509, 32509, 32509}));
  EXPECT_EQ(t[127], (RGBColor{0, 0, 0}));
  EXPECT_EQ(t[193], platform::kBlack);
  EXPECT_EQ(image.mPaletteKind, 1);
}

TEST(ImagePalettes, BlackBodyAndRainbowColours) {
  TImage image(4, 4);
  SetBlackBodyPalette(&image);
  const platform::ColorTable& t = *image.mColorTable;
  EXPECT_EQ(t[127], platform::kBlack);
  // From black upward the channels fill one after another: red is full at 85, green at 42, and
  // blue is still a little short of full at 0.
  EXPECT_EQ(t[85], (RGBColor{65535, 0, 0}));
  EXPECT_EQ(t[42], (RGBColor{65535, 65535, 0}));
  EXPECT_EQ(t[0], (RGBColor{65535, 65535, 63974}));
  EXPECT_EQ(image.mPaletteKind, 5);

  SetRainbowPalette(&image);
  const platform::ColorTable& r = *image.mColorTable;
  // Saturation and value 60000: the weakest channel is 60000 · (1 − 60000/65535) ≈ 5066.
  EXPECT_EQ(r[0].red, 60000);  // red at the white limit
  EXPECT_EQ(r[0].green, r[0].blue);
  EXPECT_NEAR(r[0].blue, 5066, 2);
  EXPECT_EQ(r[127].blue, 60000);  // blue at the black limit (hue 43348)
  // The hue lies just below pure blue, 43690, so green is slightly raised and red is the weakest
  // channel, equal to the one at the other end.
  EXPECT_EQ(r[127].red, r[0].blue);
  EXPECT_EQ(image.mPaletteKind, 6);
}

TEST(ImagePalettes, HsvConversionAtThePrimaries) {
  EXPECT_EQ(HSV2RGB(0, 65535, 65535), (RGBColor{65535, 0, 0}));
  // Hue runs over 65535 for the full circle, so the primaries lie a third apart: 21845 and 43690.
  EXPECT_EQ(HSV2RGB(21845, 65535, 65535), (RGBColor{0, 65535, 0}));
  EXPECT_EQ(HSV2RGB(43690, 65535, 65535), (RGBColor{0, 0, 65535}));
  // Without saturation the hue has no effect, and the value alone gives the grey.
  EXPECT_EQ(HSV2RGB(1234, 0, 30000), (RGBColor{30000, 30000, 30000}));
}

TEST(ImagePalettes, InvertingTwiceRestoresAndAnUnpalettedImageInvertsTheApplicationColours) {
  TImage image(4, 4);
  // The image has no table yet, so inverting starts from the application's colours and stores them
  // with k and 127 − k exchanged.
  image.InvertPalette();
  ASSERT_TRUE(image.mColorTable);
  EXPECT_EQ((*image.mColorTable)[127], AppColors()[0]);
  EXPECT_EQ((*image.mColorTable)[0], AppColors()[127]);
  SetBlackBodyPalette(&image);
  // A copy, not a reference, since inverting changes the table itself.
  const platform::ColorTable before = *image.mColorTable;
  InvertPalette(&image);
  // Without this check an inversion that did nothing would pass the last one.
  EXPECT_NE(*image.mColorTable, before);
  InvertPalette(&image);
  EXPECT_EQ(*image.mColorTable, before);
}

TEST(ImagePalettes, IndexedPaletteOf256ShowsItsEvenColours) {
  std::vector<RGBColor> colours(256);
  for (int i = 0; i < 256; ++i) colours[static_cast<std::size_t>(i)] = {std::uint16_t(i), 0, 0};
  TImage image(4, 4);
  image.SetIndexedPalette(colours.data(), 256);
  EXPECT_EQ(image.mPaletteKind, 2);
  EXPECT_FALSE(image.mColorTable);  // nothing shown yet
  image.ResetIndexedPalette();
  // Entry i takes colour 2i, so entry 127 shows colour 254 and the odd colours are skipped.
  for (int i = 0; i < 128; ++i) EXPECT_EQ((*image.mColorTable)[static_cast<std::size_t>(i)].red, 2 * i);
}

TEST(ImagePalettes, EmptyPaletteMakesTheTableAndRendersAgain) {
  TImage image = ImageOf(4, 4, [](long x, long) { return float(x); });
  image.CreateGWorld(true, false);
  // 200 lies above the 0 to 127 that rendering writes, so a pixel at or below 127 later proves a
  // new rendering.
  image.mOffscreen->mPixels.assign(image.mOffscreen->mPixels.size(), 200);
  image.SetPalette(nullptr, 0);
  EXPECT_EQ(*image.mColorTable, MakeImageColorTable());
  EXPECT_LE(image.mOffscreen->At(0, 0), 127);  // rendered again
}

TEST(ImagePixelReadout, RealAndComplexSamples) {
  TImage flat = ImageOf(8, 8, [](long, long) { return 2.0f; });
  EXPECT_FLOAT_EQ(flat.GetPixelReal(3.0f, 3.0f, 1), 2.0f);
  EXPECT_FLOAT_EQ(flat.GetPixelImag(3.0f, 3.0f, 1), 0.0f);
  // At the corner two of the five samples lie outside and count as 0.
  EXPECT_FLOAT_EQ(flat.GetPixelReal(0.0f, 0.0f, 1), 6.0f / 5.0f);
  // A negative radius has no samples and gives not-a-number, which is unequal even to itself and
  // so needs this test.
  EXPECT_TRUE(std::isnan(flat.GetPixelReal(3L, 3L, -1)));

  TImage ramp = ImageOf(8, 8, [](long x, long) { return float(x); });
  EXPECT_FLOAT_EQ(ramp.GetPixelReal(2.5f, 3.0f, 0), 2.5f);
  // Radius 2 takes 13 samples; those to the left and right cancel on the ramp, leaving the centre
  // value.
  EXPECT_FLOAT_EQ(ramp.GetPixelReal(4L, 4L, 2), 4.0f);  // 13 samples, symmetric

  TImage c = ComplexImage(8, 8, std::vector<std::complex<float>>(64, {1.0f, 1.0f}));
  EXPECT_FLOAT_EQ(c.GetPixelPhase(4, 4, 0), std::numbers::pi_v<float> / 4);
  EXPECT_FLOAT_EQ(c.GetPixelAmplitude(4, 4, 0), std::sqrt(2.0f));
}

TEST(ImagePixelReadout, TransformsAreReadAtTheirDisplayedPosition) {
  std::vector<std::complex<float>> values(64 * 64, {0.0f, 0.0f});
  values[0] = {7.0f, -3.0f};        // zero frequency
  values[1] = {5.0f, 0.0f};         // h = 1
  values[64 * 64 - 1] = {2.0f, 0};  // h = −1, k = −1
  // The last element is row 63, column 63, where −1 is stored on both axes.
  TImage image = ComplexImage(64, 64, values);
  image.mIsRealSpace = false;
  image.mData->mStorageMode = kReciprocalSpaceStorage;
  // Displayed position 32 = 64/2 is frequency 0, so 33 reads h = 1 and (31, 31) reads the last
  // element.
  EXPECT_FLOAT_EQ(image.GetPixelReal(32L, 32L, 0), 7.0f);
  EXPECT_FLOAT_EQ(image.GetPixelImag(32L, 32L, 0), -3.0f);
  // Transforms are not interpolated: a blend with the neighbours 5 and 0 would not give 7.
  EXPECT_FLOAT_EQ(image.GetPixelReal(32.2f, 31.9f, 0), 7.0f);  // rounded position
  EXPECT_FLOAT_EQ(image.GetPixelReal(33L, 32L, 0), 5.0f);
  EXPECT_FLOAT_EQ(image.GetPixelReal(31L, 31L, 0), 2.0f);
  // The amplitude is the root of 7² + 3² = 58.
  EXPECT_FLOAT_EQ(image.GetPixelAmplitude(32, 32, 0), std::sqrt(58.0f));
}
