#include "script/ScriptRun.h"

#include "app/UserMessages.h"
#include "numeric/FloatBlockAccounting.h"
#include "platform/MacRoman.h"
#include "platform/Str255.h"
#include "platform/SystemMemory.h"
#include "platform/WholeFile.h"
#include "script/TScriptInterpreter.h"
#include "app/StopRequests.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace qrvs::script {
namespace {

TScriptHooks& Sinks() {
  static TScriptHooks sinks;
  return sinks;
}

bool gScriptRunning = false;
bool gLastRunStopped = false;
double gMaxScriptImagePixels = 268435456.0;
std::uint64_t gScriptMemoryLimit = 0;

std::filesystem::path& RunningScriptFolder() {
  static std::filesystem::path folder;
  return folder;
}

std::filesystem::path& WorkingFolder() {
  static std::filesystem::path folder;
  return folder;
}

// Lines count from 1; a "\r\n" pair is one line end, a lone "\r" another.
long LineOfPosition(std::string_view text, std::size_t pos) {
  long line = 1;
  for (std::size_t i = 0; i < pos && i < text.size(); ++i) {
    if (text[i] == '\n') ++line;
    if (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')) ++line;
  }
  return line;
}

// Where the line that holds the position begins (a position on a line end belongs to the line
// before); `pos` moves back off the line end.
std::size_t LineStartAt(std::string_view text, std::size_t& pos) {
  if (pos >= text.size()) pos = text.size() - 1;
  while (pos > 0 && (text[pos] == '\n' || text[pos] == '\r')) --pos;
  std::size_t start = pos;
  while (start > 0 && text[start - 1] != '\n' && text[start - 1] != '\r') --start;
  return start;
}

// The whole line that holds the position.
std::string LineAt(std::string_view text, std::size_t pos) {
  if (text.empty()) return {};
  const std::size_t start = LineStartAt(text, pos);
  std::size_t end = pos;
  while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
  return platform::CutToStr255(std::string(text.substr(start, end - start)));
}

// The error's line for its message: the whole line, as the stop's status line quotes it, after
// the line end before it (included).
std::string ExcerptAt(std::string_view text, std::size_t pos) {
  if (text.empty()) return {};
  std::size_t at = pos;
  const std::size_t start = LineStartAt(text, at);
  return (start > 0 ? std::string(1, text[start - 1]) : std::string()) + LineAt(text, pos);
}

std::string StopMessage(std::string_view text, const TScriptStop& stop, std::size_t pos) {
  const long line = LineOfPosition(text, pos);
  char head[600];
  if (stop.syntaxCode >= 0) {
    std::snprintf(head, sizeof head, "%s in line %ld ", SyntaxErrorMessage(stop.syntaxCode), line);
  } else {
    std::snprintf(head, sizeof head, "Error: %.500s in line %ld ", stop.message.c_str(), line);
  }
  return head + ExcerptAt(text, pos);
}

bool IsValidUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t extra = 0;
    if (c < 0x80) extra = 0;
    else if ((c & 0xE0) == 0xC0 && c >= 0xC2) extra = 1;
    else if ((c & 0xF0) == 0xE0) extra = 2;
    else if ((c & 0xF8) == 0xF0 && c <= 0xF4) extra = 3;
    else return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += extra + 1;
  }
  return true;
}

}  // namespace

TScriptHooks InstallScriptHooks(TScriptHooks sinks) {
  TScriptHooks previous = std::move(Sinks());
  Sinks() = std::move(sinks);
  return previous;
}

const TScriptHooks& ScriptHooks() { return Sinks(); }

bool ScriptIsRunning() { return gScriptRunning; }

bool LastRunWasStopped() { return gLastRunStopped; }

void SetMaxScriptImagePixels(double pixels) { gMaxScriptImagePixels = pixels; }

double MaxScriptImagePixels() { return gMaxScriptImagePixels; }

void SetScriptMemoryLimit(std::uint64_t bytes) { gScriptMemoryLimit = bytes; }

