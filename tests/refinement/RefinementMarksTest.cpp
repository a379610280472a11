/*
 * Checks how atoms are marked for refinement and how the marks become a list of steps and come
 * back from one. The fixture holds the crystal's atoms and a separate list of view atoms, each
 * with its own copy of an atom and the index of the original, so marks have to be written to both.
 * Tests first mark atoms, then build the list, where group 0 leaves the grouping to the code,
 * positive groups are the user's and −1 means none. Choosing by area also depends on the global
 * active elements, which a second fixture sets and restores.
 */
#include "refinement/RefinementMarks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "crystal/TCrystal.h"

namespace {

// A cell of a = b = 4 Å with the atoms given as (Z, x, y, z); each atom shown by one view atom
// at screen (100 x, 100 y) with radius 10, its depth order the atom order unless reordered.
struct TMarksFixture {
  std::vector<TAtom> atoms;
  std::vector<SAtom> views;

  explicit TMarksFixture(const std::vector<std::array<float, 4>>& spec) {
    for (const auto& s : spec) {
      TAtom atom;
      atom.SetElement(int(s[0]));
      atom.x = s[1], atom.y = s[2], atom.z = s[3];
      atom.refineFlags = 3;
      atoms.push_back(atom);
    }
    for (std::size_t i = 0; i < atoms.size(); ++i) {
      SAtom view;
      // Fills only the atom part of the view atom; the screen fields are set separately below.
      static_cast<TAtom&>(view) = atoms[i];
      // The link back to the atom, which stays valid when the views are reordered.
      view.atomIndex = int(i);
      view.screenH = std::int16_t(100 * atoms[i].x);
      view.screenV = std::int16_t(100 * atoms[i].y);
      view.pixelRadius = 10;
      views.push_back(view);
    }
  }
  void Choose(int index, int group = 0) { MarkAtomEverywhere(atoms, views, index, 1, group); }
  // Returns only the atom indices of each step, for easy comparison. nextGroup is one above the
  // highest user group in use: 1 without any, 3 when groups 1 and 2 exist. The two 4s are the cell
  // edges in Å.
  std::vector<std::vector<int>> List(int nextGroup, bool overlap) {
    std::vector<std::vector<int>> out;
    for (const auto& step : CreateRefinementList(atoms, views, nextGroup, overlap, 4, 4))
      out.emplace_back(step.atoms.begin(), step.atoms.end());
    return out;
  }
};

// Makes oxygen (8) and silicon (14) the active elements. The list and its count are separate
// globals, so both are saved and restored together.
class ActiveElements : public ::testing::Test {
protected:
  void SetUp() override {
    saved = gActiveElementNumber, savedCount = gNumActiveElements;
    gActiveElementNumber = {8, 14};
    gNumActiveElements = 2;
  }
  void TearDown() override { gActiveElementNumber = saved, gNumActiveElements = savedCount; }
  std::vector<std::int16_t> saved;
  std::int16_t savedCount = 0;
};

using RefinementMarks = ActiveElements;

}  // namespace

TEST_F(RefinementMarks, OverlappingAtomsGroupOnlyWhenAsked) {
  using List = std::vector<std::vector<int>>;
  const struct {
    const char* name;
    std::vector<int> chosen;
    bool overlap;
    List expected;
  } cases[] = {
      // Atoms 0 and 1 share a projected column; 2 stands apart; 3 is in the column, unchosen.
      {"two chosen in a column, overlap on", {0, 1}, true, {{0, 1, 3}}},
      {"two chosen in a column, overlap off", {0, 1}, false, {{0}, {1}}},
      {"unchosen in front joins", {0}, true, {{0, 1, 3}}},
      {"unchosen behind joins too", {3}, true, {{0, 1, 3}}},
      {"apart stays alone", {2}, true, {{2}}},
  };
  for (const auto& c : cases) {
    // Built anew for each case because marking changes the atoms. Atoms 0, 1 and 3 all fall on
    // screen point (25, 25) and differ only in depth, so with overlap on any one of them brings in
    // the whole column.
    TMarksFixture f({{14, 0.25f, 0.25f, 0.1f}, {14, 0.25f, 0.25f, 0.6f}, {8, 0.75f, 0.5f, 0}, {8, 0.25f, 0.25f, 0.9f}});
    for (int i : c.chosen) f.Choose(i);
    EXPECT_EQ(f.List(1, c.overlap), c.expected) << c.name;
  }
}

TEST_F(RefinementMarks, ShuffledDepthOrderGivesTheSameList) {
  TMarksFixture base({{14, 0.25f, 0.25f, 0.1f}, {8, 0.25f, 0.25f, 0.5f}, {14, 0.75f, 0.75f, 0},
                      {8, 0.75f, 0.75f, 0.5f}, {14, 0.5f, 0.1f, 0}});
  base.Choose(0), base.Choose(3), base.Choose(4, 1);
  // The list is made from a copy, so base keeps its marks as chosen for the trials.
  TMarksFixture first = base;
  const auto expected = first.List(2, true);
  // Atom 0 brings in 1 and atom 3 brings in 2, with indices ascending inside a step; atom 4
  // follows last as user group 1.
  EXPECT_EQ(expected, (std::vector<std::vector<int>>{{0, 1}, {2, 3}, {4}}));
  std::mt19937 random(7);
  for (int trial = 0; trial < 5; ++trial) {
    TMarksFixture shuffled = base;
    // Only the views change places; the atoms must stay, since atomIndex points into them.
    std::shuffle(shuffled.views.begin(), shuffled.views.end(), random);
    EXPECT_EQ(shuffled.List(2, true), expected) << "trial " << trial;
  }
}

