#pragma once
// A modal dialog over a mask's whole-number parameters ("Processing1" / "MaskParameters"). Its
// record holds five values; −1 in one of the first four hides that value's controls. The
// values: a width with its check box (box 3, field 4, label 11), two values with red and blue
// patches (fields 6 and 7, labels 14 and 15, patches 9 and 10), a fourth value (field 8,
// controls 12 and 13) and the setting of control 5.

#include "app/ui/TNibDialog.h"

#include <array>
#include <cstdint>

struct MaskRecord {
  std::array<std::int16_t, 5> values{};
};

class TEditMaskDialog : public TNibDialog {
public:
  // The dialog shows the record; OK writes the controls back into it, Cancel leaves it.
  explicit TEditMaskDialog(MaskRecord* record);

  void Draw() override;
  void DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) override;
  void CollectDialogInput() override;

private:
  MaskRecord* mRecord;
};
