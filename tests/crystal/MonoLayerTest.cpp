// The mono-layer box: its edges along a cell edge and along cubic [110], given and trimmed
// bounds, atoms outside a trimmed box left out, face atoms kept once, the right-angled cell,
// rotations about the box centre and the reset of the bounds.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "crystal/TCrystal.h"
#include "specimen/TQuorvalisDataRec.h"
#include "specimen/SpecimenUserHooks.h"
#include "crystal/StructureFileReaders.h"
#include "specimen/TMicroscope.h"
#include "specimen/TSpecimen.h"
#include <filesystem>
#include <fstream>
#include <sstream>
#include "tests/crystal/CrystalTestSupport.h"

namespace {

TQuorvalisDataRec MonoLayerRecord(float u, float v, float w) {
  TQuorvalisDataRec record;
  record.mZoneAxis = record.mZoneAxis3 = TVector(u, v, w, 0);
  record.mMonoLayer = 1;
  return record;
}

void MakeMonoLayerCrystal(TCrystal& crystal, float a, float b, float c, const std::vector<TAtom>& atoms) {
  SetCell(crystal, a, b, c, 90, 90, 90);
  SetBasis(crystal, atoms);
  crystal.SetAtomTypes();
  ASSERT_TRUE(crystal.ApplySymmops());
}

bool AllInsideTheBox(const TSpecimen& s) {
  for (int i = 0; i < s.mNumAtoms; ++i) {
    const TAtom& a = s.mGeneratedAtoms[std::size_t(i)];
    for (float v : {a.x, a.y, a.z})
      if (!(v >= 0 && v < 1)) return false;
  }
  return true;
}

TEST(MonoLayer, BoxAlongACellEdgeIsTheCell) {
  TCapturedMessages captured;
  TCrystal crystal;
  // Atoms on a corner, an edge, a face and inside: each kept once in the periodic box.
  MakeMonoLayerCrystal(crystal, 4, 5, 6,
                       {MakeAtom(29, 0, 0, 0), MakeAtom(8, 0.5f, 0, 0), MakeAtom(8, 0.5f, 0.5f, 0), MakeAtom(6, 0.3f, 0.6f, 0.7f)});
  TSpecimen mono(&crystal, MonoLayerRecord(0, 0, 1));
  EXPECT_NEAR(mono.mA * mono.mB, 20, 1e-4);
  EXPECT_NEAR(std::max(mono.mA, mono.mB), 5, 1e-4);
  EXPECT_NEAR(mono.mC, 6, 1e-4);
  EXPECT_EQ(mono.mCellAtomCount, 4);
  EXPECT_TRUE(AllInsideTheBox(mono));
  EXPECT_NEAR(mono.mVolume, 120, 1e-3);
  EXPECT_NEAR(mono.mRecipVolume, 1 / 120.0, 1e-7);
  EXPECT_NEAR(mono.mCosRecipGamma, 0, 1e-7);
  EXPECT_NEAR(mono.mRecipC, 1 / 6.0, 1e-6);
  EXPECT_EQ(mono.mThickness, TVector(mono.mC, mono.mC, 0, 0));
  EXPECT_TRUE(captured.messages.empty());
}

TEST(MonoLayer, CubicAlong110AndTrimmedOrGivenBounds) {
  TCapturedMessages captured;
  TCrystal crystal;
  const float a = 4;
  MakeMonoLayerCrystal(crystal, a, a, a, {MakeAtom(29, 0, 0, 0), MakeAtom(29, 0.5f, 0.5f, 0.5f)});
  TSpecimen mono(&crystal, MonoLayerRecord(1, 1, 0));
  const float root2 = std::sqrt(2.0f);
  EXPECT_NEAR(mono.mC, a * root2, 1e-4);
  EXPECT_NEAR(std::min(mono.mA, mono.mB), a, 1e-4);
  EXPECT_NEAR(std::max(mono.mA, mono.mB), a * root2, 1e-4);
  EXPECT_TRUE(AllInsideTheBox(mono));
  float w, h, d;
  mono.CalculateMonoLayerDimensions(TVector(1, 1, 0, 0), w, h, d, false);
  EXPECT_NEAR(w * h * d, a * a * a * 2, 1e-3);
  const int full = mono.mCellAtomCount;

  // Half the extent about the centre on every axis: fewer atoms, all inside.
  for (int i = 0; i < 3; ++i) mono.mMonoLayerBounds.m[i][1] = mono.mMonoLayerBounds.m[i][2] = 0.25f;
  mono.mCustomBoundsSize = false;
  ASSERT_TRUE(mono.DefineMonoLayer());
  EXPECT_NEAR(mono.mC, a * root2 / 2, 1e-4);
  EXPECT_LT(mono.mCellAtomCount, full);
  EXPECT_GT(mono.mCellAtomCount, 0);
  EXPECT_TRUE(AllInsideTheBox(mono));
  mono.ResetMonoLayerBounds();
  EXPECT_EQ(mono.mMonoLayerBounds.m[2][2], 0.5f);

  // Given sizes: the dimensions report them and rewrite the fractions; the box has them.
  mono.mCustomBoundsSize = true;
  mono.mBoundsSize = {10, 11, 12};
  mono.CalculateMonoLayerDimensions(TVector(1, 1, 0, 0), w, h, d, true);
  EXPECT_EQ(w, 10.0f);
  EXPECT_EQ(d, 12.0f);
  EXPECT_NEAR(mono.mMonoLayerBounds.m[2][1], 12 / (2 * a * root2), 1e-4);
  ASSERT_TRUE(mono.DefineMonoLayer());
  EXPECT_NEAR(mono.mA, 10, 1e-4);
  EXPECT_NEAR(mono.mC, 12, 1e-4);
  EXPECT_EQ(mono.mBoundsSize[1], 11.0f);
  EXPECT_TRUE(AllInsideTheBox(mono));
  mono.mMonoLayerBounds.m[0][1] = 0.1f;
  mono.ResetMonoLayerBounds();
  EXPECT_EQ(mono.mMonoLayerBounds.m[0][1], 0.1f) << "given sizes keep their fractions";

  // A box without volume is refused.
  mono.mBoundsSize = {0, 11, 12};
  EXPECT_FALSE(mono.DefineMonoLayer());
  EXPECT_FALSE(captured.messages.empty());
}

TEST(MonoLayer, RotationsTurnAboutTheBoxCentre) {
  TCapturedMessages captured;
  TCrystal crystal;
  MakeMonoLayerCrystal(crystal, 4, 4, 3, {MakeAtom(29, 0.1f, 0.2f, 0.3f), MakeAtom(8, 0.7f, 0.4f, 0.9f)});
  TSpecimen mono(&crystal, MonoLayerRecord(0, 0, 1));
  ASSERT_EQ(mono.mNumAtoms, 2);
  const std::vector<TAtom> before(mono.mGeneratedAtoms.begin(), mono.mGeneratedAtoms.begin() + 2);
  mono.RotateMonoLayer(0, TypeRotAxis::kYAxis);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(mono.mGeneratedAtoms[std::size_t(i)].x, before[std::size_t(i)].x);
  // A quarter turn about z: (x, y) -> (0.5 + (y - 0.5), 0.5 - (x - 0.5)) in a square box.
  mono.RotateMonoLayer(90, TypeRotAxis::kZAxis);
  for (int i = 0; i < 2; ++i) {
    const TAtom& p = before[std::size_t(i)];
    const TAtom& q = mono.mGeneratedAtoms[std::size_t(i)];
    EXPECT_NEAR(q.x, p.y, 1e-5);
    EXPECT_NEAR(q.y, 1 - p.x, 1e-5);
    EXPECT_NEAR(q.z, p.z, 1e-6);
  }
}

TEST(MonoLayer, ExportReadsBackAsAP1StructureAlong001) {
  TCapturedMessages captured;
  TCrystal crystal;
  MakeMonoLayerCrystal(crystal, 4, 4, 4, {MakeAtom(29, 0, 0, 0), MakeAtom(8, 0.5f, 0.5f, 0.5f)});
  TSpecimen mono(&crystal, MonoLayerRecord(1, 1, 0));
  TMicroscope microscope;
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "qrvs_mono_layer_export";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const auto file = folder / "box.at";
  {
    std::ofstream busy(file);
    busy << std::string(5000, 'x');  // a longer old file is replaced, not overwritten in part
  }
  ASSERT_TRUE(mono.ExportMonoLayer(file, microscope, true));
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str().find('x' + std::string(10, 'x')), std::string::npos);
  EXPECT_EQ(text.str().rfind("Quorvalis Structure File\n1\n", 0), 0u);
  EXPECT_NE(text.str().find("\nx,y,z\n1\n"), std::string::npos);
  EXPECT_NE(text.str().find("\n1 0.500000 0.500000 0.500000 0.500000 0.500000 0.500000 0.500000 0.500000 0.500000\n"),
            std::string::npos);
  const auto read = ReadFromStructFile(file);
  ASSERT_TRUE(read);
  EXPECT_NEAR(read->mA, mono.mA, 1e-4);
  EXPECT_NEAR(read->mC, mono.mC, 1e-4);
  EXPECT_NEAR(read->mGamma, std::acos(0.0), 1e-5);
  EXPECT_EQ(read->mNumAtoms, mono.mNumAtoms);
  // A file that cannot be written is said, not passed over.
  EXPECT_FALSE(mono.ExportMonoLayer(folder / "missing" / "box.at", microscope, true));
  EXPECT_FALSE(captured.messages.empty());
  std::filesystem::remove_all(folder);
}

