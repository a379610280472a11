#include "crystal/ui/RangePrompt.h"

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "app/UserMessages.h"
#include "app/ui/TNibDialog.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"

namespace {

// A whole number filling the text (blanks around allowed).
std::optional<long> ReadRangeNumber(const std::string& text) {
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(begin, &end, 10);
  if (end == begin || errno == ERANGE) return std::nullopt;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end != '\0') return std::nullopt;
  return value;
}

bool IsBlank(const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; }

}  // namespace

std::optional<TNumberRange> PromptRange(const std::string& prompt) {
  platform::TPortSaver port(platform::CurrentPort());
  auto dialog = std::make_unique<TNibDialog>("main", "From-To");
  dialog->SetDialogItemText(3, prompt);
  if (platform::TPlatformWindow* window = dialog->PlatformWindow())
    window->FocusControl(platform::QrvsId(5));
  if (dialog->DoModal() != 1) return std::nullopt;
  const std::string first = dialog->GetDialogItemText(5).value_or("");
  const std::string last = dialog->GetDialogItemText(6).value_or("");
  TNumberRange range;
  const auto f = ReadRangeNumber(first);
  if (!f) {
    PutMessage("The range needs a whole number in its first field");
    return std::nullopt;
  }
  range.first = *f;
  if (!IsBlank(last)) {
    const auto l = ReadRangeNumber(last);
    if (!l) {
      PutMessage("The last number of the range is not a whole number");
      return std::nullopt;
    }
    range.last = *l;
    // A last number of 0 would read as "the first alone".
    if (range.last == 0) range.last = -1;
  }
  return range;
}
