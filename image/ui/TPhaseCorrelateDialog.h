#pragma once
// Picks two images to phase-correlate, the frequency limit and, for calibrated images, a focus
// difference with its voltage, and whether to find the focus difference.

#include "image/ui/TTwoImageDialog.h"

class TPhaseCorrelateDialog : public TTwoImageDialog {
public:
  TPhaseCorrelateDialog(const TWindowList* windows, const TImageWindow* given);
  bool DoDialogCommand(std::uint32_t cmd) override;
  void DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) override;
  short VerifyInput() override;
  // Windows, frequency limit, focus difference, wavelength [Å] and the find flag.
  void GetImageChoices(TImageWindow** first, TImageWindow** second, float& limit,
                       float& focusDifference, float& wavelength, bool& find) const;

private:
  // Controls 6 to 9 are active when either chosen image is calibrated in Å or nm; the unit of
  // the limit follows the first calibrated one.
  void ShowCalibration();

};
