#include "script/ScriptTokens.h"

#include "script/BuiltinTable.h"
#include "platform/NumberText.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace qrvs::script {
namespace {

struct KeywordRow {
  std::string_view name;
  tokens code;
};

constexpr std::array<KeywordRow, 37> kScriptKeywords{{
    {"if", kIf},
    {"else", kElse},
    {"for", kFor},
    {"do", kDo},
    {"while", kWhile},
    {"tert", kTert},
    {"try", kTry},
    {"catch", kCatch},
    {"help", kHelp},
    {"void", kVoid},
    {"number", kNumber},
    {"bool", kNumber},
    {"int", kNumber},
    {"long", kNumber},
    {"short", kNumber},
    {"float", kNumber},
    {"realnumber", kNumber},
    {"cmplx", kComplexNumber},
    {"complexnumber", kComplexNumber},
    {"string", kString},
    {"image", kImage},
    {"realimage", kImage},
    {"image3d", kImage3D},
    {"compleximage3", kComplexImage3D},
    {"compleximage3d", kComplexImage3D},
    {"compleximage", kComplexImage},
    {"vector", kVector},
    {"matrix", kMatrix},
    {"array", kArray},
    {"file", kFile},
    {"imagestack", kImageStack},
    {"simulation", kSimulation},
    {"microscope", kMicroscope},
    {"return", kReturn},
    {"break", kBreak},
    {"continue", kContinue},
    {"end", kEnd},
}};

bool SameWordIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

bool IsAsciiLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// The tokenizer's walk over the text.
class TTokenReader {
public:
  explicit TTokenReader(std::string_view text) : mText(text) {}

  std::vector<TScriptToken> Run() {
    while (true) {
      if (!Next()) break;
    }
    return std::move(mTokens);
  }

private:
  std::string_view mText;
  std::size_t mPos = 0;
  std::vector<TScriptToken> mTokens;

  unsigned char At(std::size_t i) const {
    return i < mText.size() ? static_cast<unsigned char>(mText[i]) : 0;
  }
  bool AtEnd(std::size_t i) const { return i >= mText.size() || mText[i] == '\0'; }

  void Push(TScriptToken token) { mTokens.push_back(std::move(token)); }
  void PushDelimiter(int op, std::size_t last) {
    TScriptToken t;
    t.kind = TokenKind::kDelimiter;
    t.op = op;
    t.pos = last;
    Push(std::move(t));
  }
  bool Fail(int code, std::size_t at) {
    TScriptToken t;
    t.kind = TokenKind::kError;
    t.errorCode = code;
    t.pos = at < mText.size() ? at : (mText.empty() ? 0 : mText.size() - 1);
    Push(std::move(t));
    PushEnd();
    return false;
  }
  // Stops the reading with a message of its own rather than one of the syntax table.
  bool FailWith(std::string message, std::size_t at) {
    Fail(-1, at);
    mTokens[mTokens.size() - 2].text = std::move(message);
    return false;
  }
  bool FailTooLong(const char* what, std::size_t length, std::size_t limit, std::size_t at) {
    return FailWith(std::string(what) + " of " + std::to_string(length) + " characters is too long: a script takes " +
                        std::to_string(limit) + " at most",
                    at);
  }
  void PushEnd() {
    TScriptToken t;
    t.kind = TokenKind::kEnd;
    t.pos = mText.empty() ? 0 : mText.size() - 1;
    Push(std::move(t));
  }

