#pragma once
// Asks for a numbered series to gather into an image stack: its first file, the count (20) and
// the step of the file numbers (41). It edits the record in place.

#include "reconstruction/ui/TSeriesRunDialog.h"

class TRunCreateImageStackDialog : public TSeriesRunDialog {
public:
  explicit TRunCreateImageStackDialog(TIERecord* record);
  short VerifyInput() override;
  void CollectDialogInput() override;
};

// Reconstruction ▸ Image Stack Series…: the dialog on gTIERecord, then the stack made and shown.
void SelectImageStackSeries();
