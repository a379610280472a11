#include "specimen/ui/TLensIntensityDialog.h"

#include <cstdio>
#include <cstdlib>

TLensIntensityDialog::TLensIntensityDialog(float exponent)
    : TNibDialog("options", "LensInt"), mExponent(exponent) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(exponent));
  SetDialogItemText(3, text);
  SelectDialogItemText(3);
}

void TLensIntensityDialog::CollectDialogInput() {
  mExponent = static_cast<float>(std::atof(GetDialogItemText(3).value_or("").c_str()));
}

std::optional<float> TLensIntensityDialog::Ask(float exponent) {
  TLensIntensityDialog dialog(exponent);
  if (dialog.DoModal() != 1) return std::nullopt;
  return dialog.Exponent();
}
