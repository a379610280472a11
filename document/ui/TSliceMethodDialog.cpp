/*
 * Keeps radios 3 and 4 exclusive by hand, as each command sets its own radio and clears the other,
 * and gives the state of radio 4 to the document only when the dialog ends with 1.
 */
#include "document/ui/TSliceMethodDialog.h"

#include "specimen/TSpecimen.h"
#include "platform/Geometry.h"
#include "document/TQuorvalisDataObject.h"

TSliceMethodDialog::TSliceMethodDialog(bool threeDCalculation) : TNibDialog("options", "SliceMethod") {
  SetControlValue(3, threeDCalculation ? 0 : 1);
  SetControlValue(4, threeDCalculation ? 1 : 0);
}

bool TSliceMethodDialog::DoDialogCommand(std::uint32_t cmd) {
  switch (cmd) {
    case platform::FourChar("dg03"):
      SetControlValue(3, 1);
      SetControlValue(4, 0);
      return true;
    case platform::FourChar("dg04"):
      SetControlValue(4, 1);
      SetControlValue(3, 0);
      return true;
    default:
      return false;
  }
}

bool RunSliceMethodDialog(TQuorvalisDataObject& document) {
  // Without a specimen there is no method to start from.
  if (document.GetSpecimen() == nullptr) return false;
  TSliceMethodDialog dialog(document.GetSpecimen()->mThreeDCalculation);
  if (dialog.DoModal() != 1) return false;
  return document.SetSliceMethod(dialog.ThreeDCalculation());
}
