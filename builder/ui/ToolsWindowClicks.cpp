// Presses in the tools window: the tool of the button pressed becomes current, with its
// highlight and its cursor; double clicks on the rectangle selection and the magnifier, and the
// element choice of the add-atom tool.

#include <cmath>

#include "builder/CanvasLayout.h"
#include "builder/PaletteClicks.h"
#include "builder/SectionEdits.h"
#include "builder/Selection.h"
#include "builder/TBuilderState.h"
#include "builder/CanvasTool.h"
#include "builder/ui/BuilderCursors.h"
#include "builder/ui/BuilderWindows.h"
#include "builder/ui/CanvasTools.h"
#include "builder/ui/PeriodicTableDialog.h"
#include "builder/ui/SectionCommands.h"
#include "builder/ui/TBuilderCanvas.h"
#include "builder/ui/ViewCommands.h"
#include "builder/ui/ViewWindow.h"
#include "crystal/ElementData.h"
#include "platform/TickClock.h"
#include "platform/ui/Events.h"

namespace qrvs::builder {
namespace {

// The magnification back to 1 and the view drawn at it, as the magnifier's clicks draw it: the
// block of unit cells takes back the scale the magnifier changed, a section is laid out anew
// (its line annotations no longer fit). Other views keep theirs.
void ResetMagnification(TBuilderState& state, TViewWindow& view) {
  TViewState& v = state.view;
  if (v.ShowsCrystal(TXtalViewKind::kUnitCellBlock)) {
    const float m = v.magnification;
    if (std::isfinite(m) && m > 0) state.geometry.scale *= m;
    v.magnification = 1.0f;
    RedrawCrystalView(state, view);
    if (v.drawRecLattice) DrawRecipLattice(state, view, state.current);
  } else if (IsSectionView(state)) {
    v.magnification = 1.0f;
    if (DoZoomCrystal(state, [&] { DeleteLineAnnotations(state, view); })) RepaintSectionView(state, view);
  }
}

// The add-atom tool's element from the periodic table, then the rest of its settings; the
// element joins the atom window when it is not listed yet. Cancelling the table keeps the old
// element; cancelling the settings keeps the new element but lists nothing.
void ChooseAddAtomElement(TBuilderState& state) {
  const auto z = SetAddAtomType(state, state.measure.atomicNum);
  if (!z) return;
  state.measure.atomicNum = static_cast<std::int16_t>(*z);
  if (!SetAddAtomData(state)) return;
  const char* symbol = ElementSymbol(*z);
  if (symbol == nullptr || !SetExtraAtoms(state, symbol)) return;
  state.ElementsChanged();
}

}  // namespace

void SelectTool(TBuilderState& state, TCanvasTool tool) {
  if (ToolRow(tool) >= static_cast<std::size_t>(kToolCount)) return;
  state.view.currentTool = tool;
  state.ToolChanged(tool);
}

bool TToolsWindow::DoMouseDownInContent(const platform::TMouseEvent& event) {
  TBuilderState& state = mState;
  TPaletteState& palettes = state.palettes;
  // The first click of a double click may have been on another button.
  const bool twice = IsDoubleClick(event.ticks, palettes.toolTime, platform::DoubleClickTicks());
  for (int t = 0; t < static_cast<int>(mTools.size()); ++t) {
    if (!mTools[static_cast<std::size_t>(t)].Rect().Contains(event.where)) continue;
    const TCanvasTool tool = static_cast<TCanvasTool>(t);  // the button's row
    SelectTool(state, tool);
    if (twice && tool == TCanvasTool::kRectSelect) {
      // The old marquee leaves the picture before the whole drawing area becomes the new one.
      EraseRoi(state, mCanvas);
      SelectWholeArea(state);
    } else if (twice && tool == TCanvasTool::kMagnify) {
      ResetMagnification(state, mCanvas);
      SelectTool(state, TCanvasTool::kRectSelect);
    } else if (!twice && tool == TCanvasTool::kAddAtom && state.view.currentView != TViewKind::kNothing) {
      ChooseAddAtomElement(state);
    }
    break;
  }
  palettes.toolTime = event.ticks;
  return true;
}

}  // namespace qrvs::builder
