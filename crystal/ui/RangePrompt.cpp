#include "crystal/ui/RangePrompt.h"

#include <memory>

#include "app/FieldNumber.h"
#include "app/ui/TNibDialog.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"

namespace {

constexpr int kFirstItem = 5, kLastItem = 6;

// Whole numbers; the lists the range numbers say themselves which numbers they hold. The last
// field may stay empty: the first number alone.
constexpr double kLargest = 2147483647;
const TNumberField kFirstField{kFirstItem, -kLargest, kLargest, true,
                               "The range needs a whole number in its first field"};
const TNumberField kLastField{kLastItem,
                              -kLargest,
                              kLargest,
                              true,
                              "The last number of the range is not a whole number",
                              TBlankField::kKeepsValue};

long FieldInteger(const TNibDialog& dialog, const TNumberField& field) {
  return static_cast<long>(NumberFieldValue(field, dialog.GetDialogItemText(field.item).value_or("")).value_or(0));
}

}  // namespace

std::optional<TNumberRange> PromptRange(const std::string& prompt) {
  platform::TPortSaver port(platform::CurrentPort());
  // OK with a field that holds no whole number says so and keeps the window, the field's text
  // selected for the person to type over; what they typed stays.
  auto dialog = std::make_unique<TNibDialog>("main", "From-To");
  dialog->RequireNumber(kFirstField);
  dialog->RequireNumber(kLastField);
  dialog->SetDialogItemText(3, prompt);
  if (platform::TPlatformWindow* window = dialog->PlatformWindow()) window->FocusControl(platform::QrvsId(kFirstItem));
  if (dialog->DoModal() != 1) return std::nullopt;
  TNumberRange range;
  range.first = FieldInteger(*dialog, kFirstField);
  if (!BlankFieldText(dialog->GetDialogItemText(kLastItem).value_or(""))) {
    range.last = FieldInteger(*dialog, kLastField);
    // A last number of 0 would read as "the first alone".
    if (range.last == 0) range.last = -1;
  }
  return range;
}
