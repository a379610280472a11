#pragma once
// A script text read into a syntax tree before it runs: its user functions, its global
// declarations and main. A fault in the text becomes an error node at its place, so what comes
// before it still runs and the error is reported, with its line, when execution reaches it.

#include "script/ScriptTokens.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qrvs::script {

enum class NodeKind : std::uint8_t {
  // expressions
  kNumberLiteral, kStringLiteral, kEmpty, kName, kElement, kCall, kMember, kPreIncrement,
  kPostIncrement, kUnary, kPower, kBinary, kCompare, kLogic, kConditional, kAssign,
  kElementAssign, kBind, kTert, kDeclaration, kDeclarator, kError,
  // statements
  kBlock, kExpression, kIf, kFor, kWhile, kDo, kTry, kReturn, kBreak, kContinue, kEndStatement,
  kHelp,
};

struct TScriptNode;

// One step of the flat form of arithmetic on numbers: push a literal or a variable, or combine
// the top of the stack.
struct TNumericStep {
  enum Code : std::uint8_t { kLiteral, kVariable, kBinary, kCompare, kNegate };
  Code code = kLiteral;
  int op = 0;
  float value = 0;
  const TScriptNode* variable = nullptr;  // kVariable: the name node
  std::size_t pos = 0;
};

// The deepest operand stack of a flat form.
inline constexpr std::size_t kMaxNumericStack = 64;

inline constexpr int kBuiltinNotLookedUp = -2;

struct TScriptNode {
  TScriptNode() = default;
  TScriptNode(const TScriptNode&) = delete;
  TScriptNode& operator=(const TScriptNode&) = delete;
  ~TScriptNode();

  NodeKind kind = NodeKind::kEmpty;
  int op = 0;                 // operator, declared type, or syntax error number (kError)
  std::size_t pos = 0;        // where errors of this node are reported
  float number = 0;
  std::string name;           // variables and functions in lower case; strings as written
  std::string text;           // the name as written; members; error messages; help topics
  std::vector<char> separators;  // element forms: ',' or ':' between the indices
  std::vector<std::unique_ptr<TScriptNode>> kids;
  // A call whose name is a keyword written directly before "(" (int(, help(, realimage().
  bool keywordCall = false;
  // Arithmetic made only of numbers and names, outermost nodes only: the same in postfix order,
  // run without recursion while every name holds a number.
  std::vector<TNumericStep> numeric;
  // The variable this name found last, valid while the interpreter's binding epoch is unchanged.
  mutable void* cachedVariable = nullptr;
  mutable std::uint64_t cachedEpoch = 0;
  // The row of the built-in table a call names (−1: none), found on the call's first run, and
  // that row's function of one number when it is an element-wise built-in of one argument.
  mutable int builtin = kBuiltinNotLookedUp;
  mutable float (*numberFunction)(float x, float p) = nullptr;
};

struct TScriptParameter {
  tokens type = kNumber;
  bool byReference = false;
  std::string name;  // lower case
};

struct TScriptFunction {
  std::string name;  // lower case
  tokens resultType = kVoid;
  std::vector<TScriptParameter> parameters;
  std::unique_ptr<TScriptNode> body;  // a block; an error node when the header is faulty
  std::size_t pos = 0;
};

struct TScriptProgram {
  std::vector<TScriptFunction> functions;
  // Run before main, in order: global declarations, or an error that stops the run first.
  std::vector<std::unique_ptr<TScriptNode>> globals;
  // True when the text defines main itself; otherwise the whole text is main's body.
  bool definesMain = false;

  const TScriptFunction* FindFunction(std::string_view lowerName) const;
};

// Deepest nesting of parentheses, blocks, statements and operator chains that the parser
// accepts: deeper text is an error, never a stack overflow when it is read, run or freed.
inline constexpr int kMaxScriptNesting = 1000;

TScriptProgram ParseScript(std::string_view text);

}  // namespace qrvs::script
