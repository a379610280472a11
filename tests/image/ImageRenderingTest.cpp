#include "ImageTestSupport.h"

#include "image/TDisplaySettings.h"

#include "numeric/Rounding.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <numeric>

using namespace image_test;

namespace {

// The grey level a pixel byte stands for under the neutral table (lut[k] = 127 − k).
int Grey(const TImage& image, int x, int y) { return 127 - image.mOffscreen->At(x, y); }

int HistogramTotal(const TImage& image) {
  return std::accumulate(image.mDisplayHistogram.begin(), image.mDisplayHistogram.end(), 0);
}

}  // namespace

TEST(ImageRendering, CrossHairAndEntireImageSurveysChooseTheirLimits) {
  // The cross-hair of a 2 × 2 image is row 1 and column 1: values 1, 2 and 3.
  TImage image = RealImage(2, 2, {0, 1, 2, 3});
  image.CreateGWorld(true, false);
  EXPECT_FLOAT_EQ(image.mBlackLimit, 1.0f);
  EXPECT_FLOAT_EQ(image.mWhiteLimit, 3.0f);
  EXPECT_EQ(Grey(image, 0, 0), 0);    // below the black limit
  EXPECT_EQ(Grey(image, 1, 0), 0);    // the black limit
  EXPECT_EQ(Grey(image, 0, 1), 64);   // near(127 · 0.5)
  EXPECT_EQ(Grey(image, 1, 1), 127);  // the white limit

  TImage entire = RealImage(2, 2, {0, 1, 2, 3});
  entire.SetSurveyMode(SurveyMode::kEntireImage);
  entire.CreateGWorld(true, false);
  EXPECT_FLOAT_EQ(entire.mBlackLimit, 0.0f);
  EXPECT_FLOAT_EQ(entire.mWhiteLimit, 3.0f);
  EXPECT_EQ(Grey(entire, 1, 0), 42);  // near(127/3)
}

TEST(ImageRendering, FlatCrossHairSwitchesToTheEntireImage) {
  // Row 2 and column 2 hold 5; the rest varies.
  TImage image = ImageOf(5, 5, [](long x, long y) { return x == 2 || y == 2 ? 5.0f : float(x + y); });
  image.CreateGWorld(true, false);
  EXPECT_EQ(image.mSurveyMode, SurveyMode::kEntireImage);
  EXPECT_FLOAT_EQ(image.mBlackLimit, 0.0f);
  EXPECT_FLOAT_EQ(image.mWhiteLimit, 8.0f);
}

TEST(ImageRendering, FlatImagesHaveOneGreyAndNoDivisionByZero) {
  for (const bool signedMap : {false, true}) {
    TImage image = ImageOf(4, 3, [](long, long) { return 7.0f; });
    image.mSignedMap = signedMap;
    image.CreateGWorld(true, false);
    const int expected = image.mLut[signedMap ? 127 : 0];
    for (std::uint8_t byte : image.mOffscreen->mPixels) EXPECT_EQ(byte, expected);
    EXPECT_EQ(image.mDisplayHistogram[0], 12);
  }
  // A flat transform (all zero) renders as flat too, rather than dividing by its zero range.
  TImage transform = ImageOf(4, 4, [](long, long) { return 0.0f; });
  transform.mIsRealSpace = false;
  transform.mData->mStorageMode = kReciprocalSpaceStorage;
  transform.CreateGWorld(true, false);
  for (std::uint8_t byte : transform.mOffscreen->mPixels) EXPECT_EQ(byte, transform.mLut[0]);
  EXPECT_EQ(HistogramTotal(transform), 16);
}

TEST(ImageRendering, HistogramCountsOneRenderingOnly) {
  TImage image = ImageOf(8, 8, [](long x, long y) { return float(x * y); });
  image.CreateGWorld(true, false);
  const auto first = image.mDisplayHistogram;
  EXPECT_EQ(HistogramTotal(image), 64);
  image.DisposePicture();
  image.CreateGWorld(true, false);
  EXPECT_EQ(image.mDisplayHistogram, first);
}

