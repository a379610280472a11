// The specimen built from a crystal and the document record: silicon from group 227 along
// [110] (cell, atoms, transforms, info text, potential and structure-factor table), the
// fallbacks, copies, the three-dimensional cell from a zone, commands, and the layered cell.

#include "specimen/TSpecimen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <memory>
#include <complex>
#include <numbers>

#include "specimen/SpecimenUserHooks.h"
#include "specimen/BlochScatteringFactors.h"
#include "crystal/ElementData.h"
#include "crystal/TCrystal.h"
#include "specimen/TMicroscope.h"
#include "specimen/TQuorvalisDataRec.h"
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

// One atom of element Z at (x, y, z) in a P1 cell.
void MakeP1(TCrystal& crystal, float a, float b, float c, float alpha, float beta, float gamma,
            const std::vector<TAtom>& atoms) {
  SetCell(crystal, a, b, c, alpha, beta, gamma);
  SetBasis(crystal, atoms);
  crystal.SetAtomTypes();
  ASSERT_TRUE(crystal.ApplySymmops());
}

bool IsIdentity(const TMatrix& m) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (m.m[i][j] != (i == j ? 1.0f : 0.0f)) return false;
  return true;
}

// The whole-cell potential's coefficients (before the transform) of a specimen.
TArray CoefficientsOf(TSpecimen& specimen, long n) {
  TArray v(n, n, kComplexArray);
  EXPECT_TRUE(specimen.Calculate2DPotential(&v, false));
  v.FFT();
  const float scale = 1.0f / static_cast<float>(n * n);
  for (long k = 0; k < n; ++k)
    for (long h = 0; h < n; ++h) *v.GetRealHK(h, k) *= scale, *v.GetImagHK(h, k) *= scale;
  return v;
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

// Silicon [110] from group 227 and a record, against the coefficients gemmi builds from the
// same sites with the factors of International Tables Vol. C Table 4.3.2.2
// (tests/data/crystal/specimen/si110_potential.txt, tools/make_specimen_fixtures.py).
TEST(Specimen, Silicon110PotentialMatchesTheGemmiFixture) {
  TCapturedMessages captured;
  TCrystal crystal;
  MakeSilicon(crystal);
  TSpecimen specimen(&crystal, RecordAlong(1, 1, 0));
  specimen.mFits.useElectronFits = true;
  ASSERT_TRUE(specimen.LoadScatteringFactors());
  const long n = 64;
  TArray v = CoefficientsOf(specimen, n);
  std::ifstream in(std::string(QRVS_TEST_DATA_DIR) + "/crystal/specimen/si110_potential.txt");
  std::string line;
  int checked = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    int hkl[3];
    double volts = 0;
    fields >> hkl[0] >> hkl[1] >> hkl[2] >> volts;
    // Specimen indices: the cell edges dotted with the parent's indices.
    long specimenIndex[3];
    for (int r = 0; r < 3; ++r) {
      double d = 0;
      for (int i = 0; i < 3; ++i) d += specimen.mCellTransform.m[r][i] * hkl[i];
      specimenIndex[r] = std::lround(d);
      ASSERT_NEAR(d, specimenIndex[r], 1e-5);
    }
    ASSERT_EQ(specimenIndex[2], 0) << "not in the zone";
    const double value = std::abs(Coefficient(v, specimenIndex[0], specimenIndex[1]));
    // The direct double sum over the specimen's atoms, in specimen indices.
    const TVector g(static_cast<float>(hkl[0]), static_cast<float>(hkl[1]), static_cast<float>(hkl[2]), 0);
    const TVector gSpecimen(static_cast<float>(specimenIndex[0]), static_cast<float>(specimenIndex[1]), 0, 0);
    const double direct = specimen.Structurefactor(crystal.LengthOfRecipVector(g), &gSpecimen);
    if (volts == 0) {
      EXPECT_LT(value, 1e-4) << hkl[0] << " " << hkl[1] << " " << hkl[2];
      EXPECT_LT(direct, 1e-5);
    } else {
      EXPECT_NEAR(value / volts, 1.0, 0.01) << hkl[0] << " " << hkl[1] << " " << hkl[2];
      EXPECT_NEAR(direct / value, 1.0, 1e-4);
    }
    ++checked;
  }
  EXPECT_EQ(checked, 12);
}

