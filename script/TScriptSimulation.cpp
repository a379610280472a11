#include "script/TScriptSimulation.h"

#include "specimen/TSpecimen.h"
#include "document/TQuorvalisDataObject.h"
#include "multislice/TSimulation.h"
#include "specimen/Aberrations.h"

namespace qrvs::script {
namespace {

// The microscope record of a simulation's lens values (for a simulation made without one).
TMicroscope MicroscopeOfLensValues(const TSimulationMicroscope& m) {
  TMicroscope out;
  out.SetVoltage(m.voltage);
  out.mFocusSpread = m.focusSpread;
  out.mConvergenceRad = m.convergenceRad;
  const TAberrations& a = m.aberrations;
  out.mCsA = float(a.csA), out.mCs5A = float(a.c5A);
  out.mAstigmatism2 = float(a.a1A), out.mAstigmatism2Angle = float(RadiansToDegrees(a.a1AngleRad));
  out.mAstigmatism3 = float(a.a2A), out.mAstigmatism3Angle = float(RadiansToDegrees(a.a2AngleRad));
  out.mComa = float(a.b2A), out.mComaAngle = float(RadiansToDegrees(a.b2AngleRad));
  out.mInnerAperture = m.innerAperture, out.mAperture = m.outerAperture;
  out.mApertureCenterH = m.apertureH, out.mApertureCenterK = m.apertureK;
  out.mOpticAxisH = m.opticAxisH, out.mOpticAxisK = m.opticAxisK;
  out.mVibrationX = m.vibrationX, out.mVibrationY = m.vibrationY, out.mVibrationAngle = m.vibrationAngle;
  out.mLensIntensity = m.beamThreshold;
  out.mPhaseShift = m.zeroBeamPhase;
  return out;
}

}  // namespace

TScriptSimulation::TScriptSimulation(const TSimulation& source) {
  mMicroscope = source.mMicroscope.source != nullptr ? *source.mMicroscope.source
                                                     : MicroscopeOfLensValues(source.mMicroscope);
  auto* document = dynamic_cast<TQuorvalisDataObject*>(source.mDocument);
  if (document != nullptr && source.mSpecimen.source != nullptr &&
      document->GetSpecimen() == source.mSpecimen.source) {
    mDocument = document;
    mSpecimenLink = source.mSpecimen.source;
  }
  TakeCopyOf(source);
}

TScriptSimulation::TScriptSimulation(const TScriptSimulation& other) : mMicroscope(other.mMicroscope) {
  if (other.LinkHolds()) {
    mDocument = other.mDocument;
    mSpecimenLink = other.mSpecimenLink;
  }
  TakeCopyOf(*other.mSimulation);
}

TScriptSimulation::~TScriptSimulation() = default;

void TScriptSimulation::TakeCopyOf(const TSimulation& source) {
  // The worker copy carries geometry, series and lens without arrays or open files; the work
  // files, the specimen link, the state and the stored reflections are taken back here.
  mSimulation = source.WorkerCopy();
  TSimulation& s = *mSimulation;
  s.mFolder = source.mFolder;
  s.mBaseName = source.mBaseName;
  s.mCalculationState = source.mCalculationState;
  s.mLinearImaging = source.mLinearImaging;
  s.m3DPotential = source.m3DPotential;
  s.mStoreAmplitudes = source.mStoreAmplitudes;
  s.mStoredReflections = source.mStoredReflections;
  s.mNumStoredReflections = source.mNumStoredReflections;
  s.mSpecimen.source = mSpecimenLink;
  if (mSpecimenLink != nullptr && s.mSpecimen.atoms.empty())
    s.mSpecimen.atoms = PotentialAtomsOfSpecimen(*mSpecimenLink);
  s.mMicroscope.source = &mMicroscope;
  mMicroscope.mFocus = s.mFocusStart;
  mMicroscope.mFocusEnd = s.mFocusEnd;
  mMicroscope.mFocusStep = s.mFocusStep;
}

bool TScriptSimulation::LinkHolds() const {
  // Pointers are compared before anything is read through them: the document is alive only
  // while it is the one whose simulation is current.
  return mSpecimenLink != nullptr && gCurrentSimulation != nullptr && mDocument != nullptr &&
         gCurrentSimulation->mDocument == mDocument && mDocument->GetSpecimen() == mSpecimenLink;
}

void TScriptSimulation::CheckLink() {
  if (mSpecimenLink == nullptr || LinkHolds()) return;
  mSpecimenLink = nullptr;
  mDocument = nullptr;
  mSimulation->mSpecimen.source = nullptr;
}

TSimulation& TScriptSimulation::Simulation() {
  CheckLink();
  return *mSimulation;
}

TSpecimen* TScriptSimulation::LinkedSpecimen() {
  CheckLink();
  return mSpecimenLink;
}

void TScriptSimulation::MicroscopeChanged() {
  TSimulation& s = Simulation();
  mMicroscope.Update();
  TSimulationMicroscope lens = SimulationMicroscopeOf(mMicroscope);
  lens.focusStart = s.mMicroscope.focusStart;
  lens.focusEnd = s.mMicroscope.focusEnd;
  lens.focusStep = s.mMicroscope.focusStep;
  const TVector tilt = s.mCrystalTilt;
  s.ChangeMicroscope(lens);
  s.mCrystalTilt = tilt;
}

void TScriptSimulation::SetMicroscope(const TMicroscope& microscope) {
  mMicroscope = microscope;
  MicroscopeChanged();
}

void TScriptSimulation::AtomsChanged() {
  TSimulation& s = Simulation();
  if (mSpecimenLink != nullptr) {
    mSpecimenLink->CreateAtomSites();
    s.mSpecimen.atoms = PotentialAtomsOfSpecimen(*mSpecimenLink);
    LinkedSpecimenChanged();
  }
  s.mCalculationState = calcstate::Cleared(s.mCalculationState, calcstate::kPotential);
}

void TScriptSimulation::LinkedSpecimenChanged() {
  if (!LinkHolds()) return;
  TSimulation* own = mDocument->GetSimulation();
  if (own == nullptr) return;
  own->Update();
  mDocument->SetCalculationState(calcstate::Cleared(mDocument->mCalculationState, calcstate::kPotential));
  mDocument->SetDirty(true);
}

}  // namespace qrvs::script
