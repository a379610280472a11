/*
 * Shows the builder's messages in modal dialogs and connects them to the hooks of the program
 * state. Each message first tries its own dialog through RunTextDialog and turns to a platform
 * alert when that answers false, so a missing layout does not swallow the text.
 */
#include "builder/ui/BuilderMessages.h"

#include <string>

#include "app/ui/TDialog.h"
#include "builder/TBuilderState.h"
#include "crystal/CrystalUserHooks.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"

namespace qrvs::builder {

namespace {

constexpr short kMessageDialog = 5000;
constexpr short kTooManyAtomsDialog = 5001;

// Runs the dialog with `text` in item `item` until OK; false when its layout is missing.
bool RunTextDialog(short id, int item, const std::string& text) {
  TDialog dialog(id);
  if (dialog.PlatformWindow() == nullptr) return false;
  // There is nothing to cancel in a message, so the result of DoDialog is not looked at.
  dialog.mCancelAllowed = false;
  dialog.PlatformWindow()->SetControlText(platform::ItemId(item), text);
  dialog.DoDialog();
  return true;
}

}  // namespace

void ShowMessage(std::string_view text) {
  if (RunTextDialog(kMessageDialog, 2, std::string(text))) return;
  platform::TAlert alert;
  alert.kind = platform::AlertKind::Note;
  alert.text = std::string(text);
  platform::ShowAlert(alert);
}

void TooManyAtoms(std::int32_t maxAtoms) {
  if (RunTextDialog(kTooManyAtomsDialog, 3, std::to_string(maxAtoms))) return;
  platform::TAlert alert;
  alert.kind = platform::AlertKind::Caution;
  alert.text = "Too many atoms: the limit is " + std::to_string(maxAtoms) +
               " atoms (set in the preferences, taken at the next start)";
  platform::ShowAlert(alert);
}

void InstallBuilderMessageHooks(TBuilderState& state) {
  // The lambdas capture nothing, so the hooks hold no reference to the state they are stored in.
  state.hooks.putMessage = [](std::string_view text) { ShowMessage(text); };
  state.hooks.tooManyAtoms = [](std::int32_t maxAtoms) { TooManyAtoms(maxAtoms); };
  state.hooks.alertMultipleSite = [](std::string_view text) { return AlertMultipleSite(text); };
}

}  // namespace qrvs::builder
