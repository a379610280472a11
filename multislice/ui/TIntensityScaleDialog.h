#pragma once
// The intensity-scaling dialog ("options" / "IntensityScaling"): automatic limits (radio 4) or
// fixed ones (3) with the lower and upper limit (items 5, 6); typing a limit chooses fixed ones.

#include "app/ui/TNibDialog.h"

struct TDisplaySettings;

class TIntensityScaleDialog : public TNibDialog {
public:
  explicit TIntensityScaleDialog(TDisplaySettings& settings);
  bool DoDialogCommand(std::uint32_t cmd) override;
  void DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) override;
  void CollectDialogInput() override;

private:
  TDisplaySettings& mSettings;
};

bool RunIntensityScaleDialog(TDisplaySettings& settings);
