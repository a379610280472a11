/*
 * Turns the text record of a space group into its full list of symmetry operators. A record is cut
 * from the table by number and parsed into generator numbers and codes, which are decoded into
 * matrices. CloseSpaceGroup drives parsing, decoding and multiplying, but takes the record's text,
 * so a caller fetches that first. Products are reduced to one cell before they are compared,
 * because SameOperator does not wrap translations. Failures come back as empty optionals.
 */
#include "crystal/SpaceGroup.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "numeric/Rounding.h"
#include "platform/Resources.h"

// Octal literals: each digit is one of the six octal digits of the rotation code.
const std::uint32_t generators[64] = {
    0040201, 0442201, 0440211, 0042211, 0010402, 0114402, 0014422, 0110422,  //  1- 8
    0020104, 0220144, 0221104, 0021144, 0020411, 0012204, 0440102, 0224411,  //  9-16
    0112244, 0441122, 0220401, 0010244, 0041102, 0024401, 0110204, 0040122,  // 17-24
    0442211, 0040211, 0042201, 0440201, 0114422, 0010422, 0110402, 0014402,  // 25-32
    0221144, 0021104, 0020144, 0220104, 0224401, 0110244, 0041122, 0020401,  // 33-40
    0010204, 0040102, 0024411, 0112204, 0440122, 0220411, 0012244, 0441102,  // 41-48
    0222601, 0464401, 0260401, 0024601, 0262211, 0444611, 0460211, 0042611,  // 49-56
    0024611, 0260411, 0464411, 0222611, 0460201, 0042601, 0262201, 0444601}; // 57-64

const TMatrix gIdentityMatrix(1.0f);

namespace {
TMatrix MakeInversion() {
  TMatrix m(-1.0f);
  // The corner goes back to 1 so that products keep the bottom row 0 0 0 1.
  m.m[3][3] = 1.0f;
  return m;
}
}  // namespace

const TMatrix inverseGenerator = MakeInversion();

namespace {

constexpr std::size_t kMaxTokenLength = 79;

// Splits at blanks only: a tab or line end stays inside its token, which ParseDigits then refuses.
// The tokens are views into the caller's text, which must outlive them.
class TTokenReader {
public:
  explicit TTokenReader(std::string_view text) : mText(text) {}

  std::optional<std::string_view> Next() {
    while (mPos < mText.size() && mText[mPos] == ' ') ++mPos;
    if (mPos >= mText.size()) return std::nullopt;
    const std::size_t start = mPos;
    while (mPos < mText.size() && mText[mPos] != ' ') ++mPos;
    return mText.substr(start, mPos - start);
  }

private:
  std::string_view mText;
  std::size_t mPos = 0;
};

// The whole token must consist of digits below the base, so an empty token, a sign, or an 8 in
// octal gives nothing.
std::optional<std::uint32_t> ParseDigits(std::string_view token, int base) {
  if (token.empty() || token.size() > kMaxTokenLength) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : token) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0 || digit >= base) return std::nullopt;
    value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
  }
  return value;
}

// The sign comes off first, so a lone minus leaves an empty token and is refused. The limit of
// 1000000 keeps the conversion to int in range.
std::optional<int> ParseDecimal(std::string_view token) {
  const bool negative = !token.empty() && token.front() == '-';
  const auto digits = ParseDigits(negative ? token.substr(1) : token, 10);
  if (!digits || *digits > 1000000u) return std::nullopt;
  return negative ? -static_cast<int>(*digits) : static_cast<int>(*digits);
}

std::optional<TSpaceGroupRecord> Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return std::nullopt;
}

// Numerator digits above 8 count down from -1: 9 over 4 gives -1/4, 15 over 4 gives -7/4.
float TranslationOf(unsigned numeratorDigit, unsigned denominatorDigit) {
  if (denominatorDigit == 0) return 0.0f;
  const int numerator = numeratorDigit <= 8 ? static_cast<int>(numeratorDigit)
                                            : 8 - static_cast<int>(numeratorDigit);
  return static_cast<float>(numerator) / static_cast<float>(denominatorDigit);
}

}  // namespace

