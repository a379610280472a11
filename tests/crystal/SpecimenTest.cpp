// The specimen built from a crystal and the document record: silicon from group 227 along
// [110] (cell, atoms, transforms, info text, potential and structure-factor table), the
// fallbacks, copies, the three-dimensional cell from a zone, commands, and the layered cell.

#include "crystal/TSpecimen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

#include "crystal/SpecimenUserHooks.h"
#include "crystal/TCrystal.h"
#include "crystal/TQuorvalisDataRec.h"
#include "numeric/TArray.h"
#include "tests/crystal/CrystalTestSupport.h"

namespace {

void MakeSilicon(TCrystal& crystal, float b = 0.0f) {
  SetCell(crystal, 5.431f, 5.431f, 5.431f, 90, 90, 90);
  SetOperators(crystal, ReferenceGroup(227, 2).operators);
  crystal.mCentrosymmetric = 1;
  SetBasis(crystal, {MakeAtom(14, 0.125f, 0.125f, 0.125f, b)});
  crystal.SetAtomTypes();
  ASSERT_TRUE(crystal.ApplySymmops());
  ASSERT_EQ(crystal.mNumAtoms, 8);
}

TQuorvalisDataRec RecordAlong(float u, float v, float w) {
  TQuorvalisDataRec record;
  record.mZoneAxis = record.mZoneAxis3 = TVector(u, v, w, 0);
  return record;
}

std::complex<double> Coefficient(TArray& a, long h, long k) {
  h = (h % a.mWidth + a.mWidth) % a.mWidth;
  k = (k % a.mHeight + a.mHeight) % a.mHeight;
  return {*a.GetRealHK(h, k), *a.GetImagHK(h, k)};
}

TEST(Specimen, SiliconAlong110FromTheRecord) {
  TCapturedMessages captured;
  TCrystal crystal;
  MakeSilicon(crystal);
  TQuorvalisDataRec record = RecordAlong(1, 1, 0);
  record.mThicknessStart = 50, record.mThicknessEnd = 200, record.mThicknessStep = 10;
  TSpecimen specimen(&crystal, record);
  EXPECT_NEAR(specimen.mA * specimen.mB * specimen.mC, 5.431 * 3.840 * 7.681, 0.2);
  EXPECT_NEAR(std::min(specimen.mA, specimen.mB), 3.8403, 1e-3);
  EXPECT_NEAR(specimen.mC, 7.6806, 1e-3);
  EXPECT_EQ(specimen.mCellAtomCount, 8);
  EXPECT_EQ(specimen.mNumAtoms, 8);
  EXPECT_EQ(specimen.mNumCellAtoms, 8);
  EXPECT_EQ(specimen.AtomSiteCount(), 8);
  EXPECT_EQ(specimen.GetObjectInfoText(), "Specimen (Simulation) Cell [1,1,0]");
  EXPECT_EQ(specimen.GetSpecimenGamma(), 90.0f);
  EXPECT_EQ(specimen.mThickness, TVector(50, 200, 10, 0));
  EXPECT_EQ(specimen.mUnitCellViewMode, 2);
  // The cell's c edge is [110] of the parent, and the atom transform inverts the cell transform.
  EXPECT_EQ(specimen.mCellTransform.m[2][0], 1.0f);
  EXPECT_EQ(specimen.mCellTransform.m[2][1], 1.0f);
  EXPECT_EQ(specimen.mCellTransform.m[2][2], 0.0f);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double p = 0;
      for (int k = 0; k < 3; ++k) p += specimen.mAtomTransform.m[i][k] * specimen.mCellTransform.m[j][k];
      EXPECT_NEAR(p, i == j ? 1 : 0, 1e-6);
    }
  // Cartesian axes: c along z, a in the x-z plane, and the volume.
  EXPECT_EQ(specimen.mCellVectorC, TVector(0, 0, specimen.mC, 0));
  EXPECT_NEAR(specimen.mCellVectorA.x, specimen.mA, 1e-5);
  EXPECT_NEAR(specimen.mVolume, 5.431 * 5.431 * 5.431, 1e-2);  // the parent's volume
  EXPECT_GT(gNumGVectors, 0);
  EXPECT_TRUE(captured.messages.empty());

  specimen.mFits.useElectronFits = true;
  ASSERT_TRUE(specimen.LoadScatteringFactors());
  TArray v(64, 64, kComplexArray);
  ASSERT_TRUE(specimen.Calculate2DPotential(&v, false));
  ASSERT_FALSE(specimen.mStructureFactors.empty());
  const TStructureFactorEntry& zero = specimen.mStructureFactors.front();
  EXPECT_EQ(zero.mG, 0.0f);
  EXPECT_NEAR(zero.mElastic, 13.83, 0.14);
  for (std::size_t i = 1; i < specimen.mStructureFactors.size(); ++i) {
    const auto& e = specimen.mStructureFactors[i];
    EXPECT_LE(specimen.mStructureFactors[i - 1].mG, e.mG);
    EXPECT_GT(e.mElastic, 0.1f);
    // The crystal indices lie in the [110] zone and have the ring's length.
    EXPECT_EQ(e.mCrystalH + e.mCrystalK, 0) << e.mCrystalH << " " << e.mCrystalK << " " << e.mCrystalL;
    const double g = std::sqrt(double(e.mCrystalH * e.mCrystalH + e.mCrystalK * e.mCrystalK +
                                      e.mCrystalL * e.mCrystalL)) / 5.431;
    EXPECT_NEAR(e.mG, g, 1e-4);
  }
}

}  // namespace
