/*
 * Carries space-group operators into the frame of a specimen cell and reduces atom lists to
 * symmetry-independent ones, comparing both with reference tables and a fixture file. The fixture
 * is parsed once on first use and shared by the tests that need it. Operator lists come back as a
 * value that may be absent, so they are asserted before use, and refusals are checked through the
 * error text. The later tests feed such operators, or a bare identity, to the atom reduction and
 * to a direct mapping of a supercell's sites.
 */
#include "crystal/CompactCrystalSymmetry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/CellExpansion.h"
#include "crystal/SpaceGroup.h"
#include "tests/crystal/CrystalTestSupport.h"

namespace {

struct TFrameCase {
  int group = 0;
  TMatrix cell{1.0f};
  std::vector<TMatrix> expected;
};

// The independent entries are indexes into atoms, in the order in which IndependentAtoms is
// expected to return the kept atoms.
struct TStructureCase {
  std::string name;
  int group = 0;
  float a = 0, b = 0, c = 0;
  std::vector<TAtom> atoms;
  std::vector<int> independent;
};

struct TFixture {
  std::vector<TFrameCase> frames;
  std::vector<TStructureCase> structures;
};

// The function-local static is filled on the first call. A file that cannot be opened gives empty
// lists, which the size assertions in the tests turn into failures.
const TFixture& Fixture() {
  static const TFixture fixture = [] {
    TFixture f;
    std::ifstream file(std::string(QRVS_TEST_DATA_DIR) + "/crystal/compact_symmetry.txt");
    std::string line;
    // Each line starts with a keyword; blank lines and unknown keywords are passed over. An op
    // line belongs to the latest frame, and atom and independent lines to the latest structure, so
    // the owner has to come first in the file: back() on an empty vector is undefined.
    while (std::getline(file, line)) {
      std::istringstream in(line);
      std::string kind;
      in >> kind;
      if (kind == "frame") {
        TFrameCase c;
        in >> c.group;
        for (int r = 0; r < 3; ++r)
          for (int k = 0; k < 3; ++k) in >> c.cell.m[r][k];
        f.frames.push_back(c);
      } else if (kind == "op") {
        // Three rows of four numbers are read, rotation and translation; the last row stays 0 0 0
        // 1 from the identity.
        TMatrix m(1.0f);
        for (int r = 0; r < 3; ++r)
          for (int k = 0; k < 4; ++k) in >> m.m[r][k];
        f.frames.back().expected.push_back(m);
      } else if (kind == "structure") {
        TStructureCase s;
        in >> s.name >> s.group >> s.a >> s.b >> s.c;
        f.structures.push_back(s);
      } else if (kind == "atom") {
        int z = 0;
        float x = 0, y = 0, zz = 0;
        in >> z >> x >> y >> zz;
        f.structures.back().atoms.push_back(MakeAtom(z, x, y, zz));
      } else if (kind == "independent") {
        int i = 0;
        while (in >> i) f.structures.back().independent.push_back(i);
      }
    }
    return f;
  }();
  return fixture;
}

TMatrix Diagonal(float x, float y, float z) {
  TMatrix m(1.0f);
  m.m[0][0] = x, m.m[1][1] = y, m.m[2][2] = z;
  return m;
}

}  // namespace

TEST(CompactCrystalSymmetry, EveryGroupInTheCrystalsOwnFrameKeepsItsOperators) {
  for (int n = 1; n <= kNumSpaceGroups; ++n) {
    std::string error;
    // With the identity as specimen cell the change of frame does nothing, so the result must
    // equal the reference set of the group.
    const auto ops = SpaceGroupOperatorsInSpecimenFrame(n, false, TMatrix(1.0f), &error);
    ASSERT_TRUE(ops) << n << ": " << error;
    std::string why;
    EXPECT_TRUE(SameOperatorSet(*ops, ReferenceGroup(n).operators, &why)) << "group " << n << ": " << why;
  }
}

TEST(CompactCrystalSymmetry, RotatedFramesMatchTheFixture) {
  ASSERT_EQ(Fixture().frames.size(), 3u);
  for (const TFrameCase& c : Fixture().frames) {
    const auto& source = ReferenceGroup(c.group).operators;
    const auto ops = OperatorsInSpecimenFrame(source, c.cell);
    ASSERT_TRUE(ops);
    ASSERT_EQ(ops->size(), c.expected.size()) << c.group;
    std::string why;
    EXPECT_TRUE(SameOperatorSet(*ops, c.expected, &why)) << "group " << c.group << ": " << why;
  }
}

TEST(CompactCrystalSymmetry, OperatorCountsFromOneTo192WithDuplicatesDropped) {
  // The counts include lattice centring: 221 has 48 operators, body-centred 229 has 2 · 48 = 96
  // and face-centred 225 has 4 · 48 = 192.
  const struct {
    int group, count;
  } cases[] = {{1, 1}, {2, 2}, {75, 4}, {221, 48}, {225, 192}, {229, 96}};
  for (const auto& c : cases) {
    const auto ops = SpaceGroupOperatorsInSpecimenFrame(c.group, false, TMatrix(1.0f));
    ASSERT_TRUE(ops);
    EXPECT_EQ(int(ops->size()), c.count) << c.group;
  }
  // The same operator given twice is kept once.
  const auto& p2 = ReferenceGroup(3).operators;
  const std::vector<TMatrix> twice{p2[0], p2[1], p2[0], p2[1]};
  EXPECT_EQ(OperatorsInSpecimenFrame(twice, TMatrix(1.0f))->size(), 2u);
}

