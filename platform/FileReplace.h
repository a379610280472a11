#pragma once
// Writing a whole file so that a failure never leaves it half written: the bytes go to a
// temporary file beside it, which replaces the old file only once it is complete and on the
// disk. Qt-free.

#include <cstdio>
#include <filesystem>
#include <string_view>

namespace platform {

// False, with the old file (if any) untouched and no temporary left behind, when the bytes
// cannot be written or the file cannot be replaced.
bool ReplaceFileContents(const std::filesystem::path& file, std::string_view bytes);

// For writers that stream: the temporary file that stands for `file` until it is complete.
std::filesystem::path ReplacementFileFor(const std::filesystem::path& file);
// Closes the stream open on ReplacementFileFor(file) and, when `written` is true and the data
// reach the disk, puts it in the place of the file. False, the temporary gone and the old file
// untouched, otherwise.
bool CommitReplacementFile(std::FILE* stream, bool written, const std::filesystem::path& file);

}  // namespace platform
