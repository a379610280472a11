#include "script/ScriptRun.h"

#include "app/UserMessages.h"
#include "numeric/FloatBlockAccounting.h"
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

// The source line up to the error position, from the line end before it (included).
std::string ExcerptAt(std::string_view text, std::size_t pos) {
  if (text.empty()) return {};
  if (pos >= text.size()) pos = text.size() - 1;
  std::size_t end = pos;
  while (end > 0 && (text[end] == '\n' || text[end] == '\r')) --end;
  std::size_t start = end;
  while (start > 0 && text[start - 1] != '\n' && text[start - 1] != '\r' && end - start < 254) --start;
  if (start > 0) --start;  // the line end before the line
  return std::string(text.substr(start, end - start + 1));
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

constexpr std::array<char16_t, 128> kMacRomanHigh{
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3,
    0x00E5, 0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3,
    0x00A7, 0x2022, 0x00B6, 0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA,
    0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D,
    0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, 0x00CB, 0x00C8, 0x00CD, 0x00CE,
    0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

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

void AppendUtf8(std::string& out, char16_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

TScriptHooks InstallScriptHooks(TScriptHooks sinks) {
  TScriptHooks previous = std::move(Sinks());
  Sinks() = std::move(sinks);
  return previous;
}

const TScriptHooks& ScriptHooks() { return Sinks(); }

bool ScriptIsRunning() { return gScriptRunning; }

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
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80)
      out += ch;
    else
      AppendUtf8(out, kMacRomanHigh[c - 0x80]);
  }
  return out;
}

int ExecuteScript(std::string_view text) {
  if (gScriptRunning) {
    PutMessage("A script is already running");
    return 0;
  }
  gScriptRunning = true;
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
      if (stop.syntaxCode >= 0 || !stop.message.empty()) PutMessage(StopMessage(text, stop, pos));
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
  const auto bytes = platform::ReadWholeFile(path);
  if (!bytes) return 0;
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
