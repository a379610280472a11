// Correlation, convolution and deconvolution of two images against closed forms.

#include "ImageTestSupport.h"

#include "image/ImageCorrelation.h"

#include <cmath>
#include <numbers>

using namespace image_test;

namespace {


TImage CorrelationPattern(long w, long h) {
  return ImageOf(w, h, [](long x, long y) {
    return static_cast<float>(std::sin(0.7 * x) + std::cos(0.3 * y * y) + 0.05 * ((x * 31 + y * 17) % 13));
  });
}

// The image shifted circularly by (sx, sy): b(x) = a(x − s).
TImage Shifted(const TImage& a, long sx, long sy) {
  return ImageOf(a.mWidth, a.mHeight, [&](long x, long y) {
    return At(a, (x - sx + a.mWidth) % a.mWidth, (y - sy + a.mHeight) % a.mHeight);
  });
}

void ExpectMaximumAt(const TImage& image, long x, long y) {
  long mx = 0, my = 0;
  image.mData->Max(&mx, &my);
  EXPECT_EQ(mx, x);
  EXPECT_EQ(my, y);
}

}  // namespace

TEST(ImageCorrelation, CorrelateFindsTheShift) {
  const TImage a = CorrelationPattern(32, 24);
  const std::unique_ptr<TImage> self = Correlate(&a, &a);
  ASSERT_TRUE(self);
  EXPECT_NEAR(At(*self, 16, 12), 1.0, 1e-5);
  ExpectMaximumAt(*self, 16, 12);
  EXPECT_LE(self->mData->Max(), 1.0f + 1e-5f);
  EXPECT_GE(self->mData->Min(), -1.0f - 1e-5f);

  // Image 2 shifted by +3 columns and +2 rows: 3 to the right of the centre and 2 rows above it.
  const TImage b = Shifted(a, 3, 2);
  const std::unique_ptr<TImage> c = Correlate(&a, &b);
  ASSERT_TRUE(c);
  ExpectMaximumAt(*c, 16 + 3, 12 - 2);
  EXPECT_NEAR(At(*c, 19, 10), 1.0, 1e-5);
  EXPECT_EQ(c->mData->mStorageMode, kReciprocalSpaceStorage);
  EXPECT_EQ(c->mGamma, 90);

  // Rectangles of two larger images, one holding the other's piece elsewhere.
  const TImage big1 = CorrelationPattern(48, 40);
  TImage big2(48, 40);
  numeric::Rect from{4, 6, 28, 38}, to{10, 2, 34, 34};  // 32 × 24 each
  CopyImage(big1, big2, &from, &to);
  const std::unique_ptr<TImage> r = CrossCorrelate(&big1, &big2, &from, &to);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->mWidth, 32);
  EXPECT_EQ(r->mHeight, 24);
  EXPECT_NEAR(At(*r, 16, 12), 1.0, 1e-5);

  MessageCapture messages;
  const TImage narrow = CorrelationPattern(32, 12);
  EXPECT_FALSE(Correlate(&a, &narrow));
  numeric::Rect half{0, 0, 12, 32};
  EXPECT_FALSE(CrossCorrelate(&big1, &big2, &from, &half));
  TImage spectrum = CorrelationPattern(32, 24);
  spectrum.mIsRealSpace = false;
  EXPECT_FALSE(Correlate(&a, &spectrum));
  EXPECT_EQ(messages.Messages(), (std::vector<std::string>{"Images need to have the same dimensions",
                                                            "Images need to have the same dimensions",
                                                            "Images need to be real"}));
}

TEST(ImageCorrelation, CrossCorrelationImage) {
  const TImage a = CorrelationPattern(20, 16);
  const std::unique_ptr<TImage> c = CrossCorrelationImage(&a, &a);
  ASSERT_TRUE(c);
  double sumOfSquares = 0;
  for (float v : Floats(a)) sumOfSquares += double(v) * v;
  EXPECT_NEAR(At(*c, 0, 0), sumOfSquares, 1e-4 * sumOfSquares);
  ExpectMaximumAt(*c, 0, 0);
  EXPECT_FALSE(c->mIsComplex);
  EXPECT_TRUE(c->mIsRealSpace);
  // The unnormalised peak of a shifted copy lies at the shift itself.
  const TImage b = Shifted(a, 5, 3);
  ExpectMaximumAt(*CrossCorrelationImage(&a, &b), 5, 3);
  // Sizes must agree.
  MessageCapture messages;
  const TImage other = CorrelationPattern(20, 8);
  EXPECT_FALSE(CrossCorrelationImage(&a, &other));
  EXPECT_EQ(messages.Messages().size(), 1u);
}