TEST(MonoLayer, BoundsCommandRebuildsTheBoxWhenConfirmed) {
  TCapturedMessages captured;
  TCrystal crystal;
  MakeMonoLayerCrystal(crystal, 4, 4, 4, {MakeAtom(29, 0, 0, 0), MakeAtom(8, 0.5f, 0.5f, 0.5f)});
  TSpecimen mono(&crystal, MonoLayerRecord(0, 0, 1));
  TSpecimenUserHooks hooks;
  bool confirm = false;
  hooks.changeSpecimenBounds = [&confirm](TSpecimen& s) {
    s.mMonoLayerBounds.m[2][1] = s.mMonoLayerBounds.m[2][2] = 0.25f;
    return confirm;
  };
  const TSpecimenUserHooks previous = InstallSpecimenUserHooks(hooks);
  // Confirmed: half the depth.
  confirm = true;
  EXPECT_TRUE(mono.TrimSpecimenBoundingVolume());
  EXPECT_NEAR(mono.mC, 2, 1e-4);
  // Confirmed without a change: false.
  EXPECT_FALSE(mono.TrimSpecimenBoundingVolume());
  InstallSpecimenUserHooks(previous);
  // Without a dialog nothing changes.
  EXPECT_FALSE(mono.TrimSpecimenBoundingVolume());
}

}  // namespace
