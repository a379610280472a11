// The peak models, the pixel order, the fitting loops' guards and the drivers' refusals.

#include "app/UserMessages.h"
#include "tests/support/TestSupport.h"
#include "image/TImage.h"
#include "numeric/TArray.h"
#include "peaks/PeakFitDrivers.h"
#include "peaks/PeakFitKernels.h"
#include "peaks/TPeak.h"
#include "peaks/TPeakArray.h"
#include "peaks/TSpiral.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

// Messages shown while the object lives.
struct TMessages {
  qrvs::test_support::CapturedMessages captured;
  // Must stay below captured: members are initialised in the order of declaration, and this
  // reference binds to the messages inside it.
  std::vector<std::string>& shown = captured.messages;
};

TEST(PeakFitKernels, ModelDerivativesEqualCentralDifferences) {
  const TSpiral spiral(26, 398, 2), line(26, 200, 1);
  // The pair model looks its pixel up here by index: x = 2 stands for column 12.5, row 16.
  std::vector<float> cols{11, 14, 12.5f}, rows{12, 13, 16};
  TPeakFitContext two, one, pairs;
  two.spiral = &spiral;
  one.spiral = &line;
  pairs.positionColumns = &cols;
  pairs.positionRows = &rows;
  struct Case {
    const char* name;
    TPeakModelFunction f;
    const TPeakFitContext* context;
    std::vector<double> a;  // from a[1]
    // For the peak models this is an index into the pixel order, not a coordinate. For the
    // polynomial it is the abscissa itself, hence the 2.3.
    double x;
  };
  const Case cases[] = {
      {"fgauss2", fgauss2, &two, {12.7, 13.4, 3.1, 2.0, 40}, 17},
      {"fexp5", fexp5, &two, {12.7, 13.4, 3.1, 2.0, 40}, 17},
      {"fpara", fpara, &two, {12.7, 13.4, 3.1, 2.0, 0.4, 0.7}, 17},
      {"fcone6", fcone6, &two, {12.7, 13.4, 3.1, 2.2, -4, 9}, 17},
      {"fcos6", fcos6, &two, {12.7, 13.4, 3.1, 2.0, 0.4, 0.7}, 17},
      {"fdonut", fdonut, &two, {12.7, 13.4, -0.3, 2.0, -0.2, 30, 3.3}, 17},
      {"f2gauss2", f2gauss2, &pairs, {11.5, 12.5, 2.5, 1.0, 30, 13.8, 14.9, 20}, 2},
      {"fgauss4", fgauss4, &one, {12.6, 3.1, 2.0, 40}, 5},
      {"fpara3", fpara3, &one, {12.6, 3.1, 2.0}, 5},
      {"fcone3", fcone3, &one, {12.6, -3.1, 2.0}, 5},
      {"fcos4", fcos4, &one, {12.6, 3.1, 2.0, 0.4}, 5},
      {"f1DPolynomial3", f1DPolynomial3, &one, {1.5, -0.5, 0.25, 0.125}, 2.3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The models count parameters from 1, so the arrays have one element more and element 0 stays
    // unused.
    std::vector<double> a(c.a.size() + 1, 0.0);
    std::copy(c.a.begin(), c.a.end(), a.begin() + 1);
    std::vector<double> dyda(a.size()), unused(a.size());
    double y = 0;
    c.f(*c.context, c.x, a.data(), &y, dyda.data());
    for (std::size_t j = 1; j < a.size(); ++j) {
      // The step grows with the parameter but never falls below 1e-6: a height of 40 moves by
      // 4e-5, a coefficient of 0.25 by 1e-6. A fixed step would be lost in rounding for large
      // parameters or be too coarse for small ones.
      const double h = 1e-6 * std::max(1.0, std::fabs(a[j]));
      std::vector<double> up = a, down = a;
      up[j] += h;
      down[j] -= h;
      double yu = 0, yd = 0;
      c.f(*c.context, c.x, up.data(), &yu, unused.data());
      c.f(*c.context, c.x, down.data(), &yd, unused.data());
      // The tolerance is relative for derivatives above 1 and an absolute 1e-5 below that, so
      // derivatives near 0 are not held to an impossible ratio.
      EXPECT_NEAR(dyda[j], (yu - yd) / (2 * h), 1e-5 * std::max(1.0, std::fabs(dyda[j]))) << "parameter " << j;
    }
  }
  // The exponential's centre and the polynomial at 2.
  double a5[6] = {0, 13, 13, 3, 2, 40}, y = 0, d[6];
  TPeakFitContext centre;
  const TSpiral s(26, 10, 2);
  centre.spiral = &s;
  // Index 0 is the cell (13, 13), exactly the centre in a5. The distance is 0 and the exponential
  // 1, so y = 2 + 40 = 42. The derivatives by centre and width must come out as 0 there, not as 0
  // / 0.
  fexp5(centre, 0, a5, &y, d);
  EXPECT_EQ(y, 42);
  EXPECT_EQ(std::vector<double>(d + 1, d + 6), (std::vector<double>{0, 0, 0, 1, 1}));
  double p[5] = {0, 1, 1, 1, 1};
  // 1 + 2 + 4 + 8 = 15, and the derivative by each coefficient is the matching power of 2.
  f1DPolynomial3(centre, 2, p, &y, d);
  EXPECT_EQ(y, 15);
  EXPECT_EQ(std::vector<double>(d + 1, d + 5), (std::vector<double>{1, 2, 4, 8}));
}

// The same model called through a pointer the fitter does not know.
template <TPeakModelFunction F>
void Through(const TPeakFitContext& c, double x, double a[], double* y, double dyda[]) {
  // Everything is passed on unchanged, so a difference between the two fits can only come from the
  // fitter's own summing. The wrapper has an address of its own, which is why the fitter does not
  // recognise the model.
  F(c, x, a, y, dyda);
}

// The fitter inlines the models it knows; a fit through any other pointer to the same model
// (summed over a parameter count known only at run time) gives the same bits.
TEST(PeakFitKernels, InlinedModelsFitAsThroughAPointer) {
  const TSpiral spiral(26, 398, 2), line(26, 26, 1);
  std::vector<float> cols, rows;
  // The pair model gets the spiral's cells as explicit columns and rows, so it is fitted over the
  // same pixels as the other surface models.
  for (long k = 0; k < spiral.Count(); ++k) {
    cols.push_back(float(spiral.xOffsets[std::size_t(k)]));
    rows.push_back(float(spiral.yOffsets[std::size_t(k)]));
  }
  TPeakFitContext two, one, pairs;
  two.spiral = &spiral;
  one.spiral = &line;
  pairs.positionColumns = &cols;
  pairs.positionRows = &rows;
  struct Case {
    const char* name;
    // The number beside the function is its parameter count and must equal the length of start.
    TPeakModel inlined, pointer;
    const TPeakFitContext* context;
    std::vector<double> start;  // from a[1]
    // Must not exceed the cells in the order: 26 on the line, 398 on the spiral.
    long n;
  };
  const Case cases[] = {
      {"fgauss2", {fgauss2, 5}, {Through<fgauss2>, 5}, &two, {13, 13, 5, 5, 80}, 200},
      {"fexp5", {fexp5, 5}, {Through<fexp5>, 5}, &two, {13, 13, 3, 5, 80}, 200},
      {"fpara", {fpara, 6}, {Through<fpara>, 6}, &two, {13, 13, 200, 1, 1, 1}, 200},
      {"fcone6", {fcone6, 6}, {Through<fcone6>, 6}, &two, {13.1, 13.1, 1, 1, -20, 80}, 200},
      {"fcos6", {fcos6, 6}, {Through<fcos6>, 6}, &two, {13.1, 13.1, 100, 100, 0.2, 0.2}, 200},
      {"fdonut", {fdonut, 7}, {Through<fdonut>, 7}, &two, {13, 13, -0.1, 160, -0.1, -80, 5}, 300},
      {"f2gauss2", {f2gauss2, 8}, {Through<f2gauss2>, 8}, &pairs, {12, 13, 3, 5, 60, 15, 13, 40}, 300},
      {"fgauss4", {fgauss4, 4}, {Through<fgauss4>, 4}, &one, {13, 5, 5, 80}, 26},
      {"fpara3", {fpara3, 3}, {Through<fpara3>, 3}, &one, {13, 1, -80}, 26},
      {"fcone3", {fcone3, 3}, {Through<fcone3>, 3}, &one, {13.1, -10, 80}, 26},
      {"fcos4", {fcos4, 4}, {Through<fcos4>, 4}, &one, {13.1, -5, 80, 0.2}, 26},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A noisy peak a little off the centre cell, at (12.6, 13.3).
    std::vector<float> data;
    for (long k = 0; k < c.n; ++k) {
      const auto i = static_cast<std::size_t>(k);
      const TSpiral* order = c.context->spiral;
      const double x = order ? order->xOffsets[i] : cols[i];
      // The pair context has no spiral and reads its rows from the list. On the line the row is
      // fixed at the peak's own 13.3, so the profile runs through the top at full height.
      const double y = !order ? rows[i] : order->IsOneDimensional() ? 13.3 : order->yOffsets[i];
      const double r2 = (x - 12.6) * (x - 12.6) + (y - 13.3) * (y - 13.3);
      // Height 80, width 3 and level 5. The ripple is a sine and not a random number, so both fits
      // and every run see the same data.
      data.push_back(float(80 * std::exp(-r2 / 9) + 5 + 0.7 * std::sin(1.7 * double(k))));
    }
    std::vector<double> a(c.start.size() + 1), b;
    std::copy(c.start.begin(), c.start.end(), a.begin() + 1);
    // The fit overwrites its parameters, so the second one needs its own copy of the start.
    b = a;
    double chiA = 0, chiB = 0;
    const bool fittedA = FitPeakModel(*c.context, c.inlined, data.data(), int(c.n), &chiA, a.data(), 10, c.n, true);
    const bool fittedB = FitPeakModel(*c.context, c.pointer, data.data(), int(c.n), &chiB, b.data(), 10, c.n, true);
    // The comparisons are exact on purpose: a tolerance would hide a different order of summing. A
    // fit that fails must fail both ways and leave the same numbers, and a NaN would fail the
    // comparison as well.
    EXPECT_EQ(fittedA, fittedB);
    EXPECT_EQ(chiA, chiB);
    EXPECT_EQ(a, b);
    // The data are drawn from a Gaussian, so only this model is also held to the true centre; for
    // the others it is enough that both ways agree.
    if (c.inlined.function == fgauss2) {
      EXPECT_TRUE(fittedA);
      EXPECT_NEAR(a[1], 12.6, 0.05);
      EXPECT_NEAR(a[2], 13.3, 0.05);
    }
  }
}

TEST(PeakFitKernels, SpiralOrdersAndCounts) {
  const TSpiral s26(26, 398, 2);
  ASSERT_EQ(s26.Count(), 398);
  // The walk starts at size / 2 = 13. The first four cells fill a 2 by 2 block, and the next four
  // run along its left and lower sides without the corner (11, 14).
  const std::vector<std::pair<int, int>> first26{{13, 13}, {13, 12}, {12, 12}, {12, 13},
                                                 {11, 12}, {11, 13}, {12, 14}, {13, 14}};
  for (std::size_t k = 0; k < first26.size(); ++k) {
    EXPECT_EQ(s26.xOffsets[k], first26[k].first) << k;
    EXPECT_EQ(s26.yOffsets[k], first26[k].second) << k;
  }
  const TSpiral s10(10, 59, 2);
  // The same steps as for size 26, shifted by 8 to start at 10 / 2 = 5.
  const std::vector<std::pair<int, int>> first10{{5, 5}, {5, 4}, {4, 4}, {4, 5}, {3, 4}, {3, 5}, {4, 6}, {5, 6}};
  for (std::size_t k = 0; k < first10.size(); ++k) {
    EXPECT_EQ(s10.xOffsets[k], first10[k].first) << k;
    EXPECT_EQ(s10.yOffsets[k], first10[k].second) << k;
  }
  EXPECT_EQ(TSpiral(25, 368, 2).Count(), 368);
  // Where the walk falls short, the order says how many cells it holds, all inside the square.
  const TSpiral s64(64, 2413, 2);
  // Fewer cells than the 2413 asked for, so a loop over the order must be bounded by Count() and
  // not by the number requested.
  EXPECT_LT(s64.Count(), 2300);
  for (long k = 0; k < s64.Count(); ++k) {
    EXPECT_GE(s64.xOffsets[std::size_t(k)], 1);
    EXPECT_LE(s64.yOffsets[std::size_t(k)], 63);
  }
  // Size 4 has room for the 2 by 2 block only, 4 of the 9 cells.
  EXPECT_EQ(TSpiral(4, 9, 2).Count(), 4);
  // In one dimension the order starts at size / 2, rounded down, and alternates sides, lower
  // first: 5, 4, 6, 3, 7.
  const TSpiral l10(10, 7, 1), l25(25, 5, 1);
  EXPECT_EQ(l10.xOffsets, (std::vector<std::int32_t>{5, 4, 6, 3, 7, 2, 8}));
  EXPECT_EQ(l25.xOffsets, (std::vector<std::int32_t>{12, 11, 13, 10, 14}));
}

// Draws peaks of height 100 on a level of 5. Overlapping peaks add up, and width is the distance
// at which one has fallen to 1/e.
TImage Gaussians(long w, long h, const std::vector<std::pair<float, float>>& centres, float width = 3) {
  TImage image(w, h);
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x) {
      float v = 5;
      for (const auto& [cx, cy] : centres)
        v += 100 * std::exp(-((float(x) - cx) * (float(x) - cx) + (float(y) - cy) * (float(y) - cy)) / (width * width));
      image.mData->mData[y * w + x] = v;
    }
  // The pixels were written straight into the data, so statistics worked out earlier would no
  // longer fit them.
  image.mData->ResetStatistics();
  return image;
}

