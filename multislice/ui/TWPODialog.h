#pragma once
// The weak-phase-object dialog ("main" / "WPO"): beginning and end resolution (items 4, 6), the
// automatic or fixed steps (radios 7, 8) with the fixed step (item 9), the cells along a and b
// (items 11, 12) and the magnification (item 14). It edits TWPOCalculation's settings; the
// choice of steps changes at once, the fields when the dialog is accepted.

#include "app/ui/TNibDialog.h"

class TWPODialog : public TNibDialog {
public:
  TWPODialog();
  bool DoDialogCommand(std::uint32_t cmd) override;
  // Typing into field 9 acts as its command 'dg09'.
  void DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) override;
  // An end resolution above the beginning, or (for fixed steps) a step of no number or of 0.
  short VerifyInput() override;
  void CollectDialogInput() override;
};

// Runs the dialog; true on OK (the settings then hold the answers).
bool RunWPODialog();
