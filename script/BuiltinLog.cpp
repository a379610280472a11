// Log output, script control, the date stamp, numeric notes and the progress window.
#include "script/BuiltinTable.h"
#include "script/TBuiltinCall.h"
#include "app/UserMessages.h"
#include "numeric/Rounding.h"
#include "script/ScriptErrors.h"
#include "platform/TickClock.h"
#include "script/ScriptRun.h"
#include "script/TScriptInterpreter.h"
#include "app/StopRequests.h"

#include <cmath>
#include <cstdio>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <map>
#include <string>
#include <thread>

namespace qrvs::script {
namespace {


// A value as print shows it: the text of a string, a number or complex number as EncodeNumber
// writes it.
std::string PrintText(const TVariable& v) {
  // The variable is typed as a string first, so the assignment converts the value to text instead
  // of copying its type.
  TVariable text(kString);
  text = v;
  std::string s = text.mText;
  // A written "\n" becomes a line break, up to the first backslash that is not one.
  std::size_t at = 0;
  while ((at = s.find('\\', at)) != std::string::npos) {
    // A backslash at the very end, or one before another letter, ends the search. In a\nb\tc\nd
    // only the first pair is changed, because the \t stops the loop before the last one.
    if (at + 1 >= s.size() || s[at + 1] != 'n') break;
    // The space keeps the replacement two characters long, so the step of 2 below lands just after
    // it.
    s.replace(at, 2, " \n");
    at += 2;
  }
  return s;
}

// Shared by Print and Result, which differ only in the line feed. Like the other handlers here
// that set no result, it returns false.
bool WriteToLog(TBuiltinCall& call, bool lineFeed, const char* usage) {
  auto args = call.GetFunctionParameters(1);
  if (args.size() != 1) ThrowScriptText(usage);
  const TVariable& v = *args[0];
  // Values of other types, such as images, are passed over without an error and without opening
  // the log.
  if (v.mType != kString && v.mType != kNumber && v.mType != kComplexNumber) return false;
  // The window layer may have set no hook, so it is tested before the call. Opening comes before
  // the report, so the window is there when the text arrives.
  if (const auto& open = ScriptHooks().openClosedLogWindow) open();
  Report(PrintText(v) + (lineFeed ? "\n" : ""));
  return false;
}

bool call_print(TBuiltinCall& call) {
  return WriteToLog(call, true, "Wrong number of arguments to Print(string)");
}

bool call_result(TBuiltinCall& call) {
  return WriteToLog(call, false, "Wrong number of arguments to Result(string)");
}

bool call_openLogWindow(TBuiltinCall& call) {
  call.GetFunctionParameters(0);
  const auto& open = ScriptHooks().openLogWindow;
  // The result is 1 only when a hook is set and reports success; without a hook it is 0.
  call.Result().SetNumber(open && open() ? 1.0f : 0.0f);
  return true;
}

bool call_exit(TBuiltinCall& call) {
  call.GetFunctionParameters(1);
  call.Result().DeAllocate();
  // ExitScript does not come back, which is why no value is returned after it. The result is
  // released first for the same reason.
  ExitScript();
}

bool call_throw(TBuiltinCall& call) {
  auto args = call.GetFunctionParameters(1);
  if (args.empty()) ThrowScriptText("Error");
  const TVariable& v = *args[0];
  // Messages are cut to 255 characters.
  if (v.mType == kString && !v.mText.empty()) ThrowScriptText(v.mText.substr(0, 255));
  if (v.mType == kNumber) {
    char text[64];
    // The comparison is false for NaN and infinity, so both give code 0, as do values of 2e9 and
    // beyond. What remains fits a 32-bit long. A thrown 3 is reported as "Code: 3".
    const float code = std::fabs(v.mNumber) < 2e9f ? v.mNumber : 0.0f;  // NaN too
    std::snprintf(text, sizeof text, "Code: %ld", numeric::near(code));
    ScriptExecutionError(text);
  }
  return false;
}

bool call_OpenAndSetProgressWindow(TBuiltinCall& call) {
  auto args = call.GetFunctionParameters(3);
  if (args.size() != 3)
    ThrowScriptText("Wrong number of arguments to OpenAndSetProgressWindow(string,string,string)");
  // Strings go to the window as written; other values are turned into text by PrintText.
  const auto line = [&](std::size_t i) { return args[i]->mType == kString ? args[i]->mText : PrintText(*args[i]); };
  // Without a hook nothing is shown, but the arguments have been evaluated and counted all the
  // same.
  if (const auto& sink = ScriptHooks().openAndSetProgressWindow) sink(line(0), line(1), line(2));
  return false;
}

bool call_CloseProgressWindow(TBuiltinCall& call) {
  call.GetFunctionParameters(0);
  if (const auto& sink = ScriptHooks().closeProgressWindow) sink();
  return false;
}

bool call_DoEvents(TBuiltinCall& call) {
  call.Fetch(0);
  ProcessEvents();
  return call.ReturnNothing();
}

// Waits the sixtieths of a second on the program's clock, serving events and returning at once
// when the user stops the script (Ctrl+period), which the interpreter then acts on.
bool call_Delay(TBuiltinCall& call) {
  call.Fetch(1);
  const float requested = call.Count() == 1 ? call.Number(0) : 0.0f;
  // The first test is negated so that NaN joins zero and negative requests as no wait. The limit
  // rounds to 2^32 as a float, so any float below it converts without overflow. Fractions of a
  // tick are dropped.
  const std::uint32_t ticks = !(requested > 0)          ? 0u
                              : requested >= 4294967295.0f ? 4294967295u
                                                           : static_cast<std::uint32_t>(requested);
  const std::uint32_t start = platform::TickCount();
  // Unsigned subtraction gives the elapsed ticks even when the counter wraps: from 4294967290 to 4
  // is 10 ticks. The stop request is looked at on each pass, so a long delay can be broken off.
  while (platform::TickCount() - start < ticks && !CurrentStop().stop_requested()) {
    ProcessEvents();
    // The pause keeps the loop from taking a whole processor, and is shorter than a tick of about
    // 17 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return call.ReturnNothing();
}

bool call_datestamp(TBuiltinCall& call) {
  static constexpr const char* kMonths[] = {"Jan.", "Feb.", "Mar.", "Apr.", "May",  "Jun.",
                                            "Jul.", "Aug.", "Sep.", "Oct.", "Nov.", "Dec."};
  call.Fetch(0);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[64];
  // The month counts from 0, which suits the array, and the year from 1900. Nothing is padded:
  // five minutes and three seconds past nine reads 9:5:3.
  std::snprintf(text, sizeof text, "%s %d %d , %d:%d:%d", kMonths[local.tm_mon], local.tm_mday, local.tm_year + 1900,
                local.tm_hour, local.tm_min, local.tm_sec);
  return call.ReturnString(text);
}

// Numbers kept by name for the rest of the run.
std::map<std::string, float>& NumberNotes(TBuiltinCall& call) {
  // The map is static and so outlives any one call. The owner pointer is only compared, never
  // followed: a call from a different interpreter clears the notes before they are used.
  static std::map<std::string, float> notes;
  static const TScriptInterpreter* owner = nullptr;
  if (owner != &call.Interpreter()) {
    notes.clear();
    owner = &call.Interpreter();
  }
  return notes;
}

bool call_SetPersistentNumberNote(TBuiltinCall& call) {
  call.Fetch(2);
  call.ExpectCount(2, "Wrong number of arguments to SetPersistentNumberNote(string,number)");
  if (call.Arg(0).mType != kString) ThrowScriptText("The name of a number note must be a string");
  // A note of the same name is overwritten.
  NumberNotes(call)[call.Arg(0).mText] = call.Number(1);
  return call.ReturnNothing();
}

// The variable takes the note's number; a name without a note leaves it as it was, and the
// result tells which (1 found, 0 not).
bool call_GetPersistentNumberNote(TBuiltinCall& call) {
  call.Fetch(2);
  call.ExpectCount(2, "Wrong number of arguments to GetPersistentNumberNote(string,number)");
  if (call.Arg(0).mType != kString) ThrowScriptText("The name of a number note must be a string");
  const auto& notes = NumberNotes(call);
  const auto found = notes.find(call.Arg(0).mText);
  if (found == notes.end()) return call.ReturnNumber(0);
  const float value = found->second;
  // If the second argument names no variable the number is not stored, yet the result is still 1,
  // so a script can use this just to ask whether a note exists.
  if (TVariable* v = call.Variable(1)) StoreNumber(*v, value);
  return call.ReturnNumber(1);
}

// ---- Rows whose handlers the window layer binds ---------------------------------------------------

constexpr BuiltinHandler call_ClearLogWindow = nullptr;

// openlogwindow and openresultswindow share a handler, as do throw and throwstring. The null
// handler of clearlogwindow goes with the extra true in its row.
const TBuiltinFunction kLogRows[] = {
    {"clearlogwindow", call_ClearLogWindow,
     "void ClearLogWindow([bool saveContent = false])", true},
    {"closeprogresswindow", call_CloseProgressWindow,
     "void CloseProgressWindow()"},
    {"datestamp", call_datestamp,
     "DateStamp()"},
    {"delay", call_Delay,
     "void Delay(number sixtiethOfSeconds)\n\tDelays the execution of the script by sixtiethOfSeconds"},
    {"doevents", call_DoEvents,
     "DoEvents()"},
    {"exit", call_exit,
     "Exit()"},
    {"getpersistentnumbernote", call_GetPersistentNumberNote,
     "GetPersistentNumberNote()"},
    {"openandsetprogresswindow", call_OpenAndSetProgressWindow,
     "OpenAndSetProgressWindow()"},
    {"openlogwindow", call_openLogWindow,
     "void OpenLogWindow()\nOpen the log window"},
    {"openresultswindow", call_openLogWindow,
     "void OpenResultsWindow()\nOpen the log window"},
    {"print", call_print,
     "void Print(string...)\n\tWrites a string to the log window. Nunbers are converted to strings\n\tExample Print(\"Value of x = \"+x)\n\tEach Print statement gets a linefeed"},
    {"result", call_result,
     "void Result(string...)\n\tEquivalent to Print, but without an automatic linefeed: See Print"},
    {"setpersistentnumbernote", call_SetPersistentNumberNote,
     "SetPersistentNumberNote()"},
    {"throw", call_throw,
     "Throw()"},
    {"throwstring", call_throw,
     "ThrowString()"},
};

}  // namespace

std::span<const TBuiltinFunction> LogBuiltins() { return kLogRows; }

}  // namespace qrvs::script
