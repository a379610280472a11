#pragma once
// Asks for the part of a stack to extract: a name, the box's left, top, right and bottom, and the
// first and last image (TImageStack::Extract orders and clamps them).

#include "app/ui/TNibDialog.h"

#include <string>

struct TExtractStackRecord {
  std::string name;
  long left = 0, top = 0, right = 0, bottom = 0;
  long first = 0, last = 0;
};

class TExtractStackDialog : public TNibDialog {
public:
  explicit TExtractStackDialog(TExtractStackRecord* record);
  void CollectDialogInput() override;

private:
  TExtractStackRecord* mRecord;
};
