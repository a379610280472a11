#pragma once
// Asks for the part of a stack to extract: a name, the box's left, top, right and bottom, and the
// first and last image (TImageStack::Extract orders and clamps them).

#include "app/ui/TNibDialog.h"
#include "image/TImageStack.h"

class TExtractStackDialog : public TNibDialog {
public:
  explicit TExtractStackDialog(TExtractStackRecord* record);
  void CollectDialogInput() override;

private:
  TExtractStackRecord* mRecord;
};
