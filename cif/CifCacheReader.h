#pragma once
// A cursor over the bytes of a parsed-file cache. Every read checks what is left: a number
// that is not one, a count that more entries than the remaining bytes could hold, a string
// longer than the rest of the file, each makes the reader fail, and a failed reader reads
// nothing more. The caller then discards everything read from it.

#include <cstddef>
#include <cstdint>
#include <string_view>

class CifString;

class CifCacheReader {
public:
  explicit CifCacheReader(std::string_view bytes) : mNext(bytes.data()), mEnd(bytes.data() + bytes.size()) {}

  // A decimal integer after any white space, at most 18 digits with an optional '-'.
  bool Number(long& n);
  // A non-negative count of entries each of which takes at least minBytesEach bytes; it fails
  // when the bytes left cannot hold that many, so no count read here can make the caller
  // allocate more than the file's size allows.
  bool Count(unsigned& n, unsigned minBytesEach);
  // A string field: the length, one blank, exactly that many bytes and a newline.
  bool String(CifString& s);
  // Depth of nested sub-value lists being read (entries of vectors and matrices).
  int depth = 0;

  void SkipSpace();
  bool Fail() { mOk = false; return false; }
  bool Ok() const { return mOk; }
  bool AtEnd() const { return mNext == mEnd; }
  std::size_t Left() const { return static_cast<std::size_t>(mEnd - mNext); }

private:
  const char* mNext;
  const char* mEnd;
  bool mOk = true;
};

// What identifies the contents of a file without reading it: size, inode, and the modification
// and change times to the nanosecond. Not valid for a path that is not a regular file.
struct CifCacheSourceStamp {
  bool valid = false;
  std::uint64_t size = 0, inode = 0;
  std::int64_t mtimeSec = 0, mtimeNsec = 0, ctimeSec = 0, ctimeNsec = 0;

  bool operator==(const CifCacheSourceStamp&) const = default;
};

CifCacheSourceStamp CifCacheStampOf(const char* path);
