#pragma once
// The parameters of a weak-phase-object maximum-entropy deconvolution: microscope (texts 3 to
// 7), noise (radios 8, 9, 11, text 10, pop-up 12), step size 13, iterations 14, restart count
// 15, and whether to show the CTF (16) and the noise (17).

#include "app/ui/TNibDialog.h"
#include "propagation/WPO_MEMRecord.h"

#include <vector>

class TImageWindow;

class TRunWPO_MEMDialog : public TNibDialog {
public:
  explicit TRunWPO_MEMDialog(WPO_MEMRecord* record);
  bool DoDialogCommand(std::uint32_t cmd) override;
  void DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) override;
  void CollectDialogInput() override;

private:
  WPO_MEMRecord* mRecord;
  std::vector<TImageWindow*> mWindows;
};
