// The lens transfer and the image of a wave at a focus, against numpy and the focus shift.
#include "propagation/TPropagatedImageFormation.h"
#include "propagation/WaveFocus.h"

#include "image/TImage.h"

#include "PropagationFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

// A band-limited random complex wave near 1.
TImage RandomWave(long w, long h, unsigned seed) {
  TImage wave(w, h, nullptr, 90.0f, ImageDataType::kComplex32);
  std::mt19937 rng(seed);
  std::normal_distribution<float> noise(0, 0.1f);
  for (long i = 0; i < w * h; ++i) {
    wave.Pixels()[2 * i] = 1 + noise(rng);
    wave.Pixels()[2 * i + 1] = noise(rng);
  }
  // The reference reaches the array inside the image, so both transforms and the cut below work in
  // place on the wave that is returned.
  TArray& a = *wave.mData;
  a.FFT();
  for (long k = 0; k < h; ++k)
    for (long m = 0; m < w; ++m) {
      const long u = m <= w / 2 ? m : m - w, v = k <= h / 2 ? k : k - h;
      // Indices past the middle stand for negative frequencies, and what lies outside a circle of
      // w/4 index steps goes. For w = 48 the test is 4(u² + v²) > 576, so (12, 0) stays and (12,
      // 1) is cleared. The radius follows the width alone, also when h differs.
      if (4 * (u * u + v * v) > (w * w) / 4) a.mData[2 * (m + k * w)] = a.mData[2 * (m + k * w) + 1] = 0;
    }
  a.IFFT(true, true);
  return wave;
}

}  // namespace

TEST(PropagatedImageFormation, TransferAgreesWithNumpy) {
  struct TCase {
    const char* file;
    long w, h;
    float defocus;
    TImagingParameters p;
  };
  const TCase cases[] = {
      {"tf_64x48.f32", 64, 48, -350.0f, {0.25f, 300, 30, 1.2f, 2.0f, 0.5f, 0.125f, 1.5f}},
      {"tf_63x63.f32", 63, 63, 120.0f, {0.2f, 200, 45, 0.6f, 0.0f, 0.3f, 0.0f, 1.3f}},
  };
  for (const TCase& c : cases) {
    const std::vector<float> golden = ReadPropagationFixture(c.file);
    // Two floats per pixel, real then imaginary. A missing or short fixture has to stop here,
    // because the loop below indexes the vector without a check.
    ASSERT_EQ(golden.size(), size_t(2 * c.w * c.h)) << c.file;
    TPropagatedImageFormation formation(c.w, c.h, c.p);
    ASSERT_TRUE(formation.Valid());
    const TArray& tf = formation.ComputeCTF(c.defocus);
    EXPECT_EQ(tf.mStorageMode, kReciprocalSpaceStorage);
    double worst = 0;
    long passed = 0;
    for (long i = 0; i < 2 * c.w * c.h; ++i) {
      worst = std::max(worst, double(std::fabs(tf.mData[i] - golden[i])));
      // Even entries are the real parts. Counting the nonzero ones in the golden array shows that
      // the aperture leaves something open, since two arrays of zeros would also agree.
      if (i % 2 == 0 && golden[i] != 0) ++passed;
    }
    EXPECT_LT(worst, 2e-4) << c.file;
    EXPECT_GT(passed, 100) << c.file;
  }
}

TEST(PropagatedImageFormation, CoherentImageIsTheWaveShiftedBackByTheFocus) {
  const TImage wave = RandomWave(48, 40, 3);
  // The zeros and the large outer radius at the end leave the defocus as the only thing acting on
  // the wave. Only then can a bare focus shift give the same picture.
  TImagingParameters p{0.3f, 300, 0, 0, 0, 0, 0, 100};
  TPropagatedImageFormation formation(48, 40, p);
  for (const float f : {-400.0f, 0.0f, 250.0f}) {
    auto image = formation.CalculateNewPropagatedImage(wave, f);
    ASSERT_TRUE(image);
    // The loop below reads one float per pixel, so the result must be real both in its array and
    // in the image's own flag.
    ASSERT_FALSE(image->mData->mIsComplex);
    ASSERT_FALSE(image->mIsComplex);
    TImage shifted(wave);
    // The signs are opposite: the image at defocus f is the modulus, not its square, of the wave
    // shifted by −f. The shift works in place, hence a new copy for each focus.
    ASSERT_TRUE(ShiftWaveFocus(&shifted, -f, 300, 0.3f, 0.3f));
    double worst = 0;
    for (long i = 0; i < 48 * 40; ++i)
      worst = std::max(worst, std::fabs(double(image->Pixels()[i]) -
                                        std::hypot(shifted.Pixels()[2 * i], shifted.Pixels()[2 * i + 1])));
    EXPECT_LT(worst, 1e-4) << f;
  }
}

