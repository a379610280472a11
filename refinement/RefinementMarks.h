#pragma once
// The marks structure refinement puts on the atoms of a compact crystal view, and the refinement
// list made of them.
//
// Each atom carries a state and a group (TAtom::refineState, refineGroup): 0/-1 not chosen,
// 1/0 chosen and refined alone, 1/n chosen as member n of a user group, 3/-1 excluded. The view
// atoms (SAtom) showing an atom repeat its marks in screenRefineState and screenRefineGroup.
// While a list is made, atoms refined alone get automatic groups numbered from
// kFirstAutomaticGroup up.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "crystal/TAtom.h"
#include "specimen/RefinementState.h"

inline constexpr int kFirstAutomaticGroup = 100;

// Whether atoms of atomic number Z may be chosen (one of gActiveElementNumber's first
// gNumActiveElements entries).
bool IsActiveElement(int atomicNumber);

// Writes the state and group to the atom and to every view atom showing it.
void MarkAtomEverywhere(std::span<TAtom> atoms, std::span<SAtom> views, int atomIndex, int state, int group);

// The front-most view atom (the last in the back-to-front order) whose centre lies strictly closer
// to the screen point (pixels, y up) than its radius, or -1.
int PickViewAtom(std::span<const SAtom> views, int screenX, int screenY);

// Marks every active atom shown by a view atom that `inside` accepts with state 1 and the group;
// answers how many view atoms were taken (inactive atoms are skipped silently).
int ChooseAtoms(std::span<TAtom> atoms, std::span<SAtom> views, int group,
                const std::function<bool(const SAtom&)>& inside);

// Clears every mark.
void ClearMarks(std::span<TAtom> atoms, std::span<SAtom> views);

// The refinement list of the marks: one group per atom chosen alone (joined, when
// groupOverlapping is set, by every atom not excluded whose projected position lies within
// 0.1 Å of it: |Δx·a|² + |Δy·b|² < 0.01 Å², fractional x and y, cell edges a and b [Å]), then
// userGroups (nextGroup - 1) user groups, each with its members in atom order. Automatic groups
// are numbered from kFirstAutomaticGroup in the order of their first atom and written to the
// marks. The overlap test is taken pairwise in both directions, so the list does not depend on
// the order of the view atoms.
std::vector<TRefinementStep> CreateRefinementList(std::span<TAtom> atoms, std::span<SAtom> views, int nextGroup,
                                                  bool groupOverlapping, float a, float b);

// Puts a list back on the marks: a step of one atom as refined alone (group 0), any other as the
// next user group from 1 up; only atoms some view atom shows are marked, with the step's flags.
// Answers the next user group number (1 when the list has no group of more than one atom).
int UseRefinementList(std::span<TAtom> atoms, std::span<SAtom> views, std::span<const TRefinementStep> list);

// Whether the atom's fractional x and y lie in the area given as fractions of the cell's
// projection (top, left, bottom, right; y counted from the top): left <= x <= right and
// 1 - bottom <= y <= 1 - top.
bool InFractionArea(const TAtom& atom, float top, float left, float bottom, float right);
