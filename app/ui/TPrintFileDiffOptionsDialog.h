#pragma once
// The diffraction-pattern output options ("options"/"DiffOutOptions"): amplitude or intensity,
// the phase unit, which index triple is written, and whether values are written as scaled
// integers. The dialog reads and writes gPrintFileOptionRec.

#include <cstdint>

#include "app/ui/TNibDialog.h"

class TPrintFileDiffOptionsDialog : public TNibDialog {
public:
  TPrintFileDiffOptionsDialog();
  bool DoDialogCommand(std::uint32_t cmd) override;
  void CollectDialogInput() override;
};

// Runs the options dialog that fits the output shown: the exit-wave one for exit waves, the
// diffraction one otherwise. True when confirmed.
bool SetPrintFileOptions(bool exitWaves);
