#pragma once
// Paths as scripts, stored files and dialogs give them, turned into file specifications of this
// system (a file specification is a std::filesystem::path), and the folder that holds the
// preferences. Qt-free: model code resolves paths through this.

#include "platform/FileResult.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// The folder that holds the running program.
std::filesystem::path ApplicationDirectory();

// The user's home folder: $HOME, else the password database's entry.
std::filesystem::path HomeFolder();

// Resolves a '/'-separated path. A relative path is taken against `relativeTo` (the folder the
// caller names, such as the script working folder). Paths written on the original system as
// "/Users/<name>/..." (the letters of "Users" in any case) mean the home folder of the user who
// runs the program: "$HOME/...". Every other absolute path is the operating system's.
// "." and ".." are left for the operating system to interpret.
std::filesystem::path ResolvePath(std::string_view path, const std::filesystem::path& relativeTo);

// $XDG_CONFIG_HOME (else ~/.config) / programName, created with its parents when missing.
// Creation failures leave the path as it is; the caller's write then reports the failure.
std::filesystem::path PreferencesFolder(const std::string& programName = "QuorvalisX");

// $XDG_CACHE_HOME (else ~/.cache) / programName: where files that can be made again from others
// are kept. Not created here; users of it create their own folder inside with the modes they need.
std::filesystem::path CacheFolder(const std::string& programName = "QuorvalisX");

}  // namespace platform
