#include "ctf/FocusSettings.h"

#include "specimen/TMicroscope.h"

float FocusWavelength(float kiloVolts) { return static_cast<float>(ElectronWavelength(kiloVolts)); }

TFocusSettings& RememberedFocusSettings() {
  static TFocusSettings settings;
  return settings;
}

void ResetFocusSettings() { RememberedFocusSettings() = TFocusSettings(); }
