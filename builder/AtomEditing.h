#pragma once
// The atom-editing tools on the screen atoms of the section views: an atom added at a free point,
// the atoms under a click deleted (their occupancy negated, so the record stays), a stack of
// atoms dragged to a new place, and the atom dialog's fields read into an atom. In the rotated-
// crystal view the atom dialog edits the crystal's own unit-cell atom instead. The windows draw.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "builder/Measuring.h"
#include "platform/Geometry.h"

namespace qrvs::builder {

class TBuilderState;

// The atoms of a pick that a tool acts on: the whole stack under the pointer when several lay
// there, else the picked atom.
std::vector<std::int32_t> PickedStack(const TPick& pick);

// Adds an atom of element z at the free point (its place [Å], depth the measure state's zPos,
// the view's Debye-Waller factor and occupancy), its radius half the drawing radius at the
// section's scale truncated toward zero. At the capacity (twice maxAtoms) TooManyAtoms is said
// and nothing is added: false. With layers the list is sorted by depth again and the layers made
// anew; the layer shown before stays shown when one starts at its depth (else the one holding
// that depth, else all).
bool AddScreenAtom(TBuilderState& state, const TPick& point, int z);

// Deletes the atoms of the pick that are shown (occupancy > 0) by negating their occupancy.
// Answers how many were deleted.
std::int32_t DeleteScreenAtoms(TBuilderState& state, const TPick& pick);

// The atoms a drag of the move tool carries: hidden (occupancy negated) while it runs, each with
// its place at the start.
struct TAtomDrag {
  std::vector<std::int32_t> atoms;
  std::vector<std::array<float, 2>> start;  // [Å]
  std::int32_t radius = 0;                  // the largest radius of the set [pixels]
  platform::Point startPoint;               // the centre where the drag began (window point)
  float x0 = 0, y0 = 0;                     // the picked atom's place at the start [Å]
};
TAtomDrag BeginAtomDrag(TBuilderState& state, const TPick& pick, const std::vector<std::int32_t>& atoms);
// Every atom of the set to the window point `to` (its centre), its place moved by the drag's
// offset in Å from its own start: all land on one pixel and keep their offsets from each other.
void DragAtomsTo(TBuilderState& state, const TAtomDrag& drag, platform::Point to);
// The set shown again after the release; the drawn cell's atoms taken anew.
void EndAtomDrag(TBuilderState& state, const TAtomDrag& drag);
// The position line of a drag at window point `at`.
std::string AtomDragText(const TBuilderState& state, const TAtomDrag& drag, platform::Point at);

// The atom dialog's six fields (symbol, x, y, z, Debye-Waller factor, occupancy) as it opens:
// the picked atom's own record in a section view, the unit-cell atom it stands for in the
// rotated-crystal view; nothing in other views (the fields keep their layout's texts).
std::optional<std::array<std::string, 6>> AtomDialogFields(const TBuilderState& state, const TPick& pick);
// What OK in the atom dialog did.
struct TAtomDialogResult {
  bool changed = false;             // the atoms or the crystal were changed
  std::vector<std::int32_t> atoms;  // the screen atoms changed (section views)
  int element = 0;                  // Z of a recognised symbol in the element field, else 0
};
// Applies the fields that were edited. Values outside their ranges are ignored: in a section x in
// [0, W], y in [−H/2, H/2], z in [0, D] of the view's box, in the rotated-crystal view fractional
// coordinates in [0, 1); B in [0, 10] ([0, 10) in the crystal), occupancy in [0, 10]. An
// unrecognised symbol leaves the element as it was.
TAtomDialogResult ApplyAtomDialog(TBuilderState& state, const TPick& pick, const std::array<std::string, 6>& fields,
                                  const std::array<bool, 6>& edited);

}  // namespace qrvs::builder
