// Fourier transform, inverse and power spectrum of images with their bookkeeping, and the radial
// Fourier filters against their closed-form profiles.

#include "ImageTestSupport.h"

#include "image/ImageTransforms.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

using namespace image_test;

namespace {


// exp(−d²/(2s²)) with d the periodic distance from pixel (0, 0).
TImage PeriodicGaussian(long w, long h, double s) {
  return ImageOf(w, h, [=](long x, long y) {
    const double dx = static_cast<double>(x <= w / 2 ? x : x - w);
    const double dy = static_cast<double>(y <= h / 2 ? y : y - h);
    return static_cast<float>(std::exp(-(dx * dx + dy * dy) / (2 * s * s)));
  });
}

// A spectrum in Fourier order with every element (1, 1), of spacing du × dv.
TImage FlatSpectrum(long w, long h, float du, float dv) {
  TImage t(w, h, nullptr, 90, ImageDataType::kComplex32);
  *t.mData = Cmplx{1, 1};
  t.mData->mStorageMode = kReciprocalSpaceStorage;
  t.mIsRealSpace = false;
  t.mXScale = du;
  t.mYScale = dv;
  t.mCalibrationUnit = CalibrationUnit::kReciprocalPixels;
  return t;
}

// The factor each element of a filtered flat spectrum received, against f(r) [reciprocal units].
template <typename Expected>
void ExpectProfile(const TImage& t, double du, double dv, Expected expected) {
  for (long y = 0; y < t.mHeight; ++y)
    for (long x = 0; x < t.mWidth; ++x) {
      const double h = (x <= t.mWidth / 2 ? x : x - t.mWidth) * du;
      const double k = (y <= t.mHeight / 2 ? y : y - t.mHeight) * dv;
      const double want = expected(std::sqrt(h * h + k * k));
      const std::complex<float> got = ComplexAt(t, x, y);
      ASSERT_NEAR(got.real(), want, 2e-5) << x << "," << y;
      ASSERT_NEAR(got.imag(), want, 2e-5) << x << "," << y;
    }
}

}  // namespace

// The phase ramp moves content as ShiftOrigin moves an image, new(x, y) = old(x + dx, y + dy)
// cyclically: whole pixels move any content exactly (to float rounding), and fractions of a pixel
// move content with no frequency at or above Nyquist to the closed form's values.
TEST(ShiftTransformContent, MovesContentAsShiftOriginDoes) {
  constexpr long w = 16, h = 12;
  const auto smooth = [](double x, double y) {
    return std::cos(2 * std::numbers::pi * (2 * x / w + y / h)) + 0.5 * std::sin(2 * std::numbers::pi * 3 * x / w);
  };
  std::vector<float> wave(w * h), noise(w * h);
  std::uint32_t state = 7;
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x) {
      wave[x + y * w] = static_cast<float>(smooth(double(x), double(y)));
      state = state * 1664525u + 1013904223u;
      noise[x + y * w] = static_cast<float>(state >> 8) / 16777216.0f;
    }
  const struct {
    float dx, dy;
    bool whole;  // also moves arbitrary content
  } cases[] = {{0, 0, true},    {3, 0, true},     {0, -2, true},          {5, 7, true},    {16, 12, true},
               {-17, 25, true}, {0.5f, 0, false}, {-1.25f, 0.75f, false}, {0, 0.3f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "shift " << c.dx << ", " << c.dy);
    for (const bool arbitrary : {false, true}) {
      if (arbitrary && !c.whole) continue;
      const std::vector<float>& content = arbitrary ? noise : wave;
      TArray a(w, h, kRealArray, content.data());
      a.FFT();
      ShiftTransformContent(a, c.dx, c.dy);
      a.IFFT(false, true);
      ASSERT_FALSE(a.mIsComplex);
      double worst = 0;
      for (long y = 0; y < h; ++y)
        for (long x = 0; x < w; ++x) {
          double expected;
          if (arbitrary) {
            const long sx = ((x + long(c.dx)) % w + w) % w, sy = ((y + long(c.dy)) % h + h) % h;
            expected = content[sx + sy * w];
          } else {
            expected = smooth(double(x) + c.dx, double(y) + c.dy);
          }
          worst = std::max(worst, std::fabs(double(a.mData[x + y * w]) - expected));
        }
      EXPECT_LT(worst, 2e-6 * 16) << (arbitrary ? "arbitrary content" : "smooth content");
    }
  }
}

