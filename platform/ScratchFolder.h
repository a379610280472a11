#pragma once
// A private folder for the scratch files of one computation (made with mkdtemp, readable only by
// the user) that is removed with everything in it when the object goes, on every exit; and a
// read-only memory mapping of a file written there.

#include <cstddef>
#include <filesystem>
#include <optional>

class TScratchFolder {
public:
  // A new folder "<prefix>XXXXXX" inside `parent`; IsValid() is false when it could not be made.
  TScratchFolder(const std::filesystem::path& parent, const char* prefix);
  ~TScratchFolder();
  TScratchFolder(const TScratchFolder&) = delete;
  TScratchFolder& operator=(const TScratchFolder&) = delete;

  bool IsValid() const { return !mPath.empty(); }
  const std::filesystem::path& Path() const { return mPath; }

private:
  std::filesystem::path mPath;
};

// The whole of a file mapped read-only; Data() is null when the file could not be mapped.
class TMappedFile {
public:
  explicit TMappedFile(const std::filesystem::path& file);
  ~TMappedFile();
  TMappedFile(const TMappedFile&) = delete;
  TMappedFile& operator=(const TMappedFile&) = delete;

  const void* Data() const { return mData; }
  std::size_t Size() const { return mSize; }

private:
  void* mData = nullptr;
  std::size_t mSize = 0;
};

// Writes a scratch file in place, with no temporary beside it (a scratch folder holds nothing that
// must survive a failed write); false when the file cannot be opened or not all bytes reach it
// (the file is then removed).
bool WriteScratchFile(const std::filesystem::path& file, const void* data, std::size_t size);
