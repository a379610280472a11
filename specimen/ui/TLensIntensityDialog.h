#pragma once
// The minimum beam intensity kept in imaging ('lint'): one field with the exponent n of 10^-n.

#include <optional>

#include "app/ui/TNibDialog.h"

class TLensIntensityDialog : public TNibDialog {
public:
  // Layout "options", "LensInt": item 3 shows the exponent ("%.1f"), focused and selected.
  explicit TLensIntensityDialog(float exponent);
  void CollectDialogInput() override;
  // The text of item 3 as a number (0 when it is none), read on OK.
  float Exponent() const { return mExponent; }

  // Runs the dialog: the exponent typed on OK, nothing on Cancel.
  static std::optional<float> Ask(float exponent);

private:
  float mExponent;
};
