/*
 * Moves numbers between dialog items and C++ values; an item that has no text is read as an empty
 * string.
 */
#include "image/ui/DialogFields.h"

#include "app/FieldNumber.h"
#include "app/ui/TWindow.h"

#include <cstdint>
#include <limits>

double FieldNumber(const TWindow& dialog, int item) {
  return ReadFieldNumber(dialog.GetDialogItemText(item).value_or("")).value_or(0);
}

long FieldInteger(const TWindow& dialog, int item) {
  // The limits are those of 32 bits even where long is wider: 3000000000 exceeds 2147483647, so it
  // gives 0, not the nearest limit.
  return ReadFieldInteger(dialog.GetDialogItemText(item).value_or(""), std::numeric_limits<std::int32_t>::min(),
                          std::numeric_limits<std::int32_t>::max())
      .value_or(0);
}

void SetFieldInteger(TWindow& dialog, int item, long value) {
  dialog.SetDialogItemText(item, std::to_string(value));
}

void ActivateItem(TWindow& dialog, int item, bool active) {
  if (active)
    dialog.EnableControlByID(platform::QrvsId(item));
  else
    dialog.DisableControlByID(platform::QrvsId(item));
}
