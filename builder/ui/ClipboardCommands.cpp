#include "builder/ui/ClipboardCommands.h"

#include <optional>

#include "builder/AtomClipboard.h"
#include "builder/SectionEdits.h"
#include "builder/Selection.h"
#include "builder/TBuilderState.h"
#include "builder/ui/CanvasSelection.h"
#include "builder/ui/CanvasTools.h"
#include "builder/ui/ScreenRedraw.h"

namespace qrvs::builder {

namespace {

bool RotatedCrystal(const TBuilderState& state) { return state.view.currentView == 2 && state.view.xtalView == 1; }

// The marquee committed (a floating paste lands) while the marquee itself is kept for the
// command that follows.
void CommitKeepingMarquee(TBuilderState& state, TViewWindow& canvas) {
  const TSelectionState kept = state.selection;
  EraseRoi(state, canvas);
  SetSelection(state.selection, kept.typeOfRoi, kept.roiRect, kept.area);
}

// The region commands' checks, then the commit: false when the command must stop.
bool TakeMarquee(TBuilderState& state, TViewWindow& canvas) {
  if (NoSelection(state) || NotInBounds(state)) return false;
  CommitKeepingMarquee(state, canvas);
  return true;
}

}  // namespace

bool EditActsOnPicture(const TBuilderState& state, bool optionDown) { return RotatedCrystal(state) != optionDown; }

void DoCutAtoms(TBuilderState& state, TViewWindow& canvas) {
  if (!AtomClipboardView(state) && !RotatedCrystal(state)) return;
  if (NoSelection(state) || NotInBounds(state)) return;
  // Floating atoms are dropped by a cut, not pasted.
  state.clipboard.atomsFloat = false;
  CommitKeepingMarquee(state, canvas);
  if (CutAtoms(state)) ReDrawScreenAtoms(state, canvas);
}

void DoCopyAtoms(TBuilderState& state, TViewWindow& canvas) {
  if (!AtomClipboardView(state) || !TakeMarquee(state, canvas)) return;
  if (CopyAtoms(state)) ShowSelection(state, canvas);
}

void DoPasteAtoms(TBuilderState& state, TViewWindow& canvas) {
  if (!AtomClipboardView(state) || !state.clipboard.holdsContent) return;
  // The paste replaces what floats: the marquee in place goes without pasting it.
  state.clipboard.atomsFloat = false;
  EraseRoi(state, canvas);
  if (PasteAtoms(state)) ShowSelection(state, canvas);
}

void DoSelectAll(TBuilderState& state, TViewWindow& canvas) {
  SelectWholeArea(state);
  ShowSelection(state, canvas);
}

void DoPrecipitate(TBuilderState& state, TViewWindow& canvas, bool ofA) {
  state.precipitateA = ofA;
  const std::optional<TCanvasRegion> region = SelectionCanvasRegion(state);
  const TPrecipitateResult result = CreatePrecipitate(state, region ? &*region : nullptr);
  if (!result.done) return;
  KeepRemovedAtoms(state, result.precipitateRemoved);
  ReDrawScreenAtoms(state, canvas);
  ShowSelection(state, canvas);
}

void CommitAtomPasteInWindow(TBuilderState& state, TViewWindow& canvas) {
  if (CommitFloatingAtoms(state)) ReDrawScreenAtoms(state, canvas);
}

}  // namespace qrvs::builder
