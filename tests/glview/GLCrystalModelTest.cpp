// The view crystal as a model: construction from records and cell edges, face images, scale,
// bond rules against known bond lengths, and the bonds of the view atoms.

#include <gtest/gtest.h>

#include <numbers>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/UserMessages.h"
#include "tests/support/TestSupport.h"
#include "crystal/CifStructureReader.h"
#include "crystal/CifWriter.h"
#include "crystal/ElementData.h"
#include "crystal/TStructureRecord.h"
#include "glview/CrystalOpenGL.h"
#include "glview/TGLCrystal.h"
#include "platform/ui/ModalQuestions.h"

namespace {

TAtom ModelAtom(int z, float x, float y, float z3, float b = 0.5f) {
  TAtom a;
  a.SetElement(z);
  a.atomicNumber = static_cast<std::int16_t>(z);
  a.x = x, a.y = y, a.z = z3;
  a.debyeWaller = b;
  return a;
}

std::array<char, kSymopTextSize> Op(const char* text) {
  std::array<char, kSymopTextSize> t{};
  std::strncpy(t.data(), text, t.size() - 1);
  return t;
}

// Alpha quartz, P3₂21 (154), a = 4.913, c = 5.405 Å: Si on 3a, O on 6c (site multiplicities
// and the Si–O distance of 1.613 Å as gemmi gives them for these positions).
TStructureRecord Quartz() {
  TStructureRecord r;
  r.spaceGroup = 154;
  r.a = r.b = 4.913f;
  r.c = 5.405f;
  r.gamma = 120;
  r.atoms = {ModelAtom(14, 0.4697f, 0, 2.0f / 3), ModelAtom(8, 0.4135f, 0.2669f, 0.2142f)};
  r.numBasisAtoms = 2;
  for (const char* op : {"x,y,z", "-y,x-y,z+2/3", "-x+y,-x,z+1/3", "y,x,-z", "x-y,-y,-z+1/3", "-x,-x+y,-z+2/3"})
    r.symopTexts.push_back(Op(op));
  r.numSymops = 6;
  return r;
}

// The eight atoms of rock salt (a = 5.64 Å) and of silicon (a = 5.431 Å) in P1.
TStructureRecord Cubic8(int z1, int z2, float a, bool diamond) {
  std::vector<TAtom> atoms;
  const float fcc[4][3] = {{0, 0, 0}, {0.5f, 0.5f, 0}, {0.5f, 0, 0.5f}, {0, 0.5f, 0.5f}};
  for (const auto& p : fcc) atoms.push_back(ModelAtom(z1, p[0], p[1], p[2]));
  for (const auto& p : fcc)
    atoms.push_back(diamond ? ModelAtom(z2, p[0] + 0.25f, p[1] + 0.25f, p[2] + 0.25f)
                            : ModelAtom(z2, std::fmod(p[0] + 0.5f, 1.0f), p[1], p[2]));
  TStructureRecord r = P1Record(atoms);
  r.a = r.b = r.c = a;
  return r;
}

class GLCrystalModel : public ::testing::Test {
protected:
  void SetUp() override {
    LoadAtomDataFile();
    mResponder = platform::InstallModalResponder([](const platform::TModalQuestion&) {
      platform::TModalAnswer a;
      a.button = 1;
      a.command = platform::FourChar("ok  ");
      return a;
    });
  }
  void TearDown() override {
    platform::InstallModalResponder(mResponder);
  }
  static float RuleLength(TGLCrystal& c, int z1, int z2) {
    for (long r = 0; r < c.mBondList.GetNumberOfBonds(); ++r) {
      const TBondData* b = c.mBondList.GetBond(r);
      if ((b->atomicNumber1 == z1 && b->atomicNumber2 == z2) || (b->atomicNumber1 == z2 && b->atomicNumber2 == z1))
        return b->minLength;
    }
    return -1;
  }
  qrvs::test_support::CapturedMessages mCaptured;
  std::vector<std::string>& mMessages = mCaptured.messages;
  std::string& mReports = mCaptured.reported;
  platform::ModalResponder mResponder;
};

}  // namespace

TEST_F(GLCrystalModel, RecordsExpandToTheirCells) {
  auto quartz = TGLCrystal::FromRecord(Quartz());
  ASSERT_TRUE(quartz);
  int si = 0, o = 0;
  for (int i = 0; i < quartz->mNumCellAtoms; ++i) (quartz->mGeneratedAtoms[static_cast<std::size_t>(i)].atomicNumber == 14 ? si : o)++;
  EXPECT_EQ(si, 3);
  EXPECT_EQ(o, 6);
  EXPECT_EQ(quartz->GetObjectType(), TGLCrystal::kGLCrystalType);
  EXPECT_EQ(quartz->GetObjectInfoText(), "Crystal  Zone = [0,0,1]");
  EXPECT_EQ(quartz->mViewWidth, 640);
  for (const bool diamond : {false, true}) {
    auto c = TGLCrystal::FromRecord(Cubic8(diamond ? 14 : 11, diamond ? 14 : 17, diamond ? 5.431f : 5.64f, diamond));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->mNumCellAtoms, 8);
  }
}

