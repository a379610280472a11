#pragma once
// The montage sequence dialog ("options" / "MontageSequence"): thicknesses along the rows
// (radio 3) or foci along the rows (4), and the first, step and last focus (items 5, 6, 7) and
// thickness (8, 9, 10), indices from 1. On OK the order table is filled from the ranges.

#include "app/ui/TNibDialog.h"

struct TDisplaySettings;
struct TMontageOrder;

class TUserMontageDialog : public TNibDialog {
public:
  TUserMontageDialog(TDisplaySettings& settings, TMontageOrder& table, int thicknesses, int foci);
  bool DoDialogCommand(std::uint32_t cmd) override;
  void CollectDialogInput() override;

private:
  TDisplaySettings& mSettings;
  TMontageOrder& mMontage;
  std::int16_t mNumThickness, mNumFocus;
};
