/*
 * Holds a text file as one string with a byte offset and a line number, and does its reading and
 * writing on that string. OpenFile or OpenBuffer sets the position and the file type; GetChar,
 * GetLine, GetWord and ScanF then move the offset forward, while PutChar, on which PutWord,
 * PutLine and PrintF rest, cuts the string at the offset and extends it. File contents are read in
 * OpenFile for mode r, and written in CloseFile for w and a, which picks its work by fileType. The
 * free functions at the end join old and new text for appending and ask the system about access
 * rights.
 */
#include "cif/FileIo.h"
#include "cif/CifCharacters.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <system_error>

#include "cif/CifCodes.h"
#include "platform/FileReplace.h"
#include "platform/WholeFile.h"
#include "platform/NumberText.h"

namespace {


// 0 also stands for a file that cannot be examined, such as one about to be created.
long ModifiedTime(const char* path) {
  struct stat status;
  return stat(path, &status) == 0 ? static_cast<long>(status.st_mtime) : 0;
}

}  // namespace

// Both pointers are filled from the start because the other methods dereference them without a
// null check.
FileIo::FileIo()
    : text(std::make_shared<std::string>()), fileName(std::make_shared<CifString>(1, 1)) {}

// Since the string itself is shared, text put through one object is seen by the other, while
// offset and line number go separate ways after the copy. mClosed and mTooLarge start afresh.
FileIo::FileIo(const FileIo& source, char /*mode*/)
    : inMemoryOffset(source.inMemoryOffset), currLineNo(source.currLineNo), text(source.text),
      fileType(source.fileType), totalLineNo(source.totalLineNo),
      modifiedTime(source.modifiedTime), fileName(source.fileName),
      mDiagnostics(source.mDiagnostics) {}

// A null path changes nothing; a bad mode is refused only after position and name have been reset.
int FileIo::OpenFile(const char* path, char mode) {
  if (!path) return cif::kCannotOpen;
  inMemoryOffset = 0;
  currLineNo = 1;
  fileName->Copy(path);
  mClosed = false;
  switch (std::tolower(static_cast<unsigned char>(mode))) {
    case 'r': break;
    case 'a': fileType = 'a'; modifiedTime = ModifiedTime(path); return 1;
    case 'w': fileType = 'w'; modifiedTime = ModifiedTime(path); return 1;
    default: return cif::kBadMode;
  }
  fileType = 'r';
  // Cleared before the read, so a failed open leaves none of the former file's text behind.
  text->clear();
  mDiagnostics.clear();
  const auto bytes = platform::ReadWholeFileOfKind(path, kCifFileKind, nullptr, &mTooLarge);
  if (!bytes) return cif::kCannotOpen;
  *text = NormaliseCifText(*bytes, mDiagnostics);
  totalLineNo = static_cast<int>(std::count(text->begin(), text->end(), '\n'));
  modifiedTime = ModifiedTime(path);
  return 1;
}

void FileIo::OpenBuffer(std::string_view bytes, const char* name) {
  inMemoryOffset = 0;
  currLineNo = 1;
  fileType = 'r';
  mClosed = false;
  fileName->Copy(name ? name : "");
  mDiagnostics.clear();
  *text = NormaliseCifText(bytes, mDiagnostics);
  totalLineNo = static_cast<int>(std::count(text->begin(), text->end(), '\n'));
}

// An object never opened gives 0, one opened for reading 1.
int FileIo::CloseFile() {
  if (fileType != 'w' && fileType != 'a') return fileType == 'r' ? 1 : 0;
  if (mClosed) return 1;
  const char* path = fileName->Text();
  bool written;
  if (fileType == 'w') {
    written = platform::ReplaceFileContents(path, *text);
  } else {
    // The old bytes are read now, not at OpenFile, so what another program added in between is
    // kept.
    const std::optional<std::string> appended = TextWithAppended(path, *text, nullptr);
    written = appended && platform::ReplaceFileContents(path, *appended);
  }
  // mClosed is still false here, so a failed write can be tried again by another call.
  if (!written) return 0;
  mClosed = true;
  modifiedTime = ModifiedTime(path);
  return 1;
}

// Going through unsigned char keeps byte 0xFF (returned as 255) apart from the -1 that marks the
// end.
int FileIo::GetChar() {
  if (inMemoryOffset < 0 || static_cast<size_t>(inMemoryOffset) >= text->size()) return -1;
  unsigned char c = static_cast<unsigned char>((*text)[static_cast<size_t>(inMemoryOffset++)]);
  if (c == '\n') ++currLineNo;
  return c;
}

// The newline stays in the returned line. From offset 0, "ab\ncd" gives "ab\n", then "cd", then
// null.
std::unique_ptr<CifString> FileIo::GetLine() {
  size_t pos = static_cast<size_t>(inMemoryOffset);
  if (pos >= text->size()) return nullptr;
  size_t end = text->find('\n', pos);
  end = end == std::string::npos ? text->size() : end + 1;
  auto line = std::make_unique<CifString>(1, 1);
  line->Assign(text->data() + pos, static_cast<unsigned>(end - pos));
  if (end > pos && (*text)[end - 1] == '\n') ++currLineNo;
  inMemoryOffset = static_cast<long>(end);
  return line;
}

