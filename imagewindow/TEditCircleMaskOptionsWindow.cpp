/*
 * Shows the radii of a circular mask, smaller first even in mid-drag, and writes accepted entries
 * straight into the mask.
 */
#include "imagewindow/TEditCircleMaskOptionsWindow.h"

#include "app/EncodeNumber.h"
#include "imagewindow/TCircleMask.h"

#include <algorithm>

TEditCircleMaskOptionsWindow::TEditCircleMaskOptionsWindow(TCircleMask* mask)
    : TMaskOptionsWindow("Processing2", "CircularMask", mask, true), mCircle(mask) {
  FillCommonFields();
}

void TEditCircleMaskOptionsWindow::Update() {
  if (mMask == nullptr) return;
  SetDialogItemText(4, EncodeNumber(std::min(mCircle->innerRadius, mCircle->outerRadius)));
  SetDialogItemText(5, EncodeNumber(std::max(mCircle->innerRadius, mCircle->outerRadius)));
}

bool TEditCircleMaskOptionsWindow::AcceptField(int controlId, double value) {
  const auto v = static_cast<float>(value);
  // The limits are strict, so the radii can't meet: with 64 and 128, field 4 takes 127 and refuses
  // 128. An accepted 2 is stored as 0 by SetInnerRadius.
  if (controlId == 4 && v >= 0 && v < mCircle->outerRadius) {
    mCircle->SetInnerRadius(v);
    return true;
  }
  if (controlId == 5 && v > mCircle->innerRadius) {
    mCircle->outerRadius = v;
    return true;
  }
  return false;
}
