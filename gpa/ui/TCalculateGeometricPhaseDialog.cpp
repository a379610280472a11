/*
 * Edits the mask and the output choices of a phase image in a caller's record. The constructor
 * fills the controls from the record, the commands dg01 to dg03 switch the mask button, and
 * CollectDialogInput writes the controls back. Only a pointer to the record is kept, so the record
 * must outlive the dialog.
 */
#include "gpa/ui/TCalculateGeometricPhaseDialog.h"

#include "platform/Geometry.h"

#include <cstdio>
#include <limits>
#include <optional>
#include <string>

#include "app/FieldNumber.h"

namespace {

constexpr double kSqrt2 = 1.4142135623730951;

// One decimal is all that survives a change of mask: 5.3 becomes 3.7 for the Gaussian and 5.2 on
// the way back. The 48 characters hold the largest float, which takes 39 digits before the point.
std::string OneDecimal(double v) {
  char text[48];
  std::snprintf(text, sizeof text, "%.1f", v);
  return text;
}

}  // namespace

TCalculateGeometricPhaseDialog::TCalculateGeometricPhaseDialog(TCalculateGeometricPhaseData* data)
    : TNibDialog("Processing2", "PhaseOptions"), mPhaseData(data) {
  mSelectedMask = static_cast<int>(data->maskType) + 1;
  SetControlValue(mSelectedMask, 1);
  const double shown = data->maskType == GpaMaskType::kGaussian
                           ? static_cast<float>(static_cast<double>(data->maskRadius) / kSqrt2)
                           : data->maskRadius;
  SetDialogItemText(4, OneDecimal(shown));
  SetControlValue(5, data->makePhaseImage ? 1 : 0);
  SetControlValue(6, data->makeGImages ? 1 : 0);
  SetControlValue(7, data->makeAmplitudeImage ? 1 : 0);
  SetControlValue(8, data->makeBraggFilteredImage ? 1 : 0);
  RequireNumber(4, std::numeric_limits<float>::min(), std::numeric_limits<float>::max(),
                "The radius of the mask must be above 0");
}

// The old button is released first and mSelectedMask set last, because the conversion between them
// must still know which mask was shown.
void TCalculateGeometricPhaseDialog::ChooseMask(int button) {
  SetControlValue(mSelectedMask, 0);
  const bool fromGaussian = mSelectedMask == 3 && button != 3;
  const bool toGaussian = mSelectedMask != 3 && button == 3;
  if (fromGaussian || toGaussian) {
    // Text that is no number stays for OK to refuse.
    if (const std::optional<double> typed = ReadFieldNumber(GetDialogItemText(4).value_or(""))) {
      const auto value = static_cast<float>(*typed);
      SetDialogItemText(4, OneDecimal(fromGaussian ? value * kSqrt2 : value / kSqrt2));
    }
  }
  SetControlValue(button, 1);
  mSelectedMask = button;
}

bool TCalculateGeometricPhaseDialog::DoDialogCommand(std::uint32_t cmd) {
  switch (cmd) {
    case platform::FourChar("dg01"): ChooseMask(1); return true;
    case platform::FourChar("dg02"): ChooseMask(2); return true;
    case platform::FourChar("dg03"): ChooseMask(3); return true;
    default: return false;
  }
}

void TCalculateGeometricPhaseDialog::CollectDialogInput() {
  // Text that is no number leaves the radius of the record unchanged.
  mPhaseData->maskRadius = static_cast<float>(
      ReadFieldNumber(GetDialogItemText(4).value_or("")).value_or(double(mPhaseData->maskRadius)));
  // Buttons 1 to 3 stand for mask types 0 to 2; with none pressed the record keeps its type.
  for (int button = 1; button <= 3; ++button)
    if (GetControlValue(button) != 0) {
      mPhaseData->maskType = static_cast<GpaMaskType>(button - 1);
      break;
    }
  mPhaseData->makePhaseImage = GetControlValue(5) != 0;
  mPhaseData->makeGImages = GetControlValue(6) != 0;
  mPhaseData->makeAmplitudeImage = GetControlValue(7) != 0;
  mPhaseData->makeBraggFilteredImage = GetControlValue(8) != 0;
}
