/*
 * Runs a key loop that draws typed characters at the pen of the current port and returns them as
 * text. GetNumberString and GetString run it under different rules and copy the result into the
 * caller's buffer; GetInt and GetFloat go through GetNumberString and turn its text into a value.
 * The pen is the shared state: text, caret and erasing all take their place from it, so the order
 * of caret and pen steps matters.
 */
#include "app/ui/InlineEntry.h"

#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "app/FieldNumber.h"
#include "platform/ui/Events.h"
#include "platform/ui/Port.h"

namespace {

constexpr std::uint32_t kBackspace = 8;
constexpr std::uint32_t kTab = 9;
constexpr std::uint32_t kReturn = 13;
constexpr std::uint32_t kDelete = 127;

enum class EntryKind { kNumber, kText };

// Keeps no position of its own: the block is worked out from the pen at each call, so Erase must
// run before the pen moves or the old block stays on screen. With size 12 and the pen at (100, 50)
// it spans 100 to 106 across and 38 to 52 down.
class TCaret {
public:
  TCaret(platform::TPort& port, int size) : mPort(port), mSize(size) {}
  platform::Rect At(platform::Point pen) const {
    return platform::MakeRect(pen.h, pen.v - mSize, pen.h + mSize / 2, pen.v + 2);
  }
  void Paint() { mPort.PaintRect(At(mPort.PenLocation())); }
  void Erase() { mPort.EraseRect(At(mPort.PenLocation())); }

private:
  platform::TPort& mPort;
  int mSize;
};

// The entry loop of both forms: keys are read until the input ends, the text is drawn as it
// grows, and the caret follows the pen.
std::string Enter(EntryKind kind, std::size_t maxLength) {
  std::string text;
  platform::TPort* port = platform::CurrentPort();
  if (port == nullptr || maxLength == 0) return text;
  const int size = port->GetTextSize();
  const platform::Point start = port->PenLocation();
  TCaret caret(*port, size);
  caret.Paint();
  port->Flush();
  while (const auto key = platform::GetNextKeyDown(true)) {
    const std::uint32_t c = key->charCode;
    if (text.size() >= maxLength) {
      caret.Erase();
      break;
    }
    if (c == kBackspace || c == kDelete) {
      if (text.empty()) continue;
      caret.Erase();
      const std::string last(1, text.back());
      text.pop_back();
      const platform::Point pen = port->PenLocation();
      const int h = pen.h - port->StringWidth(last);
      port->MoveTo(h, pen.v);
      port->EraseRect(platform::MakeRect(h, pen.v - size, h + size, pen.v + 3));
      caret.Paint();
    } else if (c == kReturn || c == kTab) {
      caret.Erase();
      if (kind == EntryKind::kNumber) {
        const platform::Point pen = port->PenLocation();
        // The extra half text size on the right covers the cell where the caret stood.
        port->EraseRect(platform::MakeRect(start.h, start.v - size, pen.h + size / 2, pen.v + 3));
        port->MoveTo(start.h, start.v);
      }
      break;
    } else if (kind == EntryKind::kNumber && (c == ' ' || c == ',')) {
      // A leading space or comma is ignored, so these keys cannot end an empty entry. Later the
      // separator is drawn but not added to the text.
      if (text.empty()) continue;
      caret.Erase();
      port->DrawString(std::string(1, static_cast<char>(c)));
      break;
    } else {
      // Digits, '.' and '-' are taken in any order, so "1-2" can be typed; judging the number is
      // left to GetInt and GetFloat.
      const bool accepted =
          kind == EntryKind::kText ? (c >= 32 && c < 127) || !key->text.empty()
                                   : (c >= '0' && c <= '9') || c == '.' || c == '-';
      if (!accepted) continue;
      // A character outside ASCII is kept whole (its UTF-8 bytes) when it fits.
      const std::string typed = c < 128 ? std::string(1, static_cast<char>(c)) : key->text;
      // The limit counts bytes: with 4 of 5 used, a two-byte character is ignored but an ASCII one
      // still fits.
      if (text.size() + typed.size() > maxLength) continue;
      caret.Erase();
      port->DrawString(typed);
      text += typed;
      caret.Paint();
    }
    port->Flush();
  }
  // Keys typed after the end were meant for the entry, not for the windows.
  platform::DiscardTypedKeys();
  port->Flush();
  return text;
}

}  // namespace

void GetNumberString(char* buffer) {
  constexpr std::size_t kBufferLength = 80;
  // Bytes after the terminator stay spaces: "42" leaves 77 of them.
  std::memset(buffer, ' ', kBufferLength);
  const std::string text = Enter(EntryKind::kNumber, kBufferLength - 1);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
}

void GetString(char* buffer, long length) {
  // The test comes before the cast, which would turn a negative length into a huge limit. A length
  // of 1 gives limit 0, and Enter returns at once with an empty text.
  if (buffer == nullptr || length <= 0) return;
  const std::string text = Enter(EntryKind::kText, static_cast<std::size_t>(length - 1));
  std::memcpy(buffer, text.c_str(), text.size() + 1);
}

long GetInt(long defaultValue) {
  char buffer[256];
  GetNumberString(buffer);
  // An entry that is no whole number in full ("3,5") keeps the default.
  return buffer[0] == '\0'
             ? defaultValue
             : ReadFieldInteger(buffer, std::numeric_limits<long>::min(), std::numeric_limits<long>::max())
                   .value_or(defaultValue);
}

float GetFloat(float defaultValue) {
  char buffer[256];
  GetNumberString(buffer);
  if (buffer[0] == '\0') return defaultValue;
  // The lower bound is -max() because min() of a float type is its smallest positive normal value.
  const std::optional<double> value =
      ReadFieldNumber(buffer, -std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
  return value ? static_cast<float>(*value) : defaultValue;
}
