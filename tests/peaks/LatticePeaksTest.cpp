// Spots at lattice points on a synthetic p4mm diffraction image: the lattice from three marked
// spots, every spot inside the resolution circle found, none between them, the lattice refined
// onto the spots, the plane groups ranked by the spots' amplitude residuals; and the sweep's edge
// at the resolution circle.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <utility>

#include "peaks/CentreOfMassPeak.h"
#include "peaks/LatticePeaks.h"
#include "cip/TDiffractionPeaks.h"
#include "peaks/TLattice.h"
#include "numeric/TArray.h"
#include "numeric/TVector.h"
#include "peaks/DiffractionSpotCriteria.h"

namespace {

constexpr long kSpotImageSide = 256;
constexpr float kSpotOrigin[2] = {128.3f, 127.6f};
// A square reciprocal cell of 20 pixels turned by 10°.
constexpr float kSpotU[2] = {19.696155f, 3.4729636f}, kSpotV[2] = {-3.4729636f, 19.696155f};

// Gaussian spots (σ 1.5 pixels) whose heights depend only on h² + k² (p4mm), on a background
// of 2 with uniform noise of ±0.5 from a fixed generator.
TArray SyntheticSpotImage() {
  TArray image(kSpotImageSide, kSpotImageSide);
  std::uint32_t state = 12345;
  for (long i = 0; i < image.mCount; ++i) {
    state = state * 1664525u + 1013904223u;
    image.mData[i] = 2 + (float(state >> 8) / float(1 << 24) - 0.5f);
  }
  for (int h = -8; h <= 8; ++h)
    for (int k = -8; k <= 8; ++k) {
      const float cx = kSpotOrigin[0] + h * kSpotU[0] + k * kSpotV[0], cy = kSpotOrigin[1] + h * kSpotU[1] + k * kSpotV[1];
      const float height = 200 * std::exp(-0.05f * float(h * h + k * k)) + 20;
      for (long y = long(cy) - 6; y <= long(cy) + 6; ++y)
        for (long x = long(cx) - 6; x <= long(cx) + 6; ++x)
          if (x >= 0 && y >= 0 && x < kSpotImageSide && y < kSpotImageSide)
            image.mData[y * kSpotImageSide + x] +=
                height * std::exp(-((x - cx) * (x - cx) + (y - cy) * (y - cy)) / (2 * 1.5f * 1.5f));
    }
  return image;
}

TEST(LatticePeaks, MarkedSpotsGiveTheLatticeAndEverySpotIsFound) {
  const TArray image = SyntheticSpotImage();
  // Three marks, each off its spot centre by a few hundredths of a pixel as a person's click
  // refined by a centre of mass would be.
  const auto mark = [](float h, float k, float ex, float ey) {
    return TVector(kSpotOrigin[0] + h * kSpotU[0] + k * kSpotV[0] + ex, kSpotOrigin[1] + h * kSpotU[1] + k * kSpotV[1] + ey, h, k);
  };
  TVector a = mark(2, 1, 0.03f, -0.02f), b = mark(-1, 3, -0.02f, 0.03f), c = mark(3, -2, 0.02f, 0.02f);
  ASSERT_TRUE(FindInitialReciprocalLattice(a, b, c));
  TLattice lattice(a, b, c);
  EXPECT_NEAR(lattice.origin.x, kSpotOrigin[0], 0.1);
  EXPECT_NEAR(lattice.origin.y, kSpotOrigin[1], 0.1);
  EXPECT_NEAR(lattice.u.x, kSpotU[0], 0.1);
  EXPECT_NEAR(lattice.v.y, kSpotV[1], 0.1);

  gDiffractionAperture = 0.9f * 128;
  RememberedSpotCriteria().peakCriteria = 2;
  auto peaks = FindDiffractionSpotsAtLatticePoints(image, lattice);
  ASSERT_TRUE(peaks);
  std::set<std::pair<long, long>> found;
  for (const TPeak& p : peaks->peaks) {
    found.insert({p.n, p.m});
    // Each at the brightest pixel of its spot.
    const float cx = kSpotOrigin[0] + p.n * kSpotU[0] + p.m * kSpotV[0], cy = kSpotOrigin[1] + p.n * kSpotU[1] + p.m * kSpotV[1];
    EXPECT_LE(std::hypot(p.x - cx, p.y - cy), 0.75f) << p.n << " " << p.m;
  }
  long expected = 0;
  for (int h = -8; h <= 8; ++h)
    for (int k = -8; k <= 8; ++k) {
      const float dx = h * kSpotU[0] + k * kSpotV[0], dy = h * kSpotU[1] + k * kSpotV[1];
      if (dx * dx + dy * dy < gDiffractionAperture * gDiffractionAperture) {
        ++expected;
        EXPECT_TRUE(found.count({h, k})) << h << " " << k;
      }
    }
  EXPECT_EQ(peaks->Count(), expected);
  EXPECT_EQ(long(found.size()), expected);

  // Half a cell off, the points fall between the spots: nothing passes the ring test.
  TLattice between = lattice;
  between.origin.x += 0.5f * (kSpotU[0] + kSpotV[0]);
  between.origin.y += 0.5f * (kSpotU[1] + kSpotV[1]);
  EXPECT_FALSE(FindDiffractionSpotsAtLatticePoints(image, between));

  // Refined on the spots (whole-pixel positions), the lattice stays within a tenth of a pixel.
  TLattice refined = lattice;
  EXPECT_GT(refined.Refine(peaks->Array(), 0.5f), 0);
  EXPECT_NEAR(refined.origin.x, kSpotOrigin[0], 0.1);
  EXPECT_NEAR(refined.u.y, kSpotU[1], 0.02);

  // The measured spots rank the plane groups: p4mm and its subgroups fit, groups whose
  // absences the pattern violates do not, and the hexagonal ones do not suit the cell.
  TDiffractionPeaks reflections(*peaks, refined, 1, false);
  for (int code : {2, 3, 9, 14, 15}) {
    const float residual = reflections.CalculateAmplitudeResidual(code, false);
    EXPECT_GE(residual, 0) << code;
    EXPECT_LT(residual, 0.1) << code;
  }
  for (int code : {7, 13}) EXPECT_GT(reflections.CalculateAmplitudeResidual(code, false), 0.3) << code;
  EXPECT_EQ(reflections.CalculateAmplitudeResidual(18, false), -1);
  gDiffractionAperture = 0;
}

TEST(LatticePeaks, SweepLeavesOutPointsOnTheResolutionCircle) {
  gDiffractionAperture = 1000;
  TLattice l;
  l.origin.x = 50, l.origin.y = 50, l.u.x = 10, l.u.y = 0, l.v.x = 0, l.v.y = 10;
  std::set<std::pair<long, long>> visited;
  const auto record = [&visited](float, float, long n, long m) { visited.insert({n, m}); };
  SweepLatticePoints(l, 100, 100, record);
  // R = 50: (5, 0) at exactly 50 is left out, (3, 4) at 50 too, (4, 2) at √20·10 < 50 visited.
  EXPECT_FALSE(visited.count({5, 0}));
  EXPECT_FALSE(visited.count({3, 4}));
  EXPECT_TRUE(visited.count({4, 2}));
  EXPECT_TRUE(visited.count({-4, -2}));
  // No visit without an aperture.
  gDiffractionAperture = 0;
  visited.clear();
  SweepLatticePoints(l, 100, 100, record);
  EXPECT_TRUE(visited.empty());
  gDiffractionAperture = 0;
}

}  // namespace

namespace {

// The transform's value test moves a point to the brightest of the 3 × 3 pixels about it when the
// peaks are not refined (form 0), and counts a value only when it is not below the image's mean.
TEST(LatticePeaks, TransformPointMovesToTheBrightestNeighbourAndNeedsTheMean) {
  TArray image(16, 16);
  image.mData[12 * 16 + 10] = 9;
  image.mData[3 * 16 + 3] = -5;
  const int form = gPeakForm;
  gPeakForm = 0;
  float x = 10.6f, y = 11.2f;
  EXPECT_EQ(FindFTLatticePeak(image, x, y), 9.0f);
  EXPECT_EQ(x, 10.0f);
  EXPECT_EQ(y, 12.0f);
  // Everything about (3, 3) lies below the mean (4/256).
  x = 3.2f, y = 3.4f;
  EXPECT_EQ(FindFTLatticePeak(image, x, y), 0.0f);
  // Another form keeps the point at its nearest pixel.
  gPeakForm = 1;
  x = 10.6f, y = 11.2f;
  EXPECT_EQ(FindFTLatticePeak(image, x, y), 0.0f);
  EXPECT_EQ(x, 11.0f);
  EXPECT_EQ(y, 11.0f);
  gPeakForm = form;
}

}  // namespace
