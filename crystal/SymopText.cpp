/*
 * Turns symmetry operators and single numbers into text and back. Encoding with coefficients
 * overwrites each number in the matrix with the value its text denotes, so that matrix and text
 * agree afterwards. Decoding strips blanks, lowers the case, splits at the commas and parses each
 * part into a row that starts at zero; the caller's matrix is written only once all three rows
 * have parsed. Both directions share the fraction table, so 1/3 is the same float whether it was
 * matched or read.
 */
#include "crystal/SymopText.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "numeric/Rounding.h"
#include "platform/NumberText.h"

const char symb[3] = {'x', 'y', 'z'};

// Neighbouring fractions lie at least 1/24 apart, far more than twice the matching tolerance, so a
// number can match one entry at most. A new entry must keep that distance, or the order starts to
// decide.
const TTranslationText translations[11] = {
    {1.0f / 2, "1/2"}, {1.0f / 3, "1/3"}, {2.0f / 3, "2/3"}, {1.0f / 4, "1/4"},
    {3.0f / 4, "3/4"}, {1.0f / 6, "1/6"}, {5.0f / 6, "5/6"}, {1.0f / 8, "1/8"},
    {3.0f / 8, "3/8"}, {5.0f / 8, "5/8"}, {7.0f / 8, "7/8"}};

