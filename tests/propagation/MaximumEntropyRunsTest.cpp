// The deconvolution runs: their transfer functions, outputs and refusals.
#include "propagation/MaximumEntropy.h"
#include "propagation/MaximumEntropyRuns.h"

#include "app/UserMessages.h"
#include "image/TImage.h"
#include "numeric/KeptWorkspaces.h"

#include "PropagationFixtures.h"
#include "app/StopRequests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace {

// Five bright points on a low background, blurred by a Gaussian of half width 2 pixels.
TImage BlurredPoints(long w, long h) {
  // The background is 0.2 rather than 0, so the ratios of neighbouring pixels formed later have no
  // zero denominator from an empty surround.
  TImage truth(w, h);
  for (long i = 0; i < w * h; ++i) truth.Pixels()[i] = 0.2f;
  const long points[5][2] = {{5, 6}, {20, 8}, {12, 16}, {26, 24}, {8, 27}};
  // The coordinates are laid out for 32 × 32 and wrap on smaller images: at 16 × 16 the point (20,
  // 8) lands on (4, 8). At 8 × 8 both (20, 8) and (12, 16) land on (4, 0), and since the value is
  // assigned, not added, four points of height 40 remain.
  for (const auto& pt : points) truth.Pixels()[pt[0] % w + (pt[1] % h) * w] = 40.0f;
  auto gauss = GaussianBlurringFunction(w, h, 2);
  // The transform replaces the array's contents, so it runs on a copy. The Gaussian has its peak
  // at pixel 0, not in the middle, so the blur spreads each point without displacing it.
  TArray transfer(*gauss->mData);
  transfer.FFT();
  TImage data(w, h);
  ApplyTransfer(*truth.mData, transfer, *data.mData);
  return data;
}

// A general run through the Gaussian of half width 2, the noise a percentage of the image.
MEMRecord GaussianRun(short iterations) {
  MEMRecord r;
  r.blurringSource = MEMBlurringSource::kGaussian;
  // This must be above 0, because GaussianBlurringFunction gives nothing for a half width of 0.
  r.gaussianHalfWidth = 2;
  r.noiseSource = MEMNoiseSource::kPercentage;
  r.stepSize = 1e-3f;
  r.iterations = iterations;
  return r;
}

}  // namespace

// Compares the generated transfer function with stored arrays for an even, non-square size and for
// an odd one, each with its own optics and sampling, so that an exchange of width and height or a
// wrong middle frequency would show.
TEST(MaximumEntropyRuns, CTFImageAgreesWithNumpy) {
  struct TCase {
    const char* file;
    long w, h;
    float sampling;
    WPO_MEMRecord r;
  };
  WPO_MEMRecord a;  // the defaults: 300 kV, 0.65 mm, −400 Å, 20 Å, 0.2 mrad
  WPO_MEMRecord b;
  b.voltage = 200, b.csMm = 1.2f, b.defocus = 250, b.focalSpread = 35, b.convergenceMrad = 0.3f;
  const TCase cases[] = {{"ctf_64x48.f32", 64, 48, 0.5f, a}, {"ctf_63x63.f32", 63, 63, 0.4f, b}};
  for (const TCase& c : cases) {
    const std::vector<float> golden = ReadPropagationFixture(c.file);
    // Two floats per pixel, real and imaginary. A missing or short file ends the test here, before
    // the loop below reads past its end.
    ASSERT_EQ(golden.size(), size_t(2 * c.w * c.h));
    auto ctf = GenerateCTFImage(c.r, c.w, c.h, c.sampling);
    ASSERT_TRUE(ctf);
    EXPECT_EQ(ctf->mName, "CTF");
    EXPECT_EQ(ctf->mData->mStorageMode, kReciprocalSpaceStorage);
    double worst = 0;
    // The largest single deviation over real and imaginary parts is kept, so one wrong frequency
    // cannot be hidden by averaging.
    for (long i = 0; i < 2 * c.w * c.h; ++i) worst = std::max(worst, double(std::fabs(ctf->Pixels()[i] - golden[i])));
    EXPECT_LT(worst, 2e-4) << c.file;
  }
  // A sampling of 0 gives no frequency scale, and the result is null instead of an image.
  EXPECT_FALSE(GenerateCTFImage(a, 16, 16, 0.0f));
}

