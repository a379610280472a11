#pragma once
// The small operations on the canvas's screen atoms and what a key typed on the canvas means:
// the drawn radius of an element after its drawing radius changed, the arrow-key move of the
// selected atoms with its report on the status line, the selection by a region, the test of a
// ball lying behind the crystal's plane, and the key table of the tools. The windows repaint.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "builder/ScreenAtom.h"
#include "builder/CanvasTool.h"
#include "platform/Geometry.h"

namespace qrvs::builder {

class TBuilderState;
class TSelectionArea;

// After the drawing radius of element z changed: every screen atom of that element gets the
// radius a fresh view gives it, half the drawing radius at the view's scale (with the
// perspective of the rotated-crystal view). Answers how many atoms changed; none in the views
// without a scale (nothing shown, the lattices, the diffraction pattern).
std::int32_t UpdateAtomicRadius(TBuilderState& state, int z);

// The selected atoms of the current layer (occupancy ≥ 0) moved by (dx, dy) pixels, v upward,
// and their view-frame places by as many pixel lengths. The status line says the move: with
// one atom its new place and the move, with more the move alone; the pixel ∆y is shown downward.
// The drawn cell's atoms are taken again when a cell is defined.
struct TShiftResult {
  std::int32_t moved = 0;
  std::string text;  // as the status line shows it, empty when nothing moved
};
TShiftResult ShiftAtoms(TBuilderState& state, std::int32_t dx, std::int32_t dy);

// The atoms of the current layer (occupancy ≥ 0) whose centre, as a window point, lies in the
// region are selected; the others are cleared, unless Shift adds to the selection. Answers the
// number selected.
std::int32_t SelectAtomsInRegion(TBuilderState& state, const std::function<bool(platform::Point)>& inRegion,
                                 bool shift);
// The same for the marquee's pixels, tested without a call through a function object: a marquee
// over a million atoms.
std::int32_t SelectAtomsInRegion(TBuilderState& state, const TSelectionArea& area, bool shift);

// A ball of the rotated-crystal view more than three pixels behind the crystal's plane
// a·X + b·Y + c·D = 1 at its own place (pixel frame, D toward the viewer): drawn with the
// plane's outline cut out of it. Never for the plane (0, 0, 0).
bool CoveredByPlane(const TBuilderState& state, const ScreenAtomRec& atom, const std::array<float, 3>& plane);

// What a key typed on the canvas does with the current tool.
enum class TCanvasKeyAction {
  kNone,
  kLight,            // the light moved by (dx, dy) steps
  kRotate,           // the view turned by (dx, dy) steps, about the viewing axis with Shift
  kAskRotationStep,  // the rotate tool's arrows with Option: the step asked for
  kShiftAtoms,       // the selected atoms moved by (dx, dy) pixels, v upward
  kDeleteLines,      // Return or Delete: the selected line annotations removed
};
struct TCanvasKey {
  TCanvasKeyAction action = TCanvasKeyAction::kNone;
  std::int32_t dx = 0, dy = 0;
};
// `charCode` as the key events give it: arrows 28 to 31 (left, right, up, down), Return 13,
// Delete 8.
TCanvasKey CanvasKeyAction(TCanvasTool tool, std::uint32_t charCode, bool option);
// The lighting tool's arrows: the light 0.05 along x or y per step.
void MoveLight(TBuilderState& state, std::int32_t dx, std::int32_t dy);

}  // namespace qrvs::builder
