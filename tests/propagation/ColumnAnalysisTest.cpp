// Atom columns through focus: circles in the Argand plane through a common point, focus offsets,
// separations, the table file, and the sampling of a propagated wave at the columns.
#include "propagation/TColumnAnalysis.h"
#include "propagation/WaveFocus.h"

#include "app/UserMessages.h"
#include "ColumnTable.h"
#include "image/TImage.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using cf = std::complex<float>;
constexpr double kPi = std::numbers::pi;

TColumnFitSettings Quiet() {
  TColumnFitSettings s;
  s.report = false;
  return s;
}

// Steps near the Newton step for circles of radius 0.1 to 0.3 (the steps are the adjugate of
// the normal matrix times the gradient, not divided by its determinant).
TColumnFitSettings Converging() {
  TColumnFitSettings s = Quiet();
  s.stepFactor = 20;
  s.tolerance = 1e-9f;
  s.iterationLimit = 10000;
  return s;
}

class ColumnAnalysisTest : public testing::Test {
protected:
  qrvs::test_support::CapturedMessages mCaptured;
};

}  // namespace

TEST_F(ColumnAnalysisTest, CirclesCommonPointAndFocusOffsets) {
  TColumnAnalysis a;
  ASSERT_TRUE(a.FromTable(Table(11), 2.0f));
  ASSERT_EQ(a.Columns(), 5);
  ASSERT_EQ(a.FocusValues(), 11);
  // The column-mean trajectory: the mean over the columns at each focus.
  ASSERT_EQ(a.ColumnMean().size(), 11u);
  for (long j = 1; j <= 11; ++j) {
    std::complex<double> sum = 0;
    for (long k = 0; k < 5; ++k) sum += std::complex<double>(a.Value(k, j));
    EXPECT_NEAR(a.ColumnMean()[std::size_t(j - 1)].real(), sum.real() / 5, 1e-6) << j;
    EXPECT_NEAR(a.ColumnMean()[std::size_t(j - 1)].imag(), sum.imag() / 5, 1e-6) << j;
  }
  a.FitCircles(Quiet());
  // Every trajectory lies on its circle: no misfit.
  ASSERT_EQ(a.ChiSquares().size(), 5u);
  for (float chi : a.ChiSquares()) EXPECT_LT(chi, 1e-6f);
  for (long k = 0; k < 5; ++k) {
    const TColumn& c = kColumns[k];
    EXPECT_NEAR(a.Circles()[k].ro, c.radius, 1e-4) << k;
    EXPECT_NEAR(a.Circles()[k].xo, 1 - c.radius * std::cos(c.beta), 1e-4) << k;
    EXPECT_FLOAT_EQ(a.Circles()[k].imageX, c.x);
  }
  float x = 0, y = 0;
  ASSERT_TRUE(a.EstimateCommonPoint(x, y));
  EXPECT_NEAR(x, 1.0, 1e-3);
  EXPECT_NEAR(y, 0.0, 1e-3);
  ASSERT_TRUE(a.EstimateCommonPoint2(x, y));
  EXPECT_NEAR(x, 1.0, 3e-3);
  EXPECT_NEAR(y, 0.0, 3e-3);
  ASSERT_TRUE(a.FindCommonPoint(0.95f, 0.03f, Converging()));
  EXPECT_NEAR(a.CommonX(), 1.0, 1e-3);
  EXPECT_NEAR(a.CommonY(), 0.0, 1e-3);
  ASSERT_TRUE(a.FitToCommonPoint(Quiet()));
  ASSERT_TRUE(a.FindFocusOffsets(Quiet()));
  for (long k = 0; k < 5; ++k) {
    EXPECT_NEAR(a.FocusOffsets()[k], kColumns[k].offset, 0.05) << k;
    // The antipode lies opposite the common point.
    const TColumnCircle& c = a.Circles()[k];
    EXPECT_NEAR(a.AntipodePoints()[k].real(), 2 * c.xo - a.CommonX(), 1e-5);
  }
}

TEST_F(ColumnAnalysisTest, EstimateFromThreeCircles) {
  // Three circles through (1, 0) with centres (0.8, 0), (1, 0.2), (1.1, −0.1).
  TImage table(4, 3, nullptr, 90.0f, ImageDataType::kComplex32);
  const double centres[3][2] = {{0.8, 0}, {1, 0.2}, {1.1, -0.1}};
  for (int k = 0; k < 3; ++k) {
    const double r = std::hypot(1 - centres[k][0], centres[k][1]);
    for (int l = 0; l < 3; ++l) {
      const double t = 0.7 + 1.9 * l;
      table.Pixels()[2 * (k * 4 + l + 1)] = float(centres[k][0] + r * std::cos(t));
      table.Pixels()[2 * (k * 4 + l + 1) + 1] = float(centres[k][1] + r * std::sin(t));
    }
  }
  TColumnAnalysis a;
  ASSERT_TRUE(a.FromTable(table, 1));
  TColumnFitSettings s = Quiet();
  a.FitCircles(s);
  float x = 0, y = 0;
  ASSERT_TRUE(a.EstimateCommonPoint(x, y));
  EXPECT_NEAR(x, 1.0, 1e-4);
  EXPECT_NEAR(y, 0.0, 1e-4);
}