TEST(PropagatedImageFormation, ClosedAperturesAndRefusals) {
  const TImage wave = RandomWave(16, 16, 5);
  // Only the zero frequency passes: a uniform image |mean ψ|.
  TPropagatedImageFormation zero(16, 16, {0.5f, 300, 0, 0, 0, 0, 0, 0});
  // The defocus of 100 has no effect here, because its phase grows with the squared frequency and
  // is 0 at the only one that passes.
  auto uniform = zero.CalculateNewPropagatedImage(wave, 100);
  ASSERT_TRUE(uniform);
  double re = 0, im = 0;
  for (long i = 0; i < 256; ++i) re += wave.Pixels()[2 * i], im += wave.Pixels()[2 * i + 1];
  // The complex sum is taken first and its modulus afterwards: |mean ψ| and not the mean of |ψ|,
  // which would be larger for a noisy wave.
  for (long i = 0; i < 256; ++i) EXPECT_NEAR(uniform->Pixels()[i], std::hypot(re, im) / 256, 1e-5);
  // An outer radius below the inner one blocks everything.
  TPropagatedImageFormation blocked(16, 16, {0.5f, 300, 0, 0, 0, 0, 0.5f, 0.2f});
  auto dark = blocked.CalculateNewPropagatedImage(wave, 0);
  ASSERT_TRUE(dark);
  // The comparison is exact: with the zero frequency blocked as well, no constant background is
  // left.
  for (long i = 0; i < 256; ++i) EXPECT_EQ(dark->Pixels()[i], 0.0f);
  // Bad sampling, a wave of another size, a real wave.
  EXPECT_FALSE(TPropagatedImageFormation(16, 16, {0.0f, 300, 0, 0, 0, 0, 0, 1}).Valid());
  EXPECT_FALSE(TPropagatedImageFormation(16, 16, {0.5f, 300, 0, 0, 0, 0, 0, 1}).CalculateNewPropagatedImage(RandomWave(8, 16, 1), 0));
  EXPECT_FALSE(TPropagatedImageFormation(16, 16, {0.5f, 300, 0, 0, 0, 0, 0, 1}).CalculateNewPropagatedImage(TImage(16, 16), 0));
}

TEST(PropagatedImageFormation, CorrelationCoefficient) {
  TImage a(8, 6), b(8, 6);
  for (long i = 0; i < 48; ++i) {
    a.Pixels()[i] = float((i * 7) % 11);
    b.Pixels()[i] = float((i * 5) % 13);
  }
  EXPECT_NEAR(ComputeCrossCorrelationCoefficient(&a, &a, nullptr), 1.0, 1e-6);
  numeric::Rect r{1, 2, 4, 7};
  EXPECT_NEAR(ComputeCrossCorrelationCoefficient(&a, &a, &r), 1.0, 1e-6);
  // The two modular sequences vary without following each other, so the expected value is close to
  // 0 but has a definite sign and size.
  EXPECT_NEAR(ComputeCrossCorrelationCoefficient(&a, &b, nullptr), -0.02388876764723051, 1e-6);  // numpy.corrcoef
  TImage flat(8, 6);
  // A constant image has no variance, which would make the quotient 0/0. The function is expected
  // to return exactly 0 and not NaN.
  EXPECT_EQ(ComputeCrossCorrelationCoefficient(&a, &flat, nullptr), 0.0f);
}
