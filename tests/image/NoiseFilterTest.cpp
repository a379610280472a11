// The ring-median noise filters on synthetic noise, against closed forms and invariants.

#include "ImageTestSupport.h"

#include "image/NoiseFilters.h"
#include "numeric/ShellSort.h"

#include <cmath>
#include <numbers>
#include <random>

using namespace image_test;

namespace {


// Gaussian white noise of standard deviation sigma, from a fixed seed.
std::vector<float> Noise(long n, float sigma, unsigned seed) {
  std::mt19937 generator(seed);
  std::normal_distribution<float> normal(0.0f, sigma);
  std::vector<float> v(static_cast<std::size_t>(n));
  for (float& x : v) x = normal(generator);
  return v;
}

float Clean(long x, long y) {
  return static_cast<float>(10 + 3 * std::cos(2 * kPi * 5 * x / 64.0) + 2 * std::sin(2 * kPi * (3 * x + 7 * y) / 64.0));
}

TImage NoisyImage(float sigma) {
  const std::vector<float> noise = Noise(64 * 64, sigma, 7);
  return ImageOf(64, 64, [&](long x, long y) { return Clean(x, y) + noise[static_cast<std::size_t>(x + 64 * y)]; });
}

double ErrorToClean(const TImage& image) {
  double sum = 0;
  for (long y = 0; y < 64; ++y)
    for (long x = 0; x < 64; ++x) sum += std::pow(At(image, x, y) - Clean(x, y), 2);
  return std::sqrt(sum / (64 * 64));
}

long Ring(long x, long y, long n) {
  const long kx = x <= n / 2 ? x : x - n, ky = y <= n / 2 ? y : y - n;
  return std::lround(std::sqrt(double(kx * kx + ky * ky)));
}

}  // namespace

TEST(NoiseFilter, MedianOfARing) {
  // Ring 1 of an 8-wide transform in rows 0 to 3: (1,0), (7,0), (0,1), (1,1), (7,1). With the
  // positive values 1, 4, 2, 8 and one 0 its median is (2 + 4)/2; ring 2, all 0, gives 0.
  std::vector<float> ampPhase(2 * 64, 0.0f);
  const long ring1[][2] = {{1, 0}, {7, 0}, {0, 1}, {1, 1}, {7, 1}};
  const float values[] = {1, 4, 0, 2, 8};
  for (int i = 0; i < 5; ++i) ampPhase[static_cast<std::size_t>(2 * (ring1[i][0] + 8 * ring1[i][1]))] = values[i];
  ampPhase[0] = 5;
  std::vector<float> profile(4, -1.0f);
  ASSERT_TRUE(FindMedianBackground(ampPhase.data(), 8, profile.data(), true));
  EXPECT_EQ(profile[0], 5);
  EXPECT_EQ(profile[1], 3);
  EXPECT_EQ(profile[2], 0);
  // Counting the 0 as well: 0 1 2 4 8, median 2.
  ASSERT_TRUE(FindMedianBackground(ampPhase.data(), 8, profile.data(), false));
  EXPECT_EQ(profile[1], 2);

  std::vector<float> sorted{5, 3, 4, 1, 2};
  numeric::sort(sorted.data(), 5);
  EXPECT_EQ(sorted, (std::vector<float>{1, 2, 3, 4, 5}));
  const float in[] = {1, 2, 3};
  float out[3] = {};
  image::vsq(in, 2, out, 3, 3);
  EXPECT_EQ(std::vector<float>(out, out + 3), (std::vector<float>{1, 4, 9}));
  float pairs[4] = {3, 4, 0, -2};
  image::polar(pairs, 1, pairs, 1, 2);
  EXPECT_FLOAT_EQ(pairs[0], 5);
  EXPECT_FLOAT_EQ(pairs[3], static_cast<float>(-kPi / 2));
  image::rect(pairs, 1, pairs, 1, 2);
  EXPECT_NEAR(pairs[0], 3, 1e-6);
  EXPECT_NEAR(pairs[3], -2, 1e-6);
}

TEST(NoiseFilter, NoiseSpectrumOfWhiteNoise) {
  // The squared ring median of the unscaled transform of white noise of σ over n pixels: each
  // |F| is Rayleigh distributed with mean square n σ², whose median square is ln 2 · n σ².
  const float sigma = 2;
  TImage noise = ImageOf(64, 64, [v = Noise(64 * 64, sigma, 3)](long x, long y) { return v[static_cast<std::size_t>(x + 64 * y)]; });
  const std::unique_ptr<TImage> profile = FindNoiseSpectrum(&noise, 0);
  ASSERT_TRUE(profile);
  EXPECT_EQ(profile->mWidth, 32);
  EXPECT_EQ(profile->mHeight, 1);
  EXPECT_EQ(At(*profile, 0, 0), 0);
  const double expected = std::log(2.0) * 64 * 64 * sigma * sigma;
  double mean = 0;
  for (long r = 8; r < 32; ++r) mean += At(*profile, r, 0);
  mean /= 24;
  EXPECT_NEAR(mean / expected, 1.0, 0.1);

  const std::unique_ptr<TImage> plane = FindNoiseSpectrum(&noise, 2);
  ASSERT_TRUE(plane);
  EXPECT_EQ(plane->mWidth, 64);
  EXPECT_NEAR(At(*plane, 32 + 10, 32), At(*profile, 10, 0), 1e-3 * expected);
  EXPECT_EQ(At(*plane, 0, 0), 0);  // beyond radius 31
  const std::unique_ptr<TImage> halves = FindNoiseSpectrum(&noise, 1);
  const std::unique_ptr<TImage> power = noise.PowerSpectrum();
  EXPECT_EQ(At(*halves, 20, 40), At(*power, 20, 40));  // left half: the power spectrum
  EXPECT_NEAR(At(*halves, 32 + 10, 32), At(*profile, 10, 0), 1e-3 * expected);
  EXPECT_FALSE(FindNoiseSpectrum(&noise, 3));
}

