/*
 * Fills the fields from a direction, sets the limits for each, and reads them back into public
 * members for the caller. The item numbers used by the constructor and CollectDialogInput must
 * agree.
 */
#include "specimen/ui/TSliceCellDialog.h"

#include <cstdio>

#include "app/FieldNumber.h"
#include "platform/ui/PlatformWindow.h"

TSliceCellDialog::TSliceCellDialog(const TVector& direction, bool monoLayer)
    : TNibDialog("options", "SliceCell"), mDirection(direction) {
  const float components[3] = {direction.x, direction.y, direction.z};
  for (int i = 0; i < 3; ++i) {
    char text[48];
    // Rounds to whole indices: a component of 1.6 is shown as 2, and 2 is what is read back, even
    // from a dimmed field.
    std::snprintf(text, sizeof text, "%.0f", static_cast<double>(components[i]));
    SetDialogItemText(3 + i, text);
    if (monoLayer) DisableControlByID(platform::QrvsId(3 + i));
  }
  SetDialogItemText(6, "1");
  SelectDialogItemText(6);
  for (int item : {3, 4, 5})
    RequireNumber(item, -1000, 1000, "The direction takes indices from -1000 to 1000");
  // A count of 0 is the caller's to refuse.
  RequireWholeNumber(6, 0, 32767, "The number of slices must be a whole number from 0 to 32767");
}

void TSliceCellDialog::CollectDialogInput() {
  auto number = [this](int item) { return ReadFieldNumber(GetDialogItemText(item).value_or("")).value_or(0); };
  mDirection.x = static_cast<float>(number(3));
  mDirection.y = static_cast<float>(number(4));
  mDirection.z = static_cast<float>(number(5));
  // The bounds keep the count within std::int16_t, so the cast can't overflow; text outside them
  // gives 0.
  mCount = static_cast<std::int16_t>(ReadFieldInteger(GetDialogItemText(6).value_or(""), 0, 32767).value_or(0));
  mPotentials = GetControlValue(12) != 0;
}
