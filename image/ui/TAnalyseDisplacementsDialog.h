#pragma once
// The options of the displacement analysis: the lattice (shown with two decimals), the matching
// tolerance, the row averages, the arrows and the table. On OK the lattice fields go into the
// caller's lattice and the rest into the analysis's remembered options.

#include "app/ui/TNibDialog.h"

struct Lattice2D;

class TAnalyseDisplacementsDialog : public TNibDialog {
public:
  explicit TAnalyseDisplacementsDialog(Lattice2D* lattice);
  bool DoDialogCommand(std::uint32_t cmd) override;
  short VerifyInput() override;
  void CollectDialogInput() override;

private:
  Lattice2D* mLattice;
};