TEST(ImageFourier, GaussianTransformsToGaussian) {
  // The transform of exp(−d²/2s²) sampled on a grid wide against s is
  // 2π s² exp(−2π² s² (u²/W² + v²/H²)) (unscaled forward transform). One size of powers of two,
  // one of other sizes.
  for (auto [w, h] : {std::pair{64L, 32L}, std::pair{60L, 45L}}) {
    SCOPED_TRACE(w);
    const double s = 3;
    const TImage g = PeriodicGaussian(w, h, s);
    const std::unique_ptr<TImage> t = g.FourierTransform();
    ASSERT_TRUE(t);
    EXPECT_FALSE(t->mIsRealSpace);
    EXPECT_TRUE(t->mIsComplex);
    EXPECT_TRUE(t->mInverseIsReal);
    EXPECT_TRUE(t->mTransformOfReal);
    EXPECT_EQ(t->mData->mStorageMode, kReciprocalSpaceStorage);
    EXPECT_EQ(t->mComplexDisplay, ComplexDisplay::kIntensity);
    EXPECT_TRUE(t->mLogDisplay);
    for (long v : {0L, 1L, 3L, -2L})
      for (long u : {0L, 2L, 5L, -4L}) {
        const double want = 2 * kPi * s * s *
                            std::exp(-2 * kPi * kPi * s * s * (double(u * u) / double(w * w) + double(v * v) / double(h * h)));
        const float* e = t->mData->GetRealHK(u, v);
        EXPECT_NEAR(e[0], want, 1e-4 * 2 * kPi * s * s) << u << "," << v;
        EXPECT_NEAR(e[1], 0, 1e-4 * 2 * kPi * s * s);
      }
    EXPECT_EQ(Floats(g), Floats(PeriodicGaussian(w, h, s)));  // the source is untouched
  }
}

TEST(ImageFourier, RoundTripsAndCalibration) {
  TImage image = ImageOf(256, 256, [](long x, long y) { return std::sin(0.1f * float(x)) + 0.01f * float(y); });
  image.mGamma = 60;
  image.mCalibrationUnit = CalibrationUnit::kNanometre;
  image.mXScale = 0.1f;
  image.mYScale = 0.2f;
  image.UpdateCalibrationUnitString();
  const std::unique_ptr<TImage> t = image.FourierTransform();
  ASSERT_TRUE(t);
  EXPECT_EQ(t->mGamma, 120);
  EXPECT_EQ(t->mCalibrationUnit, CalibrationUnit::kReciprocalNanometre);
  // The axes meet at 60°: the transform samples a*' ⊥ b and b*' ⊥ a, 1 / (extent × sin 60°).
  const double sine = std::sqrt(3.0) / 2;
  EXPECT_FLOAT_EQ(t->mXScale, float(1 / (256 * 0.1 * sine)));
  EXPECT_FLOAT_EQ(t->mYScale, float(1 / (256 * 0.2 * sine)));
  const std::unique_ptr<TImage> back = t->InverseFourierTransform();
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->mIsRealSpace);
  EXPECT_FALSE(back->mIsComplex);
  EXPECT_FALSE(back->mTransformOfReal);
  EXPECT_EQ(back->mGamma, 60);
  EXPECT_EQ(back->mCalibrationUnit, CalibrationUnit::kNanometre);
  EXPECT_NEAR(back->mXScale, 0.1f, 1e-7);
  for (long i = 0; i < 256 * 256; i += 97) EXPECT_NEAR(back->Pixels()[i], image.Pixels()[i], 1e-5);

  // A complex image stays complex both ways, imaginary parts included.
  TImage complex = ComplexImage(6, 5, std::vector<std::complex<float>>(30, {1, 0}));
  const std::unique_ptr<TImage> ct = complex.FourierTransform();
  EXPECT_FALSE(ct->mInverseIsReal);
  const std::unique_ptr<TImage> cback = ct->InverseFourierTransform();
  EXPECT_TRUE(cback->mIsComplex);
  EXPECT_NEAR(ComplexAt(*cback, 2, 3).real(), 1, 1e-6);
}

TEST(ImageFourier, PowerSpectrumOfConstant) {
  for (auto [w, h] : {std::pair{8L, 4L}, std::pair{7L, 5L}}) {
    const float c = 1.5f;
    TImage flat = ImageOf(w, h, [c](long, long) { return c; });
    const std::unique_ptr<TImage> p = flat.PowerSpectrum();
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->mIsRealSpace);
    EXPECT_FALSE(p->mIsComplex);
    EXPECT_TRUE(p->mLogDisplay);
    EXPECT_EQ(p->mData->mStorageMode, kRealSpaceStorage);
    EXPECT_EQ(p->mCalibrationUnit, CalibrationUnit::kReciprocalPixels);
    for (long y = 0; y < h; ++y)
      for (long x = 0; x < w; ++x) {
        const float want = x == w / 2 && y == h / 2 ? (c * w * h) * (c * w * h) : 0.0f;
        EXPECT_NEAR(At(*p, x, y), want, 1e-3) << x << "," << y;
      }
  }
}

