#pragma once
// The words and symbols of the script language. The codes 1 to 15 of `tokens` are also the type
// tags of script values.
//
// The whole text is read into tokens before anything runs. A fault in the text (an unclosed
// string or comment, an over-long word) ends the token list with an error token at that place,
// so the statements before it still run and the error is reported when execution reaches it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qrvs::script {

enum tokens : std::uint8_t {
  kNoToken = 0,
  kVoid = 1,
  kComplexNumber = 2,
  kNumber = 3,
  kString = 4,
  kImage = 5,
  kComplexImage = 6,
  kImage3D = 7,
  kComplexImage3D = 8,
  kFile = 9,
  kVector = 10,
  kMatrix = 11,
  kArray = 12,
  kImageStack = 13,
  kSimulation = 14,
  kMicroscope = 15,
  kIf = 16,
  kElse = 17,
  kFor = 18,
  kDo = 19,
  kWhile = 20,
  kTert = 22,
  kTry = 23,
  kCatch = 24,
  kReturn = 27,
  kBreak = 28,
  kContinue = 29,
  kLineEndCode = 30,
  kEndOfText = 31,
  kEnd = 32,
  kHelp = 33,
};

// A value type that a variable can be declared with (2 to 11, 13 to 15).
bool IsScriptVariable(int type);
// The keyword code of a word, compared without regard to case; kNoToken when none.
tokens LookUpKeyword(std::string_view word);

// Operator codes: the two-character operators and the relational ones keep the program's
// control codes; every other operator is its own character.
enum ScriptOp : int {
  kOpLess = 1,
  kOpLessEqual = 2,
  kOpGreater = 3,
  kOpGreaterEqual = 4,
  kOpEqual = 5,
  kOpNotEqual = 6,
  kOpAnd = 7,
  kOpOr = 8,
  kOpPower = 9,
  kOpPlusAssign = 10,
  kOpMinusAssign = 11,
  kOpTimesAssign = 12,
  kOpDivideAssign = 13,
  kOpIncrement = 14,
  kOpDecrement = 15,
  kOpBind = 100,   // ":="
  kOpArrow = 101,  // "->"
};

enum class TokenKind : std::uint8_t {
  kDelimiter,
  kIdentifier,
  kNumber,
  kKeyword,
  kString,
  kBlock,    // "{" or "}"
  kLineEnd,
  kEnd,      // end of the text
  kError,    // the text cannot be read on from here (see errorCode)
};

struct TScriptToken {
  TokenKind kind = TokenKind::kEnd;
  int op = 0;              // delimiters: a ScriptOp or the character; blocks: '{' or '}'
  tokens keyword = kNoToken;
  bool parenFollows = false;  // a word directly followed by "(" (no blank between)
  float number = 0;
  std::string text;         // words (as written), string contents
  std::size_t pos = 0;      // offset of the token's last character in the text
  int errorCode = 0;        // kError: the syntax error's number
};

// Longest token and longest name the language accepts.
inline constexpr std::size_t kMaxTokenLength = 255;
inline constexpr std::size_t kMaxNameLength = 31;

// Reads the whole text. Always ends with a kEnd token (after a kError token when the text could
// not be read to its end). Typographic quotes may be UTF-8 (“ ”) or Mac OS Roman (0xD2, 0xD3).
std::vector<TScriptToken> Tokenize(std::string_view text);

}  // namespace qrvs::script
