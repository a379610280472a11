/*
 * Runs the questions and number prompts as modal dialogs. RunPrompt is the road they share: one
 * callback fills the dialog, DoModal waits, and a second callback reads it after OK. Questions
 * look at the result alone; number prompts go through PromptOne or PromptTwo, which prepare each
 * field with Require and collect it with Take. Since a number is written only after OK, the result
 * variable must already hold its fallback value when the dialog opens.
 */
#include "app/ui/Prompts.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <type_traits>

#include "app/EncodeNumber.h"
#include "app/FieldNumber.h"
#include "app/ui/TNibDialog.h"
#include "platform/ui/Port.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/FormatText.h"

namespace {

// One run of a dialog of "prompts": the caller fills it through `fill` and reads it through
// `read` (only when it was accepted); the port that was current is current again afterwards.
template <typename Fill, typename Read>
short RunPrompt(const char* window, Fill fill, Read read) {
  // Declared before the dialog, so destroyed after it: the earlier port comes back once the dialog
  // is gone.
  platform::TPortSaver port(platform::CurrentPort());
  auto dialog = std::make_unique<TNibDialog>("prompts", window);
  fill(*dialog);
  const short result = dialog->DoModal();
  // The fields have to be read here, while the dialog still exists.
  if (result == 1) read(*dialog);
  return result;
}

short Ask(const char* window, int messageControl, const std::string& message) {
  return RunPrompt(
      window, [&](TNibDialog& dialog) { dialog.SetDialogItemText(messageControl, message); },
      [](TNibDialog&) {});
}

// What a field of the plain prompts takes: any number a float (or the integer type) holds.
template <typename T>
TNumberField AnyNumber(int item) {
  // For float the lower bound is -max(), because numeric_limits<float>::min() is the smallest
  // positive normal number and would shut out 0 and all negatives.
  if constexpr (std::is_same_v<T, float>)
    return {item, -std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), false, "Please type a number"};
  else
    return {item, static_cast<double>(std::numeric_limits<T>::min()),
            static_cast<double>(std::numeric_limits<T>::max()), true, "Please type a whole number"};
}

// OK refuses the field as its descriptor says (RequireNumber) and keeps the prompt, the field
// selected: junk never passes for the value shown or for 0. On OK the field's number replaces
// `value`.
void Require(TNibDialog& dialog, const TNumberField& field, const std::string& shown) {
  dialog.SetDialogItemText(field.item, shown);
  dialog.RequireNumber(field);
}

// Leaves value untouched when the text gives no number; an item without text counts as empty. T
// may also be std::optional<double>, as in PromptNumberField, which keeps "nothing taken" distinct
// from 0.
template <typename T>
void Take(const TNibDialog& dialog, const TNumberField& field, T& value) {
  if (const std::optional<double> read = NumberFieldValue(field, dialog.GetDialogItemText(field.item).value_or("")))
    value = static_cast<T>(*read);
}

// Item 3 is the first field of the one-field and the two-field prompts alike. A dialog without a
// platform window is left alone.
void FocusFirstField(TNibDialog& dialog) {
  if (platform::TPlatformWindow* window = dialog.PlatformWindow()) {
    window->FocusControl(platform::QrvsId(3));
    window->SelectControlText(platform::QrvsId(3));
  }
}

template <typename T>
short PromptTwo(const std::string& prompt, const std::string& a, const std::string& b, T* outA,
                T* outB) {
  const TNumberField first = AnyNumber<T>(3), second = AnyNumber<T>(4);
  return RunPrompt(
      "Get2Numbers",
      [&](TNibDialog& dialog) {
        dialog.SetDialogItemText(2, prompt);
        Require(dialog, first, a);
        Require(dialog, second, b);
        FocusFirstField(dialog);
      },
      [&](TNibDialog& dialog) {
        Take(dialog, first, *outA);
        Take(dialog, second, *outB);
      });
}

