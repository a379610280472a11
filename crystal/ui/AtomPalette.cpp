/*
 * Draws a strip of atom kinds and lets clicks change an element's radius or colour. One shared
 * state points at a list owned elsewhere; the crystal hooks attach it through SetAtomInfo and
 * detach it when it is removed. Edits go to the atom in that list and to the global element
 * tables, then the window, the specimen and the display are refreshed. InstallAtomPalette has to
 * run before any of this is connected.
 */
#include "crystal/ui/AtomPalette.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "app/FieldNumber.h"
#include "app/UserMessages.h"
#include "app/ui/ApplicationFunctions.h"
#include "app/ui/TAtomWindow.h"
#include "app/ui/TDisplayWindow.h"
#include "app/ui/TImageControlWindow.h"
#include "app/ui/TNibDialog.h"
#include "app/ui/ToolPalette.h"
#include "crystal/CrystalDialogPages.h"
#include "crystal/CrystalUserHooks.h"
#include "crystal/ElementData.h"
#include "crystal/TAtomList.h"
#include "crystal/TCrystal.h"
#include "platform/TickClock.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"

namespace {

// Drawing and hit testing share this width. The offsets 20, 31 and 40 in DrawAtomWindow are laid
// out for it, so they must change along with it.
constexpr int kColumnWidth = 40;

struct TAtomPaletteState {
  // Not owned: it has to be detached before the list is destroyed.
  TAtomList* atomKinds = nullptr;
  // The list's size when it was attached. Readers also check the current size, since the list may
  // have shrunk since.
  std::int32_t kindCount = 0;
};

TAtomPaletteState& PaletteState() {
  static TAtomPaletteState state;
  return state;
}

// The radius prompt: OK only with a finite radius above 0.
const TNumberField kAtomRadiusField{3, std::numeric_limits<float>::min(), 1.0e6, false,
                                    "The atom radius must be a number above 0 \u00c5"};

class TAtomRadiusDialog : public TNibDialog {
public:
  TAtomRadiusDialog() : TNibDialog("prompts", "AtomRadius") { RequireNumber(kAtomRadiusField); }
  std::optional<float> Radius() const {
    // Parses item 3 again after the dialog has closed; a missing text counts as empty.
    const std::optional<double> v = NumberFieldValue(kAtomRadiusField, GetDialogItemText(3).value_or(""));
    return v ? std::optional<float>(static_cast<float>(*v)) : std::nullopt;
  }
};

TAtomPaletteSimulation& PaletteSimulation() {
  static TAtomPaletteSimulation simulation;
  return simulation;
}

bool KindsShown() {
  const TAtomPaletteSimulation& simulation = PaletteSimulation();
  return !simulation.showsKinds || simulation.showsKinds();
}

void AtomStylesChanged() {
  // Restyling comes before the redraw so that the display window is drawn after the atoms have
  // taken their new look.
  if (PaletteSimulation().restyleSpecimen) PaletteSimulation().restyleSpecimen();
  if (gDisplayWindow != nullptr) gDisplayWindow->DoUpdate();
}

}  // namespace

void SetAtomInfo(TAtomList* list) {
  PaletteState().atomKinds = list;
  PaletteState().kindCount = list ? static_cast<std::int32_t>(list->atoms.size()) : 0;
}

TAtomList* ShownAtomKinds() { return PaletteState().atomKinds; }
std::int32_t ShownKindCount() { return PaletteState().kindCount; }

int AtomDiscHalfSize(const TAtomList& list, std::size_t i) {
  float largest = 0;
  for (const TAtom& a : list.atoms) largest = std::max(largest, a.radius);
  // Guards the division below. With radii 1.5 and 1.0 the half-sizes are 8 and trunc(5.33) = 5.
  if (!(largest > 0) || i >= list.atoms.size()) return 0;
  return static_cast<int>(list.atoms[i].radius * 8 / largest);
}

void DrawAtomWindow(TAtomWindow& window) {
  platform::TPlatformWindow* pw = window.PlatformWindow();
  if (pw == nullptr) return;
  platform::TPort& port = pw->Port();
  const platform::Rect bounds = port.Bounds();
  // Erased before the list is tested, so a detached or hidden list leaves a blank window instead
  // of the old kinds.
  port.EraseRect(bounds);
  const TAtomPaletteState& state = PaletteState();
  if (state.kindCount == 0 || state.atomKinds == nullptr || !KindsShown()) {
    port.Flush();
    return;
  }
  const int h = bounds.bottom - bounds.top;
  port.TextSize(10);
  port.TextFace(platform::kBoldText);
  const auto& atoms = state.atomKinds->atoms;
  const std::size_t n = std::min(static_cast<std::size_t>(state.kindCount), atoms.size());
  for (std::size_t k = 0; k < n; ++k) {
    const TAtom& a = atoms[k];
    // Skips the drawing but not the column, so positions still match the indices
    // AtomWindowMouseDown computes.
    if (a.symbol == nullptr) continue;
    const int left = kColumnWidth * static_cast<int>(k);
    port.ForeColor({0, 0, 0});
    port.MoveTo(left + 4, h - 8);
    port.DrawString(a.symbol);
    // Divides the symbol from the disc at the same offset of 20 that the colour click tests.
    port.MoveTo(left + 20, 0);
    port.LineTo(left + 20, h);
    const int t = AtomDiscHalfSize(*state.atomKinds, k);
    port.ForeColor(a.color);
    // The largest disc has t = 8 and spans 23 to 39 within the column, just inside the lines at 20
    // and 40.
    port.PaintOval(platform::MakeRect(left + 31 - t, 15 - t, left + 31 + t, 15 + t));
    port.ForeColor({0, 0, 0});
    port.MoveTo(left + 40, 0);
    port.LineTo(left + 40, h);
  }
  port.TextFace(platform::kPlainText);
  port.Flush();
}

