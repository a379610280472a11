/*
 * Loads a MEMRecord into the dialog's items, keeps the radio buttons in step with the user's
 * choices and writes the items back in CollectDialogInput. The image windows are listed once, at
 * construction, and the pop-up choices are positions in that list. The noise items go through
 * helpers, while the blurring choice is handled here.
 */
#include "propagation/ui/TRunMEMDialog.h"

#include "image/ui/DialogFields.h"
#include "imagewindow/TImageWindow.h"
#include "propagation/ui/MEMNoiseChoice.h"
#include "platform/FormatText.h"

#include <cstdint>
#include <limits>

TRunMEMDialog::TRunMEMDialog(MEMRecord* record)
    : TNibDialog("Reconstruction", "GeneralizedMEM"), mRecord(record), mWindows(ListedImageWindows()) {
  // Image pointers left from an earlier use are cleared, so one is set only if this dialog's
  // choice supplies it.
  mRecord->noiseImage = mRecord->blurringImage = nullptr;
  SetDialogItemText(13, platform::FormatText("%f", mRecord->stepSize));
  SetFieldInteger(*this, 14, mRecord->iterations);
  SetFieldInteger(*this, 15, mRecord->restartCount);
  SetControlValue(17, mRecord->showNoise ? 1 : 0);
  SetControlValue(18, mRecord->showBlurringFunction ? 1 : 0);
  SetUpNoiseChoice(*this, mWindows, mRecord->noiseSource, mRecord->noisePercentage, 20);
  // The fallback to a Gaussian works on a local copy; the record keeps its source until the input
  // is collected.
  MEMBlurringSource blur = mRecord->blurringSource;
  if (mWindows.empty()) {
    blur = MEMBlurringSource::kGaussian;
    for (const int item : {20, 21, 23}) DisableControlByID(platform::QrvsId(item));
  }
  SetControlValue(21, blur == MEMBlurringSource::kImage ? 1 : 0);
  SetControlValue(22, blur == MEMBlurringSource::kGaussian ? 1 : 0);
  SetControlValue(23, mRecord->shiftBlurringOrigin ? 1 : 0);
  SetFieldInteger(*this, 24, mRecord->gaussianHalfWidth);
  RequireDeconvolutionNumbers(*this);
  // The upper limit is that of a 16-bit integer, because the half width is collected into a short.
  RequireWholeNumber(24, 1, std::numeric_limits<std::int16_t>::max(),
                     "The half width of the Gaussian must be a whole number of pixels from 1 to 32767");
}

bool TRunMEMDialog::DoDialogCommand(std::uint32_t cmd) {
  if (DoNoiseChoiceCommand(*this, cmd)) return true;
  // Choosing from the pop-up also selects the image radio. Both radios are set each time, so
  // exactly one of them is on.
  if (cmd == platform::FourChar("dg20") || cmd == platform::FourChar("dg21")) {
    SetControlValue(21, 1);
    SetControlValue(22, 0);
    return true;
  }
  if (cmd == platform::FourChar("dg22")) {
    SetControlValue(21, 0);
    SetControlValue(22, 1);
    return true;
  }
  return false;
}

// Typing in a field selects the radio it belongs to, by replaying that radio's command.
void TRunMEMDialog::DoKeyDownInControl(int controlId, const platform::TKeyEvent&) {
  if (controlId == 10) DoNoiseChoiceCommand(*this, platform::FourChar("dg09"));
  if (controlId == 24) DoDialogCommand(platform::FourChar("dg22"));
}

void TRunMEMDialog::CollectDialogInput() {
  mRecord->stepSize = static_cast<float>(FieldNumber(*this, 13));
  mRecord->iterations = static_cast<short>(FieldInteger(*this, 14));
  mRecord->restartCount = static_cast<short>(FieldInteger(*this, 15));
  mRecord->showNoise = GetControlValue(17) != 0;
  mRecord->showBlurringFunction = GetControlValue(18) != 0;
  CollectNoiseChoice(*this, mWindows, mRecord->noiseSource, mRecord->noisePercentage, mRecord->noiseImage);
  // Only the chosen branch is written, so the settings of the other keep their earlier values in
  // the record.
  if (GetControlValue(21) != 0) {
    mRecord->blurringSource = MEMBlurringSource::kImage;
    const int choice = GetControlValue(20);
    // Pop-up choices count from 1, so choice 1 is mWindows[0]; a choice outside the list gives a
    // null image.
    mRecord->blurringImage = choice >= 1 && choice <= int(mWindows.size()) ? mWindows[choice - 1]->Image() : nullptr;
    mRecord->shiftBlurringOrigin = GetControlValue(23) != 0;
  } else {
    mRecord->blurringSource = MEMBlurringSource::kGaussian;
    mRecord->gaussianHalfWidth = static_cast<short>(FieldInteger(*this, 24));
  }
}
