/*
 * Reads and writes one file through two separate streams, mReading and mWriting. Written data goes
 * to a replacement file, and the file itself changes only when CloseDataFork commits it; an object
 * destroyed before that drops the replacement. The usual order is therefore create or open, Write,
 * then Close with its result checked. Most failures are thrown as TFileError, while a failed
 * commit shows a message and returns false. WriteDataFork and ReadDataFork handle the whole
 * content in one call.
 */
#include "app/ui/TFile.h"

#include <cerrno>
#include <string_view>
#include <system_error>
#include <utility>
#include <unistd.h>

#include "app/UserMessages.h"
#include "platform/FileReplace.h"

namespace fs = std::filesystem;

namespace {

// Depends on errno, so it has to run before any call that may change it.
platform::FileResult LastError() {
  return platform::FileResultFromError(std::error_code(errno, std::generic_category()));
}

// Throws in all cases. With show false the user has not been told yet, and that is left to whoever
// catches the error.
[[noreturn]] void Fail(platform::FileResult code, const std::string& message, bool show, std::string reason = {}) {
  if (show) PutMessage(message);
  throw TFileError(code, message, std::move(reason));
}

std::string Code(platform::FileResult code) { return std::to_string(platform::ToCode(code)); }

}  // namespace

TFile::TFile(fs::path file) : mFile(std::move(file)) {}

// Writing that was not closed is thrown away here, not committed.
TFile::~TFile() {
  if (mReading != nullptr) std::fclose(mReading);
  DropWrite();
}

void TFile::SetSpecifier(const fs::path& file) { mFile = file; }

std::string TFile::GetName() const { return mFile.filename().string(); }

// Cuts the name to size - 1 bytes and always ends it with a zero: "Picture" in a buffer of 5
// becomes "Pict".
void TFile::GetName(char* buffer, std::size_t size) const {
  if (buffer == nullptr || size == 0) return;
  const std::string name = GetName();
  const std::size_t count = std::min(name.size(), size - 1);
  name.copy(buffer, count);
  buffer[count] = '\0';
}

fs::path TFile::TemporaryPath() const { return platform::ReplacementFileFor(mFile); }

void TFile::DropWrite() {
  if (mWriting == nullptr) return;
  std::fclose(mWriting);
  mWriting = nullptr;
  // The error_code form does not throw for a failed removal, which matters because the destructor
  // comes through here.
  std::error_code error;
  fs::remove(TemporaryPath(), error);
}

void TFile::CreateNewDataFile(platform::FourCharCode, platform::FourCharCode, short) {
  CloseDataFork();
  std::error_code error;
  // The old file goes only when the new one is closed; what would stop it going is refused now.
  // The caller tells the user, with the reason.
  if (fs::is_directory(mFile, error)) {
    const std::string why = "a folder of that name is in the way";
    Fail(platform::FileResult::kFileBusy, "Could not replace \"" + GetName() + "\": " + why, false, why);
  }
  // The folder's permission is asked, not the file's. A bare name has an empty parent path, so "."
  // stands for the current folder.
  if (fs::exists(mFile, error) && access(mFile.parent_path().empty() ? "." : mFile.parent_path().c_str(), W_OK) != 0) {
    const std::string why = "its folder cannot be written";
    Fail(platform::FileResult::kFileBusy, "Could not replace \"" + GetName() + "\": " + why, false, why);
  }
  std::string why;
  mWriting = platform::OpenReplacementFile(mFile, "wb", &why);
  if (mWriting == nullptr) {
    // Taken before the message is built, so that nothing done for the text can change errno.
    const platform::FileResult code = LastError();
    Fail(code, "Could not create the file \"" + GetName() + "\": " + why, false, why);
  }
  mByteCount = 0;
}

