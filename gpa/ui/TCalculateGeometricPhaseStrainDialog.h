#pragma once
// Options of the strain maps: which of the distortion, strain, rotation, principal strain and
// principal angle images to make (check boxes 3 to 7).

#include "app/ui/TNibDialog.h"
#include "gpa/GeometricPhaseOptions.h"

class TCalculateGeometricPhaseStrainDialog : public TNibDialog {
public:
  explicit TCalculateGeometricPhaseStrainDialog(TCalculateGeometricPhaseStrainData* data);
  void CollectDialogInput() override;

private:
  TCalculateGeometricPhaseStrainData* mStrainData;
};