namespace {

constexpr float kMatchTolerance = 0.001f;
// Below 2^63 (about 9.2e18), so the conversion to a 64-bit long cannot overflow.
constexpr float kLargestIntegerText = 1e18f;

const TTranslationText* MatchTranslation(float v) {
  for (const auto& entry : translations)
    if (std::fabs(v - entry.value) < kMatchTolerance) return &entry;
  return nullptr;
}

// A number as text, and the float that text denotes when read back.
struct TNumberText {
  std::string text;
  float value;
};

// Decimals: three when they say the value (to float precision), else six.
TNumberText DecimalText(float v, bool sixAlways) {
  // 0.2 prints as 0.200, reads back unchanged and is kept; 0.1234 prints as 0.123, is off by
  // 0.0004 and goes on to six decimals, 0.123400. The value returned is the one read back, not v.
  char buffer[64];
  if (!sixAlways) {
    platform::FormatInto(buffer, sizeof buffer, "%.3f", v);
    const float back = platform::ReadFloat(buffer, nullptr);
    if (std::fabs(back - v) <= 5e-7f * std::max(1.0f, std::fabs(v))) return {buffer, back};
  }
  platform::FormatInto(buffer, sizeof buffer, "%f", v);
  return {buffer, platform::ReadFloat(buffer, nullptr)};
}

// Expects a magnitude; the sign is the caller's affair. One is tested first because it is written
// as nothing: 0.9996 gives an empty text and the value 1, so the operator shows x and not 1x.
TNumberText CoefficientText(float magnitude) {
  if (std::fabs(magnitude - 1.0f) < kMatchTolerance) return {"", 1.0f};
  if (const auto* entry = MatchTranslation(magnitude)) return {entry->text, entry->value};
  // Integers are written as such while they fit a long; larger ones are written in decimals.
  if (magnitude < kLargestIntegerText && IsInteger(magnitude)) {
    const long n = numeric::near(magnitude);
    return {std::to_string(n), static_cast<float>(n)};
  }
  return DecimalText(magnitude, true);
}

// Writes the translation term of a row ("" for none) and sets t to the value the text says.
std::string TranslationText(float& t) {
  if (t == 0.0f) return "";
  if (const auto* entry = MatchTranslation(t)) {
    t = entry->value;
    return std::string("+") + entry->text;
  }
  // The fold comes after the table match, so a folded value is written in decimals: -0.25 becomes
  // 0.75 and the text +0.750. Values of 1 and above are not folded.
  if (t < 0.0f) {
    t -= std::floor(t);
    // A tiny negative such as -1e-9 rounds to exactly 1 when 1 is added, which is the same
    // translation as 0.
    if (t >= 1.0f) t = 0.0f;
    if (t == 0.0f) return "";
  }
  TNumberText number = DecimalText(t, false);
  t = number.value;
  return "+" + number.text;
}

// A row 1 -1 0 with translation 0.5 becomes x-y+1/2. A plus is left out only before the first
// letter; a constant keeps its sign even when it stands alone, which ParsePart accepts, and a row
// of zeros gives an empty part.
std::string Encode(TMatrix* m, bool withCoefficients) {
  std::string text;
  for (int r = 0; r < 3; ++r) {
    bool first = true;
    for (int c = 0; c < 3; ++c) {
      float& coefficient = m->m[r][c];
      if (coefficient == 0.0f) continue;
      const bool negative = coefficient < 0.0f;
      if (negative) text += '-';
      else if (!first) text += '+';
      if (withCoefficients) {
        TNumberText number = CoefficientText(std::fabs(coefficient));
        text += number.text;
        coefficient = negative ? -number.value : number.value;
      }
      text += symb[c];
      first = false;
    }
    text += TranslationText(m->m[r][3]);
    if (r < 2) text += ',';
  }
  return text;
}

struct TParsedRow {
  float coefficient[3] = {0, 0, 0};
  float translation = 0;
};

// A number at text[i]: digits with an optional decimal point, optionally over a denominator of
// digits. A fraction spelled as in the translation table takes the table's value.
std::optional<float> ParseNumber(std::string_view text, std::size_t& i) {
  const std::size_t start = i;
  std::size_t digits = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  const std::string numerator(text.substr(start, i - start));
  float value = platform::ReadFloat(numerator.c_str(), nullptr);
  if (i < text.size() && text[i] == '/') {
    // The denominator takes digits only: 1/2.5 reads as 1/2 and leaves .5, which ParsePart then
    // refuses as a term without a sign.
    const std::size_t denominatorStart = ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    if (i == denominatorStart) return std::nullopt;
    const std::string fraction(text.substr(start, i - start));
    for (const auto& entry : translations)
      if (fraction == entry.text) return entry.value;
    const float denominator =
        platform::ReadFloat(std::string(text.substr(denominatorStart, i - denominatorStart)).c_str(), nullptr);
    if (denominator == 0.0f) return std::nullopt;
    value /= denominator;
  }
  // Digits beyond what a float can hold are no number.
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

int AxisOf(char c) {
  switch (c) {
    case 'x': return 0;
    case 'y': return 1;
    case 'z': return 2;
    default: return -1;
  }
}

// One part: terms, each a sign (optional on the first), an optional number and an optional
// letter (at least one of the two). An empty part is a zero row.
std::optional<TParsedRow> ParsePart(std::string_view part) {
  TParsedRow row;
  std::size_t i = 0;
  bool firstTerm = true;
  while (i < part.size()) {
    float sign = 1.0f;
    if (part[i] == '+' || part[i] == '-') {
      sign = part[i] == '-' ? -1.0f : 1.0f;
      ++i;
    } else if (!firstTerm) {
      return std::nullopt;
    }
    firstTerm = false;
    // A number followed by a letter is a coefficient, otherwise a constant: 2x+1/2 gives
    // coefficient 2 and translation 0.5, while 1/2x gives coefficient 0.5. Terms add up, so x+x
    // also gives 2.
    std::optional<float> number;
    if (i < part.size() && (std::isdigit(static_cast<unsigned char>(part[i])) || part[i] == '.')) {
      number = ParseNumber(part, i);
      if (!number) return std::nullopt;
    }
    const int axis = i < part.size() ? AxisOf(part[i]) : -1;
    if (axis >= 0) {
      row.coefficient[axis] += sign * number.value_or(1.0f);
      ++i;
    } else if (number) {
      row.translation += sign * *number;
    } else {
      return std::nullopt;
    }
  }
  // Terms whose sum is too large for a float.
  for (const float c : row.coefficient)
    if (!std::isfinite(c)) return std::nullopt;
  if (!std::isfinite(row.translation)) return std::nullopt;
  return row;
}

std::optional<std::array<TParsedRow, 3>> ParseOperator(const char* text) {
  if (!text) return std::nullopt;
  std::string cleaned;
  for (const char* p = text; *p; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (std::isspace(c)) continue;
    cleaned += static_cast<char>(std::tolower(c));
  }
  std::array<TParsedRow, 3> rows;
  std::size_t start = 0;
  for (int r = 0; r < 3; ++r) {
    const std::size_t comma = cleaned.find(',', start);
    // The first two parts must end at a comma and the third must not, so "x,y" and "x,y,z,x" both
    // fail. When the text ends at the second comma, start equals its length, which substr allows,
    // and the third part is empty.
    if ((r < 2) != (comma != std::string::npos)) return std::nullopt;
    const std::size_t end = r < 2 ? comma : cleaned.size();
    auto row = ParsePart(std::string_view(cleaned).substr(start, end - start));
    if (!row) return std::nullopt;
    rows[r] = *row;
    start = end + 1;
  }
  return rows;
}

void StoreRows(const std::array<TParsedRow, 3>& rows, TMatrix* m, bool unitCoefficients) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      float v = rows[r].coefficient[c];
      // The sign is taken from the sum of the terms, so x-2x gives -1; translations keep their
      // size.
      if (unitCoefficients) v = v > 0 ? 1.0f : (v < 0 ? -1.0f : 0.0f);
      m->m[r][c] = v;
    }
    m->m[r][3] = rows[r].translation;
  }
  m->m[3][0] = m->m[3][1] = m->m[3][2] = 0.0f;
  m->m[3][3] = 1.0f;
}

}  // namespace

