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
#include <cstdlib>
#include <string>

using platform::FourChar;

TAnnealingDialog::TAnnealingDialog() : TNibDialog("Quantitative", "Annealing") {
  const TRelaxationParamRecord& r = gRelaxationParamRecord;
  SetControlValue(54, r.target >= 1 && r.target <= 4 ? r.target : 1);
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
  gImageComparisonWeight = gIncludeImageComparison ? 1.0f : 0.0f;
  SelectDialogItemText(3);
}

TRelaxationParamRecord TAnnealingDialog::Settings() const {
  TRelaxationParamRecord r = gRelaxationParamRecord;
  auto number = [this](int item) { return std::atof(GetDialogItemText(item).value_or("").c_str()); };
  r.startTemperature = static_cast<float>(number(3));
  r.endTemperature = static_cast<float>(number(4));
  r.coolingFactor = static_cast<float>(number(5));
  r.trialsPerGroup = std::atoi(GetDialogItemText(6).value_or("").c_str());
  r.acceptancesPerGroup = std::atoi(GetDialogItemText(7).value_or("").c_str());
  r.maximumDisplacement = static_cast<float>(number(8));
  r.comparisonMethod = GetControlValue(34) != 0 ? 0 : 1;
  r.target = GetControlValue(54);
  return r;
}

short TAnnealingDialog::VerifyInput() {
  if (gNumActiveElements == 0) {
    PutMessage("There are no active elements defined");
    return -1;
  }
  if (gRefinementList.empty()) {
    PutMessage("There are no atoms defined to be moved");
    return -1;
  }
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
    SetControlValue(53, gIncludeBondValenceSum ? 1 : 0);
    return true;
  }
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
  gTimeBetweenFrames = static_cast<std::int16_t>(std::atoi(GetDialogItemText(42).value_or("").c_str()));
  gIncludeImageComparison = GetControlValue(51) != 0;
  gIncludeBondDistances = GetControlValue(52) != 0;
  gIncludeBondValenceSum = GetControlValue(53) != 0;
  gImageComparisonWeight = gIncludeImageComparison ? 1.0f : 0.0f;
}
