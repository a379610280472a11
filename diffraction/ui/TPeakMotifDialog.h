#pragma once
// The criteria dialog of the diffraction-spot search (layout "Processing2"/"DPAnalysisOptions"):
// the saturation level, the offset tolerance (shown as its square root, kept squared), the
// too-low height, the peak and radius size factors, the biweight's tuning constant and the
// distortion, background and weighting switches.

#include "app/ui/TNibDialog.h"
#include "peaks/TPeakMotifOptions.h"

class TPeakMotifDialog : public TNibDialog {
public:
  explicit TPeakMotifDialog(TPeakMotifOptions* options);
  // Every number readable; the saturation, the two size factors and the tuning constant above 0,
  // the tolerance and the height not below 0.
  short VerifyInput() override;
  // Writes the dialog's values into the record (a TPeakMotifOptions).
  void GetDialogData(void* options) override;

private:
  bool ReadItem(int item, double& value) const;
};

// Runs the dialog on the record; on OK the record takes the values. True when confirmed.
bool RunPeakMotifDialog(TPeakMotifOptions& options);
