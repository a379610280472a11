#pragma once
// Edits an image's name, calibration, space and storage order, and shows its statistics.

#include "app/ui/TNibDialog.h"
#include "image/ImageTypes.h"

class TImage;

class TImageEditDialog : public TNibDialog {
public:
  explicit TImageEditDialog(TImage* image);
  void DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) override;
  bool DoDialogCommand(std::uint32_t cmd) override;
  void CollectDialogInput() override;

private:
  TImage* mImage;
  int mUnitButton = 0;
  CalibrationUnit mUnit;
  bool mWasRealSpace;
  int mStorageChoice;  // 1 Fourier order, 2 centred
};
