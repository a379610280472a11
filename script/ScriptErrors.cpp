/*
 * Ends a running script by throwing: the error, exit and throw helpers fill a TScriptStop or a
 * TScriptThrown and never return to their caller. StopIfAsked throws only while the current stop
 * request is set. PollScriptStop serves events first, so that a request raised by those events is
 * seen at once. ForEachRowBlock splits long work on image rows into blocks and polls between them.
 */
#include "script/ScriptErrors.h"

#include "app/UserMessages.h"
#include "app/StopRequests.h"

#include <algorithm>
#include <array>

namespace qrvs::script {

const char* SyntaxErrorMessage(int code) {
  static constexpr std::array<const char*, 19> kMessages{
      "syntax error",
      "unbalanced parentheses",
      "no expression present",
      "equals sign expected",
      "not a variable",
      "parameter error",
      "semicolon expected",
      "unbalanced braces",
      "function undefined",
      "type specifier expected",
      "too many nested function calls",
      "return without call",
      "parentheses expected",
      "comma expected",
      "while expected",
      "closing quote expected",
      "not a string",
      "too many local variables",
      "end of file encountered",
  };
  // A code outside 0 to 18, such as the default -1, gives the plain syntax error.
  return code >= 0 && code < static_cast<int>(kMessages.size()) ? kMessages[code] : kMessages[0];
}

void SyntaxError(int code) {
  TScriptStop stop;
  stop.syntaxCode = code;
  throw stop;
}

void ScriptExecutionError(const std::string& text) {
  TScriptStop stop;
  stop.message = text;
  throw stop;
}

void ExitScript() { throw TScriptStop{}; }

void ThrowScriptText(const std::string& text) { throw TScriptThrown{text}; }

void StopIfAsked() {
  // The request stays with the run: computations the script would start later see it too.
  if (!CurrentStop().stop_requested()) return;
  TScriptStop stop;
  stop.message = "Execution of script canceled";
  stop.stoppedByUser = true;
  throw stop;
}

void PollScriptStop() {
  ProcessEvents();
  StopIfAsked();
}

void ForEachRowBlock(long rows, long rowElements, const std::function<void(long first, long last)>& work) {
  // A row of 4096 elements gives 2^20 / 4096 = 256 rows per block. Rows longer than 2^20 elements
  // go one at a time, and the inner max keeps an empty row from dividing by zero.
  const long step = std::max(1L, kElementsBetweenPolls / std::max(1L, rowElements));
  for (long first = 0; first < rows; first += step) {
    if (first > 0) PollScriptStop();
    work(first, std::min(rows, first + step));
  }
}

}  // namespace qrvs::script