// In an oblique specimen cell (c not normal to a and b) the coefficients still sit at the
// lengths of the parent's reflections they stand for.
TEST(Specimen, ObliqueCellsPlaceCoefficientsAtTheirTrueLengths) {
  struct Case {
    float a, b, c, alpha, beta, gamma;
    TVector zone;
  };
  for (const Case c : {Case{5, 6, 7, 90, 110, 90, {1, 0, 1, 0}}, {3, 3, 5, 90, 90, 120, {1, 1, 0, 0}},
                       {4, 5, 6, 80, 95, 100, {1, 1, 1, 0}}}) {
    TCapturedMessages captured;
    TCrystal crystal;
    MakeP1(crystal, c.a, c.b, c.c, c.alpha, c.beta, c.gamma, {MakeAtom(14, 0.1f, 0.2f, 0.3f, 0)});
    TSpecimen specimen(&crystal, RecordAlong(c.zone.x, c.zone.y, c.zone.z));
    TArray v(64, 64, kComplexArray);
    ASSERT_TRUE(specimen.Calculate2DPotential(&v, false));
    ASSERT_GT(specimen.mStructureFactors.size(), 50u);
    for (const TStructureFactorEntry& e : specimen.mStructureFactors) {
      const TVector hkl(e.mCrystalH, e.mCrystalK, e.mCrystalL, 0);
      EXPECT_NEAR(e.mG, crystal.LengthOfRecipVector(hkl), 1e-5) << e.mCrystalH << " " << e.mCrystalK << " " << e.mCrystalL;
      // One atom: every coefficient is its scattering factor at that length, times 47.874 / V.
      const float g = e.mG;
      EXPECT_NEAR(e.mElastic, 47.874 / specimen.mVolume * specimen.ScatteringFactor(g * g, 1, 14, 0), 1e-4);
    }
  }
}

TEST(Specimen, ParentCellPathAndFallbacks) {
  struct Case {
    const char* name;
    float beta;
    TVector zone;
    bool fallsBack;
    const char* zoneText;
  };
  for (const Case c : {Case{"cubic [001]", 90, {0, 0, 1, 0}, false, ""},
                       Case{"cubic [00-1]", 90, {0, 0, -1, 0}, true, "[0,0,-1]"},
                       Case{"cubic [002]", 90, {0, 0, 2, 0}, true, "[0,0,2]"},
                       Case{"monoclinic [001]", 100, {0, 0, 1, 0}, true, "[0,0,1]"}}) {
    SCOPED_TRACE(c.name);
    TCapturedMessages captured;
    TCrystal crystal;
    MakeP1(crystal, 4, 4, 5, 90, c.beta, 90, {MakeAtom(29, 0, 0, 0), MakeAtom(8, 0.5f, 0.5f, 0.5f)});
    TSpecimen specimen(&crystal, RecordAlong(c.zone.x, c.zone.y, c.zone.z));
    EXPECT_EQ(specimen.mA, crystal.mA);
    EXPECT_EQ(specimen.mC, crystal.mC);
    EXPECT_NEAR(specimen.mBeta, crystal.mBeta, 1e-6);
    EXPECT_EQ(specimen.mCellAtomCount, 2);
    EXPECT_TRUE(IsIdentity(specimen.mCellTransform) && IsIdentity(specimen.mAtomTransform) &&
                IsIdentity(specimen.mReciprocalTransform));
    EXPECT_EQ(specimen.mSpecimenZoneAxis, TVector(0, 0, 1, 0));
    if (c.fallsBack) {
      ASSERT_EQ(captured.messages.size(), 1u);
      EXPECT_EQ(captured.messages[0], std::string("Failed to find a 3D repeating unit cell normal to zone axis ") +
                                          c.zoneText + ". Using Projected Cell!");
      EXPECT_EQ(specimen.mGivenZoneAxis, TVector(0, 0, 1, 0));
      // Update says it in its own words.
      specimen.mSpecimenZoneAxis = c.zone;
      specimen.Update(&crystal);
      ASSERT_EQ(captured.messages.size(), 2u);
      EXPECT_EQ(captured.messages[1],
                std::string("Failed to find a suitable unit cell for the specified zoneaxis ") + c.zoneText + "!");
    } else {
      EXPECT_TRUE(captured.messages.empty());
    }
  }
}

