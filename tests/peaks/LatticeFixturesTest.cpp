// Lattices against the fixtures of tools/make_lattice_fixtures.py: strain of a square, a
// hexagonal and a rotated lattice under a known gradient (principal strains from numpy's eigh),
// the nearest-peak zones against scipy's cKDTree, the distortion fits recovering numpy-made
// coefficients, the LU solve against scipy's, and the peaks at the points of a spot pattern and
// along a bent one.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "image/TImage.h"
#include "numeric/TArray.h"
#include "numeric/TVector.h"
#include "peaks/CentreOfMassPeak.h"
#include "peaks/LatticePeaks.h"
#include "peaks/LatticeSolvers.h"
#include "peaks/TLattice.h"
#include "peaks/TLatticePeakImage.h"
#include "peaks/TPeakArray.h"

namespace lattice_fixtures {
namespace {

std::string Path(const std::string& name) { return std::string(QRVS_TEST_DATA_DIR) + "/peaks/" + name; }

// The records of a fixture: the first word and the numbers after it.
std::vector<std::pair<std::string, std::vector<double>>> Records(const std::string& name) {
  std::ifstream in(Path(name));
  EXPECT_TRUE(in.good()) << name;
  std::vector<std::pair<std::string, std::vector<double>>> records;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string key, word;
    words >> key;
    std::vector<double> numbers;
    while (words >> word) {
      char* end = nullptr;
      const double v = std::strtod(word.c_str(), &end);
      if (end != word.c_str()) numbers.push_back(v);
    }
    records.emplace_back(key, numbers);
  }
  return records;
}

TImage Raw(const std::string& name, long w, long h) {
  TImage image(w, h);
  std::ifstream in(Path(name), std::ios::binary);
  in.read(reinterpret_cast<char*>(image.mData->mData), std::streamsize(w * h * 4));
  EXPECT_TRUE(in.good()) << name;
  image.mData->ResetStatistics();
  return image;
}

// Angles of axes agree modulo π.
double AxisDifference(double a, double b) { return std::fabs(std::sin(a - b)); }

TEST(LatticeFixtures, GradientComesBackInEveryOrientation) {
  TLattice lattice;
  std::vector<double> expect;
  TPeakArray peaks;
  int lattices = 0;
  for (const auto& [key, v] : Records("lattice_strain.txt")) {
    if (key == "lattice") {
      lattice.origin.x = float(v[0]), lattice.origin.y = float(v[1]), lattice.u.x = float(v[2]), lattice.u.y = float(v[3]);
      lattice.v.x = float(v[4]), lattice.v.y = float(v[5]);
      peaks = TPeakArray();
    } else if (key == "expect") {
      expect = v;
    } else if (key == "peak") {
      peaks.Add(float(v[0]), float(v[1]));
    } else if (key == "end") {
      ++lattices;
      const TLatticePeakImage grid(peaks, lattice, 256, 256);
      ASSERT_EQ(grid.columns, 9);
      ASSERT_EQ(grid.rows, 9);
      int inner = 0;
      for (int r = 0; r + 1 < grid.rows; ++r)
        for (int c = 0; c + 1 < grid.columns; ++c) {
          const TLatticePeak& p = *grid.latticePeak(c, r);
          ASSERT_TRUE(p.valid);
          for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j) EXPECT_NEAR(p.strain[i][j], expect[std::size_t(2 * i + j)], 1e-5) << lattices;
          const TPrincipalStrain e = p.principalStrain();
          EXPECT_NEAR(e.e1, expect[4], 1e-5);
          EXPECT_NEAR(e.e2, expect[5], 1e-5);
          EXPECT_LT(AxisDifference(e.theta1, expect[6]), 2e-3);
          EXPECT_NEAR(p.rotationAngle(), expect[7], 2e-3);
          ++inner;
        }
      EXPECT_EQ(inner, 64);
      // The rotation map gives every pixel the angle of its nearest peak.
      const std::unique_ptr<TImage> rotation = grid.RotationMap(256, 256);
      EXPECT_EQ(rotation->mName, "Rotation Angle");
      EXPECT_NEAR(rotation->Pixels()[128 + 128 * 256], expect[7], 2e-3);
    }
  }
  EXPECT_EQ(lattices, 3);
}

