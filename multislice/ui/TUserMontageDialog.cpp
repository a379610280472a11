/*
 * The constructor shows the stored montage settings in the fields and registers the limits of each
 * field, and the radio commands only switch the two buttons. Settings and order table stay
 * untouched until CollectDialogInput, which works in a fixed order: fields into the settings,
 * settings into the table, then the table's columns and rows back into the settings.
 */
#include "multislice/ui/TUserMontageDialog.h"

#include <algorithm>

#include "image/TDisplaySettings.h"
#include "image/ui/DialogFields.h"
#include "platform/FormatText.h"
#include "platform/Geometry.h"
#include "multislice/MontageOrder.h"

namespace {

std::int16_t SequenceField(const TWindow& dialog, int item) { return std::int16_t(FieldInteger(dialog, item)); }

// The images of a series are counted from 1; a series not yet known bounds only what int16 keeps.
std::string SequenceMessage(const char* what, int count) {
  // With count 12 the text ends in "from 1 to 12"; with 0, the mark of an unknown series length,
  // it names the int16 limit.
  return count >= 1 ? platform::FormatText("The first and last %s must be whole numbers from 1 to %d", what, count)
                    : platform::FormatText("The first and last %s must be whole numbers from 1 to 32767", what);
}

}  // namespace

// The counts are clamped before the cast because int16 would wrap: 40000 would turn into -25536,
// but is kept as 32767. A negative count becomes 0 and so counts as unknown.
TUserMontageDialog::TUserMontageDialog(TDisplaySettings& settings, TMontageOrder& table, int thicknesses, int foci)
    : TNibDialog("options", "MontageSequence"), mSettings(settings), mMontage(table),
      mNumThickness(std::int16_t(std::clamp(thicknesses, 0, 32767))), mNumFocus(std::int16_t(std::clamp(foci, 0, 32767))) {
  SetControlValue(settings.mUserMontageOrder == 0 ? 3 : 4, 1);
  SetFieldInteger(*this, 5, settings.mFocusFirst);
  SetFieldInteger(*this, 6, settings.mFocusStep);
  SetFieldInteger(*this, 7, settings.mFocusLast);
  SetFieldInteger(*this, 8, settings.mThicknessFirst);
  SetFieldInteger(*this, 9, settings.mThicknessStep);
  SetFieldInteger(*this, 10, settings.mThicknessLast);
  const long lastFocus = mNumFocus >= 1 ? mNumFocus : 32767, lastThickness = mNumThickness >= 1 ? mNumThickness : 32767;
  for (int item : {5, 7}) RequireWholeNumber(item, 1, lastFocus, SequenceMessage("focus", mNumFocus));
  for (int item : {8, 10}) RequireWholeNumber(item, 1, lastThickness, SequenceMessage("thickness", mNumThickness));
  // Steps are signed, so a sequence may also be given with a negative step. Zero passes here and
  // is replaced in CollectDialogInput.
  for (int item : {6, 9})
    RequireWholeNumber(item, -32767, 32767, "The steps must be whole numbers from -32767 to 32767");
}

bool TUserMontageDialog::DoDialogCommand(std::uint32_t cmd) {
  if (cmd == platform::FourChar("dg03")) {
    SetControlValue(3, 1);
    SetControlValue(4, 0);
    return true;
  }
  if (cmd == platform::FourChar("dg04")) {
    SetControlValue(4, 1);
    SetControlValue(3, 0);
    return true;
  }
  return false;
}

void TUserMontageDialog::CollectDialogInput() {
  TDisplaySettings& s = mSettings;
  s.mFocusFirst = SequenceField(*this, 5);
  s.mFocusStep = SequenceField(*this, 6);
  s.mFocusLast = SequenceField(*this, 7);
  s.mThicknessFirst = SequenceField(*this, 8);
  s.mThicknessStep = SequenceField(*this, 9);
  s.mThicknessLast = SequenceField(*this, 10);
  // A step of 0 would never leave the first index, so it is stored as 1, and the table below
  // receives the same 1.
  if (s.mFocusStep == 0) s.mFocusStep = 1;
  if (s.mThicknessStep == 0) s.mThicknessStep = 1;
  // Same coding as in the constructor: 0 belongs to radio 3, 1 to radio 4.
  s.mUserMontageOrder = GetControlValue(3) != 0 ? 0 : 1;
  mMontage.userOrder = s.mUserMontageOrder;
  mMontage.SetUserSequence(s.mFocusFirst, s.mFocusStep, s.mFocusLast, s.mThicknessFirst, s.mThicknessStep,
                           s.mThicknessLast, mNumFocus);
  // Read only after SetUserSequence, so that the settings record the layout the table has with the
  // new sequence.
  s.mMontageColumns = mMontage.columns;
  s.mMontageRows = mMontage.rows;
}
