/*
 * Ties the spot mask's controls to the mask: AcceptField stores a typed radius, HandleCommand
 * stores the one-sided box and announces the change, and Update writes the radius back to its
 * field.
 */
#include "imagewindow/TEditSpotMaskOptionsWindow.h"

#include "app/EncodeNumber.h"
#include "imagewindow/TSpotMask.h"

TEditSpotMaskOptionsWindow::TEditSpotMaskOptionsWindow(TSpotMask* mask)
    : TMaskOptionsWindow("Processing1", "SpotMask", mask, true), mSpot(mask) {
  SetControlValue(5, mask->oneSided ? 1 : 0);
  FillCommonFields();
}

void TEditSpotMaskOptionsWindow::Update() {
  if (mMask == nullptr) return;
  SetDialogItemText(4, EncodeNumber(mSpot->radius));
}

bool TEditSpotMaskOptionsWindow::AcceptField(int controlId, double value) {
  // Written as a negated comparison so that NaN is refused along with negative numbers.
  if (controlId != 4 || !(value >= 0)) return false;
  mSpot->radius = static_cast<float>(value);
  return true;
}

bool TEditSpotMaskOptionsWindow::HandleCommand(std::uint32_t cmd) {
  if (cmd == platform::FourChar("dg05")) {
    if (mMask != nullptr) {
      mSpot->oneSided = GetControlValue(5) != 0;
      mMask->SendMaskChanged();
    }
    return true;
  }
  return TMaskOptionsWindow::HandleCommand(cmd);
}
