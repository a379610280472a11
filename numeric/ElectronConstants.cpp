/*
 * Turns a voltage or a wavelength into relativistic beam quantities, each by one closed formula
 * without a range check.
 */
#include "numeric/ElectronConstants.h"

#include <cmath>

double RelativisticGamma(double kilovolts) { return 1.0 + kilovolts / kElectronRestEnergyKeV; }

double ElectronWavelength(double kilovolts) {
  const double eU = 1000.0 * kilovolts;  // [eV]
  // The factor 2000 brings 2 m0 c² from keV to eV, the unit of eU.
  return kPlanckTimesLightEVAngstrom / std::sqrt(eU * (2000.0 * kElectronRestEnergyKeV + eU));
}

double InteractionConstant(double wavelength) {
  const double compton = kComptonWavelengthAngstrom / wavelength;
  return kInteractionPerGammaWavelength * wavelength * std::sqrt(1.0 + compton * compton);
}