TEST(PeakFitDrivers, RefusedArgumentsSayWhy) {
  TMessages messages;
  const TImage image = Gaussians(64, 64, {{32, 32}});
  TPeakArray one;
  one.Add(32, 32, 100);
  // Each of the four calls breaks one rule: a size of 3, only 9 pixels per peak, a donut, and a
  // shape number without a model. Each must return nothing and show exactly one message.
  EXPECT_EQ(FitPeaks(image, &one, 10, 3, 100, 10, PeakShapeType::kGaussian), nullptr);
  EXPECT_EQ(FitPeaks(image, &one, 10, 4, 9, 10, PeakShapeType::kGaussian), nullptr);
  EXPECT_EQ(FitPeaks(image, &one, 10, 26, 100, 10, PeakShapeType::kDonut), nullptr);
  TPeak peak(32, 32, 100);
  EXPECT_FALSE(FitPeak(peak, image, 10, 26, 100, 10, static_cast<PeakShapeType>(7)));
  ASSERT_EQ(messages.shown.size(), 4u);
  // The wording is compared exactly, so a change to the program's messages has to be made here
  // too.
  EXPECT_EQ(messages.shown[0], "Peak Size is too small");
  EXPECT_EQ(messages.shown[1], "Number pf pixels per Peak is too small");
  // A refusal comes before any status is shown, whereas a run that gets going leaves IDLE behind.
  EXPECT_TRUE(messages.captured.LastStatus().empty());
}

