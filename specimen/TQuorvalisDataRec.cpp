/*
 * Sets the record's defaults that need code: the one-atom structure, the 0.5 bounds, the starting
 * state and the values of a user list entry.
 */
#include "specimen/TQuorvalisDataRec.h"

#include "specimen/TMicroscope.h"

TQuorvalisDataRec::TQuorvalisDataRec(bool layeredMode, const TMicroscopeListValues* firstUserMicroscope) {
  TAtom copper;
  copper.SetElement(29);
  copper.type = 1;
  copper.debyeWaller = 0.5f;
  mStructure = P1Record({copper});
  mStructure.numTypes = 1;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) mMonoLayerBounds.m[i][j] = 0.5f;
  mCalculationState = layeredMode ? 3 : 1;
  if (firstUserMicroscope != nullptr) {
    mMicroscopeName = firstUserMicroscope->mName;
    // Zero becomes 400 here already, because TMicroscope's record constructor would refuse a 0.
    mVoltage = firstUserMicroscope->mVoltage == 0 ? 400.0f : firstUserMicroscope->mVoltage;
    mCsMm = firstUserMicroscope->mCsMm;
    mFocusSpread = firstUserMicroscope->mFocusSpread;
    mConvergenceMrad = firstUserMicroscope->mConvergenceMrad;
  }
}
