/*
 * Carries the orientation settings from the builder state into the dialog's controls and back. The
 * stored relation becomes an entry of texts, which Show writes into the controls and Read collects
 * again when the entries are to be accepted. Number ranges are checked before the relation itself,
 * and a refusal at either step keeps the dialog open. The class itself writes only the two
 * rotations into the state, and only after both checks have passed.
 */
#include "builder/ui/OrientationDialog.h"

#include <cstdlib>
#include <vector>

#include "app/FieldNumber.h"
#include "builder/OrientationEntry.h"
#include "builder/TBuilderState.h"
#include "builder/ui/TBuilderDialog.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"

namespace qrvs::builder {

namespace {

// A rotation about the zone (items 69, 70) as the interface options keep it; an empty field is none.
TNumberField RotationField(int item) {
  return {item,
          -100000,
          100000,
          false,
          "The rotations about the zone must lie between -100000 and 100000 degrees",
          TBlankField::kKeepsValue};
}

class TOrientationDialog : public TBuilderDialog {
public:
  explicit TOrientationDialog(TBuilderState& state) : TBuilderDialog(128), mState(state) {}

  // Uses the window without a null check, so the caller must have found one first. Item numbers
  // are a base plus an index, so planesAndDirections[11] goes to item 21; Read relies on the same
  // bases.
  void Show(const TOrientationEntry& e) {
    platform::TPlatformWindow* w = PlatformWindow();
    const std::string a = mState.Slot(TCrystalId::A).name, b = mState.Slot(TCrystalId::B).name;
    w->SetControlText(platform::ItemId(6), a);
    w->SetControlText(platform::ItemId(7), b);
    for (int item : {29, 36}) w->SetControlTitle(platform::ItemId(item), "Rel. to " + a);
    for (int item : {30, 37}) w->SetControlTitle(platform::ItemId(item), "Rel. to " + b);
    Radio(4, 5, e.byPlanes);
    for (int k = 0; k < 12; ++k) w->SetControlText(platform::ItemId(10 + k), e.planesAndDirections[std::size_t(k)]);
    for (int k = 0; k < 4; ++k) w->SetControlText(platform::ItemId(24 + k), e.axisAndAngle[std::size_t(k)]);
    Radio(29, 30, !e.normalRelativeToB);
    for (int k = 0; k < 3; ++k) w->SetControlText(platform::ItemId(31 + k), e.normal[std::size_t(k)]);
    Radio(36, 37, !e.zoneRelativeToB);
    Radio(38, 42, !e.zoneIsReciprocal);
    for (int k = 0; k < 3; ++k) w->SetControlText(platform::ItemId(39 + k), e.zone[std::size_t(k)]);
    // Room for any finite float: a sign, up to 39 digits, the point, two decimals and the final
    // null take 44 characters.
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", double(mState.interfaceSettings.rotationA));
    w->SetControlText(platform::ItemId(69), text);
    std::snprintf(text, sizeof text, "%.2f", double(mState.interfaceSettings.rotationB));
    w->SetControlText(platform::ItemId(70), text);
    SelectItem(e.byPlanes ? 10 : 24);
  }

  // Reverses Show for the relation, the normal and the zone; the rotations are left to
  // TakeRotations. The flag byPlanes comes from the first button of its pair, the other three
  // flags from the second button of theirs.
  TOrientationEntry Read() const {
    const platform::TPlatformWindow* w = PlatformWindow();
    TOrientationEntry e;
    e.byPlanes = On(4);
    for (int k = 0; k < 12; ++k) e.planesAndDirections[std::size_t(k)] = w->GetControlText(platform::ItemId(10 + k));
    for (int k = 0; k < 4; ++k) e.axisAndAngle[std::size_t(k)] = w->GetControlText(platform::ItemId(24 + k));
    e.normalRelativeToB = On(30);
    for (int k = 0; k < 3; ++k) e.normal[std::size_t(k)] = w->GetControlText(platform::ItemId(31 + k));
    e.zoneRelativeToB = On(37);
    e.zoneIsReciprocal = On(42);
    for (int k = 0; k < 3; ++k) e.zone[std::size_t(k)] = w->GetControlText(platform::ItemId(39 + k));
    return e;
  }

