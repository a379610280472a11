#pragma once
// Writing a whole file so that a failure never leaves it half written: the bytes go to a
// temporary file beside it, which replaces the old file only once it is complete and on the
// disk. Qt-free.

#include <cstdio>
#include <filesystem>
#include <span>
#include <string_view>
#include <utility>

namespace platform {

// False, with the old file (if any) untouched and no temporary left behind, when the bytes
// cannot be written or the file cannot be replaced.
bool ReplaceFileContents(const std::filesystem::path& file, std::string_view bytes);

// Writes every file's bytes to its temporary first; only when all are complete and on the disk do
// they replace their files. False, every old file untouched and no temporary left, when any
// cannot be written.
bool ReplaceFilesContents(std::span<const std::pair<std::filesystem::path, std::string_view>> files);

// For writers that stream: the temporary file that stands for `file` until it is complete.
std::filesystem::path ReplacementFileFor(const std::filesystem::path& file);
// Closes the stream open on ReplacementFileFor(file) and, when `written` is true and the data
// reach the disk, puts it in the place of the file. False, the temporary gone and the old file
// untouched, otherwise.
bool CommitReplacementFile(std::FILE* stream, bool written, const std::filesystem::path& file);

}  // namespace platform
