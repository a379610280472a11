/*
 * Keeps the refinement marks of the atoms and of their on-screen views in step, and converts
 * between those marks and a list of refinement steps. Views refer to atoms by index, and one atom
 * may have several views. Group 0 means an atom chosen alone, numbers from 1 are groups the user
 * made, and numbers from kFirstAutomaticGroup are handed out when the list is created.
 */
#include "refinement/RefinementMarks.h"

#include <algorithm>
#include <map>
#include <numeric>

#include "crystal/TCrystal.h"

namespace {

// Squared projected distance below which two atoms overlap [Å²].
constexpr float kOverlapSquared = 0.01f;

bool Shown(std::span<const SAtom> views, int atomIndex) {
  return std::any_of(views.begin(), views.end(), [atomIndex](const SAtom& v) { return v.atomIndex == atomIndex; });
}

// Shortens the path while climbing, pointing nodes at their grandparents, so later look-ups take
// fewer steps.
int Root(std::vector<int>& parent, int i) {
  while (parent[std::size_t(i)] != i) i = parent[std::size_t(i)] = parent[std::size_t(parent[std::size_t(i)])];
  return i;
}

void Join(std::vector<int>& parent, int i, int j) {
  i = Root(parent, i);
  j = Root(parent, j);
  // The smaller index becomes the root, so a set is always represented by its lowest atom.
  if (i != j) parent[std::size_t(std::max(i, j))] = std::min(i, j);
}

}  // namespace

bool IsActiveElement(int atomicNumber) {
  // The count is held between 0 and the array's size, so the search cannot run past the end.
  const std::size_t n = std::min<std::size_t>(std::size_t(std::max<int>(gNumActiveElements, 0)), gActiveElementNumber.size());
  return std::find(gActiveElementNumber.begin(), gActiveElementNumber.begin() + long(n), atomicNumber) !=
         gActiveElementNumber.begin() + long(n);
}

// An index outside the atoms skips the atom but still marks views that carry the same index.
void MarkAtomEverywhere(std::span<TAtom> atoms, std::span<SAtom> views, int atomIndex, int state, int group) {
  if (atomIndex >= 0 && std::size_t(atomIndex) < atoms.size()) {
    atoms[std::size_t(atomIndex)].refineState = state;
    atoms[std::size_t(atomIndex)].refineGroup = group;
  }
  for (SAtom& view : views)
    if (view.atomIndex == atomIndex) {
      view.screenRefineState = state;
      view.screenRefineGroup = group;
      view.refineState = state;
      view.refineGroup = group;
    }
}

int PickViewAtom(std::span<const SAtom> views, int screenX, int screenY) {
  // Goes backwards, so the later view wins where discs overlap. The edge is outside: with radius 5
  // an offset of (3, 4) misses and (3, 3) hits. The result indexes the views, not the atoms.
  for (int i = int(views.size()) - 1; i >= 0; --i) {
    const SAtom& v = views[std::size_t(i)];
    const long dx = long(v.screenH) - screenX, dy = long(v.screenV) - screenY;
    if (dx * dx + dy * dy < long(v.pixelRadius) * v.pixelRadius) return i;
  }
  return -1;
}

int ChooseAtoms(std::span<TAtom> atoms, std::span<SAtom> views, int group,
                const std::function<bool(const SAtom&)>& inside) {
  int chosen = 0;
  for (std::size_t i = 0; i < views.size(); ++i) {
    const SAtom& view = views[i];
    if (!inside(view)) continue;
    const int index = view.atomIndex;
    if (index < 0 || std::size_t(index) >= atoms.size()) continue;
    if (!IsActiveElement(atoms[std::size_t(index)].atomicNumber)) continue;
    MarkAtomEverywhere(atoms, views, index, 1, group);
    // Counts views, so an atom with two views inside counts twice.
    ++chosen;
  }
  return chosen;
}

// Resets states and groups but leaves refineFlags as they are.
void ClearMarks(std::span<TAtom> atoms, std::span<SAtom> views) {
  for (TAtom& atom : atoms) atom.refineState = 0, atom.refineGroup = -1;
  for (SAtom& view : views) {
    view.screenRefineState = view.refineState = 0;
    view.screenRefineGroup = view.refineGroup = -1;
  }
}