TEST(ImageRendering, LogarithmicDisplayAndItsAutomaticSwitch) {
  // Values −5 … 10: shown as ln(v + 6), so the black limit of the entire image is ln 1 = 0.
  TImage image = ImageOf(16, 1, [](long x, long) { return float(x) - 5.0f; });
  image.mLogDisplay = true;
  image.CreateGWorld(true, false);
  ASSERT_TRUE(image.mOwnsDisplayArray);
  for (long x = 0; x < 16; ++x)
    EXPECT_NEAR(image.mDisplayArray->mData[x], std::log(float(x) + 1.0f), 1e-5f);

  TImage huge = ImageOf(4, 4, [](long x, long) { return x == 3 ? 2.0e6f : 1.0f; });
  huge.CreateGWorld(true, true);
  EXPECT_TRUE(huge.mLogDisplay);
  // A smaller range later does not switch it off.
  huge.mData->mData[3] = 1.0f;
  huge.DisposePicture();
  huge.CreateGWorld(true, true);
  EXPECT_TRUE(huge.mLogDisplay);
}

TEST(ImageRendering, TransformShowsItsZeroFrequencyAtTheCentre) {
  // A complex transform in Fourier order with a single bright element at (0, 0), shown as
  // ln(1 + |F|²).
  const long n = 8;
  std::vector<std::complex<float>> values(n * n, {0.5f, 0.0f});
  values[0] = {10.0f, 0.0f};
  values[1] = {2.0f, 0.0f};
  TImage image = ComplexImage(n, n, values);
  image.mIsRealSpace = false;
  image.mData->mStorageMode = kReciprocalSpaceStorage;
  image.mComplexDisplay = ComplexDisplay::kIntensity;
  image.mLogDisplay = true;
  image.CreateGWorld(true, false);
  EXPECT_NEAR(image.mDisplayArray->mData[0], std::log(101.0f), 1e-5f);
  // Black at the least value (the mean less three spreads lies below it), white at the largest
  // apart from the zero frequency: (1, 0).
  EXPECT_NEAR(image.mBlackLimit, std::log(1.25f), 1e-5f);
  EXPECT_NEAR(image.mWhiteLimit, std::log(5.0f), 1e-5f);
  EXPECT_EQ(Grey(image, 4, 4), 127);  // (0, 0) at the centre, above the white limit
  EXPECT_EQ(Grey(image, 5, 4), 127);  // (1, 0) to its right
  EXPECT_EQ(Grey(image, 0, 0), 0);    // (−4, −4)
}

TEST(ImageRendering, TransformSurveyOfManyRowsTakesTheWholeImageBesideItsZeroFrequency) {
  // 70 × 150 (several blocks of rows): limits from the values shown, ln(1 + |F|²), summed here
  // over the whole image; values of at most 0.01 are left out of the mean and the spread, and the
  // largest value skips the zero frequency at (0, 0) only.
  const long w = 70, h = 150;
  std::vector<std::complex<float>> values(w * h);
  for (long i = 0; i < w * h; ++i) values[i] = {float((i * 37) % 23) * 0.1f, float(i % 5) * 0.05f};
  values[0] = {50.0f, 0.0f};              // larger than anything else
  values[36 + 75 * w] = {20.0f, 0.0f};    // the largest that counts
  values[3 + 7 * w] = {0.0f, 0.0f};       // ln 1 = 0: left out of the mean
  TImage image = ComplexImage(w, h, values);
  image.mIsRealSpace = false;
  image.mData->mStorageMode = kReciprocalSpaceStorage;
  image.mComplexDisplay = ComplexDisplay::kIntensity;
  image.mLogDisplay = true;
  image.CreateGWorld(true, false);
  double sum = 0, squares = 0;
  long count = 0;
  float least = 1e25f;
  for (const std::complex<float> z : values) {
    const double v = std::log(double(z.real()) * z.real() + double(z.imag()) * z.imag() + 1.0);
    least = std::min(least, float(v));
    if (!(v > 0.01)) continue;
    sum += v;
    squares += v * v;
    ++count;
  }
  const double mean = sum / double(count), spread = std::sqrt(squares / double(count) - mean * mean);
  const float largest = std::log(401.0f);
  EXPECT_NEAR(image.mDisplayRange[0], std::max(double(least), mean - 3 * spread), 1e-5);
  EXPECT_FLOAT_EQ(image.mDisplayRange[1], largest);
  EXPECT_NEAR(image.mDisplayRange[2], mean + 0.2 * (largest - mean), 1e-5);
  EXPECT_FLOAT_EQ(image.mDisplayRange[3], largest);
  EXPECT_FLOAT_EQ(image.mMinimum, least);
  EXPECT_FLOAT_EQ(image.mMaximum, largest);
  EXPECT_EQ(least, 0.0f);
  EXPECT_FLOAT_EQ(image.mBlackLimit, image.mDisplayRange[0]);
}

