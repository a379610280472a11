#pragma once
// Saving a whole file with the user told of a failure: what failed, and the system's reason.

#include <filesystem>
#include <string_view>

// Writes the bytes as platform::ReplaceFileContents does (the old file untouched and nothing left
// behind when it fails). On a failure tells the user `failure` followed by the system's reason
// ("… could not be written: the disk is full", "…: read-only file system") and returns false.
bool SaveWholeFile(const std::filesystem::path& file, std::string_view bytes, std::string_view failure);