std::optional<TSpaceGroupRecord> ParseSpaceGroupRecord(const char* record, std::string* error) {
  if (!record) return Fail(error, "no record");
  TTokenReader tokens(record);
  TSpaceGroupRecord parsed;
  auto decimal = [&](const char* what) -> std::optional<int> {
    const auto token = tokens.Next();
    if (!token) return std::nullopt;
    const auto value = ParseDecimal(*token);
    if (!value && error) *error = std::string("bad ") + what + " '" + std::string(*token) + "'";
    return value;
  };
  if (!decimal("first number")) return Fail(error, "missing first number");
  const auto centro = decimal("centrosymmetric flag");
  if (!centro) return Fail(error, "missing centrosymmetric flag");
  parsed.centrosymmetric = *centro;
  const auto count = decimal("generator count");
  if (!count) return Fail(error, "missing generator count");
  // Checked before the loop because the pairs go into fixed arrays of kMaxGenerators elements.
  if (*count < 0 || *count > kMaxGenerators)
    return Fail(error, "generator count " + std::to_string(*count) + " outside 0..20");
  parsed.numGenerators = *count;
  for (int i = 0; i < *count; ++i) {
    const auto number = decimal("generator number");
    // CloseSpaceGroup indexes the generators table with this number less 1 and does not test it
    // again.
    if (!number || *number < 1 || *number > 64)
      return Fail(error, "generator " + std::to_string(i + 1) + ": number outside 1..64");
    const auto code = tokens.Next();
    const auto translation = code ? ParseDigits(*code, 16) : std::nullopt;
    if (!translation || *translation > 0xFFFFFFu)
      return Fail(error, "generator " + std::to_string(i + 1) + ": bad translation code");
    parsed.generatorNumber[i] = *number;
    parsed.translationCode[i] = *translation;
  }
  const auto flag = decimal("setting flag");
  if (!flag) return Fail(error, "missing setting flag");
  parsed.hasSetting = *flag != 0;
  if (parsed.hasSetting) {
    const auto rotation = tokens.Next();
    const auto rotationCode = rotation ? ParseDigits(*rotation, 8) : std::nullopt;
    const auto translation = tokens.Next();
    const auto translationCode = translation ? ParseDigits(*translation, 16) : std::nullopt;
    // A missing code reads as out of range.
    const auto rotationValue = rotationCode.value_or(0xFFFFFFFFu);
    const auto translationValue = translationCode.value_or(0xFFFFFFFFu);
    // 0xFFFFFFFF lies above both limits, so this one test also turns away codes that are absent or
    // unreadable.
    if (rotationValue > 0777777u || translationValue > 0xFFFFFFu)
      return Fail(error, "bad setting transformation");
    parsed.settingRotation = rotationValue;
    parsed.settingTranslation = translationValue;
  }
  if (tokens.Next()) return Fail(error, "text after the last token");
  return parsed;
}

std::optional<std::string> GetSpaceGroupRecord(int n) {
  if (n < 1 || n > kNumSpaceGroups) return std::nullopt;
  const auto table = platform::GetResource("TEXT", 1000);
  if (!table) return std::nullopt;
  return SpaceGroupRecordFromTable(*table, n);
}

std::optional<std::string> SpaceGroupRecordFromTable(std::span<const std::uint8_t> table, int n) {
  if (n < 1 || n > kNumSpaceGroups) return std::nullopt;
  // Slots are found by position alone: group 3 starts at byte 180, and group 230 at byte 20610.
  const std::size_t start = static_cast<std::size_t>(n - 1) * kSpaceGroupRecordSize;
  if (table.size() < start + 1) return std::nullopt;
  std::string record;
  for (std::size_t i = start; i < table.size() && i < start + kSpaceGroupRecordSize; ++i) {
    if (table[i] == 0) break;
    record += static_cast<char>(table[i]);
  }
  return record;
}

TMatrix DecodeOperatorCodes(std::uint32_t rotationCode, std::uint32_t translationCode) {
  TMatrix w;
  std::uint32_t bits = rotationCode;
  // The low six bits belong to row z, so the rows are filled from the last upwards. Code 0442201
  // splits into 44, 22 and 01: z is plain, y and x have their sign bits set, which gives -x,-y,z.
  for (int row = 2; row >= 0; --row) {
    const std::uint32_t members = bits & 7u;
    const std::uint32_t signs = (bits >> 3) & 7u;
    bits >>= 6;
    for (int column = 0; column < 3; ++column) {
      const std::uint32_t bit = 4u >> column;  // 4 column x, 2 y, 1 z
      if (members & bit) w.m[row][column] = 1.0f;
      if (signs & bit) w.m[row][column] = -w.m[row][column];
    }
  }
  for (int axis = 0; axis < 3; ++axis) {
    // Numerators sit at bits 20, 12 and 4, each with its denominator four bits lower. Code
    // 0x001400 gives 1/4 along y and 0 elsewhere.
    const unsigned shift = static_cast<unsigned>(20 - 8 * axis);
    const unsigned numerator = (translationCode >> shift) & 0xFu;
    const unsigned denominator = (translationCode >> (shift - 4)) & 0xFu;
    w.m[axis][3] = TranslationOf(numerator, denominator);
  }
  w.m[3][3] = 1.0f;
  return w;
}

