#include "platform/WholeFile.h"

#include "platform/FileReplace.h"
#include "platform/SystemMemory.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

struct TDescriptor {
  int fd = -1;
  ~TDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

int Refuse(std::string* why, const char* reason) {
  if (why) *why = reason;
  return -1;
}

// An open that failed for a reason other than what stands at the path: the system's reason.
std::string CannotBeOpened(int error) { return "cannot be opened (" + FileErrorReason(error) + ")"; }

}  // namespace

int OpenRegularFile(const std::filesystem::path& file, std::string* why) {
  // Without O_NONBLOCK, opening a named pipe waits for a writer that may never come. The test of
  // the kind is made on what was opened, so nothing can be put in the file's place in between.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return Refuse(why, "does not exist");
    if (errno == EISDIR) return Refuse(why, "is a folder");
    struct stat info {};
    if (::stat(file.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
      return Refuse(why, S_ISDIR(info.st_mode) ? "is a folder" : "is not a regular file");
    if (why) *why = CannotBeOpened(errno);
    return -1;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return Refuse(why, S_ISDIR(info.st_mode) ? "is a folder" : "is not a regular file");
  }
  // Reads of a regular file wait for the disk as usual.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  if (why) why->clear();
  return fd;
}

std::FILE* OpenRegularFileStream(const std::filesystem::path& file, std::string* why) {
  const int fd = OpenRegularFile(file, why);
  if (fd < 0) return nullptr;
  std::FILE* stream = ::fdopen(fd, "rb");
  if (stream == nullptr) {
    ::close(fd);
    Refuse(why, "cannot be opened");
  }
  return stream;
}

std::FILE* OpenRegularFileForWriting(const std::filesystem::path& file, bool create, std::string* why) {
  auto refuse = [why](const std::string& reason) -> std::FILE* {
    if (why) *why = reason;
    return nullptr;
  };
  if (const int injected = InjectedOpenError(); injected != 0) return refuse(CannotBeOpened(injected));
  // Without O_NONBLOCK, opening a named pipe for writing waits for a reader that may never come;
  // with it the open fails at once when there is none. Nothing is truncated before the kind is
  // known: O_TRUNC on a pipe or device would act on it.
  const int flags = (create ? O_WRONLY | O_CREAT : O_RDWR) | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  TDescriptor descriptor{::open(file.c_str(), flags, 0666)};
  if (descriptor.fd < 0) {
    if (errno == ENXIO) return refuse("is not a regular file");
    if (errno == EISDIR) return refuse("is a folder");
    if (errno == ENOENT || errno == ENOTDIR) return refuse("does not exist");
    return refuse(CannotBeOpened(errno));
  }
  struct stat info {};
  if (::fstat(descriptor.fd, &info) != 0 || !S_ISREG(info.st_mode))
    return refuse(S_ISDIR(info.st_mode) ? "is a folder" : "is not a regular file");
  // Root may open a file nobody may write; its owner's lock holds for it as well.
  if (IsLocked(info.st_mode)) return refuse(kLockedFileReason);
  if (create && ::ftruncate(descriptor.fd, 0) != 0) return refuse("cannot be written (" + FileErrorReason(errno) + ")");
  const int status = ::fcntl(descriptor.fd, F_GETFL);
  if (status >= 0) (void)::fcntl(descriptor.fd, F_SETFL, status & ~O_NONBLOCK);
  std::FILE* stream = ::fdopen(descriptor.fd, create ? "wb" : "r+b");
  if (stream == nullptr) return refuse("cannot be opened");
  descriptor.fd = -1;  // the stream owns it now
  if (why) why->clear();
  return stream;
}

namespace {

// The bytes of the file open on `fd` (whose size fstat gave as `size`), at most limitBytes of
// them: more is refused with `overLimit` as the reason.
std::optional<std::string> ReadOpenedFile(int fd, std::uint64_t size, std::uint64_t limitBytes,
                                          const std::string& overLimit, std::string* why) {
  auto refuse = [why](const std::string& reason) -> std::optional<std::string> {
    if (why) *why = reason;
    return std::nullopt;
  };
  if (size > limitBytes) return refuse(overLimit);
  try {
    std::string bytes;
    // The size is a hint only: the file may change while it is read (and files of the kernel's
    // own say 0); the limit holds for what is read.
    bytes.reserve(static_cast<std::size_t>(size));
    char block[1 << 16];
    for (;;) {
      const ssize_t got = ::read(fd, block, sizeof block);
      if (got < 0) {
        if (errno == EINTR) continue;
        return refuse("cannot be read");
      }
      if (got == 0) break;
      if (static_cast<std::uint64_t>(got) > limitBytes - bytes.size()) return refuse(overLimit);
      bytes.append(block, static_cast<std::size_t>(got));
    }
    if (why) why->clear();
    return bytes;
  } catch (const std::bad_alloc&) {
    return refuse("does not fit in memory");
  } catch (const std::length_error&) {
    return refuse("does not fit in memory");
  }
}

std::string LargerThan(std::uint64_t limitBytes) { return "is larger than " + std::to_string(limitBytes) + " bytes"; }

// What the machine can give now; with no reading of it, no limit but the allocator's.
std::uint64_t MemoryLimit() {
  const std::uint64_t available = AvailableMemoryBytes();
  return available > 0 ? available : UINT64_MAX;
}

std::optional<std::uint64_t> OpenedFileSize(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || info.st_size < 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

// The regular file at the path opened for reading, and its size; −1 with the reason when it
// cannot be opened or measured.
int OpenAndMeasure(const std::filesystem::path& file, std::uint64_t& size, std::string* why) {
  const int fd = OpenRegularFile(file, why);
  if (fd < 0) return -1;
  const auto measured = OpenedFileSize(fd);
  if (!measured) {
    ::close(fd);
    return Refuse(why, "cannot be read");
  }
  size = *measured;
  return fd;
}

}  // namespace

std::optional<std::string> ReadWholeFile(const std::filesystem::path& file, std::string* why) {
  std::uint64_t size = 0;
  TDescriptor descriptor{OpenAndMeasure(file, size, why)};
  if (descriptor.fd < 0) return std::nullopt;
  return ReadOpenedFile(descriptor.fd, size, MemoryLimit(), "does not fit in memory", why);
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& file, std::uint64_t limitBytes,
                                         std::string* why) {
  std::uint64_t size = 0;
  TDescriptor descriptor{OpenAndMeasure(file, size, why)};
  if (descriptor.fd < 0) return std::nullopt;
  return ReadOpenedFile(descriptor.fd, size, limitBytes, LargerThan(limitBytes), why);
}

std::optional<std::string> ReadFileStart(const std::filesystem::path& file, std::size_t most, std::string* why) {
  std::uint64_t size = 0;
  TDescriptor descriptor{OpenAndMeasure(file, size, why)};
  if (descriptor.fd < 0) return std::nullopt;
  // A file that changes meanwhile gives what it holds when read, within the first `most` bytes.
  std::string bytes(static_cast<std::size_t>(std::min<std::uint64_t>(size, most)), '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(descriptor.fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      Refuse(why, "cannot be read");
      return std::nullopt;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  if (why) why->clear();
  return bytes;
}

std::optional<std::string> ReadWholeFileOfKind(const std::filesystem::path& file, const TFileKind& kind,
                                               std::string* why, std::string* tooLarge) {
  if (tooLarge) tooLarge->clear();
  std::uint64_t size = 0;
  TDescriptor descriptor{OpenAndMeasure(file, size, why)};
  if (descriptor.fd < 0) return std::nullopt;
  const auto refuseTooLarge = [&](std::uint64_t bytes) -> std::optional<std::string> {
    if (why) *why = LargerThan(kind.limitBytes);
    if (tooLarge)
      *tooLarge = "The file " + file.filename().string() + " is too large to be " + std::string(kind.name) + " (" +
                  std::to_string(bytes) + " bytes)";
    return std::nullopt;
  };
  // The size first: a file the size of the memory is refused before a byte of it is read.
  if (size > kind.limitBytes) return refuseTooLarge(size);
  const std::uint64_t memory = MemoryLimit();
  const bool byKind = kind.limitBytes <= memory;
  std::string reason;
  auto bytes = ReadOpenedFile(descriptor.fd, size, byKind ? kind.limitBytes : memory,
                              byKind ? LargerThan(kind.limitBytes) : "does not fit in memory", &reason);
  // A file that grew past the limit while it was read.
  if (!bytes && byKind && reason == LargerThan(kind.limitBytes))
    return refuseTooLarge(OpenedFileSize(descriptor.fd).value_or(kind.limitBytes + 1));
  if (why) *why = reason;
  return bytes;
}

}  // namespace platform
