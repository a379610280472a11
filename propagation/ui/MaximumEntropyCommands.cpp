#include "propagation/ui/MaximumEntropyCommands.h"

#include "app/UserMessages.h"
#include "image/ImageDisplayHooks.h"
#include "image/TImage.h"
#include "imagewindow/ImageCommandTable.h"
#include "imagewindow/TImageWindow.h"
#include "platform/ui/Events.h"
#include "propagation/MaximumEntropyRuns.h"
#include "propagation/ui/TRunMEMDialog.h"
#include "propagation/ui/TRunWPO_MEMDialog.h"

namespace {

void Show(TMEMRunResult result) {
  if (!result.error.empty()) {
    PutMessage(result.error);
    return;
  }
  for (std::unique_ptr<TImage>* image : {&result.transfer, &result.noise, &result.prediction, &result.estimate})
    if (*image) DisplayInNewWindow(std::move(*image));
}

}  // namespace

void MaximumEntropyDeconvolution(TImageWindow* window) {
  if (window == nullptr || window->Image() == nullptr) return;
  {
    TRunMEMDialog dialog(&gMEMRecord);
    if (dialog.DoModal() != 1) return;
  }
  TMEMRunResult result = MaximumEntropyDeconvolution(*window->Image(), gMEMRecord, platform::OptionKeyDown());
  gMEMRecord.noiseImage = gMEMRecord.blurringImage = nullptr;
  Show(std::move(result));
}

void WPOMaximumEntropyDeconvolution(TImageWindow* window) {
  if (window == nullptr || window->Image() == nullptr) return;
  {
    TRunWPO_MEMDialog dialog(&gWPO_MEMRecord);
    if (dialog.DoModal() != 1) return;
  }
  TMEMRunResult result = WPOMaximumEntropyDeconvolution(*window->Image(), gWPO_MEMRecord);
  gWPO_MEMRecord.noiseImage = nullptr;
  Show(std::move(result));
}

void InstallMaximumEntropyCommands() {
  InstallImageCommand(platform::FourChar("mxed"), [](TImageWindow& window) {
    MaximumEntropyDeconvolution(&window);
    return true;
  });
  InstallImageCommand(platform::FourChar("memx"), [](TImageWindow& window) {
    WPOMaximumEntropyDeconvolution(&window);
    return true;
  });
}