void ReduceTranslation(TMatrix* m) {
  for (int r = 0; r < 3; ++r) {
    float t = numeric::one(m->m[r][3]);
    // Rounding can leave a whole-cell shift at 0.9999. Unless it is snapped to 0, it would differ
    // from a true 0 by almost 1 in SameOperator, and the same operator would enter the group
    // twice.
    if (t < 0.001f || t > 0.999f) t = 0.0f;
    m->m[r][3] = t;
  }
}

bool SameOperator(const TMatrix& a, const TMatrix& b) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (std::abs(a.m[r][c] - b.m[r][c]) > 0.001f) return false;
  return true;
}

void ApplyGenerator(const TMatrix* a, const TMatrix* b, TMatrix* out) {
  *out = *a * *b;
  ReduceTranslation(out);
}

void GetInverse(const TMatrix* m, TMatrix* out) {
  const TMatrix source = *m;
  TMatrix inverse;
  InvertMatrix(source, inverse);
  for (int r = 0; r < 3; ++r) {
    float t = 0.0f;
    // Follows from R⁻¹(Rx + t) + t' = x. The loop reads the 3x3 part and writes column 3, so the
    // rows do not disturb each other.
    for (int c = 0; c < 3; ++c) t -= inverse.m[r][c] * source.m[c][3];
    inverse.m[r][3] = t;
  }
  for (int c = 0; c < 4; ++c) inverse.m[3][c] = source.m[3][c];
  *out = inverse;
}

// Example: a centrosymmetric record with generator 2 and translation code 000000 starts from x,y,z
// and adds -x,-y,z, whose square is the identity; the inversion then appends -x,-y,-z and x,y,-z,
// four operators in all.
std::optional<TSpaceGroupOperators> CloseSpaceGroup(const char* record, bool alternateSetting,
                                                    std::string* error) {
  const auto parsed = ParseSpaceGroupRecord(record, error);
  if (!parsed) return std::nullopt;
  auto fail = [error](const char* why) -> std::optional<TSpaceGroupOperators> {
    if (error) *error = why;
    return std::nullopt;
  };
  const bool moved = alternateSetting && parsed->hasSetting;
  TMatrix p, q;
  if (moved) {
    p = DecodeOperatorCodes(parsed->settingRotation, parsed->settingTranslation);
    GetInverse(&p, &q);
  }
  TSpaceGroupOperators group;
  group.centrosymmetric = parsed->centrosymmetric != 0;
  group.hasAlternateSetting = parsed->hasSetting;
  std::vector<TMatrix>& ops = group.operators;
  ops.reserve(kMaxSymops);
  ops.push_back(gIdentityMatrix);
  auto isNew = [&ops](const TMatrix& m) {
    return std::none_of(ops.begin(), ops.end(),
                        [&m](const TMatrix& op) { return SameOperator(m, op); });
  };
  for (int k = 0; k < parsed->numGenerators; ++k) {
    TMatrix g = DecodeOperatorCodes(generators[parsed->generatorNumber[k] - 1],
                                    parsed->translationCode[k]);
    // Reducing the inner product early does not change the result: P's rotation holds only 0, 1
    // and -1, so a whole cell dropped there is still a whole number of cells after P.
    if (moved) {
      TMatrix t;
      ApplyGenerator(&g, &q, &t);
      ApplyGenerator(&p, &t, &g);
    }
    // Each power meets only the operators of earlier generators, not those added in this round.
    // With two operators present, the powers g and g² of a threefold generator add at most two
    // each, making six.
    const std::size_t before = ops.size();
    TMatrix power = g;
    for (int n = 1;; ++n) {
      for (std::size_t l = 0; l < before; ++l) {
        TMatrix product;
        ApplyGenerator(&power, &ops[l], &product);
        if (!isNew(product)) continue;
        // Tested before the push, so 192 operators are accepted and a 193rd fails.
        if (ops.size() == kMaxSymops) return fail("more than 192 operators");
        ops.push_back(product);
      }
      TMatrix next;
      ApplyGenerator(&g, &power, &next);
      // next is power n + 1: a twofold generator stops at n = 1, a sixfold one at n = 5, the last
      // turn allowed.
      if (SameOperator(next, gIdentityMatrix)) break;
      if (n + 1 >= kMaxGeneratorPowers)
        return fail("a generator does not return to the identity within six powers");
      power = next;
    }
  }
  if (group.centrosymmetric) {
    if (2 * ops.size() > kMaxSymops) return fail("more than 192 operators");
    const std::size_t before = ops.size();
    // The copies are not compared with the operators present, so a record whose generators already
    // yield the inversion must keep its flag zero, or operators would be listed twice.
    for (std::size_t l = 0; l < before; ++l) {
      TMatrix inverted;
      ApplyGenerator(&inverseGenerator, &ops[l], &inverted);
      ops.push_back(inverted);
    }
  }
  return group;
}
