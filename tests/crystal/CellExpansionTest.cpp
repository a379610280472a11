// The cell expansion's site rules at the cell's faces, where the nearest lattice translation
// decides, and an expansion started from a finding's callback on the same thread.

#include <gtest/gtest.h>

#include <vector>

#include "crystal/CellExpansion.h"

namespace {

// A 4 × 5 × 6 Å cell.
constexpr float kA = 4, kB = 5, kC = 6;

TMatrix Translation(float tx, float ty, float tz) {
  TMatrix m(1.0f);
  m.m[0][3] = tx, m.m[1][3] = ty, m.m[2][3] = tz;
  return m;
}

struct TFaceCase {
  int axis;         // 0, 1, 2: a, b, c
  float u1, u2;     // the two basis atoms' coordinate along that axis
  bool sameSite;    // within 0.1 Å across the face
};

// Two basis atoms of one element apart along one axis only, 400 others of another element on a
// lattice about them, so that the grid has many bins: the second is a duplicate of the first exactly
// when they lie within 0.1 Å, the difference taken to the nearest lattice translation. With the
// images of every atom of a kind tested too, an operator that moves one onto the other's site
// drops the image.
TEST(CellExpansion, SitesAcrossTheCellFacesAreOneSite) {
  const TFaceCase cases[] = {
      {0, 0.0001f, 0.9999f, true},  {0, 0.0f, 0.98f, true},  {0, 0.0f, 0.97f, false}, {0, 0.99f, 0.005f, true},
      {1, 0.0001f, 0.9999f, true},  {1, 0.985f, 0.0f, true}, {1, 0.0f, 0.975f, false}, {2, 0.9995f, 0.005f, true},
      {2, 0.0f, 0.98f, false},      {2, 0.5f, 0.51f, true},  {0, 0.5f, 0.53f, false},
  };
  for (const TFaceCase& t : cases) {
    SCOPED_TRACE(testing::Message() << "axis " << t.axis << ": " << t.u1 << " and " << t.u2);
    std::vector<TExpansionBasisAtom> basis;
    auto atom = [&](int z, float u) {
      TExpansionBasisAtom a;
      a.atomicNumber = z;
      a.x = a.y = a.z = 0.25f;
      (&a.x)[t.axis] = u;
      return a;
    };
    basis.push_back(atom(8, t.u1));
    for (int i = 0; i < 400; ++i) {  // 0.4 Å apart and at least 0.2 Å from the two
      TExpansionBasisAtom filler;
      filler.atomicNumber = 14;
      filler.x = 0.05f + 0.1f * static_cast<float>(i % 8), filler.y = 0.05f + 0.1f * static_cast<float>(i / 8 % 8);
      filler.z = 0.05f + 0.1f * static_cast<float>(i / 64);
      basis.push_back(filler);
    }
    basis.push_back(atom(8, t.u2));
    std::vector<TSiteFinding> findings;
    TCellExpansionOptions options;
    options.found = [&](const TSiteFinding& f) { return findings.push_back(f), true; };
    const std::vector<TMatrix> identity{TMatrix(1.0f)};
    const TCellExpansion cell = ExpandCell(basis, identity, kA, kB, kC, options);
    ASSERT_EQ(cell.duplicates, t.sameSite ? 1 : 0);
    ASSERT_EQ(cell.atoms.size(), t.sameSite ? 401u : 402u);
    EXPECT_EQ(cell.atoms.front().basis, 0u);
    EXPECT_EQ(cell.atoms.back().basis, t.sameSite ? 400u : 401u);
    if (t.sameSite) {
      ASSERT_EQ(findings.size(), 1u);
      EXPECT_EQ(findings[0].kind, TSiteFinding::Kind::kDuplicate);
      EXPECT_EQ(findings[0].basis, 401u);
      EXPECT_EQ(findings[0].existing, 0u);
    }

    // One basis atom and the translation that takes it to the other's place.
    float shift[3] = {0, 0, 0};
    shift[t.axis] = t.u2 - t.u1;
    const std::vector<TMatrix> ops{TMatrix(1.0f), Translation(shift[0], shift[1], shift[2])};
    TCellExpansionOptions kinds;
    kinds.imageTest = TImageTest::kAtomsOfItsKind;
    const std::vector<TExpansionBasisAtom> one{basis.front()};
    EXPECT_EQ(ExpandCell(one, ops, kA, kB, kC, kinds).atoms.size(), t.sameSite ? 1u : 2u);
  }
}

// A finding's callback that expands another cell on the same thread gets that cell, and the
// expansion it interrupted goes on to the same cell as one left alone.
TEST(CellExpansion, ExpansionWithinAFindingsCallback) {
  std::vector<TExpansionBasisAtom> basis(300);
  for (std::size_t i = 0; i < basis.size(); ++i) {
    basis[i].atomicNumber = 6;
    basis[i].x = 0.1f * static_cast<float>(i % 10), basis[i].y = 0.1f * static_cast<float>(i / 10 % 10);
    basis[i].z = 0.7f;
  }
  const std::vector<TMatrix> ops{TMatrix(1.0f), Translation(0.5f, 0.5f, 0.5f)};
  const TCellExpansion alone = ExpandCell(basis, ops, kA, kB, kC, {});
  ASSERT_EQ(alone.duplicates, 200);

  std::vector<std::size_t> innerSizes;
  TCellExpansionOptions options;
  options.found = [&](const TSiteFinding&) {
    if (innerSizes.size() < 3) innerSizes.push_back(ExpandCell(basis, ops, kA, kB, kC, {}).atoms.size());
    return true;
  };
  const TCellExpansion outer = ExpandCell(basis, ops, kA, kB, kC, options);
  EXPECT_EQ(innerSizes, std::vector<std::size_t>(3, alone.atoms.size()));
  ASSERT_EQ(outer.atoms.size(), alone.atoms.size());
  for (std::size_t k = 0; k < outer.atoms.size(); ++k) {
    EXPECT_EQ(outer.atoms[k].basis, alone.atoms[k].basis);
    EXPECT_EQ(outer.atoms[k].x, alone.atoms[k].x);
  }
}

}  // namespace