std::string EncodeGeneralSymop(TMatrix* m) { return Encode(m, true); }

bool EncodeGeneralSymop(char* text, std::size_t size, TMatrix* m) {
  if (!text || size == 0) return false;
  // Encoding alters the matrix it works on, so it gets a copy; m takes the altered numbers only
  // when the text has fitted.
  TMatrix adjusted = *m;
  const std::string encoded = Encode(&adjusted, true);
  if (encoded.size() + 1 > size) {
    text[0] = '\0';
    return false;
  }
  std::memcpy(text, encoded.c_str(), encoded.size() + 1);
  *m = adjusted;
  return true;
}

std::string EncodeSymopSigns(TMatrix* m) { return Encode(m, false); }

bool IsSymmetryOperation(const TMatrix& m) {
  // Whole numbers this small are exact in a float, and the determinant of them exact in a double.
  constexpr float kLargestEntry = 64;
  double r[3][3];
  for (int i = 0; i < 3; ++i) {
    if (!std::isfinite(m.m[i][3])) return false;
    for (int j = 0; j < 3; ++j) {
      const float v = m.m[i][j];
      // The negated comparison also turns away NaN, which compares false with any number.
      if (!(std::fabs(v) <= kLargestEntry) || v != std::trunc(v)) return false;
      r[i][j] = v;
    }
  }
  const double det = r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) -
                     r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
                     r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
  return det == 1 || det == -1;
}

bool DecodeGeneralSymop(const char* text, TMatrix* m) {
  const auto rows = ParseOperator(text);
  if (!rows) return false;
  StoreRows(*rows, m, false);
  return true;
}

bool DecodeSymopSigns(const char* text, TMatrix* m) {
  const auto rows = ParseOperator(text);
  if (!rows) return false;
  StoreRows(*rows, m, true);
  return true;
}

std::string EncodeValueText(float v) { return CoefficientText(v).text; }

bool DecodeValueText(const char* text, float* v) {
  if (!text || !v) return false;
  std::string_view rest(text);
  std::size_t after = 0;
  for (const char letter : symb) {
    // Takes the first place of each letter, in either case, and cuts after the furthest of them:
    // -x+1/2 leaves +1/2 and gives 0.5. Blanks are not removed here, so one left in the rest makes
    // the reading fail.
    const std::size_t found = rest.find_first_of(
        std::string{letter, static_cast<char>(std::toupper(static_cast<unsigned char>(letter)))});
    if (found != std::string_view::npos) after = std::max(after, found + 1);
  }
  rest.remove_prefix(after);
  float sign = 1.0f;
  if (!rest.empty() && (rest.front() == '-' || rest.front() == '+')) {
    sign = rest.front() == '-' ? -1.0f : 1.0f;
    rest.remove_prefix(1);
  }
  // A sign with nothing after it also ends up here and gives 0.
  if (rest.empty()) {
    *v = 0.0f;
    return true;
  }
  std::size_t i = 0;
  const auto number = ParseNumber(rest, i);
  if (!number || i != rest.size()) return false;
  *v = sign * *number;
  return true;
}

// 0.3333 is about 0.00003 from 1/3 and becomes it; 0.333 is about 0.0003 away and comes back
// unchanged.
float CheckIrratNum(float x) {
  constexpr float kThirdsAndSixths[] = {1.0f / 3, 2.0f / 3, 1.0f / 6, 5.0f / 6};
  for (const float f : kThirdsAndSixths)
    if (std::fabs(x - f) < 0.0001f) return f;
  return x;
}
