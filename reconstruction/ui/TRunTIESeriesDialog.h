#pragma once
// Asks how to run the transport of intensity: the first image of the series (18), its base name
// (13), count (20, at least three) and file-number step (41), the voltage (3), the focus step
// (22), the pixel size (23), the regularisation constant (8), the pre-filters (9, 48, 26),
// whether the images are simulated (25), aligned (34) and the aligned images shown (35), and the
// reconstruction area (99). The chooser and the series check edit the record at once; the
// other fields reach it only when the dialog is accepted.

#include "reconstruction/ui/TSeriesRunDialog.h"

class TRunTIESeriesDialog : public TSeriesRunDialog {
public:
  explicit TRunTIESeriesDialog(TIERecord* record);
  bool DoDialogCommand(std::uint32_t cmd) override;
  short VerifyInput() override;
  void CollectDialogInput() override;
};

// Reconstruction ▸ Transport of Intensity…: the dialog on gTIERecord, then the phase.
void SelectTIESeries();
