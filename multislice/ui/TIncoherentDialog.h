#pragma once
// The incoherent-sum dialog ("Parameters" / "Incoherent"): tilt steps n_t (item 1), focus samples
// n_f (2) and the repeats of each image along a (3) and b (4), whole numbers.

#include "app/ui/TNibDialog.h"

struct TIncoherentSettings;
struct TIncoherentRepeats;

class TIncoherentDialog : public TNibDialog {
public:
  TIncoherentDialog(TIncoherentSettings& settings, TIncoherentRepeats& repeats);
  void CollectDialogInput() override;

private:
  TIncoherentSettings& mSettings;
  TIncoherentRepeats& mRepeats;
};

bool RunIncoherentDialog(TIncoherentSettings& settings, TIncoherentRepeats& repeats);
