/*
 * Runs one dialog class over a working copy of a crystal, both to define a new one and to change
 * an existing one. While the dialog is open the copy holds its angles in degrees; the slot's
 * record holds radians, so both entry points convert after Run and before moving the copy in.
 * Typed text passes through the dialog's cell fields, where the space group can tie one value to
 * another, and is judged when OK is pressed. Once the slot holds the new record, its cell matrices
 * are set and the derived data rebuilt, in that order.
 */
#include "builder/ui/CrystalDialog.h"

#include <limits>
#include <memory>
#include <optional>

#include "app/FieldNumber.h"
#include "builder/CellGeometry.h"
#include "builder/CrystalDefinition.h"
#include "builder/SpaceGroupCoding.h"
#include "builder/ui/ListEditors.h"
#include "builder/ui/TBuilderDialog.h"
#include "spacegroupchooser/ui/TSpaceGroupChooser.h"
#include "numeric/Rounding.h"
#include "platform/ui/Menus.h"
#include "platform/ui/PlatformWindow.h"

namespace qrvs::builder {

namespace {

constexpr const char* kNoCrystalDialog = "Unable to load specified resource";

// The one set of editors shared by every dialog, built with the standard three on first use. An
// entry may be empty, and calling an empty std::function throws, so each use tests it first.
TCrystalEditors& Editors() {
  static TCrystalEditors editors{DisplayBasis, DisplayAtoms, DisplaySymmops};
  return editors;
}

const char* Letter(TCrystalId id) {
  switch (id) {
    case TCrystalId::A: return "A";
    case TCrystalId::B: return "B";
    case TCrystalId::C: return "C";
    default: return "D";
  }
}

class TCrystalDialog : public TBuilderDialog {
public:
  TCrystalDialog(TBuilderState& state, Xtal& work, bool display)
      : TBuilderDialog(129), mState(state), mWork(work), mDisplay(display) {
    // Without a window there are no controls to dim; both callers test for this before running the
    // dialog.
    if (PlatformWindow() == nullptr) return;
    PlatformWindow()->EnableControl(platform::ItemId(20), static_cast<bool>(Editors().basis));
    PlatformWindow()->EnableControl(platform::ItemId(21), static_cast<bool>(Editors().atoms));
    PlatformWindow()->EnableControl(platform::ItemId(22), static_cast<bool>(Editors().symops));
  }

  TCellFields fields;
  // Once set it stays set for the life of the dialog; DisplayCrystal reads it after Run.
  bool changed = false;
  // The values at entry of the display dialog (degrees) and its group.
  std::array<float, 6> entry{};
  int entryGroup = 0;

  void ShowFields() {
    for (std::size_t k = 0; k < 6; ++k)
      PlatformWindow()->SetControlText(platform::ItemId(kCellFieldItems[k]), fields.text[k]);
    ShowGroup();
  }
  void ShowGroup() { PlatformWindow()->SetControlTitle(platform::ItemId(3), std::to_string(mWork.spaceGroup)); }
  // Copies the text only; which fields count as filled is left as it was.
  void ReadFields() {
    for (std::size_t k = 0; k < 6; ++k)
      fields.text[k] = PlatformWindow()->GetControlText(platform::ItemId(kCellFieldItems[k]));
  }

protected:
  // Returning false keeps the dialog open. A check that answers item 1 has passed; another number
  // names the control at fault. Item 20 is the basis button, which has no text to select.
  bool AcceptEntries() override {
    ReadFields();
    if (!mDisplay) {
      const TCellCheck check = VerifyCrystalData(mWork, fields);
      if (check.item == 1) return true;
      mState.PutMessage(check.message);
      if (check.item != 20) SelectItem(check.item);
      return false;
    }
    // Compared with the group at entry, so choosing another group and then the first again does
    // not count here.
    if (mWork.spaceGroup != entryGroup) changed = true;
    float* values[6] = {&mWork.a, &mWork.b, &mWork.c, &mWork.alpha, &mWork.beta, &mWork.gamma};
    for (std::size_t k = 0; k < 6; ++k) {
      // Text that is no number is refused below with the field's own message.
      const float typed =
          static_cast<float>(ReadFieldNumber(fields.text[k]).value_or(std::numeric_limits<double>::quiet_NaN()));
      // NaN equals nothing, so unreadable text takes the else branch and lands in the copy, where
      // CheckCellValues sees it. The copy reaches the slot only after an accepted OK.
      if (typed == entry[k]) {
        *values[k] = entry[k];
      } else {
        *values[k] = typed;
        changed = true;
      }
    }
    const TCellCheck check = CheckCellValues(mWork);
    if (check.item == 1) return true;
    mState.PutMessage(check.message);
    SelectItem(check.item);
    return false;
  }

