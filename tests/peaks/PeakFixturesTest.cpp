// The peak search, fits, background planes and fitted-peak images against outside libraries:
// the fixtures of tools/make_peak_fixtures.py (scipy.ndimage, skimage.feature.peak_local_max,
// scipy.optimize.curve_fit, numpy.linalg.lstsq and a numpy transcription of the plateau search).

#include "image/TImage.h"
#include "numeric/TArray.h"
#include "peaks/FittedPeakImages.h"
#include "peaks/NeighbourhoodImages.h"
#include "peaks/PeakBackground.h"
#include "peaks/PeakCriteraRecord.h"
#include "peaks/PeakFitDrivers.h"
#include "peaks/PlateauPeakSearch.h"
#include "peaks/TPeakArray.h"
#include "peaks/TPeakList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Reads reference images and text rows computed by outside libraries, runs the peak code on the
// same input and compares the numbers. Raw turns a binary file into a TImage and Lines gives the
// text rows, which the tests parse by position, so the column order of a fixture must match the
// order of the extractions. Neighbourhood extrema and searched positions are compared exactly,
// peak values and fitted parameters within tolerances.
std::string Path(const std::string& name) { return std::string(QRVS_TEST_DATA_DIR) + "/peaks/" + name; }

// The file is a bare run of w·h four-byte floats in the machine's byte order, row by row. The
// check is an EXPECT because a gtest ASSERT returns without a value and cannot be used in a
// function that returns an image. The pixels go straight into the buffer, so the statistics are
// reset afterwards.
TImage Raw(const std::string& name, long w, long h) {
  TImage image(w, h);
  std::ifstream in(Path(name), std::ios::binary);
  in.read(reinterpret_cast<char*>(image.mData->mData), std::streamsize(w * h * 4));
  EXPECT_TRUE(in.good()) << name;
  image.mData->ResetStatistics();
  return image;
}

// The data lines of a fixture (comment lines left out).
std::vector<std::string> Lines(const std::string& name) {
  // A file that cannot be opened gives no lines and no failure here. It shows up in the tests
  // instead, for example as 0 cases where 4 are expected or as an exception from at(0).
  std::ifstream in(Path(name));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  return lines;
}

TEST(PeakFixtures, NeighbourhoodExtremaEqualScipyFilters) {
  // The file names give rows × columns while Raw takes the width first, hence 37x53 is read as
  // (53, 37). Exact equality is right here, as a neighbourhood extremum is a copy of an input
  // pixel, not a computed value.
  const TImage r = Raw("random37x53.raw", 53, 37), mx = Raw("max37x53.raw", 53, 37), mn = Raw("min37x53.raw", 53, 37);
  std::vector<float> out(53 * 37);
  CreateMaxOfImage(r.mData->mData, out.data(), 53, 37);
  for (long i = 0; i < 53 * 37; ++i) ASSERT_EQ(out[std::size_t(i)], mx.mData->mData[i]) << i;
  CreateMinOfImage(r.mData->mData, out.data(), 53, 37);
  for (long i = 0; i < 53 * 37; ++i) ASSERT_EQ(out[std::size_t(i)], mn.mData->mData[i]) << i;
}

TEST(PeakFixtures, PlateauSearchEqualsItsTranscription) {
  const TImage s = Raw("search128.raw", 128, 128);
  const std::vector<std::string> lines = Lines("search128.txt");
  std::size_t at = 0;
  int cases = 0;
  // The file is a run of blocks: a head line with a word, distance, border and count, then that
  // many peak rows. Heads and rows share the index, so the next head is found only if exactly
  // count rows are consumed.
  while (at < lines.size()) {
    std::istringstream head(lines[at++]);
    std::string word;
    int r2 = 0, border = 0, count = 0;
    head >> word >> r2 >> border >> count;
    SCOPED_TRACE(testing::Message() << "distance " << r2 << ", border " << border);
    PeakCriteraRecord c;
    c.minValue = 20;
    c.maxValue = 100;
    c.minDistance = static_cast<std::int16_t>(r2);
    c.border = static_cast<std::int16_t>(border);
    const std::unique_ptr<TPeakList> found = FindPeaks(s, c);
    ASSERT_NE(found, nullptr);
    // Has to stop the test on a mismatch: the loop below indexes the list by count and would
    // otherwise ask for peaks that are not there.
    ASSERT_EQ(found->Count(), count);
    for (int k = 0; k < count; ++k) {
      std::istringstream row(lines[at++]);
      float x = 0, y = 0, v = 0;
      row >> x >> y >> v;
      // With a count of 3, rows 0, 1 and 2 are compared with list entries 2, 1 and 0.
      const TPeak& p = *found->GetPeak(long(count - 1 - k));  // the head is the last found
      EXPECT_EQ(p.x, x);
      EXPECT_EQ(p.y, y);
      EXPECT_NEAR(p.value, v, 1e-4);
    }
    ++cases;
  }
  // Without this an empty fixture would skip the loop and pass.
  EXPECT_EQ(cases, 4);
}

