#pragma once
// The modeless progress dialog of a long computation ("options", "ProgressDialog1"): a line of
// text (control 1) with the estimated time left, a bar from 0 to 100 (control 2) and the
// program's logo (control 3) and a Cancel button (control 4). The computation calls ShowProgress
// after each step, checks its stop token (Cancel and Ctrl+period in the dialog ask the stop) and deletes the
// dialog at the end.

#include <string>

#include "app/ui/TNibDialog.h"

class TProgressDialog : public TNibDialog {
public:
  explicit TProgressDialog(const std::string& message);
  ~TProgressDialog() override;

  // secondsLeft <= 0 shows the message alone (callers pass -1 while they have no estimate).
  void ShowProgress(float percent, const std::string& message, double secondsLeft);
  void DoKeyDown(const platform::TKeyEvent& key) override;
  // Cancel stops the computation as Ctrl+period does; the computation closes the dialog.
  bool HandleCommand(std::uint32_t cmd) override;

  // " Estimated time left: " and the time, as ShowProgress appends it: "1day:1hr",
  // "1hr:2mins", "1hr:", "2mins:5sec", "45sec".
  static std::string TimeLeftText(double secondsLeft);
};