TEST_F(ColumnAnalysisTest, FindCommonPointRefusesAnUnsetEstimate) {
  TColumnAnalysis a;
  ASSERT_TRUE(a.FromTable(Table(11), 1));
  a.FitCircles(Quiet());
  EXPECT_FALSE(a.FindCommonPoint(-1, -1, Quiet()));
  ASSERT_EQ(mCaptured.messages.size(), 1u);
  EXPECT_EQ(mCaptured.messages[0], "Estimated Common Point Has Not Been Set");
  // Set in x only, it is a start.
  EXPECT_TRUE(a.FindCommonPoint(0.9f, -1, Quiet()));
}

TEST_F(ColumnAnalysisTest, RemovingAColumnKeepsTheOthersPaired) {
  TColumnAnalysis a;
  ASSERT_TRUE(a.FromTable(Table(11), 1));
  a.FitCircles(Quiet());
  const cf third = a.Value(3, 4);
  EXPECT_FALSE(a.RemoveColumn(5));
  EXPECT_FALSE(a.RemoveColumn(-1));
  ASSERT_TRUE(a.RemoveColumn(1));
  ASSERT_EQ(a.Columns(), 4);
  EXPECT_EQ(a.Value(2, 4), third);
  EXPECT_FLOAT_EQ(a.Position(2).real(), kColumns[3].x);
  EXPECT_FLOAT_EQ(a.Circles()[2].imageX, kColumns[3].x);
  // With the mean on, every column shows the mean of the columns left.
  a.SetColumnMean(true);
  ASSERT_TRUE(a.RemoveColumn(0));
  TColumnAnalysis b;
  ASSERT_TRUE(b.FromTable(Table(11), 1));
  b.RemoveColumn(1);
  b.RemoveColumn(0);
  for (long j = 1; j <= 11; ++j) {
    cf m(0, 0);
    for (long k = 0; k < 3; ++k) m += b.Value(k, j);
    m /= 3.0f;
    for (long k = 0; k < 3; ++k) {
      EXPECT_NEAR(a.Value(k, j).real(), m.real(), 1e-6);
      EXPECT_NEAR(a.Value(k, j).imag(), m.imag(), 1e-6);
    }
  }
  a.SetColumnMean(false);
  EXPECT_EQ(a.Value(0, 3), b.Value(0, 3));
}

TEST_F(ColumnAnalysisTest, SeparationsAndTheirMaximum) {
  // One column on the real axis with steps 0.1, 0.3, 0.2.
  TImage table(5, 1, nullptr, 90.0f, ImageDataType::kComplex32);
  const float values[4] = {0, 0.1f, 0.4f, 0.6f};
  for (int j = 0; j < 4; ++j) table.Pixels()[2 * (j + 1)] = values[j];
  TColumnAnalysis a;
  ASSERT_TRUE(a.FromTable(table, 1.5f));
  ASSERT_TRUE(a.FindPropagatedPeakSeparations());
  ASSERT_EQ(a.Separations()[0].size(), 3u);
  EXPECT_NEAR(a.Separations()[0][1], 0.3, 1e-6);
  EXPECT_EQ(a.MaximumSeparationIndices()[0], 1);
  EXPECT_FLOAT_EQ(a.MaximumSeparationPoints()[0].real(), 0.4f);
  EXPECT_FLOAT_EQ(a.FocusOffsets()[0], 3.0f);  // table column 3: 2 steps of 1.5 Å
  EXPECT_NE(mCaptured.reported.find("Maximum Separation for peak 1 occurs at focus distance 3.00\n"), std::string::npos);
}

TEST_F(ColumnAnalysisTest, HistogramBinsAndEqualRadii) {
  TColumnAnalysis a;
  ASSERT_TRUE(a.FromTable(Table(11), 1));
  std::vector<float> x, counts;
  EXPECT_FALSE(a.HistogramOfRadii(x, counts));
  a.FitCircles(Quiet());
  ASSERT_TRUE(a.HistogramOfRadii(x, counts));
  ASSERT_EQ(counts.size(), 11u);  // 10 bins for fewer than 100 columns, and one more
  EXPECT_FLOAT_EQ(counts[0] + counts[2] + counts[4] + counts[6] + counts[9], 5.0f);
  // Five equal circles: one bin, no division by a zero width.
  TImage same(12, 5, nullptr, 90.0f, ImageDataType::kComplex32);
  for (long k = 0; k < 5; ++k)
    for (long l = 0; l < 11; ++l) {
      same.Pixels()[2 * (k * 12 + l + 1)] = float(std::cos(0.5 * l));
      same.Pixels()[2 * (k * 12 + l + 1) + 1] = float(std::sin(0.5 * l));
    }
  TColumnAnalysis b;
  ASSERT_TRUE(b.FromTable(same, 1));
  b.FitCircles(Quiet());
  ASSERT_TRUE(b.HistogramOfRadii(x, counts));
  EXPECT_FLOAT_EQ(counts[0], 5.0f);
  for (float v : x) EXPECT_TRUE(std::isfinite(v));
}

