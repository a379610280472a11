#include "image/ui/DialogFields.h"

#include "app/ui/TWindow.h"

#include <cstdio>
#include <cstdlib>

double FieldNumber(const TWindow& dialog, int item) {
  return std::atof(dialog.GetDialogItemText(item).value_or("").c_str());
}

long FieldInteger(const TWindow& dialog, int item) {
  return std::atol(dialog.GetDialogItemText(item).value_or("").c_str());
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
