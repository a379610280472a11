/*
 * Shows an image's properties and statistics and applies the edited set in a single
 * ApplyImageProperties call. Unit and storage order are followed in members as commands arrive,
 * while the other values are read from the controls at the end. The unit buttons form one radio
 * group, whose lit button mUnitButton remembers. The image is held by pointer and must outlive the
 * dialog.
 */
#include "image/ui/TImageEditDialog.h"

#include "image/ui/DialogFields.h"
#include "image/ImageProperties.h"
#include "image/TImage.h"
#include "image/ui/UnitButtons.h"
#include "platform/FormatText.h"

#include <limits>

namespace {
constexpr int kName = 1;
constexpr int kSpace = 2;
constexpr int kStorage = 3;
constexpr int kSameScale = 18;
constexpr int kYScale = 19;
constexpr int kXScale = 20;
}  // namespace

TImageEditDialog::TImageEditDialog(TImage* image)
    : TNibDialog("Processing1", "ImageProperties"), mImage(image) {
  const ImagePropertiesRecord p = GetImageProperties(*image);
  mUnit = p.unit;
  mWasRealSpace = p.realSpace;
  mStorageChoice = p.fourierOrder ? 1 : 2;
  SetDialogItemText(kXScale, platform::FormatText("%f", p.xScale));
  SetDialogItemText(kYScale, platform::FormatText("%f", p.yScale));
  SetControlValue(kSameScale, p.sameScale ? 1 : 0);
  ActivateItem(*this, kYScale, !p.sameScale);
  SelectDialogItemText(kXScale);
  SetDialogItemText(kName, p.name);
  SetControlValue(5, 0);
  // A unit without a button lights none and leaves mUnitButton at 0. mUnit still holds it, so the
  // image keeps that unit unless another button is pressed.
  if (const auto button = UnitButton(p.unit)) {
    mUnitButton = *button;
    SetControlValue(mUnitButton, 1);
  }
  SetControlValue(kSpace, p.realSpace ? 1 : 2);
  SetControlValue(kStorage, mStorageChoice);
  ActivateItem(*this, kStorage, !p.realSpace);
  SetDialogItemText(21, platform::FormatText("%f", p.minimum));
  SetDialogItemText(22, platform::FormatText("%f", p.maximum));
  SetDialogItemText(23, platform::FormatText("%f", p.mean));
  SetDialogItemText(24, platform::FormatText("%f", p.standardDeviation));
  // A pixel has a size: a scale of 0 or less, or beyond a float, is none.
  for (int item : {kXScale, kYScale})
    RequireNumber(item, std::numeric_limits<float>::min(), std::numeric_limits<float>::max(),
                  "The scale must be above 0");
}

void TImageEditDialog::DoKeyDownInControl(int controlId, const platform::TKeyEvent&) {
  // With one scale for both axes each field mirrors the other. The text is copied as typed, so a
  // half-finished entry such as "1." is not reformatted under the user's hands.
  if (GetControlValue(kSameScale) == 0) return;
  if (controlId == kXScale)
    SetDialogItemText(kYScale, GetDialogItemText(kXScale).value_or(""));
  else if (controlId == kYScale)
    SetDialogItemText(kXScale, GetDialogItemText(kYScale).value_or(""));
}

bool TImageEditDialog::DoDialogCommand(std::uint32_t cmd) {
  if (const auto unit = UnitOfCommand(cmd)) {
    // Relies on every unit that UnitOfCommand returns having a button; a new unit command needs
    // its button in UnitButton too.
    const int button = *UnitButton(*unit);
    // The previous button goes off only when it is a different one; 0 means that none was lit.
    if (mUnitButton != 0 && mUnitButton != button) SetControlValue(mUnitButton, 0);
    SetControlValue(button, 1);
    mUnitButton = button;
    mUnit = *unit;
    return true;
  }
  if (cmd == platform::FourChar("dg18")) {
    // The y scale can be edited only while the axes are scaled separately.
    ActivateItem(*this, kYScale, GetControlValue(kSameScale) == 0);
    return true;
  }
  if (cmd == platform::FourChar("dg02")) {
    if (GetControlValue(kSpace) == 1) {
      ActivateItem(*this, kStorage, false);
    } else {
      // A transform starts in centred order unless the user says otherwise.
      mStorageChoice = 2;
      SetControlValue(kStorage, 2);
      ActivateItem(*this, kStorage, true);
    }
    // The storage control is already adjusted here, yet the command is reported as not handled.
    return false;
  }
  if (cmd == platform::FourChar("dg03")) mStorageChoice = GetControlValue(kStorage);
  return false;
}

void TImageEditDialog::CollectDialogInput() {
  // Starts from a fresh record and leaves the statistics unset, since they are only shown. The
  // image is updated only when ApplyImageProperties returns true.
  ImagePropertiesRecord p;
  p.name = GetDialogItemText(kName).value_or("");
  p.xScale = static_cast<float>(FieldNumber(*this, kXScale));
  p.yScale = static_cast<float>(FieldNumber(*this, kYScale));
  p.sameScale = GetControlValue(kSameScale) != 0;
  p.unit = mUnit;
  p.realSpace = GetControlValue(kSpace) == 1;
  p.fourierOrder = mStorageChoice == 1;
  if (ApplyImageProperties(*mImage, p)) mImage->Update(true);
}