  // Reads one token; false once the end (or an error) has been pushed.
  bool Next() {
    while (At(mPos) == ' ' || At(mPos) == '\t') ++mPos;
    if (At(mPos) == '\r' && At(mPos + 1) == '\n') ++mPos;
    if (AtEnd(mPos)) {
      PushEnd();
      return false;
    }
    const unsigned char c = At(mPos);
    const std::size_t start = mPos;
    if (c == '\n' || c == '\r') {
      TScriptToken t;
      t.kind = TokenKind::kLineEnd;
      t.pos = mPos++;
      Push(std::move(t));
      return true;
    }
    if (c == '{' || c == '}') {
      TScriptToken t;
      t.kind = TokenKind::kBlock;
      t.op = c;
      t.pos = mPos++;
      Push(std::move(t));
      return true;
    }
    if (c == '/' && At(mPos + 1) == '*') {
      std::size_t i = mPos + 2;
      while (!AtEnd(i) && !(At(i) == '*' && At(i + 1) == '/')) ++i;
      if (AtEnd(i)) return Fail(18, start);
      mPos = i + 2;
      return true;
    }
    if (c == '/' && At(mPos + 1) == '/') {
      // The line end stays: it still ends the statement before the comment.
      while (!AtEnd(mPos) && At(mPos) != '\n' && At(mPos) != '\r') ++mPos;
      return true;
    }
    if (c == '\\') {
      // Joins the next line to this one; the rest of this line is ignored.
      while (!AtEnd(mPos) && At(mPos) != '\n' && At(mPos) != '\r') ++mPos;
      if (At(mPos) == '\r' && At(mPos + 1) == '\n') ++mPos;
      if (!AtEnd(mPos)) ++mPos;
      return true;
    }
    if (IsAsciiDigit(c) || (c == '.' && IsAsciiDigit(At(mPos + 1)))) return ReadNumber();
    if (IsAsciiLetter(c)) return ReadWord();
    if (c == '"') return ReadString(mPos + 1, "\"");
    if (c == 0xD2) return ReadString(mPos + 1, "\xD3");
    if (c == 0xE2 && At(mPos + 1) == 0x80 && At(mPos + 2) == 0x9C)
      return ReadString(mPos + 3, "\xE2\x80\x9D");
    return ReadOperator();
  }

  bool ReadNumber() {
    const std::size_t start = mPos;
    std::size_t i = mPos;
    while (IsAsciiDigit(At(i))) ++i;
    if (At(i) == '.') {
      ++i;
      while (IsAsciiDigit(At(i))) ++i;
    }
    if (At(i) == 'e' || At(i) == 'E') {
      std::size_t j = i + 1;
      if (At(j) == '+' || At(j) == '-') ++j;
      if (IsAsciiDigit(At(j))) {
        while (IsAsciiDigit(At(j))) ++j;
        i = j;
      }
    }
    if (i - start > kMaxTokenLength) return FailTooLong("A number", i - start, kMaxTokenLength, start);
    TScriptToken t;
    t.kind = TokenKind::kNumber;
    t.text.assign(mText.substr(start, i - start));
    double value = 0;
    const char* first = t.text.c_str();
    const auto result = std::from_chars(first, first + t.text.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
      // Like the C library: too large is infinite, too small is zero.
      value = platform::ReadDouble(first, nullptr);
    }
    t.number = static_cast<float>(value);
    t.pos = i - 1;
    mPos = i;
    Push(std::move(t));
    return true;
  }

  bool ReadWord() {
    const std::size_t start = mPos;
    std::size_t i = mPos;
    while (IsAsciiLetter(At(i)) || IsAsciiDigit(At(i)) || At(i) == '_') ++i;
    const std::string_view word = mText.substr(start, i - start);
    TScriptToken t;
    t.pos = i - 1;
    t.text.assign(word);
    t.keyword = LookUpKeyword(word);
    t.kind = t.keyword != kNoToken ? TokenKind::kKeyword : TokenKind::kIdentifier;
    t.parenFollows = At(i) == '(';
    // Names hold 31 characters; a built-in's own name may be longer (the table's longest has 32).
    if (t.kind == TokenKind::kIdentifier && word.size() > kMaxNameLength && !(t.parenFollows && internal_func(word) >= 0))
      return Fail(0, start + kMaxNameLength);
    mPos = i;
    Push(std::move(t));
    return true;
  }

  bool ReadString(std::size_t from, std::string_view close) {
    const std::size_t start = mPos;
    std::size_t i = from;
    while (true) {
      if (AtEnd(i)) return Fail(18, start);
      if (At(i) == '\n' || At(i) == '\r') return Fail(0, i > 0 ? i - 1 : i);
      if (mText.substr(i, close.size()) == close) break;
      ++i;
    }
    if (i - from > kMaxTokenLength) return FailTooLong("A string", i - from, kMaxTokenLength, start);
    TScriptToken t;
    t.kind = TokenKind::kString;
    t.text.assign(mText.substr(from, i - from));
    mPos = i + close.size();
    t.pos = mPos - 1;
    Push(std::move(t));
    return true;
  }

