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

bool ReplaceFilesContents(std::span<const std::pair<std::filesystem::path, std::string_view>> files) {
  std::error_code error;
  auto removeTemporaries = [&](std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) std::filesystem::remove(ReplacementFileFor(files[k].first), error);
  };
  for (std::size_t k = 0; k < files.size(); ++k) {
    const auto& [file, bytes] = files[k];
    std::FILE* stream = std::fopen(ReplacementFileFor(file).c_str(), "wb");
    bool ok = stream != nullptr;
    if (ok) {
      ok = (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size()) &&
           std::fflush(stream) == 0;
      ok = fsync(fileno(stream)) == 0 && ok;
      ok = std::fclose(stream) == 0 && ok;
    }
    if (!ok) {
      removeTemporaries(k + 1);
      return false;
    }
  }
  for (std::size_t k = 0; k < files.size(); ++k) {
    std::filesystem::rename(ReplacementFileFor(files[k].first), files[k].first, error);
    if (error) {
      removeTemporaries(files.size());
      return false;
    }
  }
  return true;
}

}  // namespace platform
