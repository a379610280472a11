// The motif-matched spot search on synthetic diffraction patterns of Gaussian spots (σ 1.5
// pixels) on a sloping background with noise: the whole multi-pass search from a lattice of three
// marked spots, single measurements against an exact shape, the average shape, the background
// plane, the distorted-lattice fits and the centre of mass.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "peaks/CentreOfMassPeak.h"
#include "peaks/DiffractionSpotCriteria.h"
#include "peaks/DiffractionSpotSearch.h"
#include "peaks/MotifSpots.h"
#include "peaks/PeakBackground.h"
#include "peaks/TLattice.h"
#include "app/UserMessages.h"
#include "tests/support/TestSupport.h"
#include "numeric/TArray.h"
#include "peaks/TPeakMotifOptions.h"
#include "tests/peaks/SyntheticSpotPatterns.h"

namespace {

using namespace spotfixture;

class SpotSearch : public ::testing::Test {
protected:
  void SetUp() override {
    saved = ReturnLatticeTol();
    gDiffractionAperture = 0.9f * float(kMotifImageSide / 2);
  }
  void TearDown() override {
    SetLatticeTol(saved);
    gDiffractionAperture = 0;
    SetGlobalDiffractionPeakCriteria(TPeakMotifOptions{});
    RememberedSpotCriteria().motifSum = 1;
  }
  float saved = 0;
};

TEST_F(SpotSearch, MarkedLatticeIsRefinedAndEverySpotInTheCircleIsFound) {
  const TArray image = MotifSpotImage();
  // The lattice of three marks off their spots by up to 0.4 pixels, as clicks refined to the
  // brightest pixel are.
  const auto mark = [](float h, float k, float ex, float ey) {
    return TVector(kMotifOrigin[0] + h * kMotifU[0] + k * kMotifV[0] + ex,
                   kMotifOrigin[1] + h * kMotifU[1] + k * kMotifV[1] + ey, h, k);
  };
  TVector a = mark(0, 0, 0.4f, 0.3f), b = mark(3, 1, -0.4f, 0.2f), c = mark(-1, 3, 0.3f, -0.4f);
  ASSERT_TRUE(FindInitialReciprocalLattice(a, b, c));
  TLattice lattice(a, b, c);
  TPeakMotifOptions options;
  options.mPeakIsSaturated = TPeakMotifOptions::SaturationLevelFor(255);
  const TDiffractionSpotSearch found = FindDiffractionPeaks(image, lattice, options, 0.5f);
  ASSERT_TRUE(found.peaks);
  ASSERT_TRUE(found.motif);
  EXPECT_FLOAT_EQ(ReturnLatticeTol(), saved);  // repeated searches start alike
  EXPECT_FLOAT_EQ(found.peakRadius, 0.5f);

  EXPECT_NEAR(lattice.origin.x, kMotifOrigin[0], 0.1);
  EXPECT_NEAR(lattice.origin.y, kMotifOrigin[1], 0.1);
  EXPECT_NEAR(lattice.u.x, kMotifU[0], 0.02);
  EXPECT_NEAR(lattice.u.y, kMotifU[1], 0.02);
  EXPECT_NEAR(lattice.v.x, kMotifV[0], 0.02);
  EXPECT_NEAR(lattice.v.y, kMotifV[1], 0.02);

  // Every lattice point strictly inside the resolution circle and inside the square that holds
  // it gives one peak at its own indices, within a pixel of the spot.
  const float R = 0.9f * 128, inset = std::round(128 - R);
  std::set<std::pair<long, long>> expected, seen;
  for (long h = -9; h <= 9; ++h)
    for (long k = -9; k <= 9; ++k) {
      const float x = kMotifOrigin[0] + h * kMotifU[0] + k * kMotifV[0], y = kMotifOrigin[1] + h * kMotifU[1] + k * kMotifV[1];
      const float dx = x - kMotifOrigin[0], dy = y - kMotifOrigin[1];
      if (dx * dx + dy * dy < R * R - 30 && x > inset + 1 && x < 256 - inset - 1 && y > inset + 1 && y < 256 - inset - 1)
        expected.insert({h, k});
    }
  ASSERT_GT(expected.size(), 60u);
  for (const TPeak& p : found.peaks->peaks) {
    seen.insert({p.n, p.m});
    const float x = kMotifOrigin[0] + p.n * kMotifU[0] + p.m * kMotifV[0], y = kMotifOrigin[1] + p.n * kMotifU[1] + p.m * kMotifV[1];
    EXPECT_LT(std::hypot(p.x - x, p.y - y), 0.75f) << p.n << " " << p.m;
  }
  for (const auto& hk : expected) EXPECT_TRUE(seen.count(hk)) << hk.first << " " << hk.second;
  EXPECT_EQ(seen.size(), found.peaks->peaks.size());

  // The correlation with a unit shape is proportional to the spot's height: compare the ratios
  // of spots against the (1, 0) spot (integer positions shift the sampling by up to half a
  // pixel, a few per cent for σ 1.5).
  float reference = 0;
  for (const TPeak& p : found.peaks->peaks)
    if (p.n == 1 && p.m == 0) reference = p.value;
  ASSERT_GT(reference, 0);
  for (const TPeak& p : found.peaks->peaks)
    EXPECT_NEAR(p.value / reference, MotifSpotHeight(int(p.n), int(p.m)) / MotifSpotHeight(1, 0), 0.08)
        << p.n << " " << p.m;

  // The shape: zero mean, unit length, brightest at its centre.
  TArray& shape = *found.motif;
  EXPECT_NEAR(shape.Mean(), 0, 1e-5);
  EXPECT_NEAR(shape.VectorLength(), 1, 1e-5);
  long mx = 0, my = 0;
  shape.Max(&mx, &my);
  EXPECT_LE(std::abs(mx - shape.mWidth / 2), 1);
  EXPECT_LE(std::abs(my - shape.mHeight / 2), 1);
  EXPECT_EQ(shape.mWidth, 2 * std::lround(11 * 0.75f));
}

TEST_F(SpotSearch, NoSpotsUnderTheLatticeEndsWithoutPeaks) {
  TArray flat(128, 128);
  flat = 5.0f;
  TLattice lattice(TVector(64, 64, 0, 0), TVector(16, 0, 0, 0), TVector(0, 16, 0, 0));
  const TLattice before = lattice;
  const TDiffractionSpotSearch found = FindDiffractionPeaks(flat, lattice, TPeakMotifOptions{}, 0.5f);
  EXPECT_FALSE(found.peaks);
  EXPECT_EQ(lattice.origin.x, before.origin.x);
  EXPECT_EQ(lattice.u.x, before.u.x);
}

// A 16 × 16 shape of a spot centred at (8, 8), zero mean and unit length.
TArray ExactSpotShape() {
  TArray shape(16, 16);
  AddGaussianSpot(shape, 8, 8, 1);
  shape.ResetStatistics();
  const float mean = float(shape.Mean());
  shape -= mean;
  shape /= float(shape.VectorLength());
  return shape;
}

TEST_F(SpotSearch, SpotMovesToItsCentreFromAnyStartWithinTheShift) {
  const TArray shape = ExactSpotShape();
  const TArray mask = SpotBackgroundMask(16, 16, 16);
  struct Case {
    float dx, dy;  // spot centre less the lattice point
    bool found;
  };
  // (1, 1) is one correlation step; (2, 0) and (3, −2) take the second pass; (5, 0) lies beyond
  // the allowed shift of half the lattice vector (maxShift2 9); a centre between pixels is
  // measured to a fraction of a pixel.
  const Case cases[] = {{0, 0, true},        {1, 1, true},        {2, 0, true}, {-2, -2, true},
                        {0.4f, -0.3f, true}, {1.7f, 0.45f, true}, {5, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
    TArray image(64, 64);
    image = 3.0f;
    AddGaussianSpot(image, 32 + c.dx, 30 + c.dy, 100);
    float x = 32, y = 30;
    const float v = FindMotifSpot(image, x, y, shape, mask, 0.75f, 9);
    if (!c.found) {
      EXPECT_EQ(v, 0);
      continue;
    }
    EXPECT_GT(v, 0);
    EXPECT_NEAR(x, 32 + c.dx, 0.05);
    EXPECT_NEAR(y, 30 + c.dy, 0.05);
  }
}

TEST_F(SpotSearch, TestLatticePeakMeasuresFarSpotsInPlaceAndSaysWhyItCannotMeasure) {
  qrvs::test_support::CapturedMessages captured;
  std::vector<std::string>& status = captured.statuses;
  const TArray shape = ExactSpotShape();
  const TArray mask = SpotBackgroundMask(16, 16, 16);
  TLattice l;
  l.origin.x = 32, l.origin.y = 30, l.u.x = 16, l.v.y = 16;
  struct Case {
    float dx, height;
    bool measured;    // a peak comes back
    float x;          // where
    bool otherForm;   // the click form finds one too
  };
  // On the point; two pixels off (one correlation step more); five pixels off, beyond the shift
  // limit (20 pixels²): measured at the point itself; too bright for the background fit.
  const Case cases[] = {{0, 100, true, 48, true}, {2, 100, true, 50, true}, {5, 100, true, 48, false},
                        {0, 400, false, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << " " << c.height);
    status.clear();
    TArray image(96, 64);
    image = 3.0f;
    AddGaussianSpot(image, 48 + c.dx, 30, c.height);
    const std::optional<TPeak> p = TestLatticePeak(image, 48, 30, shape, mask, l);
    EXPECT_EQ(p.has_value(), c.measured);
    ASSERT_FALSE(status.empty());
    if (p) {
      EXPECT_NEAR(p->x, c.x, 1e-3);
      EXPECT_NEAR(p->y, 30, 1e-3);
      EXPECT_EQ(p->n, 1);
      EXPECT_EQ(p->m, 0);
      EXPECT_EQ(status.back().rfind("Max ", 0), 0u) << status.back();
    } else {
      EXPECT_EQ(status.back(), "Peak border is saturated\nNot measurable");
    }
    EXPECT_EQ(FindMotifLatticePeak(image, 48, 30, shape, mask, l).has_value(), c.otherForm);
  }
}

TEST_F(SpotSearch, IntegratedIntensitiesScaleWithTheSpots) {
  // Method 4 with every spot used: Σ(spot − background)/RememberedSpotCriteria().motifSum, so two spots of heights 100
  // and 40 give values in that ratio, and the exact shape's own spot gives its height times
  // the length of the unnormalised shape.
  TArray image(96, 64);
  image = 7.0f;
  AddGaussianSpot(image, 30, 32, 100);
  AddGaussianSpot(image, 66, 32, 40);
  TLattice lattice(TVector(30, 32, 0, 0), TVector(36, 0, 0, 0), TVector(0, 36, 0, 0));
  TPeakList peaks;
  peaks.AddPeak({30, 32, 100, 0, 0, 0});
  peaks.AddPeak({66, 32, 40, 1, 0, 0});
  // The criteria travel with the calls: the shape's sum, found with the shape, divides the spots.
  TSpotCriteria criteria;
  criteria.psizer = 0.5f;  // half size near(36/2·0.5) = 9
  criteria.peakIsSaturated = 32767;
  const std::unique_ptr<TArray> shape = FindAveragePeakMotif(image, lattice, peaks, 0, criteria);
  ASSERT_TRUE(shape);
  ASSERT_EQ(shape->mWidth, 18);
  criteria.intensityMeasurementMethod = 4;
  criteria.useAllDiffractionSpots = true;
  const float r = 9 * criteria.radSize;
  const TArray mask = SpotBackgroundMask(18, 18, r * r);
  float level = 0, x1 = 30, y1 = 32, x2 = 66, y2 = 32;
  const float v1 = FindMotifSpotWithLevel(image, x1, y1, *shape, mask, 0.75f, level, criteria);
  const float v2 = FindMotifSpotWithLevel(image, x2, y2, *shape, mask, 0.75f, level, criteria);
  EXPECT_NEAR(v1 / v2, 2.5, 0.01);
  // Σ G over the plane is 2πσ²; the unit-length shape sums to ΣG/|G| with |G|² = πσ².
  EXPECT_NEAR(v1, 100 * std::sqrt(std::numbers::pi_v<float>) * kSpotSigma,
              0.02 * 100 * std::sqrt(std::numbers::pi_v<float>) * kSpotSigma);
}

TEST(PeakBackground, RobustPlaneIgnoresTheSpotAndSaturationRefusesTheCut) {
  TArray cut(16, 16);
  for (long j = 0; j < 16; ++j)
    for (long i = 0; i < 16; ++i) cut.mData[j * 16 + i] = 0.5f * float(i) - 0.25f * float(j) + 12;
  AddGaussianSpot(cut, 8, 8, 80);
  // The mask reaches into the spot's tail, which only the robust fit leaves out.
  const TArray mask = SpotBackgroundMask(16, 16, 9);
  const auto plane = FitPeakBackgroundPlane(cut, mask);
  ASSERT_TRUE(plane);
  EXPECT_NEAR(plane->a, 0.5, 0.01);
  EXPECT_NEAR(plane->b, -0.25, 0.01);
  EXPECT_NEAR(plane->c, 12, 0.1);
  TArray saturated(cut);
  TSpotCriteria low;
  low.peakIsSaturated = 60;
  EXPECT_FALSE(FitAndSubtractPeakBackground(saturated, mask, low));
  EXPECT_EQ(saturated.mData[0], cut.mData[0]);
  ASSERT_TRUE(FitAndSubtractPeakBackground(cut, mask, TSpotCriteria{}));
  EXPECT_NEAR(cut.mData[0], 0, 0.1);
  EXPECT_NEAR(cut.mData[8 * 16 + 8], 80, 0.2);
}

TEST(LatticeDistortion, QuadraticModelIsRecoveredFromItsPoints) {
  const float cx[6] = {100, 20, -3, 0.05f, -0.02f, 0.03f}, cy[6] = {90, 2, 19, -0.04f, 0.06f, 0.01f};
  TPeakArray peaks;
  for (long h = -4; h <= 4; ++h)
    for (long k = -4; k <= 4; ++k) peaks.Add(RealXYValueQ(h, k, cx), RealXYValueQ(h, k, cy), 1 + float(h * h));
  TLattice lattice(TVector(100.3f, 89.8f, 0, 0), TVector(20, 2, 0, 0), TVector(-3, 19, 0, 0));
  float fx[6], fy[6];
  ASSERT_TRUE(lattice.RefineQuad(peaks, 2.0f, fx, fy));
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(fx[i], cx[i], 2e-3) << i;
    EXPECT_NEAR(fy[i], cy[i], 2e-3) << i;
  }
  EXPECT_NEAR(lattice.origin.x, 100, 2e-3);
  long h = 0, k = 0;
  EXPECT_NEAR(RealHKValueQ(fx, fy, RealXYValueQ(3, -2, cx) + 0.3f, RealXYValueQ(3, -2, cy), h, k), 0.09, 1e-2);
  EXPECT_EQ(h, 3);
  EXPECT_EQ(k, -2);
  // No peak within the tolerance: no fit is handed on.
  TLattice far(TVector(0, 0, 0, 0), TVector(7, 0, 0, 0), TVector(0, 7, 0, 0));
  float ex[13], ey[13];
  TPeakArray off;
  off.Add(3.5f, 3.5f);
  EXPECT_FALSE(far.RefineCubic(off, 1.0f, ex, ey));
  const float ones[13] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  EXPECT_FLOAT_EQ(RealXYValueC(2, 1, ones), 47);
}

TEST(CentreOfMassPeak, CentreOfTheValuesAndTheRectangleRules) {
  TArray image(32, 32);
  image.mData[10 * 32 + 12] = 3;
  image.mData[10 * 32 + 13] = 1;
  image.mData[11 * 32 + 12] = 1;
  float cx = 0, cy = 0, value = 0;
  FindCMPeak(image, 12, 10, 2, cx, cy, value);
  EXPECT_FLOAT_EQ(cx, 12.2f);
  EXPECT_FLOAT_EQ(cy, 10.2f);
  EXPECT_NEAR(value, 0.8f * 0.8f * 3 + 0.2f * 0.8f * 1 + 0.2f * 0.8f * 1, 1e-5);
  FindCMPeak(image, 25, 25, 2, cx, cy, value);
  EXPECT_FLOAT_EQ(cx, 25);
  EXPECT_FLOAT_EQ(value, 0);

  const int savedForm = gPeakForm;
  gPeakForm = 3;
  float x = 0, y = 0;
  EXPECT_GT(FindPeakInRect(image, 9, 7, 15, 13, x, y, true), 0);
  EXPECT_FLOAT_EQ(x, 12.2f);
  EXPECT_FLOAT_EQ(y, 10.2f);
  EXPECT_EQ(FindPeakInRect(image, 26, 7, 32, 13, x, y, true), 0);  // right edge outside
  EXPECT_FLOAT_EQ(x, 29);
  gPeakForm = savedForm;
}

}  // namespace
