#pragma once
// Asks how to align a series: its first image (a numbered file or a multi-image file), the count
// (20) and the step of the file numbers (41), the method (5: 1 cross-correlation, 2 phase
// correlation) with its band limit (10), whether neighbours differ by the focus step (6, with
// the step in 7 and the voltage in 8), the pixel size (23) and whether the shifts are saved (30).
// It edits the record in place.

#include "reconstruction/ui/TSeriesRunDialog.h"

class TRunAlignImageSeriesDialog : public TSeriesRunDialog {
public:
  explicit TRunAlignImageSeriesDialog(TIERecord* record);
  bool DoDialogCommand(std::uint32_t cmd) override;
  void DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) override;
  short VerifyInput() override;
  void CollectDialogInput() override;
};

// Reconstruction ▸ Align Image Series…: the dialog on gTIERecord, then the series aligned.
void SelectAlignImageSeries();