TEST(ImageRendering, ObliqueCellFillsItsParallelogram) {
  TImage image = ImageOf(100, 100, [](long x, long) { return float(x % 10); });
  image.mGamma = 60.0f;
  image.CreateGWorld(true, false);
  EXPECT_EQ(image.mOffscreen->mWidth, 150);
  EXPECT_EQ(image.mOffscreen->mHeight, 87);
  // The top-right and bottom-left corners lie outside the cell: they hold the maximum, shown
  // at the white end.
  EXPECT_EQ(Grey(image, 149, 0), 127);
  EXPECT_EQ(Grey(image, 0, 86), 127);
  // The first pixel is the cell's first pixel.
  EXPECT_EQ(Grey(image, 0, 0), 0);
}

TEST(ImageRendering, FixedLimitsSurviveTheSurvey) {
  TImage image = ImageOf(6, 1, [](long x, long) { return float(x); });
  image.SetBlackAndWhiteLimits(2, 4);
  image.CreateGWorld(true, false);
  EXPECT_FLOAT_EQ(image.mBlackLimit, 2.0f);
  EXPECT_FLOAT_EQ(image.mWhiteLimit, 4.0f);
  const std::vector<int> expected{0, 0, 0, 64, 127, 127};
  for (int x = 0; x < 6; ++x) EXPECT_EQ(Grey(image, x, 0), expected[static_cast<std::size_t>(x)]);
}

TEST(ImageRendering, BrightnessOutsideItsRangeStaysInsideTheTable) {
  for (const float brightness : {-0.5f, 1.7f}) {
    for (const float contrast : {0.0f, 2.0f, -1.0f}) {
      TImage image = ImageOf(16, 16, [](long x, long y) { return float(x + 3 * y); });
      image.mContrast = contrast;
      image.mBrightness = brightness;
      image.CreateGWorld(true, false);
      for (std::uint8_t byte : image.mOffscreen->mPixels) EXPECT_LE(byte, 127);
      EXPECT_EQ(HistogramTotal(image), 256);
    }
  }
}

TEST(ImageRendering, SimulationSettingsGiveLimitsAndReceiveSurveyedOnes) {
  TDisplaySettings settings;
  settings.mAutomaticLimits = 0;
  settings.mBlackLimit = 1;
  settings.mWhiteLimit = 2;
  settings.mContrast = -1;
  TImage image = ImageOf(3, 1, [](long x, long) { return float(x); });
  image.mDisplaySettings = &settings;
  image.CreateGWorld(true, false);
  EXPECT_TRUE(image.mFixedLimits);
  EXPECT_FLOAT_EQ(image.mWhiteLimit, 2.0f);
  EXPECT_EQ(image.mLut[0], 0);  // inverted table

  TDisplaySettings automatic;
  TImage other = ImageOf(3, 3, [](long x, long y) { return float(x + y); });
  other.mDisplaySettings = &automatic;
  other.CreateGWorld(true, false);
  EXPECT_FLOAT_EQ(automatic.mBlackLimit, other.mBlackLimit);
  EXPECT_FLOAT_EQ(automatic.mWhiteLimit, other.mWhiteLimit);
}

TEST(ImageRendering, UpdateFollowsTheArraySizeAndRendersAgain) {
  TImage image = ImageOf(4, 4, [](long x, long) { return float(x); });
  image.Update(true);
  EXPECT_FALSE(image.HasPicture());  // never shown: nothing rendered
  image.CreateGWorld(true, false);
  image.mData = std::make_unique<TArray>(6, 2, kRealArray);
  image.Update(true);
  EXPECT_TRUE(image.mSizeChanged);
  EXPECT_EQ(image.mObjectRect, platform::MakeRect(0, 0, 6, 2));
  EXPECT_EQ(image.mOffscreen->mWidth, 6);
}

