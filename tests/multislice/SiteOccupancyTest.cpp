// Random occupation of partly occupied sites: the draw's statistics against the occupancies
// (chi-square), and STEM scans that fill the sites at random per slice, alike on one thread and
// on all.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/multislice/SimulationTestSupport.h"
#include "numeric/RandomNumbers.h"
#include "numeric/TArray.h"
#include "multislice/STEMImage.h"
#include "multislice/STEMRecord.h"
#include "multislice/SiteOccupancy.h"

namespace {

TEST(SiteOccupancy, DrawsFollowTheOccupancies) {
  // A site shared by Fe (0.3) and Ni (0.5), empty one time in five; a lone half-occupied Au; a
  // full O that is always there.
  const std::vector<TPotentialAtom> atoms = {{0.1, 0.2, 0.3, 1, 26, 0.5f, 0.3f},
                                             {0.5, 0.5, 0.5, 3, 79, 0.5f, 0.5f},
                                             {0.1, 0.2, 0.3, 2, 28, 0.5f, 0.5f},
                                             {0.0, 0.0, 0.0, 4, 8, 0.5f, 1.0f}};
  const TSiteOccupancy sites(atoms);
  EXPECT_TRUE(sites.HasPartialOccupancy());
  EXPECT_EQ(sites.SiteCount(), 3u);
  EXPECT_FALSE(TSiteOccupancy({atoms[3]}).HasPartialOccupancy());

  SeedRandomNumberGenerator(2024);
  constexpr int kDraws = 4000;
  double shared[3] = {0, 0, 0};  // Fe, Ni, empty
  double gold = 0;
  for (int d = 0; d < kDraws; ++d) {
    const std::vector<TPotentialAtom> drawn = sites.Draw(atoms);
    int fe = 0, ni = 0, au = 0, o = 0;
    for (const TPotentialAtom& a : drawn) {
      EXPECT_EQ(a.occupancy, 1.0f);
      fe += a.atomicNumber == 26, ni += a.atomicNumber == 28, au += a.atomicNumber == 79, o += a.atomicNumber == 8;
    }
    ASSERT_EQ(o, 1);
    ASSERT_LE(fe + ni, 1);  // one occupant of a site at most
    shared[fe ? 0 : ni ? 1 : 2] += 1;
    gold += au;
  }
  // Chi-square with 2 and 1 degrees of freedom, below their 0.1 % points 13.8 and 10.8.
  const double expected[3] = {0.3 * kDraws, 0.5 * kDraws, 0.2 * kDraws};
  double chi2 = 0;
  for (int i = 0; i < 3; ++i) chi2 += std::pow(shared[i] - expected[i], 2) / expected[i];
  EXPECT_LT(chi2, 13.8);
  const double half = 0.5 * kDraws;
  EXPECT_LT(2 * std::pow(gold - half, 2) / half, 10.8);
}

// A gold atom of occupancy `occupancy` in a 6 × 6 × 2 Å cell, 20 Å thick (10 slices).
std::unique_ptr<TSimulation> PartialGoldSimulation(const TTemporaryFolder& folder, float occupancy) {
  TSimulationSpecimen s = BareSpecimen(6, 6, 2, 90, 8);
  s.atoms.push_back({0.5, 0.5, 0.5, 1, 79, 0.5f, occupancy});
  s.scatteringFactors.LoadScatteringFactors({{"Au", 79}});
  s.thicknessRange = TVector(20, 20, 0, 0);
  return std::make_unique<TSimulation>(s, MicroscopeAt(200), folder / "gold.at");
}

STEMRecord OccupancyScanRecord() {
  STEMRecord r;
  r.probePixels = 64;
  r.probeSampling = 0.1f;
  r.probeExtent = 6.4f;
  r.apertureAngle = 20;
  r.microscope.voltage = 200;
  r.microscope.wavelength = MicroscopeAt(200).wavelength;
  r.detectorInnerAngle = 70;
  r.detectorOuterAngle = 200;
  r.keepRadialProfiles = false;
  r.sourceSize = 0;
  r.scanStep = 12;
  return r;
}

double ImageSum(const TArray& a) {
  double s = 0;
  for (long i = 0; i < a.mCount; ++i) s += a.mData[i];
  return s;
}

TEST(STEMRandomOccupancy, SlicesDrawTheirOwnOccupantsOnAnyNumberOfThreads) {
  TTemporaryFolder folder;
  TSimulationMessages messages;
  auto half = PartialGoldSimulation(folder, 0.5f);
  STEMRecord r = OccupancyScanRecord();
  r.randomOccupancy = true;
  TSTEMRunOptions one;
  one.maxThreads = 1;
  one.seed = 5;
  TSTEMRunOptions all = one;
  all.maxThreads = 0;
  TSTEMResult a, b;
  ASSERT_TRUE(half->CalculateMultisliceSTEMImage(r, a, one));
  EXPECT_TRUE(r.randomOccupancy);
  ASSERT_TRUE(half->CalculateMultisliceSTEMImage(r, b, all));
  ASSERT_EQ(a.images.size(), 1u);
  for (long i = 0; i < a.images[0]->mCount; ++i) EXPECT_EQ(a.images[0]->mData[i], b.images[0]->mData[i]);

  // Each of the 10 slices holds the whole atom or none: the dark-field signal lies between the
  // scans with 0 and 10 atoms, and differs from the scan of ten half atoms (the mean potential).
  auto full = PartialGoldSimulation(folder, 1.0f);
  STEMRecord plain = OccupancyScanRecord();
  TSTEMResult fullScan, meanScan;
  ASSERT_TRUE(full->CalculateMultisliceSTEMImage(plain, fullScan, one));
  ASSERT_TRUE(half->CalculateMultisliceSTEMImage(plain, meanScan, one));
  const double drawn = ImageSum(*a.images[0]), whole = ImageSum(*fullScan.images[0]), mean = ImageSum(*meanScan.images[0]);
  EXPECT_GT(drawn, 0);
  EXPECT_LT(drawn, whole);
  EXPECT_GT(std::fabs(drawn - mean), 1e-3 * whole);

  // Several seeds: the signal spreads around the mean of the occupations.
  double lowest = 1e30, highest = 0;
  for (std::uint32_t seed = 1; seed <= 4; ++seed) {
    TSTEMRunOptions seeded = one;
    seeded.seed = seed * 101;
    TSTEMResult s;
    ASSERT_TRUE(half->CalculateMultisliceSTEMImage(r, s, seeded));
    lowest = std::min(lowest, ImageSum(*s.images[0]));
    highest = std::max(highest, ImageSum(*s.images[0]));
  }
  EXPECT_GT(highest, lowest);

  // A specimen without partly occupied sites clears the option and scans as without it.
  STEMRecord cleared = OccupancyScanRecord();
  cleared.randomOccupancy = true;
  TSTEMResult c;
  ASSERT_TRUE(full->CalculateMultisliceSTEMImage(cleared, c, one));
  EXPECT_FALSE(cleared.randomOccupancy);
  for (long i = 0; i < c.images[0]->mCount; ++i) EXPECT_EQ(c.images[0]->mData[i], fullScan.images[0]->mData[i]);
}

}  // namespace