std::uint64_t ScriptMemoryLimit() {
  const std::uint64_t available = AvailableMemoryBytes() / 10 * 9;
  if (available == 0) return gScriptMemoryLimit;
  return gScriptMemoryLimit == 0 ? available : std::min(available, gScriptMemoryLimit);
}

std::string ScriptTextFromBytes(std::string_view bytes) {
  if (IsValidUtf8(bytes)) return std::string(bytes);
  return platform::MacRomanToUtf8(bytes);
}

int ExecuteScript(std::string_view text) {
  if (gScriptRunning) {
    PutMessage("A script is already running");
    return 0;
  }
  gScriptRunning = true;
  gLastRunStopped = false;
  struct TRunFlag {
    ~TRunFlag() { gScriptRunning = false; }
  } runFlag;
  // The run owns its stop: Ctrl+period ends this script and whatever it started, and a stop asked
  // of the command that runs it (before it began, too) ends it as well.
  TStopScope stopScope;
  int status = 1;
  // The run's memory is counted from what the program holds now; the ceiling goes with the run.
  struct TMemoryCeiling {
    std::uint64_t previous;
    ~TMemoryCeiling() { SetFloatBytesCeiling(previous); }
  } ceiling{SetFloatBytesCeiling([] {
    const std::uint64_t limit = ScriptMemoryLimit();
    return limit == 0 ? 0 : FloatBytesHeld() + limit;
  }())};
  {
    // Everything the run made goes with the interpreter, however the run ends.
    std::unique_ptr<TScriptInterpreter> interpreter;
    try {
      interpreter = std::make_unique<TScriptInterpreter>(text);
      interpreter->Run();
    } catch (const TScriptStop& stop) {
      const std::size_t pos = interpreter ? interpreter->mPos : 0;
      if (stop.stoppedByUser) {
        // The user asked for it: no error, the status line says where the script stood, the
        // script's line (less its indentation) on a line of its own.
        std::string line = LineAt(text, pos);
        line.erase(0, line.find_first_not_of(" \t"));
        WriteStatus("Script stopped in line " + std::to_string(LineOfPosition(text, pos)) + ":\n" + line);
        gLastRunStopped = true;
      } else if (stop.syntaxCode >= 0 || !stop.message.empty()) {
        PutMessage(StopMessage(text, stop, pos));
      }
      status = 0;
    } catch (const TScriptThrown& thrown) {
      if (thrown.text == "break" || thrown.text == "continue") {
        TScriptStop stop;
        stop.message = thrown.text + " outside a loop";
        PutMessage(StopMessage(text, stop, interpreter ? interpreter->mPos : 0));
        status = 0;
      } else {
        PutMessage(thrown.text);
      }
    } catch (const TOutOfMemory& e) {
      PutMessage(e.what());
      status = 0;
    } catch (const std::bad_alloc&) {
      PutMessage("Out of Memory");
      status = 0;
    } catch (const std::exception& e) {
      PutMessage(e.what());
      status = 0;
    }
  }
  if (status == 1) {
    if (const auto& close = ScriptHooks().closeProgressWindow) close();
  }
  return status;
}

int RunScriptfile(const std::filesystem::path& file) {
  std::filesystem::path path = file;
  if (path.is_relative() && !WorkingFolder().empty()) path = WorkingFolder() / path;
  std::string tooLarge;
  const auto bytes = platform::ReadWholeFileOfKind(path, kScriptFileKind, nullptr, &tooLarge);
  if (!bytes) {
    if (!tooLarge.empty()) PutMessage(tooLarge);
    return 0;
  }
  std::filesystem::path& folder = RunningScriptFolder();
  const std::filesystem::path previous = folder;
  folder = path.parent_path();
  const int status = ExecuteScript(ScriptTextFromBytes(*bytes));
  folder = previous;
  return status;
}

std::filesystem::path ScriptFileFolder() { return RunningScriptFolder(); }

std::filesystem::path ScriptWorkingFolder() { return WorkingFolder(); }

void SetScriptWorkingFolder(const std::filesystem::path& folder) { WorkingFolder() = folder; }

void InitializeWorkingDirectory() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
    WorkingFolder() = home;
}

}  // namespace qrvs::script