TEST(PeakFitDrivers, MorePixelsPerPeakThanTheOrderHoldsStayInBounds) {
  TMessages messages;
  const TImage image = Gaussians(96, 96, {{48, 48}});
  TPeakArray one;
  one.Add(48, 48, 100);
  // Size 6: the order holds fewer cells than asked, and far fewer than 1000.
  const std::unique_ptr<TArray> table = FitPeaks(image, &one, 1e9f, 6, 1000, 10, PeakShapeType::kGaussian);
  (void)table;
  // Whether a table comes out is left open. What matters is that the run reaches its end and
  // resets the status.
  EXPECT_EQ(messages.captured.LastStatus(), "IDLE");
}

TEST(PeakFitDrivers, FlatDataGiveFiniteFitsOrNone) {
  TMessages messages;
  TImage flat(64, 64);
  for (long i = 0; i < 64 * 64; ++i) flat.mData->mData[i] = 3;
  TPeak peak(32, 32, 3);
  // The result is not checked, because on constant data a fit may rightly fail. Either way the
  // peak must not be left with a NaN or an infinity.
  FitPeak(peak, flat, 10, 26, 100, 10, PeakShapeType::kGaussian);
  EXPECT_TRUE(std::isfinite(peak.x));
  EXPECT_TRUE(std::isfinite(peak.value));
}

