// The simulation's kinematical pattern commands: a reciprocal lattice of the document's crystal
// on the simulation's zone axis for this microscope, through its option dialog, kept on the display window.

#include <cstdint>
#include <memory>

#include "crystal/TCrystal.h"
#include "platform/Geometry.h"
#include "multislice/SimulationDisplayHooks.h"
#include "multislice/TSimulationDocument.h"
#include "diffraction/TRecipLattice.h"
#include "multislice/TSimulation.h"

bool TSimulation::DoKinematicalPatternCommand(long id) {
  const auto cmd = static_cast<std::uint32_t>(id);
  DiffractionPatternType type;
  if (cmd == platform::FourChar("sadp"))
    type = kSADPattern;
  else if (cmd == platform::FourChar("ring"))
    type = kRingPattern;
  else if (cmd == platform::FourChar("kcbd"))
    type = kKCBEDPattern;
  else
    return false;
  const TCrystal* crystal = mDocument != nullptr ? mDocument->Crystal() : nullptr;
  if (crystal == nullptr) return true;
  // Kept as a display object; rendered as an image (or cancelled), nothing comes back.
  if (auto lattice = RunKinematicalPatternCommand(*crystal, type, mMicroscope.voltage, mMicroscope.wavelength,
                                                  mMicroscope.convergenceRad, mZoneAxis))
    PlaceSimulationDisplayObject(std::move(lattice));
  return true;
}