// Bond lengths of the rules, from the basis with minimum-image distances: quartz Si–O 1.61 Å,
// rock salt 2.82 Å, silicon 2.352 Å (a√3/4), and a pair that meets only across a cell face.
TEST_F(GLCrystalModel, BondRulesHaveThePublishedLengths) {
  auto quartz = TGLCrystal::FromRecord(Quartz());
  quartz->CreateBonds();
  EXPECT_NEAR(RuleLength(*quartz, 14, 8), 1.613, 0.003);
  auto salt = TGLCrystal::FromRecord(Cubic8(11, 17, 5.64f, false));
  salt->CreateBonds();
  EXPECT_NEAR(RuleLength(*salt, 11, 17), 2.82, 0.005);
  auto silicon = TGLCrystal::FromRecord(Cubic8(14, 14, 5.431f, true));
  EXPECT_NEAR(silicon->mMinDistance, 2.352, 0.002);
  silicon->CreateBonds();
  EXPECT_NEAR(RuleLength(*silicon, 14, 14), 2.352, 0.002);
  TGLCrystal faces(5, 5, 5, {ModelAtom(6, 0.05f, 0.5f, 0.5f), ModelAtom(8, 0.95f, 0.5f, 0.5f)});
  EXPECT_NEAR(faces.mMinDistance, 0.5, 1e-4);
  faces.CreateBonds();
  EXPECT_NEAR(RuleLength(faces, 6, 8), 0.5, 1e-4);
}

// The rules' clustering and cut-off, case by case.
TEST_F(GLCrystalModel, BondRuleCases) {
  struct Case {
    std::vector<TAtom> atoms;
    float minDistance;
    int rules;
    bool firstDrawn;
  };
  // Positions along a [Å] in a 20 Å cube.
  auto at = [](int z, float x) { return ModelAtom(z, x / 20, 0, 0); };
  const Case cases[] = {
      // One pair 1.9 Å apart: one rule, drawn as the only one.
      {{at(14, 0), at(79, 1.9f)}, 1.9f, 1, true},
      // 2.00 and 2.03 Å for the same pair: one rule; 2.00 and 2.10: two.
      {{at(14, 0), at(8, 2.0f), at(8, -2.03f)}, 2.0f, 1, true},
      {{at(14, 0), at(8, 2.0f), at(8, -2.1f)}, 2.0f, 2, true},
      // 5.9 Å is within the cut-off 1.2 × 5 but not 3.2.
      {{at(14, 0), at(8, 5.9f)}, 5.0f, 1, true},
      {{at(14, 0), at(8, 5.9f)}, 3.0f, 0, false},
  };
  for (const Case& c : cases) {
    TGLCrystal crystal(20, 20, 20, c.atoms);
    crystal.mMinDistance = c.minDistance;
    crystal.CreateBonds();
    EXPECT_EQ(crystal.mBondList.GetNumberOfBonds(), c.rules) << c.atoms.size() << " " << c.minDistance;
    if (c.rules > 0) {
      EXPECT_EQ(crystal.mBondList.GetBond(0)->draw, c.firstDrawn);
    }
  }
}

// Rules made as (Si, O) and (O, O) are grouped under O, the element of their second ends, longest
// first, O first in each; the search is logged once, however often it is asked for.
TEST_F(GLCrystalModel, RulesAreGroupedByElement) {
  TGLCrystal c(20, 20, 20, {ModelAtom(14, 0, 0, 0), ModelAtom(8, 0.08f, 0, 0), ModelAtom(8, 0.08f, 0.12f, 0)});
  c.mMinDistance = 1.6f;
  c.CreateBonds();
  ASSERT_EQ(c.mBondList.GetNumberOfBonds(), 3);  // Si–O 1.6, Si–O 2.88, O–O 2.4
  for (long r = 0; r < 3; ++r) EXPECT_EQ(c.mBondList.GetBond(r)->atomicNumber1, 8);
  EXPECT_GE(c.mBondList.GetBond(0)->maxLength, c.mBondList.GetBond(1)->maxLength);
  EXPECT_GE(c.mBondList.GetBond(1)->maxLength, c.mBondList.GetBond(2)->maxLength);
  TGLCrystal single(4, 4, 4, {ModelAtom(29, 0, 0, 0)});
  mReports.clear();
  for (int i = 0; i < 3; ++i) single.CreateBonds();
  EXPECT_EQ(single.mBondList.GetNumberOfBonds(), 0);
  std::size_t count = 0;
  for (std::size_t at = mReports.find("Bond Data:"); at != std::string::npos; at = mReports.find("Bond Data:", at + 1))
    ++count;
  EXPECT_EQ(count, 1u);
}

