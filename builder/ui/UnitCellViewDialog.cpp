/*
 * Runs the draw-crystal dialog and turns the answer into the picture in the view window.
 * DoDrawCrystal fills the items from the builder state and the current crystal, then repeats the
 * dialog until the fields of the chosen view are in range. ViewFields gives the list that serves
 * both the range check and, through Value, the reading of the numbers. The state is stored before
 * the drawing calls, and a section that fails to build takes part of it back.
 */
#include "builder/ui/UnitCellViewDialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <limits>
#include <vector>

#include "app/FieldNumber.h"
#include "app/ui/TDialog.h"
#include "builder/CellTool.h"
#include "builder/TBuilderState.h"
#include "builder/ui/SectionCommands.h"
#include "builder/ui/TBuilderDialog.h"
#include "builder/ui/ViewCommands.h"
#include "builder/ui/ViewWindow.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/FormatText.h"

namespace qrvs::builder {
namespace {

constexpr long kMaxMillerIndex = 999;

// kZoneU, kPlaneH and kCellsA each name the first of three consecutive items, and the code adds 0
// to 2 for the others: the zone is in items 5 to 7, the plane in 32 to 34, the cell counts in 46
// to 48.
enum Item {
  kUnitCell = 3,
  kCrossSection = 4,
  kZoneU = 5,
  kRealZone = 8,
  kFieldX = 9,
  kFieldY = 10,
  kShowPlane = 29,
  kCutAbove = 30,
  kCutBelow = 31,
  kPlaneH = 32,
  kCellsA = 46,
  kReciprocalZone = 36,
};

constexpr long kMaxCells = 100;
constexpr double kLargestField = 100000;  // [Å]

// The fields of the dialog and what each holds; only those of the chosen view are asked.
// Indices are kept as 16-bit numbers, counts and sizes as what the views can build.
std::vector<TNumberField> ViewFields(bool unitCell) {
  std::vector<TNumberField> fields;
  const auto whole = [&fields](int first, long lowest, long highest, const char* message) {
    for (int k = 0; k < 3; ++k)
      fields.push_back({first + k, static_cast<double>(lowest), static_cast<double>(highest), true, message});
  };
  whole(kZoneU, -kMaxMillerIndex, kMaxMillerIndex, "Zone indices must be whole numbers between -999 and 999");
  if (unitCell) {
    whole(kPlaneH, -kMaxMillerIndex, kMaxMillerIndex, "Miller indices must lie between -999 and 999");
    whole(kCellsA, 1, kMaxCells, "The number of unit cells must be a whole number from 1 to 100");
  } else {
    // The lower bound is the smallest normal positive float, so 0 is refused and an accepted size
    // is still above 0 after the cast to float.
    for (const int item : {kFieldX, kFieldY})
      fields.push_back({item, std::numeric_limits<float>::min(), kLargestField, false,
                        "The field of view must be greater than 0 Å and at most 100000 Å"});
  }
  return fields;
}

// The number of a field that took its text (ViewFields).
double Value(const platform::TPlatformWindow& w, const std::vector<TNumberField>& fields, int item) {
  // An item that is not in the list reads as 0, so ask only for items of the view the list was
  // built for.
  for (const TNumberField& field : fields)
    if (field.item == item) return FieldValue(w, field).value_or(0);
  return 0;
}

// The limits are symmetric and leave out -32768, so negating a result still fits 16 bits; -40000
// becomes -32767.
std::int16_t ToInt16(long v) { return static_cast<std::int16_t>(std::clamp(v, -32767L, 32767L)); }

class TDrawCrystalDialog : public TDialog {
public:
  TDrawCrystalDialog() : TDialog(143) {
    // Typing into the cell counts or the field of view chooses their radio button.
    if (PlatformWindow() != nullptr) PlatformWindow()->ReportFieldEdits(true);
  }

  // Sets both radio buttons, so exactly one is on, and enables the plane check boxes for the block
  // alone. The window must exist: DoDrawCrystal checks that before its first call.
  void ChooseUnitCell(bool unitCell) {
    platform::TPlatformWindow* w = PlatformWindow();
    w->SetControlValue(platform::ItemId(kUnitCell), unitCell ? 1 : 0);
    w->SetControlValue(platform::ItemId(kCrossSection), unitCell ? 0 : 1);
    for (int item : {kShowPlane, kCutAbove, kCutBelow}) w->EnableControl(platform::ItemId(item), unitCell);
  }
  void ChooseRealZone(bool real) {
    PlatformWindow()->SetControlValue(platform::ItemId(kRealZone), real ? 1 : 0);
    PlatformWindow()->SetControlValue(platform::ItemId(kReciprocalZone), real ? 0 : 1);
  }

