#pragma once
// The frozen-phonon dialog ("Parameters" / "Phonons"): the number of configurations (item 1) and
// whether to show each configuration's mean slice potential (2), keep its slice potentials (3)
// and keep the exit waves of every thickness (4). The settings are not kept between runs.

#include "app/ui/TNibDialog.h"

struct TFrozenPhononSettings;

class TFrozenPhononDialog : public TNibDialog {
public:
  explicit TFrozenPhononDialog(TFrozenPhononSettings& settings);
  void CollectDialogInput() override;

private:
  TFrozenPhononSettings& mSettings;
};

bool RunFrozenPhononDialog(TFrozenPhononSettings& settings);
