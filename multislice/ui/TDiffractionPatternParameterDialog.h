#pragma once
// The integrated-diffraction dialog ("Parameters" / "DiffractionPattern"): thickness [Å]
// (item 1), convergence semi-angle [mrad] (2), g-max [1/Å] (3) and the pattern's size in pixels
// (4, used for width and height).

#include "app/ui/TNibDialog.h"

struct TDiffractionPatternRecord;

class TDiffractionPatternParameterDialog : public TNibDialog {
public:
  explicit TDiffractionPatternParameterDialog(TDiffractionPatternRecord& record);
  void CollectDialogInput() override;

private:
  TDiffractionPatternRecord& mRecord;
};

bool RunDiffractionPatternDialog(TDiffractionPatternRecord& record);