TEST(Specimen, ThreeDimensionalCellFromAZone) {
  TCapturedMessages captured;
  TCrystal crystal;
  MakeSilicon(crystal);
  TSpecimen specimen(&crystal, TVector(1, 1, 0, 0));
  const float edges[3] = {specimen.mA, specimen.mB, specimen.mC};
  std::vector<float> sorted(edges, edges + 3);
  std::sort(sorted.begin(), sorted.end());
  EXPECT_NEAR(sorted[0], 5.431, 1e-3);
  EXPECT_NEAR(sorted[1], 7.6806, 1e-3);
  EXPECT_NEAR(sorted[2], 7.6806, 1e-3);
  EXPECT_NEAR(specimen.mC, 7.6806, 1e-3);
  EXPECT_EQ(specimen.mCellAtomCount, 16);
  EXPECT_EQ(specimen.mSpecimenZoneAxis, TVector(0, 0, 1, 0));
  EXPECT_EQ(specimen.mSlicesPerCell, 1);
  EXPECT_FALSE(specimen.mThreeDCalculation);
  EXPECT_TRUE(captured.messages.empty());
  // Every atom sits on a silicon site of the parent (each parent atom twice).
  for (const TAtom& atom : specimen.mGeneratedAtoms) {
    double p[3];
    for (int i = 0; i < 3; ++i)
      p[i] = atom.x * specimen.mCellTransform.m[0][i] + atom.y * specimen.mCellTransform.m[1][i] +
             atom.z * specimen.mCellTransform.m[2][i];
    bool onSite = false;
    for (int k = 0; k < crystal.mNumAtoms; ++k) {
      const TAtom& q = crystal.mGeneratedAtoms[static_cast<std::size_t>(k)];
      const double d[3] = {p[0] - q.x, p[1] - q.y, p[2] - q.z};
      onSite = onSite || std::all_of(d, d + 3, [](double v) { return std::abs(v - std::round(v)) < 1e-4; });
    }
    EXPECT_TRUE(onSite) << atom.x << " " << atom.y << " " << atom.z;
  }
}

TEST(Specimen, CopiesKeepTheCellAndDropTheStoredReflections) {
  TCapturedMessages captured;
  TCrystal crystal;
  MakeSilicon(crystal);
  TQuorvalisDataRec record = RecordAlong(1, 1, 0);
  record.mStoredAmplitudes = 1;
  record.mStoredH = {1, 2};
  record.mStoredK = {-1, -2};
  record.mStoredL = {1, 0};
  record.mSliceMethod = 1;
  TSpecimen specimen(&crystal, record);
  EXPECT_EQ(specimen.mStoredH.size(), 2u);
  EXPECT_TRUE(specimen.mThreeDCalculation);
  TSpecimen copy(&specimen);
  EXPECT_EQ(copy.mParentCrystal, &crystal);
  EXPECT_EQ(copy.GetWindow(), nullptr);
  EXPECT_TRUE(copy.mStoredH.empty());
  EXPECT_FALSE(copy.mStoredAmplitudes);
  EXPECT_FALSE(copy.mThreeDCalculation);
  EXPECT_EQ(copy.mCellAtomCount, specimen.mCellAtomCount);
  EXPECT_EQ(copy.AtomSiteCount(), specimen.AtomSiteCount());
  EXPECT_EQ(copy.mC, specimen.mC);
  EXPECT_EQ(copy.mFits.xrayFits.size(), 1u);
  std::unique_ptr<TSpecimen> orphan(specimen.Copy());
  EXPECT_EQ(orphan->mParentCrystal, nullptr);
  EXPECT_EQ(orphan->mCellAtomCount, 8);
}

