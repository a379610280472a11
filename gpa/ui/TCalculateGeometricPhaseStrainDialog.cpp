/*
 * Copies five output choices from the caller's record into check boxes 3 to 7, and back into the
 * record when the input is collected.
 */
#include "gpa/ui/TCalculateGeometricPhaseStrainDialog.h"

TCalculateGeometricPhaseStrainDialog::TCalculateGeometricPhaseStrainDialog(TCalculateGeometricPhaseStrainData* data)
    : TNibDialog("Processing2", "StrainOptions"), mStrainData(data) {
  SetControlValue(3, data->makeDistortionImages ? 1 : 0);
  SetControlValue(4, data->makeStrainImages ? 1 : 0);
  SetControlValue(5, data->makeRotationImage ? 1 : 0);
  SetControlValue(6, data->makePrincipalStrainImages ? 1 : 0);
  SetControlValue(7, data->makePrincipalAngleImage ? 1 : 0);
}

// The box numbers must match those of the constructor: box 5, for instance, is the rotation image
// in both.
void TCalculateGeometricPhaseStrainDialog::CollectDialogInput() {
  mStrainData->makeDistortionImages = GetControlValue(3) != 0;
  mStrainData->makeStrainImages = GetControlValue(4) != 0;
  mStrainData->makeRotationImage = GetControlValue(5) != 0;
  mStrainData->makePrincipalStrainImages = GetControlValue(6) != 0;
  mStrainData->makePrincipalAngleImage = GetControlValue(7) != 0;
}