TEST(NoiseFilter, InvariantsOfEveryFilter) {
  const TImage noisy = NoisyImage(1.5f);
  const double mean = TImage(noisy).mData->Mean();
  for (float f : {0.0f, 1.0f, 2.5f}) {
    SCOPED_TRACE(f);
    const std::unique_ptr<TImage> w = noisy.WienerFilter(f);
    const std::unique_ptr<TImage> t = noisy.ThresholdFilter(f);
    const std::unique_ptr<TImage> b = noisy.BackgroundSubtractFilter(f);
    ASSERT_TRUE(w && t && b);
    EXPECT_NEAR(w->mData->Mean(), mean, 1e-4);
    EXPECT_NEAR(t->mData->Mean(), mean, 1e-4);
    EXPECT_FALSE(t->mIsComplex);
    EXPECT_TRUE(t->mIsRealSpace);
    EXPECT_EQ(Floats(*t), Floats(*b));
  }
  EXPECT_EQ(Floats(noisy), Floats(NoisyImage(1.5f)));  // the copying forms leave the source

  // A constant image comes back as it was (only its zero frequency is not 0). A size that is no
  // power of two takes the other transform.
  for (long n : {16L, 12L}) {
    TImage flat = ImageOf(n, n, [](long, long) { return 4.25f; });
    ASSERT_TRUE(flat.wienerFilter(1));
    for (float v : Floats(flat)) EXPECT_NEAR(v, 4.25f, 1e-5);
    ASSERT_TRUE(flat.thresholdFilter(1));
    for (float v : Floats(flat)) EXPECT_NEAR(v, 4.25f, 1e-5);
  }
}

TEST(NoiseFilter, FactorZeroAgainstTheTransform) {
  // f = 0: the threshold filter removes the rings from N/2 on and keeps every other component;
  // the Wiener filter scales each component inside by P/(P + 1); the zero frequency passes.
  const TImage noisy = NoisyImage(0.05f);
  const std::unique_ptr<TImage> before = noisy.FourierTransform();
  const std::unique_ptr<TImage> threshold = noisy.ThresholdFilter(0);
  const std::unique_ptr<TImage> wiener = noisy.WienerFilter(0);
  const std::unique_ptr<TImage> t = threshold->FourierTransform();
  const std::unique_ptr<TImage> w = wiener->FourierTransform();
  const double scale = 64 * 64 * 10;  // the size of the zero-frequency term
  for (long y = 0; y < 64; ++y)
    for (long x = 0; x < 64; ++x) {
      const std::complex<float> f = ComplexAt(*before, x, y);
      const bool inside = Ring(x, y, 64) < 32 || (x == 0 && y == 0);
      const std::complex<float> keep = inside ? f : 0.0f;
      ASSERT_NEAR(std::abs(ComplexAt(*t, x, y) - keep), 0, 1e-5 * scale) << x << "," << y;
      const double p = std::norm(f);
      const std::complex<float> weighted = x == 0 && y == 0 ? f : keep * static_cast<float>(p / (p + 1));
      ASSERT_NEAR(std::abs(ComplexAt(*w, x, y) - weighted), 0, 1e-5 * scale) << x << "," << y;
    }
}

TEST(NoiseFilter, FiltersReduceNoise) {
  const TImage noisy = NoisyImage(1.0f);
  const double before = ErrorToClean(noisy);
  EXPECT_NEAR(before, 1.0, 0.05);
  const std::unique_ptr<TImage> w = noisy.WienerFilter(1);
  const std::unique_ptr<TImage> t = noisy.ThresholdFilter(1);
  EXPECT_LT(ErrorToClean(*w), 0.7 * before);
  EXPECT_LT(ErrorToClean(*t), 0.7 * before);

  // The Wiener filter with a given noise spectrum is the same filter as the one that estimates
  // it, and leaves that spectrum alone.
  const std::unique_ptr<TImage> spectrum = FindNoiseSpectrum(&noisy, 0);
  spectrum->Pixels()[0] = 123;
  TImage given(noisy);
  ASSERT_TRUE(ApplyWienerFilter(&given, spectrum.get(), 1));
  EXPECT_EQ(spectrum->Pixels()[0], 123);
  for (long i = 0; i < 64 * 64; i += 7) EXPECT_NEAR(given.Pixels()[i], w->Pixels()[i], 1e-3);
}

TEST(NoiseFilter, RefusesOtherShapes) {
  MessageCapture messages;
  TImage wide = ImageOf(8, 4, [](long x, long) { return float(x); });
  EXPECT_FALSE(wide.WienerFilter(1));
  EXPECT_FALSE(wide.thresholdFilter(1));
  EXPECT_EQ(Floats(wide), Floats(ImageOf(8, 4, [](long x, long) { return float(x); })));
  EXPECT_FALSE(wide.mIsComplex);
  EXPECT_FALSE(FindNoiseSpectrum(&wide, 0));
  EXPECT_EQ(messages.Messages().size(), 3u);
  TImage square(8, 8);
  TImage shortNoise(3, 1);
  EXPECT_FALSE(ApplyWienerFilter(&square, &shortNoise, 1));
}
