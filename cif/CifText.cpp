#include "cif/CifText.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr size_t kLongestLine = 2048;

// Unicode code points of Mac Roman bytes 0x80 to 0xFF.
constexpr std::uint16_t kMacRoman[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4,
    0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF,
    0x00F1, 0x00F3, 0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020,
    0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4,
    0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202,
    0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF, 0x00A1,
    0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3,
    0x00D5, 0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,
    0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A,
    0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, 0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC,
    0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC, 0x00AF,
    0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7};

void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The length of the well-formed UTF-8 sequence at p (at most n bytes), or 0.
size_t Utf8Length(const unsigned char* p, size_t n) {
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
  std::uint32_t cp = c & (0x7F >> len);
  for (size_t k = 1; k < len; ++k) {
    if ((p[k] & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (p[k] & 0x3F);
  }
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
          AppendUtf8(out, kMacRoman[c - 0x80]);
          ++i;
        }
      }
    }
    size_t length = out.size() - lineStart;
    if (length > kLongestLine) {
      size_t characters = 0;
      for (size_t k = lineStart; k < out.size(); ++k)
        if ((static_cast<unsigned char>(out[k]) & 0xC0) != 0x80) ++characters;
      if (characters > kLongestLine)
        diagnostics.push_back({2, line, "Line longer than 2048 characters"});
    }
    if (i < n) {
      if (p[i] == '\r' && i + 1 < n && p[i + 1] == '\n') ++i;
      ++i;
      out += '\n';
      ++line;
    }
  }
  return out;
}
