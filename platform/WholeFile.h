#pragma once
// Reads a whole file into memory: the one way the program takes in a file in one piece, so that
// a folder (or a device, or a socket) where a file is expected, a file that vanishes or fails
// part-way, or one too large for memory, comes back as a refusal with its reason instead of an
// exception. Qt-free.

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// The bytes of the regular file at the path; nothing when there is none, when the path names a
// folder or anything else that is not a regular file, or when reading fails. why, when given,
// then receives the reason in a few words ("does not exist", "is a folder", "is not a regular
// file", "cannot be opened", "cannot be read", "does not fit in memory").
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file, std::string* why = nullptr);

}  // namespace platform