TEST(PeakFitDrivers, FitPeakWritesTheFitBack) {
  TMessages messages;
  const TImage image = Gaussians(64, 64, {{30.4f, 33.7f}});
  TPeak peak(30, 34, 105);
  ASSERT_TRUE(FitPeak(peak, image, 10, 26, 100, 20, PeakShapeType::kGaussian));
  EXPECT_NEAR(peak.x, 30.4f, 1e-3);
  EXPECT_NEAR(peak.y, 33.7f, 1e-3);
  // The start value 105 is the pixel's full brightness; the fit splits it into a height of 100 and
  // a level of 5.
  EXPECT_NEAR(peak.value, 100, 0.1);
  EXPECT_NEAR(peak.level, 5, 0.1);
}

// Crowded peaks share pixels, so each gather depends on the peaks before it: any number of
// fitting threads must give the table of one thread, for given peaks (a duplicate among them)
// and for the raster scan.
TEST(PeakFitDrivers, CrowdedPeaksGiveTheSameTableOnAnyNumberOfThreads) {
  TMessages messages;
  std::vector<std::pair<float, float>> centres;
  // The remainders scatter the centres while keeping them at least 8 pixels from every border of
  // the 120 by 96 image. For i = 1 the centre is (45.3, 61).
  for (int i = 0; i < 60; ++i) centres.push_back({8 + float((i * 37) % 104) + 0.3f * float(i % 3), 8 + float((i * 53) % 80)});
  const TImage image = Gaussians(120, 96, centres);
  TPeakArray peaks;
  for (const auto& [x, y] : centres) peaks.Add(x, y, 1);
  peaks.Add(centres[5].first, centres[5].second, 1);
  for (const PeakShapeType shape : {PeakShapeType::kGaussian, PeakShapeType::kCone})
    for (const TPeakArray* given : std::vector<const TPeakArray*>{&peaks, nullptr}) {
      std::vector<std::vector<float>> tables;
      for (const long workers : {1L, 8L}) {
        const std::unique_ptr<TArray> table = FitPeaks(image, given, 1e9f, 14, 60, 20, shape, numeric::ThreadLimit(workers));
        ASSERT_NE(table, nullptr);
        // Copied out because the table is freed at the end of each pass, before the two can be
        // compared.
        tables.emplace_back(table->mData, table->mData + table->mWidth * table->mHeight);
      }
      // Two empty tables would be equal as well, so the table must first be shown to hold a fair
      // number of rows.
      EXPECT_GT(tables[0].size(), 20u * 8u);
      EXPECT_EQ(tables[0], tables[1]);
    }
}

