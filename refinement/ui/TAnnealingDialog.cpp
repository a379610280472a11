/*
 * Edits the annealing record and the refinement switches, and opens the dialogs for bonds, active
 * elements and bond valences. The constructor fills the controls from the globals, Settings builds
 * a record from the controls, and VerifyInput tests that record before CollectDialogInput stores
 * it. The inner dialogs write their own globals, so the check boxes that depend on them are set
 * again after they return.
 */
#include "refinement/ui/TAnnealingDialog.h"

#include "app/UserMessages.h"
#include "platform/FormatText.h"
#include "crystal/TCrystal.h"
#include "refinement/TRelaxationParamRecord.h"
#include "refinement/ui/TActiveElementsDialog.h"
#include "refinement/ui/TBondValenceDialog.h"
#include "refinement/ui/TChemicalBondDialog.h"
#include "refinement/ui/TRefinementWindow.h"
#include "specimen/RefinementState.h"

#include <cstdio>
#include <limits>
#include <string>

#include "image/ui/DialogFields.h"

using platform::FourChar;

// Each range tests one field on its own. A condition between fields, such as T0 above Tmin, needs
// the whole record and is left to VerifyInput.
void RequireAnnealingNumbers(TNibDialog& dialog, int framesItem) {
  // kTiny is the smallest normal positive float, which lets a range with a lower limit express
  // "above 0".
  constexpr float kTiny = std::numeric_limits<float>::min(), kHuge = std::numeric_limits<float>::max();
  dialog.RequireNumber(3, kTiny, kHuge, "The start temperature must be above the end temperature");
  dialog.RequireNumber(4, kTiny, kHuge, "The end temperature must be above 0");
  // 1 − epsilon/2 is 1 − 2⁻²⁴, the largest float below 1, so the upper limit itself already
  // excludes 1.
  dialog.RequireNumber(5, kTiny, 1 - std::numeric_limits<float>::epsilon() / 2,
                       "The cooling factor must lie between 0 and 1");
  for (int item : {6, 7})
    dialog.RequireWholeNumber(item, 1, std::numeric_limits<std::int32_t>::max(),
                              "The numbers of trials and acceptances must be at least 1");
  dialog.RequireWholeNumber(framesItem, 0, std::numeric_limits<std::int16_t>::max(),
                            "The time between frames must be a whole number from 0 to 32767");
}

TAnnealingDialog::TAnnealingDialog() : TNibDialog("Quantitative", "Annealing") {
  const TRelaxationParamRecord& r = gRelaxationParamRecord;
  // A target outside 1 to 4 is shown as 1, and Settings then reads 1 back from the control.
  SetControlValue(54, r.target >= 1 && r.target <= 4 ? r.target : 1);
  // Button 34 stands for method 0 and button 35 for every other value. Settings looks only at 34,
  // so the two must be kept opposite.
  SetControlValue(34, r.comparisonMethod == 0 ? 1 : 0);
  SetControlValue(35, r.comparisonMethod == 0 ? 0 : 1);
  SetDialogItemText(3, platform::FormatText("%.5f", r.startTemperature));
  SetDialogItemText(4, platform::FormatText("%.5f", r.endTemperature));
  SetDialogItemText(5, platform::FormatText("%.4f", r.coolingFactor));
  SetDialogItemText(6, std::to_string(r.trialsPerGroup));
  SetDialogItemText(7, std::to_string(r.acceptancesPerGroup));
  SetDialogItemText(8, platform::FormatText("%.3f", r.maximumDisplacement));
  SetControlValue(40, gSaveLogFile ? 1 : 0);
  SetControlValue(51, gIncludeImageComparison ? 1 : 0);
  SetControlValue(52, gIncludeBondDistances ? 1 : 0);
  SetControlValue(53, gIncludeBondValenceSum ? 1 : 0);
  SetControlValue(41, gSaveMovieFile ? 1 : 0);
  SetDialogItemText(42, std::to_string(gTimeBetweenFrames));
  // The weight is brought into line with the switch as soon as the dialog opens, and again in
  // CollectDialogInput when the switch may have changed.
  gImageComparisonWeight = gIncludeImageComparison ? 1.0f : 0.0f;
  SelectDialogItemText(3);
  RequireAnnealingNumbers(*this, 42);
  RequireNumber(8, std::numeric_limits<float>::min(), std::numeric_limits<float>::max(),
                "The maximum displacement must be above 0");
}

