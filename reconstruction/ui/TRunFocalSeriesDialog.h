#pragma once
// The focal-series dialog: a numbered series of image files, the conditions it was recorded
// under and the areas, kept in the record for the other reconstructions. It starts no
// reconstruction. Choosing the first image, the series check and the areas change the record at
// once; the other items on OK.

#include "reconstruction/ui/TSeriesRunDialog.h"

class TRunFocalSeriesDialog : public TSeriesRunDialog {
public:
  explicit TRunFocalSeriesDialog(TIERecord* record);
  bool DoDialogCommand(std::uint32_t cmd) override;
  void DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) override;
  short VerifyInput() override;
  void CollectDialogInput() override;

private:
  void EnableFilterItems();
};

// The command's function: the dialog on gTIERecord; nothing runs after it.
void SelectFocalSeries();
