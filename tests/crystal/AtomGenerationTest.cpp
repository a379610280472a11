/*
 * Checks how ApplySymmops expands a crystal's basis through its symmetry operators into the atoms
 * of the full cell, and how the basis is then grouped into atom types. The tests fill a TCrystal
 * through SetCell, SetOperators and SetBasis, run the expansion, and read mGeneratedAtoms up to
 * mNumAtoms together with the alerts and messages caught by a TCapturedMessages created
 * beforehand. Known structures and small built cases have fixed answers. A large random basis is
 * instead compared with DirectCell, a plain search through all earlier atoms that serves as a
 * second route to the same cell.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "crystal/CellExpansion.h"
#include "crystal/ElementData.h"
#include "crystal/TCrystal.h"
#include "numeric/Rounding.h"
#include "tests/crystal/CrystalTestSupport.h"

namespace {

// One known structure: cell edges in Å, angles in degrees, the space-group number that
// ReferenceGroup turns into operators, the atoms to expand and the count expected afterwards.
struct TStructure {
  const char* name;
  int group;
  float a, b, c, alpha, beta, gamma;
  std::vector<TAtom> basis;
  int atomsInCell;
};

// Full-cell atom counts of textbook structures (Z times the formula's atoms): NaCl 4 × 2,
// diamond-type Si 8, rutile TiO2 2 × 3, α-quartz SiO2 3 × 3, corundum Al2O3 6 × 5 on hexagonal
// axes. Positions as CIF files give them, rounded to four or five digits.
std::vector<TStructure> Structures() {
  // Atoms on special positions test the merging of images: the 192 operations of group 225 must
  // leave 4 sites for Na and 4 for Cl. Silicon at the origin gives 8 atoms only with the origin on
  // a silicon site; with the origin at the inversion centre the same coordinates would give 16.
  // The entries near a face lie 0.00003 of an edge away, about 0.0002 Å, and must merge across it.
  return {
      {"NaCl", 225, 5.64f, 5.64f, 5.64f, 90, 90, 90,
       {MakeAtom(11, 0, 0, 0), MakeAtom(17, 0.5f, 0.5f, 0.5f)}, 8},
      {"Si", 227, 5.431f, 5.431f, 5.431f, 90, 90, 90, {MakeAtom(14, 0, 0, 0)}, 8},
      {"rutile", 136, 4.594f, 4.594f, 2.959f, 90, 90, 90,
       {MakeAtom(22, 0, 0, 0), MakeAtom(8, 0.3053f, 0.3053f, 0)}, 6},
      {"alpha-quartz", 152, 4.9134f, 4.9134f, 5.4052f, 90, 90, 120,
       {MakeAtom(14, 0.4697f, 0, 0.3333f), MakeAtom(8, 0.4135f, 0.2669f, 0.1191f)}, 9},
      {"corundum", 167, 4.7589f, 4.7589f, 12.991f, 90, 90, 120,
       {MakeAtom(13, 0, 0, 0.35216f), MakeAtom(8, 0.30624f, 0, 0.25f)}, 30},
      // A CIF-rounded position next to a cell face is still the one site.
      {"NaCl near the faces", 225, 5.64f, 5.64f, 5.64f, 90, 90, 90,
       {MakeAtom(11, 0.99997f, 0, 0), MakeAtom(17, 0.5f, 0.5f, 0.49997f)}, 8},
      {"Si near the corner", 227, 5.431f, 5.431f, 5.431f, 90, 90, 90,
       {MakeAtom(14, 0.99997f, 0.99997f, 0.99997f)}, 8},
  };
}

// Returns the address of the caller's crystal, which stays the owner.
TCrystal* Build(const TStructure& s, TCrystal& crystal) {
  SetCell(crystal, s.a, s.b, s.c, s.alpha, s.beta, s.gamma);
  SetOperators(crystal, ReferenceGroup(s.group).operators);
  SetBasis(crystal, s.basis);
  return &crystal;
}

}  // namespace

TEST(AtomGeneration, FullCellsOfKnownStructures) {
  for (const TStructure& s : Structures()) {
    SCOPED_TRACE(s.name);
    TCapturedMessages captured;
    TCrystal crystal;
    Build(s, crystal);
    ASSERT_TRUE(crystal.ApplySymmops());
    EXPECT_EQ(crystal.mNumAtoms, s.atomsInCell);
    EXPECT_EQ(crystal.mNumCellAtoms, s.atomsInCell);
    // The array may be larger than the number of atoms made, so the loops below stop at mNumAtoms.
    EXPECT_GE(crystal.mGeneratedCapacity, crystal.mNumAtoms);
    EXPECT_TRUE(captured.alerts.empty());
    EXPECT_TRUE(captured.messages.empty());
    for (int i = 0; i < crystal.mNumAtoms; ++i) {
      const TAtom& atom = crystal.mGeneratedAtoms[i];
      EXPECT_GE(atom.x, 0.0f);
      // The range is half open: a coordinate of 1 is the same site as 0 and has to be stored as 0.
      EXPECT_LT(atom.x, 1.0f);
      EXPECT_GE(atom.z, 0.0f);
      EXPECT_LT(atom.z, 1.0f);
      for (int j = 0; j < i; ++j) {
        const TAtom& other = crystal.mGeneratedAtoms[j];
        EXPECT_FALSE(other.symbol == atom.symbol &&
                     crystal.SameSite(atom.x, atom.y, atom.z, other.x, other.y, other.z))
            << "atoms " << j << " and " << i << " coincide";
      }
    }
  }
}

TEST(AtomGeneration, ImagesAreFoldedIntoTheCellInBasisAndOperatorOrder) {
  TCapturedMessages captured;
  TCrystal crystal;
  SetCell(crystal, 5, 5, 5, 90, 90, 90);
  // The scalar fills the whole diagonal, so the homogeneous element is set back to 1 to leave a
  // plain inversion.
  TMatrix inversion(-1.0f);
  inversion.m[3][3] = 1.0f;
  SetOperators(crystal, {TMatrix(1.0f), inversion});
  SetBasis(crystal, {MakeAtom(29, 0.25f, -0.25f, 0.999995f), MakeAtom(8, 0, 0, 0)});
  ASSERT_TRUE(crystal.ApplySymmops());
  ASSERT_EQ(crystal.mNumAtoms, 3);  // the oxygen's inverted image coincides with itself
  // Copper under the identity, copper inverted, then oxygen. A y of -0.25 folds to 0.75. The z of
  // 0.999995 and its inverted image 0.000005 must both become 0, since EXPECT_FLOAT_EQ allows
  // practically no distance from zero.
  const float expected[3][3] = {{0.25f, 0.75f, 0}, {0.75f, 0.25f, 0}, {0, 0, 0}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(crystal.mGeneratedAtoms[i].x, expected[i][0]) << i;
    EXPECT_FLOAT_EQ(crystal.mGeneratedAtoms[i].y, expected[i][1]) << i;
    EXPECT_FLOAT_EQ(crystal.mGeneratedAtoms[i].z, expected[i][2]) << i;
  }
  EXPECT_STREQ(crystal.mGeneratedAtoms[2].symbol, "O");
}

TEST(AtomGeneration, EquivalentBasisAtomsAreSkippedAndReported) {
  TCapturedMessages captured;
  TCrystal crystal;
  SetCell(crystal, 3.6f, 3.6f, 3.6f, 90, 90, 90);
  SetOperators(crystal, ReferenceGroup(225).operators);
  // The second copper sits on a face centre of the first; the third 0.002 Å from a corner,
  // across the cell face from the first.
  SetBasis(crystal, {MakeAtom(29, 0, 0, 0), MakeAtom(29, 0.5f, 0.5f, 0),
                     MakeAtom(29, 0.9995f, 0, 0)});
  ASSERT_TRUE(crystal.ApplySymmops());
  // The four face-centred sites all come from the first copper; skipping the other two does not
  // make the call fail.
  EXPECT_EQ(crystal.mNumAtoms, 4);
  ASSERT_EQ(captured.alerts.size(), 2u);
  // The text is compared only up to the number of the matching generated atom, which depends on
  // the order of the operators. Basis atoms are numbered from 1 in the text.
  EXPECT_EQ(captured.alerts[0].rfind("Atom number 2 in the basis: symbol: 'Cu' at position "
                                     "(0.5000,0.5000,0.0000) occupancy = 1.0000 is equivalent to "
                                     "existing generated atom # ",
                                     0),
            0u);
  EXPECT_EQ(captured.alerts[1].rfind("Atom number 3 in the basis", 0), 0u);
  EXPECT_EQ(captured.messages, std::vector<std::string>{"There are a total of 2 duplicate atoms"});
  EXPECT_EQ(gNumMultipleAtoms, 2);
}

TEST(AtomGeneration, CancellingTheAlertSwitchesTheChecksOff) {
  TCapturedMessages captured;
  // Every alert is answered with cancel.
  captured.alertAnswer = false;
  TCrystal crystal;
  SetOperators(crystal, {TMatrix(1.0f)});
  // Three coppers on one site with different Debye-Waller factors (so their images differ).
  SetBasis(crystal, {MakeAtom(29, 0, 0, 0, 0.5f), MakeAtom(29, 0, 0, 0, 0.7f),
                     MakeAtom(29, 0, 0, 0, 0.9f)});
  ASSERT_TRUE(crystal.ApplySymmops());
  // The first duplicate is skipped and its alert cancelled; the third atom is kept unchecked.
  EXPECT_EQ(crystal.mNumAtoms, 2);
  EXPECT_EQ(captured.alerts.size(), 1u);
  EXPECT_FALSE(gTestMultipleSite);
  // The switch is a global and outlives the call, so a second run keeps all three atoms without a
  // new alert. The count starts afresh and is not added to the earlier 2.
  ASSERT_TRUE(crystal.ApplySymmops());
  EXPECT_EQ(crystal.mNumAtoms, 3);
  EXPECT_EQ(captured.alerts.size(), 1u);
}

TEST(AtomGeneration, OverOccupiedSitesAreReportedButGenerated) {
  // Occupancies of 0.5 and 0.6 sum to 1.1 and are reported; 0.5 and 0.5 sum to exactly 1, which is
  // still allowed. No operators are set, so each atom yields one image.
  const struct {
    float first, second;
    bool alert;
  } cases[] = {{0.5f, 0.6f, true}, {0.5f, 0.5f, false}};
  for (const auto& c : cases) {
    TCapturedMessages captured;
    TCrystal crystal;
    SetBasis(crystal, {MakeAtom(26, 0.1f, 0.2f, 0.3f, 0.5f, c.first),
                       MakeAtom(28, 0.1f, 0.2f, 0.3f, 0.5f, c.second)});
    ASSERT_TRUE(crystal.ApplySymmops());
    EXPECT_EQ(crystal.mNumAtoms, 2);
    if (c.alert) {
      EXPECT_EQ(captured.alerts,
                std::vector<std::string>{"Occupancy at (0.1000,0.2000,0.3000) is 1.10 ( greater than 1)"});
    } else {
      EXPECT_TRUE(captured.alerts.empty());
    }
  }
}

// Two iron atoms 0.04 Å apart under the operators of P2/m: the same occupancy makes a copy, left
// out; other occupancies make alternatives (disorder components), both kept with all their images,
// and a site they fill beyond 1 is reported.
TEST(AtomGeneration, AtomsOfOneElementOnOneSiteAreCopiesOnlyAtTheSameOccupancy) {
  // A general position in P2/m has 4 images, so one kept atom gives 4 and two give 8. The sums are
  // 0.518 + 0.441 = 0.959, within the limit, and 0.6 + 0.7 = 1.30, beyond it. That alert names x =
  // 0.1050, the position of the second atom, because the excess appears when it is added.
  const struct {
    float first, second;
    int atoms;
    const char* alert;  // the start of the one alert, or none
  } cases[] = {{0.5f, 0.5f, 4, "Atom number 2 in the basis"},
               {0.518f, 0.441f, 8, nullptr},
               {0.6f, 0.7f, 8, "Occupancy at (0.1050,0.2000,0.3000) is 1.30"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.second);
    TCapturedMessages captured;
    TCrystal crystal;
    SetCell(crystal, 8, 8, 8, 90, 100, 90);
    SetOperators(crystal, ReferenceGroup(10).operators);
    SetBasis(crystal, {MakeAtom(26, 0.1f, 0.2f, 0.3f, 0.5f, c.first),
                       MakeAtom(26, 0.105f, 0.2f, 0.3f, 0.5f, c.second)});
    ASSERT_TRUE(crystal.ApplySymmops());
    EXPECT_EQ(crystal.mNumAtoms, c.atoms);
    if (c.alert) {
      ASSERT_EQ(captured.alerts.size(), 1u);
      EXPECT_EQ(captured.alerts[0].rfind(c.alert, 0), 0u) << captured.alerts[0];
    } else {
      EXPECT_TRUE(captured.alerts.empty()) << captured.alerts[0];
    }
  }
}

TEST(AtomGeneration, LargeBasesInSpaceGroupOneAreCopiedWithoutChecks) {
  // All atoms are identical. With 1000 of them the checks still run and leave 1 atom and 999
  // alerts; with 1001 all are kept and there is no alert.
  const struct {
    int basis;
    int expected;
  } cases[] = {{1000, 1}, {1001, 1001}};
  for (const auto& c : cases) {
    TCapturedMessages captured;
    TCrystal crystal;
    SetBasis(crystal, std::vector<TAtom>(static_cast<std::size_t>(c.basis), MakeAtom(6, 0, 0, 0)));
    ASSERT_TRUE(crystal.ApplySymmops());
    EXPECT_EQ(crystal.mNumAtoms, c.expected) << c.basis;
    EXPECT_EQ(captured.alerts.size(), static_cast<std::size_t>(c.basis - c.expected));
  }
}

TEST(AtomGeneration, CountsThatDisagreeWithTheArraysAreBounded) {
  TCapturedMessages captured;
  TCrystal crystal;
  SetBasis(crystal, {MakeAtom(6, 0, 0, 0)});
  crystal.mNumBasisAtoms = 5;  // more than the array holds
  crystal.mNumSymops = 500;    // more than there is room for
  // Counts that are too large are cut down and the expansion still succeeds. One stored basis atom
  // gives at most one image per operator, hence the upper bound of kMaxSymops.
  ASSERT_TRUE(crystal.ApplySymmops());
  EXPECT_GE(crystal.mNumAtoms, 1);
  EXPECT_LE(crystal.mNumAtoms, kMaxSymops);
}

TEST(AtomTypes, TypesAreElementAndDebyeWallerPairs) {
  // Types are numbered by first appearance and the basis is regrouped to match: Cu, O, Cu becomes
  // Cu, Cu, O. In the second case the last copper has another B, so it is a third type and the
  // order stays.
  const struct {
    std::vector<TAtom> basis;
    std::vector<int> sortedZ;
    std::vector<int> typeZ;
    std::vector<int> paletteZ;
  } cases[] = {
      {{MakeAtom(29, 0, 0, 0), MakeAtom(8, 0.5f, 0, 0), MakeAtom(29, 0.5f, 0.5f, 0)},
       {29, 29, 8},
       {29, 8},
       {29, 8}},
      {{MakeAtom(29, 0, 0, 0), MakeAtom(8, 0.5f, 0, 0), MakeAtom(29, 0.5f, 0.5f, 0, 0.7f)},
       {29, 8, 29},
       {29, 8, 29},
       {29, 8, 29}},
      {{MakeAtom(98, 0, 0, 0)}, {98}, {98}, {98}},
  };
  for (const auto& c : cases) {
    std::vector<const TAtomList*> shown;
    TCrystalUserHooks hooks;
    // The hook holds a reference to the local vector, so it must be taken out before that vector
    // goes out of scope.
    hooks.updateAtomWindow = [&](const TCrystal&, TAtomList* list) { shown.push_back(list); };
    const TCrystalUserHooks previous = InstallCrystalUserHooks(hooks);
    TCrystal crystal;
    SetBasis(crystal, c.basis);
    crystal.SetAtomTypes();
    // The previous hooks return before the first ASSERT, whose early exit would otherwise leave
    // this one installed.
    InstallCrystalUserHooks(previous);

    std::vector<int> sorted, typeZ, palette;
    for (const TAtom& a : crystal.mBasisAtoms) sorted.push_back(a.atomicNumber);
    for (auto z : crystal.mTypeZ) typeZ.push_back(z);
    ASSERT_TRUE(crystal.mAtomTypes);
    for (const TAtom& a : crystal.mAtomTypes->atoms) palette.push_back(a.atomicNumber);
    EXPECT_EQ(sorted, c.sortedZ);
    EXPECT_EQ(typeZ, c.typeZ);
    EXPECT_EQ(crystal.mNumTypes, static_cast<int>(c.typeZ.size()));
    EXPECT_EQ(palette, c.paletteZ);
    // Atomic numbers start at 1 and the symbol table at 0, hence the -1.
    EXPECT_STREQ(crystal.mTypeSymbols[0].data(), chemsymb[c.typeZ[0] - 1]);
    // The window is told exactly once, and gets the crystal's own list.
    EXPECT_EQ(shown, std::vector<const TAtomList*>{crystal.mAtomTypes.get()});
  }
}

TEST(AtomTypes, SortByTypeAndActiveElements) {
  TCrystal crystal;
  std::vector<TAtom> basis;
  // The element follows from the type only to make the atoms differ; the sort has to go by the
  // type field.
  for (int type : {3, 1, 2, 1}) {
    TAtom a = MakeAtom(type + 5, 0, 0, 0);
    a.type = static_cast<std::int16_t>(type);
    basis.push_back(a);
  }
  SetBasis(crystal, basis);
  crystal.SortAtomsByType();
  std::vector<int> types;
  for (const TAtom& a : crystal.mBasisAtoms) types.push_back(a.type);
  EXPECT_EQ(types, (std::vector<int>{1, 1, 2, 3}));

  // More than a hundred types: the active-element table grows to hold them all.
  std::vector<TAtom> many;
  // Elements repeat after 98, but B grows with i: atoms 0 and 98 are both hydrogen, with B 0 and
  // 0.98, so all 120 are separate types.
  for (int i = 0; i < 120; ++i) many.push_back(MakeAtom(1 + i % 98, 0, 0, 0, 0.01f * i));
  SetBasis(crystal, many);
  crystal.SetAtomTypes();
  crystal.SetActiveElements();
  EXPECT_EQ(gNumActiveElements, 120);
  ASSERT_EQ(gActiveElementNumber.size(), 120u);
  EXPECT_EQ(gActiveElementNumber[119], crystal.mTypeZ[119]);
}

namespace {

// The expansion as a search of every earlier atom: images dropped on the site of an atom of the
// same element, B and occupancy; basis atoms on the site of one of their element and occupancy
// reported and skipped; over-occupied shared sites reported.
struct TDirectCell {
  std::vector<TAtom> atoms;
  std::vector<std::string> findings;
};

// Reads only the basis, the operators and SameSite, never the generated atoms, so it can run
// before ApplySymmops. Its cost grows with the square of the number of atoms.
TDirectCell DirectCell(const TCrystal& c) {
  TDirectCell r;
  auto image = [&](const TMatrix& m, const TAtom& a, int row) {
    return numeric::one(m.m[row][0] * a.x + m.m[row][1] * a.y + m.m[row][2] * a.z + m.m[row][3]);
  };
  auto same = [&](const TAtom& q, float x, float y, float z) { return c.SameSite(q.x, q.y, q.z, x, y, z); };
  // Occupancies within half a unit of the fourth decimal count as equal: 0.5 and 0.50004 do, 0.518
  // and 0.441 do not.
  auto sameOccupancy = [](float a, float b) { return std::fabs(a - b) < 5e-5f; };
  int duplicates = 0;
  for (int b = 0; b < c.mNumBasisAtoms; ++b) {
    const TAtom& atom = c.mBasisAtoms[std::size_t(b)];
    // A basis atom is checked and reported at its image under the first operator, not at its raw
    // coordinates.
    const float px = image(c.mSymops[0], atom, 0), py = image(c.mSymops[0], atom, 1), pz = image(c.mSymops[0], atom, 2);
    float total = atom.occupancy;
    bool shared = false, skip = false;
    for (std::size_t k = 0; k < r.atoms.size() && !skip; ++k) {
      if (!same(r.atoms[k], px, py, pz)) continue;
      // B is left out of this comparison but is part of the one for images below: an atom that
      // differs only in B is reported as a duplicate here.
      if (r.atoms[k].atomicNumber == atom.atomicNumber && sameOccupancy(r.atoms[k].occupancy, atom.occupancy)) {
        char text[512];
        std::snprintf(text, sizeof text,
                      "Atom number %d in the basis: symbol: '%s' at position (%.4f,%.4f,%.4f) occupancy = %.4f is "
                      "equivalent to existing generated atom # %d",
                      b + 1, atom.symbol, px, py, pz, atom.occupancy, int(k + 1));
        r.findings.push_back(text);
        ++duplicates;
        skip = true;
      } else {
        // Another element or occupancy shares the site. Coinciding images of one basis atom were
        // dropped earlier, so each atom adds its occupancy once.
        total += r.atoms[k].occupancy, shared = true;
      }
    }
    if (skip) continue;
    // An over-occupied site is only reported; the atom is still expanded below.
    if (shared && total > 1.0f) {
      char text[256];
      std::snprintf(text, sizeof text, "Occupancy at (%.4f,%.4f,%.4f) is %.2f ( greater than 1)", px, py, pz, total);
      r.findings.push_back(text);
    }
    for (int k = 0; k < c.mNumSymops; ++k) {
      const TMatrix& op = c.mSymops[std::size_t(k)];
      const float x = image(op, atom, 0), y = image(op, atom, 1), z = image(op, atom, 2);
      bool dropped = false;
      // The list already holds the images that earlier operators made of this same atom, which is
      // how an atom on a special position collapses to its distinct sites.
      for (const TAtom& q : r.atoms)
        dropped = dropped || (q.atomicNumber == atom.atomicNumber && q.debyeWaller == atom.debyeWaller &&
                              sameOccupancy(q.occupancy, atom.occupancy) && same(q, x, y, z));
      if (dropped) continue;
      TAtom made = atom;
      made.x = x, made.y = y, made.z = z;
      r.atoms.push_back(made);
    }
  }
  // The summary comes last and only if there were duplicates; the findings are compared in order.
  if (duplicates > 0) r.findings.push_back(DuplicateAtomsText(duplicates));
  return r;
}

}  // namespace

// 400 basis atoms in P2₁2₁2₁ on a coarse lattice, so that many land within the tolerance of one
// another (across cell faces too), with two elements, two B and three occupancies: the cell the
// grid search makes is the direct search's, atom for atom, finding for finding.
TEST(AtomGeneration, GridSearchGivesTheDirectSearchsCellAndFindings) {
  // The seed is fixed, but the distributions and the order in which arguments are evaluated may
  // differ between toolchains, so the last two checks of the test are lower bounds, not exact
  // counts.
  std::mt19937 random(11);
  std::uniform_int_distribution<int> step(0, 19), pick(0, 5);
  // A jitter of 0.012 is at most 0.07 Å along the 6 Å edge and 0.1 Å along the 8 Å edge. At step 0
  // it can make a coordinate negative, which brings in neighbours across a face.
  std::uniform_real_distribution<float> jitter(-0.012f, 0.012f);
  TCapturedMessages captured;
  TCrystal crystal;
  SetCell(crystal, 6, 7, 8, 90, 90, 90);
  SetOperators(crystal, ReferenceGroup(19).operators);
  std::vector<TAtom> basis;
  const float occupancies[3] = {0.3f, 0.45f, 0.9f};
  for (int i = 0; i < 400; ++i) {
    // One draw fixes element, occupancy and B: 4 gives silicon with 0.45 and 0.8, 1 gives oxygen
    // with 0.45 and 0.5.
    const int choice = pick(random);
    TAtom atom = MakeAtom(choice % 2 ? 8 : 14, 0.05f * step(random) + jitter(random),
                          0.05f * step(random) + jitter(random), 0.05f * step(random) + jitter(random));
    atom.occupancy = occupancies[choice % 3];
    atom.debyeWaller = choice < 3 ? 0.5f : 0.8f;
    basis.push_back(atom);
  }
  SetBasis(crystal, basis);
  const TDirectCell direct = DirectCell(crystal);
  std::vector<std::string> findings;
  // The crystal keeps a pointer to this local vector, which must outlive the call below.
  crystal.mSiteFindings = &findings;
  ASSERT_TRUE(crystal.ApplySymmops());
  ASSERT_EQ(crystal.mNumAtoms, static_cast<std::int32_t>(direct.atoms.size()));
  for (std::size_t k = 0; k < direct.atoms.size(); ++k) {
    const TAtom& a = crystal.mGeneratedAtoms[k];
    // Coordinates are compared exactly, so a change in the order of the float arithmetic on either
    // side can fail here without any atom being misplaced.
    EXPECT_EQ(a.x, direct.atoms[k].x);
    EXPECT_EQ(a.y, direct.atoms[k].y);
    EXPECT_EQ(a.z, direct.atoms[k].z);
    EXPECT_EQ(a.atomicNumber, direct.atoms[k].atomicNumber);
  }
  EXPECT_EQ(findings, direct.findings);
  // These bounds keep the comparison from passing on an easy basis: there must be many findings,
  // and more than 800 of the 1600 possible images must remain.
  EXPECT_GT(findings.size(), 10u);
  EXPECT_GT(crystal.mNumAtoms, 800);
}
