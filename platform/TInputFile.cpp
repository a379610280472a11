/*
 * Opens a regular file, fixes its size once, and serves reads at given offsets against that size.
 * A read that meets the end of the file too early marks the object as changed, which callers can
 * turn into a message.
 */
#include "platform/TInputFile.h"

#include "platform/WholeFile.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

TInputFileOpenedHook& OpenedHook() {
  static TInputFileOpenedHook hook;
  return hook;
}

}  // namespace

TInputFile::TInputFile(const std::filesystem::path& file) : mPath(file) {
  mFd = OpenRegularFile(file, &mWhy);
  if (mFd < 0) return;
  struct stat info {};
  if (::fstat(mFd, &info) != 0 || info.st_size < 0) {
    ::close(mFd);
    // Reset so that IsOpen() is false and the destructor does not close the descriptor a second
    // time.
    mFd = -1;
    mWhy = "cannot be read";
    return;
  }
  mSize = static_cast<std::uint64_t>(info.st_size);
  if (OpenedHook()) OpenedHook()(mPath);
}

TInputFile::~TInputFile() {
  if (mFd >= 0) ::close(mFd);
}

bool TInputFile::ReadAt(std::uint64_t offset, void* out, std::size_t n) {
  // Subtracting avoids the overflow that offset + n could have: with size 100 and offset 90, n =
  // 20 is refused because 20 > 10.
  if (mFd < 0 || offset > mSize || n > mSize - offset) return false;
  auto* to = static_cast<char*>(out);
  while (n > 0) {
    // pread takes at most SSIZE_MAX; Linux moves at most about 2 GB a call anyway.
    const std::size_t ask = std::min<std::size_t>(n, std::size_t{1} << 30);
    const ssize_t got = ::pread(mFd, to, ask, static_cast<off_t>(offset));
    if (got < 0) {
      // A signal interrupted the call before any byte was moved, so the same piece is asked for
      // again.
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) {
      mChanged = true;
      return false;
    }
    to += got;
    offset += static_cast<std::uint64_t>(got);
    n -= static_cast<std::size_t>(got);
  }
  return true;
}

std::string FileChangedMessage(const std::filesystem::path& file) {
  return "The file " + file.filename().string() + " changed while it was read";
}

TInputFileOpenedHook SetInputFileOpenedHook(TInputFileOpenedHook hook) {
  return std::exchange(OpenedHook(), std::move(hook));
}

}  // namespace platform
