/*
 * Puts the question in a modal dialog and changes the caller's wholeStack only after an accepted
 * answer.
 */
#include "image/ui/TImagestackProcessModeDialog.h"

TImagestackProcessModeDialog::TImagestackProcessModeDialog(bool wholeStack)
    : TNibDialog("Processing1", "ImagestackProcessModeDialog") {
  SetControlValue(3, wholeStack ? 2 : 1);
}

short TImagestackProcessModeDialog::processStackMode() const {
  // Any value other than 2 counts as 1, so the whole stack is processed only when it is plainly
  // chosen.
  return static_cast<short>(GetControlValue(3) == 2 ? 2 : 1);
}

bool continueProcessImageStack(bool& wholeStack) {
  TImagestackProcessModeDialog dialog(wholeStack);
  if (dialog.DoModal() == 0) return false;
  wholeStack = dialog.processStackMode() == 2;
  return true;
}
