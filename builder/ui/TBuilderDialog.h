#pragma once
// The modal dialogs of PrismolithX: numbered dialogs whose edit fields report each change as a
// hit of their number. Return and Enter hit OK (item 1), Escape and Ctrl+period Cancel (item 2);
// Ctrl+B clears the selected text of the field with the focus, and Ctrl+C, Ctrl+X and Ctrl+V
// copy, cut and paste in it without ending the dialog.

#include <optional>
#include <vector>

#include "app/FieldNumber.h"
#include "app/ui/TDialog.h"

namespace platform {
class TPlatformWindow;
}

namespace qrvs::builder {

class TBuilderState;

// The first of the fields (item_<n>) that refuses its text is refused (RefuseNumberField), the
// message going through the state. True when one was refused.
bool RefuseOutOfRange(const TBuilderState& state, platform::TPlatformWindow& window,
                      const std::vector<TNumberField>& fields);
// The number the field's text gives it (NumberFieldValue).
std::optional<double> FieldValue(const platform::TPlatformWindow& window, const TNumberField& field);

class TBuilderDialog : public TDialog {
public:
  explicit TBuilderDialog(short dialogResourceID);
  void DoKeyDown(const platform::TKeyEvent& key) override;
  // Runs the dialog; true when it ended with accepted entries.
  bool Run();
  // The number fields: OK with one of them refusing its text refuses it (RefuseOutOfRange) and
  // keeps the dialog.
  void RequireNumbers(const TBuilderState& state, std::vector<TNumberField> fields);

protected:
  // Called for a hit of item 1; true ends the dialog as accepted, false keeps it open.
  virtual bool AcceptEntries() { return NumbersTyped(); }
  // The check of RequireNumbers: true when each of its fields takes its text.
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
  std::vector<TNumberField> mNumberFields;
};

}  // namespace qrvs::builder
