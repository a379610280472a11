// Filling the simulation's specimen from a specimen cell.

#include "simulation/TSimulationSpecimen.h"

#include <cmath>
#include <numbers>

#include "crystal/SpecimenCell.h"
#include "crystal/TMicroscope.h"

double TSimulationSpecimen::GammaDegrees() const { return gamma * 180.0 / std::numbers::pi; }

bool SimulationSpecimenOf(const TSpecimenCell& cell, const TVector& zone, float gMax, bool electronFits,
                          TSimulationSpecimen& specimen) {
  const double toRad = std::numbers::pi / 180.0;
  specimen.a = cell.a;
  specimen.b = cell.b;
  specimen.c = cell.c;
  specimen.alpha = cell.alpha * toRad;
  specimen.beta = cell.beta * toRad;
  specimen.gamma = cell.gamma * toRad;
  specimen.potentialCell = PotentialCellOf(cell);
  specimen.aStar = specimen.potentialCell.aStar;
  specimen.bStar = specimen.potentialCell.bStar;
  // In the plane of the projection γ* = 180° − γ.
  specimen.cosGammaStar = -specimen.potentialCell.cosGamma;
  specimen.sinGammaStar = specimen.potentialCell.sinGamma;
  specimen.zoneAxis = zone;
  specimen.gMax = gMax;
  std::vector<TAtomTypeKey> types;
  specimen.atoms = PotentialAtomsOf(cell, types);
  specimen.scatteringFactors.useElectronFits = electronFits;
  return specimen.scatteringFactors.LoadScatteringFactors(types);
}

void TSimulationMicroscope::SetVoltage(float kilovolts) {
  voltage = kilovolts;
  wavelength = static_cast<float>(ElectronWavelength(kilovolts));
  sigma = static_cast<float>(InteractionConstant(wavelength));
}
