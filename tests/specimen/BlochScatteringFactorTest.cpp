// The Bloch-wave scattering factors: the table rows that are published, the elastic fits and the
// absorption integral they were made from (tools/make_bloch_tables.py writes the reference
// values), the status codes and the edges of the tables.

#include <gtest/gtest.h>

#include <cmath>

#include "specimen/BlochScatteringFactors.h"

namespace {
#include "tests/specimen/BlochTableReference.inc"

double Elastic(const char* symbol, double B, double s, double kV = 200) {
  double fr = -1, fi = -1;
  EXPECT_EQ(bloch::atom(symbol, B, s, kV, fr, fi), 0);
  return fr;
}

const char* SymbolOf(int z) {
  switch (z) {
    case 1: return "H";
    case 6: return "C";
    case 8: return "O";
    case 14: return "Si";
    case 29: return "Cu";
    case 47: return "Ag";
    case 79: return "Au";
    case 92: return "U";
  }
  return "";
}

TEST(BlochScatteringFactor, PublishedTableRows) {
  // First five grid points s = 0 .. 0.2 and s = 6 of the elastic factor [Å].
  struct Row {
    const char* symbol;
    double values[6];
  };
  const Row rows[] = {{"H", {0.529, 0.510, 0.450, 0.382, 0.311, 0.001}},
                      {"C", {2.509, 2.406, 2.138, 1.796, 1.460, 0.004}},
                      {"Si", {5.828, 5.421, 4.467, 3.437, 2.589, 0.009}},
                      {"Au", {10.573, 10.195, 9.251, 8.106, 7.003, 0.050}}};
  const double grid[6] = {0, 0.05, 0.1, 0.15, 0.2, 6.0};
  for (const Row& r : rows)
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(Elastic(r.symbol, 0, grid[k]), r.values[k], 0.004);
}

TEST(BlochScatteringFactor, ElasticFollowsTheFits) {
  for (const auto& ref : kElasticReference) {
    const double fr = Elastic(SymbolOf(static_cast<int>(ref[0])), 0, ref[1]);
    EXPECT_NEAR(fr, ref[2], 0.005 * ref[2] + 5e-4) << ref[0] << " s " << ref[1];
  }
  // The Debye-Waller factor multiplies.
  EXPECT_NEAR(Elastic("Si", 0.5, 0.4), Elastic("Si", 0, 0.4) * std::exp(-0.5 * 0.16), 1e-12);
}

TEST(BlochScatteringFactor, AbsorptionFollowsTheIntegral) {
  for (const auto& ref : kAbsorptionReference) {
    const double B = ref[1], M = ref[2];
    double fr = 0, fi = 0;
    ASSERT_EQ(bloch::atom(SymbolOf(static_cast<int>(ref[0])), B, std::sqrt(M / B), 0, fr, fi), 0);
    // Between the grid rows M = 1.2 and 2.0 the ratio bends more than the quadratic
    // interpolation follows (up to 3.5 % at small B); elsewhere it is within 3 %.
    const double tolerance = M > 1.2 ? 0.04 : 0.03;
    EXPECT_NEAR(fi / fr, ref[3], tolerance * std::fabs(ref[3])) << ref[0] << " B " << B << " M " << M;
  }
  // Carbon's ratio is about 0.02 at M = 0.5, small at M = 0 and negative at large M.
  double fr = 0, fi = 0;
  bloch::atom("C", 0.7, std::sqrt(0.5 / 0.7), 0, fr, fi);
  EXPECT_NEAR(fi / fr, 0.02, 0.003);
  bloch::atom("C", 0.05, 0, 0, fr, fi);
  EXPECT_NEAR(fi / fr, 0.0005, 0.0001);
  bloch::atom("C", 0.3, std::sqrt(6.0 / 0.3), 0, fr, fi);
  EXPECT_LT(fi, 0);
}

TEST(BlochScatteringFactor, StatusesAndEdges) {
  double fr = 1, fi = 1;
  EXPECT_EQ(bloch::atom("Xx", 0.5, 0.2, 200, fr, fi), 1);
  EXPECT_EQ(fr, 0);
  EXPECT_EQ(fi, 0);
  EXPECT_EQ(bloch::atom("Si", 2.0001, 0.2, 200, fr, fi), 2);
  EXPECT_EQ(bloch::atom("Si", -0.1, 0.2, 200, fr, fi), 2);
  EXPECT_EQ(bloch::atom("Si", 0.5, -0.1, 200, fr, fi), 3);
  EXPECT_EQ(bloch::atom("Xx", 3, -1, 200, fr, fi), 3);  // the higher code wins
  EXPECT_EQ(bloch::atom("Xx", 0.5, 0.2, -1, fr, fi), 4);
  EXPECT_EQ(bloch::atom("Si", 0.5, 0.2, 10001, fr, fi), 4);

  // Beyond the tables: status 0 and zeros.
  EXPECT_EQ(bloch::atom("Si", 0, 6.0001, 200, fr, fi), 0);
  EXPECT_EQ(fr, 0);
  EXPECT_EQ(bloch::atom("Si", 1, 2.5, 200, fr, fi), 0);  // M = 6.25
  EXPECT_EQ(fr, 0);
  EXPECT_GT(Elastic("Si", 0, 6.0), 0);
  EXPECT_GT(Elastic("Si", 2.0, 0.3), 0);

  // Symbols: case and charge do not matter.
  double a = 0, b = 0, c = 0, d = 0;
  bloch::atom("c", 0.5, 0.3, 200, a, b);
  bloch::atom("C4+", 0.5, 0.3, 200, c, d);
  EXPECT_EQ(a, c);
  EXPECT_EQ(b, d);

  // Below B = 0.05 no absorption; from 0.05 on, absorption.
  bloch::atom("Si", 0.049, 0.3, 200, fr, fi);
  EXPECT_EQ(fi, 0);
  bloch::atom("Si", 0.05, 0.3, 200, fr, fi);
  EXPECT_GT(fi, 0);

  // fi scales with 1/β; fr does not depend on the voltage.
  double fr0 = 0, fi0 = 0, fr300 = 0, fi300 = 0;
  bloch::atom("Cu", 0.6, 0.4, 0, fr0, fi0);
  bloch::atom("Cu", 0.6, 0.4, 300, fr300, fi300);
  const double beta = std::sqrt(1 - 261127.0 / (300 * 1322.0 + 261127.0));
  EXPECT_EQ(fr0, fr300);
  EXPECT_NEAR(fi300 * beta, fi0, 1e-12);

  // Continuity across the switch to the four-row path at M = 2.
  double below = 0, at = 0, f1 = 0, f2 = 0;
  bloch::atom("Cu", 0.9, std::sqrt(1.9999 / 0.9), 0, f1, below);
  bloch::atom("Cu", 0.9, std::sqrt(2.0 / 0.9), 0, f2, at);
  EXPECT_NEAR(below / f1, at / f2, 0.02 * std::fabs(at / f2) + 1e-3);
}

}  // namespace
