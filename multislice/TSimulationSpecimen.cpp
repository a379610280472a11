// Filling the simulation's specimen from a specimen cell.

#include "multislice/TSimulationSpecimen.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "numeric/ElectronConstants.h"
#include "specimen/SpecimenCell.h"
#include "specimen/TMicroscope.h"
#include "specimen/TPhasePlate.h"
#include "specimen/TSpecimen.h"

// Fills the plain value structures a simulation works from, either from a built specimen cell or
// from the document's specimen and microscope. The cell route converts degrees to radians and
// loads scattering factors for the atom types it finds, so it can fail; the document route copies
// values that are already prepared and has no failure result. Both document conversions also keep
// a pointer to their origin, while atoms, stored reflections and phase-plate arms are rebuilt as
// lists of their own.
double TSimulationSpecimen::GammaDegrees() const { return gamma * 180.0 / std::numbers::pi; }

// Sets only the cell, zone, gMax, atoms and factors; slicing, tilt, absorption and source keep
// what the caller had in them. On false the specimen has already been overwritten.
bool SimulationSpecimenOf(const TSpecimenCell& cell, const TVector& zone, float gMax, bool electronFits,
                          TSimulationSpecimen& specimen) {
  const double toRad = std::numbers::pi / 180.0;
  specimen.a = cell.a;
  specimen.b = cell.b;
  specimen.c = cell.c;
  specimen.alpha = cell.alpha * toRad;
  specimen.beta = cell.beta * toRad;
  specimen.gamma = cell.gamma * toRad;
  // The reciprocal lengths below are read back from this cell, so the two copies agree; code that
  // resizes the cell has to change both.
  specimen.potentialCell = PotentialCellOf(cell);
  specimen.aStar = specimen.potentialCell.aStar;
  specimen.bStar = specimen.potentialCell.bStar;
  // In the plane of the projection γ* = 180° − γ.
  specimen.cosGammaStar = -specimen.potentialCell.cosGamma;
  specimen.zoneAxis = zone;
  specimen.gMax = gMax;
  std::vector<TAtomTypeKey> types;
  // Also fills the type list, so it must run before the factors are loaded for those types.
  specimen.atoms = PotentialAtomsOf(cell, types);
  specimen.scatteringFactors.useElectronFits = electronFits;
  return specimen.scatteringFactors.LoadScatteringFactors(types);
}

void TSimulationMicroscope::SetVoltage(float kilovolts) {
  voltage = kilovolts;
  wavelength = static_cast<float>(ElectronWavelength(kilovolts));
  // Computed from the wavelength just stored, so the order of these two lines matters.
  sigma = static_cast<float>(InteractionConstant(wavelength));
}

TSimulationSpecimen SimulationSpecimenOf(TSpecimen& s) {
  TSimulationSpecimen out;
  out.a = s.mA, out.b = s.mB, out.c = s.mC;
  out.alpha = s.mAlpha, out.beta = s.mBeta, out.gamma = s.mGamma;
  // The beam runs along the specimen cell's c, and a* and b* lie in the plane normal to it: they
  // are the reciprocal cell of the projection, at the angle γ* between them (180° − γ only where c
  // is normal to a and b).
  out.aStar = s.mRecipA, out.bStar = s.mRecipB;
  out.cosGammaStar = s.mCosRecipGamma;
  out.potentialCell = PotentialCellOf(s);
  out.zoneAxis = s.mSpecimenZoneAxis;
  out.indexMatrix = s.mReciprocalTransform;
  out.gMax = s.mGMax;
  out.slicesPerCell = s.mSlicesPerCell;
  out.subSlicing = s.mSubSlicing != 0;
  out.subSlicingValue = s.mNonUniformSlices;
  out.threeDPotential = s.mThreeDCalculation;
  out.thicknessRange = s.mThickness;
  out.tilt = s.mBeamTilt;
  // The cast needs the specimen's stored number to match the enumerator values.
  out.absorption.mode = static_cast<TAbsorptionKind>(s.mAbsorptionType);
  out.absorption.percentage = s.mAbsorptionPercent;
  out.storeAmplitudes = s.mStoredAmplitudes;
  // The indices lie in three parallel arrays; the shortest sets the count, so lengths 5, 5 and 4
  // give 4 reflections.
  const std::size_t stored = std::min({s.mStoredH.size(), s.mStoredK.size(), s.mStoredL.size()});
  for (std::size_t i = 0; i < stored; ++i) out.storedReflections.push_back({s.mStoredH[i], s.mStoredK[i], s.mStoredL[i]});
  out.scatteringFactors = s.mFits;
  // Every calculation that sums atoms itself (STEM, Ronchigram, frozen phonons, tilt series, the
  // weak-phase object) reads this list.
  out.atoms = PotentialAtomsOfSpecimen(s);
  // Not owned: the specimen must outlive every use of this pointer.
  out.source = &s;
  return out;
}

std::vector<TPotentialAtom> PotentialAtomsOfSpecimen(const TSpecimen& specimen) {
  std::vector<TPotentialAtom> atoms;
  for (const TCellAtom& a : specimen.CellAtoms())
    atoms.push_back({a.x, a.y, a.z, static_cast<short>(a.type), static_cast<short>(a.atomicNumber), a.thermal,
                     a.occupancy});
  return atoms;
}

TPhasePlateShape PhasePlateShapeOf(const TPhasePlate& plate) {
  TPhasePlateShape shape;
  shape.phase = plate.mPhaseShift;
  shape.innerRadius = plate.mInnerRadius;
  shape.outerRadius = plate.mOuterRadius;
  // A count of 6 with 4 stored arms gives 4, and a negative count gives none.
  const int arms = std::clamp<int>(plate.mNumArms, 0, int(plate.mArms.size()));
  for (int i = 0; i < arms; ++i) shape.arms.push_back({plate.mArms[std::size_t(i)].mWidth, plate.mArms[std::size_t(i)].mAngle});
  return shape;
}

TSimulationMicroscope SimulationMicroscopeOf(const TMicroscope& m) {
  TSimulationMicroscope out;
  out.voltage = m.mVoltage;
  // Wavelength and σ are taken as the microscope holds them, not derived again from the voltage.
  out.wavelength = m.mWavelength;
  out.sigma = m.mInteractionConstant;
  out.focusStart = m.mFocus, out.focusEnd = m.mFocusEnd, out.focusStep = m.mFocusStep;
  out.focusSpread = m.mFocusSpread;
  out.convergenceRad = m.mConvergenceRad;
  out.aberrations = m.Aberrations();
  // The focus travels in the series fields above, so the copied aberrations carry none.
  out.aberrations.focusA = 0;
  out.innerAperture = m.mInnerAperture, out.outerAperture = m.mAperture;
  out.apertureH = m.mApertureCenterH, out.apertureK = m.mApertureCenterK;
  out.opticAxisH = m.mOpticAxisH, out.opticAxisK = m.mOpticAxisK;
  out.vibrationX = m.mVibrationX, out.vibrationY = m.mVibrationY, out.vibrationAngle = m.mVibrationAngle;
  out.beamThreshold = m.mLensIntensity;
  out.zeroBeamPhase = m.mPhaseShift;
  if (m.mPhasePlate) {
    // The shape is copied even when the plate is inactive; the flag tells the two apart. Without a
    // plate the optional stays empty.
    out.phasePlate = PhasePlateShapeOf(*m.mPhasePlate);
    out.phasePlateActive = m.mPhasePlate->mActive;
  }
  out.source = &m;
  return out;
}
