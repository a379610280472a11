#pragma once
// What a simulation reads of its specimen and microscope, copied into plain values when the
// simulation is set up: the repeating cell and its reciprocal metric, the slicing, the series,
// the tilt and absorption, the atoms from which the slice potentials are computed, and the lens.
// The document fills these from its specimen and microscope; tests and scripts fill them
// directly.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "specimen/Aberrations.h"
#include "specimen/ProjectedPotential.h"
#include "specimen/ScatteringFactors.h"
#include "numeric/TMatrix.h"
#include "numeric/TVector.h"
#include "multislice/MultisliceStep.h"
#include "multislice/PhasePlate.h"
#include "multislice/SimulationTypes.h"

struct TSpecimenCell;
class TSpecimen;
class TMicroscope;
class TPhasePlate;

struct TSimulationSpecimen {
  // Repeating cell: edges [Å], angles [radians]; c lies along the beam.
  double a = 0, b = 0, c = 0;
  double alpha = 0, beta = 0, gamma = 0;
  // Two-dimensional reciprocal cell of the projection (sin γ* follows from the cosine).
  double aStar = 0, bStar = 0, cosGammaStar = 0;
  TVector zoneAxis;
  // Turns reciprocal-cell indices (h, k, 0, 0) into Miller indices of the parent crystal.
  TMatrix indexMatrix{1.0f};
  float gMax = 0;  // 1/Å
  short slicesPerCell = 1;
  bool subSlicing = false;
  short subSlicingValue = 0;
  bool threeDPotential = false;
  TVector thicknessRange;  // start, end, step [Å]
  TVector tilt;            // Laue-circle centre x, y [reciprocal-cell units], angle [rad], direction [degrees]
  TAbsorptionSettings absorption;
  bool storeAmplitudes = false;
  std::vector<std::array<short, 3>> storedReflections;  // h, k, l (Miller indices)
  // The cell's atoms and their scattering factors, from which the slice potentials are made.
  TPotentialCell potentialCell;
  std::vector<TPotentialAtom> atoms;
  TScatteringParameters scatteringFactors;
  // The document's specimen these values were taken from, or null; when set it computes the
  // slice potentials (with its absorption, print-file section and structure-factor table).
  TSpecimen* source = nullptr;

  TReciprocalMetric Metric() const { return {aStar, bStar, cosGammaStar}; }
  // γ of the repeating cell in degrees.
  double GammaDegrees() const;
};

// The specimen of a built specimen cell: cell, reciprocal metric, atoms and their factors
// (electron fits when `electronFits`). False with a message when an atom type has no factors.
bool SimulationSpecimenOf(const TSpecimenCell& cell, const TVector& zone, float gMax, bool electronFits,
                          TSimulationSpecimen& specimen);

// What the lens reads of the microscope. Lengths [Å], convergence [rad], apertures [1/Å],
// aperture centre and optic axis in reciprocal-cell indices, the vibration's azimuth [degrees].
struct TSimulationMicroscope {
  float voltage = 300;         // kV
  float wavelength = 0;        // Å
  float sigma = 0;             // interaction constant [1/(V Å)]
  float focusStart = 0, focusEnd = 0, focusStep = 0;
  float focusSpread = 0;       // Δ, half width
  float convergenceRad = 0;    // α, half width
  // Cs, C5 and the non-round terms; focusA stays 0, each image takes its focus of the series.
  TAberrations aberrations;
  float innerAperture = 0, outerAperture = 1e10f;
  float apertureH = 0, apertureK = 0;
  float opticAxisH = 0, opticAxisK = 0;
  float vibrationX = 0, vibrationY = 0, vibrationAngle = 0;
  float beamThreshold = 6;     // beams weaker than 10^-e in intensity are dropped
  float zeroBeamPhase = 0;     // units of π, used when there is no phase plate
  std::optional<TPhasePlateShape> phasePlate;
  bool phasePlateActive = false;
  // The document's microscope these values were taken from, or null; the specimen's potentials
  // read its voltage while the simulation computes them.
  const TMicroscope* source = nullptr;

  // Sets the voltage and the wavelength and σ that follow from it.
  void SetVoltage(float kilovolts);
};

// The values of the document's specimen and microscope (both are kept as `source`).
TSimulationSpecimen SimulationSpecimenOf(TSpecimen& specimen);
// The atoms of the document's specimen cell as the potential reads them.
std::vector<TPotentialAtom> PotentialAtomsOfSpecimen(const TSpecimen& specimen);
TSimulationMicroscope SimulationMicroscopeOf(const TMicroscope& microscope);
// The plate's disk, ring and arms in use.
TPhasePlateShape PhasePlateShapeOf(const TPhasePlate& plate);
