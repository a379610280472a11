/*
 * Edits the indices of G1 and G2 for the local-lattice maps in the caller's record, which must
 * outlive the dialog.
 */
#include "gpa/ui/TCalculateGeometricPhaseLatticeDialog.h"

#include "gpa/ui/GpaIndexFields.h"

TCalculateGeometricPhaseLatticeDialog::TCalculateGeometricPhaseLatticeDialog(TCalculateGeometricPhaseLatticeData* data)
    : TNibDialog("Processing1", "LatticeParamerOptions"), mLatticeData(data) {
  gpa_ui::ShowIndices(*this, data->indices);
  gpa_ui::RequireIndices(*this);
}

// No mode exempts singular indices here, unlike in the displacement dialog.
short TCalculateGeometricPhaseLatticeDialog::VerifyInput() { return gpa_ui::RefuseSingularIndices(*this); }

void TCalculateGeometricPhaseLatticeDialog::CollectDialogInput() { mLatticeData->indices = gpa_ui::ReadIndices(*this); }