TEST(CompactCrystalSymmetry, BadInputsFailWithAMessage) {
  std::string error;
  // 0 and 231 lie just outside the valid range 1 to 230.
  EXPECT_FALSE(SpaceGroupOperatorsInSpecimenFrame(0, false, TMatrix(1.0f), &error));
  EXPECT_NE(error.find("no space group"), std::string::npos);
  EXPECT_FALSE(SpaceGroupOperatorsInSpecimenFrame(231, false, TMatrix(1.0f), &error));
  TMatrix singular(1.0f);
  // The second row becomes (1, 0, 0), equal to the first, so the determinant is zero and the
  // matrix has no inverse.
  singular.m[1][0] = 1, singular.m[1][1] = 0;  // b along a
  EXPECT_FALSE(SpaceGroupOperatorsInSpecimenFrame(221, false, singular, &error));
  EXPECT_EQ(error, "The specimen cell matrix is singular");
}

TEST(CompactCrystalSymmetry, IndependentAtomsMatchSpglib) {
  ASSERT_EQ(Fixture().structures.size(), 2u);
  for (const TStructureCase& s : Fixture().structures) {
    const auto ops = SpaceGroupOperatorsInSpecimenFrame(s.group, false, TMatrix(1.0f));
    ASSERT_TRUE(ops);
    const auto kept = IndependentAtoms(s.atoms, *ops, s.a, s.b, s.c);
    ASSERT_EQ(kept.size(), s.independent.size()) << s.name;
    // Compared position by position, so the order of the kept atoms matters as well as their
    // choice.
    for (std::size_t i = 0; i < kept.size(); ++i) {
      const TAtom& expected = s.atoms[std::size_t(s.independent[i])];
      EXPECT_EQ(kept[i].atomicNumber, expected.atomicNumber) << s.name;
      EXPECT_FLOAT_EQ(kept[i].x, expected.x) << s.name;
      EXPECT_FLOAT_EQ(kept[i].y, expected.y) << s.name;
    }
  }
}

TEST(CompactCrystalSymmetry, ASiteSplitAcrossTheCellFaceCountsOnce) {
  // P1: only the identity, so only the periodic wrap can join the two copies.
  const std::vector<TMatrix> identity{TMatrix(1.0f)};
  // The first two x values differ by 0.9998, but by 0.0002 across the face, which is about 0.001 Å
  // in a 5.43 Å cell. They merge, and the atom at 0.25 stays apart: two sites.
  const std::vector<TAtom> atoms{MakeAtom(14, 0.9999f, 0.5f, 0.5f), MakeAtom(14, 0.0001f, 0.5f, 0.5f),
                                 MakeAtom(14, 0.25f, 0.5f, 0.5f)};
  EXPECT_EQ(IndependentAtoms(atoms, identity, 5.43f, 5.43f, 5.43f).size(), 2u);
  // Different thermal parameters are never merged.
  std::vector<TAtom> differentB{MakeAtom(14, 0.1f, 0.1f, 0.1f, 0.5f), MakeAtom(14, 0.1f, 0.1f, 0.1f, 0.7f)};
  EXPECT_EQ(IndependentAtoms(differentB, identity, 5, 5, 5).size(), 2u);
  // Atoms of the same element need not stand together.
  const auto ops = SpaceGroupOperatorsInSpecimenFrame(221, false, TMatrix(1.0f));
  // The repeated sodium is separated from its twin by a chlorine, so comparing neighbours in the
  // list would leave three atoms instead of two.
  const std::vector<TAtom> mixed{MakeAtom(11, 0, 0, 0), MakeAtom(17, 0.5f, 0.5f, 0.5f), MakeAtom(11, 0, 0, 0)};
  EXPECT_EQ(IndependentAtoms(mixed, *ops, 4, 4, 4).size(), 2u);
}

TEST(CompactCrystalSymmetry, ASupercellFrameMapsOrbitsOntoThemselves) {
  // Specimen cell 2a x b x c of a primitive cubic crystal: every carried operator maps the
  // specimen's atoms onto specimen atoms.
  const auto ops = SpaceGroupOperatorsInSpecimenFrame(221, false, Diagonal(2, 1, 1));
  ASSERT_TRUE(ops);
  // In the doubled cell x = 0.5 is one primitive edge, 4 Å of 8 Å, so these two atoms are the
  // lattice points of the crystal along a.
  const std::vector<TAtom> atoms{MakeAtom(29, 0, 0, 0), MakeAtom(29, 0.5f, 0, 0)};
  for (const TMatrix& op : *ops)
    for (const TAtom& atom : atoms) {
      // The fourth component 1 makes the translation column of the operator count; with 0 the
      // image would be rotated but not shifted.
      const TVector image = op * TVector(atom.x, atom.y, atom.z, 1);
      bool found = false;
      for (const TAtom& other : atoms)
        found = found || SameSite(other.x, other.y, other.z, image.x, image.y, image.z, 8, 4, 4, 0.01f);
      EXPECT_TRUE(found);
    }
}