// The function is periodic with its origin at pixel 0, so negative offsets are found at the far
// end: y = −5 in 24 rows is row 19. The three samples lie at distance 5 in different directions,
// which checks that the fall-off is round although the image is not square.
TEST(MaximumEntropyRuns, GaussianFallsToHalfAtItsHalfWidth) {
  auto g = GaussianBlurringFunction(32, 24, 5);
  ASSERT_TRUE(g);
  EXPECT_FLOAT_EQ(g->Pixels()[0], 1.0f);
  EXPECT_NEAR(g->Pixels()[5], 0.5f, 1e-6);                 // 5 pixels along x
  EXPECT_NEAR(g->Pixels()[(24 - 5) * 32], 0.5f, 1e-6);     // 5 pixels along −y
  EXPECT_NEAR(g->Pixels()[3 + 4 * 32], 0.5f, 1e-6);        // (3, 4)
  EXPECT_FALSE(GaussianBlurringFunction(32, 24, 0));
}

TEST(MaximumEntropyRuns, GeneralRunSharpensBlurredPoints) {
  const TImage data = BlurredPoints(32, 32);
  MEMRecord r = GaussianRun(20);
  // The transfer and noise images are asked for here because the checks below read the one and
  // require the other.
  r.showBlurringFunction = r.showNoise = true;
  const TMEMRunResult result = MaximumEntropyDeconvolution(data, r);
  ASSERT_TRUE(result.error.empty()) << result.error;
  EXPECT_EQ(result.iterations, 20);
  ASSERT_TRUE(result.estimate && result.prediction && result.transfer && result.noise);
  EXPECT_EQ(result.estimate->mName, "Deconvoluted Image");
  EXPECT_EQ(result.prediction->mName, "Predicted Image From Signal");
  EXPECT_EQ(result.transfer->mName, "Blurring Function");
  EXPECT_FLOAT_EQ(result.transfer->Pixels()[16 + 16 * 32], 1.0f);  // shown centred
  double sum = 0, low = 1e30;
  for (long i = 0; i < 32 * 32; ++i) sum += result.estimate->Pixels()[i], low = std::min(low, double(result.estimate->Pixels()[i]));
  // The flux whose blurred image has the data's mean 1: N over the blurring function's sum.
  double gaussSum = 0;
  // Showing the function centred only reorders its pixels, so the sum is unaffected. For half
  // width 2 it is about π · 2² / ln 2 = 18.1, which puts the expected flux near 1024 / 18.1 =
  // 56.5.
  for (long i = 0; i < 32 * 32; ++i) gaussSum += result.transfer->Pixels()[i];
  EXPECT_NEAR(sum, 1024.0 / gaussSum, 1e-3 * sum);
  double predicted = 0;
  for (long i = 0; i < 32 * 32; ++i) predicted += result.prediction->Pixels()[i] / 1024.0;
  EXPECT_NEAR(predicted, 1.0, 1e-3);
  // Together with the fixed sum this checks that the sharpening was not bought with negative
  // pixels.
  EXPECT_GE(low, 0.0);
  const float* f = result.estimate->Pixels();
  const float* d = data.Pixels();
  // The point at (12, 16) and the pixel two columns to its right. Comparing their ratio in the
  // estimate with that in the data cancels the different scales of the two images.
  const long c = 12 + 16 * 32, side = 14 + 16 * 32;
  EXPECT_GT(f[c] / f[side], 1.5f * d[c] / d[side]);
}

