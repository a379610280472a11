#pragma once
// What a parameter dialog changes in the document before its OK: the absorption, the stored
// reflections, the phase plate, the microscope picked from the user's list, the space group the
// picker chose and a layered document's stacking sequence. Taken as the dialog opens, put back
// when it is cancelled, with the calculation state and the modified mark.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "specimen/TPhasePlate.h"
#include "numeric/TVector.h"

class TCrystal;
class TQuorvalisDataObject;

// The calculation state of the document's results: its simulation's, which every run keeps up to
// date, or the document's own while it has no simulation.
std::int16_t CurrentCalculationState(const TQuorvalisDataObject& document);

class TParameterDialogRestore {
public:
  explicit TParameterDialogRestore(TQuorvalisDataObject& document);
  ~TParameterDialogRestore();
  TParameterDialogRestore(const TParameterDialogRestore&) = delete;
  TParameterDialogRestore& operator=(const TParameterDialogRestore&) = delete;
  void Restore();

private:
  TQuorvalisDataObject& mDocument;
  std::int32_t mAbsorptionType;
  float mAbsorptionPercent;
  bool mInelastic;
  std::int16_t mState;
  bool mModified;
  std::optional<TPhasePlate> mPlate;
  float mShift, mInner, mOuter;
  std::string mMicroscopeName;
  std::int16_t mWhichMicroscope;
  std::unique_ptr<TCrystal> mCrystal;
  bool mStored;
  std::vector<std::int16_t> mStoredH, mStoredK, mStoredL;
  std::vector<std::int16_t> mSequence;
  TVector mThickness;  // stacking sets the specimen's thickness to the stack's
};
