/*
 * Turns a distance measured in pixels into a calibration, with length, reciprocal length and scale
 * as three views of one value. Edits live in the fields and in mValues, a working copy of the
 * caller's record; the record itself changes only in CollectDialogInput. Whichever field is typed
 * in, the key handler rewrites the length, and that field is what is finally read. The record must
 * outlive the dialog.
 */
#include "image/ui/TCalibrationDialog.h"

#include "image/ui/DialogFields.h"
#include "image/ui/UnitButtons.h"
#include "app/UserMessages.h"
#include "app/FieldNumber.h"
#include "platform/FormatText.h"

#include <optional>

namespace {
constexpr int kLength = 3;
constexpr int kReciprocalLength = 4;
constexpr int kPixels = 19;
constexpr int kScale = 20;
// A calibrated length and its reciprocal, as the fields show them ("%f") and a float keeps them.
constexpr double kSmallest = 1.0e-6;
constexpr double kLargest = 1.0e30;
}  // namespace

TCalibrationDialog::TCalibrationDialog(CalibrationRecord* record)
    : TNibDialog("Processing1", "Calibrate"), mRecord(record), mValues(*record) {
  SetDialogItemText(kPixels, platform::FormatText("%.2f", mValues.pixels));
  SetDialogItemText(kLength, platform::FormatText("%.2f", mValues.length));
  SetDialogItemText(kReciprocalLength, platform::FormatText("%f", mValues.length != 0 ? 1.0 / mValues.length : 0.0));
  SetDialogItemText(kScale, platform::FormatText("%f", mValues.scale));
  // A unit without a button leaves mUnitButton at 0 and no button lit, which SelectUnit allows for
  // when it turns the old one off.
  if (const auto button = UnitButton(mValues.unit)) {
    mUnitButton = *button;
    SetControlValue(mUnitButton, 1);
  }
  const bool reciprocal = IsReciprocalUnit(mValues.unit);
  // At most one of the two length fields is open, the one that suits the unit; with pixels as the
  // unit both start dimmed.
  ActivateItem(*this, kLength, !reciprocal && mValues.unit != CalibrationUnit::kPixels);
  ActivateItem(*this, kReciprocalLength, reciprocal);
  if (PlatformWindow() != nullptr)
    PlatformWindow()->FocusControl(platform::QrvsId(reciprocal ? kReciprocalLength : kLength));
  // The length is what OK takes, whichever field was typed in; a dimmed field is the program's.
  RequireNumber(kLength, kSmallest, kLargest, "The calibrated length must be above 0");
  RequireNumber(kReciprocalLength, kSmallest, kLargest, "The reciprocal length must be above 0");
  RequireNumber(kScale, kSmallest, kLargest, "The scale must be above 0");
}

// The three fields keep in step as one types; a field whose text is not (yet) a length above 0
// changes nothing, and OK says what is wrong with it.
void TCalibrationDialog::DoKeyDownInControl(int controlId, const platform::TKeyEvent&) {
  const double pixels = mValues.pixels;
  auto scale = [&](double length) {
    // With 200 pixels and a typed length of 50, the reciprocal becomes 0.020000 and the scale
    // 0.250000. A distance of 0 leaves the scale alone rather than dividing by it.
    if (pixels != 0) SetDialogItemText(kScale, platform::FormatText("%f", length / pixels));
  };
  const auto typed = [this](int item) {
    return ReadFieldNumber(GetDialogItemText(item).value_or(""), kSmallest, kLargest);
  };
  if (controlId == kLength) {
    if (const std::optional<double> length = typed(kLength)) {
      SetDialogItemText(kReciprocalLength, platform::FormatText("%f", 1.0 / *length));
      scale(*length);
    }
  } else if (controlId == kReciprocalLength) {
    if (const std::optional<double> r = typed(kReciprocalLength)) {
      SetDialogItemText(kLength, platform::FormatText("%f", 1.0 / *r));
      scale(1.0 / *r);
    }
  } else if (controlId == kScale) {
    if (const std::optional<double> typedScale = typed(kScale); typedScale && pixels != 0) {
      const double s = *typedScale;
      // The scale is length per pixel, so 0.5 over 200 pixels gives a length of 100 and a
      // reciprocal of 0.01. The field being typed in is never rewritten, which would disturb the
      // typing.
      SetDialogItemText(kLength, platform::FormatText("%f", s * pixels));
      SetDialogItemText(kReciprocalLength, platform::FormatText("%f", 1.0 / (s * pixels)));
    }
  }
}

void TCalibrationDialog::SelectUnit(CalibrationUnit unit) {
  // The unit must have a button, as the optional is dereferenced unchecked; the one caller passes
  // units that came from a button's command. The numbers in the fields are not converted, only
  // their meaning changes.
  const int button = *UnitButton(unit);
  if (button == mUnitButton) {
    SetControlValue(button, 1);
    return;
  }
  if (mUnitButton != 0) SetControlValue(mUnitButton, 0);
  SetControlValue(button, 1);
  mUnitButton = button;
  mValues.unit = unit;
  const bool reciprocal = IsReciprocalUnit(unit);
  ActivateItem(*this, kLength, !reciprocal);
  ActivateItem(*this, kReciprocalLength, reciprocal);
}

bool TCalibrationDialog::DoDialogCommand(std::uint32_t cmd) {
  const auto unit = UnitOfCommand(cmd);
  if (!unit) return false;
  SelectUnit(*unit);
  return true;
}

short TCalibrationDialog::VerifyInput() {
  if (mValues.pixels == 0) {
    PutMessage("The measured distance is 0 pixels: draw a line on the image to calibrate it");
    return kLength;
  }
  // The length can be 0 here although the user typed something else: a reciprocal of 10000000
  // gives 0.0000001, which "%f" writes as 0.000000.
  if (FieldNumber(*this, kLength) == 0) {
    PutMessage("The calibrated length must not be 0");
    return kLength;
  }
  return 0;
}

void TCalibrationDialog::CollectDialogInput() {
  CompleteCalibration(*mRecord, static_cast<float>(FieldNumber(*this, kLength)), mValues.unit);
}
