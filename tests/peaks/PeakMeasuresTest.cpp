// Background planes, circles, complex values at peaks, Fourier-peak interpolation and motifs.

#include "app/UserMessages.h"
#include "tests/support/TestSupport.h"
#include "image/TImage.h"
#include "numeric/TArray.h"
#include "peaks/ArgandPlot.h"
#include "peaks/CentreOfMassPeak.h"
#include "peaks/CircleFit.h"
#include "peaks/DiffractionSpotCriteria.h"
#include "peaks/FittedPeakImages.h"
#include "peaks/PeakBackground.h"
#include "peaks/TPeakArray.h"
#include "peaks/TPeakList.h"
#include "peaks/TPeakMotifOptions.h"
#include "app/StopRequests.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

namespace {

// Checks peak measurements on data built in the tests, where the answer follows from a formula:
// exact planes, points on a known circle, ramps whose values are their own coordinates, a windowed
// wave and a lattice of Gaussians. TQuiet captures messages and exposes them through references,
// so captured has to be declared before the two members bound to it. Several tests read or change
// the criteria behind RememberedSpotCriteria, which outlive a single test; a test that sets its
// tolerances by hand has to put them back.
struct TQuiet {
  qrvs::test_support::CapturedMessages captured;
  std::vector<std::string>& shown = captured.messages;
  std::string& log = captured.reported;
};

// Pixel (i, j) is a·i + b·j + c, stored row by row, so a is the slope per column, b the slope per
// row and c the value at the top-left pixel. Plane(8, 8, 1, 1, 1) ends with 7 + 7 + 1 = 15 at
// index 63, and a = b = 0 with c = 1 makes a mask of ones.
TArray Plane(long w, long h, float a, float b, float c) {
  TArray p(w, h);
  for (long j = 0; j < h; ++j)
    for (long i = 0; i < w; ++i) p.mData[j * w + i] = a * float(i) + b * float(j) + c;
  return p;
}

TEST(PeakBackground, AnExactPlaneIsFoundAndLeavesZeroOnTheBackground) {
  TArray patch = Plane(12, 10, 0.5f, -0.25f, 7);
  patch.mData[5 * 12 + 6] += 40;  // the peak, outside the mask
  TArray mask(12, 10);
  for (long k = 0; k < 120; ++k) mask.mData[k] = 1;
  // The mask decides which pixels are fitted, not which are corrected. The plane at (6, 5) is 3 −
  // 1.25 + 7 = 8.75, so the pixel goes from 48.75 to 40.
  mask.mData[5 * 12 + 6] = 0;
  ASSERT_TRUE(FitAndSubtractPeakBackground(patch, mask));
  EXPECT_NEAR(patch.mData[0], 0, 1e-3);
  EXPECT_NEAR(patch.mData[9 * 12 + 11], 0, 1e-3);
  EXPECT_NEAR(patch.mData[5 * 12 + 6], 40, 1e-3);
  // Uses a fresh plane because the patch has already had its background subtracted.
  const std::optional<TBackgroundPlane> plane = FitBiweightBackground(Plane(12, 10, 0.5f, -0.25f, 7), mask);
  ASSERT_TRUE(plane);
  EXPECT_NEAR(plane->a, 0.5f, 1e-4);
  EXPECT_NEAR(plane->c, 7, 1e-3);
}

TEST(PeakBackground, SaturatedOrUnsolvablePatchesAreLeftAlone) {
  TQuiet quiet;
  TArray patch = Plane(8, 8, 1, 1, 1);
  const TArray mask = Plane(8, 8, 0, 0, 1);
  // One pixel above the limit is enough to refuse the whole patch, even though the mask includes
  // it.
  patch.mData[10] = RememberedSpotCriteria().peakIsSaturated + 1;
  const float before = patch.mData[3];
  EXPECT_FALSE(FitAndSubtractPeakBackground(patch, mask));
  EXPECT_EQ(patch.mData[3], before);
  patch.mData[10] = RememberedSpotCriteria().peakIsSaturated;  // equal is not saturated
  EXPECT_TRUE(FitAndSubtractPeakBackground(patch, mask));
  // A mask of one row cannot fix a plane: nothing is subtracted and the call says so.
  TArray flatRow = Plane(8, 8, 1, 1, 1);
  TArray row(8, 8);
  // All masked pixels have j = 0, so the slope along the rows has no data and the equations are
  // singular.
  for (long i = 0; i < 8; ++i) row.mData[i] = 1;
  EXPECT_FALSE(FitAndSubtractPeakBackground(flatRow, row));
  EXPECT_EQ(flatRow.mData[63], 15);
}

TEST(PeakBackground, OffsetAndRampVariants) {
  TArray patch = Plane(6, 6, 2, 0, 5);
  const TArray mask = Plane(6, 6, 0, 0, 1);
  TArray ramp(6, 6);
  // The patch is 2·i + 5. The offset 5 is the return value and the ramp receives only the slope
  // part, 2·5 = 10 at column 5.
  EXPECT_NEAR(FitRamp(patch, mask, ramp), 5, 1e-3);
  EXPECT_NEAR(ramp.mData[0], 0, 1e-4);  // 0 at the top-left pixel
  EXPECT_NEAR(ramp.mData[5], 10, 1e-3);
  TArray kept = patch;
  EXPECT_NEAR(FitAndSubtractPeakBackZero(kept, mask, false), 5, 1e-3);
  // Pixel 4 held 2·4 + 5 = 13 and loses the slope's 8.
  EXPECT_NEAR(kept.mData[4], 5, 1e-3);  // the offset stays, the slope goes
  TArray ramped = patch;
  FitAndSubtractPeakRamp(ramped, mask);
  // Here too only the slope is removed: 15 − 10 = 5.
  EXPECT_NEAR(ramped.mData[5], 5, 1e-3);
}

TEST(PeakBackground, WithoutBiweightOnePassGivesThePlainPlane) {
  TArray patch = Plane(10, 10, 0.3f, 0.1f, 2);
  patch.mData[0] += 30;  // an outlier in the background
  // The outlier is inside the mask, so the plain fit has to absorb it. By least squares it lifts c
  // by 30·(1/100 + 2·20.25/825), about 1.8, far beyond the 0.2 asked for below.
  const TArray mask = Plane(10, 10, 0, 0, 1);
  TSpotCriteria single;
  single.useBiweight = false;
  const auto plain = FitPeakBackgroundPlane(patch, mask, false, single);
  // The robust fit is requested, but the criteria switch it off, so the result must match the
  // plain plane.
  const auto one = FitPeakBackgroundPlane(patch, mask, true, single);
  const auto robust = FitPeakBackgroundPlane(patch, mask, true, TSpotCriteria{});
  ASSERT_TRUE(plain && one && robust);
  EXPECT_NEAR(one->c, plain->c, 1e-4);
  EXPECT_NEAR(robust->c, 2, 0.05);  // the outlier is weighed out
  EXPECT_GT(std::fabs(plain->c - 2), 0.2);
}

TEST(CircleFit, TheArcOfCentreThreeFourAndRadiusFive) {
  TQuiet quiet;
  // Ten columns by two rows: x coordinates fill the first row and y coordinates the second.
  TArray points(10, 2);
  for (int i = 0; i < 10; ++i) {
    // The angles run from 0 to 9π/40, about 40°, so the points cover only a short arc of the
    // circle.
    const double t = i * std::numbers::pi / 40;
    points.mData[i] = float(3 + 5 * std::cos(t));
    points.mData[10 + i] = float(4 + 5 * std::sin(t));
  }
  float x = 0, y = 0, r = 0;
  ASSERT_TRUE(EstimateCircle1(points, x, y, r));
  EXPECT_NEAR(x, 3, 2e-2);
  EXPECT_NEAR(y, 4, 2e-2);
  EXPECT_NEAR(r, 5, 2e-2);
  ASSERT_TRUE(EstimateCircle2(points, x, y, r));
  EXPECT_NEAR(x, 3, 2e-2);
  EXPECT_NEAR(r, 5, 2e-2);
  // x, y and r are both start values and results. They are set off the true circle here, and the
  // second FitCircle call goes on from whatever the first one left in them.
  x = 2.5f, y = 4.5f, r = 4.5f;
  const TCircleFit one = FitCircle(points, x, y, r, 1, 1e-4f, true, 1e-5f, 3);
  EXPECT_EQ(one.passes, 2);
  EXPECT_EQ(quiet.log, "Fitted Circle after 2 iterations\n");
  const TCircleFit fit = FitCircle(points, x, y, r, 5000, 1e-3f, false, 1e-9f, 1);
  EXPECT_NEAR(x, 3, 1e-2);
  EXPECT_NEAR(r, 5, 1e-2);
  EXPECT_FALSE(fit.aborted);
}

TEST(CircleFit, AnAbortIsReportedAndLeftForTheCaller) {
  TQuiet quiet;
  // Sinks of its own: the event poll asks to cancel.
  TStopScope run;
  TMessageSinks sinks;
  sinks.processEvents = [] { gAbort = true; };
  // The call hands back the sinks it replaces. They must be reinstalled at the end, or the
  // cancelling poll would stay active in later tests; for that reason the checks in between are
  // EXPECTs, which do not leave the test early.
  const TMessageSinks previous = InstallMessageSinks(sinks);
  TArray points(4, 2);
  const float xs[4] = {1, 0, -1, 0}, ys[4] = {0, 1, 0, -1};
  for (int i = 0; i < 4; ++i) points.mData[i] = xs[i], points.mData[4 + i] = ys[i];
  float x = 0.1f, y = 0, r = 1;
  const TCircleFit fit = FitCircle(points, x, y, r, 100, 1e-3f, false, 1e-9f, 0);
  EXPECT_TRUE(fit.aborted);
  EXPECT_TRUE(run.StopRequested());  // the stop stays with the run for the caller to see
  InstallMessageSinks(previous);
}

TEST(ArgandPlot, AmplitudesAndDiscAverages) {
  TImage image(16, 16);
  image.mData->MakeComplex();
  image.mIsComplex = true;
  for (long k = 0; k < 256; ++k) {
    // A complex pixel takes two floats, at 2k and 2k + 1. With the values equal to the
    // coordinates, the printed numbers show which pixel was read.
    image.mData->mData[2 * k] = float(k % 16);     // real part: the column
    image.mData->mData[2 * k + 1] = float(k / 16);  // imaginary part: the row
  }
  TPeakList list;
  list.AddPeak(TPeak(3, 4, 0));
  list.AddPeak(TPeak(10.5f, 2, 0));  // read at column 11
  const std::string amplitudes = ArgandListText(image, list, -1);
  char expected[256];
  std::snprintf(expected, sizeof expected, "Num\tAmplitude\tPhase\n1\t%f\t%f\n2\t%f\t%f\n\n", std::hypot(11.0, 2.0),
                std::atan2(2.0, 11.0), 5.0, std::atan2(4.0, 3.0));
  EXPECT_EQ(amplitudes, expected);
  // Radius 1 averages the cross of five pixels; on a linear ramp that is the centre.
  const std::string disc = ArgandListText(image, list, 1);
  EXPECT_EQ(disc, "Num\tReal\tImaginary\n1\t11.000000\t2.000000\n2\t3.000000\t4.000000\n\n");
  const TPeakList none;
  EXPECT_EQ(ArgandListText(image, none, -1), "Num\tAmplitude\tPhase\n\n");
}

// A transform of a Hann-windowed wave of frequency k0 + δ along x and y, in transform order.
TArray HannTransform(long n, double k0, double delta) {
  // line[k] is the direct Fourier sum at frequency k. Window and wave are the same along x and y,
  // so the two-dimensional transform is the product line[h]·line[k] and one line is enough.
  std::vector<std::complex<double>> line(static_cast<std::size_t>(n));
  for (long k = 0; k < n; ++k) {
    std::complex<double> sum = 0;
    for (long t = 0; t < n; ++t) {
      const double w = 0.5 * (1 - std::cos(2 * std::numbers::pi * double(t) / double(n)));
      sum += w * std::polar(1.0, 2 * std::numbers::pi * ((k0 + delta) - double(k)) * double(t) / double(n));
    }
    line[std::size_t(k)] = sum;
  }
  TArray a(n, n);
  a.MakeComplex();
  for (long k = 0; k < n; ++k)
    for (long h = 0; h < n; ++h) {
      const std::complex<double> v = line[std::size_t(h)] * line[std::size_t(k)];
      a.mData[2 * (k * n + h)] = float(v.real());
      a.mData[2 * (k * n + h) + 1] = float(v.imag());
    }
  return a;
}

TEST(FourierPeak, HannInterpolationFindsTheOffsetAndHeight) {
  const long n = 64;
  for (const double delta : {0.1, 0.25, 0.4}) {
    SCOPED_TRACE(delta);
    const TArray a = HannTransform(n, 5, delta);
    // Frequency 5 lies at display column W/2 + 5.
    float x = float(n / 2 + 5), y = float(n / 2 + 5);
    // x and y go in as the whole-pixel start and come back refined: 37 becomes about 37.1 for an
    // offset of 0.1.
    const float height = FindPeakNear(a, x, y, 3, 4);
    EXPECT_NEAR(x, n / 2 + 5 + delta, 0.01);
    EXPECT_NEAR(y, n / 2 + 5 + delta, 0.01);
    // A Hann window of n samples sums to n/2, so the height at the true frequency is 32 · 32 =
    // 1024, whatever the offset.
    EXPECT_NEAR(height, (n / 2.0) * (n / 2.0), 0.01 * (n / 2.0) * (n / 2.0));
  }
}

TEST(FittedPeakImages, MotifSizes) {
  TQuiet quiet;
  TImage image(128, 128);
  for (long y = 0; y < 128; ++y)
    for (long x = 0; x < 128; ++x) {
      // Each 32-pixel cell has a Gaussian at its (16, 16), rising from a base of 10 to 110.
      const float dx = float(x % 32) - 16, dy = float(y % 32) - 16;
      image.mData->mData[y * 128 + x] = 10 + 100 * std::exp(-(dx * dx + dy * dy) / 8);
    }
  TImage table(8, 3);
  // Columns 2 and 3 are the centre, 4 the amplitude, 5 the width (2.8 ≈ √8, matching the divisor 8
  // above), 6 the base and 7 the χ².
  const float rows[3][8] = {{0, 0, 48, 48, 100, 2.8f, 10, 0.5f}, {0, 0, 80, 80, 100, 2.8f, 10, 2.0f},
                            {0, 0, 2, 2, 100, 2.8f, 10, 0.1f}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 8; ++c) table.mData->mData[r * 8 + c] = rows[r][c];
  const std::unique_ptr<TImage> mean = FindAverageFittedPeakMotif(image, table, nullptr);
  ASSERT_NE(mean, nullptr);
  EXPECT_EQ(mean->mData->mWidth, 36);
  // Only the first row is taken: χ² 2 is not below 2, and (2, 2) does not fit in the image.
  EXPECT_NEAR(mean->mData->mData[18 * 36 + 18], 110, 1.0);

  TPeakArray peaks;
  // Nine lattice points with coordinates 48, 80 and 112, away from the image edges.
  for (int j = 1; j < 4; ++j)
    for (int i = 1; i < 4; ++i) peaks.Add(float(32 * i + 16), float(32 * j + 16), 110);
  // Read beforehand because building a motif stores its sum in the remembered criteria, while the
  // motif itself is scaled to unit length.
  const float sum = RememberedSpotCriteria().motifSum;
  const std::unique_ptr<TImage> motif = FindAveragePeakMotifNoIter(image, nullptr, peaks, 5);
  ASSERT_NE(motif, nullptr);
  EXPECT_EQ(motif->mData->mWidth, 20);
  EXPECT_NEAR(motif->mData->VectorLength(), 1.0, 1e-4);
  EXPECT_NE(RememberedSpotCriteria().motifSum, sum);
  // No usable peak: no motif, and the sum stays.
  const float kept = RememberedSpotCriteria().motifSum;
  EXPECT_EQ(FindAveragePeakMotifNoIter(image, nullptr, TPeakArray(), 5), nullptr);
  EXPECT_EQ(RememberedSpotCriteria().motifSum, kept);
}

}  // namespace

namespace {

TEST(SpotCriteria, OffsetToleranceIsKeptSquaredAndTuningSetsItsInverseSquare) {
  // Saved because the calls below write to criteria that later tests also read.
  const float offTol = RememberedSpotCriteria().peakOffTol, btune = RememberedSpotCriteria().btune, btune2 = RememberedSpotCriteria().btune2;
  SetOffTol(5);
  EXPECT_FLOAT_EQ(RememberedSpotCriteria().peakOffTol, 25);
  EXPECT_FLOAT_EQ(ReturnOffTol(), 5);
  TPeakMotifOptions options;
  // btune2 becomes 1/2² = 0.25.
  options.mBtune = 2;
  SetGlobalDiffractionPeakCriteria(options);
  EXPECT_FLOAT_EQ(RememberedSpotCriteria().btune2, 0.25f);
  EXPECT_FLOAT_EQ(RememberedSpotCriteria().btune, 2);
  RememberedSpotCriteria().peakOffTol = offTol, RememberedSpotCriteria().btune = btune, RememberedSpotCriteria().btune2 = btune2;
}

}  // namespace
