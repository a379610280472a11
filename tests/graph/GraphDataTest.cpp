// What graph windows and panes hold alike: graphs from images, arrays and profiles, statistics,
// views, colours, transforms, the Gaussian overlay and the two text files.

#include "graph/GraphColors.h"
#include "graph/TGraphData.h"

#include "app/UserMessages.h"
#include "image/TImage.h"
#include "numeric/TArray.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using platform::MakeRect;

// Messages are captured, so refusals can be checked.
class GraphData : public ::testing::Test {
protected:
  // A new fixture object is built for each test, so a message count checked in one test does not
  // include messages from another.
  qrvs::test_support::CapturedMessages mCaptured;
  // Bound to the messages inside mCaptured, so it must stay declared after it: members are
  // initialised in declaration order.
  std::vector<std::string>& mMessages = mCaptured.messages;
};

// Samples are stored row after row, (x, y) at index x + y·w. The generator is a plain function
// pointer, so a lambda passed here cannot capture anything.
std::unique_ptr<TImage> RealImage(long w, long h, float (*f)(long, long)) {
  auto image = std::make_unique<TImage>(w, h);
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x) image->Pixels()[x + y * w] = f(x, y);
  return image;
}

// Checks how an image's display kind, data type and space decide the number of graphs, their style
// and where x and y come from. The x and y columns of the table describe graph 0 only.
TEST_F(GraphData, RowRules) {
  struct Case {
    const char* name;
    long w, h;
    bool complex, fourier;
    ImageDisplayMode kind;
    int graphs;
    GraphStyle style;
    float x0, xLast, y0;
  };
  // Pixel (x, y) holds 1000·y + x (real part; imaginary part 0.5 + x).
  const Case cases[] = {
      {"real kind 4 row, scale 0.5, origin 10", 256, 1, false, false, ImageDisplayMode::kLineGraphDisplay, 1,
       kGraphBars, 10, 137.5f, 0},
      {"the same in Fourier space", 256, 1, false, true, ImageDisplayMode::kLineGraphDisplay, 1, kGraphBars, -64,
       63.5f, 128},
      {"Fourier row of 8", 8, 1, false, true, ImageDisplayMode::kLineGraphDisplay, 1, kGraphBars, -2.0f, 1.5f, 4},
      {"real pairs of kind 6", 100, 4, false, false, ImageDisplayMode::kXYGraphDisplay, 2, kGraphLinesAndSymbols,
       0, 99, 1000},
      {"an odd last row is ignored", 100, 5, false, false, ImageDisplayMode::kXYGraphDisplay, 2,
       kGraphLinesAndSymbols, 0, 99, 1000},
      {"complex kind 4: real and imaginary parts", 10, 2, true, false, ImageDisplayMode::kLineGraphDisplay, 2,
       kGraphBars, 0, 9, 0.5f},
      {"complex kind 7: modulus", 10, 1, true, false, ImageDisplayMode::kComplexGraphDisplay, 1, kGraphBars, 10,
       14.5f, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // BuildFromImage takes the image over, so each case needs its own.
    auto image = std::make_unique<TImage>(c.w, c.h, nullptr, 90.0f,
                                          c.complex ? ImageDataType::kComplex32 : ImageDataType::kFloat32);
    TArray& a = *image->mData;
    for (long y = 0; y < c.h; ++y)
      for (long x = 0; x < c.w; ++x) {
        *a.GetRealHK(x, y) = c.complex ? static_cast<float>(x) : static_cast<float>(1000 * y + x);
        // The imaginary part depends on the row alone: 0.5 in row 0 and 1000.5 in row 1. Row 0 of
        // a complex image therefore starts with the value 0 + 0.5i.
        if (c.complex) *a.GetImagHK(x, y) = 0.5f + static_cast<float>(1000 * y);
      }
    // In real space x is offset + scale·column, so the last of 256 samples lies at 10 + 0.5·255 =
    // 137.5. In Fourier space the offset plays no part and x counts from the middle: (0 − 128)·0.5
    // = −64 up to (255 − 128)·0.5 = 63.5, with y starting at the sample that held 128. Where x is
    // taken from the data, as in the pair and two-part complex cases, neither number is applied.
    image->mXScale = 0.5f;
    image->mXOffset = 10;
    image->mIsRealSpace = !c.fourier;
    image->mDisplayType = c.kind;
    TGraphData g;
    ASSERT_TRUE(g.BuildFromImage(std::move(image)));
    // Fatal on purpose, since the checks below read the rows of graph 0.
    ASSERT_EQ(g.mNumGraphs, c.graphs);
    EXPECT_EQ(g.mGraphProperties[0].mStyle, c.style);
    EXPECT_FLOAT_EQ(g.XRow(0)[0], c.x0);
    EXPECT_FLOAT_EQ(g.XRow(0)[c.w - 1], c.xLast);
    if (c.complex && c.kind == ImageDisplayMode::kComplexGraphDisplay) {
      EXPECT_FLOAT_EQ(g.YRow(0)[0], 0.5f);
    }  // |0 + 0.5i|
    else
      EXPECT_FLOAT_EQ(g.YRow(0)[0], c.y0);
    EXPECT_TRUE(g.mXLabel.empty());
  }
}

// A pair image takes x from one row and y from the next, so a single row holds no complete pair.
// The refusal must leave no graph behind and tell the user exactly once.
TEST_F(GraphData, OneRowPairImageIsRefused) {
  auto image = RealImage(20, 1, [](long x, long) { return float(x); });
  image->mDisplayType = ImageDisplayMode::kXYGraphDisplay;
  TGraphData g;
  EXPECT_FALSE(g.BuildFromImage(std::move(image)));
  EXPECT_EQ(g.mNumGraphs, 0);
  EXPECT_EQ(mMessages.size(), 1u);
}

TEST_F(GraphData, YLabelsThatOnlySayLengthsAreHidden) {
  // Both literals decay to const char*, which gives the pairs one common type although the strings
  // differ in length; the braced list would not compile otherwise.
  for (const auto& [unit, shown] : {std::pair{"nm", false}, std::pair{"Pixels", false}, std::pair{"Counts", true}}) {
    auto image = RealImage(4, 1, [](long x, long) { return float(x); });
    image->mYUnit = unit;
    image->mXUnit = "nm";
    image->mDisplayType = ImageDisplayMode::kImageDisplay;
    TGraphData g;
    ASSERT_TRUE(g.BuildFromImage(std::move(image)));
    EXPECT_EQ(g.mYLabel.empty(), !shown) << unit;
    // The hiding applies to the y axis only: the same "nm" stays visible as the x label.
    EXPECT_EQ(g.mXLabel, "nm");
  }
}

TEST_F(GraphData, ProfileStatisticsAndFirstExtremes) {
  // Row 0 the sample index, row 1 the values 1, 2, 3, 1.
  const float values[] = {0, 1, 2, 3, 1, 2, 3, 1};
  TArray profile(4, 2, kRealArray, values);
  TGraphData g;
  // The x values are row 0 times the scale, so sample 3 lands at 3·0.5 = 1.5. The mean is (1 + 2 +
  // 3 + 1) / 4 = 1.75.
  ASSERT_TRUE(g.BuildFromProfile(profile, 0.5f, "nm", "LineTrace Si"));
  EXPECT_FLOAT_EQ(g.mMinY, 1);
  EXPECT_EQ(g.mMinYPosition, 0);  // the first of the equal minima
  EXPECT_FLOAT_EQ(g.mMaxY, 3);
  EXPECT_EQ(g.mMaxYPosition, 2);
  EXPECT_FLOAT_EQ(g.mMeanY, 1.75f);
  EXPECT_FLOAT_EQ(g.XRow(0)[3], 1.5f);
  EXPECT_EQ(g.mXLabel, "nm");
  EXPECT_EQ(g.mGraphProperties[0].mStyle, kGraphBars);

  const float three[] = {0, 1, 2, 1, 2, 3};
  TArray p3(3, 2, kRealArray, three);
  TGraphData h;
  ASSERT_TRUE(h.BuildFromProfile(p3, 1.0f, "Pixels", "t"));
  EXPECT_FLOAT_EQ(h.mMeanY, 2.0f);
  // The squared deviations 1, 0 and 1 are divided by the count 3; dividing by 2 would give 1
  // instead of about 0.816.
  EXPECT_NEAR(h.mStdvY, std::sqrt(2.0 / 3.0), 1e-6);  // population deviation of 1, 2, 3
}

// Data without any spread must still get a view of some height and width. The expected limits
// follow one pattern: the upper end moves up by a twentieth of the value's magnitude, then the
// lower end moves down by a twentieth of the new upper end's magnitude. For 2 that is 2 + 0.1 =
// 2.1 and 2 − 0.105 = 1.895. A value of 0 has no magnitude to scale, so 0.05 is used on both
// sides.
TEST_F(GraphData, ViewRangesOfEmptyAndFlatData) {
  const struct {
    float value;
    float lo, hi;
  } cases[] = {{2.0f, 1.895f, 2.1f}, {-2.0f, -2.095f, -1.9f}, {0.0f, -0.05f, 0.05f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const float values[] = {0, 1, 2, c.value, c.value, c.value};
    TArray profile(3, 2, kRealArray, values);
    TGraphData g;
    ASSERT_TRUE(g.BuildFromProfile(profile, 1.0f, "Pixels", "flat"));
    EXPECT_NEAR(g.mViewMinY, c.lo, 1e-6);
    EXPECT_NEAR(g.mViewMaxY, c.hi, 1e-6);
    // Strictly less, because a view of zero height could not be mapped onto pixels.
    EXPECT_LT(g.mViewMinY, g.mViewMaxY);
  }
  // A y range 0…10 gets a twentieth at each end; a single x value 10 widens to 9.475…10.5.
  TGraphData g;
  const float values[] = {10, 0};
  TArray profile(1, 2, kRealArray, values);
  // The one sample is in column 0 but has x = 10, which shows that a profile's x comes from row 0
  // of the array and not from the column index.
  ASSERT_TRUE(g.BuildFromProfile(profile, 1.0f, "Pixels", "one"));
  EXPECT_FLOAT_EQ(g.mViewMaxX, 10.5f);
  EXPECT_FLOAT_EQ(g.mViewMinX, 9.475f);
}

TEST_F(GraphData, HueSpreadAndArrays) {
  // Three rows of 1, 2 and 3 everywhere.
  TArray rows(5, 3);
  for (long y = 0; y < 3; ++y)
    for (long x = 0; x < 5; ++x) rows.mData[x + 5 * y] = static_cast<float>(y + 1);
  TGraphData g;
  // Each row of the array becomes one graph, with the column index 0 to 4 as x.
  ASSERT_TRUE(g.BuildFromArray("Focii values", rows));
  EXPECT_EQ(g.mNumGraphs, 3);
  EXPECT_FLOAT_EQ(g.mMinY, 1);
  EXPECT_FLOAT_EQ(g.mMaxY, 3);
  EXPECT_FLOAT_EQ(g.mMinX, 0);
  EXPECT_FLOAT_EQ(g.mMaxX, 4);
  EXPECT_EQ(g.mGraphProperties[1].mStyle, kGraphLines);
  EXPECT_EQ(g.mGraphImage->mName, "Focii values");
  // The first graph keeps the default blue; the hues go round in steps of 21845.
  EXPECT_EQ(g.mGraphColors[0], kDefaultGraphColor);
  // Hues are 16-bit and wrap round at 65536, so the later expectations are worked out from this
  // first hue modulo 65536.
  const std::uint16_t h0 = RGB2HSV(g.mGraphColors[0]).hue;
  EXPECT_EQ(GraphHueStep(3), 21845);
  EXPECT_EQ(RGB2HSV(g.mGraphColors[1]).hue, NextGraphHue(h0, 21845));
  EXPECT_EQ(RGB2HSV(g.mGraphColors[2]).hue, NextGraphHue(NextGraphHue(h0, 21845), 21845));
  EXPECT_EQ(RGB2HSV(g.mGraphColors[1]).saturation, RGB2HSV(g.mGraphColors[0]).saturation);

  // Two more rows: five graphs, the old keep their colours, the new take 3 and 4 steps of 13107.
  auto added = RealImage(5, 2, [](long x, long y) { return float(10 * y + x); });
  // A copy, because AddGraph changes the colour list that the old entries are compared with.
  const std::vector<platform::RGBColor> before = g.mGraphColors;
  ASSERT_TRUE(g.AddGraph(*added));
  ASSERT_EQ(g.mNumGraphs, 5);
  EXPECT_EQ(GraphHueStep(5), 13107);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(g.mGraphColors[static_cast<std::size_t>(k)], before[static_cast<std::size_t>(k)]);
  // The new hues are counted from the first graph's hue with the step for five graphs, not from
  // the last colour in use. Relative to the first hue the five graphs end up at 0, 21845, 43690,
  // 39321 and 52428, so they are distinct but not evenly spaced.
  EXPECT_EQ(RGB2HSV(g.mGraphColors[3]).hue, (h0 + 3 * 13107) % 65536);
  EXPECT_EQ(RGB2HSV(g.mGraphColors[4]).hue, (h0 + 4 * 13107) % 65536);
  EXPECT_EQ(g.mGraphProperties[4].mStyle, g.mGraphProperties[0].mStyle);
  // Graph 4 is row 1 of the added image: 10·1 + 2 = 12 at column 2. Its last value, 10 + 4 = 14,
  // becomes the new overall maximum.
  EXPECT_FLOAT_EQ(g.YRow(4)[2], 12);
  EXPECT_FLOAT_EQ(g.mMaxY, 14);
}

// Complex samples cannot join a set of real graphs. The existing graph must survive the refusal.
TEST_F(GraphData, AddGraphOfAnotherFormIsRefused) {
  TArray rows(4, 1);
  TGraphData g;
  ASSERT_TRUE(g.BuildFromArray("a", rows));
  TImage complex(4, 1, nullptr, 90.0f, ImageDataType::kComplex32);
  EXPECT_FALSE(g.AddGraph(complex));
  EXPECT_EQ(g.mNumGraphs, 1);
  EXPECT_EQ(mMessages.size(), 1u);
}

// The rows keep the common width of 100, and the true number of points is held per graph in
// mGraphLengths. Code that walks a row must stop at that length.
TEST_F(GraphData, ShorterAddedGraphKeepsItsOwnLength) {
  TArray rows(100, 1);
  TGraphData g;
  ASSERT_TRUE(g.BuildFromArray("a", rows));
  auto shorter = RealImage(50, 1, [](long x, long) { return float(x); });
  ASSERT_TRUE(g.AddGraph(*shorter));
  EXPECT_EQ(g.Width(), 100);
  EXPECT_EQ(g.mGraphLengths[1], 50);
  // Padding past the shorter graph neither wins the choice of graph nor goes into the files.
  TGraphFrame frame{MakeRect(0, 0, 100, 100)};
  // Set after building and adding, so that these limits are the ones in force. With a 100 × 100
  // plot they make one pixel one unit, and pixel (h, v) stands for the point (h, 100 − v).
  g.mViewMinX = 0, g.mViewMaxX = 100, g.mViewMinY = 0, g.mViewMaxY = 100;
  EXPECT_EQ(g.NumGraphChosen(frame, {80, 100}), 0);  // (80, 0): graph 0's point; graph 1 ends at 49
  EXPECT_EQ(g.NumGraphChosen(frame, {30, 70}), 1);   // (30, 30) lies on graph 1
}

// Covers three ways the x and y arrays can fit together: one x row shared by all y rows, too few x
// rows, and different row lengths. Only the last is refused.
TEST_F(GraphData, XYArraysShareOrMismatchRows) {
  TArray x1(3, 1), y3(3, 3), x2(3, 2);
  for (int i = 0; i < 3; ++i) x1.mData[i] = x2.mData[i] = static_cast<float>(2 * i);
  TGraphData shared;
  ASSERT_TRUE(shared.BuildFromXY(x1, y3, "nm", nullptr));
  EXPECT_EQ(shared.mNumGraphs, 3);
  EXPECT_FLOAT_EQ(shared.XRow(2)[1], 2);
  EXPECT_EQ(shared.mXLabel, "nm");
  // Nothing has been reported so far, so both messages counted further down come from the
  // mismatched build.
  EXPECT_TRUE(mMessages.empty());
  TGraphData mismatched;
  ASSERT_TRUE(mismatched.BuildFromXY(x2, y3, nullptr, nullptr));
  EXPECT_EQ(mMessages.size(), 2u);
  EXPECT_EQ(mMessages[0], "Unexpected situation in creation of graphwindow");
  // Only row 0 of x2 was given values, so the 4 shows that the third graph, which has no x row of
  // its own, uses row 0.
  EXPECT_FLOAT_EQ(mismatched.XRow(2)[2], 4);
  TArray wide(4, 3);
  TGraphData refused;
  EXPECT_FALSE(refused.BuildFromXY(x1, wide, nullptr, nullptr));
}

TEST_F(GraphData, UpdateDataFollowsAResizedImage) {
  auto image = RealImage(10, 1, [](long x, long) { return float(x); });
  // Taken before the move, which empties the unique_ptr. The test relies on the graph data keeping
  // this same image object, so that changes made through the pointer are seen by UpdateData.
  TImage* raw = image.get();
  TGraphData g;
  ASSERT_TRUE(g.BuildFromImage(std::move(image)));
  ASSERT_TRUE(raw->ReSize(20, 1));
  // Written after ReSize, since the samples must fill the new width of 20 before UpdateData reads
  // them.
  for (long x = 0; x < 20; ++x) raw->Pixels()[x] = static_cast<float>(2 * x);
  ASSERT_TRUE(g.UpdateData());
  EXPECT_EQ(g.Width(), 20);
  EXPECT_EQ(g.mGraphLengths[0], 20);
  EXPECT_FLOAT_EQ(g.YRow(0)[19], 38);
  EXPECT_FLOAT_EQ(g.mMaxY, 38);
}

TEST_F(GraphData, OffsetAndCalibrationAreApplied) {
  auto image = RealImage(4, 1, [](long x, long) { return float(x); });
  TGraphData g;
  ASSERT_TRUE(g.BuildFromImage(std::move(image)));
  // The offset comes first, then the step: x becomes 5 + 0.25·column, which puts sample 3 at 5.75.
  ASSERT_TRUE(g.SetOffsetAndCalibrationX(5, 0.25f));
  EXPECT_FLOAT_EQ(g.XRow(0)[0], 5);
  EXPECT_FLOAT_EQ(g.XRow(0)[3], 5.75f);
}

// Five values cannot fill a graph of ten points, so they are refused with one message; a full set
// of ten then replaces the values and renews the extremes.
TEST_F(GraphData, ShortPaneValuesAreRefused) {
  TArray rows(10, 1);
  TGraphData g;
  ASSERT_TRUE(g.BuildFromArray("p", rows));
  TArray few(5, 1);
  EXPECT_FALSE(g.UpdateGraphValues(few));
  EXPECT_EQ(mMessages.size(), 1u);
  TArray values(10, 1);
  for (int i = 0; i < 10; ++i) values.mData[i] = (i % 3) + 1.0f;
  ASSERT_TRUE(g.UpdateGraphValues(values));
  EXPECT_FLOAT_EQ(g.mMaxY, 3);
  EXPECT_FLOAT_EQ(g.mMinY, 1);
}

TEST(GraphTransforms, PixelsAndGraphPoints) {
  TGraphData g;
  g.mViewMinX = 0, g.mViewMaxX = 10, g.mViewMinY = 0, g.mViewMaxY = 1;
  // A 300 × 200 port: the plot rectangle is (30, 20)–(270, 180).
  TGraphFrame frame{GraphPlotRect(MakeRect(0, 0, 300, 200))};
  // The margins are a tenth of the port's width and height on each side: 30 and 20.
  EXPECT_EQ(frame.plot, MakeRect(30, 20, 270, 180));
  const struct {
    std::int16_t h, v;
    float x, y;
  } cases[] = {{150, 100, 5, 0.5f}, {30, 20, 0, 1}, {270, 180, 10, 0}};
  // Pixel rows grow downwards while y grows upwards, so v = 20 is y = 1 and v = 180 is y = 0. For
  // h = 150, x is (150 − 30) / 240 · 10 = 5. Each point is converted both ways to show that the
  // two methods are inverses.
  for (const auto& c : cases) {
    float x, y;
    g.PixelToGraph(frame, c.h, c.v, x, y);
    EXPECT_FLOAT_EQ(x, c.x);
    EXPECT_FLOAT_EQ(y, c.y);
    std::int16_t h, v;
    g.GraphToPixel(frame, c.x, c.y, h, v);
    EXPECT_EQ(h, c.h);
    EXPECT_EQ(v, c.v);
  }
  // A pane (float magnification 2): (150, 100) is (2.5, 0.75).
  TGraphFrame pane{GraphPlotRect(MakeRect(0, 0, 300, 200)), 2.0, 0, 0, true};
  float x, y;
  // The magnification acts from the top left corner of the plot. Half way across becomes a quarter
  // of the x range, 2.5, and half way down becomes a quarter below the top, 1 − 0.25 = 0.75.
  g.PixelToGraph(pane, 150, 100, x, y);
  EXPECT_FLOAT_EQ(x, 2.5f);
  EXPECT_FLOAT_EQ(y, 0.75f);
  // A pane off the port origin converts at its own rectangle.
  TGraphFrame moved{GraphPlotRect(MakeRect(100, 50, 400, 250))};
  // The plot here is (130, 70)–(370, 230), and (250, 150) is its centre.
  g.PixelToGraph(moved, 250, 150, x, y);
  EXPECT_FLOAT_EQ(x, 5);
  EXPECT_FLOAT_EQ(y, 0.5f);
  // An empty plot gives finite values.
  TGraphFrame empty{MakeRect(10, 10, 10, 10)};
  // The plot has no width or height, so a plain division by its size would give infinity.
  g.PixelToGraph(empty, 50, 50, x, y);
  EXPECT_TRUE(std::isfinite(x) && std::isfinite(y));
}

TEST(GraphTransforms, ZoomAboutAPointAndItsLimits) {
  TGraphData g;
  g.mViewMinX = 0, g.mViewMaxX = 10, g.mViewMinY = 0, g.mViewMaxY = 1;
  // Each end's distance from the fixed point is divided by the factor: 2 − 2/1.1 = 0.1818 and 2 +
  // 8/1.1 = 9.2727. The point x = 2 keeps its place on the screen.
  g.ZoomAbout(2, 0.5f, 1.1f);
  EXPECT_NEAR(g.mViewMinX, 0.181818, 1e-5);
  EXPECT_NEAR(g.mViewMaxX, 9.272727, 1e-5);
  g.mViewMinX = 0, g.mViewMaxX = 10;
  g.ZoomAbout(2, 0.5f, 2.0f);
  EXPECT_FLOAT_EQ(g.mViewMinX, 1);
  EXPECT_FLOAT_EQ(g.mViewMaxX, 6);
  // A factor of 0 or below (a wheel delta of −480 or less) is held at 0.5.
  g.mViewMinX = 0, g.mViewMaxX = 10;
  // Held at 0.5, the distance of 5 on each side doubles to 10. Without the limit a factor of 0
  // would divide by zero and a negative one would swap the ends of the view.
  g.ZoomAbout(5, 0.5f, -1.0f);
  EXPECT_FLOAT_EQ(g.mViewMinX, -5);
  EXPECT_FLOAT_EQ(g.mViewMaxX, 15);
}

TEST(GraphFiles, TwoGraphsByteForByte) {
  // Two graphs of three points, x 0, 1, 2; y 10, 20, 30 and 1.5, 2.5, 3.5.
  TArray x(3, 1), y(3, 2);
  const float ys[] = {10, 20, 30, 1.5f, 2.5f, 3.5f};
  for (int i = 0; i < 3; ++i) x.mData[i] = static_cast<float>(i);
  // Row after row, so the first three numbers are graph 0 and the last three graph 1.
  std::copy(std::begin(ys), std::end(ys), y.mData);
  TGraphData g;
  ASSERT_TRUE(g.BuildFromXY(x, y, nullptr, nullptr));
  // The graphs stand side by side, one line per point, and every line ends with a tab. Whole
  // numbers are written without decimals and others with four.
  EXPECT_EQ(g.SaveContentText(),
            "X\tY\tX\tY\t\n"
            "0\t10\t0\t1.5000\t\n"
            "1\t20\t1\t2.5000\t\n"
            "2\t30\t2\t3.5000\t\n");
  // Here the graphs follow one another, each under its own heading line, with six decimals
  // throughout.
  EXPECT_EQ(g.SaveText(),
            "Real\tImaginary\n0.000000\t10.000000\n1.000000\t20.000000\n2.000000\t30.000000\n"
            "Real\tImaginary\n0.000000\t1.500000\n1.000000\t2.500000\n2.000000\t3.500000\n");
}

TEST_F(GraphData, GaussianOverlayPerPeak) {
  TArray flat(200, 1);
  TGraphData g;
  ASSERT_TRUE(g.BuildFromArray("spectrum", flat));
  // Centre 50, amplitude 10, σ 4, baseline 2 (columns 2, 4, 5, 6); and a peak of width 0.
  TArray peaks(7, 2);
  // Each peak is one row of seven numbers; the columns not set here are not needed for the
  // overlay.
  auto set = [&](long row, float c, float a, float s, float b) {
    peaks.mData[7 * row + 2] = c;
    peaks.mData[7 * row + 4] = a;
    peaks.mData[7 * row + 5] = s;
    peaks.mData[7 * row + 6] = b;
  };
  set(0, 50, 10, 4, 2);
  set(1, 120, 5, 0, 1);
  // With false each peak gets a graph of its own, the zero-width one included, hence three graphs
  // with the spectrum.
  ASSERT_TRUE(g.OverlayFittedGaussians(peaks, false));
  ASSERT_EQ(g.mNumGraphs, 3);
  // The curve reaches three σ to each side: 50 ± 12, or 2·12 + 1 = 25 points.
  ASSERT_EQ(g.mGraphLengths[1], 25);  // columns 38 … 62
  EXPECT_EQ(g.mGraphLengths[2], 0);    // the zero width draws nothing rather than 0/0
  EXPECT_FLOAT_EQ(g.XRow(1)[0], 38);
  EXPECT_FLOAT_EQ(g.YRow(1)[12], 12);  // column 50
  // Column 46 is one σ from the centre, and the height there is 1/e of the amplitude. The exponent
  // is therefore −(d/σ)², without the factor ½ of the usual normal curve.
  EXPECT_NEAR(g.YRow(1)[8], 10 * std::exp(-1.0) + 2, 1e-5);   // column 46
  EXPECT_NEAR(g.YRow(1)[16], 10 * std::exp(-1.0) + 2, 1e-5);  // column 54
  EXPECT_EQ(g.mGraphProperties[1].mStyle, kGraphLinesAndSymbols);
  EXPECT_EQ(g.mGraphProperties[1].mSymbolSize, 2);
  // Reads the full row of 200, past the graph's length of 0, so the unused part must be finite
  // too.
  for (float v : std::vector<float>(g.YRow(2), g.YRow(2) + 200)) EXPECT_TRUE(std::isfinite(v));
}

TEST_F(GraphData, GaussianOverlaySummedOnACubicBackground) {
  TArray flat(200, 1);
  TGraphData g;
  ASSERT_TRUE(g.BuildFromArray("spectrum", flat));
  // Five peaks (centres 20 … 180, σ 3) on baselines 1, 3, 2, 5, 3; the background's values far
  // from every peak are the least-squares cubic through (centre, baseline), solved in exact
  // rational arithmetic when the test was written: a = 1.2732142857, −0.0132440476,
  // 6.026785714e-4, −2.6041667e-6.
  TArray peaks(7, 5);
  const float centres[] = {20, 60, 100, 140, 180}, baselines[] = {1, 3, 2, 5, 3};
  for (long r = 0; r < 5; ++r) {
    peaks.mData[7 * r + 2] = centres[r];
    peaks.mData[7 * r + 4] = 10;
    peaks.mData[7 * r + 5] = 3;
    peaks.mData[7 * r + 6] = baselines[r];
  }
  // With true the peaks are summed into a single graph over the whole width, on a background
  // fitted to their baselines.
  ASSERT_TRUE(g.OverlayFittedGaussians(peaks, true));
  ASSERT_EQ(g.mNumGraphs, 2);
  EXPECT_EQ(g.mGraphLengths[1], 200);
  const struct {
    long column;
    double background;
  } cases[] = {{0, 1.2732142857}, {40, 1.5410714286}, {80, 2.7375}, {120, 3.8625}, {199, 1.9819296875}};
  // The columns are at least 19 away from any centre. With σ 3 the peaks add less than 1e-17
  // there, so only the background is left.
  for (const auto& c : cases) EXPECT_NEAR(g.YRow(1)[c.column], c.background, 1e-4) << c.column;
  // At a centre the profile's amplitude stands on the background.
  EXPECT_GT(g.YRow(1)[100], 10);
  // Two baselines: a straight line through them (a cubic would be under-determined).
  TGraphData two;
  ASSERT_TRUE(two.BuildFromArray("s", flat));
  TArray pair(7, 2);
  pair.mData[2] = 40, pair.mData[4] = 1, pair.mData[5] = 2, pair.mData[6] = 1;
  pair.mData[9] = 120, pair.mData[11] = 1, pair.mData[12] = 2, pair.mData[13] = 3;
  ASSERT_TRUE(two.OverlayFittedGaussians(pair, true));
  // The line through (40, 1) and (120, 3) rises by 0.025 per column, which gives 2 at column 80
  // and 0 at column 0.
  EXPECT_NEAR(two.YRow(1)[80], 2.0, 1e-4);
  EXPECT_NEAR(two.YRow(1)[0], 0.0, 1e-4);
}

}  // namespace
