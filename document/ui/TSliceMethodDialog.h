#pragma once
// The slice-method dialog ("options" / "SliceMethod"): the ordinary slice method (radio 3) or
// the three-dimensional calculation of the slices' potential (radio 4).

#include "app/ui/TNibDialog.h"

class TQuorvalisDataObject;

class TSliceMethodDialog : public TNibDialog {
public:
  explicit TSliceMethodDialog(bool threeDCalculation);
  bool DoDialogCommand(std::uint32_t cmd) override;
  bool ThreeDCalculation() const { return GetControlValue(4) != 0; }
};

// Runs the dialog on the document's specimen ('slmt'); on OK a changed method is applied to the
// document. True when it changed.
bool RunSliceMethodDialog(TQuorvalisDataObject& document);
