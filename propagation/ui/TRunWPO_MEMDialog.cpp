/*
 * Carries the microscope, deconvolution and noise settings of a WPO_MEMRecord into the dialog and
 * back. The constructor fills the items and registers their permitted ranges, the command and key
 * handlers deal with the noise choice alone, and CollectDialogInput writes to the same record,
 * which must therefore outlive the dialog.
 */
#include "propagation/ui/TRunWPO_MEMDialog.h"

#include "image/ui/DialogFields.h"
#include "propagation/ui/MEMNoiseChoice.h"
#include "platform/FormatText.h"

#include <limits>

TRunWPO_MEMDialog::TRunWPO_MEMDialog(WPO_MEMRecord* record)
    : TNibDialog("Reconstruction", "RunMEM"), mRecord(record), mWindows(ListedImageWindows()) {
  // The noise image is cleared so that a pointer from an earlier use cannot remain when another
  // source is chosen.
  mRecord->noiseImage = nullptr;
  // The texts are what gets collected later, so their decimals matter: a csMm of 1.234 shows as
  // 1.23 and is read back as 1.23.
  SetDialogItemText(3, platform::FormatText("%.0f", mRecord->voltage));
  SetDialogItemText(4, platform::FormatText("%.2f", mRecord->csMm));
  SetDialogItemText(5, platform::FormatText("%.0f", mRecord->defocus));
  SetDialogItemText(6, platform::FormatText("%.0f", mRecord->focalSpread));
  SetDialogItemText(7, platform::FormatText("%.2f", mRecord->convergenceMrad));
  SetDialogItemText(13, platform::FormatText("%f", mRecord->stepSize));
  SetFieldInteger(*this, 14, mRecord->iterations);
  SetFieldInteger(*this, 15, mRecord->restartCount);
  SetControlValue(16, mRecord->showCTF ? 1 : 0);
  SetControlValue(17, mRecord->showNoise ? 1 : 0);
  SetUpNoiseChoice(*this, mWindows, mRecord->noiseSource, mRecord->noisePercentage);
  constexpr double kFloat = std::numeric_limits<float>::max();
  // For a float, min() is the smallest positive normal value, not the most negative one, so this
  // lower limit shuts out zero.
  RequireNumber(3, std::numeric_limits<float>::min(), 10000,
                "The voltage must be greater than 0 kV and at most 10000 kV");
  RequireNumber(4, -1000, 1000, "The spherical aberration must lie from -1000 to 1000 mm");
  RequireNumber(5, -100000, 100000, "The defocus must lie from -100000 to 100000 Å");
  RequireNumber(6, 0, kFloat, "The focal spread must be 0 Å or more");
  RequireNumber(7, 0, kFloat, "The convergence must be 0 mrad or more");
  RequireDeconvolutionNumbers(*this);
}

bool TRunWPO_MEMDialog::DoDialogCommand(std::uint32_t cmd) { return DoNoiseChoiceCommand(*this, cmd); }

void TRunWPO_MEMDialog::DoKeyDownInControl(int controlId, const platform::TKeyEvent&) {
  // Typing in item 10 acts like a click on its radio, item 9.
  if (controlId == 10) DoNoiseChoiceCommand(*this, platform::FourChar("dg09"));
}

void TRunWPO_MEMDialog::CollectDialogInput() {
  // The float casts rely on the ranges required in the constructor for items 3 to 7, whose limits
  // all fit a float.
  mRecord->voltage = static_cast<float>(FieldNumber(*this, 3));
  mRecord->csMm = static_cast<float>(FieldNumber(*this, 4));
  mRecord->defocus = static_cast<float>(FieldNumber(*this, 5));
  mRecord->focalSpread = static_cast<float>(FieldNumber(*this, 6));
  mRecord->convergenceMrad = static_cast<float>(FieldNumber(*this, 7));
  mRecord->stepSize = static_cast<float>(FieldNumber(*this, 13));
  mRecord->iterations = static_cast<short>(FieldInteger(*this, 14));
  mRecord->restartCount = static_cast<short>(FieldInteger(*this, 15));
  mRecord->showCTF = GetControlValue(16) != 0;
  mRecord->showNoise = GetControlValue(17) != 0;
  CollectNoiseChoice(*this, mWindows, mRecord->noiseSource, mRecord->noisePercentage, mRecord->noiseImage);
}
