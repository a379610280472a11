#pragma once
// The parameters of a general maximum-entropy deconvolution: noise (radios 8, 9, 11, text 10,
// pop-up 12), step size 13, iterations 14, restart count 15, show noise 17 and blurring
// function 18, and the blurring function: an image (radio 21, pop-up 20, shift origin 23) or a
// Gaussian (radio 22, half width 24). Without an image window the image choices are disabled.

#include "app/ui/TNibDialog.h"
#include "propagation/MEMRecord.h"

#include <vector>

class TImageWindow;

class TRunMEMDialog : public TNibDialog {
public:
  explicit TRunMEMDialog(MEMRecord* record);
  bool DoDialogCommand(std::uint32_t cmd) override;
  void DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) override;
  void CollectDialogInput() override;

private:
  MEMRecord* mRecord;
  std::vector<TImageWindow*> mWindows;
};
