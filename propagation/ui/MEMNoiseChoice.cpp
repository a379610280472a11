#include "propagation/ui/MEMNoiseChoice.h"

#include "app/ui/ApplicationFunctions.h"
#include "app/ui/TNibDialog.h"
#include "app/ui/TWindowList.h"
#include "image/ui/DialogFields.h"
#include "imagewindow/TImageWindow.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/FormatText.h"

#include <cstdint>
#include <limits>
#include <string>

std::vector<TImageWindow*> ListedImageWindows() {
  std::vector<TImageWindow*> windows;
  const TWindowList* list = GetApplicationWindowList();
  if (list == nullptr) return windows;
  for (int i = 0; i < list->WindowCount(); ++i) {
    TWindow* w = list->GetTWindow(i);
    if (w == nullptr || w->WindowType() != TImageWindow::kWindowType) continue;
    if (auto* imageWindow = dynamic_cast<TImageWindow*>(w)) windows.push_back(imageWindow);
  }
  return windows;
}

void SetUpNoiseChoice(TNibDialog& dialog, const std::vector<TImageWindow*>& windows, MEMNoiseSource source,
                      float percentage, int also) {
  std::vector<std::string> titles;
  titles.reserve(windows.size());
  for (const TImageWindow* w : windows)
    titles.push_back(w->PlatformWindow() != nullptr ? w->PlatformWindow()->Title() : std::string());
  if (platform::TPlatformWindow* window = dialog.PlatformWindow()) {
    window->SetPopupItems(platform::QrvsId(12), titles);
    if (also != 0) window->SetPopupItems(platform::QrvsId(also), titles);
  }
  if (windows.empty()) {
    if (source == MEMNoiseSource::kImage) source = MEMNoiseSource::kWienerEstimate;
    dialog.DisableControlByID(platform::QrvsId(11));
    dialog.DisableControlByID(platform::QrvsId(12));
  } else {
    dialog.SetControlValue(12, 1);
    if (also != 0) dialog.SetControlValue(also, 1);
  }
  dialog.SetControlValue(8, source == MEMNoiseSource::kWienerEstimate ? 1 : 0);
  dialog.SetControlValue(9, source == MEMNoiseSource::kPercentage ? 1 : 0);
  dialog.SetControlValue(11, source == MEMNoiseSource::kImage ? 1 : 0);
  dialog.SetDialogItemText(10, platform::FormatText("%.1f", percentage));
  dialog.RequireNumber(10, 0, std::numeric_limits<float>::max(), "The noise must be a percentage of 0 or more");
}

void RequireDeconvolutionNumbers(TNibDialog& dialog) {
  constexpr long kMost = std::numeric_limits<std::int16_t>::max();
  dialog.RequireNumber(13, std::numeric_limits<float>::min(), std::numeric_limits<float>::max(),
                       "The step size must be above 0");
  dialog.RequireWholeNumber(14, 0, kMost, "The number of iterations must be a whole number from 0 to 32767");
  dialog.RequireWholeNumber(15, 1, kMost, "The restart count must be a whole number from 1 to 32767");
}

bool DoNoiseChoiceCommand(TWindow& dialog, std::uint32_t cmd) {
  const auto select = [&dialog](int on) {
    for (const int radio : {8, 9, 11}) dialog.SetControlValue(radio, radio == on ? 1 : 0);
  };
  if (cmd == platform::FourChar("dg08")) select(8);
  else if (cmd == platform::FourChar("dg09")) select(9);
  else if (cmd == platform::FourChar("dg11") || cmd == platform::FourChar("dg12")) select(11);
  else return false;
  return true;
}

void CollectNoiseChoice(const TWindow& dialog, const std::vector<TImageWindow*>& windows, MEMNoiseSource& source,
                        float& percentage, const TImage*& image) {
  percentage = static_cast<float>(FieldNumber(dialog, 10));
  if (dialog.GetControlValue(8) != 0) {
    source = MEMNoiseSource::kWienerEstimate;
  } else if (dialog.GetControlValue(9) != 0) {
    source = MEMNoiseSource::kPercentage;
  } else if (dialog.GetControlValue(11) != 0) {
    source = MEMNoiseSource::kImage;
    const int choice = dialog.GetControlValue(12);
    image = choice >= 1 && choice <= int(windows.size()) ? windows[choice - 1]->Image() : nullptr;
  }
}
