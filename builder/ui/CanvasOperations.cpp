/*
 * Turns keys typed on the canvas into changes of the builder state, followed by a repaint where
 * the picture is affected. CanvasKeyAction chooses the action from the tool, the character and
 * Option, and the switch in DoKeyDownInCanvas carries it out. The model is changed before any
 * repaint, so the new picture shows the new state.
 */
#include "builder/ui/CanvasOperations.h"

#include "builder/BondStrengths.h"
#include "builder/ScreenAtomOperations.h"
#include "builder/TBuilderState.h"
#include "builder/ui/BondStrengthOverlay.h"
#include "builder/ui/CanvasTools.h"
#include "builder/ui/ScreenRedraw.h"
#include "builder/ui/ValueDialogs.h"
#include "builder/ui/ViewCommands.h"
#include "builder/ui/ViewWindow.h"
#include "builder/ui/ViewWindowPainter.h"
#include "platform/EventRecords.h"
#include "platform/ui/Region.h"

namespace qrvs::builder {

std::int32_t ShiftAtomsInWindow(TBuilderState& state, TViewWindow& window, std::int32_t dx, std::int32_t dy) {
  const TShiftResult shift = ShiftAtoms(state, dx, dy);
  // Nothing moved means the picture still holds, so both the repaint and the bond strength
  // evaluation are skipped.
  if (shift.moved == 0) return 0;
  // The bond strengths of the moved atoms, drawn over the atoms; without rules in use nothing is
  // evaluated, and the atoms are painted here.
  if (state.view.activeBondStrengths && AnyRuleInUse(state.bondStrengthData))
    ChangeBondStrengths(state, window, -1);
  else
    ReDrawScreenAtoms(state, window);
  return shift.moved;
}

void UpdateAtomicRadiusInWindow(TBuilderState& state, TViewWindow& window, int z) {
  UpdateAtomicRadius(state, z);
  ReDrawScreenAtoms(state, window);
}

// True means the key was taken, not that something changed: an arrow key with no atoms to move
// still answers true.
bool DoKeyDownInCanvas(TBuilderState& state, TViewWindow& window, const platform::TKeyEvent& key) {
  const TCanvasKey action = CanvasKeyAction(state.view.currentTool, key.charCode, key.modifiers.option);
  switch (action.action) {
    case TCanvasKeyAction::kNone: return false;
    case TCanvasKeyAction::kLight:
      MoveLight(state, action.dx, action.dy);
      ReDrawScreenAtoms(state, window);
      return true;
    case TCanvasKeyAction::kAskRotationStep:
      // The current increment is passed in and the answer replaces it. No repaint follows, because
      // the step only affects later rotations.
      state.view.rotationAngleIncrement = GetRealNumber(
          state, "This is for setting the increment in degrees when rotating the Crystal using the arrow keys",
          "Enter Increment [degree] :", state.view.rotationAngleIncrement,
          {0, -360, 360, false, "The increment must lie from -360 to 360 degrees"});
      return true;
    case TCanvasKeyAction::kRotate:
      // Only the block of unit cells turns.
      if (state.view.ShowsCrystal(TXtalViewKind::kUnitCellBlock))
        RotateCrystalByKeys(state, window, action.dx, action.dy, key.modifiers.shift);
      return true;
    case TCanvasKeyAction::kShiftAtoms: ShiftAtomsInWindow(state, window, action.dx, action.dy); return true;
    case TCanvasKeyAction::kDeleteLines: DeleteSelectedLineAnnotations(state, window); return true;
  }
  return false;
}

}  // namespace qrvs::builder
