#pragma once
// Writing a whole file so that a failure never leaves it half written: the bytes go to a
// temporary file beside it, which replaces the old file only once it is complete. Qt-free.

#include <filesystem>
#include <string_view>

namespace platform {

// False, with the old file (if any) untouched and no temporary left behind, when the bytes
// cannot be written or the file cannot be replaced.
bool ReplaceFileContents(const std::filesystem::path& file, std::string_view bytes);

}  // namespace platform
