#include "platform/FileReplace.h"

#include <system_error>
#include <unistd.h>

namespace platform {

std::filesystem::path ReplacementFileFor(const std::filesystem::path& file) {
  std::filesystem::path temporary = file;
  temporary += ".new";
  return temporary;
}

bool CommitReplacementFile(std::FILE* stream, bool written, const std::filesystem::path& file) {
  // Flushed to the disk before the rename, so a crash leaves the old file or the whole new one.
  bool ok = std::fflush(stream) == 0 && written;
  ok = fsync(fileno(stream)) == 0 && ok;
  ok = std::fclose(stream) == 0 && ok;
  const std::filesystem::path temporary = ReplacementFileFor(file);
  std::error_code error;
  if (ok) std::filesystem::rename(temporary, file, error);
  if (!ok || error) {
    std::filesystem::remove(temporary, error);
    return false;
  }
  return true;
}

bool ReplaceFileContents(const std::filesystem::path& file, std::string_view bytes) {
  std::FILE* stream = std::fopen(ReplacementFileFor(file).c_str(), "wb");
  if (stream == nullptr) return false;
  const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
  return CommitReplacementFile(stream, written, file);
}

}  // namespace platform