TEST(ImageFourier, TransformEngineChoiceIsExact) {
  // 2049 lies within a logarithmic tolerance of 2048 but is no power of two: the block transform
  // must still be the exact DFT of a cosine of 5 cycles: W/2 at u = ±5.
  const long w = 2049, h = 2;
  std::vector<float> block(2 * w * h + 16);
  float* data = block.data();
  while (reinterpret_cast<std::uintptr_t>(data) % 64 != 0) ++data;
  for (long k = 0; k < h; ++k)
    for (long x = 0; x < w; ++x) data[2 * (x + k * w)] = static_cast<float>(std::cos(2 * kPi * 5 * double(x) / double(w)));
  ASSERT_TRUE(TransformBlockForward(data, w, h));
  EXPECT_NEAR(data[2 * 5], w, 0.05);                 // row 0, u = 5: h·W/2 = W
  EXPECT_NEAR(data[2 * (w - 5)], w, 0.05);           // u = −5
  EXPECT_NEAR(data[2 * 6], 0, 0.05);
  EXPECT_NEAR(data[2 * (5 + w)], 0, 0.05);           // v = 1
  ASSERT_TRUE(TransformBlockBack(data, w, h));
  EXPECT_NEAR(data[2 * 7], std::cos(2 * kPi * 5 * 7 / double(w)), 1e-5);
}

TEST(ImageFourierFilter, ProfilesOfTheFilters) {
  // Filters on a spectrum act where it is, with its own spacing; odd sizes have every element
  // visited (the column h = −4 of a 9-wide spectrum included).
  const long w = 9, h = 7;
  const float du = 0.5f, dv = 0.25f;
  const double radius = 1.3;
  {
    TImage t = FlatSpectrum(w, h, du, dv);
    t.GaussianLowPassFilter(1.1f);
    EXPECT_FALSE(t.mIsRealSpace);
    ExpectProfile(t, du, dv, [](double r) { return std::exp(-r * r / (1.1 * 1.1)); });
  }
  {
    TImage t = FlatSpectrum(w, h, du, dv);
    t.GaussianHighPassFilter(1.1f, false);
    ExpectProfile(t, du, dv, [](double r) { return 1 - std::exp(-r * r / (1.1 * 1.1)); });
  }
  {
    // Soft low pass: cos²(π(r − R)/(2t)) over the band t = 4·e·Δu, falling monotonically to 0.
    const short e = 1;
    const double t = 4 * e * du;
    TImage s = FlatSpectrum(w, h, du, dv);
    s.AnnularLowPassFilter(static_cast<float>(radius), e);
    ExpectProfile(s, du, dv, [=](double r) {
      if (r <= radius) return 1.0;
      if (r > radius + t) return 0.0;
      const double c = std::cos(kPi * (r - radius) / (2 * t));
      return c * c;
    });
  }
  {
    const short e = 1;
    const double t = 4 * e * dv * 2;  // Δu = 0.5
    TImage s = FlatSpectrum(w, h, du, dv);
    s.AnnularHighPassFilter(static_cast<float>(radius + 1), e, false);
    ExpectProfile(s, du, dv, [=](double r) {
      const double big = radius + 1;
      if (r >= big) return 1.0;
      if (r < big - t) return 0.0;
      const double c = std::cos(kPi * (big - r) / (2 * t));
      return c * c;
    });
  }
  {
    TImage s = FlatSpectrum(w, h, du, dv);
    s.AnnularLowHighPassFilter(0.5f, 1.5f, true);
    // keep mean: the zero frequency is restored although r = 0 lies outside the band.
    ExpectProfile(s, du, dv, [](double r) { return r == 0 || (r >= 0.5 && r <= 1.5) ? 1.0 : 0.0; });
  }
  // Hard edges: r = R passes.
  TImage hard = FlatSpectrum(w, h, du, dv);
  hard.AnnularLowPassFilter(1.0f, 0);
  EXPECT_EQ(ComplexAt(hard, 2, 0), std::complex<float>(1, 1));  // r = 1
  EXPECT_EQ(ComplexAt(hard, 3, 0), std::complex<float>(0, 0));
  TImage high = FlatSpectrum(w, h, du, dv);
  high.AnnularHighPassFilter(1.0f, 0, false);
  EXPECT_EQ(ComplexAt(high, 2, 0), std::complex<float>(1, 1));
  EXPECT_EQ(ComplexAt(high, 1, 0), std::complex<float>(0, 0));
}

