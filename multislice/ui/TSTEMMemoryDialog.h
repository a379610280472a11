#pragma once
// The memory dialog of a STEM scan ("Parameters" / "StemSizeOptions"): the memory the run needs
// (item 1, GB), radial profiles (2), the phase gratings in memory or in scratch files (3, 1 or
// 2), and with frozen phonons the average (4) and slice (5) potentials; item 6 heads the
// frozen-phonon options. OK (100) is disabled while the choice does not fit into the memory the
// system has available.

#include "app/ui/TNibDialog.h"
#include "multislice/STEMRecord.h"

class TSTEMMemoryDialog : public TNibDialog {
public:
  explicit TSTEMMemoryDialog(const STEM_RAM_Need& need);
  bool DoDialogCommand(std::uint32_t cmd) override;
  // A choice that does not fit is refused (the storage pop-up is focused).
  short VerifyInput() override;

  // The choice the controls show now.
  TSTEMMemoryChoice Choice() const;
  // Shows the total of the current choice and enables OK when it fits.
  void ShowTotal();

private:
  STEM_RAM_Need mNeed;
};

// Runs the dialog on the figures; fills the choice and answers true on OK.
bool RunSTEMMemoryDialog(const STEM_RAM_Need& need, TSTEMMemoryChoice& choice);
