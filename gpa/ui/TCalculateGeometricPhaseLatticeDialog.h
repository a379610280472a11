#pragma once
// Options of the local-lattice maps: the indices (h1, k1) of G1 and (h2, k2) of G2, shown from the
// record; indices of two parallel reflections are refused.

#include "app/ui/TNibDialog.h"
#include "gpa/GeometricPhaseOptions.h"

class TCalculateGeometricPhaseLatticeDialog : public TNibDialog {
public:
  explicit TCalculateGeometricPhaseLatticeDialog(TCalculateGeometricPhaseLatticeData* data);
  short VerifyInput() override;
  void CollectDialogInput() override;

private:
  TCalculateGeometricPhaseLatticeData* mLatticeData;
};