bool AtomWindowMouseDown(TAtomWindow& window, const platform::TMouseEvent& event) {
  // False leaves the click unhandled and the last click time unchanged; past this point the result
  // is true, even for a click beside the columns.
  if (!KindsShown()) return false;
  const ToolType tool = GetCurrentTool();
  const TAtomPaletteState& state = PaletteState();
  // Integer division rounds toward zero, so without the sign test a click at −5 would land in
  // column 0.
  const int column = event.where.h >= 0 ? event.where.h / kColumnWidth : -1;
  const bool doubleClick = event.ticks - window.mLastClickTicks < platform::DoubleClickTicks() / 2;
  if (state.atomKinds != nullptr && column >= 0 && column < state.kindCount &&
      static_cast<std::size_t>(column) < state.atomKinds->atoms.size()) {
    // A reference into the shown list, so the edits below change the list itself.
    TAtom& atom = state.atomKinds->atoms[static_cast<std::size_t>(column)];
    const int z = atom.atomicNumber;
    bool changed = false;
    if (doubleClick) {
      SetAtomRadius(atom);
      // Set after Cancel too, since SetAtomRadius reports nothing; the refresh then runs with the
      // old radius.
      changed = true;
    } else if (event.where.h - kColumnWidth * column > 20 && tool == kPickerTool && z >= 1 &&
               z <= kNumElements) {
      const platform::ColorTable* table = GetAppColorTable();
      // Without an image control window the first colour of the table is used.
      const int index = gImageControlWindow ? gImageControlWindow->pickedIndex : 0;
      if (table != nullptr && index >= 0 && static_cast<std::size_t>(index) < table->size()) {
        // Atomic numbers start at 1 and the tables at 0, so carbon (6) is entry 5. Colour and
        // index are stored together to keep the two tables in agreement.
        gColors[z - 1] = (*table)[static_cast<std::size_t>(index)];
        gColorIndices[z - 1] = static_cast<std::uint16_t>(index);
        atom.color = gColors[z - 1];
        changed = true;
      }
    }
    if (changed) {
      window.DoUpdate();
      AtomStylesChanged();
    }
  }
  // Stores the time of the click itself, so time spent in the radius prompt does not count.
  window.mLastClickTicks = event.ticks;
  return true;
}

void SetAtomRadius(TAtom& atom) {
  // Declared before the dialog and therefore destroyed after it, so the saver outlasts the
  // dialog's use of the port.
  platform::TPortSaver port(platform::CurrentPort());
  auto dialog = std::make_unique<TAtomRadiusDialog>();
  char text[32];
  // The prompt starts with two decimals: a radius of 0.772 appears as 0.77, and OK without editing
  // takes that value.
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(atom.radius));
  dialog->SetDialogItemText(3, text);
  if (dialog->DoModal() == 0) return;
  const std::optional<float> radius = dialog->Radius();
  if (!radius) return;
  atom.radius = *radius;
  // The element table has entries only for 1..kNumElements; other atoms keep the radius for
  // themselves alone.
  if (atom.atomicNumber >= 1 && atom.atomicNumber <= kNumElements)
    gCovRad[atom.atomicNumber - 1] = *radius;
}

TAtomPaletteSimulation InstallAtomPaletteSimulation(TAtomPaletteSimulation simulation) {
  // The swap leaves the previous callbacks in the parameter, which is returned so that a caller
  // can put them back.
  std::swap(PaletteSimulation(), simulation);
  return simulation;
}

void InstallAtomPalette() {
  TAtomWindowBehaviour behaviour;
  behaviour.draw = DrawAtomWindow;
  behaviour.mouseDown = AtomWindowMouseDown;
  behaviour.selectCursor = [](TAtomWindow& window) {
    if (window.PlatformWindow() == nullptr) return;
    const long kind = window.CursorID();
    // Tested first, so the picker gets the cross whether or not its code lies in 0..9. Any other
    // code leaves the cursor as it is.
    if (kind == kPickerTool)
      window.PlatformWindow()->SetCursor(platform::CursorShape::Cross);
    else if (kind >= 0 && kind <= 9)
      window.PlatformWindow()->SetCursor(platform::CursorShape::Arrow);
  };
  TAtomWindow::InstallBehaviour(std::move(behaviour));
  // Installing an empty set hands back the current hooks. Two are replaced and the whole set is
  // installed again, so hooks set by others survive.
  TCrystalUserHooks hooks = InstallCrystalUserHooks({});
  hooks.updateAtomWindow = [](const TCrystal&, TAtomList* list) {
    if (list == nullptr || gAtomWindow == nullptr) return;
    SetAtomInfo(list);
    gAtomWindow->DoUpdate();
  };
  hooks.removeAtomWindowList = [](TAtomList* list) {
    // Only the list on show is detached; removing another leaves the palette alone. Nothing is
    // redrawn here, and the next drawing comes out blank.
    if (PaletteState().atomKinds == list) SetAtomInfo(nullptr);
  };
  InstallCrystalUserHooks(std::move(hooks));
}