// Given peaks that are not fitted (outside the image, too near its border, badly formed) take no
// pixels: among crowded peaks they leave the table as it is without them, on any number of threads.
TEST(PeakFitDrivers, PeaksNotFittedTakeNoPixels) {
  TMessages messages;
  std::vector<std::pair<float, float>> centres;
  for (int i = 0; i < 40; ++i) centres.push_back({8 + float((i * 37) % 104) + 0.3f * float(i % 3), 8 + float((i * 53) % 80)});
  const TImage image = Gaussians(120, 96, centres);
  // The first two lie outside the 120 by 96 image, the other three within 3 pixels of a border.
  const std::vector<std::pair<float, float>> others{{-3, 20}, {130, 40}, {2, 2}, {60, 95}, {3, 40}};
  TPeakArray plain, mixed;
  for (std::size_t i = 0; i < centres.size(); ++i) {
    plain.Add(centres[i].first, centres[i].second, 1);
    mixed.Add(centres[i].first, centres[i].second, 1);
    // True for i = 3, 11, 19, 27 and 35, where i / 8 runs from 0 to 4, so each of the five is used
    // once and stands between peaks that are fitted.
    if (i % 8 == 3) mixed.Add(others[i / 8].first, others[i / 8].second, 1);
  }
  const std::unique_ptr<TArray> expected =
      FitPeaks(image, &plain, 1e9f, 14, 60, 20, PeakShapeType::kGaussian, numeric::ThreadLimit(1));
  // The single-threaded table without the extra peaks is the reference for both thread counts.
  ASSERT_NE(expected, nullptr);
  for (const long workers : {1L, 8L}) {
    const std::unique_ptr<TArray> table =
        FitPeaks(image, &mixed, 1e9f, 14, 60, 20, PeakShapeType::kGaussian, numeric::ThreadLimit(workers));
    ASSERT_NE(table, nullptr);
    // Equal in length as well as content, so a peak that is not fitted adds no row either.
    EXPECT_EQ(std::vector<float>(table->mData, table->mData + table->mWidth * table->mHeight),
              std::vector<float>(expected->mData, expected->mData + expected->mWidth * expected->mHeight));
  }
}

