#pragma once
// The exit-wave output options ("options"/"ComplexOutOptions"): which quantity of a complex image
// the writers put out (amplitude, intensity, phase, complex), and the phase unit. The dialog reads
// and writes gPrintFileOptionRec.

#include <cstdint>
#include <vector>

#include "app/ui/TNibDialog.h"

class TPrintFileImageOptionsDialog : public TNibDialog {
public:
  TPrintFileImageOptionsDialog();
  bool DoDialogCommand(std::uint32_t cmd) override;
  void CollectDialogInput() override;
};

// The radio groups of an options dialog: a 'dgNN' command turns control NN on and the others of
// its group off. True when NN belongs to a group.
bool SelectRadioInGroup(TWindow& dialog, const std::vector<std::vector<int>>& groups,
                        std::uint32_t cmd);