TEST(LookupTable, RuleForContrastAndBrightnessPairs) {
  struct TCase {
    float contrast, brightness;
    int k, entry;
  };
  for (const TCase c : {TCase{1, 0.5f, 0, 127}, TCase{1, 0.5f, 127, 0}, TCase{0, 0.5f, 40, 127},
                        TCase{-1, 0.5f, 40, 40}, TCase{2, 0.5f, 32, 127}, TCase{2, 0.5f, 64, 63},
                        TCase{2, 0.5f, 100, 0}, TCase{1, 0.75f, 0, 64}}) {
    TImage image(2, 2);
    image.mContrast = c.contrast;
    image.mBrightness = c.brightness;
    image.GenerateLUT();
    EXPECT_EQ(image.mLut[static_cast<std::size_t>(c.k)], c.entry)
        << c.contrast << " " << c.brightness << " k=" << c.k;
  }
}

TEST(LookupTable, UpdateLUTRemapsAndCountsShownGreys) {
  TImage image = ImageOf(101, 1, [](long x, long) { return float(x); });
  image.CreateGWorld(true, false);
  image.UpdateLUT(1, 0.5f, 0, 100);
  for (int v = 0; v <= 100; ++v)
    EXPECT_EQ(image.mOffscreen->At(v, 0), 127 - numeric::near(127.0f * (float(v) / 100.0f))) << v;
  EXPECT_EQ(HistogramTotal(image), 101);

  image.UpdateLUT(0, 0.5f, 0, 1);  // a constant table: everything black, all in bin 0
  for (std::uint8_t byte : image.mOffscreen->mPixels) EXPECT_EQ(byte, 127);
  EXPECT_EQ(image.mDisplayHistogram[0], 101);

  image.UpdateLUT(-1, 0.5f, 0, 1);
  for (int k = 0; k < 128; ++k) EXPECT_EQ(image.mLut[static_cast<std::size_t>(k)], k);
}

TEST(LookupTable, ApplyLUTRepaintsWithoutCounting) {
  TImage image = ImageOf(4, 4, [](long x, long y) { return float(x + y); });
  image.CreateGWorld(true, false);
  const auto histogram = image.mDisplayHistogram;
  image.mLut.fill(5);
  image.ApplyLUT();
  for (std::uint8_t byte : image.mOffscreen->mPixels) EXPECT_EQ(byte, 5);
  EXPECT_EQ(image.mDisplayHistogram, histogram);
}

TEST(LookupTable, GrayScaleContrastScalesToTheLevels) {
  TImage image = ImageOf(5, 1, [](long x, long) { return float(2 * x + 1); });  // 1 3 5 7 9
  image.SetGrayScaleContrast(255);
  EXPECT_EQ(Floats(image), (std::vector<float>{0, 63.75f, 127.5f, 191.25f, 255}));

  TImage logImage = ImageOf(5, 1, [](long x, long) { return float(2 * x + 1); });
  logImage.mLogDisplay = true;
  logImage.SetGrayScaleContrast(255);  // values below the mean 5 become 0
  EXPECT_EQ(Floats(logImage), (std::vector<float>{0, 0, 0, 127.5f, 255}));

  TImage flat = ImageOf(3, 3, [](long, long) { return 4.0f; });
  flat.SetGrayScaleContrast(255);
  for (float v : Floats(flat)) EXPECT_EQ(v, 0.0f);
}

TEST(LookupTable, HistogramImageCountsValuesInBins) {
  TImage image = ImageOf(10, 1, [](long x, long) { return float(x); });
  std::unique_ptr<TImage> histogram = image.Histogram(10, 0, 9);
  ASSERT_NE(histogram, nullptr);
  EXPECT_EQ(histogram->mWidth, 11);
  std::vector<float> expected(11, 1.0f);
  expected[10] = 0;
  EXPECT_EQ(Floats(*histogram), expected);
  EXPECT_EQ(Floats(*image.Histogram(10, -1, -1)), expected);
}

