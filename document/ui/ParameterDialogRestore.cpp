/*
 * Keeps a copy of the document values that a parameter dialog may change early, and writes them
 * back on Restore. The constructor takes the copy, so the object must be made before the dialog
 * changes anything and must not outlive the document it refers to. Restore puts back plain values
 * first, then rebuilds the crystal and the stacking only where they differ, and sets the
 * calculation state and modified mark last.
 */
#include "document/ui/ParameterDialogRestore.h"

#include "app/ui/TUserMicroscope.h"
#include "crystal/TCrystal.h"
#include "specimen/TMicroscope.h"
#include "specimen/TSpecimen.h"
#include "multislice/TLayeredSimulation.h"
#include "multislice/TSimulation.h"
#include "document/TQuorvalisDataObject.h"

std::int16_t CurrentCalculationState(const TQuorvalisDataObject& document) {
  const TSimulation* simulation = document.GetSimulation();
  return simulation != nullptr ? simulation->mCalculationState : document.mCalculationState;
}

TParameterDialogRestore::TParameterDialogRestore(TQuorvalisDataObject& d) : mDocument(d) {
  // The document must already have a specimen and a microscope; neither is tested here or in
  // Restore.
  const TSpecimen& s = *d.GetSpecimen();
  const TMicroscope& m = *d.GetMicroscope();
  mAbsorptionType = s.mAbsorptionType;
  mAbsorptionPercent = s.mAbsorptionPercent;
  mInelastic = s.mInelasticAbsorption;
  mState = CurrentCalculationState(d);
  mModified = d.IsDirty();
  if (m.mPhasePlate) mPlate = *m.mPhasePlate;
  mShift = m.mPhaseShift, mInner = m.mPhasePlateInnerRadius, mOuter = m.mPhasePlateOuterRadius;
  mMicroscopeName = m.mName;
  mWhichMicroscope = gWhichMicroscope;
  mCrystal = std::make_unique<TCrystal>(d.mCrystal.get());
  mStored = s.mStoredAmplitudes;
  mStoredH = s.mStoredH, mStoredK = s.mStoredK, mStoredL = s.mStoredL;
  if (const TLayerList* layers = d.LayerList()) mSequence = layers->mSequence;
  mThickness = s.mThickness;
}

// Defined here, where TCrystal is complete, because the header only declares it and the unique_ptr
// has to delete it.
TParameterDialogRestore::~TParameterDialogRestore() = default;

void TParameterDialogRestore::Restore() {
  TQuorvalisDataObject& d = mDocument;
  TSpecimen& s = *d.GetSpecimen();
  TMicroscope& m = *d.GetMicroscope();
  s.mAbsorptionType = mAbsorptionType, s.mAbsorptionPercent = mAbsorptionPercent, s.mInelasticAbsorption = mInelastic;
  // Makes a new plate object, so a pointer to the previous one is no longer valid after a restore.
  m.mPhasePlate = mPlate ? std::make_unique<TPhasePlate>(*mPlate) : nullptr;
  m.mPhaseShift = mShift, m.mPhasePlateInnerRadius = mInner, m.mPhasePlateOuterRadius = mOuter;
  m.mName = mMicroscopeName;
  gWhichMicroscope = mWhichMicroscope;
  s.mStoredAmplitudes = mStored, s.mStoredH = mStoredH, s.mStoredK = mStoredK, s.mStoredL = mStoredL;
  TCrystal& crystal = *d.mCrystal;
  const TCrystal& before = *mCrystal;
  if (crystal.mSpaceGroup != before.mSpaceGroup || crystal.mAlternateSetting != before.mAlternateSetting ||
      crystal.mNumSymops != before.mNumSymops) {
    crystal.mSpaceGroup = before.mSpaceGroup;
    crystal.mAlternateSetting = before.mAlternateSetting;
    crystal.mHexagonalAxes = before.mHexagonalAxes;
    crystal.mCentrosymmetric = before.mCentrosymmetric;
    crystal.mNumSymops = before.mNumSymops;
    crystal.mSymopText = before.mSymopText;
    crystal.mSymops = before.mSymops;
    crystal.mA = before.mA, crystal.mB = before.mB, crystal.mC = before.mC;
    crystal.mAlpha = before.mAlpha, crystal.mBeta = before.mBeta, crystal.mGamma = before.mGamma;
    // The operators and cell must be back before they are applied and the crystal is updated from
    // them.
    crystal.ApplySymmops();
    crystal.Update();
  }
  crystal.mModified = 0;
  TSimulation* sim = d.GetSimulation();
  if (TLayerList* layers = d.LayerList(); layers != nullptr && layers->mSequence != mSequence) {
    layers->mSequence = mSequence;
    layers->SetThickness();
    // Follows SetThickness so that the saved thickness wins over the stack's, and precedes
    // SetNumSlices.
    s.mThickness = mThickness;
    if (sim != nullptr) sim->SetNumSlices();
  }
  if (sim != nullptr) sim->Update();
  // Comes last so that nothing the rebuilding above does to the state or the modified mark
  // survives.
  d.SetCalculationState(mState);
  d.SetDirty(mModified);
}
