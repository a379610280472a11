#pragma once
// Saving a whole file with the user told of a failure: what failed, and the system's reason.

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string_view>

// Writes the bytes as platform::ReplaceFileContents does (the old file untouched and nothing left
// behind when it fails). On a failure tells the user `failure` followed by the system's reason
// ("… could not be written: the disk is full", "…: read-only file system") and returns false:
// through `tell` when given (a program with message windows of its own), else as a warning.
bool SaveWholeFile(const std::filesystem::path& file, std::string_view bytes, std::string_view failure,
                   const std::function<void(std::string_view)>& tell = {});

// For writers that stream: opens the temporary that stands for `file` (in the fopen `mode`); null
// after telling the user `failure` with the system's reason when it cannot be made.
std::FILE* OpenSavedStream(const std::filesystem::path& file, const char* mode, std::string_view failure);
// Closes a stream of OpenSavedStream and puts it in the place of `file` when every write to it
// went through. Otherwise tells the user `failure` with the system's reason and returns false, the
// old file untouched and the temporary gone.
bool FinishSavedStream(std::FILE* stream, const std::filesystem::path& file, std::string_view failure);
