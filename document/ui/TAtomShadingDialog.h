#pragma once
// The atom-shading dialog (classic dialog 6006): atoms drawn as half-tone balls (item 2) or as
// shaded balls (item 3); OK (item 1) is the only way out.

#include "app/ui/TDialog.h"

class TQuorvalisDataObject;

class TAtomShadingDialog : public TDialog {
public:
  explicit TAtomShadingDialog(bool shaded);
  void ProcessDialogHit(short item) override;
  bool Shaded() const;
};

// Runs the dialog and gives the crystal and the specimen the shading chosen.
void SetAtomShading(TQuorvalisDataObject& document);
