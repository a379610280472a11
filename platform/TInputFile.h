#pragma once
// An outside file read piece by piece at the size it had when it was opened. Reads go through
// pread, never through a memory mapping: a file that another program cuts short while it is read
// (a camera still writing it, a rewrite in place, a network share) then gives a short read, which
// is refused, where a mapped page past the file's new end would end the program with SIGBUS.
// Qt-free.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace platform {

class TInputFile {
public:
  // Only a regular file is opened (platform::OpenRegularFile): IsOpen() is false otherwise, with
  // the reason in Why().
  explicit TInputFile(const std::filesystem::path& file);
  ~TInputFile();
  TInputFile(const TInputFile&) = delete;
  TInputFile& operator=(const TInputFile&) = delete;

  bool IsOpen() const { return mFd >= 0; }
  const std::string& Why() const { return mWhy; }
  const std::filesystem::path& Path() const { return mPath; }
  // The size when the file was opened; every read is checked against it.
  std::uint64_t Size() const { return mSize; }
  // Copies n bytes from offset. False when they lie past Size(), when reading fails, or when the
  // file ends before them: it has been cut since it was opened, and Changed() is then true.
  bool ReadAt(std::uint64_t offset, void* out, std::size_t n);
  bool Changed() const { return mChanged; }

private:
  std::filesystem::path mPath;
  int mFd = -1;
  std::uint64_t mSize = 0;
  bool mChanged = false;
  std::string mWhy;
};

// "The file <name> changed while it was read": the refusal of a file that changed under its
// reader.
std::string FileChangedMessage(const std::filesystem::path& file);

// For tests: a function called with the path of every file a TInputFile opens, once its size is
// taken and before anything is read (to change the file as another program would). Returns the
// function it replaces; an empty one calls nothing.
using TInputFileOpenedHook = std::function<void(const std::filesystem::path&)>;
TInputFileOpenedHook SetInputFileOpenedHook(TInputFileOpenedHook hook);

}  // namespace platform
