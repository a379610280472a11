#pragma once
// Calibrates an image from a measured distance: its length or reciprocal length, or the scale of
// one pixel, in one of six units. The fields follow each other as the user types.

#include "app/ui/TNibDialog.h"
#include "image/ImageProperties.h"

class TCalibrationDialog : public TNibDialog {
public:
  explicit TCalibrationDialog(CalibrationRecord* record);
  void DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) override;
  bool DoDialogCommand(std::uint32_t cmd) override;
  // A distance of 0 pixels or a length of 0 cannot calibrate: the length field is refused.
  short VerifyInput() override;
  void CollectDialogInput() override;

private:
  void SelectUnit(CalibrationUnit unit);

  CalibrationRecord* mRecord;
  CalibrationRecord mValues;
  int mUnitButton = 0;
};