TEST(LookupTable, ContrastAndBrightnessDrawStraightFromThePixels) {
  TImage image = ImageOf(3, 1, [](long x, long) { return float(x); });
  image.CreateGWorld(true, false);
  image.SetContrastAndBrightness(1, 0.5f);
  EXPECT_EQ(image.mOffscreen->At(0, 0), 127);
  EXPECT_EQ(image.mOffscreen->At(1, 0), 63);  // trunc(127 − 63.5)
  EXPECT_EQ(image.mOffscreen->At(2, 0), 0);
  EXPECT_FLOAT_EQ(image.mWhiteLimit, 2.0f);
}

TEST(ImageRendering, ObliqueTransformKeepsItsZeroFrequencyAtTheCentre) {
  // A transform of a 60° cell is sheared about its zero frequency; columns whose sheared source
  // falls outside the transform keep the black limit.
  TImage image = ImageOf(16, 16, [](long x, long y) { return x == 0 && y == 0 ? 100.0f : 1.0f + float((x + y) % 3); });
  image.mIsRealSpace = false;
  image.mData->mStorageMode = kReciprocalSpaceStorage;
  image.mGamma = 60.0f;
  image.SetBlackAndWhiteLimits(0, 100);
  image.CreateGWorld(true, false);
  EXPECT_EQ(image.mOffscreen->mWidth, 16);
  EXPECT_EQ(Grey(image, 8, 8), 127);
  // h = −8 reads u = −8/cos 30° < −8: outside, black.
  EXPECT_EQ(Grey(image, 0, 8), 0);
}

// Every pixel of a picture, whatever its width (the last columns of a row are mapped one by one),
// is the grey level of its value held to the limits: ⌊127 f + 0.5⌋ of f = (v − black)/(white −
// black) held to [0, 1], not a number as black; the histogram by value counts min(31, ⌊32 f⌋).
TEST(ImageRendering, EveryValueMapsToItsGreyLevelAndBinAtAnyWidth) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<float> special{nan, inf, -inf, -0.0f, 0.0f, 10.0f, 10.000001f, 9.999999f, 20.0f,
                                   19.99999f, 15.0f, 1e30f, -1e30f, 10.0f + 10.0f / 254.0f,
                                   10.0f + 10.0f * 0.5f / 127.0f, 10.0f + 10.0f * 31.0f / 32.0f, 12.5f};
  for (const long width : {1L, 3L, 4L, 7L, 17L, 33L}) {
    SCOPED_TRACE(width);
    TImage image = ImageOf(width, 3, [&](long x, long y) {
      const auto k = static_cast<std::size_t>(x + width * y);
      return k < special.size() ? special[k] : 10.0f + 0.37f * static_cast<float>(k % 29);
    });
    image.SetBlackAndWhiteLimits(10, 20);
    image.CreateGWorld(true, false);
    std::array<std::int32_t, 32> histogram{};
    for (long y = 0; y < 3; ++y)
      for (long x = 0; x < width; ++x) {
        float f = (image.Pixels()[x + width * y] - 10.0f) / 10.0f;
        f = f >= 0.0f ? f : 0.0f;
        f = f > 1.0f ? 1.0f : f;
        EXPECT_EQ(Grey(image, static_cast<int>(x), static_cast<int>(y)), static_cast<int>(127.0f * f + 0.5f)) << x << "," << y;
        ++histogram[static_cast<std::size_t>(std::min(31, static_cast<int>(32.0f * f)))];
      }
    EXPECT_EQ(image.mDisplayHistogram, histogram);
  }
}

namespace {

// FNV-1a over the bytes of what a render leaves behind: the picture, the histogram, the limits,
// the survey and the extremes.
class TRenderDigest {
public:
  void Add(const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) mHash = (mHash ^ p[i]) * 0x100000001b3ULL;
  }
  template <typename T>
  void Add(const T& value) {
    Add(&value, sizeof value);
  }
  std::uint64_t Value() const { return mHash; }

private:
  std::uint64_t mHash = 0xcbf29ce484222325ULL;
};

