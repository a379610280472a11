#pragma once
// Options of a phase image: the mask around the reflection and the images to make. Field 4 shows
// the radius for the circular masks and radius / √2 for the Gaussian, whose exp(−d²/s²) with
// s = r/√2 is exp(−2d²/r²); the text is converted only when the choice moves to or from the
// Gaussian.

#include "app/ui/TNibDialog.h"
#include "gpa/GeometricPhaseOptions.h"

class TCalculateGeometricPhaseDialog : public TNibDialog {
public:
  explicit TCalculateGeometricPhaseDialog(TCalculateGeometricPhaseData* data);
  bool DoDialogCommand(std::uint32_t cmd) override;
  void CollectDialogInput() override;

private:
  void ChooseMask(int button);

  TCalculateGeometricPhaseData* mPhaseData;
  int mSelectedMask = 3;
};
