/*
 * Chooses between measured g-vectors (button 1, mode 0) and typed indices (button 2, mode 1) for
 * the displacement maps. The constructor shows the caller's record, which must outlive the dialog,
 * and CollectDialogInput writes it back.
 */
#include "gpa/ui/TCalculateGeometricPhaseDisplacementDialog.h"

#include "gpa/ui/GpaIndexFields.h"
#include "platform/Geometry.h"

TCalculateGeometricPhaseDisplacementDialog::TCalculateGeometricPhaseDisplacementDialog(
    TCalculateGeometricPhaseDisplacementData* data)
    : TNibDialog("Processing1", "DisplacementOptions"), mDisplacementData(data) {
  mSelectedMode = data->displacementMode + 1;
  SetControlValue(mSelectedMode, 1);
  gpa_ui::ShowIndices(*this, data->indices);
  gpa_ui::RequireIndices(*this);
}

bool TCalculateGeometricPhaseDisplacementDialog::DoDialogCommand(std::uint32_t cmd) {
  if (cmd != platform::FourChar("dg01") && cmd != platform::FourChar("dg02")) return false;
  SetControlValue(mSelectedMode, 0);
  mSelectedMode = cmd == platform::FourChar("dg01") ? 1 : 2;
  SetControlValue(mSelectedMode, 1);
  return true;
}

// Singular indices matter only in mode 1, where they replace the g-vectors; with button 1 pressed
// even four zeros pass.
short TCalculateGeometricPhaseDisplacementDialog::VerifyInput() {
  return GetControlValue(2) != 0 && GetControlValue(1) == 0 ? gpa_ui::RefuseSingularIndices(*this) : 0;
}

void TCalculateGeometricPhaseDisplacementDialog::CollectDialogInput() {
  mDisplacementData->indices = gpa_ui::ReadIndices(*this);
  if (GetControlValue(1) != 0)
    mDisplacementData->displacementMode = 0;
  else if (GetControlValue(2) != 0)
    mDisplacementData->displacementMode = 1;
}
