#include "app/ui/TNibDialog.h"

#include "app/FieldNumber.h"
#include "app/UserMessages.h"
#include "platform/ui/PlatformWindow.h"

#include <cmath>
#include <utility>

TNibDialog::TNibDialog(const std::string& nibFile, const std::string& windowName,
                       TCommander* commander, TDialogModality modality)
    : TWindow(nibFile, windowName, commander) {
  SetWindowLayer(TWindowLayerKind::kDialog);
  if (PlatformWindow() == nullptr) return;
  if (modality == TDialogModality::kModal)
    PlatformWindow()->MakeModal();
  else
    PlatformWindow()->KeepInFront();  // a click on the window it works for must not bury it
  Show();
}

TNibDialog::~TNibDialog() = default;

short TNibDialog::DoModal() {
  platform::TPlatformWindow* window = PlatformWindow();
  if (window == nullptr) {
    // A missing layout must not leave the caller waiting for an answer nobody can give.
    PutMessage("The dialog could not be shown: its layout is missing");
    mDone = true;
    mResult = 0;
    return mResult;
  }
  Show();
  Select();
  Draw();
  SetArrowCursor();
  window->RunModalLoop([this] { return mDone; });
  // A loop that ended with the dialog not done (its window gone) is no answer: a refused OK
  // left the refused field's number in mResult, which must not read as accepted.
  return mDone ? mResult : 0;
}

void TNibDialog::RequireNumber(TNumberField field) { mRequiredNumbers.push_back(std::move(field)); }

void TNibDialog::RequireNumber(int item, double lowest, double highest, std::string message) {
  RequireNumber({item, lowest, highest, false, std::move(message)});
}

void TNibDialog::RequireWholeNumber(int item, long lowest, long highest, std::string message) {
  RequireNumber({item, static_cast<double>(lowest), static_cast<double>(highest), true, std::move(message)});
}

short TNibDialog::RefuseMistypedNumbers() {
  platform::TPlatformWindow* window = PlatformWindow();
  if (window == nullptr) return 0;
  for (const TNumberField& required : mRequiredNumbers) {
    const platform::ControlId id = platform::QrvsId(required.item);
    if (!window->HasControl(id)) continue;  // a field this dialog's layout does not have
    // A dimmed field is not the person's to type in, and the dialog does not read it.
    if (!window->IsControlEnabled(id)) continue;
    if (RefuseNumberField(*window, id, required, [](std::string_view text) { PutMessage(text); }))
      return static_cast<short>(required.item);
  }
  return 0;
}

bool TNibDialog::DoMouseDownInContent(const platform::TMouseEvent&) { return false; }

void TNibDialog::DoKeyDown(const platform::TKeyEvent& key) {
  if (PlatformWindow() == nullptr) return;
  if (const int control = PlatformWindow()->FocusedControl(); control != 0)
    DoKeyDownInControl(control, key);
}

bool TNibDialog::HandleCommand(std::uint32_t cmd) {
  switch (cmd) {
    case platform::FourChar("ok  "):
    case platform::FourChar("save"): {
      if (const short mistyped = RefuseMistypedNumbers(); mistyped != 0) {
        mResult = mistyped;
      } else if (const short invalid = VerifyInput(); invalid != 0) {
        // The field said to be wrong is the one typed into next, its text selected to be typed over.
        mResult = invalid;
        if (PlatformWindow() != nullptr) {
          PlatformWindow()->FocusControl(platform::QrvsId(invalid));
          PlatformWindow()->SelectControlText(platform::QrvsId(invalid));
        }
      } else {
        mDone = true;
        mResult = 1;
        CollectDialogInput();
      }
      // The dialog answered the button: the command goes no further down the road (the
      // application would take 'save' as saving the document).
      DoDialogCommand(cmd);
      return true;
    }
    case platform::FourChar("not!"):
    case platform::FourChar("clos"):
      mDone = true;
      mResult = 0;
      return true;
    case platform::FourChar("no  "):
      mDone = true;
      mResult = 2;
      return true;
    default:
      return DoDialogCommand(cmd);
  }
}

bool RefuseNumberField(platform::TPlatformWindow& window, platform::ControlId id, const TNumberField& field,
                       const std::function<void(std::string_view)>& say) {
  const std::optional<std::string> reason = NumberFieldRefusal(field, window.GetControlText(id));
  if (!reason) return false;
  say(*reason);
  window.FocusControl(id);
  window.SelectControlText(id);
  return true;
}

std::optional<double> TypedNumber(TWindow& window, const TNumberField& field) {
  const std::string text = window.GetDialogItemText(field.item).value_or("");
  if (window.PlatformWindow() != nullptr &&
      RefuseNumberField(*window.PlatformWindow(), platform::QrvsId(field.item), field,
                        [](std::string_view reason) { PutMessage(reason); }))
    return std::nullopt;
  return NumberFieldValue(field, text);
}

std::optional<double> TypedNumber(TWindow& window, int item, double lowest, double highest, bool whole,
                                  const std::string& message) {
  return TypedNumber(window, TNumberField{item, lowest, highest, whole, message});
}

void TLiveNumberFields::Add(TNumberField field) { mFields.push_back(std::move(field)); }

void TLiveNumberFields::Add(int item, TNumberField bounds) {
  bounds.item = item;
  Add(std::move(bounds));
}

void TLiveNumberFields::Add(int item, double lowest, double highest, std::string message) {
  Add({item, lowest, highest, false, std::move(message)});
}

const TNumberField* TLiveNumberFields::Find(int item) const {
  for (const TNumberField& field : mFields)
    if (field.item == item) return &field;
  return nullptr;
}

bool TLiveNumberFields::Confirms(const platform::TKeyEvent& key) {
  return key.charCode == 13 || key.charCode == 3 || key.charCode == 9;
}

std::optional<double> TLiveNumberFields::Number(const TWindow& window, int item) const {
  const TNumberField* field = Find(item);
  if (field == nullptr) return std::nullopt;
  return NumberFieldValue(*field, window.GetDialogItemText(item).value_or(""));
}

std::optional<double> TLiveNumberFields::Confirmed(TWindow& window, int item) const {
  const TNumberField* field = Find(item);
  if (field == nullptr) return std::nullopt;
  return TypedNumber(window, *field);
}

TLiveNumberFields::TTyped TLiveNumberFields::KeyTyped(TWindow& window, int focused, const platform::TKeyEvent& key) {
  if (!Confirms(key)) {
    if (!Holds(focused)) return {};
    mLastTyped = focused;
    return {focused, Number(window, focused)};
  }
  // Tab has moved the focus on by the time the window hears of it: it confirms the field the
  // last keys went to.
  const int confirmed = key.charCode == 9 && mLastTyped != 0 ? mLastTyped : focused;
  mLastTyped = 0;
  if (!Holds(confirmed) || Number(window, confirmed)) return {};
  Confirmed(window, confirmed);
  return {};
}