// The bonds of the view atoms, found with a cell list, are the pairs a search of every pair finds.
TEST_F(GLCrystalModel, ViewBondsAreThoseOfEveryPair) {
  auto quartz = TGLCrystal::FromRecord(Quartz());
  quartz->mCellsU = quartz->mCellsV = quartz->mCellsW = 2;
  quartz->Update();
  quartz->CreateBonds();
  const std::size_t found = quartz->Bonds().size();
  std::size_t expected = 0;
  const TMatrix& t = quartz->mTMatrix;
  for (int i = 0; i < quartz->mNumScreenAtoms; ++i)
    for (int j = i + 1; j < quartz->mNumScreenAtoms; ++j) {
      const SAtom& a = quartz->mScreenAtoms[static_cast<std::size_t>(i)];
      const SAtom& b = quartz->mScreenAtoms[static_cast<std::size_t>(j)];
      float c[3];
      for (int k = 0; k < 3; ++k) c[k] = (a.x - b.x) * t.m[0][k] + (a.y - b.y) * t.m[1][k] + (a.z - b.z) * t.m[2][k];
      const float d = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
      for (long r = 0; r < quartz->mBondList.GetNumberOfBonds(); ++r) {
        const TBondData* rule = quartz->mBondList.GetBond(r);
        const bool pair = (rule->atomicNumber1 == a.atomicNumber && rule->atomicNumber2 == b.atomicNumber) ||
                          (rule->atomicNumber1 == b.atomicNumber && rule->atomicNumber2 == a.atomicNumber);
        if (pair && d >= 0.98f * rule->minLength && d <= 1.02f * rule->maxLength) {
          if (rule->draw) ++expected;
          break;
        }
      }
    }
  EXPECT_GT(found, 20u);
  EXPECT_EQ(found, expected);
  // Turning the view keeps the bonds (the same block positions).
  quartz->Rotate(10, 5, false);
  EXPECT_EQ(quartz->Bonds().size(), found);
}

TEST_F(GLCrystalModel, DuplicateSitesAlertOnce) {
  TStructureRecord r = P1Record({ModelAtom(14, 0.1f, 0.1f, 0.1f), ModelAtom(14, 0.1f, 0.1f, 0.1f), ModelAtom(8, 0.1f, 0.1f, 0.1f)});
  auto c = TGLCrystal::FromRecord(r);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->mNumCellAtoms, 2);  // the second Si dropped, the O of the mixed site kept
  ASSERT_FALSE(mMessages.empty());
  EXPECT_NE(mMessages.back().find("total of 1 duplicate"), std::string::npos);
  std::vector<TAtom> many;
  for (int i = 0; i < 1001; ++i) many.push_back(ModelAtom(14, 0.5f, 0.5f, 0.5f));
  mMessages.clear();
  c = TGLCrystal::FromRecord(P1Record(many));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->mNumCellAtoms, 1001);
  EXPECT_TRUE(mMessages.empty());
}

TEST_F(GLCrystalModel, BadRecordsAreRefused) {
  TStructureRecord r = P1Record({ModelAtom(14, 0, 0, 0)});
  r.atoms[0] = ModelAtom(95, 0, 0, 0);
  EXPECT_FALSE(TGLCrystal::FromRecord(r));
  ASSERT_FALSE(mMessages.empty());
  EXPECT_NE(mMessages.back().find("95"), std::string::npos);
  TStructureRecord ops = P1Record({ModelAtom(14, 0, 0, 0)});
  ops.symopTexts.assign(193, Op("x,y,z"));
  ops.numSymops = 193;
  mMessages.clear();
  EXPECT_FALSE(TGLCrystal::FromRecord(ops));
  EXPECT_FALSE(mMessages.empty());
}

