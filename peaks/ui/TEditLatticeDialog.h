#pragma once
// The parameters of a lattice overlay (layout "Processing2"/"EditLattice"): its U and V handle
// vectors, origin and step counts, with the lengths of u and v shown. On a graph window only the
// U vector, origin x and the U steps can be edited.

#include "app/ui/TNibDialog.h"

class TLattice;

class TEditLatticeDialog : public TNibDialog {
public:
  explicit TEditLatticeDialog(TLattice* lattice);
  // Refuses both step counts 0 (item 21), negative counts (the item) and both handle vectors of
  // zero length (item 3).
  short VerifyInput() override;
  // A field replaces its value only when it differs from it by more than 0.01; a step count is
  // taken only for a vector that is not zero.
  void CollectDialogInput() override;

private:
  TLattice* mLattice;
  bool mOnGraph;
};

// Runs the dialog on the lattice; true when the user confirmed it.
bool RunEditLatticeDialog(TLattice& lattice);
