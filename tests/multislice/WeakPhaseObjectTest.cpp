// Weak-phase-object images: the resolution series, the order of reflections, the refusals and
// the linearity of the image in a weak potential.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "tests/multislice/SimulationTestSupport.h"
#include "numeric/TArray.h"
#include "multislice/WeakPhaseObject.h"

namespace {

// Restores the program-wide settings after each test.
class WeakPhaseObject : public testing::Test {
protected:
  void SetUp() override {
    TWPOCalculation::mBeginningResolution = 3.0f;
    TWPOCalculation::mEndResolution = 1.0f;
    TWPOCalculation::mDeltaResolution = 0.2f;
    TWPOCalculation::mAutoSteps = true;
  }
  void TearDown() override { SetUp(); }
  // One image, at the resolution of 1 Å.
  static void OneImage() {
    TWPOCalculation::mAutoSteps = false;
    TWPOCalculation::mBeginningResolution = 1.0f;
    TWPOCalculation::mEndResolution = 1.0f;
  }
};

TEST_F(WeakPhaseObject, FixedStepSeries) {
  const std::vector<float> g2 = {0, 0.05f, 0.2f, 0.5f, 0.9f, 1.5f};
  struct Case {
    float begin, end, step;
    std::vector<float> resolutions;
  };
  const Case cases[] = {
      {3.0f, 1.0f, 0.3f, {3.0f, 2.7f, 2.4f, 2.1f, 1.8f, 1.5f, 1.2f}},
      {3.0f, 1.0f, -0.3f, {3.0f, 2.7f, 2.4f, 2.1f, 1.8f, 1.5f, 1.2f}},  // the step's magnitude
      {2.0f, 2.0f, 0.1f, {2.0f}},                                         // equal ends: one image
      {2.0f, 2.0f, 0.0f, {2.0f}},
  };
  for (const Case& c : cases) {
    TWPOCalculation::mAutoSteps = false;
    TWPOCalculation::mBeginningResolution = c.begin;
    TWPOCalculation::mEndResolution = c.end;
    TWPOCalculation::mDeltaResolution = c.step;
    const auto series = WPOResolutionSeries(g2);
    ASSERT_EQ(series.size(), c.resolutions.size()) << c.begin << " " << c.step;
    for (std::size_t i = 0; i < series.size(); ++i) EXPECT_NEAR(series[i].first, c.resolutions[i], 1e-4);
  }
}

TEST_F(WeakPhaseObject, AutomaticStepsAddAShellEachAndEndWithTheList) {
  const std::vector<float> g2 = {0, 0.05f, 0.05f, 0.2f, 0.5f, 0.9f, 0.9f, 1.05f};
  const auto series = WPOResolutionSeries(g2);
  // 1/9 + 0.001 admits 0 and both 0.05; then each image takes the next shell until the next
  // resolution falls below the end.
  const std::vector<long> counts = {3, 4, 5, 7};  // 1/√1.05 lies below the end
  ASSERT_EQ(series.size(), counts.size());
  for (std::size_t i = 0; i < series.size(); ++i) EXPECT_EQ(series[i].second, counts[i]);
  EXPECT_NEAR(series[1].first, 1 / std::sqrt(0.2f), 1e-5);
}

TEST_F(WeakPhaseObject, SortKeepsTheOrderOfEqualGSquared) {
  std::vector<float> amplitudes = {1, 1, 2, 2, 3, 3, 4, 4, 5, 5};
  std::vector<float> g2 = {0.5f, 0.1f, 0.5f, 0.1f, 0.0f};
  std::vector<short> h = {1, 2, 3, 4, 5}, k = {-1, -2, -3, -4, -5};
  SortWPOReflections(amplitudes.data(), g2.data(), h.data(), k.data(), 5);
  EXPECT_EQ(h, (std::vector<short>{5, 2, 4, 1, 3}));
  EXPECT_EQ(k, (std::vector<short>{-5, -2, -4, -1, -3}));
  EXPECT_EQ(amplitudes, (std::vector<float>{5, 5, 2, 2, 4, 4, 1, 1, 3, 3}));
}

TEST_F(WeakPhaseObject, RefusedSettings) {
  struct Case {
    float begin, end, step;
    bool automatic;
    const char* message;
  };
  const Case cases[] = {{1.0f, 2.0f, 0.2f, true, "Error ! EndRes. > StartRes."},
                        {3.0f, 1.0f, 0.0f, false, "Error !, Delta Resolution must be > 0"},
                        {0.0f, 0.0f, 0.1f, true, "The end resolution must be above 0 \u00C5"}};
  for (const Case& c : cases) {
    TSimulationMessages captured;
    TWPOCalculation::mBeginningResolution = c.begin;
    TWPOCalculation::mEndResolution = c.end;
    TWPOCalculation::mDeltaResolution = c.step;
    TWPOCalculation::mAutoSteps = c.automatic;
    EXPECT_FALSE(TWPOCalculation().mAccepted);
    ASSERT_EQ(captured.messages.size(), 1u);
    EXPECT_EQ(captured.messages[0], c.message);
  }
}

TEST_F(WeakPhaseObject, ImageIsLinearInAWeakPotential) {
  // Silicon with occupancies of 0.01 and 0.02 (the same reflections pass the threshold): the
  // image's deviation from its mean doubles, to the second-order term 2|F|V₀ε of about 1 %, and
  // the atom columns are dark.
  TTemporaryFolder folder;
  TSimulationMessages captured;
  OneImage();
  std::vector<std::unique_ptr<TArray>> deviations;
  long nx = 0;
  std::vector<long> counts;
  for (float occupancy : {0.01f, 0.02f}) {
    TSimulationSpecimen s = SiliconCell(5.43, 3.84, 3.84,
                                        {{{0, 0, 0}}, {{0.25, 0.5, 0.5}}, {{0.5, 0.5, 0.25}}, {{0.75, 0, 0.75}}}, 0.5f, 2);
    for (auto& atom : s.atoms) atom.occupancy = occupancy;
    TSimulation sim(s, MicroscopeAt(200), folder / "w.at");
    const long keptNx = sim.mNx;
    std::vector<TWPOImage> images;
    ASSERT_TRUE(sim.CalculateWeakPhaseObject(images));
    EXPECT_EQ(sim.mNx, keptNx);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_GT(images[0].reflections, 8);
    counts.push_back(images[0].reflections);
    auto d = std::make_unique<TArray>(*images[0].image);
    *d += float(-d->Mean());
    nx = d->mWidth;
    deviations.push_back(std::move(d));
  }
  TArray twice(*deviations[0]);
  twice *= 2.0f;
  double norm = 0;
  for (long i = 0; i < twice.mCount; ++i) norm += double(twice.mData[i]) * twice.mData[i];
  norm = std::sqrt(norm / double(twice.mCount));
  ASSERT_GT(norm, 1e-4);
  EXPECT_EQ(counts[0], counts[1]);
  EXPECT_LT(Rms(twice, *deviations[1]), 0.02 * norm);
  // The atom at the origin lies in a dark column.
  EXPECT_LT(deviations[1]->mData[0], 0.0f);
  (void)nx;
}

// A centrosymmetric pair of columns whose centre of inversion lies at (¼, ¼) of the cell has
// structure factors with imaginary parts: kept, its image is that of the same pair centred on the
// origin moved by a quarter cell. Its real parts alone belong to another structure, the pair and
// its inversion through the origin at half occupancy each, whose image differs.
TEST_F(WeakPhaseObject, ACentreOfInversionOffTheOriginKeepsTheImagePlace) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  OneImage();
  const auto image = [&](const std::vector<std::array<double, 3>>& sites, float occupancy) {
    TSimulationSpecimen s = SiliconCell(4, 4, 4, sites, 0.5f, 2);
    for (auto& atom : s.atoms) atom.occupancy = occupancy;
    TSimulation sim(s, MicroscopeAt(200), folder / "w.at");
    std::vector<TWPOImage> images;
    EXPECT_TRUE(sim.CalculateWeakPhaseObject(images));
    if (images.empty()) return TArray(1, 1);
    TArray d(*images[0].image);
    d += float(-d.Mean());
    return d;
  };
  const TArray off = image({{{0.37, 0.32, 0.5}}, {{0.13, 0.18, 0.5}}}, 0.2f);
  const TArray centred = image({{{0.12, 0.07, 0.5}}, {{0.88, 0.93, 0.5}}}, 0.2f);
  const TArray realParts =
      image({{{0.37, 0.32, 0.5}}, {{0.13, 0.18, 0.5}}, {{0.63, 0.68, 0.5}}, {{0.87, 0.82, 0.5}}}, 0.1f);
  const long nx = centred.mWidth, ny = centred.mHeight;
  ASSERT_EQ(off.mWidth, nx);
  ASSERT_EQ(nx % 4, 0);
  ASSERT_EQ(ny % 4, 0);
  // The centred pair's image moved by a quarter cell along both axes.
  TArray moved(centred);
  for (long y = 0; y < ny; ++y)
    for (long x = 0; x < nx; ++x)
      moved.mData[y * nx + x] = centred.mData[((y - ny / 4 + ny) % ny) * nx + (x - nx / 4 + nx) % nx];
  double norm = 0;
  for (long i = 0; i < moved.mCount; ++i) norm += double(moved.mData[i]) * moved.mData[i];
  norm = std::sqrt(norm / double(moved.mCount));
  ASSERT_GT(norm, 1e-5);
  std::printf("rms against the moved image: %.2f %% kept, %.2f %% real parts only\n", 100 * Rms(off, moved) / norm,
              100 * Rms(realParts, moved) / norm);
  EXPECT_LT(Rms(off, moved), 0.01 * norm);
  EXPECT_GT(Rms(realParts, moved), 0.3 * norm);
}

TEST(WeakPhaseObjectPage, ImagesFillRowsUntilThePageIsFull) {
  // 100-pixel images on a 320 × 230 page: three per row (x = 2, 104, 206; the next x, 308, lies
  // beyond 320 − 100), two rows (y = 2, 104; a third at 206 would pass 230 − 100): the sixth
  // image fills the page and the last two are not placed.
  const std::vector<std::pair<int, int>> sizes(8, {100, 100});
  const TPagePlacement placement = PlaceOnPage(sizes, 320, 230);
  ASSERT_EQ(placement.topLeft.size(), 6u);
  EXPECT_EQ(placement.topLeft[2], std::make_pair(206, 2));
  EXPECT_EQ(placement.topLeft[3], std::make_pair(2, 104));
  EXPECT_TRUE(placement.full);
  EXPECT_FALSE(PlaceOnPage({{100, 100}}, 320, 230).full);
}

}  // namespace
