// The plateau peak search and its neighbourhood images.

#include "image/TImage.h"
#include "numeric/TArray.h"
#include "peaks/NeighbourhoodImages.h"
#include "peaks/PeakCriteraRecord.h"
#include "peaks/PlateauPeakSearch.h"
#include "peaks/TPeakList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

TImage Blank(long w, long h) {
  TImage image(w, h);
  std::fill(image.mData->mData, image.mData->mData + w * h, 0.0f);
  return image;
}

void Set(TImage& image, long x, long y, float v) { image.mData->mData[y * image.mData->mWidth + x] = v; }

PeakCriteraRecord Criteria(float lo, float hi, int cm = 0, int distance = 0, int border = 0) {
  PeakCriteraRecord c;
  c.minValue = lo;
  c.maxValue = hi;
  c.cmRadius = static_cast<std::int16_t>(cm);
  c.minDistance = static_cast<std::int16_t>(distance);
  c.border = static_cast<std::int16_t>(border);
  return c;
}

// The peaks from the first found to the last (the list holds them the other way round).
std::vector<TPeak> InFoundOrder(const std::unique_ptr<TPeakList>& list) {
  std::vector<TPeak> peaks;
  if (list)
    for (long k = list->Count() - 1; k >= 0; --k) peaks.push_back(*list->GetPeak(k));
  return peaks;
}

TEST(NeighbourhoodImages, ClippedMaximaAndMinima) {
  const float small[4] = {1, 2, 3, 4};
  float out[4];
  CreateMaxOfImage(small, out, 2, 2);
  for (float v : out) EXPECT_EQ(v, 4);
  CreateMinOfImage(small, out, 2, 2);
  for (float v : out) EXPECT_EQ(v, 1);
  const float row[5] = {3, 1, 2, 0, 5};
  float r[5];
  CreateMaxOf1DImage(row, r, 5);
  EXPECT_EQ(std::vector<float>(r, r + 5), (std::vector<float>{3, 3, 2, 5, 5}));
  CreateMinOf1DImage(row, r, 5);
  EXPECT_EQ(std::vector<float>(r, r + 5), (std::vector<float>{1, 1, 0, 0, 0}));
}

TEST(NeighbourhoodImages, CrossesAreCutAtTheEdge) {
  std::vector<float> source(25, 0), candidates(25, 0), out(25);
  candidates[0] = 1;  // (0, 0)
  CreateCrossImage(source.data(), candidates.data(), out.data(), 5, 5, 9, -9, true);
  EXPECT_EQ(out[1], 9);
  EXPECT_EQ(out[2], 9);
  EXPECT_EQ(out[5], 9);
  EXPECT_EQ(out[10], 9);
  EXPECT_EQ(out[0], 0);  // the pixel itself keeps its value
  EXPECT_EQ(out[6], 0);
}

TEST(PlateauSearch, FlatTopGivesOnePeakAtItsRoundedMean) {
  TImage image = Blank(12, 10);
  for (long x = 3; x <= 6; ++x) Set(image, x, 4, 5);  // mean x 4.5 → 5 (halves away from zero)
  const auto peaks = InFoundOrder(FindPeaks(image, Criteria(1, 10)));
  ASSERT_EQ(peaks.size(), 1u);
  EXPECT_EQ(peaks[0].x, 5);
  EXPECT_EQ(peaks[0].y, 4);
}

TEST(PlateauSearch, NoCandidatesOrOnlyInTheBorderGiveNoList) {
  TImage image = Blank(20, 20);
  EXPECT_EQ(FindPeaks(image, Criteria(1, 2)), nullptr);
  Set(image, 1, 1, 5);
  EXPECT_EQ(FindPeaks(image, Criteria(1, 10, 0, 0, 3)), nullptr);
  ASSERT_NE(FindPeaks(image, Criteria(1, 10)), nullptr);
}

TEST(PlateauSearch, MinimumDistanceKeepsTheStrongerOrTheLeft) {
  struct Case {
    float left, right;
    float x;
  };
  for (const Case c : {Case{5, 7, 8}, Case{7, 5, 5}, Case{6, 6, 5}}) {
    TImage image = Blank(16, 9);
    Set(image, 5, 4, c.left);
    Set(image, 8, 4, c.right);
    const auto peaks = InFoundOrder(FindPeaks(image, Criteria(1, 10, 0, 3)));
    ASSERT_EQ(peaks.size(), 1u);
    EXPECT_EQ(peaks[0].x, c.x);
  }
}

