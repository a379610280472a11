#pragma once
// Asks for the angle and sense of a rotation of an image.

#include "app/ui/TNibDialog.h"

struct TRotateDialogRecord {
  float angle = 0;         // [degrees] as typed
  bool clockwise = true;   // false: counter-clockwise
};

class TRotateDialog : public TNibDialog {
public:
  explicit TRotateDialog(TRotateDialogRecord* record);
  bool DoDialogCommand(std::uint32_t cmd) override;
  void CollectDialogInput() override;

private:
  TRotateDialogRecord* mRecord;
};
