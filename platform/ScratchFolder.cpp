// Private scratch folders and read-only mappings (POSIX).

#include "platform/ScratchFolder.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

TScratchFolder::TScratchFolder(const std::filesystem::path& parent, const char* prefix) {
  std::string pattern = (parent / (std::string(prefix) + "XXXXXX")).string();
  // mkdtemp writes the chosen name over the X's, so it needs a writable, null-terminated copy.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  // On failure mPath stays empty, which IsValid() reports and the destructor takes as nothing to
  // remove.
  if (::mkdtemp(buffer.data()) != nullptr) mPath = buffer.data();
}

TScratchFolder::~TScratchFolder() {
  if (mPath.empty()) return;
  std::error_code error;
  // The overload with an error code reports a failed removal without throwing out of the
  // destructor.
  std::filesystem::remove_all(mPath, error);
}

TMappedFile::TMappedFile(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat info {};
  // mmap refuses a length of zero, so an empty file is left unmapped, with Data() null.
  if (::fstat(fd, &info) == 0 && info.st_size > 0) {
    void* mapped = ::mmap(nullptr, std::size_t(info.st_size), PROT_READ, MAP_SHARED, fd, 0);
    if (mapped != MAP_FAILED) {
      mData = mapped;
      mSize = std::size_t(info.st_size);
    }
  }
  ::close(fd);
}

TMappedFile::~TMappedFile() {
  if (mData) ::munmap(mData, mSize);
}

bool WriteScratchFile(const std::filesystem::path& file, const void* data, std::size_t size) {
  std::FILE* stream = std::fopen(file.c_str(), "wb");
  if (!stream) return false;
  const bool ok = std::fwrite(data, 1, size, stream) == size;
  // fclose flushes what is still buffered, so a full disk may show only here; it runs even after a
  // short write.
  const bool closed = std::fclose(stream) == 0;
  if (ok && closed) return true;
  std::error_code error;
  std::filesystem::remove(file, error);
  return false;
}