void TFile::OpenDataFork(FilePermission permission) {
  if (permission == FilePermission::kRead) {
    if (mReading != nullptr) return;
    mReading = std::fopen(mFile.c_str(), "rb");
    if (mReading == nullptr) Fail(LastError(), "Could not open \"" + GetName() + "\"", false);
    return;
  }
  // A second opening keeps the stream and the byte count, so writing goes on where it was.
  if (mWriting != nullptr) return;
  std::string why;
  mWriting = platform::OpenReplacementFile(mFile, "wb", &why);
  if (mWriting == nullptr) Fail(LastError(), "Could not write \"" + GetName() + "\": " + why, false);
  mByteCount = 0;
}

bool TFile::CloseDataFork() {
  if (mReading != nullptr) {
    std::fclose(mReading);
    mReading = nullptr;
  }
  if (mWriting == nullptr) return true;
  std::string why;
  // mWriting is cleared as the stream is handed over, so neither a failed commit nor the
  // destructor can lead to closing it twice.
  if (!platform::CommitReplacementFile(std::exchange(mWriting, nullptr), true, mFile, &why)) {
    PutMessage("Could not save the file \"" + GetName() + "\" (" + why + "); the old file was kept");
    return false;
  }
  return true;
}

void TFile::Write(const char* text) {
  // Opening comes before the test for empty text, so an empty Write on a closed file still starts
  // a replacement.
  if (!IsOpen()) OpenDataFork(FilePermission::kWrite);
  if (text == nullptr || *text == '\0') return;
  if (mWriting == nullptr) Fail(platform::FileResult::kParamError, "\"" + GetName() + "\" is not open for writing", false);
  const std::size_t length = std::char_traits<char>::length(text);
  const std::size_t written = std::fwrite(text, 1, length, mWriting);
  // Counts what was really written, also when the write falls short and throws below.
  mByteCount += static_cast<std::int32_t>(written);
  if (written != length)
    Fail(LastError(), "Could not write \"" + GetName() + "\": " + platform::FileErrorReason(errno), false);
}

bool TFile::Close() { return CloseDataFork(); }

std::int32_t TFile::WriteDataFork(const void* data, std::int32_t length) {
  // The whole content is replaced below, so a stream still being written is dropped first.
  DropWrite();
  std::string why = "no data";
  // The negative length must be caught before the cast, which would turn -1 into a huge size.
  if (length < 0 ||
      !platform::ReplaceFileContents(
          mFile, std::string_view(static_cast<const char*>(data), static_cast<std::size_t>(length)), &why))
    Fail(LastError(), "Could not write \"" + GetName() + "\": " + why, false);
  return length;
}

std::vector<std::uint8_t> TFile::ReadDataFork() {
  const bool wasOpen = mReading != nullptr;
  if (!wasOpen) OpenDataFork(FilePermission::kRead);
  if (std::fseek(mReading, 0, SEEK_END) != 0)
    Fail(LastError(), "Error Getting end of file, Error = " + Code(LastError()), false);
  const long end = std::ftell(mReading);
  // mByteCount has 32 bits, so a longer file is refused rather than counted wrongly.
  if (end < 0 || end > INT32_MAX)
    Fail(platform::FileResult::kParamError, "Error Getting end of file, Error = -50", false);
  mByteCount = static_cast<std::int32_t>(end);
  std::vector<std::uint8_t> bytes;
  try {
    bytes.resize(static_cast<std::size_t>(end));
  } catch (const std::bad_alloc&) {
    Fail(platform::FileResult::kOutOfMemory,
         "Error Allocating " + std::to_string(end) + " Bytes. Memory full", true);
  }
  if (std::fseek(mReading, 0, SEEK_SET) != 0)
    Fail(LastError(), "Error Setting the Position in of file, Error = " + Code(LastError()), true);
  // An empty file passes: 0 bytes are asked for and 0 are read.
  if (std::fread(bytes.data(), 1, bytes.size(), mReading) != bytes.size())
    Fail(LastError(), "Error Reading the file, Error = " + Code(LastError()), true);
  // A stream that was open before the call stays open, standing at its end.
  if (!wasOpen) CloseDataFork();
  return bytes;
}
