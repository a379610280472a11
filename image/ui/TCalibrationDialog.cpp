#include "image/ui/TCalibrationDialog.h"

#include "image/ui/DialogFields.h"
#include "image/ui/UnitButtons.h"
#include "app/UserMessages.h"
#include "platform/FormatText.h"

namespace {
constexpr int kLength = 3;
constexpr int kReciprocalLength = 4;
constexpr int kPixels = 19;
constexpr int kScale = 20;
}  // namespace

TCalibrationDialog::TCalibrationDialog(CalibrationRecord* record)
    : TNibDialog("Processing1", "Calibrate"), mRecord(record), mValues(*record) {
  SetDialogItemText(kPixels, platform::FormatText("%.2f", mValues.pixels));
  SetDialogItemText(kLength, platform::FormatText("%.2f", mValues.length));
  SetDialogItemText(kReciprocalLength, platform::FormatText("%f", mValues.length != 0 ? 1.0 / mValues.length : 0.0));
  SetDialogItemText(kScale, platform::FormatText("%f", mValues.scale));
  if (const auto button = UnitButton(mValues.unit)) {
    mUnitButton = *button;
    SetControlValue(mUnitButton, 1);
  }
  const bool reciprocal = IsReciprocalUnit(mValues.unit);
  ActivateItem(*this, kLength, !reciprocal && mValues.unit != CalibrationUnit::kPixels);
  ActivateItem(*this, kReciprocalLength, reciprocal);
  if (PlatformWindow() != nullptr)
    PlatformWindow()->FocusControl(platform::QrvsId(reciprocal ? kReciprocalLength : kLength));
}

void TCalibrationDialog::DoKeyDownInControl(int controlId, const platform::TKeyEvent&) {
  const double pixels = mValues.pixels;
  auto scale = [&](double length) {
    if (pixels != 0) SetDialogItemText(kScale, platform::FormatText("%f", length / pixels));
  };
  if (controlId == kLength) {
    if (const double length = FieldNumber(*this, kLength); length != 0) {
      SetDialogItemText(kReciprocalLength, platform::FormatText("%f", 1.0 / length));
      scale(length);
    }
  } else if (controlId == kReciprocalLength) {
    if (const double r = FieldNumber(*this, kReciprocalLength); r != 0) {
      SetDialogItemText(kLength, platform::FormatText("%f", 1.0 / r));
      scale(1.0 / r);
    }
  } else if (controlId == kScale) {
    if (const double s = FieldNumber(*this, kScale); s != 0 && pixels != 0) {
      SetDialogItemText(kLength, platform::FormatText("%f", s * pixels));
      SetDialogItemText(kReciprocalLength, platform::FormatText("%f", 1.0 / (s * pixels)));
    }
  }
}

void TCalibrationDialog::SelectUnit(CalibrationUnit unit) {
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
  if (FieldNumber(*this, kLength) == 0) {
    PutMessage("The calibrated length must not be 0");
    return kLength;
  }
  return 0;
}

void TCalibrationDialog::CollectDialogInput() {
  CompleteCalibration(*mRecord, static_cast<float>(FieldNumber(*this, kLength)), mValues.unit);
}