TEST(Specimen, CommandsAndFixedValues) {
  TCapturedMessages captured;
  TCrystal crystal;
  MakeP1(crystal, 3, 3, 5, 90, 90, 120, {MakeAtom(6, 0, 0, 0)});
  TSpecimen specimen(&crystal, TQuorvalisDataRec());
  EXPECT_EQ(specimen.GetSpecimenGamma(), 120.0f);
  bool enabled = true, checked = false;
  EXPECT_FALSE(specimen.GetCommandStatus(TSpecimen::kMonoLayerCommand, &enabled, &checked));
  EXPECT_TRUE(enabled);
  EXPECT_FALSE(checked);
  bool handled = false;
  specimen.DoCommand(('x' << 24) | ('x' << 16) | ('x' << 8) | 'x', &handled);
  EXPECT_FALSE(handled);
  for (int toggle = 0; toggle < 2; ++toggle) {
    handled = false;
    specimen.DoCommand(TSpecimen::kMonoLayerCommand, &handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(specimen.mMonoLayer, toggle == 0);
    EXPECT_EQ(captured.redraws, toggle + 1);
    // The mono layer: the orthogonal 4.5 x 2.6 A box about the hexagonal cell holds its corner
    // atom at three distinct places once the images on upper faces fold onto lower ones.
    EXPECT_EQ(specimen.mCellAtomCount, toggle == 0 ? 3 : 1);
  }
  EXPECT_FALSE(specimen.ChangeTolerance("The tolerance is fixed."));
  EXPECT_EQ(specimen.mTolerance, 1e-5f);
  ASSERT_EQ(captured.messages.size(), 1u);

  ASSERT_TRUE(specimen.DefineLayeredParameters());
  EXPECT_EQ(specimen.mC, 3.0f);
  EXPECT_NEAR(specimen.mAlpha, std::numbers::pi / 2, 1e-6);
  EXPECT_NEAR(specimen.mBeta, std::numbers::pi / 2, 1e-6);
  EXPECT_NEAR(specimen.mGamma, 2 * std::numbers::pi / 3, 1e-6);
}

TEST(Specimen, MonoLayerRecordBuildsTheCellAndShowsAtomsOnce) {
  TCapturedMessages captured;
  TCrystal crystal;
  MakeP1(crystal, 4, 4, 4, 90, 90, 90, {MakeAtom(29, 0, 0, 0)});
  TQuorvalisDataRec record;
  record.mMonoLayer = 1;
  record.mCustomBoundsSize = 1;
  record.mBoundsSize = {10, 11, 12};
  record.mStoredAmplitudes = 1;
  record.mStoredH = record.mStoredK = record.mStoredL = {1};
  TSpecimen mono(&crystal, record);
  EXPECT_TRUE(mono.mMonoLayer);
  EXPECT_TRUE(mono.mStoredH.empty());
  EXPECT_EQ(mono.mBoundsSize[2], 12.0f);
  // The 10 x 11 x 12 box about the cell holds the eight corner atoms of the cell, each shown once.
  EXPECT_EQ(mono.mCellAtomCount, 8);
  EXPECT_EQ(mono.mNumScreenAtoms, 8);
  EXPECT_NEAR(mono.mA, 10, 1e-4);
  TSpecimen plain(&crystal, TQuorvalisDataRec());
  EXPECT_EQ(plain.mNumScreenAtoms, 8);  // the corner atom on all eight corners
}

TEST(Specimen, ViewAtomsRepeatFaceAtomsAndTheWheelMagnifies) {
  struct Case {
    float x, y, z;
    int shown;
  };
  for (const Case c : {Case{0, 0, 0, 8}, {0, 0.5f, 0.5f, 2}, {0.5f, 0, 0, 4}, {0.000005f, 0.5f, 0.5f, 2},
                       {0.5f, 0.5f, 0.5f, 1}}) {
    TCrystal crystal;
    MakeP1(crystal, 4, 4, 4, 90, 90, 90, {MakeAtom(29, c.x, c.y, c.z)});
    TSpecimen specimen(&crystal, TQuorvalisDataRec());
    EXPECT_EQ(specimen.mNumScreenAtoms, c.shown) << c.x << " " << c.y << " " << c.z;
  }
  TCrystal crystal;
  MakeP1(crystal, 4, 4, 4, 90, 90, 90, {MakeAtom(29, 0, 0, 0)});
  TSpecimen specimen(&crystal, TQuorvalisDataRec());
  const float start = specimen.mMagnification;
  EXPECT_TRUE(specimen.DoWheelEvent({}, 480));
  EXPECT_FLOAT_EQ(specimen.mMagnification, 2 * start);
  EXPECT_TRUE(specimen.DoWheelEvent({}, -240));
  EXPECT_FLOAT_EQ(specimen.mMagnification, start);
  EXPECT_TRUE(specimen.DoWheelEvent({}, -100000));  // a factor below 0 is held at 0.5
  EXPECT_FLOAT_EQ(specimen.mMagnification, 0.5f * start);
}

// The three absorption types of one silicon atom (B = 0.5 Å²) in a 4 Å cubic cell: none, a fixed
// fraction of the elastic part, and the thermal-diffuse absorptive factors of the tables.
TEST(SpecimenPotential, ThreeAbsorptionTypesOfOneAtom) {
  TCrystal crystal;
  SetCell(crystal, 4, 4, 4, 90, 90, 90);
  SetBasis(crystal, {MakeAtom(14, 0, 0, 0, 0.5f)});
  crystal.SetAtomTypes();
  ASSERT_TRUE(crystal.ApplySymmops());
  const double kV = CurrentMicroscope().mVoltage, conversion = 47.874 / 64;
  const long n = 16;
  for (const std::int32_t type : {kNoAbsorption, kProportionalAbsorption, kComputedAbsorption}) {
    SCOPED_TRACE(type);
    TSpecimen specimen(&crystal, TQuorvalisDataRec());
    specimen.mAbsorptionType = type;
    specimen.mAbsorptionPercent = 10;
    TArray v(n, n, kComplexArray);
    ASSERT_TRUE(specimen.Calculate2DPotential(&v, false));
    v.FFT();
    for (const auto& [h, k] : {std::pair{0L, 0L}, {1L, 0L}, {2L, 1L}}) {
      SCOPED_TRACE(testing::Message() << h << k);
      const float scale = 1.0f / float(n * n);
      const std::complex<double> value(*v.GetRealHK(h, k) * scale, *v.GetImagHK(h, k) * scale);
      const double s = std::sqrt(double(h * h + k * k)) / 4 / 2;
      double fr = 0, fi = 0;
      ASSERT_EQ(bloch::atom("Si", 0.5, s, kV, fr, fi), 0);
      EXPECT_GT(value.real(), 0);
      if (type == kNoAbsorption) {
        EXPECT_EQ(value.imag(), 0);
      } else if (type == kProportionalAbsorption) {
        EXPECT_NEAR(value.imag(), 0.1 * value.real(), 1e-5);
      } else {
        EXPECT_NEAR(value.real(), conversion * fr, 1e-5);
        EXPECT_NEAR(value.imag(), conversion * fi, 1e-5);
        // Thermal-diffuse absorption of a light atom at room-temperature B: a few tenths of a
        // percent to a few percent of the elastic potential.
        EXPECT_GT(value.imag(), 0.001 * value.real());
        EXPECT_LT(value.imag(), 0.05 * value.real());
      }
    }
  }
}

// Computed absorption takes the elastic and absorptive factors of the thermal-diffuse tables for a
// B within them; outside them (B above 2 Å² or too small to matter) the specimen's own elastic
// factor is used and the absorptive part is 0.
TEST(SpecimenPotential, ComputedAbsorptionFromTheThermalDiffuseFactors) {
  struct Case {
    int z;
    float b;
    bool thermalDiffuse;  // the tables' factors are used
  };
  const double kV = CurrentMicroscope().mVoltage;
  for (const Case c : {Case{14, 0.5f, true}, {14, 2.5f, false}, {14, 0.0f, false}, {79, 0.5f, true}}) {
    TCapturedMessages captured;
    TCrystal crystal;
    MakeP1(crystal, 4, 4, 4, 90, 90, 90, {MakeAtom(c.z, 0, 0, 0, c.b)});
    TSpecimen specimen(&crystal, TQuorvalisDataRec());
    specimen.mAbsorptionType = kComputedAbsorption;
    const long n = 16;
    TArray v = CoefficientsOf(specimen, n);
    EXPECT_TRUE(captured.messages.empty());
    const double conversion = 47.874 / 64;
    for (const auto& [h, k] : {std::pair{0L, 0L}, {1L, 0L}, {2L, 1L}}) {
      const double g2 = (h * h + k * k) / 16.0, s2 = g2 / 4;
      const std::complex<double> value = Coefficient(v, h, k);
      if (c.thermalDiffuse) {
        double fr = 0, fi = 0;
        ASSERT_EQ(bloch::atom(ElementSymbol(c.z), c.b, std::sqrt(s2), kV, fr, fi), 0);
        EXPECT_NEAR(value.real(), conversion * fr, 1e-4) << c.z << " " << c.b;
        EXPECT_NEAR(value.imag(), conversion * fi, 1e-4) << c.z << " " << c.b;
        EXPECT_GT(value.imag(), 0);
      } else {
        EXPECT_NEAR(value.real(), conversion * specimen.ScatteringFactor(float(g2), 1, short(c.z), c.b), 1e-4);
        EXPECT_NEAR(value.imag(), 0, 1e-4);
      }
    }
  }
}

TEST(Specimen, SortAtomsOrdersByType) {
  TCrystal crystal;
  MakeP1(crystal, 4, 4, 4, 90, 90, 90, {MakeAtom(6, 0, 0, 0)});
  TSpecimen specimen(&crystal, TQuorvalisDataRec());
  specimen.mGeneratedAtoms.assign(4, specimen.mGeneratedAtoms[0]);
  const std::int16_t types[4] = {3, 1, 2, 1};
  for (int i = 0; i < 4; ++i) specimen.mGeneratedAtoms[i].type = types[i], specimen.mGeneratedAtoms[i].x = 0.1f * i;
  specimen.mNumAtoms = 4;
  specimen.SortAtoms();
  const std::int16_t sortedTypes[4] = {1, 1, 2, 3};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(specimen.mGeneratedAtoms[i].type, sortedTypes[i]);
  EXPECT_FLOAT_EQ(specimen.mGeneratedAtoms[3].x, 0.0f);  // the type-3 atom moved last
}

TEST(SpecimenPotential, AbsorptionKinds) {
  TCapturedMessages captured;
  TCrystal crystal;
  MakeSilicon(crystal, 0.5f);
  TSpecimen specimen(&crystal, RecordAlong(1, 1, 0));
  const long n = 32;
  const TArray elastic = CoefficientsOf(specimen, n);
  auto at = [](const TArray& a, long h, long k) {
    const long w = a.mWidth, ht = a.mHeight;
    TArray& m = const_cast<TArray&>(a);
    return std::complex<double>(*m.GetRealHK((h % w + w) % w, (k % ht + ht) % ht),
                                *m.GetImagHK((h % w + w) % w, (k % ht + ht) % ht));
  };
  // A centrosymmetric parent without absorption: imaginary parts dropped (transform noise only).
  for (long h = -4; h <= 4; ++h)
    for (long k = -4; k <= 4; ++k) EXPECT_LT(std::abs(at(elastic, h, k).imag()), 1e-4) << h << " " << k;

  specimen.mAbsorptionType = kProportionalAbsorption;
  specimen.mAbsorptionPercent = 10;
  const TArray proportional = CoefficientsOf(specimen, n);
  for (long h = -4; h <= 4; ++h)
    for (long k = -4; k <= 4; ++k) {
      const auto e = at(elastic, h, k), v = at(proportional, h, k);
      EXPECT_NEAR(v.real(), e.real(), 1e-4);
      EXPECT_NEAR(v.imag(), 0.1 * e.real(), 1e-4) << h << " " << k;
    }
  ASSERT_FALSE(specimen.mStructureFactors.empty());
  EXPECT_NEAR(specimen.mStructureFactors[0].mPhonon, 0.1 * specimen.mStructureFactors[0].mElastic, 1e-4);

  // The inelastic term adds to the zero beam alone.
  specimen.mInelasticAbsorption = true;
  const TArray inelastic = CoefficientsOf(specimen, n);
  EXPECT_GT(at(inelastic, 0, 0).imag(), at(proportional, 0, 0).imag() + 1e-3);
  EXPECT_NEAR(specimen.mStructureFactors[0].mInelastic, at(inelastic, 0, 0).imag() - at(proportional, 0, 0).imag(),
              1e-3);
  for (const auto& [h, k] : {std::pair{1L, 1L}, {0L, 2L}, {4L, 0L}})
    EXPECT_NEAR(at(inelastic, h, k).imag(), at(proportional, h, k).imag(), 1e-4);
  // It depends on the current microscope's voltage: the slower electrons of 100 kV scatter more.
  TMicroscope slow;
  ASSERT_TRUE(slow.SetVoltage(100));
  const TMicroscope* previous = InstallCurrentMicroscope(&slow);
  const TArray slower = CoefficientsOf(specimen, n);
  InstallCurrentMicroscope(previous);
  EXPECT_GT(at(slower, 0, 0).imag(), at(inelastic, 0, 0).imag() + 1e-3);

  // Computed absorption, with nothing said: the elastic part within 2 % of the specimen's own
  // factors, and thermal-diffuse absorption of a few tenths of a percent to a few percent of it
  // on every beam that scatters.
  specimen.mInelasticAbsorption = false;
  specimen.mAbsorptionType = kComputedAbsorption;
  captured.messages.clear();
  const TArray computed = CoefficientsOf(specimen, n);
  EXPECT_TRUE(captured.messages.empty());
  for (long h = -4; h <= 4; ++h)
    for (long k = -4; k <= 4; ++k) {
      const auto e = at(elastic, h, k), v = at(computed, h, k);
      EXPECT_NEAR(v.real(), e.real(), 0.02 * std::abs(at(elastic, 0, 0).real())) << h << " " << k;
      if (std::abs(e.real()) < 0.05 * std::abs(at(elastic, 0, 0).real())) continue;
      EXPECT_GT(v.imag() / v.real(), 0.001) << h << " " << k;
      EXPECT_LT(v.imag() / v.real(), 0.05) << h << " " << k;
    }
}

}  // namespace
