// Presses in the atom window: an element's drawing switched on and off, its colour picked with
// the pop-up picker, its radius asked for, the element replaced by another.

#include <limits>

#include "builder/CanvasLayout.h"
#include "builder/PaletteClicks.h"
#include "builder/ScreenAtomOperations.h"
#include "builder/ScreenAtoms.h"
#include "builder/TBuilderState.h"
#include "builder/CanvasTool.h"
#include "builder/ui/BuilderColors.h"
#include "builder/ui/BuilderCursors.h"
#include "builder/ui/BuilderWindows.h"
#include "builder/ui/CanvasOperations.h"
#include "builder/ui/PeriodicTableDialog.h"
#include "builder/ui/ScreenRedraw.h"
#include "builder/ui/TBuilderCanvas.h"
#include "builder/ui/ValueDialogs.h"
#include "builder/ui/ViewCommands.h"
#include "builder/ui/ViewWindow.h"
#include "platform/TickClock.h"
#include "platform/ui/Events.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"

namespace qrvs::builder {
namespace {

// The picker's entry nearest to a colour that no pick gave (one of the atom data file).
std::int32_t NearestPickerEntry(const platform::ColorTable& table, const platform::RGBColor& c) {
  // Measures the squared distance in red, green and blue to the one entry that stands for each
  // cell. The comparison is strict, so of two equally near cells the earlier wins.
  std::int32_t best = PickerCellEntry(0);
  double bestDistance = std::numeric_limits<double>::max();
  for (std::int32_t k = 0; k < kPickerCells; ++k) {
    const std::int32_t entry = PickerCellEntry(k);
    const platform::RGBColor& t = table[static_cast<std::size_t>(entry)];
    const double dr = double(t.red) - c.red, dg = double(t.green) - c.green, db = double(t.blue) - c.blue;
    const double d = dr * dr + dg * dg + db * db;
    if (d < bestDistance) bestDistance = d, best = entry;
  }
  return best;
}

}  // namespace

// Carries a replaced element over to the atoms on screen, then refreshes the view. The element
// must be changed first, since the redraws work from the changed atoms.
void TAtomWindow::ShowNewElement(int oldZ, int newZ) {
  if (oldZ == newZ) return;
  ChangeScreenAtomElement(mState, oldZ, newZ);
  const TViewState& v = mState.view;
  // A block of unit cells of a defined crystal takes its own update and leaves here, without the
  // general redraw below.
  if (v.ShowsCrystal(TXtalViewKind::kUnitCellBlock) && mState.CurrentXtal().defined) {
    UpdateRotatedCrystal(mState, mCanvas);
    return;
  }
  // Interface and crystal views have their screen atoms recalculated before drawing; other views
  // are drawn from the atoms as they stand.
  if (v.currentView == TViewKind::kInterface || v.currentView == TViewKind::kCrystal) RecalculateScreenAtoms(mState);
  ReDrawScreenAtoms(mState, mCanvas);
}

// ---- The colour picker -------------------------------------------------------------------------

TColorEntryWindow::TColorEntryWindow()
    : TWindow(FloatingWindowSpec("", kPickerSize, kPickerSize)), mColors(MakeBuilderColorTable()) {
  SetWindowRect(platform::MakeRect(0, 0, kPickerSize, kPickerSize));
}

void TColorEntryWindow::PaintCell(platform::TPort& port, std::int32_t k) const {
  // Shade i of the cell's band in column i, darkest on the left.
  const platform::Rect r = PickerCellRect(k);
  // The cell's entry is the last of its kPickerCellSize consecutive shades, so the column i =
  // kPickerCellSize − 1 shows exactly the colour a pick of this cell gives.
  const std::int32_t top = PickerCellEntry(k) - (kPickerCellSize - 1);
  for (std::int32_t i = 0; i < kPickerCellSize; ++i) {
    port.ForeColor(mColors[static_cast<std::size_t>(top + i)]);
    port.MoveTo(r.left + i, r.top);
    port.LineTo(r.left + i, r.bottom - 1);
  }
}

void TColorEntryWindow::Draw() {
  platform::TPlatformWindow* window = PlatformWindow();
  if (window == nullptr) return;
  platform::TPort& port = window->Port();
  const auto saved = port.SaveState();
  port.PenNormal();
  for (std::int32_t k = 0; k < kPickerCells; ++k) PaintCell(port, k);
  // The frame lies inside its cell's rectangle and must come after the cells, or painting them
  // would cover it.
  if (mFramed) {
    port.ForeColor(platform::kBlack);
    port.FrameRect(PickerCellRect(*mFramed));
  }
  port.RestoreState(*saved);
}

// Runs one whole pick: the window opens at the given point, follows the mouse until tracking ends,
// hides again and returns the entry. Without a platform window the old entry comes back, which the
// caller takes as no change.
std::int32_t TColorEntryWindow::SetOurColorEntry(platform::Point where, std::int32_t entry) {
  platform::TPlatformWindow* window = PlatformWindow();
  if (window == nullptr) return entry;
  // The start cell is kept apart from mFramed, which moves with the mouse, because PickedEntry
  // needs both to tell where the pick began and ended.
  const std::optional<std::int32_t> start = PickerStartCell(entry);
  mFramed = start;
  SetWindowRect(platform::MakeRect(where.h, where.v, where.h + kPickerSize, where.v + kPickerSize));
  Show();
  // Drawn at once, since tracking starts next and the cells have to be visible by then.
  Draw();
  platform::TrackMouse(*window, [&](platform::Point p) {
    const std::optional<std::int32_t> cell = PickerCellAt(p);
    // Outside the cells the last frame stays, so letting go there counts for the cell framed last.
    if (!cell || cell == mFramed) return;
    platform::TPort& port = window->Port();
    const auto saved = port.SaveState();
    port.PenNormal();
    // Repainting the old cell is what erases its frame.
    if (mFramed) PaintCell(port, *mFramed);
    mFramed = cell;
    port.ForeColor(platform::kBlack);
    port.FrameRect(PickerCellRect(*cell));
    port.RestoreState(*saved);
  });
  const std::int32_t picked = PickedEntry(entry, start, mFramed);
  Hide();
  return picked;
}

// ---- The atom window ---------------------------------------------------------------------------

bool TAtomWindow::DoMouseDownInContent(const platform::TMouseEvent& event) {
  // A press is sorted by double click, column and current tool, and at most one branch acts.
  // Double clicks on the symbol or the ball replace the element or its radius with any tool.
  // Single presses pick a colour on the ball with the picker tool, or switch drawing in the check
  // column with another tool.
  TBuilderState& state = mState;
  TPaletteState& palettes = state.palettes;
  platform::TPlatformWindow* window = PlatformWindow();
  const bool twice = IsDoubleClick(event.ticks, palettes.atomTime, platform::DoubleClickTicks());
  const std::int32_t w = window != nullptr ? window->Port().Bounds().Width() : 0;
  const std::optional<TAtomWindowHit> hit = AtomWindowHit(state, event.where, w);
  // Rows of an element outside the table (none is listed so) mean nothing.
  if (window != nullptr && hit && hit->z >= 1 && hit->z <= kNumRadii) {
    // Atomic numbers start at 1 and the element arrays at 0, so element 6 is at index 5.
    const auto k = static_cast<std::size_t>(hit->z - 1);
    const auto redrawList = [&] {
      Draw();
      window->InvalidateAll();
    };
    if (twice && hit->column == TAtomColumn::kSymbol) {
      // An empty result leaves the element, the list and the canvas untouched.
      if (const auto z = SetAtomType(state, hit->z)) {
        // The crystals' rows are their elements again (an element that was there already is
        // listed once); an extra row takes the new element.
        if (hit->extra)
          state.extraZNum[static_cast<std::size_t>(hit->index)] = static_cast<std::int16_t>(*z);
        else
          SetTypesOfAtoms(state);
        redrawList();
        ShowNewElement(hit->z, *z);
      }
    } else if (twice && hit->column == TAtomColumn::kBall) {
      const float radius = state.covRad[k];
      const float changed = GetNewRadius(state, radius, static_cast<std::int16_t>(k));
      if (changed != radius) {
        // The drawn radii come from the new radius itself, so an old radius of 0 is no divisor.
        state.covRad[k] = changed;
        redrawList();
        UpdateAtomicRadiusInWindow(state, mCanvas, hit->z);
      }
    } else if (!twice && state.view.currentTool == TCanvasTool::kPicker && hit->column == TAtomColumn::kBall) {
      const platform::ColorTable& table = mPicker->Colors();
      // Index 0 means that no pick has been stored for the element; the picker then opens at the
      // cell nearest its present colour.
      const std::int32_t entry =
          palettes.colorIndices[k] != 0 ? palettes.colorIndices[k] : NearestPickerEntry(table, state.elementColors[k]);
      // The picker's top left corner goes to the window's right edge at the height of the press,
      // in global coordinates.
      const platform::Point corner = window->LocalToGlobal({w - 1, event.where.v});
      const std::int32_t picked = mPicker->SetOurColorEntry(corner, entry);
      // Let go where it opened: the element keeps its colour.
      if (picked != entry) {
        // The index is stored along with the colour so that the next pick opens at this entry
        // without a search.
        palettes.colorIndices[k] = static_cast<std::int16_t>(picked);
        state.elementColors[k] = table[static_cast<std::size_t>(picked)];
        redrawList();
        ReDrawScreenAtoms(state, mCanvas);
      }
    } else if (!twice && state.view.currentTool != TCanvasTool::kPicker && hit->column == TAtomColumn::kCheck) {
      // Only a single press gets here, so the second press of a double click does not switch the
      // element back.
      state.drawElement[k] = !state.drawElement[k];
      redrawList();
      ReDrawScreenAtoms(state, mCanvas);
    }
  }
  // Stored for each press, even one that hit no row, as the time the next press is compared with.
  // It is the time of the event itself, so time spent in a dialog does not shift it.
  palettes.atomTime = event.ticks;
  return true;
}

void TAtomWindow::DoMouseMoved(platform::Point) {
  platform::TPlatformWindow* window = PlatformWindow();
  if (window == nullptr) return;
  if (mState.view.currentTool == TCanvasTool::kPicker)
    ShowCursor(*window, mCursors.picker);
  else
    window->SetCursor(platform::CursorShape::Arrow);
}

}  // namespace qrvs::builder
