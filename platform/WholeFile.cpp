#include "platform/WholeFile.h"

#include <cstdio>
#include <memory>
#include <new>
#include <stdexcept>
#include <system_error>

namespace platform {

std::optional<std::string> ReadWholeFile(const std::filesystem::path& file, std::string* why) {
  auto refuse = [why](const char* reason) -> std::optional<std::string> {
    if (why) *why = reason;
    return std::nullopt;
  };
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(file, error);
  if (!std::filesystem::exists(status)) return refuse("does not exist");
  if (std::filesystem::is_directory(status)) return refuse("is a folder");
  if (!std::filesystem::is_regular_file(status)) return refuse("is not a regular file");
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(std::fopen(file.c_str(), "rb"), &std::fclose);
  if (!stream) return refuse("cannot be opened");
  try {
    std::string bytes;
    // The size is a hint only: the file may change while it is read.
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (!error && size < (std::uintmax_t{1} << 32)) bytes.reserve(static_cast<std::size_t>(size));
    char block[1 << 16];
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, stream.get())) > 0) bytes.append(block, got);
    if (std::ferror(stream.get())) return refuse("cannot be read");
    return bytes;
  } catch (const std::bad_alloc&) {
    return refuse("does not fit in memory");
  } catch (const std::length_error&) {
    return refuse("does not fit in memory");
  }
}

}  // namespace platform
