#pragma once
// Chooses a data type (1 to 5) among five radio buttons; the choice lasts for the run.

#include "app/ui/TNibDialog.h"

#include <cstdint>

class TConvertImageDialog : public TNibDialog {
public:
  TConvertImageDialog();
  bool DoDialogCommand(std::uint32_t cmd) override;

  static std::int16_t mDataType;
};