TEST(PlateauSearch, WithoutRadiiEveryCandidateIsAPeakAtItsPixel) {
  TImage image = Blank(16, 16);
  Set(image, 3, 3, 4);
  Set(image, 10, 12, 6);
  Set(image, 12, 5, 5);
  const platform::Rect area = platform::MakeRect(2, 2, 14, 14);
  const auto peaks = InFoundOrder(FindPeaks(image, Criteria(1, 10), &area));
  ASSERT_EQ(peaks.size(), 3u);
  EXPECT_EQ(peaks[0].x, 3);  // raster order, image coordinates
  EXPECT_EQ(peaks[1].x, 12);
  EXPECT_EQ(peaks[2].y, 12);
  EXPECT_EQ(peaks[2].value, 6);
}

// Without radii or border every candidate is a peak at its pixel. On images of distinct random
// values (no plateaus) the peaks are exactly the pixels that are the largest (smallest) of their
// 3 × 3 neighbourhood clipped to the searched area, with values in the range: for maxima and
// minima, the whole image and an area, real images and the real parts of complex ones.
TEST(PlateauSearch, CandidatesAreTheExtremaOfTheirNeighbourhoodsInRange) {
  const long w = 37, h = 23;
  std::mt19937 random(5);
  std::uniform_real_distribution<float> uniform(0, 100);
  TImage image(w, h);
  for (long i = 0; i < w * h; ++i) image.mData->mData[i] = uniform(random);
  image.mData->ResetStatistics();
  TImage complex(image);
  complex.mData->MakeComplex();
  for (const bool maxima : {true, false})
    for (const bool inArea : {false, true})
      for (const TImage* searched : {&image, &complex}) {
        SCOPED_TRACE(std::string(maxima ? "maxima" : "minima") + (inArea ? " in an area" : "") +
                     (searched == &complex ? " of a complex image" : ""));
        const platform::Rect area = inArea ? platform::MakeRect(5, 3, 30, 20) : platform::MakeRect(0, 0, w, h);
        std::vector<std::pair<long, long>> expected;
        for (long y = area.top; y < area.bottom; ++y)
          for (long x = area.left; x < area.right; ++x) {
            const float v = image.mData->mData[y * w + x];
            bool extreme = v >= 20 && v <= 80;
            for (long yy = std::max<long>(y - 1, area.top); yy <= std::min<long>(y + 1, area.bottom - 1); ++yy)
              for (long xx = std::max<long>(x - 1, area.left); xx <= std::min<long>(x + 1, area.right - 1); ++xx) {
                const float n = image.mData->mData[yy * w + xx];
                if (maxima ? n > v : n < v) extreme = false;
              }
            if (extreme) expected.emplace_back(x, y);
          }
        PeakCriteraRecord c = Criteria(20, 80);
        c.findMaxima = maxima;
        const auto peaks = InFoundOrder(FindPeaks(*searched, c, inArea ? &area : nullptr));
        ASSERT_GT(expected.size(), 4u);
        ASSERT_EQ(peaks.size(), expected.size());
        for (std::size_t k = 0; k < peaks.size(); ++k) {
          EXPECT_EQ(peaks[k].x, float(expected[k].first));
          EXPECT_EQ(peaks[k].y, float(expected[k].second));
          EXPECT_EQ(peaks[k].value, image.mData->mData[expected[k].second * w + expected[k].first]);
        }
      }
}

TEST(PlateauSearch, BorderAsLargeAsHalfTheAreaExcludesNothing) {
  TImage image = Blank(10, 10);
  Set(image, 1, 1, 5);
  EXPECT_NE(FindPeaks(image, Criteria(1, 10, 0, 0, 5)), nullptr);
}