  void DoKeyDown(const platform::TKeyEvent& key) override {
    // Only a Tab without Shift or Command can jump; other keys, and Tab from other fields, go to
    // the base class.
    if (key.charCode == 9 && !key.modifiers.command && !key.modifiers.shift && PlatformWindow() != nullptr) {
      if (mLastField == 21) {
        SelectItem(31);
        mLastField = 31;
        return;
      }
      if (mLastField == 41) {
        // Returns to the relation fields in use: item 10 while button 4 is on, otherwise item 24.
        // mLastField is moved along with the selection, since the next Tab is judged by it.
        mLastField = On(4) ? 10 : 24;
        SelectItem(mLastField);
        return;
      }
    }
    TBuilderDialog::DoKeyDown(key);
  }

  // The field the person last typed into: where Tab jumps from.
  int mLastField = 0;

protected:
  bool AcceptEntries() override {
    const TOrientationEntry entry = Read();
    std::vector<TNumberField> fields = OrientationNumberFields(entry);
    for (const int item : {69, 70}) fields.push_back(RotationField(item));
    if (RefuseOutOfRange(mState, *PlatformWindow(), fields)) return false;
    const TOrientationCheck check = VerifyOrientationRelation(mState, entry);
    // Item 0 means the relation was accepted. Another number names the field to select, and a
    // message appears only if there is text for it.
    if (check.item != 0) {
      if (!check.message.empty()) mState.PutMessage(check.message);
      SelectItem(check.item);
      return false;
    }
    // This note does not refuse the entries; acceptance goes on after it.
    if (check.axisAngleBetweenDifferentCrystals) {
      platform::TAlert alert;
      alert.kind = platform::AlertKind::Note;
      alert.text = "The rotation axis is taken as a direction of crystal A and the angle turns crystal B "
                   "about it; the two crystals have different names.";
      platform::ShowAlert(alert);
    }
    // Comes last, so that a refused entry leaves the stored rotations as they were.
    TakeRotations();
    return true;
  }

  // A hit in a relation field also switches to its kind of relation: item 12 turns button 4 on and
  // 5 off, item 25 does the reverse.
  void ItemHit(short item) override {
    if (item >= 10 && item <= 21) Radio(4, 5, true);
    if (item >= 24 && item <= 27) Radio(4, 5, false);
    if (item == 4 || item == 5) Radio(4, 5, item == 4);
    if (item == 29 || item == 30) Radio(29, 30, item == 29);
    if (item == 36 || item == 37) Radio(36, 37, item == 36);
    if (item == 38 || item == 42) Radio(38, 42, item == 38);
    if ((item >= 10 && item <= 41) || item == 69 || item == 70) mLastField = item;
  }

private:
  bool On(int item) const { return PlatformWindow()->GetControlValue(platform::ItemId(item)) != 0; }
  // Sets both buttons together, so one of the pair is on and the other off.
  void Radio(int first, int second, bool firstOn) {
    PlatformWindow()->SetControlValue(platform::ItemId(first), firstOn ? 1 : 0);
    PlatformWindow()->SetControlValue(platform::ItemId(second), firstOn ? 0 : 1);
  }
  void TakeRotations() {
    const platform::TPlatformWindow* w = PlatformWindow();
    const auto angle = [w](int item) { return static_cast<float>(FieldValue(*w, RotationField(item)).value_or(0)); };
    mState.interfaceSettings.rotationA = angle(69);
    mState.interfaceSettings.rotationB = angle(70);
  }

  TBuilderState& mState;
};

}  // namespace

bool DisplayOrientations(TBuilderState& state) {
  TOrientationDialog dialog(state);
  if (dialog.PlatformWindow() == nullptr) {
    state.PutMessage("Unable to load specified resource");
    return false;
  }
  dialog.Show(OrientationEntryFromState(state));
  return dialog.Run();
}

}  // namespace qrvs::builder
