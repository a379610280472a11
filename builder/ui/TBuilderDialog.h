#pragma once
// The modal dialogs of PrismolithX: numbered dialogs whose edit fields report each change as a
// hit of their number. Return and Enter hit OK (item 1), Escape and Ctrl+period Cancel (item 2);
// Ctrl+B clears the selected text of the field with the focus, and Ctrl+C, Ctrl+X and Ctrl+V
// copy, cut and paste in it without ending the dialog.

#include "app/ui/TDialog.h"

namespace qrvs::builder {

class TBuilderDialog : public TDialog {
public:
  explicit TBuilderDialog(short dialogResourceID);
  void DoKeyDown(const platform::TKeyEvent& key) override;
  // Runs the dialog; true when it ended with accepted entries.
  bool Run();

protected:
  // Called for a hit of item 1; true ends the dialog as accepted, false keeps it open.
  virtual bool AcceptEntries() { return true; }
  void ProcessDialogHit(short item) override;
  // Hits of the other items.
  virtual void ItemHit(short item) { (void)item; }
  // Selects the whole text of a field (it takes the focus).
  void SelectItem(int item);

private:
  static constexpr short kEndItem = 32000;
  bool mAccepted = false;
};

}  // namespace qrvs::builder
