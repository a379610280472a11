// Sub-slice and STEM cell sequences of the specimen: which atoms each slice takes and at what
// depth, slices that add up to the cell's potential with their imaginary parts kept, the
// restored specimen, random configurations; and the potential print file against its golden.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>

#include "crystal/TCrystal.h"
#include "specimen/TQuorvalisDataRec.h"
#include "specimen/TSpecimen.h"
#include "numeric/RandomNumbers.h"
#include "numeric/TArray.h"
#include "tests/crystal/CrystalTestSupport.h"

namespace {

std::unique_ptr<TSpecimen> P1Specimen(TCrystal& crystal, float beta, const std::vector<TAtom>& atoms,
                                      std::int16_t slices) {
  SetCell(crystal, 4, 4, 4, 90, beta, 90);
  SetBasis(crystal, atoms);
  crystal.SetAtomTypes();
  EXPECT_TRUE(crystal.ApplySymmops());
  TQuorvalisDataRec record;
  record.mSlicesPerCell = slices;
  record.mSubSlicing = 1;
  return std::make_unique<TSpecimen>(&crystal, record);
}

// A crystal of space group 227 (origin choice 2) with a = 5.431 Å and the basis given.
void MakeGroup227(TCrystal& crystal, const std::vector<TAtom>& basis) {
  SetCell(crystal, 5.431f, 5.431f, 5.431f, 90, 90, 90);
  SetOperators(crystal, ReferenceGroup(227, 2).operators);
  crystal.mCentrosymmetric = 1;
  SetBasis(crystal, basis);
  crystal.SetAtomTypes();
  ASSERT_TRUE(crystal.ApplySymmops());
}

TEST(SubSliceSequence, DepthsBoundariesAndRestore) {
  TCapturedMessages captured;
  TCrystal crystal;
  auto specimen = P1Specimen(crystal, 90,
                             {MakeAtom(6, 0.1f, 0.1f, 0.5f), MakeAtom(7, 0.2f, 0.2f, 0.0f),
                              MakeAtom(8, 0.3f, 0.3f, 0.999f), MakeAtom(14, 0.4f, 0.4f, 0.7f)},
                             2);
  const float volume = specimen->mVolume;
  ASSERT_TRUE(specimen->InitializeSubSliceSequence(false));
  EXPECT_FLOAT_EQ(specimen->mVolume, volume / 2);
  EXPECT_FALSE(specimen->InitializeSTEMUnitCellSequence(false, false));  // no nesting
  struct Expected {
    int z;
    double depth;  // within the slice
  };
  // Slice 0 (from the top face): z = 0 (depth 0), z = 0.999 (depth 0.001), z = 0.7 (depth 0.3).
  ASSERT_TRUE(specimen->SetSubSliceSequence(0));
  EXPECT_EQ(specimen->mCurrentSlice, 1);
  std::map<int, double> slice0;
  for (const TAtom& a : specimen->mGeneratedAtoms) slice0[a.atomicNumber] = a.z;
  ASSERT_EQ(slice0.size(), 3u);
  EXPECT_NEAR(slice0[7], 0.0, 1e-6);
  EXPECT_NEAR(slice0[8], 0.002, 1e-5);
  EXPECT_NEAR(slice0[14], 0.6, 1e-5);
  // z = 0.5 exactly lies on the boundary and belongs to the lower slice.
  ASSERT_TRUE(specimen->SetSubSliceSequence(1));
  ASSERT_EQ(specimen->mNumAtoms, 1);
  EXPECT_EQ(specimen->mGeneratedAtoms[0].atomicNumber, 6);
  EXPECT_NEAR(specimen->mGeneratedAtoms[0].z, 0.0, 1e-6);
  EXPECT_FALSE(specimen->SetSubSliceSequence(2));
  captured.messages.clear();
  specimen->EndSubSliceSequence();
  EXPECT_TRUE(captured.messages.empty());
  EXPECT_EQ(specimen->mVolume, volume);
  EXPECT_EQ(specimen->mNumAtoms, 4);
  EXPECT_FALSE(specimen->SetSubSliceSequence(0));

  // A sequence ended early says how many atoms it used.
  ASSERT_TRUE(specimen->InitializeSubSliceSequence(false));
  ASSERT_TRUE(specimen->SetSubSliceSequence(1));
  captured.messages.clear();
  specimen->EndSubSliceSequence();
  ASSERT_EQ(captured.messages.size(), 1u);
  EXPECT_EQ(captured.messages[0], "Only used 1 atoms for the slices vs 4 atoms in the unit cell");

  // Non-uniform slices leave the volume alone.
  specimen->mNonUniformSlices = 1;
  ASSERT_TRUE(specimen->InitializeSubSliceSequence(false));
  EXPECT_EQ(specimen->mVolume, volume);
  specimen->EndSubSliceSequence();
  EXPECT_EQ(specimen->mVolume, volume);
}

TEST(SubSliceSequence, DepthCountsTheWholePositionInAnObliqueCell) {
  // β = 100°: the a edge climbs a cos β along the beam, so an atom at x = 0.5, z = 0 lies
  // 0.5 a cos β / c = -0.0868 of the cell height below the origin plane, that is 0.0868 below the
  // top face of the cell above: slice 0 of 2 at depth 0.1736 within it.
  TCapturedMessages captured;
  TCrystal crystal;
  auto specimen = P1Specimen(crystal, 100, {MakeAtom(6, 0.5f, 0, 0)}, 2);
  ASSERT_TRUE(specimen->InitializeSubSliceSequence(false));
  ASSERT_TRUE(specimen->SetSubSliceSequence(0));
  ASSERT_EQ(specimen->mNumAtoms, 1);
  const double expected = -0.5 * 4 * std::cos(100 * std::numbers::pi / 180) / 4 / 0.5;
  EXPECT_NEAR(specimen->mGeneratedAtoms[0].z, expected, 1e-5);
  specimen->EndSubSliceSequence();
}

TEST(SubSliceSequence, SiliconSlicesAverageToTheCellAndKeepImaginaryParts) {
  TCapturedMessages captured;
  TCrystal crystal;
  MakeGroup227(crystal, {MakeAtom(14, 0.125f, 0.125f, 0.125f, 0.0f)});
  TQuorvalisDataRec record;
  record.mZoneAxis = record.mZoneAxis3 = TVector(1, 1, 0, 0);
  record.mSlicesPerCell = 4;
  record.mSubSlicing = 1;
  TSpecimen specimen(&crystal, record);
  ASSERT_EQ(specimen.mCellAtomCount, 16);  // the full 3-D cell
  const long n = 64;
  TArray whole(n, n, kComplexArray);
  ASSERT_TRUE(specimen.Calculate2DPotential(&whole, false));
  TArray sum(n, n, kComplexArray);
  sum = 0.0f;
  double largestImaginary = 0;
  ASSERT_TRUE(specimen.InitializeSubSliceSequence(false));
  for (int slice = 0; slice < 4; ++slice) {
    ASSERT_TRUE(specimen.SetSubSliceSequence(slice));
    TArray v(n, n, kComplexArray);
    ASSERT_TRUE(specimen.Calculate2DPotential(&v, false));
    for (long k = 0; k < n; ++k)
      for (long h = 0; h < n; ++h) {
        *sum.GetRealHK(h, k) += *v.GetRealHK(h, k) / 4;
        *sum.GetImagHK(h, k) += *v.GetImagHK(h, k) / 4;
      }
    TArray coefficients(v);
    coefficients.FFT();
    for (long k = 0; k < n; ++k)
      for (long h = 0; h < n; ++h)
        largestImaginary = std::max(largestImaginary, std::abs(double(*coefficients.GetImagHK(h, k))) / (n * n));
  }
  specimen.EndSubSliceSequence();
  EXPECT_TRUE(captured.messages.empty());  // every atom went into a slice
  EXPECT_GT(largestImaginary, 0.1);        // a sub-slice is not centrosymmetric
  double worst = 0;
  for (long k = 0; k < n; ++k)
    for (long h = 0; h < n; ++h)
      worst = std::max(worst, double(std::abs(*sum.GetRealHK(h, k) - *whole.GetRealHK(h, k))));
  EXPECT_LT(worst, 1e-3 * std::abs(*whole.GetRealHK(0, 0)) + 1e-3);
}

TEST(StemCellSequence, ConfigurationsDrawOccupantsAndRestore) {
  TCapturedMessages captured;
  TCrystal crystal;
  auto specimen = P1Specimen(crystal, 90,
                             {MakeAtom(26, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f), MakeAtom(28, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f),
                              MakeAtom(8, 0, 0, 0, 0.5f)},
                             1);
  ASSERT_EQ(specimen->mCellAtomCount, 3);
  ASSERT_EQ(specimen->AtomSiteCount(), 2);
  EXPECT_TRUE(specimen->HasPartialOccupancy());

  const std::vector<TAtom> own = specimen->mGeneratedAtoms;
  ASSERT_TRUE(specimen->InitializeSTEMUnitCellSequence(false, false));
  ASSERT_EQ(specimen->mNumAtoms, 3);
  for (int i = 0; i < 3; ++i) {
    const TAtom &a = specimen->mGeneratedAtoms[i], &b = own[i];
    EXPECT_TRUE(a.atomicNumber == b.atomicNumber && a.x == b.x && a.y == b.y && a.z == b.z &&
                a.occupancy == b.occupancy && a.debyeWaller == b.debyeWaller);
  }
  specimen->EndSTEMUnitCellSequence();

  gSeed = -7;
  int none = 0, iron = 0, nickel = 0;
  for (int draw = 0; draw < 400; ++draw) {
    ASSERT_TRUE(specimen->InitializeSTEMUnitCellSequence(true, true));
    int metals = 0;
    for (int i = 0; i < specimen->mNumAtoms; ++i) {
      const TAtom& a = specimen->mGeneratedAtoms[i];
      EXPECT_EQ(a.occupancy, 1.0f);
      EXPECT_EQ(a.debyeWaller, 0.0f);
      if (a.atomicNumber == 26) ++iron, ++metals;
      if (a.atomicNumber == 28) ++nickel, ++metals;
    }
    EXPECT_LE(metals, 1);
    none += metals == 0;
    EXPECT_EQ(specimen->mNumAtoms, 1 + metals);
    specimen->EndSTEMUnitCellSequence();
    ASSERT_EQ(specimen->mNumAtoms, 3);
    ASSERT_EQ(specimen->AtomSiteCount(), 2);
  }
  // Occupancies 0.5 and 0.5 fill the site every time, each half of the draws.
  EXPECT_EQ(none, 0);
  EXPECT_NEAR(iron / 400.0, 0.5, 0.1);
  for (int i = 0; i < 3; ++i)  // the own list is back, undisplaced
    EXPECT_TRUE(specimen->mGeneratedAtoms[i].x == own[i].x && specimen->mGeneratedAtoms[i].z == own[i].z &&
                specimen->mGeneratedAtoms[i].debyeWaller == own[i].debyeWaller);
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(PrintFile, SiliconSectionAndTableMatchTheGolden) {
  TCapturedMessages captured;
  TCrystal crystal;
  MakeGroup227(crystal, {MakeAtom(14, 0.125f, 0.125f, 0.125f, 0.5f), MakeAtom(8, 0.5f, 0.5f, 0.5f, 0.3f, 0.25f)});
  TQuorvalisDataRec record;
  record.mZoneAxis = record.mZoneAxis3 = TVector(1, 1, 0, 0);
  TSpecimen specimen(&crystal, record);
  float gMax = 1.0f;
  long nx = 0, ny = 0, nz = 0;
  ASSERT_TRUE(specimen.SetCalculationSize(&gMax, &nx, &ny, &nz));

  // Without a print file nothing is written and nothing fails.
  gPrintFile = nullptr;
  specimen.WritePrintFile();

  const std::string path = ::testing::TempDir() + "specimen_print.txt";
  gPrintFile = std::fopen(path.c_str(), "wb");
  ASSERT_NE(gPrintFile, nullptr);
  TArray v(nx, ny, kComplexArray);
  const bool done = specimen.Calculate2DPotential(&v, true);
  std::fclose(gPrintFile);
  gPrintFile = nullptr;
  ASSERT_TRUE(done);
  const std::string written = ReadWhole(path);
  const std::string golden = ReadWhole(std::string(QRVS_TEST_DATA_DIR) + "/crystal/specimen/silicon_110_print.txt");
  if (std::getenv("QRVS_WRITE_GOLDEN") != nullptr) {
    std::ofstream(std::string(QRVS_TEST_DATA_DIR) + "/crystal/specimen/silicon_110_print.txt", std::ios::binary)
        << written;
  }
  EXPECT_EQ(written, golden);
  EXPECT_EQ(captured.statuses.back(), "IDLE");
  EXPECT_EQ(captured.statuses.front(), "Starting... Potential: 0 Perc. completed");
}

}  // namespace
