#pragma once
// The file object through which readers and writers touch a file's data. Reading takes the whole
// file into memory. Writing never touches the file itself: the bytes go to a temporary file
// beside it, which Close (or WriteDataFork) renames over the file, so a failed write leaves the
// old file whole and a reader never sees half a file.
//
// Failures are thrown as TFileError with the program's file result code; the read functions
// first show their message with PutMessage.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/FileResult.h"
#include "platform/Geometry.h"

class TFileError : public std::runtime_error {
public:
  TFileError(platform::FileResult code, const std::string& message, std::string reason = {})
      : std::runtime_error(message), mCode(code), mReason(std::move(reason)) {}
  platform::FileResult Code() const { return mCode; }
  // Why, in a few words ("permission denied", "a folder of that name is in the way"), where the
  // failure has a reason to give; else the whole message.
  std::string Reason() const { return mReason.empty() ? what() : mReason; }

private:
  platform::FileResult mCode;
  std::string mReason;
};

enum class FilePermission { kRead = 1, kWrite = 2, kReadWrite = 3 };

class TFile {
public:
  TFile() = default;
  explicit TFile(std::filesystem::path file);
  // Closes whatever is open; an unfinished write is dropped and the old file kept.
  virtual ~TFile();
  TFile(const TFile&) = delete;
  TFile& operator=(const TFile&) = delete;

  void SetSpecifier(const std::filesystem::path& file);
  // The file's name.
  std::string GetName() const;
  // The name, terminated, cut to fit a buffer of `size` bytes.
  void GetName(char* buffer, std::size_t size) const;

  // Makes the file anew with that kind: an existing file of the name is replaced when the new
  // data are closed. A folder of that name, or a file that cannot be replaced, is refused with
  // a message (kFileBusy), and so is a folder that cannot hold the new file.
  virtual void CreateNewDataFile(platform::FourCharCode creator, platform::FourCharCode type,
                                 short script = 0);
  // Reading opens the file as it is; writing starts a new version of it (see above).
  virtual void OpenDataFork(FilePermission permission);
  // Ends the write by renaming the new version over the file; false after reporting when that
  // failed (the old file is then as it was).
  virtual bool CloseDataFork();
  bool IsOpen() const { return mReading != nullptr || mWriting != nullptr; }

  // Appends the text at the current position, opening the new version first when nothing is
  // open.
  void Write(const char* text);
  // Closes and keeps what Write wrote; a failure is reported, not thrown.
  bool Close();
  // Writes the bytes as the file's whole content at once.
  virtual std::int32_t WriteDataFork(const void* data, std::int32_t length);
  // The whole file (opened for reading first if nothing is open); ByteCount() becomes its length.
  virtual std::vector<std::uint8_t> ReadDataFork();
  std::vector<std::uint8_t> ReadFile() { return ReadDataFork(); }

  // Bytes written since creation, or the length of the last read.
  std::int32_t ByteCount() const { return mByteCount; }

private:
  std::filesystem::path TemporaryPath() const;
  void DropWrite();

  std::filesystem::path mFile;
  std::FILE* mReading = nullptr;
  std::FILE* mWriting = nullptr;
  std::int32_t mByteCount = 0;
};
