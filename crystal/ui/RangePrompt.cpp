#include "crystal/ui/RangePrompt.h"

#include <memory>

#include "app/FieldNumber.h"
#include "app/UserMessages.h"
#include "app/ui/TNibDialog.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"

namespace {

constexpr int kFirstItem = 5, kLastItem = 6;

// A whole number filling the text (blanks around allowed); the lists it numbers say themselves
// which numbers they hold.
std::optional<long> ReadRangeNumber(const std::string& text) {
  constexpr long kLargest = 2147483647;
  return ReadFieldInteger(text, -kLargest, kLargest);
}

bool IsBlank(const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; }

// OK with a field that holds no whole number says so and keeps the window, the field's text
// selected for the person to type over; what they typed stays.
class TRangeDialog : public TNibDialog {
public:
  TRangeDialog() : TNibDialog("main", "From-To") {}
  short VerifyInput() override {
    if (!ReadRangeNumber(GetDialogItemText(kFirstItem).value_or("")))
      return Refuse(kFirstItem, "The range needs a whole number in its first field");
    const std::string last = GetDialogItemText(kLastItem).value_or("");
    if (!IsBlank(last) && !ReadRangeNumber(last))
      return Refuse(kLastItem, "The last number of the range is not a whole number");
    return 0;
  }

private:
  short Refuse(int item, const char* message) {
    PutMessage(message);
    if (platform::TPlatformWindow* window = PlatformWindow()) window->SelectControlText(platform::QrvsId(item));
    return static_cast<short>(item);
  }
};

}  // namespace

std::optional<TNumberRange> PromptRange(const std::string& prompt) {
  platform::TPortSaver port(platform::CurrentPort());
  auto dialog = std::make_unique<TRangeDialog>();
  dialog->SetDialogItemText(3, prompt);
  if (platform::TPlatformWindow* window = dialog->PlatformWindow()) window->FocusControl(platform::QrvsId(kFirstItem));
  if (dialog->DoModal() != 1) return std::nullopt;
  TNumberRange range;
  range.first = ReadRangeNumber(dialog->GetDialogItemText(kFirstItem).value_or("")).value_or(0);
  const std::string last = dialog->GetDialogItemText(kLastItem).value_or("");
  if (!IsBlank(last)) {
    range.last = ReadRangeNumber(last).value_or(0);
    // A last number of 0 would read as "the first alone".
    if (range.last == 0) range.last = -1;
  }
  return range;
}