  void ProcessDialogHit(short item) override {
    // Zone and Miller index fields have no case here, so typing in them leaves the chosen view as
    // it is.
    switch (item) {
      case kUnitCell:
      case kCellsA:
      case kCellsA + 1:
      case kCellsA + 2: ChooseUnitCell(true); break;
      case kCrossSection:
      case kFieldX:
      case kFieldY: ChooseUnitCell(false); break;
      case kRealZone: ChooseRealZone(true); break;
      case kReciprocalZone: ChooseRealZone(false); break;
      default: break;  // the check boxes toggle themselves
    }
  }
};

}  // namespace

bool DoDrawCrystal(TBuilderState& state, TViewWindow& window) {
  TDrawCrystalDialog dialog;
  platform::TPlatformWindow* w = dialog.PlatformWindow();
  if (w == nullptr) {
    state.PutMessage(kNoResourceText);
    return false;
  }
  Xtal& crystal = state.CurrentXtal();
  auto set = [w](int item, const std::string& text) { w->SetControlText(platform::ItemId(item), text); };
  // Any view other than a section opens the dialog with the unit cell chosen.
  dialog.ChooseUnitCell(state.view.xtalView != TXtalViewKind::kSection);
  dialog.ChooseRealZone(!crystal.reciprocalZone);
  for (int k = 0; k < 3; ++k) set(kZoneU + k, std::to_string(state.view.viewZoneAxis[static_cast<std::size_t>(k)]));
  set(kFieldX, platform::FormatText("%.1f", state.view.fieldOfViewX));
  set(kFieldY, platform::FormatText("%.1f", state.view.fieldOfViewY));
  w->SetControlValue(platform::ItemId(kShowPlane), crystal.showPlane ? 1 : 0);
  w->SetControlValue(platform::ItemId(kCutAbove), crystal.cutAbovePlane ? 1 : 0);
  w->SetControlValue(platform::ItemId(kCutBelow), crystal.cutBelowPlane ? 1 : 0);
  set(kPlaneH, std::to_string(crystal.planeH));
  set(kPlaneH + 1, std::to_string(crystal.planeK));
  set(kPlaneH + 2, std::to_string(crystal.planeL));
  set(kCellsA, std::to_string(crystal.nx));
  set(kCellsA + 1, std::to_string(crystal.ny));
  set(kCellsA + 2, std::to_string(crystal.nz));
  w->SelectControlText(platform::ItemId(kZoneU));

  // A refused field is said and selected and the dialog shown again; Cancel changes nothing.
  bool unitCell = false;
  std::vector<TNumberField> fields;
  // The list is rebuilt after each OK because the user may have switched views since the last one.
  // Fields of the view not chosen go unchecked: a field of view of 0 does not hold up a unit-cell
  // block.
  do {
    if (!dialog.DoDialog()) return false;
    unitCell = w->GetControlValue(platform::ItemId(kUnitCell)) != 0;
    fields = ViewFields(unitCell);
  } while (RefuseOutOfRange(state, *w, fields));

  const auto integer = [&](int item) { return static_cast<long>(Value(*w, fields, item)); };
  // Copied before the first write to state.view, so that a failed section can get the old view
  // back.
  const TViewState before = state.view;
  for (int k = 0; k < 3; ++k) state.view.viewZoneAxis[static_cast<std::size_t>(k)] = ToInt16(integer(kZoneU + k));
  if (unitCell) {
    state.view.xtalView = TXtalViewKind::kUnitCellBlock;
    // A plain cast is enough, since the counts have already been held to 1 to 100.
    auto cells = [&](int item) { return static_cast<std::int16_t>(integer(item)); };
    crystal.nx = cells(kCellsA);
    crystal.ny = cells(kCellsA + 1);
    crystal.nz = cells(kCellsA + 2);
    crystal.showPlane = w->GetControlValue(platform::ItemId(kShowPlane)) != 0;
    crystal.cutAbovePlane = w->GetControlValue(platform::ItemId(kCutAbove)) != 0;
    crystal.cutBelowPlane = w->GetControlValue(platform::ItemId(kCutBelow)) != 0;
    crystal.planeH = ToInt16(integer(kPlaneH));
    crystal.planeK = ToInt16(integer(kPlaneH + 1));
    crystal.planeL = ToInt16(integer(kPlaneH + 2));
  } else {
    state.view.xtalView = TXtalViewKind::kSection;
    state.view.fieldOfViewX = static_cast<float>(Value(*w, fields, kFieldX));
    state.view.fieldOfViewY = static_cast<float>(Value(*w, fields, kFieldY));
    // Set for this one section build; the failing path and the normal end both clear it.
    state.view.resetLayers = true;
  }
  crystal.reciprocalZone = w->GetControlValue(platform::ItemId(kRealZone)) == 0;

  state.view.currentView = TViewKind::kCrystal;
  state.view.magnification = 1.0f;
  const std::string& name = state.CurrentSlot().name;
  if (unitCell) {
    DeleteLayersInWindow(state, window);
    ViewCrystalInWindow(state, window, state.view.viewZoneAxis);
    window.Window().SetTitle("Unit Cell View of " + name);
  } else {
    const auto& z = state.view.viewZoneAxis;
    // A section that could not be built leaves the view that was shown.
    if (!ViewCrystalSectionInWindow(state, window, z)) {
      // Only the view kinds and the magnification go back. The zone axis, the zone kind and the
      // field of view just entered stay stored, and the result is still true because the dialog
      // was accepted.
      state.view.currentView = before.currentView;
      state.view.xtalView = before.xtalView;
      state.view.magnification = before.magnification;
      state.view.resetLayers = false;
      return true;
    }
    // Reached only once the section is built, so a failed one leaves the window title alone. Zone
    // 1, 1, 0 gives "XSection View [1,1,0] of " and the name.
    window.Window().SetTitle("XSection View [" + std::to_string(z[0]) + "," + std::to_string(z[1]) + "," +
                             std::to_string(z[2]) + "] of " + name);
  }
  // Both views end here after drawing; the failed section has returned earlier, so its picked cell
  // and coincidence flag are not touched here.
  EndPickedCell(state);
  state.view.resetLayers = false;
  state.view.coincidence = false;
  return true;
}

}  // namespace qrvs::builder