// Takes one blank after the word as well, counting it if it ends a line: "  ab\ncd" gives "ab",
// leaves the offset at 5 on the "c" and raises the line number by one. Null means only blanks, or
// nothing, remained.
std::unique_ptr<CifString> FileIo::GetWord() {
  size_t pos = static_cast<size_t>(inMemoryOffset);
  size_t n = text->size();
  while (pos < n && cif::IsBlankCharacter((*text)[pos])) {
    if ((*text)[pos] == '\n') ++currLineNo;
    ++pos;
  }
  size_t start = pos;
  while (pos < n && !cif::IsBlankCharacter((*text)[pos])) ++pos;
  size_t end = pos;
  if (pos < n) {
    if ((*text)[pos] == '\n') ++currLineNo;
    ++pos;
  }
  inMemoryOffset = static_cast<long>(pos);
  if (end == start) return nullptr;
  auto word = std::make_unique<CifString>(1, 1);
  word->Assign(text->data() + start, static_cast<unsigned>(end - start));
  return word;
}

// Understands %c, %d, %ld, %f, %s and %S only. Blanks are skipped before each conversion, %c
// included, and %f stores a double with or without the l. For %s the caller's buffer must have
// room for the word and its closing zero; %S appends to a CifString.
int FileIo::ScanF(const char* format, ...) {
  size_t n = text->size();
  size_t pos = static_cast<size_t>(inMemoryOffset);
  if (pos >= n || !format || !*format) return 0;
  va_list args;
  va_start(args, format);
  int conversions = 0;
  const std::string& t = *text;
  for (const char* f = format; *f; ++f) {
    if (*f != '%') {
      // A literal that does not match is passed over without ending the scan.
      if (pos < n && t[pos] == *f) {
        if (t[pos] == '\n') ++currLineNo;
        ++pos;
      }
      continue;
    }
    while (pos < n && cif::IsBlankCharacter(t[pos])) ++pos;
    if (pos >= n) break;
    ++f;
    bool isLong = *f == 'l';
    if (isLong) ++f;
    if (!*f) break;
    if (*f == 'c') {
      ++conversions;
      char c = t[pos++];
      if (c == '\n') ++currLineNo;
      *va_arg(args, char*) = c;
    } else if (*f == 'd') {
      long v = std::strtol(t.c_str() + pos, nullptr, 10);
      if (isLong)
        *va_arg(args, long*) = v;
      else
        *va_arg(args, int*) = static_cast<int>(v);
      while (pos < n && std::isdigit(static_cast<unsigned char>(t[pos]))) ++pos;
      ++conversions;
    } else if (*f == 'f') {
      *va_arg(args, double*) = platform::ReadDouble(t.c_str() + pos, nullptr);
      // The offset moves by this scan, which takes one point at most: "1.2.3" leaves ".3" unread.
      bool point = false;
      while (pos < n && (std::isdigit(static_cast<unsigned char>(t[pos])) ||
                         (t[pos] == '.' && !point))) {
        if (t[pos] == '.') point = true;
        ++pos;
      }
      ++conversions;
    } else if (*f == 's' || *f == 'S') {
      size_t start = pos;
      while (pos < n && !cif::IsBlankCharacter(t[pos])) ++pos;
      if (*f == 's') {
        char* out = va_arg(args, char*);
        std::memcpy(out, t.data() + start, pos - start);
        out[pos - start] = 0;
      } else {
        *va_arg(args, CifString*) += std::string_view(t.data() + start, pos - start);
      }
      ++conversions;
    }
  }
  va_end(args);
  inMemoryOffset = static_cast<long>(pos);
  return conversions;
}

// Whence 0 counts from the start, 2 backwards from the last character, anything else from the
// current offset. With 10 characters, Seek(3, 2) lands on 9 - 3 = 6. The first two return the
// offset as given, even when clamped; a relative seek returns the distance really moved.
long FileIo::Seek(long offset, int whence) {
  long n = static_cast<long>(text->size());
  auto lineAt = [&](long target) {
    return 1 + static_cast<int>(std::count(text->begin(), text->begin() + target, '\n'));
  };
  auto clamp = [&](long target) {
    if (n == 0) return 0L;
    if (target >= n) return n - 1;
    return std::max(0L, target);
  };
  if (whence == 0 || whence == 2) {
    long target = clamp(whence == 0 ? offset : n - 1 - offset);
    inMemoryOffset = target;
    currLineNo = lineAt(target);
    return offset;
  }
  long old = inMemoryOffset;
  long target = std::max(0L, old + offset);
  // From 8 of 10 characters, +2 may rest at the end, 10, but +5 falls back to 9 and returns 1.
  if (target > n) target = n - 1;
  // Reached with -1 when the text is empty.
  if (target < 0) target = 0;
  if (target > old)
    currLineNo += static_cast<int>(std::count(text->begin() + old, text->begin() + target, '\n'));
  else
    currLineNo -= static_cast<int>(std::count(text->begin() + target, text->begin() + old, '\n'));
  inMemoryOffset = target;
  return target - old;
}

