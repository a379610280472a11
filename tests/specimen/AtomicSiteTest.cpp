// Atomic sites and thermal displacements: which atoms share a site, draws that follow the
// occupancies (chi-squared over 10^5 seeded draws), and displacements whose mean square along
// each axis is B / 8 pi^2.

#include "specimen/TAtomicSite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "numeric/RandomNumbers.h"

namespace {

// The label stays "Si" whatever Z is, so the tests tell atoms apart by atomicNumber.
TCellAtom SiteAtom(double x, double y, double z, float occupancy, int Z = 14, float thermal = 0) {
  return {x, y, z, Z, thermal, occupancy, "Si"};
}

TEST(AtomicSite, SharedPositionsAndFullOccupancy) {
  // Two half-occupied atoms at one position merge into a site; two full ones there stay separate.
  EXPECT_EQ(CreateAtomSites({SiteAtom(0.25, 0.5, 0.5, 0.5), SiteAtom(0.25, 0.5, 0.5, 0.5, 8)}).size(), 1u);
  EXPECT_EQ(CreateAtomSites({SiteAtom(0.25, 0.5, 0.5, 1), SiteAtom(0.25, 0.5, 0.5, 1)}).size(), 2u);
  const TAtomicSite site(SiteAtom(0.25, 0, 0, 0.5));
  EXPECT_TRUE(site.isAtSite(SiteAtom(0.250009, 0, 0, 0.5)));
  EXPECT_FALSE(site.isAtSite(SiteAtom(0.25002, 0, 0, 0.5)));
  // 0.99999 is only 1e-5 from 0 through the cell face, yet it counts as another position.
  EXPECT_FALSE(TAtomicSite(SiteAtom(0, 0, 0, 0.5)).isAtSite(SiteAtom(0.99999, 0, 0, 0.5)));
  EXPECT_FALSE(HasPartialOccupancy({}));
  EXPECT_TRUE(HasPartialOccupancy({SiteAtom(0, 0, 0, 1), SiteAtom(0, 0, 0, 0.999f)}));
  EXPECT_FALSE(HasPartialOccupancy({SiteAtom(0, 0, 0, 1)}));
}

// Chi-squared of the observed counts against n p_k; with two degrees of freedom 13.8 is the
// 0.1 % point, with one 10.8.
double ChiSquared(const std::vector<long>& counts, const std::vector<double>& p, long n) {
  // Each p must be above zero, as the expected count divides: 30100 seen against 30000 adds 10000
  // / 30000 = 0.33.
  double chi = 0;
  for (std::size_t k = 0; k < counts.size(); ++k) chi += std::pow(counts[k] - n * p[k], 2) / (n * p[k]);
  return chi;
}

TEST(AtomicSite, DrawsFollowTheOccupanciesIncludingALonePartialAtom) {
  gSeed = -4711;
  const long n = 100000;
  const auto shared = CreateAtomSites({SiteAtom(0.1, 0.1, 0.1, 0.3, 29), SiteAtom(0.1, 0.1, 0.1, 0.2, 79)});
  ASSERT_EQ(shared.size(), 1u);
  std::vector<long> counts(3);
  for (long i = 0; i < n; ++i) {
    const TCellAtom* atom = shared[0].getAtom(-1);
    // A null atom means the site is empty, which takes the remaining share 1 - 0.3 - 0.2 = 0.5.
    ++counts[atom == nullptr ? 2 : atom->atomicNumber == 29 ? 0 : 1];
  }
  EXPECT_LT(ChiSquared(counts, {0.3, 0.2, 0.5}, n), 13.8);

  const TAtomicSite lone(SiteAtom(0.5, 0.5, 0.5, 0.7));
  std::vector<long> present(2);
  for (long i = 0; i < n; ++i) ++present[lone.getAtom(-1) ? 0 : 1];
  EXPECT_LT(ChiSquared(present, {0.7, 0.3}, n), 10.8);
  // Argument 0 must return the atom even though a draw with -1 leaves this site empty in about 30
  // % of cases.
  EXPECT_NE(lone.getAtom(0), nullptr);
}

TEST(AtomicSite, DisplacementsHaveVarianceBOver8PiSquaredPerAxis) {
  gSeed = -2024;
  const double edge[3] = {10, 12, 14};
  for (float B : {0.0f, 1.0f, 2.5f}) {
    // B = 0 is expected to move atoms as B = 0.5 does, with a variance of 0.5 / 78.96 = 0.0063,
    // not to leave them at rest.
    const double expected = (B == 0 ? 0.5 : B) / (8 * std::numbers::pi * std::numbers::pi);
    double sum[3] = {}, sumSquares[3] = {};
    const long n = 100000;
    for (long i = 0; i < n; ++i) {
      // The call writes the displaced position back into the atom, so each draw starts from a new
      // one; reusing it would add the steps up.
      std::vector<TCellAtom> atoms = {SiteAtom(0.5, 0.5, 0.5, 1, 14, B)};
      CreateGaussianAtomDisplacements(atoms, edge[0], edge[1], edge[2]);
      const double d[3] = {(atoms[0].x - 0.5) * edge[0], (atoms[0].y - 0.5) * edge[1], (atoms[0].z - 0.5) * edge[2]};
      for (int k = 0; k < 3; ++k) sum[k] += d[k], sumSquares[k] += d[k] * d[k];
    }
    for (int k = 0; k < 3; ++k) {
      // The relative scatter of a variance from 10^5 normal draws is sqrt(2 / n) = 0.0045, so 2 %
      // leaves more than four standard deviations.
      EXPECT_NEAR(sumSquares[k] / n / expected, 1.0, 0.02) << "B " << B << " axis " << k;
      EXPECT_NEAR(sum[k] / n, 0.0, 4 * std::sqrt(expected / n));
    }
  }
  // Coordinates beside the cell face must come back within 0 to 1, with 1 itself excluded.
  std::vector<TCellAtom> nearEdge = {SiteAtom(0.999999, 0.0, 0.5, 1, 14, 1e-12f)};
  CreateGaussianAtomDisplacements(nearEdge, 10, 10, 10);
  EXPECT_GE(nearEdge[0].x, 0.0);
  EXPECT_LT(nearEdge[0].x, 1.0);
}

}  // namespace