TEST(PeakFitDrivers, ScanModeFindsEveryMaximum) {
  TMessages messages;
  const TImage image = Gaussians(96, 64, {{20, 20}, {60, 30}, {40, 45}});
  const std::unique_ptr<TArray> table = FitPeaks(image, nullptr, 10, 26, 100, 20, PeakShapeType::kGaussian);
  ASSERT_NE(table, nullptr);
  // One row for each of the three maxima drawn.
  EXPECT_EQ(table->mHeight, 3);
  EXPECT_EQ(messages.captured.LastStatus(), "IDLE");
}

// One peak of each shape, drawn exactly from its model about (30.4, 33.7), fitted from a given
// start and found by the scan: the table's row reads the drawn centre, height and widths back in
// the shape's columns (the cone's widths and slope only as ratios, which is all its model fixes),
// with χ²/n near 0.
TEST(PeakFitDrivers, TableRowsReadEachShapesFit) {
  TMessages messages;
  const float cx = 30.4f, cy = 33.7f;
  struct TCase {
    const char* name;
    PeakShapeType shape;
    // A plain function pointer is enough because the lambdas capture nothing; dx and dy are
    // measured from the true centre.
    double (*value)(double dx, double dy);
    std::vector<std::pair<int, double>> columns;  // column, value
    double (*ratio)(const float* row);            // a ratio the row must give, or null
    double ratioValue;
  };
  const TCase cases[] = {
      {"gaussian", PeakShapeType::kGaussian, [](double dx, double dy) { return 5 + 100 * std::exp(-(dx * dx + dy * dy) / 9); },
       {{4, 100}, {5, 3}, {6, 5}}, nullptr, 0},
      {"parabola", PeakShapeType::kParabola, [](double dx, double dy) { return 50 - 0.8 * dx * dx - 1.2 * dy * dy; },
       {{4, 50}, {5, 0.8}, {6, 1.2}}, nullptr, 0},
      {"cone", PeakShapeType::kCone,
       [](double dx, double dy) { return 80 - 6 * std::sqrt(dx * dx / (1.5 * 1.5) + dy * dy / 4); },
       {{4, 80}}, [](const float* row) { return double(row[7]) / row[5]; }, -6 / 1.5},
  };
  for (const TCase& t : cases) {
    TImage image(64, 64);
    for (long y = 0; y < 64; ++y)
      for (long x = 0; x < 64; ++x) image.mData->mData[y * 64 + x] = float(t.value(double(x) - cx, double(y) - cy));
    image.mData->ResetStatistics();
    TPeakArray given;
    given.Add(30, 34, 1);
    for (const TPeakArray* start : std::vector<const TPeakArray*>{&given, nullptr}) {
      SCOPED_TRACE(std::string(t.name) + (start ? " given" : " found"));
      const std::unique_ptr<TArray> table = FitPeaks(image, start, 1e9f, 14, 60, 50, t.shape);
      ASSERT_NE(table, nullptr);
      ASSERT_EQ(table->mHeight, 1);
      const float* row = table->mData;
      // The first two columns hold the start and not the fit. The scan must begin at (30, 34) too,
      // the pixel nearest to the true centre, so both ways give the same numbers here.
      EXPECT_EQ(row[0], 30);
      EXPECT_EQ(row[1], 34);
      EXPECT_NEAR(row[2], cx, 2e-3);
      EXPECT_NEAR(row[3], cy, 2e-3);
      for (const auto& [column, value] : t.columns) EXPECT_NEAR(row[column], value, 1e-3 * std::fabs(value)) << column;
      // Doubling the cone's slope and both widths draws the same surface, so only their quotient
      // is tested: -6 / 1.5 = -4.
      if (t.ratio) {
        EXPECT_NEAR(t.ratio(row), t.ratioValue, 1e-3 * std::fabs(t.ratioValue));
      }
      // The last column holds χ²/n, whatever the number of columns for the shape.
      EXPECT_LT(row[table->mWidth - 1], 1e-4);
    }
  }
}