int FileIo::Rewind() {
  inMemoryOffset = 0;
  currLineNo = 1;
  return 1;
}

// Gives a column with tab stops every 8: after "ab\tc" the tab takes 2 to 8 and the "c" makes 9.
int FileIo::CountCurrLineChar() const {
  size_t pos = static_cast<size_t>(inMemoryOffset);
  if (pos == 0 || pos > text->size()) return 0;
  if (pos < text->size() && (*text)[pos] == '\n') return 0;
  size_t start = text->rfind('\n', pos - 1);
  start = start == std::string::npos ? 0 : start + 1;
  int width = 0;
  for (size_t k = start; k < pos; ++k) width = (*text)[k] == '\t' ? width - width % 8 + 8 : width + 1;
  return width;
}

// Whatever followed the offset is dropped: 'x' put at offset 2 of "abcdef" leaves "abx". Writing
// after a Seek backwards therefore shortens the text.
int FileIo::PutChar(char c) {
  size_t pos = static_cast<size_t>(std::max(0L, inMemoryOffset));
  if (pos > text->size()) pos = text->size();
  text->resize(pos);
  text->push_back(c);
  if (c == '\n') ++currLineNo;
  inMemoryOffset = static_cast<long>(pos + 1);
  return static_cast<signed char>(c);
}

int FileIo::PutWord(std::string_view s) {
  for (char c : s) PutChar(c);
  return s.empty() ? 0 : 1;
}

int FileIo::PutLine(std::string_view s) {
  for (char c : s) PutChar(c);
  if (s.empty() || s.back() != '\n') PutChar('\n');
  return 1;
}

// Returns the characters written by %c, %d and %f only: "n=%d %s" with 42 and "ab" writes "n=42
// ab" and returns 2.
int FileIo::PrintF(const char* format, ...) {
  if (!format) return 0;
  va_list args;
  va_start(args, format);
  int counted = 0;
  // The longest %lf takes 317 characters: a sign, 309 digits, the point and 6 decimals.
  char buffer[400];
  for (const char* f = format; *f; ++f) {
    if (*f != '%') {
      PutChar(*f);
      continue;
    }
    ++f;
    if (*f == 'l') {
      if (f[1] == 'd' || f[1] == 'f') {
        ++f;
      } else {
        // "%ls" writes "ls" and takes no argument, as the loop goes on with the "s" as plain text.
        PutChar('l');
        if (!f[1]) break;
        continue;
      }
    }
    if (!*f) break;
    switch (*f) {
      case 'c': {
        char c = static_cast<char>(va_arg(args, int));
        PutChar(c);
        if (c) ++counted;
        break;
      }
      case 'd':
        std::snprintf(buffer, sizeof buffer, "%d", va_arg(args, int));
        counted += PutWord(buffer) ? static_cast<int>(std::strlen(buffer)) : 0;
        break;
      case 'f':
        platform::FormatInto(buffer, sizeof buffer, "%lf", va_arg(args, double));
        counted += PutWord(buffer) ? static_cast<int>(std::strlen(buffer)) : 0;
        break;
      case 's': {
        const char* s = va_arg(args, const char*);
        if (s) PutWord(s);
        break;
      }
      default: PutChar(*f); break;
    }
  }
  va_end(args);
  return counted;
}

// Counted anew because writing may have changed the text since it was opened.
int FileIo::GetTotalLineNo() {
  totalLineNo = static_cast<int>(std::count(text->begin(), text->end(), '\n'));
  return totalLineNo;
}

std::optional<std::string> TextWithAppended(const std::filesystem::path& file, std::string_view text,
                                            std::string* why) {
  std::error_code error;
  // Only a file known to be absent counts as empty; one whose status cannot be told goes on to the
  // read, whose failure returns nothing.
  if (std::filesystem::status(file, error).type() == std::filesystem::file_type::not_found) return std::string(text);
  std::string tooLarge;
  std::optional<std::string> content = platform::ReadWholeFileOfKind(file, kCifFileKind, why, &tooLarge);
  if (content) content->append(text);
  return content;
}

int FilePermission(const char* path, char mode) {
  int m = std::tolower(static_cast<unsigned char>(mode));
  if (m != 'r' && m != 'w' && m != 'a') return cif::kBadMode;
  if (!path) return cif::kCannotOpen;
  struct stat status;
  bool exists = stat(path, &status) == 0;
  if (m == 'r') {
    if (!exists) return cif::kCannotOpen;
    return access(path, R_OK) == 0 ? 1 : cif::kPermissionDenied;
  }
  if (exists) return access(path, W_OK) == 0 ? 1 : cif::kPermissionDenied;
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  // A bare name such as "a.cif" has no parent path and is judged by the current folder.
  if (folder.empty()) folder = ".";
  return access(folder.c_str(), W_OK) == 0 ? 1 : cif::kPermissionDenied;
}

// Mode 0 means the file's own type, which is itself 0 before any opening and then gives kBadMode.
int FilePermission(const FileIo& file, char mode) {
  return FilePermission(file.GetFileName()->Text(), mode ? mode : file.GetFileType());
}