TEST(PeakFixtures, SeparatedPeaksEqualPeakLocalMax) {
  const TImage lattice = Raw("lattice96.raw", 96, 96);
  // Sets drop the order, so the two searches need not report their peaks in the same sequence.
  std::set<std::pair<int, int>> expected, found;
  for (const std::string& line : Lines("lattice96.txt")) {
    std::istringstream row(line);
    int c = 0, r = 0;
    row >> c >> r;
    expected.insert({c, r});
  }
  PeakCriteraRecord criteria;
  criteria.minValue = 10;
  criteria.maxValue = 1000;
  const std::unique_ptr<TPeakList> list = FindPeaks(lattice, criteria);
  ASSERT_NE(list, nullptr);
  for (long k = 0; k < list->Count(); ++k) found.insert({int(list->GetPeak(k)->x), int(list->GetPeak(k)->y)});
  EXPECT_EQ(found, expected);
  // Keeps two empty sets from counting as agreement.
  EXPECT_EQ(expected.size(), 36u);
}

TEST(PeakFixtures, GaussianFitsAgreeWithCurveFit) {
  const TImage image = Raw("gauss160.raw", 160, 160);
  TPeakArray starts;
  struct Expected {
    float x, y, amplitude, width, base;
  };
  std::vector<Expected> expected;
  for (const std::string& line : Lines("gauss160.txt")) {
    std::istringstream row(line);
    float c = 0, r = 0;
    Expected e{};
    row >> c >> r >> e.x >> e.y >> e.amplitude >> e.width >> e.base;
    // Starts and expected values are added in step, so row k of the fit table belongs to
    // expected[k].
    starts.Add(c, r, 0);
    expected.push_back(e);
  }
  // Every one of the 398 pixels of the order, as the reference fitted.
  const std::unique_ptr<TArray> table = FitPeaks(image, &starts, 1e9f, 26, 398, 100, PeakShapeType::kGaussian);
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->mHeight, 9);
  for (long k = 0; k < 9; ++k) {
    SCOPED_TRACE(k);
    // Each table row has 8 columns; 2 and 3 hold the fitted centre, 4 the amplitude and 5 the
    // width. Centres may differ by 0.02 pixel, amplitude and width by 1 % of the reference.
    const float* row = table->mData + k * 8;
    const Expected& e = expected[std::size_t(k)];
    EXPECT_NEAR(row[2], e.x, 0.02);
    EXPECT_NEAR(row[3], e.y, 0.02);
    EXPECT_NEAR(row[4], e.amplitude, 0.01 * e.amplitude);
    EXPECT_NEAR(row[5], e.width, 0.01 * e.width);
  }
}

TEST(PeakFixtures, DoubleGaussianAgreesWithCurveFit) {
  const TImage image = Raw("double64.raw", 64, 64);
  const std::vector<std::string> lines = Lines("double64.txt");
  std::istringstream starts(lines.at(0)), fitted(lines.at(1));
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  starts >> x1 >> y1 >> x2 >> y2;
  float e[8];
  for (float& v : e) fitted >> v;
  TPeakArray pair;
  pair.Add(x1, y1, 1);
  pair.Add(x2, y2, 1);
  const TDoublePeakFit fit = FitDoublePeaks(image, pair, 1e9f, 26, 398, 10, 100, false, 0, 0);
  ASSERT_NE(fit.table, nullptr);
  ASSERT_EQ(fit.table->mHeight, 1);
  const float* row = fit.table->mData;
  // Built only after e has been read, as entries 2, 5 and 6 are allowed 1 % of their own reference
  // value. Those three must be positive, since a negative tolerance can never be met.
  const float tolerances[8] = {0.02f, 0.02f, 0.01f * e[2], 0.02f, 0.02f, 0.01f * e[5], 0.01f * e[6], 0.05f};
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(row[i], e[i], tolerances[i]) << i;
  ASSERT_NE(fit.peaks, nullptr);
  EXPECT_EQ(fit.peaks->Count(), 2);
  // Column 3 is the x of the second peak, and the returned peak array must carry the very same
  // number as the table.
  EXPECT_EQ(fit.peaks->x[1], row[3]);
}

TEST(PeakFixtures, BackgroundPlaneEqualsLeastSquares) {
  const TImage patch = Raw("plane21x17.raw", 17, 21), mask = Raw("planemask21x17.raw", 17, 21);
  std::istringstream row(Lines("plane21x17.txt").at(0));
  float a = 0, b = 0, c = 0;
  row >> a >> b >> c;
  // The last argument is false to get the plain least-squares plane, the only one numpy's lstsq
  // can be compared with; the robust variant would weigh the pixels differently.
  const std::optional<TBackgroundPlane> plane = FitPeakBackgroundPlane(*patch.mData, *mask.mData, false);
  ASSERT_TRUE(plane);
  EXPECT_NEAR(plane->a, a, 1e-3);
  EXPECT_NEAR(plane->b, b, 1e-3);
  EXPECT_NEAR(plane->c, c, 1e-2);
}

TEST(PeakFixtures, FittedPeakImageEqualsNumpy) {
  // One table row per peak, 8 columns wide and 4 rows high.
  const TImage table = Raw("fittable4x8.raw", 8, 4), expected = Raw("fittedpeaks48x36.raw", 48, 36);
  const TImage image(48, 36);
  const std::unique_ptr<TImage> model = CreateFittedPeaks(image, table, 2.0f);
  ASSERT_NE(model, nullptr);
  for (long i = 0; i < 48 * 36; ++i) ASSERT_NEAR(model->mData->mData[i], expected.mData->mData[i], 1e-4) << i;
}

}  // namespace