TEST(ImageCorrelation, ConvolveWithUnitPointSpread) {
  const TImage image = CorrelationPattern(16, 12);
  TImage unit = ImageOf(16, 12, [](long x, long y) { return x == 8 && y == 6 ? 1.0f : 0.0f; });
  const std::unique_ptr<TImage> same = Convolve(&image, &unit, true);
  ASSERT_TRUE(same);
  for (long i = 0; i < 16 * 12; ++i) EXPECT_NEAR(same->Pixels()[i], image.Pixels()[i], 1e-5);
  // Without centring, the point at (8, 6) shifts the image by half its size.
  const std::unique_ptr<TImage> shifted = Convolve(&image, &unit, false);
  const TImage want = Shifted(image, 8, 6);
  for (long i = 0; i < 16 * 12; ++i) EXPECT_NEAR(shifted->Pixels()[i], want.Pixels()[i], 1e-5);
  // Deconvolution by the unit point spread: F·conj(P)/(|P|² + 0.01) with |P| = 1.
  const std::unique_ptr<TImage> de = DeConvolve(&image, &unit, true);
  for (long i = 0; i < 16 * 12; ++i) EXPECT_NEAR(de->Pixels()[i], image.Pixels()[i] / 1.01f, 1e-5);
}

TEST(ImageCorrelation, SmallPointSpreadIsPaddedInACopy) {
  const TImage image = CorrelationPattern(16, 16);
  // A 4 × 4 point spread with its weight at its centre (2, 2): padded about the centre it lands
  // at (8, 8), the centre of the padded frame, so the convolution with centring is the identity
  // scaled by the weight.
  TImage psf = ImageOf(4, 4, [](long x, long y) { return x == 2 && y == 2 ? 0.5f : 0.0f; });
  const std::vector<float> before = Floats(psf);
  const std::unique_ptr<TImage> c = Convolve(&image, &psf, true);
  ASSERT_TRUE(c);
  EXPECT_EQ(psf.mWidth, 4);  // the caller's image is never padded
  EXPECT_EQ(Floats(psf), before);
  for (long i = 0; i < 256; ++i) EXPECT_NEAR(c->Pixels()[i], 0.5f * image.Pixels()[i], 1e-5);
  ASSERT_TRUE(DeConvolve(&image, &psf, true));
  EXPECT_EQ(psf.mWidth, 4);

  MessageCapture messages;
  const TImage large = CorrelationPattern(20, 8);
  EXPECT_FALSE(Convolve(&image, &large, true));
  EXPECT_FALSE(DeConvolve(&image, &large, true));
  TImage spectrum = CorrelationPattern(4, 4);
  spectrum.mIsRealSpace = false;
  EXPECT_FALSE(Convolve(&image, &spectrum, true));
  EXPECT_EQ(messages.Messages(), (std::vector<std::string>{"Image 2 (PSF) cannot be greater than image 1",
                                                            "Image 2 (PSF) cannot be greater than image 1",
                                                            "Images need to be real"}));
}

TEST(ImageCorrelation, DeconvolutionOfABlurredPoint) {
  // A point at (5, 3) blurred by p = 0.8 at the centre and 0.05 on the four neighbours, whose
  // transform is P(u, v) = 0.8 + 0.1 (cos 2πu/N + cos 2πv/N). The regularised inverse gives back
  // the point filtered by |P|²/(|P|² + 0.01): the inverse DFT of that factor at the offset.
  const long n = 8;
  const TImage point = ImageOf(n, n, [](long x, long y) { return x == 5 && y == 3 ? 1.0f : 0.0f; });
  const TImage psf = ImageOf(n, n, [](long x, long y) {
    const long dx = x - n / 2, dy = y - n / 2;
    if (dx == 0 && dy == 0) return 0.8f;
    return std::abs(dx) + std::abs(dy) == 1 ? 0.05f : 0.0f;
  });
  const std::unique_ptr<TImage> blurred = Convolve(&point, &psf, true);
  ASSERT_TRUE(blurred);
  EXPECT_NEAR(At(*blurred, 5, 3), 0.8, 1e-6);
  EXPECT_NEAR(At(*blurred, 6, 3), 0.05, 1e-6);
  const std::unique_ptr<TImage> restored = DeConvolve(blurred.get(), &psf, true);
  ASSERT_TRUE(restored);
  for (long y = 0; y < n; ++y)
    for (long x = 0; x < n; ++x) {
      double want = 0;
      for (long v = 0; v < n; ++v)
        for (long u = 0; u < n; ++u) {
          const double p = 0.8 + 0.1 * (std::cos(2 * kPi * u / n) + std::cos(2 * kPi * v / n));
          want += p * p / (p * p + 0.01) * std::cos(2 * kPi * (double(u * (x - 5)) + double(v * (y - 3))) / n);
        }
      want /= n * n;
      EXPECT_NEAR(At(*restored, x, y), want, 1e-5) << x << "," << y;
    }
  EXPECT_GT(At(*restored, 5, 3), 0.97);
}
