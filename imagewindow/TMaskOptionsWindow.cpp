/*
 * Passes each accepted edit of a Fourier mask's options straight to the mask and then has the mask
 * announce the change. Typed text arrives through DoKeyDownInControl, check boxes and closing
 * through HandleCommand. The edge width is handled here, while other fields go to the kind's
 * AcceptField. The mask pointer may become null while the window still exists, so the methods test
 * it before use.
 */
#include "imagewindow/TMaskOptionsWindow.h"

#include "app/FieldNumber.h"
#include "image/FourierMaskArrays.h"
#include "imagewindow/TWindowMask.h"

#include <cmath>
#include <limits>

namespace {

// [pixels]
constexpr double kLargestMaskLength = 1.0e6;

}  // namespace

TMaskOptionsWindow::TMaskOptionsWindow(const std::string& nibFile, const std::string& windowName, TWindowMask* mask,
                                       bool softEdge)
    : TWindow(nibFile, windowName, nullptr, platform::WindowLayer::Document), mMask(mask), mSoftEdge(softEdge) {}

TMaskOptionsWindow::~TMaskOptionsWindow() {
  if (mMask != nullptr) mMask->OptionWindowGone();
}

double TMaskOptionsWindow::FieldValue(int controlId) const {
  // Text that is no number in full (a decimal comma, trailing characters) is NaN, which no field takes.
  return ReadFieldNumber(GetDialogItemText(controlId).value_or("")).value_or(std::numeric_limits<double>::quiet_NaN());
}

void TMaskOptionsWindow::FillCommonFields() {
  if (mMask == nullptr) return;
  SetControlValue(1, mMask->maskType == kStopMask ? 1 : 0);
  if (mSoftEdge) {
    SetDialogItemText(3, std::to_string(mMask->edgeWidth));
    SetControlValue(2, mMask->edgeWidth > 0 ? 1 : 0);
  }
  Update();
}

void TMaskOptionsWindow::Update() {}

void TMaskOptionsWindow::DoKeyDownInControl(int controlId, const platform::TKeyEvent&) {
  if (mMask == nullptr) return;
  const double value = FieldValue(controlId);
  // The limit is tested as a negated <= because a comparison with NaN is false: unreadable text is
  // refused along with 32768. Zero or a negative number is accepted as no soft edge and clears box
  // 2, while 12.7 is cut to 12.
  if (mSoftEdge && controlId == 3) {
    // Widths beyond the 16-bit field are refused.
    if (!(value <= std::numeric_limits<std::int16_t>::max())) return;
    if (value > 0) {
      mMask->edgeWidth = static_cast<std::int16_t>(value);
      SetControlValue(2, 1);
    } else {
      mMask->edgeWidth = 0;
      SetControlValue(2, 0);
    }
    mMask->SendMaskChanged();
    return;
  }
  // Lengths beyond any image are refused, as is text that is no number.
  if (!std::isfinite(value) || std::abs(value) > kLargestMaskLength || !AcceptField(controlId, value)) return;
  // The tests before this run left to right, so AcceptField gets finite values of at most 1.0e6 in
  // magnitude and need not check for NaN.
  mMask->SendMaskChanged();
}

bool TMaskOptionsWindow::HandleCommand(std::uint32_t cmd) {
  if (cmd == platform::FourChar("dg01")) {
    if (mMask != nullptr) {
      mMask->maskType = GetControlValue(1) != 0 ? kStopMask : kPassMask;
      mMask->SendMaskChanged();
    }
    return true;
  }
  if (mSoftEdge && cmd == platform::FourChar("dg02")) {
    if (mMask != nullptr) {
      const double value = FieldValue(3);
      // Clearing the box stores 0 but leaves the text of field 3 alone, so ticking it again brings
      // back the typed width.
      mMask->edgeWidth =
          GetControlValue(2) != 0 && value > 0 && value <= std::numeric_limits<std::int16_t>::max()
              ? static_cast<std::int16_t>(value)
              : 0;
      mMask->SendMaskChanged();
    }
    return true;
  }
  if (cmd == platform::FourChar("clos")) {
    if (mMask != nullptr) mMask->OptionWindowGone();
    // Cleared before the close, so that the destructor does not tell the mask a second time.
    mMask = nullptr;
    OnCommandClose();
    return true;
  }
  return TWindow::HandleCommand(cmd);
}
