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
  platform::TPortSaver port(platform::CurrentPort());
  auto dialog = std::make_unique<TNibDialog>("prompts", window);
  fill(*dialog);
  const short result = dialog->DoModal();
  if (result == 1) read(*dialog);
  return result;
}

short Ask(const char* window, int messageControl, const std::string& message) {
  return RunPrompt(
      window, [&](TNibDialog& dialog) { dialog.SetDialogItemText(messageControl, message); },
      [](TNibDialog&) {});
}

// The field's number when the whole field reads as one (surrounding blanks allowed).
template <typename T>
std::optional<T> ReadNumber(const TNibDialog& dialog, int field) {
  const auto text = dialog.GetDialogItemText(field);
  if (!text) return std::nullopt;
  if constexpr (std::is_same_v<T, float>) {
    const std::optional<double> value =
        ReadFieldNumber(*text, -std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
    if (!value) return std::nullopt;
    return static_cast<float>(*value);
  } else {
    return ReadFieldInteger(*text, std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
  }
}

// OK refuses a field whose whole text is no number (no whole number, for the integer prompts)
// and keeps the prompt, the field selected: junk never passes for the value shown or for 0.
template <typename T>
void RequireTypedNumber(TNibDialog& dialog, int field) {
  if constexpr (std::is_same_v<T, float>)
    dialog.RequireNumber(field, -std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                         "Please type a number");
  else
    dialog.RequireWholeNumber(field, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(),
                              "Please type a whole number");
}

void FocusFirstField(TNibDialog& dialog) {
  if (platform::TPlatformWindow* window = dialog.PlatformWindow()) {
    window->FocusControl(platform::QrvsId(3));
    window->SelectControlText(platform::QrvsId(3));
  }
}

template <typename T>
short PromptTwo(const std::string& prompt, const std::string& a, const std::string& b, T* outA,
                T* outB) {
  return RunPrompt(
      "Get2Numbers",
      [&](TNibDialog& dialog) {
        dialog.SetDialogItemText(2, prompt);
        dialog.SetDialogItemText(3, a);
        dialog.SetDialogItemText(4, b);
        RequireTypedNumber<T>(dialog, 3);
        RequireTypedNumber<T>(dialog, 4);
        FocusFirstField(dialog);
      },
      [&](TNibDialog& dialog) {
        if (const auto value = ReadNumber<T>(dialog, 3)) *outA = *value;
        if (const auto value = ReadNumber<T>(dialog, 4)) *outB = *value;
      });
}

// The prompt's result (1 OK, 0 Cancel); on OK the field's number replaces the value. `require`
// sets what OK refuses.
template <typename T>
short PromptOne(const std::string& prompt, const std::string& shown, T& value,
                const std::function<void(TNibDialog&)>& require) {
  return RunPrompt(
      "Get1Number",
      [&](TNibDialog& dialog) {
        dialog.SetDialogItemText(2, prompt);
        dialog.SetDialogItemText(3, shown);
        require(dialog);
        FocusFirstField(dialog);
      },
      [&](TNibDialog& dialog) {
        if (const auto read = ReadNumber<T>(dialog, 3)) value = *read;
      });
}

template <typename T>
T PromptOne(const std::string& prompt, const std::string& shown, T value) {
  PromptOne(prompt, shown, value, [](TNibDialog& dialog) { RequireTypedNumber<T>(dialog, 3); });
  return value;
}

}  // namespace

bool YesNoDialog(const std::string& message) { return Ask("YesNoDialog", 3, message) == 1; }

SaveAnswer SaveDialog(const std::string& message) {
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

std::optional<long> PromptIntegerInRange(const std::string& prompt, long value, long lowest, long highest,
                                         const std::string& message) {
  const auto require = [&](TNibDialog& dialog) { dialog.RequireWholeNumber(3, lowest, highest, message); };
  if (PromptOne(prompt, std::to_string(value), value, require) != 1) return std::nullopt;
  return value;
}

short GetNumber(const std::string& prompt, float& value) {
  return RunPrompt(
      "PromptNumber",
      [&](TNibDialog& dialog) {
        dialog.SetDialogItemText(2, prompt);
        dialog.SetDialogItemText(3, EncodeNumber(value));
        RequireTypedNumber<float>(dialog, 3);
        FocusFirstField(dialog);
      },
      [&](TNibDialog& dialog) {
        if (const auto read = ReadNumber<float>(dialog, 3)) value = *read;
      });
}