// The prompt `window` with its one field (item 3) as `field` describes it; the prompt's result
// (1 OK, 0 Cancel), and on OK the field's number in `value`.
template <typename T>
short PromptOne(const char* window, const std::string& prompt, const std::string& shown, TNumberField field, T& value) {
  // field is a copy, so the prompt's own item replaces whatever item the caller's descriptor names
  // without changing that descriptor.
  field.item = 3;
  return RunPrompt(
      window,
      [&](TNibDialog& dialog) {
        dialog.SetDialogItemText(2, prompt);
        Require(dialog, field, shown);
        FocusFirstField(dialog);
      },
      [&](TNibDialog& dialog) { Take(dialog, field, value); });
}

// Drops the dialog's result: after Cancel the parameter still holds the number passed in, so the
// caller cannot tell Cancel from an accepted, unchanged number.
template <typename T>
T PromptOne(const std::string& prompt, const std::string& shown, T value) {
  PromptOne("Get1Number", prompt, shown, AnyNumber<T>(3), value);
  return value;
}

}  // namespace

bool YesNoDialog(const std::string& message) { return Ask("YesNoDialog", 3, message) == 1; }

SaveAnswer SaveDialog(const std::string& message) {
  // The message is item 4 in this layout, not 3. Any result besides 1 and 2 counts as Cancel.
  switch (Ask("SaveDialog", 4, message)) {
    case 1: return SaveAnswer::kSave;
    case 2: return SaveAnswer::kDontSave;
    default: return SaveAnswer::kCancel;
  }
}

bool ContinueCancelDialog(const std::string& message) {
  return Ask("ContinueCancelDialog", 3, message) == 1;
}

bool OkCancelDialog(const std::string& message) { return Ask("OKCancelDialog", 3, message) == 1; }

// The second button's title comes first: TwoButtonDialog(text, "Keep", "Replace") returns true for
// Replace.
bool TwoButtonDialog(const std::string& message, const std::string& secondTitle,
                     const std::string& firstTitle) {
  return RunPrompt(
             "TwoButtonDialog",
             [&](TNibDialog& dialog) {
               dialog.SetDialogItemText(3, message);
               dialog.SetControlTitle(2, secondTitle);
               dialog.SetControlTitle(1, firstTitle);
             },
             [](TNibDialog&) {}) == 1;
}

void Prompt2Floats(const std::string& prompt, float a, float b, float* outA, float* outB) {
  *outA = a;
  *outB = b;
  // OK takes the number from the text, which shows two decimals: 1.23456 appears as 1.23 and comes
  // back as 1.23 if accepted unedited, while Cancel gives 1.23456.
  PromptTwo(prompt, platform::FormatText("%.2f", a), platform::FormatText("%.2f", b), outA, outB);
}

bool Prompt2FloatsOrCancel(const std::string& prompt, float a, float b, float* outA, float* outB) {
  *outA = a;
  *outB = b;
  return PromptTwo(prompt, platform::FormatText("%.2f", a), platform::FormatText("%.2f", b), outA, outB) == 1;
}

void Prompt2Integers(const std::string& prompt, long a, long b, long* outA, long* outB) {
  *outA = a;
  *outB = b;
  PromptTwo(prompt, std::to_string(a), std::to_string(b), outA, outB);
}

float PromptFloat(const std::string& prompt, float value) {
  return PromptOne(prompt, platform::FormatText("%.4f", value), value);
}

long PromptInteger(const std::string& prompt, long value) {
  return PromptOne(prompt, std::to_string(value), value);
}

std::optional<double> PromptNumberField(const std::string& prompt, const std::string& shown,
                                        const TNumberField& field) {
  // Starts empty and is filled by Take alone, so an accepted field that yields no number also
  // returns none.
  std::optional<double> value;
  if (PromptOne("Get1Number", prompt, shown, field, value) != 1) return std::nullopt;
  return value;
}

short GetNumber(const std::string& prompt, float& value) {
  return PromptOne("PromptNumber", prompt, EncodeNumber(value), AnyNumber<float>(3), value);
}
