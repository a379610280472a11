#pragma once
// The CIF library's text file. A file opened for reading is read whole and normalised (CifText.h)
// when it is opened; every later read works on that text in memory and keeps the current line
// number. A file opened for writing or appending collects its text in memory and reaches the
// disk once, when it is closed, through a temporary file and a rename (an appended file with its
// old bytes before the new ones), so a failure leaves the old file as it was.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cif/CifString.h"
#include "cif/CifText.h"
#include "platform/WholeFile.h"

// CIF files read whole: the largest structure the program takes (ten million atoms at 512 bytes
// each, and 16 MiB for the rest, as the structure readers allow); dictionaries are far smaller.
inline constexpr platform::TFileKind kCifFileKind{"a CIF file", (std::uint64_t{16} << 20) + 512 * 10'000'000ull};

class FileIo {
public:
  FileIo();
  // The copy shares the source's text and file name and takes its position and line.
  FileIo(const FileIo& source, char mode);
  FileIo(const FileIo&) = delete;
  FileIo& operator=(const FileIo&) = delete;
  virtual ~FileIo() = default;

  // 1, or 10003 when the file cannot be read (mode r) or a mode is not r, w or a (any case):
  // 10001. Writing modes read nothing; the text written reaches the file at CloseFile.
  int OpenFile(const char* path, char mode);
  // Opens bytes already in memory for reading, as OpenFile does a file's content; name stands
  // for the file name in diagnostics.
  void OpenBuffer(std::string_view bytes, const char* name);
  // Writes the text of a file opened for writing or appending; 1, or 0 when it could not be
  // written, or when a file to append to is there and cannot be read (the old file is then
  // unchanged). Closing again writes nothing more.
  int CloseFile();

  int GetChar();
  std::unique_ptr<CifString> GetLine();
  std::unique_ptr<CifString> GetWord();
  int ScanF(const char* format, ...);
  long Seek(long offset, int whence);
  int Rewind();
  int CountCurrLineChar() const;

  int PutChar(char c);
  int PutWord(std::string_view s);
  int PutLine(std::string_view s);
  int PrintF(const char* format, ...);

  long GetInMemoryOffset() const { return inMemoryOffset; }
  CifString* GetFileName() const { return fileName.get(); }
  long GetModifiedTime() const { return modifiedTime; }
  int GetCurrLineNo() const { return currLineNo; }
  char GetFileType() const { return fileType; }
  int GetTotalLineNo();
  const std::string& Text() const { return *text; }
  // Why OpenFile refused a file too large to be a CIF ("The file … is too large …"); empty else.
  const std::string& Refusal() const { return mTooLarge; }

protected:
  long inMemoryOffset = 0;
  int currLineNo = 0;
  std::shared_ptr<std::string> text;
  char fileType = 0;
  int totalLineNo = 0;
  long modifiedTime = 0;
  std::shared_ptr<CifString> fileName;
  std::vector<CifTextDiagnostic> mDiagnostics;
  bool mClosed = false;
  std::string mTooLarge;
};

// The text a file holds once `text` is appended to it: its old bytes (none when there is no file)
// followed by the text. Nothing, with the reason in a few words ("is a folder", "cannot be
// opened", "is larger than … bytes"), when a file is there that cannot be read whole: appending
// would then lose it.
std::optional<std::string> TextWithAppended(const std::filesystem::path& file, std::string_view text, std::string* why);

// Whether the current user may read (mode r) or write (w, a) the file: 1, 10001 for another
// mode, 10002 not permitted, 10003 a file to read that does not exist. Writing a file that does
// not exist is judged by its folder.
int FilePermission(const char* path, char mode);
int FilePermission(const FileIo& file, char mode);