TEST(ImageFourierFilter, RealSpaceImagesComeBackFiltered) {
  // Two cosines of 3 and 8 cycles across a 64-pixel image of 0.5 Å pixels: frequencies 3/32 and
  // 8/32 1/Å. A low pass at 0.15 1/Å keeps the first and removes the second.
  const long w = 64, h = 16;
  const auto wave = [](long x, double cycles) { return std::cos(2 * kPi * cycles * double(x) / 64); };
  TImage image = ImageOf(w, h, [&](long x, long) { return static_cast<float>(2 + wave(x, 3) + wave(x, 8)); });
  image.mCalibrationUnit = CalibrationUnit::kAngstrom;
  image.mXScale = image.mYScale = 0.5f;
  image.mGamma = 80;
  image.mContrast = 3;
  image.AnnularLowPassFilter(0.15f, 0);
  EXPECT_TRUE(image.mIsRealSpace);
  EXPECT_FALSE(image.mIsComplex);
  EXPECT_EQ(image.mComplexDisplay, ComplexDisplay::kModulus);
  EXPECT_EQ(image.mContrast, 1.0f);
  EXPECT_EQ(image.mBrightness, 0.5f);
  EXPECT_EQ(image.mGamma, 80);
  EXPECT_EQ(image.mCalibrationUnit, CalibrationUnit::kAngstrom);
  EXPECT_NEAR(image.mXScale, 0.5f, 1e-6);
  for (long x = 0; x < w; ++x) EXPECT_NEAR(At(image, x, 5), 2 + wave(x, 3), 1e-5);

  // A high pass without keep mean removes the mean; with it the mean stays.
  TImage dropped = ImageOf(16, 16, [](long x, long y) { return 4.0f + float((x * y) % 3); });
  const double mean = dropped.mData->Mean();
  TImage kept(dropped);
  dropped.AnnularHighPassFilter(0.1f, 0, false);
  kept.AnnularHighPassFilter(0.1f, 0, true);
  EXPECT_NEAR(dropped.mData->Mean(), 0, 1e-5);
  EXPECT_NEAR(kept.mData->Mean(), mean, 1e-5);
  // A pass band wider than every frequency leaves the image as it was.
  TImage all(kept);
  all.AnnularLowHighPassFilter(0, 10, false);
  for (long i = 0; i < 256; ++i) EXPECT_NEAR(all.Pixels()[i], kept.Pixels()[i], 1e-5);

  MessageCapture messages;
  all.GaussianLowPassFilter(0);
  EXPECT_EQ(messages.Messages().size(), 1u);
}

// On an image whose pixel axes meet at γ = 120° the spectrum's axes a* and b* meet at 60°, so
// |g|² of transform pixel (h, k) is a*²(h² + k² + hk): fringes of (8, −7) have |g| = √57 a* =
// 7.55 a*, those of (9, −7) √67 a* = 8.19 a*, a* = 1/(W xs sin γ). A low pass of 8 a* keeps the
// first set whole and removes the second (without the cross term and sin γ, the first reads as
// 9.2 a* and is removed).
TEST(ImageFourierFilter, ObliqueImagesAreFilteredByTheirReciprocalMetric) {
  const long n = 128;
  const auto fringe = [n](long x, long y, long h, long k) {
    return std::cos(2 * kPi * double(h * x + k * y) / double(n));
  };
  TImage image =
      ImageOf(n, n, [&](long x, long y) { return static_cast<float>(1 + fringe(x, y, 8, -7) + fringe(x, y, 9, -7)); });
  image.mCalibrationUnit = CalibrationUnit::kAngstrom;
  image.mXScale = image.mYScale = 0.25f;
  image.mGamma = 120;
  const double aStar = 1 / (double(n) * 0.25 * std::sin(120 * kPi / 180));
  EXPECT_NEAR(SpectrumMetric(image).aStar, aStar, 1e-9);
  EXPECT_NEAR(SpectrumMetric(image).cosGammaStar, 0.5, 1e-12);
  image.AnnularLowPassFilter(static_cast<float>(8 * aStar), 0);
  double kept = 0, removed = 0, mean = 0;
  for (long y = 0; y < n; ++y)
    for (long x = 0; x < n; ++x) {
      const double v = At(image, x, y);
      kept += v * fringe(x, y, 8, -7), removed += v * fringe(x, y, 9, -7), mean += v;
    }
  const double half = double(n * n) / 2;  // Σ cos² over the image
  EXPECT_NEAR(kept / half, 1, 1e-5);
  EXPECT_NEAR(removed / half, 0, 1e-5);
  EXPECT_NEAR(mean / double(n * n), 1, 1e-5);
}