std::uint64_t RenderDigest(const TImage& image) {
  TRenderDigest digest;
  digest.Add(image.mOffscreen->mWidth);
  digest.Add(image.mOffscreen->mHeight);
  digest.Add(image.mOffscreen->mPixels.data(), image.mOffscreen->mPixels.size());
  digest.Add(image.mDisplayHistogram);
  digest.Add(image.mDisplayRange);
  for (const float v : {image.mBlackLimit, image.mWhiteLimit, image.mMinimum, image.mMaximum}) digest.Add(v);
  digest.Add(image.mSurveyMode);
  return digest.Value();
}

// Values that cover a range without a pattern the survey could lean on: a fixed congruential
// sequence scaled to [low, low + span).
std::vector<float> Scattered(long count, float low, float span, std::uint32_t seed) {
  std::vector<float> values(static_cast<std::size_t>(count));
  for (float& v : values) {
    seed = seed * 1664525u + 1013904223u;
    v = low + span * static_cast<float>(seed >> 8) / 16777216.0f;
  }
  return values;
}

TImage ScatteredReal(long w, long h, std::uint32_t seed) { return RealImage(w, h, Scattered(w * h, -3, 10, seed)); }

TImage ScatteredComplex(long w, long h, std::uint32_t seed, bool transform) {
  const std::vector<float> parts = Scattered(2 * w * h, -2, 5, seed);
  std::vector<std::complex<float>> values(static_cast<std::size_t>(w * h));
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = {parts[2 * i], parts[2 * i + 1]};
  if (transform) values[0] = {400.0f, 0.0f};  // a zero frequency that dwarfs the rest
  TImage image = ComplexImage(w, h, values);
  if (transform) {
    image.mIsRealSpace = false;
    image.mData->mStorageMode = kReciprocalSpaceStorage;
    image.mComplexDisplay = ComplexDisplay::kIntensity;
    image.mLogDisplay = true;
  }
  return image;
}

}  // namespace

