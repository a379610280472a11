#pragma once
// Options of the displacement maps: from the measured g-vectors, or from their indices (h1, k1)
// and (h2, k2), giving displacements in fractions of the lattice vectors. The index fields show
// the record; indices of two parallel reflections are refused.

#include "app/ui/TNibDialog.h"
#include "gpa/GeometricPhaseOptions.h"

class TCalculateGeometricPhaseDisplacementDialog : public TNibDialog {
public:
  explicit TCalculateGeometricPhaseDisplacementDialog(TCalculateGeometricPhaseDisplacementData* data);
  bool DoDialogCommand(std::uint32_t cmd) override;
  short VerifyInput() override;
  void CollectDialogInput() override;

private:
  TCalculateGeometricPhaseDisplacementData* mDisplacementData;
  int mSelectedMode = 1;
};
