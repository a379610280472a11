/*
 * Holds one function-local settings record; a reset assigns defaults in place, so references stay
 * valid.
 */
#include "ctf/FocusSettings.h"


TFocusSettings& RememberedFocusSettings() {
  static TFocusSettings settings;
  return settings;
}

void ResetFocusSettings() { RememberedFocusSettings() = TFocusSettings(); }
