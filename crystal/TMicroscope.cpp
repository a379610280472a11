/*
 * Derives the electron wavelength from the voltage and the interaction constant from that
 * wavelength; SetVoltage checks and stores the voltage, then Update refreshes both.
 */
#include "crystal/TMicroscope.h"

#include <cmath>

#include "app/UserMessages.h"

double ElectronWavelength(double kilovolts) {
  return 12.263652 / std::sqrt(1000.0 * kilovolts * (1.0 + 0.0009785025 * kilovolts));
}

double InteractionConstant(double wavelength) {
  const float lambda2 = static_cast<float>(wavelength * wavelength);
  return wavelength * 0.0208886 * std::sqrt(0.00058886579 / lambda2 + 1.0);
}

bool TMicroscope::SetVoltage(float kilovolts) {
  // The negated comparison also catches NaN.
  if (!(kilovolts > 0) || !std::isfinite(kilovolts)) {
    PutMessage("Improper Value for the accelerating voltage: it must be a positive number of kV.");
    return false;
  }
  voltage = kilovolts;
  Update();
  return true;
}

void TMicroscope::Update() {
  // The wavelength comes first because the next line reads it.
  wavelength = static_cast<float>(ElectronWavelength(voltage));
  interactionConstant = static_cast<float>(InteractionConstant(wavelength));
}
