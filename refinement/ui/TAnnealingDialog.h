#pragma once
// The settings of a structure refinement ("Quantitative" / "Annealing"): temperatures, cooling
// factor, trials and acceptances per group, maximum displacement, figure of merit, target and
// the log. Read into gRelaxationParamRecord and the refinement switches on OK only.

#include "app/ui/TNibDialog.h"

class TAnnealingDialog : public TNibDialog {
public:
  TAnnealingDialog();
  // Refuses an empty refinement list and settings that cannot run to an end (the cooling factor
  // strictly between 0 and 1, T0 above Tmin above 0, counts at least 1, a positive maximum
  // displacement), with a message.
  short VerifyInput() override;
  bool DoDialogCommand(std::uint32_t cmd) override;
  void CollectDialogInput() override;

private:
  // The record the controls describe now.
  struct TRelaxationParamRecord Settings() const;
};

// The number fields that the structure and the parameter refinement dialogs share: the start
// temperature (3), end temperature (4), cooling factor (5), trials (6), acceptances (7) and the
// time between movie frames (framesItem), each required to hold a number in its range.
void RequireAnnealingNumbers(TNibDialog& dialog, int framesItem);
