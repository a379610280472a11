#pragma once
// The settings of a parameter refinement ("Quantitative" / "ParameterRefinement"): temperatures,
// cooling factor, trials and acceptances per parameter, figure of merit, and per imaging
// parameter a check box, its start value (two for tilt and astigmatism) and its step. The start
// items show the refinement simulation's current values. OK stores the choices in
// gParameterFittingRecord and the start values in the refinement simulation.

#include "app/ui/TNibDialog.h"

class TRefinementSimulation;

class TFittingParametersDialog : public TNibDialog {
public:
  explicit TFittingParametersDialog(TRefinementSimulation& simulation);
  // Refuses settings that cannot run to an end (the cooling factor strictly between 0 and 1, T0
  // above Tmin above 0, counts at least 1), with a message.
  short VerifyInput() override;
  bool DoDialogCommand(std::uint32_t cmd) override;
  void CollectDialogInput() override;

private:
  double Number(int item) const;
  TRefinementSimulation& mSimulation;
};

// First-use defaults, then the dialog; true for OK.
bool GetFittingParameters(TRefinementSimulation& simulation);