  void ItemHit(short item) override {
    platform::TPlatformWindow* w = PlatformWindow();
    if (item == 3) {
      const platform::Rect box = w->ControlBounds(platform::ItemId(3));
      const platform::Point where = w->LocalToGlobal({box.left + 1, box.top + 1});
      const int number = GetSpcgrpNumber(mState, mWork, where, mWork.spaceGroup);
      mWork.spaceGroup = static_cast<std::int16_t>(number);
      AssembleSpacegroup(mState, mWork, number);
      // Takes in what has been typed so far; otherwise ShowFields would write older text over it
      // once the group's rules are applied.
      ReadFields();
      ApplySpaceGroupRules(mWork, fields);
      ShowFields();
      if (fields.filled[0]) SelectItem(9);
      return;
    }
    for (std::size_t k = 0; k < 6; ++k)
      if (item == kCellFieldItems[k]) {
        // FieldTyped works on the texts, not the controls, so they are read first and only
        // differing edges are written back. Where the group ties b to a, typing 5.4 into a gives b
        // the text 5.4 too.
        ReadFields();
        FieldTyped(mWork, fields, static_cast<int>(k));
        // The edges that follow the typed one show its text, however long, without widening.
        for (std::size_t j = 0; j < 3; ++j)
          if (j != k && fields.text[j] != w->GetControlText(platform::ItemId(kCellFieldItems[j])))
            w->CopyTypedText(platform::ItemId(kCellFieldItems[j]), fields.text[j]);
        return;
      }
    if (item == 20 && Editors().basis) {
      if (Editors().basis(mState, mWork)) changed = true;
    } else if (item == 21 && Editors().atoms) {
      if (mWork.numBasis() == 0)
        mState.PutMessage("You must enter the atoms in the basis before the atoms in the unit cell can be displayed");
      else
        Editors().atoms(mState, mWork);
    } else if (item == 22 && Editors().symops) {
      if (Editors().symops(mState, mWork)) changed = true;
    }
  }

private:
  TBuilderState& mState;
  Xtal& mWork;
  bool mDisplay;
};

}  // namespace

// Hands back the former set, so that a caller can install it again later. A dialog already open
// keeps its buttons as they were dimmed at construction.
TCrystalEditors InstallCrystalEditors(TCrystalEditors editors) {
  TCrystalEditors previous = std::move(Editors());
  Editors() = std::move(editors);
  return previous;
}

int GetSpcgrpNumber(const TBuilderState& state, Xtal& crystal, platform::Point where, int current) {
  (void)state;
  const int system = CrystalSystemOf(current);
  const int chosen = platform::PopUpMenu("main", "SpaceGroupMenu", system, where);
  if (chosen < 1 || chosen > 6) return current;
  short number = static_cast<short>(current);
  // The chooser works on local copies, so Cancel leaves the crystal's flags untouched.
  bool alternate = crystal.originChoice2;
  if (!ChooseSpaceGroup(chosen, &number, &alternate)) return current;
  crystal.originChoice2 = alternate && GroupHasSetting(number);
  // Reads originChoice2 as just set above, so the order matters. Group 194 gives true and 195
  // false; 166 gives true without the second setting and false with it.
  crystal.hexagonalAxes = (number >= 168 && number <= 194) || (number >= 143 && number <= 167 && !crystal.originChoice2);
  return number;
}

bool CreateStruct(TBuilderState& state, TCrystalId id) {
  TCrystalSlot& slot = state.Slot(id);
  // Starts from the slot's present record, so whatever is not reset below carries over from it.
  Xtal work = slot.xtal;
  work.file.clear();
  work.folder.clear();
  work.hexagonalAxes = work.originChoice2 = false;
  work.a = work.b = work.c = 4.0f;
  work.alpha = work.beta = work.gamma = 90.0f;  // degrees while the dialog is open
  work.spaceGroup = 1;
  work.basis.clear();
  work.atoms.clear();
  work.symopText = {"x,y,z"};
  work.symop.clear();
  TCrystalDialog dialog(state, work, false);
  if (dialog.PlatformWindow() == nullptr) {
    state.PutMessage(kNoCrystalDialog);
    return false;
  }
  platform::TPlatformWindow* w = dialog.PlatformWindow();
  w->SetControlText(platform::ItemId(4), Letter(id));
  // The fields are read, not written: they open with the text the dialog's own template gives
  // them.
  dialog.ReadFields();
  dialog.ShowGroup();
  dialog.fields.filled = {true, true, true, true, true, true};
  w->FocusControl(platform::ItemId(9));
  w->SelectControlText(platform::ItemId(9));
  if (!dialog.Run()) return false;
  work.alpha = DegreeToRad(work.alpha);
  work.beta = DegreeToRad(work.beta);
  work.gamma = DegreeToRad(work.gamma);
  work.defined = 1;
  TMatrix T;
  // The last way out; the slot is still untouched here.
  if (!builder::SetTMatrix(T, work)) return false;  // the check refused every such cell
  slot.xtal = std::move(work);
  slot.name.clear();
  slot.needsToBeSaved = true;
  // Takes only the id, so the slot must already hold the new cell, in radians.
  state.SetCellMatrices(id);
  RebuildDefinedCrystal(state, id);
  return true;
}

TDisplayResult DisplayCrystal(TBuilderState& state, TCrystalId id) {
  TCrystalSlot& slot = state.Slot(id);
  if (!slot.xtal.defined) return TDisplayResult::kCancelled;
  Xtal work = slot.xtal;
  work.alpha = RadToDegree(work.alpha);
  work.beta = RadToDegree(work.beta);
  work.gamma = RadToDegree(work.gamma);
  TCrystalDialog dialog(state, work, true);
  if (dialog.PlatformWindow() == nullptr) {
    state.PutMessage(kNoCrystalDialog);
    return TDisplayResult::kCancelled;
  }
  platform::TPlatformWindow* w = dialog.PlatformWindow();
  w->SetControlText(platform::ItemId(4), "'" + slot.name + "'");
  // Taken after the conversion to degrees, so AcceptEntries compares like with like.
  dialog.entry = {work.a, work.b, work.c, work.alpha, work.beta, work.gamma};
  dialog.entryGroup = work.spaceGroup;
  for (std::size_t k = 0; k < 6; ++k) dialog.fields.text[k] = k < 3 ? FormatEdge(dialog.entry[k]) : FormatAngle(dialog.entry[k]);
  dialog.fields.link = LinkOfGroup(work.spaceGroup, work.originChoice2);
  dialog.ShowFields();
  w->FocusControl(platform::ItemId(9));
  w->SelectControlText(platform::ItemId(9));
  if (!dialog.Run()) return TDisplayResult::kCancelled;
  work.alpha = DegreeToRad(work.alpha);
  work.beta = DegreeToRad(work.beta);
  work.gamma = DegreeToRad(work.gamma);
  work.defined = 1;
  // Taken out first, because the assignment below replaces the whole record and the old lattice
  // with it.
  TClonePtr<TBuilderRecipLattice> oldLattice = std::move(slot.xtal.recipLattice);
  slot.xtal = std::move(work);
  state.SetCellMatrices(id);
  RebuildDefinedCrystal(state, id);
  // The reciprocal lattice keeps its options: an unchanged crystal its very lattice, a changed
  // one a new lattice with the old one's options.
  if (!dialog.changed) {
    // Replaces the lattice the slot holds after the rebuild. The unsaved mark is not touched on
    // this path, so one set earlier remains.
    if (oldLattice) slot.xtal.recipLattice = std::move(oldLattice);
    return TDisplayResult::kUnchanged;
  }
  if (oldLattice) slot.xtal.recipLattice = std::make_unique<TBuilderRecipLattice>(*oldLattice);
  slot.needsToBeSaved = true;
  return TDisplayResult::kChanged;
}

}  // namespace qrvs::builder
