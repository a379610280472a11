// The peak search through the extremum map and the Gaussian fit, against scipy's curve_fit on the
// same samples (tests/data/latticeimage/gaussian_peak_fit.txt, tools/make_lattice_peak_fixture.py).

#include "LatticeTestSupport.h"

#include "latticeimage/NVBlob.h"
#include "latticeimage/NVGrid.h"
#include "latticeimage/NVMinMax.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <algorithm>

namespace {

// round(50 + 100 exp(−r²/9)) about (100.4, 80.7), with a 0 and a 255 so the work image holds the
// same integers.
std::unique_ptr<TImage> GaussianSpot(double cx, double cy) {
  return MakeImage(200, 160, [=](int x, int y) {
    if (y == 0 && x == 0) return 0.0f;
    if (y == 0 && x == 1) return 255.0f;
    return static_cast<float>(std::floor(50 + 100 * std::exp(-((x - cx) * (x - cx) + (y - cy) * (y - cy)) / 9) + 0.5));
  });
}

struct TPeakLine {
  double x = 0, y = 0, a3 = 0, a5 = 0, a4 = 0, chisq = 0;
  std::string mark;
};

TPeakLine ParsePeakLine(const std::string& line) {
  TPeakLine p;
  char mark[16] = {};
  std::sscanf(line.c_str(), "%lf\t%lf\t%lf\t%lf\t%lf\t%lf %15s", &p.x, &p.y, &p.a3, &p.a5, &p.a4, &p.chisq, mark);
  p.mark = mark;
  return p;
}

}  // namespace

TEST(PeakFit, GaussianSpotAgreesWithScipy) {
  std::ifstream fixture(std::string(QRVS_TEST_DATA_DIR) + "/latticeimage/gaussian_peak_fit.txt");
  std::string line;
  while (std::getline(fixture, line) && line[0] == '#') {
  }
  double sx, sy, n, x, y, a3, a5, a4, chisq;
  ASSERT_EQ(std::sscanf(line.c_str(), "%lf %lf %lf %lf %lf %lf %lf %lf %lf", &sx, &sy, &n, &x, &y, &a3, &a5, &a4, &chisq), 9);
  TCapturedLog log;
  const auto image = GaussianSpot(100.4, 80.7);
  TTestSession t(*image);
  t.session.MinMax().Exec();
  t.session.Blob().Exec(0);
  EXPECT_NE(log.text.find("using Gaussian fitting\n"), std::string::npos);
  const std::vector<std::string> lines = t.OutputLines("PeakParameters.dat");
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "x-position\ty-position\tsigma-gauss\tamplitude\tbaseline\tchi-square");
  // The flat background's clustered maxima have no variation and are rejected unfitted.
  TPeakLine p;
  int marked = 0;
  for (std::size_t k = 1; k < lines.size(); ++k) {
    const TPeakLine q = ParsePeakLine(lines[k]);
    if (q.mark == "MARKED") {
      p = q;
      ++marked;
    }
  }
  EXPECT_EQ(marked, 1);
  // The closed form: σ = 3, amplitude 100, baseline 50 (to the rounding of the samples).
  EXPECT_NEAR(p.x, 100.4, 0.01);
  EXPECT_NEAR(p.y, 80.7, 0.01);
  EXPECT_NEAR(p.a3, 3, 0.01);
  EXPECT_NEAR(p.a5, 100, 0.2);
  EXPECT_NEAR(p.a4, 50, 0.2);
  // The same least-squares minimum as scipy's on the same samples.
  EXPECT_NEAR(p.x, x, 1e-3);
  EXPECT_NEAR(p.y, y, 1e-3);
  EXPECT_NEAR(p.a3, a3, 1e-3);
  EXPECT_NEAR(p.a5, a5, 1e-3);
  EXPECT_NEAR(p.a4, a4, 1e-3);
  EXPECT_NEAR(p.chisq, chisq, 1e-3);
  ASSERT_EQ(t.session.Blob().Count(), 1);
  EXPECT_EQ(t.session.Blob().BlobXY(100, 80), 1);
  EXPECT_EQ(t.canvas.points.size(), 1u);
  const std::vector<std::string> err = t.OutputLines("erranalysis.dat");
  EXPECT_EQ(std::count_if(err.begin(), err.end(), [](const std::string& e) { return e.rfind("0 0 100 81 ", 0) == 0; }), 1);
}

// A maximum whose peak lies 3 px or more away is rejected; a blank window is rejected unfitted.
TEST(PeakFit, RejectsCentresThreeOrMorePixelsAway) {
  const auto image = GaussianSpot(103.5, 80.0);
  TTestSession t(*image);
  EXPECT_EQ(t.session.Blob().ExecSingle(100, 80, 0), 0);
  EXPECT_EQ(t.session.Blob().ExecSingle(102, 80, 0), 1);
  EXPECT_NEAR(t.session.Blob().GetCoorX(1), 103.5, 0.02);
  EXPECT_EQ(t.session.Blob().ExecSingle(30, 130, 0), 0);
}

TEST(PeakFit, ExtractionTestFitsTheFirstMaximumFortyNineTimes) {
  const auto image = MakeImage(200, 160, [](int x, int y) {
    const double a = std::exp(-((x - 60.3) * (x - 60.3) + (y - 50.6) * (y - 50.6)) / 9);
    const double b = std::exp(-((x - 140.2) * (x - 140.2) + (y - 100.1) * (y - 100.1)) / 9);
    return static_cast<float>(20 + 200 * (a + b));
  });
  TTestSession t(*image);
  t.session.MinMax().Exec();
  t.session.Blob().SetExtractionTest(true);
  t.session.Blob().Exec(2);
  const std::vector<std::string> lines = t.OutputLines("PeakParameters.dat");
  ASSERT_EQ(lines.size(), 50u);
  const std::vector<std::string> err = t.OutputLines("erranalysis.dat");
  ASSERT_EQ(err.size(), 49u);
  EXPECT_EQ(err[0].rfind("-3 -3 ", 0), 0u);
  EXPECT_EQ(err[1].rfind("-2 -3 ", 0), 0u);
  EXPECT_EQ(err[48].rfind("3 3 ", 0), 0u);
  // Every accepted peak lies where its shifted window found it: on the first spot.
  ASSERT_GT(t.session.Blob().Count(), 0);
  for (int k = 1; k <= t.session.Blob().Count(); ++k) {
    EXPECT_NEAR(t.session.Blob().GetCoorX(k), 60.3, 1.0);
    EXPECT_NEAR(t.session.Blob().GetCoorY(k), 50.6, 1.0);
  }
}

TEST(PeakFit, CopyNumbersMaximaInRowOrder) {
  const auto image = MakeImage(60, 60, [](int x, int y) { return static_cast<float>(x + y); });
  TTestSession t(*image);
  t.session.MinMax().Clear();
  t.session.MinMax().MinMaxXY(20, 10) = 1;
  t.session.MinMax().MinMaxXY(10, 20) = 1;
  t.session.MinMax().MinMaxXY(15, 15) = 3;
  t.session.Blob().Copy();
  ASSERT_EQ(t.session.Blob().Count(), 2);
  EXPECT_EQ(t.session.Blob().BlobXY(20, 10), 1);
  EXPECT_EQ(t.session.Blob().BlobXY(10, 20), 2);
  t.session.Blob().Render();
  EXPECT_EQ(t.canvas.points.size(), 2u);
}