TEST_F(GLCrystalModel, CellEdgesAndFaceImages) {
  TGLCrystal cube(4, 4, 4, {ModelAtom(29, 0, 0, 0)});
  EXPECT_NEAR(cube.mAlpha * 180 / std::numbers::pi, 90, 1e-4);
  EXPECT_NEAR(cube.mGamma * 180 / std::numbers::pi, 90, 1e-4);
  EXPECT_EQ(cube.mSpaceGroup, 1);
  EXPECT_EQ(cube.mNumScreenAtoms, 1);  // no face images from cell edges
  EXPECT_NEAR(1 / cube.mAngstromPerPixel, 72, 1e-3);  // min(640, 480) · 0.6 / 4
  cube.SetShowFaceImages(true);
  cube.CreateUnitCellViewAtoms();
  EXPECT_EQ(cube.mNumScreenAtoms, 8);
  TGLCrystal half(4, 4, 4, {ModelAtom(29, 0.5f, 0, 0.5f)});
  half.SetShowFaceImages(true);
  half.mCellsU = half.mCellsV = half.mCellsW = 2;
  ASSERT_TRUE(half.CreateView(2, 2, 2));
  half.CreateUnitCellViewAtoms();
  EXPECT_EQ(half.mNumScreenAtoms, 12);
  EXPECT_EQ(half.mScreenAtoms.size(), 16u);
  float x, y, z;
  TGLCrystal block(4, 5, 6, {ModelAtom(29, 0, 0, 0)});
  block.mCellsU = 2, block.mCellsW = 3;
  block.GetDisplayDimensions(x, y, z);
  EXPECT_FLOAT_EQ(x, 8);
  EXPECT_FLOAT_EQ(y, 5);
  EXPECT_FLOAT_EQ(z, 18);
}

TEST_F(GLCrystalModel, CopyKeepsRulesAndReturnsToBallAndStick) {
  auto salt = TGLCrystal::FromRecord(Cubic8(11, 17, 5.64f, false));
  salt->CreateBonds();
  salt->mDisplayStyle = TGLCrystal::kWireframe;
  std::unique_ptr<TGLCrystal> copy(salt->Copy());
  EXPECT_EQ(copy->mBondList.GetNumberOfBonds(), salt->mBondList.GetNumberOfBonds());
  EXPECT_EQ(copy->mDisplayStyle, TGLCrystal::kBallAndStick);
  TGLCrystal fromCrystal(*static_cast<TCrystal*>(salt.get()));
  EXPECT_EQ(fromCrystal.mBondList.GetNumberOfBonds(), 0);
}

// The view's CIF form: the lines of the quartz example.
TEST_F(GLCrystalModel, CifExportLines) {
  TStructureRecord r = P1Record({ModelAtom(14, 0.47f, 0, 0)});
  r.spaceGroup = 154;
  r.a = 4.913f;
  TGLCrystal c(r);
  std::strcpy(c.mTitle.data(), "quartz");
  const std::string text = ViewCifFileText(c);
  for (const char* line : {"data_quartz\n\n", "_cell_length_a\t4.9130\n", "_cell_angle_alpha\t90.00\n",
                           "_symmetry_Int_Tables_number\t154\n\n", "1  'x,y,z'\n",
                           "loop_\n_atom_site_label\n_atom_site_type_symbol\n",
                           "1  Si  0.470000  0.000000  0.000000  0.006333  Uiso  1.00\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  EXPECT_EQ(text.find("entry"), std::string::npos);
}

// The view's CIF file reads back through the CIF structure reader: cell, group, atoms, B from U.
TEST_F(GLCrystalModel, CifExportReadsBack) {
  auto quartz = TGLCrystal::FromRecord(Quartz());
  ASSERT_TRUE(quartz);
  std::strcpy(quartz->mTitle.data(), "quartz");
  const auto file = std::filesystem::temp_directory_path() / ("glview_quartz_view_" + std::to_string(getpid()) + ".cif");
  ASSERT_TRUE(WriteViewCifFile(*quartz, file));
  const auto read = ReadFromCIFFile(file);
  std::filesystem::remove(file);
  ASSERT_TRUE(read) << (mMessages.empty() ? "" : mMessages.back());
  EXPECT_NEAR(read->mA, 4.913, 1e-4);
  EXPECT_NEAR(read->mC, 5.405, 1e-4);
  EXPECT_NEAR(read->mGamma * 180 / std::numbers::pi, 120, 1e-3);
  EXPECT_EQ(read->mSpaceGroup, 154);
  ASSERT_EQ(read->mNumBasisAtoms, 2);
  EXPECT_NEAR(read->mBasisAtoms[0].debyeWaller, 0.5, 0.001);  // U 0.006333 Å² · 8π²
  EXPECT_EQ(read->mNumCellAtoms, 9);
}

// The halves of a bond between a 1.0 Å and a 0.5 Å ball 3 Å apart meet 1.75 Å from the larger.
TEST(GLCrystalBonds, HalvesMeetInTheMiddleOfTheGap) {
  const TVector m = BondMeetingPoint(TVector(1, 2, 3, 0), TVector(1, 2, 6, 0), 1.0f, 0.5f);
  EXPECT_NEAR(m.z, 4.75, 1e-6);
  EXPECT_NEAR(m.x, 1, 1e-6);
}