TEST(LatticeFixtures, ZonesAreTheNearestPeaksOfAKdTree) {
  long W = 0, H = 0;
  std::vector<TMapSite> sites;
  std::vector<int> expected;
  for (const auto& [key, v] : Records("lattice_zones.txt")) {
    if (key == "size") W = long(v[0]), H = long(v[1]);
    if (key == "site") sites.push_back({float(v[0]), float(v[1]), 0});
    if (key == "row")
      for (double t : v) expected.push_back(int(t));
  }
  ASSERT_EQ(expected.size(), std::size_t(W * H));
  for (const float cell : {4.0f, 9.0f, 30.0f}) {
    const std::vector<std::int32_t> labels = NearestSiteLabels(sites, W, H, cell);
    const std::vector<std::int32_t> brute = BruteNearestSiteLabels(sites, W, H);
    int ties = 0;
    for (std::size_t i = 0; i < labels.size(); ++i) {
      EXPECT_EQ(labels[i], brute[i]) << i;  // ties to the first site, as trying each in turn
      if (expected[i] < 0) {
        ++ties;
        continue;
      }
      EXPECT_EQ(labels[i], expected[i]) << i % std::size_t(W) << "," << i / std::size_t(W);
    }
    EXPECT_GT(ties, 0);  // the pixels halfway between (10, 10) and (20, 10)
    EXPECT_EQ(labels[15 + 10 * std::size_t(W)], 0);
  }
}

TEST(LatticeFixtures, DistortionFitsRecoverTheModelAndRefuseOneRow) {
  std::vector<double> cubic, quad, lu;
  TPeakArray cubicPoints, quadPoints;
  for (const auto& [key, v] : Records("lattice_distortion.txt")) {
    if (key == "cubic") cubic = v;
    if (key == "quad") quad = v;
    if (key == "lu") lu = v;
    if (key == "cpoint") cubicPoints.Add(float(v[0]), float(v[1]));
    if (key == "qpoint") quadPoints.Add(float(v[0]), float(v[1]));
  }
  ASSERT_EQ(cubic.size(), 26u);
  ASSERT_EQ(quad.size(), 12u);
  const auto start = [](const std::vector<double>& c, std::size_t terms) {
    TLattice l;
    l.origin.x = float(c[0]) + 0.3f, l.u.x = float(c[1]), l.v.x = float(c[2]);
    l.origin.y = float(c[terms]) - 0.2f, l.u.y = float(c[terms + 1]), l.v.y = float(c[terms + 2]);
    return l;
  };
  float cx[13], cy[13];
  TLattice q = start(quad, 6);
  ASSERT_TRUE(q.RefineQuad(quadPoints, 9, cx, cy));
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_NEAR(cx[i], quad[i], 1e-3) << i;
    EXPECT_NEAR(cy[i], quad[6 + i], 1e-3) << i;
  }
  EXPECT_NEAR(q.origin.x, quad[0], 1e-3);
  TLattice c = start(cubic, 13);
  ASSERT_TRUE(c.RefineCubic(cubicPoints, 9, cx, cy));
  for (std::size_t i = 0; i < 13; ++i) {
    EXPECT_NEAR(cx[i], cubic[i], 1e-3) << i;
    EXPECT_NEAR(cy[i], cubic[13 + i], 1e-3) << i;
  }
  float one[13];
  for (float& t : one) t = 1;
  EXPECT_EQ(RealXYValueC(2, 1, one), 47);

  // One row of peaks (k = 0) leaves the k terms undetermined: refused, nothing written.
  TPeakArray row;
  for (int h = -4; h <= 4; ++h) row.Add(100 + 12 * float(h), 90 + float(h));
  TLattice l = start(quad, 6);
  const TLattice before = l;
  float kept[13] = {7, 7, 7, 7, 7, 7};
  EXPECT_FALSE(l.RefineQuad(row, 9, kept, kept + 6));
  EXPECT_EQ(l.origin.x, before.origin.x);
  EXPECT_EQ(l.u.y, before.u.y);
  EXPECT_EQ(kept[0], 7);
  // An exact start is a success, not a failure.
  TLattice exact = start(quad, 6);
  exact.origin.x -= 0.3f, exact.origin.y += 0.2f;
  EXPECT_TRUE(exact.RefineQuad(quadPoints, 9, cx, cy));

  ASSERT_EQ(lu.size(), 48u);
  std::vector<std::vector<float>> a(6, std::vector<float>(6));
  std::vector<float> b(6);
  for (std::size_t i = 0; i < 6; ++i) {
    for (std::size_t j = 0; j < 6; ++j) a[i][j] = float(lu[6 * i + j]);
    b[i] = float(lu[36 + i]);
  }
  ASSERT_EQ(SolveLinearEquations(a, b), 1);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(b[i], lu[42 + i], 1e-4) << i;
  // Rows that are multiples of each other are singular, however the pivot rounds.
  std::vector<std::vector<float>> dependent = {{1, 2, 3}, {2, 4, 6.0000001f}, {0, 1, 1}};
  std::vector<float> rhs = {1, 2, 3};
  EXPECT_EQ(SolveLinearEquations(dependent, rhs), 0);
}

