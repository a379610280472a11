/*
 * Reads typed text strictly as a number and words the refusal when it is not acceptable. The
 * one-argument ReadFieldNumber does the parsing for the bounded and whole-number forms and for the
 * field functions. NumberFieldValue asks NumberFieldRefusal first, so the two agree on what a
 * field takes.
 */
#include "app/FieldNumber.h"

#include <charconv>
#include <algorithm>
#include <cmath>
#include <system_error>

std::optional<double> ReadFieldNumber(std::string_view text) {
  const std::size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return std::nullopt;
  text = text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
  // from_chars takes a minus but no plus; "+.5" is as good a number as ".5".
  if (text.front() == '+') {
    text.remove_prefix(1);
    // Without this test "+-5" would be read as -5 once the plus is gone.
    if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
  }
  double v = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, v, std::chars_format::general);
  // from_chars stops at the first character it cannot use, so "3 px" parses as 3 with stop short
  // of the end. It also accepts "inf" and "nan", which isfinite turns away.
  if (error != std::errc() || stop != end || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<double> ReadFieldNumber(std::string_view text, double lowest, double highest) {
  const std::optional<double> v = ReadFieldNumber(text);
  if (!v || *v < lowest || *v > highest) return std::nullopt;
  return v;
}

std::optional<long> ReadFieldInteger(std::string_view text, long lowest, long highest) {
  const std::optional<double> v = ReadFieldNumber(text, static_cast<double>(lowest), static_cast<double>(highest));
  if (!v || *v != std::trunc(*v)) return std::nullopt;
  return static_cast<long>(*v);
}

bool BlankFieldText(std::string_view text) { return text.find_first_not_of(" \t") == std::string_view::npos; }

std::string NotANumberMessage(std::string_view text) {
  // A pasted page must not stretch the alert off the screen: the start of it says what it was.
  constexpr std::size_t kShown = 40;
  std::string shown(text.substr(0, text.find_first_of("\r\n")));
  if (shown.size() > kShown || shown.size() < text.size()) {
    // Text cut at a line break gets the ellipsis even when it is under 40 bytes. If the cut falls
    // inside a character, the loop below steps back to its first byte and drops it whole.
    std::size_t cut = std::min(shown.size(), kShown);
    while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80) --cut;  // a whole UTF-8 character
    shown = shown.substr(0, cut) + "\u2026";
  }
  std::string message = "\"" + shown + "\" is not a number";
  if (const std::size_t comma = text.find(','); comma != std::string_view::npos) {
    std::string pointed(text);
    // Only the first comma is replaced, so "1,234.5" becomes "1.234.5", still fails and gets no
    // hint.
    pointed[comma] = '.';
    if (ReadFieldNumber(pointed)) {
      const std::size_t begin = pointed.find_first_not_of(" \t");
      message += ": type a decimal point (" + pointed.substr(begin, pointed.find_last_not_of(" \t") - begin + 1) + ")";
    }
  }
  return message;
}

std::optional<std::string> NumberFieldRefusal(const TNumberField& field, std::string_view text) {
  const bool blank = BlankFieldText(text);
  if (blank && field.blank == TBlankField::kKeepsValue) return std::nullopt;
  const std::optional<double> v = ReadFieldNumber(text);
  if (v && *v >= field.lowest && *v <= field.highest && (!field.whole || *v == std::trunc(*v))) return std::nullopt;
  // A number that parsed but was not accepted, or a blank, gets the field's own message; other
  // text is quoted back.
  if (v || blank) return field.message;
  return NotANumberMessage(text);
}

std::optional<double> NumberFieldValue(const TNumberField& field, std::string_view text) {
  // None here can mean refused or left blank; NumberFieldRefusal tells the two apart.
  if (NumberFieldRefusal(field, text) || BlankFieldText(text)) return std::nullopt;
  return ReadFieldNumber(text);
}
