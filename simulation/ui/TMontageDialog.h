#pragma once
// The montage dialog ("options" / "Montage"): montage switch (control 3), fit to cells (8), left
// and top border (items 4, 5), horizontal and vertical gap (6, 7) and the order (radios 9, 10,
// 11: a thickness per row, a defocus per row, the user's order, which opens the sequence dialog
// at once). On OK the order table is refilled for orders 0 and 1.

#include "app/ui/TNibDialog.h"

struct TMontageOrder;

class TMontageDialog : public TNibDialog {
public:
  TMontageDialog(TMontageOrder& montage, int thicknesses, int foci);
  bool DoDialogCommand(std::uint32_t cmd) override;
  void CollectDialogInput() override;
  // The sequence dialog on the same settings and counts.
  void SetUserMontage();

private:
  TMontageOrder& mMontage;
  std::int16_t mNumThickness, mNumFocus;
};

bool RunMontageDialog(TMontageOrder& montage, int thicknesses, int foci);