TEST(PlateauSearch, TouchingPlateausAreOneHoweverManyMeetLate) {
  // A comb: many teeth (separate plateaus at first) joined by a bar on the last row.
  const long W = 401, H = 6;
  TImage image = Blank(W, H);
  for (long x = 0; x < W; x += 2)
    for (long y = 0; y < H - 1; ++y) Set(image, x, y, 3);
  for (long x = 0; x < W; ++x) Set(image, x, H - 1, 3);
  const auto peaks = InFoundOrder(FindPeaks(image, Criteria(1, 10)));
  EXPECT_EQ(peaks.size(), 1u);
}

TEST(PlateauSearch, CentreOfMassNeedsAFittingDiscAndPositiveWeights) {
  TImage image = Blank(20, 20);
  Set(image, 10, 10, 8);
  Set(image, 11, 10, 4);
  auto peaks = InFoundOrder(FindPeaks(image, Criteria(5, 10, 2)));
  ASSERT_EQ(peaks.size(), 1u);
  EXPECT_NEAR(peaks[0].x, (10 * 8 + 11 * 4) / 12.0, 1e-5);
  EXPECT_EQ(peaks[0].value, 8);
  // Near the edge the pixel stays.
  TImage edge = Blank(20, 20);
  Set(edge, 1, 10, 8);
  Set(edge, 2, 10, 4);
  peaks = InFoundOrder(FindPeaks(edge, Criteria(5, 10, 2)));
  ASSERT_EQ(peaks.size(), 1u);
  EXPECT_EQ(peaks[0].x, 1);
  // Weights that cancel give no centre: the pixel.
  TImage cancel = Blank(20, 20);
  std::fill(cancel.mData->mData, cancel.mData->mData + 400, -1.0f);
  Set(cancel, 10, 10, 12);
  peaks = InFoundOrder(FindPeaks(cancel, Criteria(5, 20, 2)));
  ASSERT_EQ(peaks.size(), 1u);
  EXPECT_EQ(peaks[0].x, 10);
  EXPECT_EQ(peaks[0].y, 10);
}

TEST(PlateauSearch, OneRowAreaUsesRowSegments) {
  TImage image = Blank(12, 1);
  Set(image, 4, 0, 3);
  Set(image, 9, 0, 2);
  const auto peaks = InFoundOrder(FindPeaks(image, Criteria(1, 10, 0, 0, 1)));
  EXPECT_EQ(peaks.size(), 2u);  // rows are never cleared by the border
}

TEST(PlateauSearch, MergedCandidateLeftOfThePixelIsNotLost) {
  // From P (8, 5) the half-disc of radius 5 holds R (10, 5) and A (4, 6): their mean offset
  // (−2/3, 1/3) puts the merged candidate at (7, 5), left of P, where the scan has passed.
  TImage image = Blank(20, 20);
  Set(image, 8, 5, 9);
  Set(image, 10, 5, 9);
  Set(image, 4, 6, 9);
  const auto peaks = InFoundOrder(FindPeaks(image, Criteria(5, 10, 5)));
  ASSERT_EQ(peaks.size(), 1u);
  EXPECT_NEAR(peaks[0].x, 22.0 / 3, 1e-5);  // the centre of mass of the three about (7, 5)
  EXPECT_NEAR(peaks[0].y, 16.0 / 3, 1e-5);
}

TEST(PlateauSearch, AWorkImageLeftByTheLastSearchLeavesNoCandidate) {
  // The work images are kept between searches: a crowded search followed by a sparse one of the
  // same size, whole and as an area, must find only the sparse image's one peak.
  TImage crowded = Blank(64, 48);
  for (long y = 0; y < 48; y += 2)
    for (long x = 0; x < 64; x += 2) Set(crowded, x, y, 5);
  TImage sparse = Blank(64, 48);
  Set(sparse, 30, 20, 5);
  const platform::Rect area = platform::MakeRect(8, 4, 56, 44);
  for (const platform::Rect* a : {static_cast<const platform::Rect*>(nullptr), &area}) {
    ASSERT_TRUE(FindPeaks(crowded, Criteria(1, 10), a));
    const auto peaks = InFoundOrder(FindPeaks(sparse, Criteria(1, 10, 2, 3), a));
    ASSERT_EQ(peaks.size(), 1u);
    EXPECT_EQ(peaks[0].x, 30);
    EXPECT_EQ(peaks[0].y, 20);
  }
}

}  // namespace
