// Slicing a specimen's repeating cell into structure files: the slice boundaries 0.001 Å below
// the multiples of t, the top of the cell wrapped to slice 0, and GaAs [110] cut into two and
// three files that hold every atom of the cell once and read back.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "tests/multislice/SimulationTestSupport.h"
#include "crystal/TCrystal.h"
#include "specimen/TMicroscope.h"
#include "specimen/TQuorvalisDataRec.h"
#include "specimen/TSpecimen.h"
#include "document/SliceFiles.h"
#include "document/StructureFile.h"
#include "tests/crystal/CrystalTestSupport.h"

namespace {

std::unique_ptr<TCrystal> CrystalOf(float a, float c, int group, const std::vector<TAtom>& basis) {
  auto crystal = std::make_unique<TCrystal>();
  SetCell(*crystal, a, a, c, 90, 90, 90);
  SetOperators(*crystal, ReferenceGroup(group).operators);
  SetBasis(*crystal, basis);
  crystal->SetAtomTypes();
  EXPECT_TRUE(crystal->ApplySymmops());
  return crystal;
}

TEST(SliceFiles, BoundariesLieAMilliangstromBelowTheMultiplesOfT) {
  // A 4 Å cell along [001] in two slices of 2 Å.
  const float c = 4;
  auto crystal = CrystalOf(3, c, 1,
                           {MakeAtom(6, 0.1f, 0.1f, 0), MakeAtom(7, 0.2f, 0.2f, (2 - 0.0005f) / c),
                            MakeAtom(8, 0.3f, 0.3f, (2 - 0.0015f) / c), MakeAtom(14, 0.4f, 0.4f, (4 - 0.0005f) / c)});
  TSpecimen cell(crystal.get(), TVector(0, 0, 1, 0));
  ASSERT_FLOAT_EQ(cell.mC, 4);
  const auto slices = SliceCellAtoms(cell, 2);
  ASSERT_EQ(slices.size(), 2u);
  std::vector<int> lower, upper;
  for (const TAtom& a : slices[0]) lower.push_back(a.atomicNumber);
  for (const TAtom& a : slices[1]) upper.push_back(a.atomicNumber);
  std::sort(lower.begin(), lower.end());
  // 0 and 1.9985 Å in slice 0, and 3.9995 Å, the same atom as one at −0.0005 Å, too;
  // 1.9995 Å in slice 1.
  EXPECT_EQ(lower, (std::vector<int>{6, 8, 14}));
  EXPECT_EQ(upper, (std::vector<int>{7}));
  for (const TAtom& a : slices[0]) {
    const double expected = a.atomicNumber == 6 ? 0.001 / 2 : a.atomicNumber == 8 ? (1.9985 + 0.001) / 2 : 0.0005 / 2;
    EXPECT_NEAR(a.z, expected, 2e-6) << a.atomicNumber;
  }
  EXPECT_NEAR(slices[1][0].z, (1.9995 - 1.999) / 2, 2e-6);
}

// GaAs (F-43m, a = 5.6533 Å; Ga at 0 0 0, As at 1/4 1/4 1/4) along [110]: the repeat of the
// conventional cell's [110] is a√2 = 7.9950 Å.
TEST(SliceFiles, GalliumArsenide110InTwoAndThreeFiles) {
  auto crystal = CrystalOf(5.6533f, 5.6533f, 216, {MakeAtom(31, 0, 0, 0), MakeAtom(33, 0.25f, 0.25f, 0.25f)});
  TSpecimen specimen(crystal.get(), TVector(1, 1, 0, 0));
  ASSERT_NEAR(specimen.mC, 5.6533 * std::sqrt(2.0), 1e-3);
  const long cellAtoms = specimen.mNumAtoms;
  ASSERT_GT(cellAtoms, 0);
  TQuorvalisDataRec record;
  record.mVoltage = 200;
  TMicroscope microscope(record);
  for (const int n : {2, 3}) {
    SCOPED_TRACE(n);
    TTemporaryFolder folder;
    TSimulationMessages captured;
    TSliceFileRequest request;
    request.folder = folder.Path();
    request.baseName = "GaAs";
    request.slices = n;
    request.endThickness = 50;
    ASSERT_TRUE(WriteSliceFiles(specimen, TVector(1, 1, 0, 0), microscope, request));
    long atoms = 0, gallium = 0;
    int written = 0;
    for (int i = 0; i < n; ++i) {
      const auto file = folder / ("GaAs_" + std::to_string(i) + ".at");
      if (!std::filesystem::exists(file)) continue;
      ++written;
      std::ifstream in(file);
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      TQuorvalisDataRec read;
      ASSERT_TRUE(ReadStructureFileText(text, read)) << captured.messages.back();
      EXPECT_EQ(read.mStructure.spaceGroup, 1);
      EXPECT_NEAR(read.mStructure.c, specimen.mC / n, 1e-4);
      EXPECT_FLOAT_EQ(read.mThicknessEnd, 50);
      for (const TAtom& a : read.mStructure.atoms) {
        EXPECT_GE(a.z, 0);
        EXPECT_LT(a.z, 1);
        if (a.atomicNumber == 31) ++gallium;
      }
      atoms += long(read.mStructure.atoms.size());
    }
    // Every atom of the cell in exactly one file; an empty slice is said and not written.
    EXPECT_EQ(atoms, cellAtoms);
    EXPECT_EQ(gallium * 2, cellAtoms);
    EXPECT_EQ(long(captured.messages.size()), n - written);
    for (const std::string& m : captured.messages) EXPECT_NE(m.find("holds no atoms"), std::string::npos) << m;
  }
}

}  // namespace