// Every way of rendering ends in the same bytes, limits and survey as the digests recorded here
// (FNV-1a, RenderDigest): a change to how pictures are made that should leave them alone shows.
TEST(ImageRendering, RenderingModesGiveTheirRecordedPictures) {
  TDisplaySettings fixedSettings;
  fixedSettings.mAutomaticLimits = 0;
  fixedSettings.mBlackLimit = -1;
  fixedSettings.mWhiteLimit = 4;
  fixedSettings.mContrast = 1.5f;
  fixedSettings.mBrightness = 0.4f;
  TDisplaySettings automaticSettings;
  struct TCase {
    const char* name;
    std::function<TImage()> make;
    std::uint64_t digest;
  };
  const auto real = [](auto change) {
    return [change] {
      TImage image = ScatteredReal(37, 23, 7);
      change(image);
      return image;
    };
  };
  const auto complexImage = [](ComplexDisplay display, bool log) {
    return [display, log] {
      TImage image = ScatteredComplex(37, 23, 11, false);
      image.mComplexDisplay = display;
      image.mLogDisplay = log;
      return image;
    };
  };
  const TCase cases[] = {
      {"real, cross-hair", real([](TImage&) {}), 0xeef846300692b041ULL},
      {"real, entire image", real([](TImage& i) { i.SetSurveyMode(SurveyMode::kEntireImage); }), 0xb558b08ddce67c92ULL},
      {"real, logarithm", real([](TImage& i) { i.mLogDisplay = true; }), 0x69fd64b127b4ceedULL},
      {"real, steep table", real([](TImage& i) { i.mContrast = 2.0f, i.mBrightness = 0.3f; }), 0x4069bf036bc9d9c8ULL},
      {"real, inverted table", real([](TImage& i) { i.mContrast = -1.5f, i.mBrightness = 0.6f; }),
       0x37eb33e7f5020537ULL},
      {"real, fixed limits", real([](TImage& i) { i.SetBlackAndWhiteLimits(0, 4); }), 0xc03285c1841ce824ULL},
      {"real, 60 degree cell", real([](TImage& i) { i.mGamma = 60.0f; }), 0x993b6006fa519138ULL},
      {"real, 120 degree cell", real([](TImage& i) { i.mGamma = 120.0f; }), 0x79fb93069e46ce81ULL},
      {"real, fixed display settings", real([&](TImage& i) { i.mDisplaySettings = &fixedSettings; }),
       0x4e7dc4ff387e7627ULL},
      {"real, automatic display settings", real([&](TImage& i) { i.mDisplaySettings = &automaticSettings; }),
       0xeef846300692b041ULL},
      {"real, many rows", [] { return ScatteredReal(70, 150, 3); }, 0x6514d96a0ff9a6fdULL},
      {"real, many rows, logarithm",
       [] {
         TImage image = ScatteredReal(70, 150, 5);
         image.mLogDisplay = true;
         return image;
       },
       0xc0dd0360189dc050ULL},
      {"flat", [] { return ImageOf(5, 4, [](long, long) { return 2.0f; }); }, 0x4fd00f88df47cd24ULL},
      {"flat signed map",
       [] {
         TImage image = ImageOf(5, 4, [](long, long) { return 2.0f; });
         image.mSignedMap = true;
         return image;
       },
       0xa6568dad5e0365b0ULL},
      {"complex, modulus", complexImage(ComplexDisplay::kModulus, false), 0x93d2be651a4ca609ULL},
      {"complex, phase", complexImage(ComplexDisplay::kPhase, false), 0x81e235b09b40ab3cULL},
      {"complex, intensity", complexImage(ComplexDisplay::kIntensity, false), 0xc05b5bf73146fe3bULL},
      {"complex, real part", complexImage(ComplexDisplay::kRealPart, false), 0xbea349ea659b00c4ULL},
      {"complex, imaginary part", complexImage(ComplexDisplay::kImaginaryPart, false), 0xf460f046a4aeec14ULL},
      {"complex, modulus, logarithm", complexImage(ComplexDisplay::kModulus, true), 0x6bdea613a7c96bc7ULL},
      {"transform", [] { return ScatteredComplex(64, 48, 13, true); }, 0x079502d255cff6f4ULL},
      {"transform, many rows", [] { return ScatteredComplex(70, 150, 17, true); }, 0x2a356a413f6f50eeULL},
      {"transform, modulus without logarithm",
       [] {
         TImage image = ScatteredComplex(64, 48, 19, true);
         image.mComplexDisplay = ComplexDisplay::kModulus;
         image.mLogDisplay = false;
         return image;
       },
       0xfbb8376a59549d0eULL},
      {"transform, 70 degree cell",
       [] {
         TImage image = ScatteredComplex(64, 48, 23, true);
         image.mGamma = 70.0f;
         return image;
       },
       0xe05892a3b7546713ULL},
      {"transform, steep table",
       [] {
         TImage image = ScatteredComplex(64, 48, 29, true);
         image.mContrast = 3.0f, image.mBrightness = 0.45f;
         return image;
       },
       0xc44e7824f3604361ULL},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TImage image = c.make();
    image.CreateGWorld(true, false);
    EXPECT_EQ(RenderDigest(image), c.digest) << std::hex << "0x" << RenderDigest(image);
    // Rendered again without a new survey, from the limits it has.
    image.Update(false);
    EXPECT_EQ(RenderDigest(image), c.digest) << std::hex << "again: 0x" << RenderDigest(image);
  }
}

namespace {

// RenderDigest together with the display values and the statistics the render took.
std::uint64_t FullRenderDigest(const TImage& image) {
  TRenderDigest digest;
  digest.Add(RenderDigest(image));
  const TArray& display = *image.mDisplayArray;
  digest.Add(display.mData, static_cast<std::size_t>(display.mCount) * sizeof(float));
  for (const double v : {image.mMean, image.mStandardDeviation}) digest.Add(v);
  return digest.Value();
}

// Not-a-number, infinities and signed zeros written over every 37th value of parts, from the
// second on (so that a transform's zero frequency keeps its value).
void Sprinkle(std::vector<float>& parts) {
  const float special[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(), -0.0f, 0.0f, 1e30f, -1e-30f};
  std::size_t k = 0;
  for (std::size_t i = 2; i < parts.size(); i += 37) parts[i] = special[k++ % std::size(special)];
}

TImage SprinkledComplex(long w, long h, std::uint32_t seed, bool transform, ComplexDisplay display, bool log) {
  std::vector<float> parts = Scattered(2 * w * h, -2, 5, seed);
  if (transform) parts[0] = 400.0f, parts[1] = 0.0f;
  Sprinkle(parts);
  std::vector<std::complex<float>> values(static_cast<std::size_t>(w * h));
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = {parts[2 * i], parts[2 * i + 1]};
  TImage image = ComplexImage(w, h, values);
  image.mIsRealSpace = !transform;
  if (transform) image.mData->mStorageMode = kReciprocalSpaceStorage;
  image.mComplexDisplay = display;
  image.mLogDisplay = log;
  return image;
}

TImage SprinkledReal(long w, long h, std::uint32_t seed, bool transform, bool log) {
  std::vector<float> values = Scattered(w * h, -3, 10, seed);
  Sprinkle(values);
  TImage image = RealImage(w, h, values);
  image.mIsRealSpace = !transform;
  if (transform) image.mData->mStorageMode = kReciprocalSpaceStorage;
  image.mLogDisplay = log;
  return image;
}

}  // namespace