TEST(LatticeFixtures, PeaksAtTheLatticePointsInsideTheCircleAndAlongABentLattice) {
  const float aperture = gDiffractionAperture;
  const int form = gPeakForm;
  TLattice l;
  std::set<std::pair<long, long>> expected;
  for (const auto& [key, v] : Records("lattice_spots.txt")) {
    if (key == "lattice")
      l.origin.x = float(v[0]), l.origin.y = float(v[1]), l.u.x = float(v[2]), l.u.y = float(v[3]), l.v.x = float(v[4]), l.v.y = float(v[5]);
    if (key == "aperture") gDiffractionAperture = float(v[0]);
    if (key == "point") expected.insert({long(v[0]), long(v[1])});
  }
  const TImage spots = Raw("lattice_spots.raw", 128, 128);
  const std::unique_ptr<TPeakList> found = FindPeaksAtLatticePoints(*spots.mData, l);
  ASSERT_NE(found, nullptr);
  std::set<std::pair<long, long>> got;
  for (long i = 0; i < found->Count(); ++i) {
    const TPeak& p = *found->GetPeak(i);
    got.insert({p.n, p.m});
    EXPECT_FLOAT_EQ(p.x, l.origin.x + float(p.n) * l.u.x + float(p.m) * l.v.x);  // at the point itself
  }
  EXPECT_EQ(got, expected);

  // The walk follows rows bent by 0.15·n² pixels along y (2.4 pixels off the straight lattice
  // at n = ±4), every peak found on its spot.
  gPeakForm = 3;
  const TImage bent = Raw("lattice_bent.raw", 128, 128);
  const std::unique_ptr<TPeakList> walked = FindPeaksAlongLattice(*bent.mData, l, true);
  ASSERT_NE(walked, nullptr);
  std::set<long> rows;
  for (long i = 0; i < walked->Count(); ++i) {
    const TPeak& p = *walked->GetPeak(i);
    const float bx = l.origin.x + float(p.n) * l.u.x + float(p.m) * l.v.x;
    const float by = l.origin.y + float(p.n) * l.u.y + float(p.m) * l.v.y + 0.15f * float(p.n * p.n);
    EXPECT_LT(std::hypot(p.x - bx, p.y - by), 0.5f) << p.n << "," << p.m;
    rows.insert(p.n);
  }
  EXPECT_TRUE(rows.count(4) && rows.count(-4));

  // Vectors shorter than a pixel are refused.
  TLattice tiny = l;
  tiny.u.x = 0.5f, tiny.u.y = 0;
  EXPECT_EQ(FindPeaksAtLatticePoints(*spots.mData, tiny), nullptr);
  EXPECT_EQ(FindPeaksAlongLattice(*spots.mData, tiny, true), nullptr);
  gDiffractionAperture = aperture;
  gPeakForm = form;
}

}  // namespace
}  // namespace lattice_fixtures
