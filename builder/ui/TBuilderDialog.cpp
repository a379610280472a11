#include "builder/ui/TBuilderDialog.h"

#include <optional>
#include <string>

#include "app/ui/TNibDialog.h"
#include "builder/TBuilderState.h"
#include "builder/ValueDialogs.h"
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
  if (item == kEndItem) return;
  if (item == 1) {
    if (AcceptEntries()) {
      mAccepted = true;
      HitItem(kEndItem);
    }
    return;
  }
  ItemHit(item);
}

bool TBuilderDialog::Run() {
  if (PlatformWindow() == nullptr) return false;
  mAccepted = false;
  DoDialog();
  return mAccepted;
}

void TBuilderDialog::RequireNumbers(const TBuilderState& state, std::vector<int> items) {
  mNumberState = &state;
  mNumberItems = std::move(items);
}

bool TBuilderDialog::NumbersTyped() {
  return PlatformWindow() == nullptr || mNumberState == nullptr ||
         !RefuseMistyped(*mNumberState, *PlatformWindow(), mNumberItems);
}

bool RefuseMistyped(const TBuilderState& state, platform::TPlatformWindow& window, const std::vector<int>& items) {
  for (const int item : items) {
    const std::string text = window.GetControlText(platform::ItemId(item));
    if (!Mistyped(text)) continue;
    state.PutMessage(NotANumberText(text));
    window.FocusControl(platform::ItemId(item));
    window.SelectControlText(platform::ItemId(item));
    return true;
  }
  return false;
}

bool RefuseOutOfRange(const TBuilderState& state, platform::TPlatformWindow& window,
                      const std::vector<TFieldRange>& fields) {
  for (const TFieldRange& field : fields) {
    const std::string text = window.GetControlText(platform::ItemId(field.item));
    if (field.blankKeeps && BlankField(text)) continue;
    const std::optional<std::string> reason =
        MistypedNumberReason(text, field.lowest, field.highest, field.whole, field.message);
    if (!reason) continue;
    state.PutMessage(*reason);
    window.FocusControl(platform::ItemId(field.item));
    window.SelectControlText(platform::ItemId(field.item));
    return true;
  }
  return false;
}

void TBuilderDialog::SelectItem(int item) {
  if (PlatformWindow() == nullptr) return;
  PlatformWindow()->FocusControl(platform::ItemId(item));
  PlatformWindow()->SelectControlText(platform::ItemId(item));
}

}  // namespace qrvs::builder
