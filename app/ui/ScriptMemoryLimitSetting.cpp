/*
 * Holds the script memory limit as one process-wide number of megabytes and hands it, in bytes, to
 * an installed sink. Loading, setting and installing a sink each end in PassOn or call it, so the
 * sink learns the current limit whichever comes first.
 */
#include "app/ui/ScriptMemoryLimitSetting.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <system_error>

#include "app/UserMessages.h"
#include "platform/FilePaths.h"
#include "platform/FileReplace.h"
#include "platform/WholeFile.h"

namespace {

// Stays within kMaxScriptMemoryMegabytes: the parser refuses larger numbers and the setter clamps
// them. The shift to bytes therefore cannot overflow, as 2^24 MB is 2^44 bytes.
std::uint64_t gMegabytes = 0;

// A function-local static is built on first use, so a sink can be installed even during static
// initialisation.
std::function<void(std::uint64_t)>& Sink() {
  static std::function<void(std::uint64_t)> sink;
  return sink;
}

void PassOn() {
  if (Sink()) Sink()(gMegabytes << 20);
}

}  // namespace

std::filesystem::path ScriptMemoryLimitFile() { return platform::PreferencesFolder() / "Script Memory Limit"; }

std::uint64_t ScriptMemoryLimitMegabytes() { return gMegabytes; }

std::optional<std::uint64_t> ParseScriptMemoryMegabytes(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses trailing text: " 512\n" gives 512, but "512 MB" gives nothing. A number
  // too large for 64 bits sets error, and a minus sign is not accepted for an unsigned type.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > kMaxScriptMemoryMegabytes)
    return std::nullopt;
  return value;
}

void LoadScriptMemoryLimit() {
  // Reset first, so a missing or refused file also clears a limit set earlier.
  gMegabytes = 0;
  const std::filesystem::path file = ScriptMemoryLimitFile();
  std::error_code error;
  if (std::filesystem::exists(file, error)) {
    std::string why;
    // A number of megabytes takes a few bytes: a larger file is refused before it is read.
    constexpr std::uint64_t kMaxFileBytes = 64;
    const auto text = platform::ReadWholeFile(file, kMaxFileBytes, &why);
    const std::optional<std::uint64_t> megabytes = text ? ParseScriptMemoryMegabytes(*text) : std::nullopt;
    if (megabytes)
      gMegabytes = *megabytes;
    else
      WriteStatus("The script memory limit in " + file.string() + " was not read (" +
                  (text ? std::string("it holds no whole number of megabytes") : "it " + why) +
                  "): scripts may use what the machine can give");
  }
  PassOn();
}

bool SetScriptMemoryLimitMegabytes(std::uint64_t megabytes) {
  gMegabytes = std::min(megabytes, kMaxScriptMemoryMegabytes);
  // Applied before the file is written, so a failed save does not hold the limit back.
  PassOn();
  const std::string text = std::to_string(gMegabytes) + "\n";
  std::string why;
  if (!platform::ReplaceFileContents(ScriptMemoryLimitFile(), text, &why)) {
    PutMessage("Could not save the script memory limit to " + ScriptMemoryLimitFile().string() + ": " + why);
    return false;
  }
  return true;
}

void InstallScriptMemoryLimitSink(std::function<void(std::uint64_t bytes)> sink) {
  Sink() = std::move(sink);
  PassOn();
}
