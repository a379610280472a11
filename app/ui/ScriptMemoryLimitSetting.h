#pragma once
// The ceiling on what a script's values may hold together, as the user sets it in the
// Preferences dialog. The preferences record has a fixed layout with no room for it, so it is
// kept beside the record in the config folder, in the file "Script Memory Limit": one decimal
// number of megabytes, 0 for no ceiling below what the machine can give.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

// The largest limit the dialog takes: 16 TB.
inline constexpr std::uint64_t kMaxScriptMemoryMegabytes = std::uint64_t{1} << 24;

std::filesystem::path ScriptMemoryLimitFile();

// The limit in force, in megabytes (0: none below the machine's).
std::uint64_t ScriptMemoryLimitMegabytes();

// A whole number of megabytes from 0 to kMaxScriptMemoryMegabytes, blanks around it allowed;
// nothing for any other text.
std::optional<std::uint64_t> ParseScriptMemoryMegabytes(std::string_view text);

// Reads the file at start-up and passes the limit on. A missing file means no limit; one that
// cannot be read or holds no valid number is said on the status line and ignored.
void LoadScriptMemoryLimit();

// Takes the limit, passes it on and writes the file; false (said) when the file could not be
// written (the limit still holds for this run).
bool SetScriptMemoryLimitMegabytes(std::uint64_t megabytes);

// What applies the limit, in bytes (0: none), to script runs; installed by the program at
// start-up, before the preferences are read.
void InstallScriptMemoryLimitSink(std::function<void(std::uint64_t bytes)> sink);
