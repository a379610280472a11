/*
 * Shows the absorption setting as three exclusive radio buttons with a percentage field and an
 * inelastic check box, and turns the controls back into a choice. Clicks and typing both reach
 * ChooseKind through DoDialogCommand, which keeps the radios exclusive. VerifyInput checks the
 * percentage before the dialog is accepted, and Choice then reads the controls on top of the
 * setting the dialog was opened with. The specimen is only read here; changes go through the
 * document's SetAbsorption.
 */
#include "document/ui/TAbsorptionDialog.h"

#include <cstdio>
#include <string>

#include "app/FieldNumber.h"

#include "specimen/TSpecimen.h"
#include "platform/Geometry.h"
#include "document/TQuorvalisDataObject.h"

namespace {

// Control ids in the nib; the commands dg03 to dg06 carry the same numbers.
constexpr int kNoneRadio = 3, kPercentRadio = 4, kPercentField = 5, kComplexRadio = 6, kInelasticBox = 7;

}  // namespace

TAbsorptionDialog::TAbsorptionDialog(const TAbsorptionChoice& current) : TNibDialog("options", "Absorption") {
  for (const int radio : {kNoneRadio, kPercentRadio, kComplexRadio}) SetControlValue(radio, 0);
  DisableControlByID(platform::QrvsId(kInelasticBox));
  switch (current.type) {
    case 2: {
      SetControlValue(kPercentRadio, 1);
      char text[32];
      std::snprintf(text, sizeof text, "%.2f", double(current.percent));
      SetDialogItemText(kPercentField, text);
      SelectDialogItemText(kPercentField);
      SetControlValue(kInelasticBox, current.inelastic ? 1 : 0);
      break;
    }
    case 3:
      SetControlValue(kComplexRadio, 1);
      SetControlValue(kInelasticBox, current.inelastic ? 1 : 0);
      break;
    case 1:
      SetControlValue(kNoneRadio, 1);
      break;
    // Any other type leaves all three radios off, and as long as none is picked Choice hands that
    // type back unchanged.
    default:
      break;
  }
}

// For none the inelastic box is disabled but not cleared here; Choice does not read it into the
// result while that radio is on.
void TAbsorptionDialog::ChooseKind(int radio) {
  for (const int other : {kNoneRadio, kPercentRadio, kComplexRadio}) SetControlValue(other, other == radio ? 1 : 0);
  if (radio == kNoneRadio)
    DisableControlByID(platform::QrvsId(kInelasticBox));
  else
    EnableControlByID(platform::QrvsId(kInelasticBox));
}

bool TAbsorptionDialog::DoDialogCommand(std::uint32_t cmd) {
  switch (cmd) {
    case platform::FourChar("dg03"): ChooseKind(kNoneRadio); return true;
    case platform::FourChar("dg04"):
    case platform::FourChar("dg05"): ChooseKind(kPercentRadio); return true;
    case platform::FourChar("dg06"): ChooseKind(kComplexRadio); return true;
    default: return false;
  }
}

void TAbsorptionDialog::DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) {
  // The kind is switched before the key is handled, so the percentage radio is already on when the
  // text changes.
  if (controlId == kPercentField) DoDialogCommand(platform::FourChar("dg05"));
  TNibDialog::DoKeyDownInControl(controlId, key);
}

// Returns 0 to accept, or the id of the field that is refused. Only the percentage kind has typed
// input to check.
short TAbsorptionDialog::VerifyInput() {
  if (GetControlValue(kNoneRadio) != 0 || GetControlValue(kPercentRadio) == 0) return 0;
  const std::string text = GetDialogItemText(kPercentField).value_or("");
  if (text.empty()) return 0;  // no absorption
  if (!TypedNumber(*this, kPercentField, 0, 100, false, "The absorption must be a percentage from 0 to 100"))
    return kPercentField;
  return 0;
}

TAbsorptionChoice TAbsorptionDialog::Choice(const TAbsorptionChoice& current) const {
  // Starting from the earlier setting keeps what a kind does not set: picking the complex factors
  // leaves the old percentage in place.
  TAbsorptionChoice choice = current;
  const bool inelastic = GetControlValue(kInelasticBox) != 0;
  if (GetControlValue(kNoneRadio)) {
    choice.type = 1;
    choice.inelastic = false;
  } else if (GetControlValue(kPercentRadio)) {
    const std::string text = GetDialogItemText(kPercentField).value_or("");
    choice.type = 2;
    // An empty field gives type 1 with 0 percent, while "2.50" gives type 2 with 2.5.
    if (text.empty()) {
      choice.type = 1;
      choice.percent = 0;
    } else {
      // VerifyInput has already applied the same range; the earlier percentage is the fallback for
      // text that gives no number.
      choice.percent = float(ReadFieldNumber(text, 0, 100).value_or(current.percent));
    }
    choice.inelastic = inelastic;
  } else if (GetControlValue(kComplexRadio)) {
    choice.type = 3;
    choice.inelastic = inelastic;
  } else {
    choice.inelastic = inelastic;
  }
  return choice;
}

bool RunAbsorptionDialog(TQuorvalisDataObject& document) {
  TSpecimen* specimen = document.GetSpecimen();
  if (specimen == nullptr) return false;
  const TAbsorptionChoice current{specimen->mAbsorptionType, specimen->mAbsorptionPercent,
                                  specimen->mInelasticAbsorption};
  TAbsorptionDialog dialog(current);
  // Only 1 counts as OK; any other result leaves the document as it was.
  if (dialog.DoModal() != 1) return false;
  const TAbsorptionChoice choice = dialog.Choice(current);
  // An emptied field has set choice.percent to 0, so the specimen's own number is passed instead:
  // turning off 5 percent hands over type 1 with 5.
  if (choice.type == 1 && current.type != 1) {
    // Turned off: the percentage is kept for the next time, the potentials are made again.
    return document.SetAbsorption(1, specimen->mAbsorptionPercent, false);
  }
  return document.SetAbsorption(choice.type, choice.percent, choice.inelastic);
}