TEST_F(RefinementMarks, UserGroupsFollowAutomaticOnesAndAnEmptyGroupStays) {
  TMarksFixture f({{14, 0.1f, 0.1f, 0}, {14, 0.3f, 0.3f, 0}, {8, 0.5f, 0.5f, 0}, {8, 0.7f, 0.7f, 0}});
  f.Choose(3);
  f.Choose(1, 1), f.Choose(2, 1);
  f.Choose(0, 2);
  MarkAtomEverywhere(f.atoms, f.views, 0, 3, -1);  // group 2 loses its only atom
  // The value 3 announces groups 1 and 2, so group 2 still gets a step although it has no atom
  // left.
  const auto list = CreateRefinementList(f.atoms, f.views, 3, false, 4, 4);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].atoms, (std::vector<std::int16_t>{3}));
  EXPECT_EQ(list[1].atoms, (std::vector<std::int16_t>{1, 2}));
  EXPECT_TRUE(list[2].atoms.empty());
  // One flag per atom of the step, here the 3 that the fixture gave every atom.
  EXPECT_EQ(list[1].flags, (std::vector<std::uint8_t>{3, 3}));
  EXPECT_EQ(f.atoms[3].refineGroup, kFirstAutomaticGroup);
}

TEST_F(RefinementMarks, AStoredListComesBackAsGroups) {
  TMarksFixture f({{14, 0.1f, 0.1f, 0}, {14, 0.2f, 0.2f, 0}, {14, 0.3f, 0.3f, 0}, {14, 0.4f, 0.4f, 0},
                   {8, 0.5f, 0.5f, 0}, {8, 0.6f, 0.6f, 0}, {8, 0.9f, 0.9f, 0}});
  std::vector<TRefinementStep> list(3);
  list[0].atoms = {0}, list[0].flags = {7};
  list[1].atoms = {1, 2, 3}, list[1].flags = {1, 2, 4};
  list[2].atoms = {4, 5}, list[2].flags = {3, 3};
  EXPECT_EQ(UseRefinementList(f.atoms, f.views, list), 3);
  // The three steps become groups 0, 1 and 2; atom 6 is in no step and gets −1.
  const int groups[] = {0, 1, 1, 1, 2, 2, -1};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(f.atoms[std::size_t(i)].refineGroup, groups[i]) << i;
    EXPECT_EQ(f.views[std::size_t(i)].screenRefineGroup, groups[i]) << i;
  }
  EXPECT_EQ(f.atoms[0].refineFlags, 7);
  // Atom 2 is the second atom of its step and takes the second flag: flags are matched by
  // position, not by atom index.
  EXPECT_EQ(f.atoms[2].refineFlags, 2);
  EXPECT_EQ(f.atoms[6].refineState, 0);
}

TEST_F(RefinementMarks, ChoosingExcludingAndPicking) {
  TMarksFixture f({{14, 0.2f, 0.2f, 0}, {29, 0.5f, 0.5f, 0}, {8, 0.8f, 0.8f, 0}});
  // The whole area takes every active atom (copper is not active).
  EXPECT_EQ(ChooseAtoms(f.atoms, f.views, 0, [&f](const SAtom& v) {
              return InFractionArea(f.atoms[std::size_t(v.atomIndex)], 0, 0, 1, 1);
            }),
            2);
  EXPECT_EQ(f.atoms[1].refineState, 0);
  // Exclusion then choice again.
  MarkAtomEverywhere(f.atoms, f.views, 0, 3, -1);
  EXPECT_EQ(f.views[0].screenRefineState, 3);
  MarkAtomEverywhere(f.atoms, f.views, 0, 1, 0);
  EXPECT_EQ(f.atoms[0].refineState, 1);
  // Picking: on an atom, between atoms, an atom of radius 0.
  EXPECT_EQ(PickViewAtom(f.views, 52, 48), 1);
  EXPECT_EQ(PickViewAtom(f.views, 35, 35), -1);
  f.views[1].pixelRadius = 0;
  // Even a hit on the exact centre does not pick an atom of radius 0.
  EXPECT_EQ(PickViewAtom(f.views, 50, 50), -1);
  // No active elements: nothing is chosen.
  gNumActiveElements = 0;
  // The marks from above must go first, so that the counts below start from unmarked atoms.
  ClearMarks(f.atoms, f.views);
  EXPECT_EQ(ChooseAtoms(f.atoms, f.views, 0, [](const SAtom&) { return true; }), 0);
  // An area that excludes the upper part of the cell (y counted from the top).
  gNumActiveElements = 2;
  // Counted from the top, atom 0 lies at 1 − 0.2 = 0.8, inside 0.5 to 1, and atom 2 at 0.2,
  // outside. Copper on the border is not active, so one atom is chosen.
  EXPECT_EQ(ChooseAtoms(f.atoms, f.views, 0,
                        [&f](const SAtom& v) { return InFractionArea(f.atoms[std::size_t(v.atomIndex)], 0.5f, 0, 1, 1); }),
            1);
  EXPECT_EQ(f.atoms[0].refineState, 1);
}