TEST(PeakFitDrivers, PairsAreFormedGreedilyInArrayOrder) {
  TPeakArray peaks;
  peaks.Add(0, 0, 10);
  peaks.Add(5, 0, 20);
  peaks.Add(8, 0, 30);
  // With a limit of 6, the peaks at 0 and 5 pair first. The one at 8 is only 3 from 5, but that
  // partner is taken, so it stays single and is dropped.
  const TPeakArray dropped = CreateDoublePeaks(peaks, 6, false, 2, 3);
  ASSERT_EQ(dropped.Count(), 2);
  EXPECT_EQ(dropped.x, (std::vector<float>{0, 5}));
  // Now the single peak is kept and given a partner at the offset (2, 3), which puts it at (10, 3)
  // with 0.8 of the value, 24 for 30.
  const TPeakArray kept = CreateDoublePeaks(peaks, 6, true, 2, 3);
  ASSERT_EQ(kept.Count(), 4);
  EXPECT_EQ(kept.x[3], 10);
  EXPECT_EQ(kept.y[3], 3);
  EXPECT_FLOAT_EQ(kept.value[3], 24);
  TMessages messages;
  TPeakArray far;
  far.Add(10, 10, 1);
  far.Add(40, 40, 1);
  const TImage image = Gaussians(64, 64, {{10, 10}, {40, 40}});
  // The two peaks are about 42 apart, so no pair forms. With singles dropped nothing is left to
  // fit, and the caller gets no table but a message.
  EXPECT_EQ(FitDoublePeaks(image, far, 10, 26, 100, 10, 10, false, 0, 0).table, nullptr);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0], "No double peaks were found");
}

TEST(PeakFitDrivers, ProfilePeaksOfAGraph) {
  TMessages messages;
  TImage row(200, 1);
  for (long x = 0; x < 200; ++x) {
    // Widths are 4 and 5, as 16 and 25 are their squares. The peaks lie about 70 samples apart, so
    // neither disturbs the other's stretch of 25.
    const float d1 = float(x) - 60.3f, d2 = float(x) - 130.8f;
    row.mData->mData[x] = 2 + 50 * std::exp(-d1 * d1 / 16) + 30 * std::exp(-d2 * d2 / 25);
  }
  TPeakArray peaks;
  peaks.Add(60, 0, 1);
  peaks.Add(131, 0, 1);
  const std::unique_ptr<TArray> table = Fit1DPeaks(row, peaks, 10, 25, 10, 20, PeakShapeType::kGaussian);
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->mHeight, 2);
  EXPECT_NEAR(table->mData[2], 60.3f, 0.01);
  EXPECT_NEAR(table->mData[4], 50, 0.1);
  EXPECT_NEAR(table->mData[5], 4, 0.01);
  // Rows have 8 columns here, so 8 + 2 is the fitted centre of the second peak.
  EXPECT_NEAR(table->mData[8 + 2], 130.8f, 0.01);
}

}  // namespace
