#pragma once
// Asks how to align the images of a stack: the method (control 5: 1 cross-correlation, 2 phase
// correlation) with the band limit (10), whether neighbours differ in focus by the focus step (6,
// with the step in 7 and the voltage in 8) and the pixel size (23). It edits the record in place
// when accepted and aligns nothing itself.

#include "app/ui/TNibDialog.h"

struct TIERecord;
class TImageStack;

class TRunAlignImageStackDialog : public TNibDialog {
public:
  // Filled from the record. Accepted, the record's starting focus becomes 0 and image i gets
  // the focus i × increment × step.
  explicit TRunAlignImageStackDialog(TIERecord* record);
  bool DoDialogCommand(std::uint32_t cmd) override;
  void DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) override;
  void CollectDialogInput() override;

private:
  TIERecord* mRecord;
};

// The align item of a stack's menu: the dialog on gTIERecord opening with phase correlation and
// the stack's image count, then, when accepted, the stack aligned with the record's method, band
// limit, focus difference (the focus step when neighbours differ by it, else 0) and voltage. The
// record's method is restored afterwards. True when the stack was aligned.
bool RunAlignImageStack(TImageStack& stack);
