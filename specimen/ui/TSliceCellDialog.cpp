#include "specimen/ui/TSliceCellDialog.h"

#include <cstdio>
#include <cstdlib>

#include "platform/ui/PlatformWindow.h"

TSliceCellDialog::TSliceCellDialog(const TVector& direction, bool monoLayer)
    : TNibDialog("options", "SliceCell"), mDirection(direction) {
  const float components[3] = {direction.x, direction.y, direction.z};
  for (int i = 0; i < 3; ++i) {
    char text[48];
    std::snprintf(text, sizeof text, "%.0f", static_cast<double>(components[i]));
    SetDialogItemText(3 + i, text);
    if (monoLayer) DisableControlByID(platform::QrvsId(3 + i));
  }
  SetDialogItemText(6, "1");
  SelectDialogItemText(6);
}

void TSliceCellDialog::CollectDialogInput() {
  auto number = [this](int item) { return std::atof(GetDialogItemText(item).value_or("").c_str()); };
  mDirection.x = static_cast<float>(number(3));
  mDirection.y = static_cast<float>(number(4));
  mDirection.z = static_cast<float>(number(5));
  mCount = static_cast<std::int16_t>(std::atoi(GetDialogItemText(6).value_or("").c_str()));
  mPotentials = GetControlValue(12) != 0;
}
