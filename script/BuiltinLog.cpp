// Log output, script control, the date stamp, numeric notes and the progress window.
#include "script/BuiltinTable.h"
#include "script/TBuiltinCall.h"
#include "app/UserMessages.h"
#include "numeric/Rounding.h"
#include "script/ScriptErrors.h"
#include "script/ScriptRun.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace qrvs::script {
namespace {


// A value as print shows it: the text of a string, a number or complex number as EncodeNumber
// writes it.
std::string PrintText(const TVariable& v) {
  TVariable text(kString);
  text = v;
  std::string s = text.mText;
  // A written "\n" becomes a line break, up to the first backslash that is not one.
  std::size_t at = 0;
  while ((at = s.find('\\', at)) != std::string::npos) {
    if (at + 1 >= s.size() || s[at + 1] != 'n') break;
    s.replace(at, 2, " \n");
    at += 2;
  }
  return s;
}

bool WriteToLog(TBuiltinCall& call, bool lineFeed, const char* usage) {
  auto args = call.GetFunctionParameters(1);
  if (args.size() != 1) ThrowScriptText(usage);
  const TVariable& v = *args[0];
  if (v.mType != kString && v.mType != kNumber && v.mType != kComplexNumber) return false;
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
  const auto& open = ScriptSinks().openLogWindow;
  call.Result().SetNumber(open && open() ? 1.0f : 0.0f);
  return true;
}

bool call_exit(TBuiltinCall& call) {
  call.GetFunctionParameters(1);
  call.Result().DeAllocate();
  ExitScript();
}

bool call_throw(TBuiltinCall& call) {
  auto args = call.GetFunctionParameters(1);
  if (args.empty()) ThrowScriptText("Error");
  const TVariable& v = *args[0];
  if (v.mType == kString && !v.mText.empty()) ThrowScriptText(v.mText.substr(0, 255));
  if (v.mType == kNumber) {
    char text[64];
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
  const auto line = [&](std::size_t i) { return args[i]->mType == kString ? args[i]->mText : PrintText(*args[i]); };
  if (const auto& sink = ScriptSinks().openAndSetProgressWindow) sink(line(0), line(1), line(2));
  return false;
}

bool call_CloseProgressWindow(TBuiltinCall& call) {
  call.GetFunctionParameters(0);
  if (const auto& sink = ScriptSinks().closeProgressWindow) sink();
  return false;
}

// ---- Rows whose handlers come later --------------------------------------------------------------

constexpr BuiltinHandler call_ClearLogWindow = nullptr;
constexpr BuiltinHandler call_datestamp = nullptr;
constexpr BuiltinHandler call_Delay = nullptr;
constexpr BuiltinHandler call_DoEvents = nullptr;
constexpr BuiltinHandler call_GetPersistentNumberNote = nullptr;
constexpr BuiltinHandler call_SetPersistentNumberNote = nullptr;

const TBuiltinFunction kLogRows[] = {
    {"clearlogwindow", call_ClearLogWindow,
     "void ClearLogWindow([bool saveContent = false])"},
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