// Starts from a copy of the global record, so members without a control here keep their values.
TRelaxationParamRecord TAnnealingDialog::Settings() const {
  TRelaxationParamRecord r = gRelaxationParamRecord;
  r.startTemperature = static_cast<float>(FieldNumber(*this, 3));
  r.endTemperature = static_cast<float>(FieldNumber(*this, 4));
  r.coolingFactor = static_cast<float>(FieldNumber(*this, 5));
  r.trialsPerGroup = static_cast<std::int32_t>(FieldInteger(*this, 6));
  r.acceptancesPerGroup = static_cast<std::int32_t>(FieldInteger(*this, 7));
  r.maximumDisplacement = static_cast<float>(FieldNumber(*this, 8));
  r.comparisonMethod = GetControlValue(34) != 0 ? 0 : 1;
  r.target = GetControlValue(54);
  return r;
}

short TAnnealingDialog::VerifyInput() {
  // This reads the global, not a control, because the dialog behind button 38 stores its result
  // there itself.
  if (gNumActiveElements == 0) {
    PutMessage("There are no active elements defined");
    return -1;
  }
  if (gRefinementList.empty()) {
    PutMessage("There are no atoms defined to be moved");
    return -1;
  }
  // At least one of image comparison, bond distances and bond valence sums must be ticked,
  // otherwise the annealing would have nothing to judge a move by. The result is the number of the
  // first of these boxes; the other refusals concern no single control and give -1.
  if (GetControlValue(51) == 0 && GetControlValue(52) == 0 && GetControlValue(53) == 0) {
    PutMessage("No refinement criteria have been specified");
    return 51;
  }
  const std::string error = Settings().SettingsError();
  if (!error.empty()) {
    PutMessage(error);
    return -1;
  }
  return 0;
}

bool TAnnealingDialog::DoDialogCommand(std::uint32_t cmd) {
  if (cmd == FourChar("dg37")) {
    GetChemicalBondData();
    // Adding a constraint turns this switch on. Without the update, CollectDialogInput would write
    // the old state of the box over it.
    SetControlValue(52, gIncludeBondDistances ? 1 : 0);
    return true;
  }
  if (cmd == FourChar("dg38")) {
    SetActiveElements();
    return true;
  }
  if (cmd == FourChar("dg39")) {
    SetActiveAreaAndAtoms();
    return true;
  }
  if (cmd == FourChar("dg50")) {
    GetBondValenceParameters();
    // Cancel in that dialog restores the switch, so the box then shows the value from before it
    // opened.
    SetControlValue(53, gIncludeBondValenceSum ? 1 : 0);
    return true;
  }
  // Picking a figure of merit also replaces both temperatures, including typed ones: 0.01 and
  // 0.0001 here, ten times as much for button 35. The opposite button is cleared by hand.
  if (cmd == FourChar("dg34")) {
    SetControlValue(34, 1);
    SetControlValue(35, 0);
    SetDialogItemText(3, platform::FormatText("%.5f", 0.01));
    SetDialogItemText(4, platform::FormatText("%.4f", 0.0001));
    return true;
  }
  if (cmd == FourChar("dg35")) {
    SetControlValue(35, 1);
    SetControlValue(34, 0);
    SetDialogItemText(3, platform::FormatText("%.5f", 0.1));
    SetDialogItemText(4, platform::FormatText("%.5f", 0.001));
    return true;
  }
  return false;
}

void TAnnealingDialog::CollectDialogInput() {
  gRelaxationParamRecord = Settings();
  gSaveLogFile = GetControlValue(40) != 0;
  gSaveMovieFile = GetControlValue(41) != 0;
  // The cast keeps the value because item 42 is required to lie between 0 and 32767, the largest
  // 16-bit signed number.
  gTimeBetweenFrames = static_cast<std::int16_t>(FieldInteger(*this, 42));
  gIncludeImageComparison = GetControlValue(51) != 0;
  gIncludeBondDistances = GetControlValue(52) != 0;
  gIncludeBondValenceSum = GetControlValue(53) != 0;
  gImageComparisonWeight = gIncludeImageComparison ? 1.0f : 0.0f;
}