TEST_F(ColumnAnalysisTest, PlotRangeRule) {
  const struct {
    std::vector<cf> points;
    TArgandWindow w;
  } cases[] = {
      {{{0.8f, -0.1f}, {1.2f, 0.1f}}, {0.6f, 1.4f, -0.4f, 0.4f}},
      {{{0, 0}}, {-0.05f, 0.05f, -0.05f, 0.05f}},
      {{{2, 2}}, {1.895f, 2.1f, 1.895f, 2.1f}},
  };
  for (const auto& c : cases) {
    TImage table(long(c.points.size()) + 1, 1, nullptr, 90.0f, ImageDataType::kComplex32);
    for (std::size_t j = 0; j < c.points.size(); ++j) {
      table.Pixels()[2 * (j + 1)] = c.points[j].real();
      table.Pixels()[2 * (j + 1) + 1] = c.points[j].imag();
    }
    TColumnAnalysis a;
    ASSERT_TRUE(a.FromTable(table, 1));
    const TArgandWindow w = a.PlotRange();
    EXPECT_NEAR(w.xmin, c.w.xmin, 1e-5);
    EXPECT_NEAR(w.xmax, c.w.xmax, 1e-5);
    EXPECT_NEAR(w.ymin, c.w.ymin, 1e-5);
    EXPECT_NEAR(w.ymax, c.w.ymax, 1e-5);
  }
}

TEST_F(ColumnAnalysisTest, DataFile) {
  TColumnAnalysis a;
  ASSERT_TRUE(a.FromTable(Table(11), 1));
  std::istringstream before(a.DataText());
  std::string line;
  std::getline(before, line);
  EXPECT_EQ(line, "Fitted Data for 5 number of peaks and 11 focus values");
  std::getline(before, line);
  EXPECT_EQ(line, "Common Point\t-1.000000\t-1.000000");
  std::getline(before, line);
  EXPECT_EQ(line, "image-x\timage-y\tOrigin-x\tOrigin-y\tRadius  \tIntersect-x\tIntersect-y\tFocus Offset");
  a.FitCircles(Quiet());
  ASSERT_TRUE(a.FindCommonPoint(0.95f, 0.03f, Converging()));
  ASSERT_TRUE(a.FitToCommonPoint(Quiet()));
  ASSERT_TRUE(a.FindFocusOffsets(Quiet()));
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("FocusPropagationData_" + std::to_string(::getpid()) + ".txt");
  ASSERT_TRUE(a.SaveData(path.string()));
  std::ifstream in(path);
  std::vector<std::string> lines;
  while (std::getline(in, line)) lines.push_back(line);
  ASSERT_EQ(lines.size(), 8u);
  // The column at (12.6, 40.4) is written at pixel 13, 40, four characters wide.
  EXPECT_EQ(lines[6].substr(0, 10), "  13\t  40\t");
  std::istringstream fields(lines[6]);
  std::vector<double> v;
  std::string field;
  while (std::getline(fields, field, '\t')) v.push_back(std::atof(field.c_str()));
  ASSERT_EQ(v.size(), 8u);
  EXPECT_NEAR(v[4], 0.25, 1e-3);
  EXPECT_NEAR(v[7], 6.0, 0.05);
  std::filesystem::remove(path);
  // A folder that does not exist: refused, nothing written.
  EXPECT_FALSE(a.SaveData("/nonexistent-folder/FocusPropagationData.txt"));
}

TEST(FitParabolicPeak, Cases) {
  TImage image(7, 7);
  float* f = image.Pixels();
  // A peak at (3.2, 3): values along x 1, 4, 6, 5 about it; symmetric in y.
  const float row[7] = {0, 1, 4, 6, 5, 1, 0};
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 7; ++x) f[x + 7 * y] = row[x] * (y == 3 ? 1.0f : (y == 2 || y == 4) ? 0.5f : 0.1f);
  float x = 3, y = 3, value = 0;
  ASSERT_TRUE(FitParabolicPeak(image, x, y, value));
  // Parabola through 4, 6, 5: offset (5 − 4) / (24 − 10 − 8) = 1/6, height 6 + 0.25·1·(1/6).
  EXPECT_NEAR(x, 3 + 1.0 / 6, 1e-5);
  EXPECT_NEAR(y, 3.0, 1e-6);
  EXPECT_NEAR(value, 6 + 0.25 / 6, 1e-5);
  // At the border: no fit, the interpolated value at the start.
  x = 0.2f, y = 3;
  ASSERT_FALSE(FitParabolicPeak(image, x, y, value));
  EXPECT_FLOAT_EQ(x, 0.2f);
  // A flat image curves nowhere: no NaN comes out; the first of the equal pixels is taken.
  TImage flat(7, 7);
  x = 3, y = 3;
  for (int i = 0; i < 49; ++i) flat.Pixels()[i] = 2;
  ASSERT_TRUE(FitParabolicPeak(flat, x, y, value));
  EXPECT_FLOAT_EQ(value, 2);
  EXPECT_FLOAT_EQ(x, 2);
  EXPECT_FLOAT_EQ(y, 2);
}
