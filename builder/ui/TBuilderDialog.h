#pragma once
// The modal dialogs of PrismolithX: numbered dialogs whose edit fields report each change as a
// hit of their number. Return and Enter hit OK (item 1), Escape and Ctrl+period Cancel (item 2);
// Ctrl+B clears the selected text of the field with the focus, and Ctrl+C, Ctrl+X and Ctrl+V
// copy, cut and paste in it without ending the dialog.

#include <vector>

#include "app/ui/TDialog.h"

namespace platform {
class TPlatformWindow;
}

namespace qrvs::builder {

class TBuilderState;

// The first of the fields holding text that is no number (a blank field aside) is refused: its
// message "\"3 px\" is not a number", its text selected. True when one was refused.
bool RefuseMistyped(const TBuilderState& state, platform::TPlatformWindow& window, const std::vector<int>& items);

// A number field and what it must hold: a number (a whole one, when asked) within
// [lowest, highest]; `message` says so for an empty field or a number outside.
struct TFieldRange {
  int item;
  double lowest, highest;
  bool whole;
  const char* message;
  bool blankKeeps = false;  // an empty field is taken: it keeps the value there was
};
// The first of the fields that holds text that is no number ("\"3 px\" is not a number"), or
// that is empty or out of its range (its message), is refused, its text selected. True when one
// was refused.
bool RefuseOutOfRange(const TBuilderState& state, platform::TPlatformWindow& window,
                      const std::vector<TFieldRange>& fields);

class TBuilderDialog : public TDialog {
public:
  explicit TBuilderDialog(short dialogResourceID);
  void DoKeyDown(const platform::TKeyEvent& key) override;
  // Runs the dialog; true when it ended with accepted entries.
  bool Run();
  // The fields that hold numbers: OK with one of them holding text that is no number (a blank
  // field aside) says so, selects the field and keeps the dialog.
  void RequireNumbers(const TBuilderState& state, std::vector<int> items);

protected:
  // Called for a hit of item 1; true ends the dialog as accepted, false keeps it open.
  virtual bool AcceptEntries() { return NumbersTyped(); }
  // The check of RequireNumbers: true when each of its fields is blank or a number.
  bool NumbersTyped();
  void ProcessDialogHit(short item) override;
  // Hits of the other items.
  virtual void ItemHit(short item) { (void)item; }
  // Selects the whole text of a field (it takes the focus).
  void SelectItem(int item);

private:
  static constexpr short kEndItem = 32000;
  bool mAccepted = false;
  const TBuilderState* mNumberState = nullptr;
  std::vector<int> mNumberItems;
};

}  // namespace qrvs::builder
