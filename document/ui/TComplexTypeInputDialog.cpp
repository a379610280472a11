/*
 * Offers four display forms as radio buttons and carries the resolution limit and phase scale
 * between the controls and the global exit-wave options. The constructor fills the controls from
 * those globals; DoDialogCommand moves the selection in currentForm, and CollectDialogInput copies
 * it to chosenForm and writes the globals. GetComplexTypeInput translates between its 0-based form
 * and the 1-based radio numbers, which are also the control ids.
 */
#include "document/ui/TComplexTypeInputDialog.h"

#include <algorithm>
#include <cmath>

#include "app/UserMessages.h"
#include "image/ui/DialogFields.h"
#include "multislice/TSimulation.h"
#include "platform/FormatText.h"

namespace {

constexpr int kLimitField = 10;
constexpr int kLimitBox = 12;
constexpr int kPhaseScale = 20;

}  // namespace

TComplexTypeInputDialog::TComplexTypeInputDialog(short form, float gMax, const std::string& title)
    : TNibDialog("options", "ComplexOutput") {
  if (PlatformWindow() != nullptr) PlatformWindow()->SetTitle(title);
  SetControlValue(kPhaseScale, gExitWavePhaseScaleZeroToTwoPi ? 2 : 1);
  // Both members start at the same held value, so chosenForm is a valid answer even if the input
  // is never collected.
  chosenForm = currentForm = std::clamp<short>(form, 1, 4);
  for (int radio = 1; radio <= 4; ++radio) SetControlValue(radio, 0);
  SetControlValue(currentForm, 1);
  resolution = gExitWFResolutionLimited ? gExitWFResolution : gMax;
  // The field shows a length, the inverse of the stored value: 2.5 1/Å appears as 0.40. Zero is
  // skipped because it has no inverse.
  if (resolution > 0) SetDialogItemText(kLimitField, platform::FormatText("%.2f", 1.0 / resolution));
  SetControlValue(kLimitBox, gExitWFResolutionLimited ? 1 : 0);
}

bool TComplexTypeInputDialog::DoDialogCommand(std::uint32_t cmd) {
  for (short radio = 1; radio <= 4; ++radio) {
    char code[5] = {'d', 'g', '0', char('0' + radio), 0};
    if (cmd != platform::FourChar(code)) continue;
    SetControlValue(currentForm, 0);
    currentForm = radio;
    SetControlValue(currentForm, 1);
    return true;
  }
  return false;
}

void TComplexTypeInputDialog::DoKeyDownInControl(int controlId, const platform::TKeyEvent&) {
  if (controlId == kLimitField) SetControlValue(kLimitBox, 1);
}

short TComplexTypeInputDialog::VerifyInput() {
  // The limit is read only when it is asked for; its inverse is the largest g kept.
  if (GetControlValue(kLimitBox) != 0 &&
      !TypedNumber(*this, kLimitField, 0.001, 1000, false,
                   "Improper Value for the resolution limit: it must be a length above 0 Å"))
    return kLimitField;
  return 0;
}

void TComplexTypeInputDialog::CollectDialogInput() {
  chosenForm = currentForm;
  gExitWFResolutionLimited = GetControlValue(kLimitBox) != 0;
  gExitWavePhaseScaleZeroToTwoPi = GetControlValue(kPhaseScale) == 2;
  const double limit = FieldNumber(*this, kLimitField);
  if (limit > 0) {
    // For example, 0.3 is shown as 3.33, which reads back as 0.3003; the difference is under
    // 0.001, so 0.3 is kept.
    const float value = float(1.0 / limit);
    // Rounding of the two decimals shown must not move the limit.
    gExitWFResolution = std::fabs(value - resolution) < 0.001f ? resolution : value;
  }
}

short GetComplexTypeInput(short current, long outputType, float gMax) {
  const char* title = outputType == 7 ? "Complex Image-Plane Wave-Function Output Options"
                                      : "Complex Exit-Wave Output Options";
  TComplexTypeInputDialog dialog(short(current + 1), gMax, title);
  dialog.DoModal();
  return short(dialog.chosenForm - 1);
}
