/*
 * Asks for the lens intensity exponent in a modal dialog and returns the entered value on OK, or
 * nothing otherwise.
 */
#include "specimen/ui/TLensIntensityDialog.h"

#include <cstdio>

#include "app/FieldNumber.h"

TLensIntensityDialog::TLensIntensityDialog(float exponent)
    : TNibDialog("options", "LensInt"), mExponent(exponent) {
  char text[32];
  // One decimal is shown, so 1.84 appears as "1.8" and is read back as 1.8.
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(exponent));
  SetDialogItemText(3, text);
  SelectDialogItemText(3);
  // The range the structure files keep.
  RequireNumber(3, 0.1, 16, "The lens intensity exponent must lie from 0.1 to 16");
}

void TLensIntensityDialog::CollectDialogInput() {
  // Unreadable text keeps the exponent the dialog was opened with.
  mExponent = static_cast<float>(ReadFieldNumber(GetDialogItemText(3).value_or("")).value_or(mExponent));
}

std::optional<float> TLensIntensityDialog::Ask(float exponent) {
  TLensIntensityDialog dialog(exponent);
  if (dialog.DoModal() != 1) return std::nullopt;
  return dialog.Exponent();
}