// Pictures, display values and statistics of images holding not-a-number, infinities and signed
// zeros, and of transforms large enough to be split among threads, against digests recorded
// from the plain one-pass-per-step rendering: a faster rendering must end in the same bits.
TEST(ImageRendering, SpecialValuesAndLargeTransformsGiveTheirRecordedPictures) {
  struct TCase {
    const char* name;
    std::function<TImage()> make;
    std::uint64_t digest;
  };
  using CD = ComplexDisplay;
  const TCase cases[] = {
      {"transform, intensity, logarithm", [] { return SprinkledComplex(129, 200, 31, true, CD::kIntensity, true); }, 0x55bd5a9619e76ec1ULL},
      {"transform, modulus", [] { return SprinkledComplex(130, 97, 37, true, CD::kModulus, false); }, 0x29447d4c0d91c28aULL},
      {"transform, phase", [] { return SprinkledComplex(66, 70, 41, true, CD::kPhase, false); }, 0x511efb8a0aee9edeULL},
      {"transform, real part, logarithm", [] { return SprinkledComplex(67, 130, 43, true, CD::kRealPart, true); }, 0x9c5230c4fe6f9f39ULL},
      {"transform, imaginary part", [] { return SprinkledComplex(64, 65, 47, true, CD::kImaginaryPart, false); }, 0x227737fb8c2aca51ULL},
      {"transform of reals, logarithm", [] { return SprinkledReal(75, 140, 53, true, true); }, 0x37cb91c28e2f6768ULL},
      {"complex, modulus, logarithm", [] { return SprinkledComplex(71, 133, 59, false, CD::kModulus, true); }, 0x917be7e0a80d1bcdULL},
      {"complex, intensity", [] { return SprinkledComplex(50, 41, 61, false, CD::kIntensity, false); }, 0x712d2c0a0052c10fULL},
      {"real, logarithm", [] { return SprinkledReal(90, 131, 67, false, true); }, 0x237498b557869939ULL},
      {"real", [] { return SprinkledReal(90, 131, 71, false, false); }, 0x0ff87d71a9febbcaULL},
      {"transform, fixed limits",
       [] {
         TImage image = SprinkledComplex(96, 80, 73, true, CD::kIntensity, true);
         image.SetBlackAndWhiteLimits(0.5f, 3.0f);
         return image;
       },
       0x6acb4cfe55b0bf3fULL},
      {"transform, inverted table",
       [] {
         TImage image = SprinkledComplex(96, 80, 79, true, CD::kIntensity, true);
         image.mContrast = -2.0f, image.mBrightness = 0.55f;
         return image;
       },
       0x3cbb017324b8a6caULL},
      {"transform, 512 square", [] { return ScatteredComplex(512, 512, 83, true); }, 0xa1117ef1bd4ae718ULL},
      {"transform, 256 by 320, entire image",
       [] {
         TImage image = ScatteredComplex(256, 320, 89, true);
         image.SetSurveyMode(SurveyMode::kEntireImage);
         return image;
       },
       0x7b2dca861c20db3eULL},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TImage image = c.make();
    image.CreateGWorld(true, false);
    EXPECT_EQ(FullRenderDigest(image), c.digest) << std::hex << "0x" << FullRenderDigest(image);
    image.Update(true);
    EXPECT_EQ(FullRenderDigest(image), c.digest) << std::hex << "again: 0x" << FullRenderDigest(image);
  }
}