// The run's arrays are kept between runs of one size: a run after one on another image gives the
// bits of a run that starts with nothing kept.
TEST(MaximumEntropyRuns, RunAfterAnotherImageGivesTheBitsOfAFreshRun) {
  const TImage data = BlurredPoints(32, 32);
  TImage other(32, 32);
  // Values between 2 and 4 that vary from pixel to pixel: a uniform image or one of mean 0 would
  // be refused and leave no run behind.
  for (long i = 0; i < 32 * 32; ++i) other.Pixels()[i] = 3.0f + std::sin(0.7f * float(i));
  const MEMRecord r = GaussianRun(6);
  ASSERT_TRUE(MaximumEntropyDeconvolution(other, r).error.empty());
  // Without kept arrays the comparison below would prove nothing, as both runs would start alike.
  EXPECT_GT(numeric::KeptWorkspaceBytes(), 0u);
  const TMEMRunResult after = MaximumEntropyDeconvolution(data, r);
  // The release has to come between the two runs: the one before it reuses the arrays left by the
  // other image, the one after it must make its own.
  numeric::ReleaseKeptWorkspaces();
  const TMEMRunResult fresh = MaximumEntropyDeconvolution(data, r);
  ASSERT_TRUE(after.estimate && fresh.estimate);
  EXPECT_TRUE(SameBits(*after.estimate->mData, *fresh.estimate->mData));
  EXPECT_TRUE(SameBits(*after.prediction->mData, *fresh.prediction->mData));
}

// With the Option key the estimate shown is f² with f's amplitude spectrum; the prediction is
// the plain run's.
TEST(MaximumEntropyRuns, OptionKeySquaresTheEstimateKeepingItsAmplitudes) {
  const TImage data = BlurredPoints(32, 32);
  const MEMRecord r = GaussianRun(5);
  const TMEMRunResult plain = MaximumEntropyDeconvolution(data, r);
  const TMEMRunResult squared = MaximumEntropyDeconvolution(data, r, true);
  ASSERT_TRUE(plain.error.empty() && squared.error.empty());
  for (long i = 0; i < 32 * 32; ++i) ASSERT_EQ(plain.prediction->Pixels()[i], squared.prediction->Pixels()[i]);
  // Copies, because the transforms below overwrite them while the estimates themselves are needed
  // again for the brightest pixel.
  TArray a(*plain.estimate->mData), b(*squared.estimate->mData);
  double change = 0, peak = 0;
  for (long i = 0; i < 32 * 32; ++i) change = std::max(change, double(std::fabs(a.mData[i] - b.mData[i]))), peak = std::max(peak, double(a.mData[i]));
  // The estimate must really differ, by more than 1% of the peak. Otherwise an ignored option
  // would pass the amplitude comparison trivially.
  EXPECT_GT(change, 0.01 * peak);
  a.FFT();
  b.FFT();
  for (long i = 0; i < 32 * 32; ++i) {
    const double ma = std::hypot(a.mData[2 * i], a.mData[2 * i + 1]), mb = std::hypot(b.mData[2 * i], b.mData[2 * i + 1]);
    // The tolerance is relative to the zero-frequency amplitude, the largest one of a non-negative
    // image, so that frequencies with almost no amplitude are not held to a relative error of
    // their own.
    ASSERT_NEAR(mb, ma, 1e-4 * std::hypot(a.mData[0], a.mData[1])) << i;
  }
  // Squaring moves no point: the brightest pixel stays where it was.
  const auto brightest = [](const TImage& image) {
    return std::max_element(image.Pixels(), image.Pixels() + 32 * 32) - image.Pixels();
  };
  EXPECT_EQ(brightest(*squared.estimate), brightest(*plain.estimate));
}

TEST(MaximumEntropyRuns, WeakPhaseRunPredictsMeanOne) {
  // A mean of 5 with a modulation of at most 0.3, five periods along x and three along y. Whole
  // periods average to zero, so the mean is exactly that of the constant.
  TImage data(32, 32);
  // The run needs a calibrated image, since the transfer function depends on the sampling and
  // cannot be made for 0.
  data.mXScale = 0.5f;
  data.mCalibrationUnit = CalibrationUnit::kAngstrom;
  for (long y = 0; y < 32; ++y)
    for (long x = 0; x < 32; ++x)
      data.Pixels()[x + y * 32] = 5 + 0.3f * float(std::cos(2 * std::numbers::pi * 5 * x / 32.0) *
                                                   std::sin(2 * std::numbers::pi * 3 * y / 32.0));
  WPO_MEMRecord r;
  r.noiseSource = MEMNoiseSource::kPercentage;
  r.iterations = 3;
  r.showCTF = true;
  const TMEMRunResult result = WPOMaximumEntropyDeconvolution(data, r);
  ASSERT_TRUE(result.error.empty()) << result.error;
  EXPECT_EQ(result.estimate->mName, "Extended Potential Map");
  EXPECT_EQ(result.prediction->mName, "Predicted Image From Extended Potential Map");
  ASSERT_TRUE(result.transfer);
  EXPECT_FALSE(result.noise);
  double mean = 0;
  for (long i = 0; i < 32 * 32; ++i) mean += result.prediction->Pixels()[i] / 1024.0;
  // The transfer is 0 at zero frequency, so the flux of the estimate cannot shift the prediction's
  // mean, which stays at the normalised data's 1.
  EXPECT_NEAR(mean, 1.0, 1e-4);  // sin χ(0) = 0
}

