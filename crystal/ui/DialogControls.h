#pragma once
// Enabling a dialog's control by a flag.

#include "app/ui/TWindow.h"

inline void SetControlEnabled(TWindow& window, int id, bool enabled) {
  if (enabled)
    window.EnableControlByID(platform::QrvsId(id));
  else
    window.DisableControlByID(platform::QrvsId(id));
}
