// Lattices from marked spots and fitted to peaks: the lattice of three indexed spots, refused
// index sets, the least-squares and biweight fits, cell symmetry and the cells that gain it, and
// the LU solver against a known solution.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "peaks/LatticeSolvers.h"
#include "peaks/TLattice.h"
#include "peaks/TPeakArray.h"
#include "numeric/TVector.h"

namespace {

TEST(InitialLattice, ThreeIndexedSpotsGiveOriginAndVectors) {
  TVector a(110, 100, 1, 0), b(100, 120, 0, 1), c(110, 120, 1, 1);
  ASSERT_TRUE(FindInitialReciprocalLattice(a, b, c));
  EXPECT_NEAR(a.x, 100, 1e-3);
  EXPECT_NEAR(a.y, 100, 1e-3);
  EXPECT_NEAR(b.x, 10, 1e-3);
  EXPECT_NEAR(b.y, 0, 1e-3);
  EXPECT_NEAR(c.x, 0, 1e-3);
  EXPECT_NEAR(c.y, 20, 1e-3);
  EXPECT_EQ(c.z, 1);  // the indices stay

  // An oblique lattice marked at spots far from the origin, to a tenth of a pixel.
  const float o[2] = {256.3f, 247.9f}, u[2] = {31.7f, 4.2f}, v[2] = {-9.4f, 27.5f};
  const auto spot = [&](float h, float k) { return TVector(o[0] + h * u[0] + k * v[0], o[1] + h * u[1] + k * v[1], h, k); };
  TVector p = spot(3, -1), q = spot(-2, 2), r = spot(1, 4);
  ASSERT_TRUE(FindInitialReciprocalLattice(p, q, r));
  EXPECT_NEAR(p.x, o[0], 0.1);
  EXPECT_NEAR(p.y, o[1], 0.1);
  EXPECT_NEAR(q.x, u[0], 0.1);
  EXPECT_NEAR(r.y, v[1], 0.1);

  // Index pairs on one line (a zero pair among them, whose angle is undefined) are refused.
  for (const auto& indices : {std::vector<float>{1, 0, 2, 0, 3, 0}, std::vector<float>{1, 0, -1, 0, 2, 0},
                              std::vector<float>{0, 0, 1, 1, 2, 2}, std::vector<float>{0, 0, 0, 0, 1, 0}}) {
    TVector s1(1, 2, indices[0], indices[1]), s2(3, 4, indices[2], indices[3]), s3(5, 6, indices[4], indices[5]);
    EXPECT_FALSE(FindInitialReciprocalLattice(s1, s2, s3));
    EXPECT_EQ(s1.x, 1);  // nothing written
  }
}

TPeakArray PeaksOn(const TLattice& l, int range) {
  TPeakArray peaks;
  for (int h = -range; h <= range; ++h)
    for (int k = -range; k <= range; ++k) peaks.Add(l.origin.x + h * l.u.x + k * l.v.x, l.origin.y + h * l.u.y + k * l.v.y, 1);
  return peaks;
}

TEST(LatticeRefinement, RefineReturnsTheStartingResidualAndLandsOnThePeaks) {
  TLattice truth;
  truth.origin.x = 100, truth.origin.y = 90, truth.u.x = 12, truth.u.y = 1, truth.v.x = -2, truth.v.y = 15;
  const TPeakArray peaks = PeaksOn(truth, 2);  // 25 peaks
  TLattice shifted = truth;
  shifted.origin.x += 1;
  EXPECT_NEAR(shifted.Refine(peaks, 0.2f), 1 / std::sqrt(25.0f), 1e-5);
  EXPECT_NEAR(shifted.origin.x, truth.origin.x, 1e-3);
  EXPECT_NEAR(shifted.v.y, truth.v.y, 1e-4);
  EXPECT_NEAR(shifted.Refine(peaks, 0.2f), 0, 1e-4);
  // Half a step off is never within tolerance, even a tolerance of a half.
  TPeakArray half;
  half.Add(truth.origin.x + 0.5f * truth.u.x, truth.origin.y + 0.5f * truth.u.y);
  EXPECT_FALSE(truth.NearLatticePoint(half.x[0], half.y[0], 0.5f, nullptr, nullptr));
  // Fewer than two usable peaks: nothing changes.
  TLattice alone = truth;
  EXPECT_EQ(alone.Refine(half, 0.5f), 0);
  EXPECT_EQ(alone.origin.x, truth.origin.x);
}

TEST(LatticeRefinement, BiweightIgnoresAnOutlierThePlainFitFollows) {
  TLattice truth;
  truth.origin.x = 50, truth.origin.y = 60, truth.u.x = 20, truth.u.y = 0, truth.v.x = 0, truth.v.y = 20;
  TPeakArray peaks = PeaksOn(truth, 3);
  peaks.x[0] += 3;  // one spot 3 pixels off, within tolerance 0.2 of its point
  TLattice plain = truth, robust = truth;
  plain.Refine(peaks, 0.2f);
  robust.RefineBiweight(peaks, 0.2f);
  EXPECT_GT(std::fabs(plain.origin.x - truth.origin.x), 0.03);
  EXPECT_LT(std::fabs(robust.origin.x - truth.origin.x), 0.005);
  EXPECT_LT(std::fabs(robust.u.x - truth.u.x), 0.005);
}

TEST(LatticeRefinement, ValueWeightedFitAndLatticeLines) {
  TLattice truth;
  truth.origin.x = 40, truth.origin.y = 30, truth.u.x = 11, truth.u.y = 2, truth.v.x = -1, truth.v.y = 13;
  TPeakArray peaks = PeaksOn(truth, 2);
  TLattice exact = truth;
  EXPECT_EQ(exact.RefineUV(peaks, 0.2f), 0);  // already on the peaks: a residual of 0, no failure
  EXPECT_NEAR(exact.origin.x, truth.origin.x, 1e-4);
  TLattice shifted = truth;
  shifted.origin.x += 1, shifted.v.y -= 0.3f;
  EXPECT_NEAR(shifted.RefineUV(peaks, 0.2f), 0, 1e-4);
  EXPECT_NEAR(shifted.origin.x, truth.origin.x, 1e-3);
  EXPECT_NEAR(shifted.v.y, truth.v.y, 1e-4);
  TPeakArray none;
  none.Add(0.5f * truth.u.x + truth.origin.x, truth.origin.y + 0.5f * truth.u.y);
  TLattice kept = shifted;
  EXPECT_EQ(kept.RefineUV(none, 0.2f), 0);
  EXPECT_EQ(kept.origin.x, shifted.origin.x);

  // A line along u (no period along v): peaks 2.5 pixels off it count, 3.5 pixels do not.
  TLattice line;
  line.origin.x = 20, line.origin.y = 50, line.u.x = 10, line.vSteps = 0;
  TPeakArray row;
  for (int h = 0; h < 6; ++h) row.Add(20.0f + 10.2f * float(h), 50 + (h == 2 ? 2.5f : 0.0f));
  row.Add(20 + 10.2f * 6, 53.5f);
  TLattice fitted = line;
  EXPECT_GT(fitted.Refine(row, 0.2f), 0);
  EXPECT_NEAR(fitted.u.x, 10.2f, 0.01);
  // The least-squares line through steps 0 … 5 with step 2 raised by 2.5 (the 3.5-pixel peak
  // at step 6 left out): uy = −1.25 / 17.5, oy = 50 + 2.5/6 − 2.5·uy.
  EXPECT_NEAR(fitted.u.y, -1.25f / 17.5f, 1e-4);
  EXPECT_NEAR(fitted.origin.y, 50 + 2.5f / 6 + 2.5f * 1.25f / 17.5f, 1e-4);
  // Every peak on one step: the spacing is undetermined and the line stays.
  TPeakArray same;
  same.Add(20, 50);
  same.Add(20.5f, 50);
  TLattice stays = line;
  EXPECT_EQ(stays.Refine(same, 0.2f), 0);
  EXPECT_EQ(stays.u.x, 10);

  // On a graph the calibrated x (scale 0.5) is fitted in pixels along x only.
  TLattice graph;
  graph.origin.x = 5, graph.u.x = 11.6f, graph.vSteps = 0;
  TPeakArray spectrum;
  for (int h = 0; h < 5; ++h) spectrum.Add(10 + 23 * float(h), 0);
  EXPECT_NEAR(graph.RefineOnGraph(spectrum, 0.2f, 0.5f), 0, 1e-4);
  EXPECT_NEAR(graph.origin.x, 5, 1e-4);
  EXPECT_NEAR(graph.u.x, 11.5f, 1e-4);
}

TEST(LatticeRefinement, BiweightSetsATenPixelOutlierAside) {
  TLattice truth;
  truth.origin.x = 100, truth.origin.y = 100, truth.u.x = 40, truth.u.y = 0, truth.v.x = 0, truth.v.y = 40;
  TPeakArray peaks = PeaksOn(truth, 3);
  peaks.x[10] += 10;  // a quarter step off: still within tolerance 0.3
  TLattice plain = truth, robust = truth;
  plain.Refine(peaks, 0.3f);
  robust.RefineBiweight(peaks, 0.3f);
  EXPECT_GT(std::fabs(plain.origin.x - truth.origin.x), 0.1);
  EXPECT_LT(std::fabs(robust.origin.x - truth.origin.x), 1e-3);
  EXPECT_LT(std::fabs(robust.u.x - truth.u.x), 1e-3);
}

TEST(CellSymmetry, FlagsAndTheCellsThatGainSymmetry) {
  const struct {
    float ux, uy, vx, vy;
    int rectangular, square, hexagonal;
  } cases[] = {{10, 0, 0, 10, 1, 1, 0},       {50, 0, 0, 51, 1, 0, 0},  // lengths exactly 2 % apart
               {10, 0, 5, 8.660254f, 0, 0, 1}, {10, 0, -5, 8.660254f, 0, 0, 0}, {10, 0, 3, 9, 0, 0, 0}};
  for (const auto& c : cases) {
    const TCellSymmetry s = psymcheck(c.ux, c.uy, c.vx, c.vy);
    EXPECT_EQ(s.rectangular, c.rectangular) << c.vx << " " << c.vy;
    EXPECT_EQ(s.square, c.square) << c.vx << " " << c.vy;
    EXPECT_EQ(s.hexagonal, c.hexagonal) << c.vx << " " << c.vy;
  }
  const std::vector<TLatticeCell> cells = trace2D(10, 0, -5, 8.66f);
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_NEAR(cells[0].ux, 5, 1e-5);
  EXPECT_NEAR(cells[0].vx, -5, 1e-5);
  EXPECT_NEAR(cells[1].ux, 10, 1e-5);
  EXPECT_NEAR(cells[1].vx, 5, 1e-5);
  EXPECT_TRUE(trace2D(10, 0, 0, 10).empty());
  EXPECT_TRUE(trace2D(10, 0, 5, 8.66f).empty());

  // The choices offered: the lattice itself first, then the cells of higher symmetry at its origin.
  TLattice obtuse;
  obtuse.origin.x = 40, obtuse.origin.y = 30, obtuse.u.x = 10, obtuse.v.x = -5, obtuse.v.y = 8.66f;
  const std::vector<TLattice> choices = EquivalentUnitCellChoices(obtuse);
  ASSERT_EQ(choices.size(), 3u);
  EXPECT_EQ(choices[0].v.x, -5);
  EXPECT_NEAR(choices[1].u.x, 5, 1e-5);
  EXPECT_NEAR(choices[2].v.x, 5, 1e-5);
  for (const TLattice& l : choices) EXPECT_EQ(l.origin.x, 40);
  TLattice square;
  square.u.x = 10, square.v.y = 10;
  EXPECT_TRUE(EquivalentUnitCellChoices(square).empty());
}

TEST(LatticeSolvers, LUSolvesAPermutedSystemAndRefusesASingularOne) {
  // x = (1, −2, 3, 0.5) for a matrix whose first pivot must come from a later row.
  std::vector<std::vector<float>> a = {{0, 2, 1, 4}, {3, 1, 0, 2}, {1, -1, 5, 0}, {2, 0, 1, -3}};
  const std::vector<float> x = {1, -2, 3, 0.5f};
  std::vector<float> b(4, 0);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) b[i] += a[i][j] * x[j];
  ASSERT_EQ(SolveLinearEquations(a, b), 1);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(b[i], x[i], 1e-5) << i;
  std::vector<std::vector<float>> singular = {{1, 2}, {0, 0}};
  std::vector<float> rhs = {1, 1};
  EXPECT_EQ(SolveLinearEquations(singular, rhs), 0);
}

}  // namespace
