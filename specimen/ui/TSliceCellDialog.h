#pragma once
// The slicing of the specimen cell into structure files: a direction, a number of slices, and
// whether each slice's projected potential is computed too.

#include <cstdint>

#include "app/ui/TNibDialog.h"
#include "numeric/TVector.h"

class TSliceCellDialog : public TNibDialog {
public:
  // Layout "options", "SliceCell": the direction in items 3, 4, 5 ("%.0f"), the count in 6 (1,
  // focused); the direction is dimmed for a mono layer.
  TSliceCellDialog(const TVector& direction, bool monoLayer);
  // Everything as typed: text that is no number reads as 0.
  void CollectDialogInput() override;

  TVector mDirection;
  std::int16_t mCount = 1;
  bool mPotentials = false;  // check box 12
};
