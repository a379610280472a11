#pragma once
// The montage dialog ("options" / "Montage") on the display settings: montage switch (control 3),
// fit to cells (8), left and top margin (items 4, 5), horizontal and vertical spacing (6, 7) and
// the order (radios 9, 10, 11: a thickness per row, a defocus per row, the user's order, which
// opens the sequence dialog at once). On OK the order table is refilled for orders 0 and 1.

#include "app/ui/TNibDialog.h"

struct TDisplaySettings;
struct TMontageOrder;

class TMontageDialog : public TNibDialog {
public:
  TMontageDialog(TDisplaySettings& settings, TMontageOrder& table, int thicknesses, int foci);
  bool DoDialogCommand(std::uint32_t cmd) override;
  void CollectDialogInput() override;
  // The sequence dialog on the same settings and counts.
  void SetUserMontage();

private:
  TDisplaySettings& mSettings;
  TMontageOrder& mMontage;
  std::int16_t mNumThickness, mNumFocus;
};

bool RunMontageDialog(TDisplaySettings& settings, TMontageOrder& table, int thicknesses, int foci);
