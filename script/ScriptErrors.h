#pragma once
// How a running script stops.
//
// TScriptStop ends the whole run: a syntax error from the message table, an error with its own
// text, or a silent stop (exit, or an error whose message was already shown). Only the run's
// entry catches it; try and catch in the script never see it, and everything the run made is
// released as the exception unwinds.
//
// TScriptThrown is a text thrown by the built-in throw, by break and continue, or by a built-in
// that rejects its arguments: try, catch and loops see it.

#include <functional>
#include <string>

namespace qrvs::script {

struct TScriptStop {
  int syntaxCode = -1;   // 0 … 18: a message of the syntax table
  std::string message;   // otherwise this text ("Error: <text> in line …"); empty: silent
  bool hasPosition = false;
  std::size_t pos = 0;   // where in the text, when known
  bool stoppedByUser = false;  // Ctrl+period or a Stop: told as a stop, not as an error
};

struct TScriptThrown {
  std::string text;
};

// The syntax messages by number, 0 to 18.
const char* SyntaxErrorMessage(int code);

[[noreturn]] void SyntaxError(int code);
[[noreturn]] void ScriptExecutionError(const std::string& text);
[[noreturn]] void ExitScript();
[[noreturn]] void ThrowScriptText(const std::string& text);
// Ends the script as the user asked (Ctrl+period, a Stop) when they did.
void StopIfAsked();
// For built-ins that work long (a Fourier transform, one per image of a stack): serves events,
// as the engines do between their steps, and stops the script when the user asked it to stop.
void PollScriptStop();
// The elements of work between two looks for a stop: a few milliseconds' worth.
inline constexpr long kElementsBetweenPolls = 1L << 20;
// Runs work(first, last) over the rows [first, last) of an image of `rows` rows of `rowElements`
// elements each, in blocks of about kElementsBetweenPolls elements, with
// PollScriptStop between the blocks: a stop asked during a loop over a large image ends the
// script within a block, not when the whole image is done.
void ForEachRowBlock(long rows, long rowElements, const std::function<void(long first, long last)>& work);

}  // namespace qrvs::script