std::vector<TRefinementStep> CreateRefinementList(std::span<TAtom> atoms, std::span<SAtom> views, int nextGroup,
                                                  bool groupOverlapping, float a, float b) {
  const int n = int(atoms.size());
  std::vector<bool> shown(std::size_t(n), false), alone(std::size_t(n), false);
  for (const SAtom& view : views) {
    if (view.atomIndex < 0 || view.atomIndex >= n) continue;
    shown[std::size_t(view.atomIndex)] = true;
    if (view.screenRefineState == 1 && view.screenRefineGroup == 0) alone[std::size_t(view.atomIndex)] = true;
  }
  // Atoms chosen alone seed the automatic groups; overlapping atoms join them.
  std::vector<int> parent(static_cast<std::size_t>(n));
  std::iota(parent.begin(), parent.end(), 0);
  std::vector<bool> inAutomatic = alone;
  if (groupOverlapping) {
    for (int i = 0; i < n; ++i) {
      // Only atoms chosen alone look for neighbours. With atoms at 0, 0.08 and 0.16 Å and only the
      // first chosen, the second joins and the third does not; if the third is chosen too, all
      // three form one group.
      if (!alone[std::size_t(i)]) continue;
      for (int j = 0; j < n; ++j) {
        // Hidden atoms and atoms in state 3 are not drawn into a group.
        if (j == i || !shown[std::size_t(j)] || atoms[std::size_t(j)].refineState == 3) continue;
        const float dx = (atoms[std::size_t(i)].x - atoms[std::size_t(j)].x) * a;
        const float dy = (atoms[std::size_t(i)].y - atoms[std::size_t(j)].y) * b;
        if (dx * dx + dy * dy < kOverlapSquared) {
          Join(parent, i, j);
          inAutomatic[std::size_t(j)] = true;
        }
      }
    }
  }
  std::map<int, int> groupOfRoot;
  for (int i = 0; i < n; ++i) {
    if (!inAutomatic[std::size_t(i)]) continue;
    const int root = Root(parent, i);
    // The number is worked out before the insertion and used only for a new root, so automatic
    // groups are numbered without gaps in order of their lowest atom.
    const auto [it, added] = groupOfRoot.emplace(root, kFirstAutomaticGroup + int(groupOfRoot.size()));
    (void)added;
    atoms[std::size_t(i)].refineState = 1;
    atoms[std::size_t(i)].refineGroup = it->second;
    for (SAtom& view : views)
      if (view.atomIndex == i) view.screenRefineGroup = it->second;
  }
  const int automatic = int(groupOfRoot.size());
  // nextGroup is the first unused user group. Two automatic groups and nextGroup 4 give 5 steps:
  // the automatic ones at 0 and 1, user groups 1 to 3 at 2 to 4. A user group without atoms leaves
  // an empty step.
  const int count = automatic + std::max(nextGroup, 1) - 1;
  std::vector<TRefinementStep> list(std::size_t(std::max(count, 0)));
  for (int i = 0; i < n; ++i) {
    const TAtom& atom = atoms[std::size_t(i)];
    if (atom.refineState != 1 || atom.refineGroup < 1) continue;
    const int record = atom.refineGroup >= kFirstAutomaticGroup ? atom.refineGroup - kFirstAutomaticGroup
                                                                  : automatic + atom.refineGroup - 1;
    if (record < 0 || record >= count) continue;
    list[std::size_t(record)].atoms.push_back(std::int16_t(i));
    list[std::size_t(record)].flags.push_back(atom.refineFlags);
  }
  return list;
}

int UseRefinementList(std::span<TAtom> atoms, std::span<SAtom> views, std::span<const TRefinementStep> list) {
  int nextGroup = 1;
  for (const TRefinementStep& step : list) {
    // A step with one atom returns to group 0 and uses up no number, while an empty step does take
    // one. Steps of 1, 3, 0 and 2 atoms get groups 0, 1, 2 and 3, and 4 is returned.
    const int group = step.atoms.size() == 1 ? 0 : nextGroup++;
    for (std::size_t k = 0; k < step.atoms.size(); ++k) {
      const int index = step.atoms[k];
      if (index < 0 || std::size_t(index) >= atoms.size() || !Shown(views, index)) continue;
      // A flag list shorter than the atom list counts as 0 for the rest.
      const std::uint8_t flags = k < step.flags.size() ? step.flags[k] : 0;
      MarkAtomEverywhere(atoms, views, index, 1, group);
      atoms[std::size_t(index)].refineFlags = flags;
      for (SAtom& view : views)
        if (view.atomIndex == index) view.refineFlags = flags;
    }
  }
  return nextGroup;
}

bool InFractionArea(const TAtom& atom, float top, float left, float bottom, float right) {
  // The area's vertical axis runs down and the atom's y runs up: top 0.2 and bottom 0.5 accept y
  // from 0.5 to 0.8, edges included.
  return left <= atom.x && atom.x <= right && 1.0f - bottom <= atom.y && atom.y <= 1.0f - top;
}
