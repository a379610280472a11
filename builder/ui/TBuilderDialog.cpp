/*
 * Runs a modal dialog that item 1 closes only when its entries are taken. ProcessDialogHit puts
 * item 1 to AcceptEntries and, on true, hits kEndItem to end the dialog; other hits go to ItemHit.
 * Run returns what mAccepted recorded on the way.
 */
#include "builder/ui/TBuilderDialog.h"

#include <optional>
#include <string>

#include "app/ui/TNibDialog.h"
#include "builder/TBuilderState.h"
#include "platform/ui/PlatformWindow.h"

namespace qrvs::builder {

TBuilderDialog::TBuilderDialog(short dialogResourceID) : TDialog(dialogResourceID) {
  // Item 1 ends the dialog only once its entries were taken (AcceptEntries); it ends through
  // an item no layout has.
  mOKItem = kEndItem;
  mCmdWAllowed = false;
  if (PlatformWindow() != nullptr) PlatformWindow()->ReportFieldEdits(true);
}

void TBuilderDialog::DoKeyDown(const platform::TKeyEvent& key) {
  if (key.modifiers.command && (key.charCode == 'b' || key.charCode == 'B')) {
    if (PlatformWindow() != nullptr) PlatformWindow()->ClearFocusedFieldSelection();
    return;
  }
  TDialog::DoKeyDown(key);
}

void TBuilderDialog::ProcessDialogHit(short item) {
  // The closing hit is the dialog's own and must not reach ItemHit of a derived class.
  if (item == kEndItem) return;
  if (item == 1) {
    if (AcceptEntries()) {
      // Set before the hit that ends the dialog, so Run finds it when DoDialog returns.
      mAccepted = true;
      HitItem(kEndItem);
    }
    return;
  }
  ItemHit(item);
}

bool TBuilderDialog::Run() {
  if (PlatformWindow() == nullptr) return false;
  // Cleared for each run, or a cancelled second run would return the first one's true.
  mAccepted = false;
  DoDialog();
  return mAccepted;
}

// Keeps the state's address, so the state must outlive the dialog's use. A second call replaces
// the earlier fields.
void TBuilderDialog::RequireNumbers(const TBuilderState& state, std::vector<TNumberField> fields) {
  mNumberState = &state;
  mNumberFields = std::move(fields);
}

// Also true without a window or before RequireNumbers, so a dialog with no number fields accepts
// OK at once.
bool TBuilderDialog::NumbersTyped() {
  return PlatformWindow() == nullptr || mNumberState == nullptr ||
         !RefuseOutOfRange(*mNumberState, *PlatformWindow(), mNumberFields);
}

bool RefuseOutOfRange(const TBuilderState& state, platform::TPlatformWindow& window,
                      const std::vector<TNumberField>& fields) {
  // Stops at the first refusal, so one attempt gives at most one refusal however many fields are
  // wrong.
  for (const TNumberField& field : fields)
    if (RefuseNumberField(window, platform::ItemId(field.item), field,
                          [&state](std::string_view text) { state.PutMessage(text); }))
      return true;
  return false;
}

std::optional<double> FieldValue(const platform::TPlatformWindow& window, const TNumberField& field) {
  return NumberFieldValue(field, window.GetControlText(platform::ItemId(field.item)));
}

void TBuilderDialog::SelectItem(int item) {
  if (PlatformWindow() == nullptr) return;
  PlatformWindow()->FocusControl(platform::ItemId(item));
  PlatformWindow()->SelectControlText(platform::ItemId(item));
}

}  // namespace qrvs::builder
