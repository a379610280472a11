#pragma once
// The atom clipboard of the canvas: the screen atoms inside the marquee copied, or cut (hidden:
// occupancy q ↦ −999 − q, the record kept), and pasted back moved by the distance the marquee was
// dragged. A pasted atom that lands within 0.1 Å of a shown atom of its element is not added, so
// committing an unmoved copy changes nothing and a cut pasted back in place restores the view.
// Region membership asks the marquee's row index for every atom; the landing test looks at a
// grid of the shown atoms. Both run on all cores, in fixed blocks: the same result for any number
// of threads.

#include <cstdint>
#include <span>
#include <vector>

#include "builder/ScreenAtom.h"
#include "builder/Selection.h"

namespace qrvs::builder {

class TBuilderState;

// What floats under the marquee, not yet part of the canvas: a screen picture (copied or pasted
// canvas pixels, dragged as they are) or an atoms picture (copied or pasted atoms, dragged over
// the canvas with the OR transfer, white leaving what lies below). Committing the marquee stamps
// the picture into the canvas; an atoms picture then pastes its atoms.
enum class TFloating : std::uint8_t { kNothing, kScreenPicture, kAtomsPicture };

struct TAtomClipboard {
  // Copies of the screen-atom records taken, with the occupancy they had before a cut.
  std::vector<ScreenAtomRec> atoms;
  // The marquee when the atoms were taken: a paste puts it back there.
  TSelectionArea origArea;
  RoiType origType = kRoiRect;
  // Something was copied or cut (the Paste and Show Clipboard items are offered).
  bool holdsContent = false;
  TFloating floating = TFloating::kNothing;

  // The clip buffer's picture (the canvas pixels a copy or cut took, or an imported image):
  // where it lies in the clip buffer, in canvas pixels ((0, 0) at its top-left after an import),
  // and its shape (the marquee's when copied; the whole rectangle when imported). Empty: none.
  TSelectionArea pictureArea;
  // The picture was handed to the system clipboard since it was taken (export is lazy: on
  // deactivation, once per picture).
  bool pictureExported = false;
  // The system clipboard's change count last seen: our own export and every import record it,
  // so neither is read back again.
  std::uint64_t systemClipboardSeen = 0;
};

// Whether Cut, Copy, Paste and Clear act on the canvas picture rather than on atoms: in the
// rotated crystal without Option, elsewhere with it.
bool EditActsOnPicture(const TBuilderState& state, bool optionDown);

// The views whose atoms the clipboard copies and pastes: an interface section or lattice once
// drawn, or the crystal's cross-section.
bool AtomClipboardView(const TBuilderState& state);

// The shown atoms (occupancy > 0) of the current layer whose centre lies in the area become the
// clipboard's atoms, in index order; nothing in the rotated-crystal view (the clipboard keeps its
// atoms). Answers the number copied. maxThreads 0: all cores.
std::int32_t CopyAtomsInRegion(TBuilderState& state, const TSelectionArea& area, long maxThreads = 0);
// The same atoms copied and then hidden. In the rotated-crystal view every screen atom is looked
// at, and the unit-cell atom of the current crystal that each names is hidden too, so the cut
// survives a rebuild of the view; a screen atom naming no unit-cell atom reaches none.
std::int32_t ClearAtomsInRegion(TBuilderState& state, const TSelectionArea& area, long maxThreads = 0);
// The clipboard's atoms become these screen atoms, with the occupancy they had before a region
// command hid them (the precipitate's).
void KeepRemovedAtoms(TBuilderState& state, std::span<const std::int32_t> removed);

// The commit of a paste: the clipboard's atoms appended to the screen atoms, moved by the offset
// of the area's bounds from those of the area they were taken from (h right, v down in window
// pixels): h + dh, v − dv, x + dh·s, y − dv·s at s Å per pixel, selection state cleared. Atoms
// landing within 0.1 Å of a shown atom of the same element are left out; when the rest would
// take the list past twice the atom capacity nothing is added and the user is told. With layers
// the list is sorted by depth again and its layers made anew (all shown). The drawn cell's atoms
// are taken again outside the rotated-crystal view.
struct TPasteResult {
  bool refused = false;
  std::int32_t added = 0, landedOnAtoms = 0;
};
TPasteResult PasteAtomsInRegion(TBuilderState& state, const TSelectionArea& area, long maxThreads = 0);

// The Edit commands on atoms, after the marquee was committed. Copy: the marquee's atoms to the
// clipboard, floating under the marquee. Cut: the marquee's atoms hidden and kept, the marquee
// gone (the section views and, with its unit-cell atoms, the rotated crystal). Paste: the marquee
// where the atoms were taken, the atoms floating. Each answers false, nothing changed, when the
// view does not serve it, or after the message of a missing marquee or one beyond the window.
bool CopyAtoms(TBuilderState& state);
bool CutAtoms(TBuilderState& state);
bool PasteAtoms(TBuilderState& state);
// The marquee committed while atoms float: they are pasted where it lies. True when any were
// added (the view is drawn again).
bool CommitFloatingAtoms(TBuilderState& state);

}  // namespace qrvs::builder
