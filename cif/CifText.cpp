/*
 * Turns the raw bytes of a CIF file into UTF-8 text with LF line ends, in one forward pass that
 * handles a line at a time. A line of printable ASCII and tabs is copied in one piece; any other
 * line is walked byte by byte, and what is found there is kept, dropped or converted. Findings go
 * to the caller's list with their line number, and none of them stops the pass.
 */
#include "cif/CifText.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/MacRoman.h"

namespace {

constexpr size_t kLongestLine = 2048;

// The length of the well-formed UTF-8 sequence at p (at most n bytes), or 0.
size_t Utf8Length(const unsigned char* p, size_t n) {
  // n must be at least 1, as p[0] is read before any length test. Lead bytes 0xC0 and 0xC1 could
  // only begin overlong forms, so they fall through to 0.
  unsigned char c = p[0];
  size_t len;
  std::uint32_t min;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
    min = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    min = 0x10000;
  } else {
    return 0;
  }
  if (n < len) return 0;
  // The shift leaves the lead byte's own bits: 0x1F, 0x0F or 0x07 for two, three or four bytes. E2
  // 82 AC gives 0x2, then 0x82, then 0x20AC.
  std::uint32_t cp = c & (0x7F >> len);
  for (size_t k = 1; k < len; ++k) {
    if ((p[k] & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (p[k] & 0x3F);
  }
  // Refuses code points written longer than needed (E0 80 80 gives 0, below 0x800), surrogates and
  // values past the Unicode range.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

bool IsPlain(unsigned char c) { return (c >= 0x20 && c < 0x7F) || c == '\t'; }

}  // namespace

std::string NormaliseCifText(std::string_view bytes, std::vector<CifTextDiagnostic>& diagnostics) {
  std::string out;
  out.reserve(bytes.size());
  const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t n = bytes.size();
  size_t i = 0;
  if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) i = 3;
  int line = 1;
  while (i < n) {
    // One line: its bytes up to the line end, which is not part of it.
    size_t end = i;
    while (end < n && IsPlain(p[end])) ++end;
    bool plainLine = end == n || p[end] == '\n' || p[end] == '\r';
    size_t lineStart = out.size();
    if (plainLine) {
      out.append(reinterpret_cast<const char*>(p + i), end - i);
      i = end;
    } else {
      bool reportedControl = false, reportedRoman = false;
      while (i < n && p[i] != '\n' && p[i] != '\r') {
        unsigned char c = p[i];
        if (IsPlain(c)) {
          out += static_cast<char>(c);
          ++i;
        } else if (c < 0x80) {
          if (!reportedControl) {
            char message[64];
            std::snprintf(message, sizeof message, "Control character 0x%02X dropped", c);
            diagnostics.push_back({1, line, message});
            reportedControl = true;
          }
          ++i;
        } else if (size_t len = Utf8Length(p + i, n - i)) {
          out.append(reinterpret_cast<const char*>(p + i), len);
          i += len;
        } else {
          if (!reportedRoman) {
            diagnostics.push_back({2, line, "Bytes that are not UTF-8 read as Mac Roman"});
            reportedRoman = true;
          }
          platform::AppendMacRomanByte(out, c);
          ++i;
        }
      }
    }
    size_t length = out.size() - lineStart;
    if (length > kLongestLine) {
      // Characters are counted only when the bytes exceed the limit, by skipping continuation
      // bytes: 1500 two-byte letters are 3000 bytes but bring no warning.
      size_t characters = 0;
      for (size_t k = lineStart; k < out.size(); ++k)
        if ((static_cast<unsigned char>(out[k]) & 0xC0) != 0x80) ++characters;
      if (characters > kLongestLine)
        diagnostics.push_back({2, line, "Line longer than 2048 characters"});
    }
    if (i < n) {
      // Steps over the CR of a CR LF pair, so that the pair counts as one line.
      if (p[i] == '\r' && i + 1 < n && p[i + 1] == '\n') ++i;
      ++i;
      out += '\n';
      ++line;
    }
  }
  return out;
}