  bool ReadOperator() {
    const unsigned char c = At(mPos);
    const unsigned char n = At(mPos + 1);
    struct Pair {
      unsigned char first, second;
      int op;
    };
    static constexpr std::array<Pair, 17> kPairs{{
        {'<', '=', kOpLessEqual},     {'>', '=', kOpGreaterEqual},   {'=', '=', kOpEqual},
        {'!', '=', kOpNotEqual},      {'&', '&', kOpAnd},            {'|', '|', kOpOr},
        {'*', '*', kOpPower},         {'+', '=', kOpPlusAssign},     {'-', '=', kOpMinusAssign},
        {'*', '=', kOpTimesAssign},   {'/', '=', kOpDivideAssign},   {'+', '+', kOpIncrement},
        {'-', '-', kOpDecrement},     {':', '=', kOpBind},           {'-', '>', kOpArrow},
        {'<', 0, kOpLess},            {'>', 0, kOpGreater},
    }};
    for (const Pair& p : kPairs) {
      if (p.first == c && (p.second == 0 || p.second == n)) {
        const std::size_t length = p.second == 0 ? 1 : 2;
        mPos += length;
        PushDelimiter(p.op, mPos - 1);
        return true;
      }
    }
    static constexpr std::string_view kSingles = "+-*^/%=;(),'[]!?:&.";
    if (kSingles.find(static_cast<char>(c)) != std::string_view::npos) {
      if (c == '\'') return ReadCharacter();
      PushDelimiter(c, mPos++);
      return true;
    }
    // Any other character of ASCII ("#", "$", "~", a single "|") stands for nothing. Beyond ASCII
    // a character is no part of the language: a minus sign of typeset text or a full-width digit
    // skipped would change a number without a word.
    if (c < 0x80) {
      ++mPos;
      return true;
    }
    return FailWith(NameOfCharacter(mPos) + " is not part of a script", mPos);
  }

  // "The character '−' (U+2212)" for the UTF-8 sequence at i, or "The byte 0xNN" for a byte that
  // begins none.
  std::string NameOfCharacter(std::size_t i) const {
    const unsigned char c = At(i);
    std::size_t extra = 0;
    char32_t code = 0;
    if ((c & 0xE0) == 0xC0 && c >= 0xC2)
      extra = 1, code = c & 0x1F;
    else if ((c & 0xF0) == 0xE0)
      extra = 2, code = c & 0x0F;
    else if ((c & 0xF8) == 0xF0 && c <= 0xF4)
      extra = 3, code = c & 0x07;
    bool valid = extra > 0;
    for (std::size_t k = 1; valid && k <= extra; ++k) {
      valid = !AtEnd(i + k) && (At(i + k) & 0xC0) == 0x80;
      code = (code << 6) | (At(i + k) & 0x3F);
    }
    char text[64];
    if (!valid) {
      std::snprintf(text, sizeof text, "The byte 0x%02X", unsigned(c));
      return text;
    }
    std::snprintf(text, sizeof text, "(U+%04X)", unsigned(code));
    return "The character '" + std::string(mText.substr(i, extra + 1)) + "' " + text;
  }

  // 'x': the character as a signed byte; the closing quote must follow at once.
  bool ReadCharacter() {
    const std::size_t start = mPos;
    if (AtEnd(start + 1)) return Fail(18, start);
    if (At(start + 2) != '\'') return Fail(15, start + 1);
    TScriptToken t;
    t.kind = TokenKind::kNumber;
    t.number = static_cast<float>(static_cast<signed char>(At(start + 1)));
    t.text.assign(mText.substr(start, 3));
    t.pos = start + 2;
    mPos = start + 3;
    Push(std::move(t));
    return true;
  }
};

}  // namespace

bool IsScriptVariable(int type) { return (type >= 2 && type <= 11) || (type >= 13 && type <= 15); }

tokens LookUpKeyword(std::string_view word) {
  for (const KeywordRow& row : kScriptKeywords) {
    if (SameWordIgnoringCase(row.name, word)) return row.code;
  }
  return kNoToken;
}

std::vector<TScriptToken> Tokenize(std::string_view text) { return TTokenReader(text).Run(); }

}  // namespace qrvs::script