TEST(MaximumEntropyRuns, Refusals) {
  TImage flat(16, 16);
  for (long i = 0; i < 256; ++i) flat.Pixels()[i] = 3.0f;
  const TImage zero(16, 16);
  const TImage points = BlurredPoints(32, 32);
  const TImage wide = BlurredPoints(32, 16);
  const TImage large(40, 40);
  struct TCase {
    const char* what;
    const TImage* image;
    MEMBlurringSource blur;
    const TImage* blurImage;
    MEMNoiseSource noise;
  };
  // Each row breaks one condition and leaves the rest usable, so that a refusal can be put down to
  // the condition named. The 40 × 40 blurring image exceeds the 32 × 32 data, and the last image
  // is 32 × 16.
  const TCase cases[] = {
      {"uniform", &flat, MEMBlurringSource::kGaussian, nullptr, MEMNoiseSource::kPercentage},
      {"mean 0", &zero, MEMBlurringSource::kGaussian, nullptr, MEMNoiseSource::kPercentage},
      {"no blurring image", &points, MEMBlurringSource::kImage, nullptr, MEMNoiseSource::kPercentage},
      {"blurring image too large", &points, MEMBlurringSource::kImage, &large, MEMNoiseSource::kPercentage},
      {"no noise image", &points, MEMBlurringSource::kGaussian, nullptr, MEMNoiseSource::kImage},
      {"Wiener on a wide image", &wide, MEMBlurringSource::kGaussian, nullptr, MEMNoiseSource::kWienerEstimate},
  };
  for (const TCase& c : cases) {
    // A new record for each case, so no setting carries over from the one before.
    MEMRecord r;
    r.blurringSource = c.blur;
    r.gaussianHalfWidth = 2;
    r.blurringImage = c.blurImage;
    r.noiseSource = c.noise;
    r.iterations = 2;
    const TMEMRunResult result = MaximumEntropyDeconvolution(*c.image, r);
    EXPECT_FALSE(result.error.empty()) << c.what;
    // A refusal has to give both a message and no estimate, so callers can test either.
    EXPECT_FALSE(result.estimate) << c.what;
  }
  // A smaller blurring image is centred in zeros and used.
  const TImage small = BlurredPoints(8, 8);
  MEMRecord r;
  r.blurringImage = &small;
  r.shiftBlurringOrigin = true;
  r.noiseSource = MEMNoiseSource::kPercentage;
  r.iterations = 2;
  const TMEMRunResult result = MaximumEntropyDeconvolution(points, r);
  EXPECT_TRUE(result.error.empty()) << result.error;
  EXPECT_TRUE(result.estimate);
}

TEST(MaximumEntropyRuns, AbortEndsAfterTheCurrentIteration) {
  const TImage data = BlurredPoints(16, 16);
  MEMRecord r;
  r.blurringSource = MEMBlurringSource::kGaussian;
  r.gaussianHalfWidth = 1;
  r.noiseSource = MEMNoiseSource::kPercentage;
  r.iterations = 50;
  TStopScope run;
  // The request is made inside the scope opened above.
  RequestStop();  // asked before the run began: it still stops it
  const TMEMRunResult result = MaximumEntropyDeconvolution(data, r);
  // Neither 0 nor 50: the stop is heeded once an iteration is complete, so there is still an
  // estimate to return.
  EXPECT_EQ(result.iterations, 1);
  EXPECT_TRUE(result.estimate);
}
