// The parsed-file cache: the refined blocks of a file kept in the user's cache folder, so that a
// dictionary or structure read again is not tokenised, merged and refined again.
//
// A cache file is one header line and the records of the blocks. The header names the format,
// the program that wrote it (another build may refine blocks differently), whether the blocks
// were validated, the source file's identity (size, modification and change
// times in nanoseconds, inode), the identity of the dictionary chain it was read against, the
// length of the records and their checksum. A cache is used only when all of these agree and
// every record reads to the last byte; otherwise the source is read again. Files are written to
// a temporary file and renamed into place, readable by their owner only.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "cif/CifCacheReader.h"
#include "cif/CifFile.h"
#include "cif/CifNames.h"
#include "platform/FilePaths.h"

namespace {

constexpr const char* kCacheMagic = "QRVS-CIF-CACHE";
constexpr int kCacheFormat = 1;
// Dictionaries refer to their own dictionaries; a chain deeper than this is not cached.
constexpr int kMaxDictionaryChain = 8;
// Larger cache files are not read (the biggest dictionaries cache to a few tens of megabytes).
constexpr std::uint64_t kMaxCacheBytes = 4ull << 30;
// The fewest bytes PermanentWrite gives a block (four empty strings of 4 bytes, then five lines
// "0\n") and a category (its order, an empty name and two counts), so that Count refuses only
// what no writer made.
constexpr unsigned kMinBlockRecordBytes = 26;
constexpr unsigned kMinCategoryRecordBytes = 9;

std::uint64_t CacheHash(std::string_view bytes, std::uint64_t h = 14695981039346656037ull) {
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

std::string RealPathOf(const char* path) {
  std::error_code error;
  std::filesystem::path real = std::filesystem::weakly_canonical(path ? path : "", error);
  return error ? std::string(path ? path : "") : real.string();
}

}  // namespace

CifCacheSourceStamp CifCacheStampOf(const char* path) {
  CifCacheSourceStamp s;
  struct stat st;
  if (!path || ::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return s;
  s.valid = true;
  s.size = static_cast<std::uint64_t>(st.st_size);
  s.inode = static_cast<std::uint64_t>(st.st_ino);
  s.mtimeSec = st.st_mtim.tv_sec;
  s.mtimeNsec = st.st_mtim.tv_nsec;
  s.ctimeSec = st.st_ctim.tv_sec;
  s.ctimeNsec = st.st_ctim.tv_nsec;
  return s;
}

namespace {

std::string StampText(const CifCacheSourceStamp& s) {
  char text[160];
  std::snprintf(text, sizeof text, "%" PRIu64 " %" PRIu64 " %" PRId64 ".%09" PRId64 " %" PRId64
                ".%09" PRId64, s.size, s.inode, s.mtimeSec, s.mtimeNsec, s.ctimeSec, s.ctimeNsec);
  return text;
}

// The running program's identity (its file's path, size and times): a cache written by another
// build of the program may hold blocks refined by other rules, so it is not used.
const std::string& CacheProgramIdentity() {
  static const std::string identity = [] {
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    CifCacheSourceStamp stamp = error ? CifCacheSourceStamp{} : CifCacheStampOf(self.c_str());
    char text[40];
    std::snprintf(text, sizeof text, "%016" PRIx64,
                  CacheHash(self.string() + '\n' + StampText(stamp)));
    return std::string(text);
  }();
  return identity;
}

std::string HexOf(std::uint64_t h) {
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIx64, h);
  return text;
}

}  // namespace

// ---- the cursor

bool CifCacheReader::Number(long& n) {
  if (!mOk) return false;
  SkipSpace();
  bool negative = mNext < mEnd && *mNext == '-';
  if (negative) ++mNext;
  long value = 0;
  int digits = 0;
  while (mNext < mEnd && *mNext >= '0' && *mNext <= '9') {
    if (++digits > 18) return Fail();
    value = value * 10 + (*mNext++ - '0');
  }
  if (digits == 0) return Fail();
  n = negative ? -value : value;
  return true;
}

void CifCacheReader::SkipSpace() {
  while (mNext < mEnd && (*mNext == ' ' || *mNext == '\n' || *mNext == '\t' || *mNext == '\r'))
    ++mNext;
}

bool CifCacheReader::Count(unsigned& n, unsigned minBytesEach) {
  long value = 0;
  if (!Number(value)) return false;
  if (value < 0 || value > 0x7fffffffL ||
      static_cast<std::size_t>(value) * (minBytesEach ? minBytesEach : 1) > Left())
    return Fail();
  n = static_cast<unsigned>(value);
  return true;
}

bool CifCacheReader::String(CifString& s) {
  long n = 0;
  if (!Number(n)) return false;
  if (n < 0 || static_cast<std::size_t>(n) + 2 > Left() || n > 0x7fffffffL) return Fail();
  if (*mNext != ' ' || mNext[n + 1] != '\n') return Fail();
  s.Assign(mNext + 1, static_cast<unsigned>(n));
  mNext += n + 2;
  return true;
}

// ---- names

void GetPermanentFileName(const CifString& source, const CifString& dictionary, CifString* cacheFile,
                          CifString* cacheFolder) {
  if (!cacheFile || !cacheFolder) return;
  std::filesystem::path folder = platform::CacheFolder() / "cif";
  std::string key = RealPathOf(source.Text());
  key.push_back('\0');
  if (!dictionary.Empty()) key += RealPathOf(dictionary.Text());
  std::string file = (folder / (HexOf(CacheHash(key)) + ".cifsav")).string();
  cacheFolder->Assign(folder.string());
  cacheFile->Assign(file);
}

// ---- block records

void CifDataBlock::PermanentWrite(FILE* f) const {
  dictionaryName.PermanentWrite(f);
  dictionaryVersion.PermanentWrite(f);
  datablockName.PermanentWrite(f);
  fileName.PermanentWrite(f);
  std::fprintf(f, "%ld\n", fileOffset);
  nameAttributes.PermanentWrite(f);
  std::fprintf(f, "%u\n", categories.Length());
  for (const CifCategory& c : categories) c.PermanentWrite(f);
  std::fprintf(f, "%u\n", errors.Length());
  for (const CifString& e : errors) e.PermanentWrite(f);
  std::fprintf(f, "%u\n", warnings.Length());
  for (const CifString& w : warnings) w.PermanentWrite(f);
}

bool CifDataBlock::PermanentRead(CifCacheReader& r) {
  if (!r.String(dictionaryName) || !r.String(dictionaryVersion) || !r.String(datablockName) ||
      !r.String(fileName))
    return false;
  long offset = 0;
  if (!r.Number(offset) || offset < 0) return r.Fail();
  fileOffset = offset;
  if (verbose)
    std::printf("Please be patient, processing file '%s' datablock '%s'\n", fileName.Text(),
                datablockName.Text());
  if (!nameAttributes.PermanentRead(r)) return false;
  unsigned n = 0;
  if (!r.Count(n, kMinCategoryRecordBytes)) return false;
  categories.Realloc(categories.Length() + n, 1);
  CifCategory scratch;
  for (unsigned k = 0; k < n; ++k) {
    scratch.DeleteElement();  // NOLINT(bugprone-use-after-move): DeleteElement resets the moved-from element
    if (!scratch.PermanentRead(r)) return false;
    categories.Add(std::move(scratch));
  }
  for (ReVarCifArray<CifString>* list : {&errors, &warnings}) {
    if (!r.Count(n, 4)) return false;
    for (unsigned k = 0; k < n; ++k) {
      CifString line(1, 1);
      if (!r.String(line)) return false;
      list->Add(std::move(line));
    }
  }
  mDictionaryIndex.reset();
  BuildItemTypeListConstruct();
  return true;
}

// ---- the file's cache

// The identity of the chain of dictionaries a block is read against: each dictionary's source
// file and whether it was validated. 0 for a file that is its own dictionary. False when a
// source cannot be identified (the cache is then not used).
bool CifFile::CacheDictionaryIdentity(int dictionary, std::uint64_t& identity) const {
  identity = 0;
  for (int depth = 0; dictionary >= 0 && dictionary < CountDataBlocks(); ++depth) {
    if (depth >= kMaxDictionaryChain) return false;
    const CifDataBlock& d = dataBlocks[static_cast<unsigned>(dictionary)];
    CifCacheSourceStamp stamp = CifCacheStampOf(d.fileName.Text());
    if (!stamp.valid) return false;
    std::string text = RealPathOf(d.fileName.Text()) + '\n' + StampText(stamp) + '\n' +
                       std::to_string(d.validated);
    identity = CacheHash(text, identity ^ 0x9e3779b97f4a7c15ull);
    int next = d.dictionaryIndex;
    if (next == dictionary || next < 0 || next >= CountDataBlocks() ||
        Compare(dataBlocks[static_cast<unsigned>(next)].fileName, d.fileName) == 0)
      break;
    dictionary = next;
  }
  return true;
}

bool CifFile::WriteCache(unsigned first, unsigned last, const char* path, int dictionary,
                         int validate, const CifCacheSourceStamp& stamp) {
  if (!path || first >= last || last > dataBlocks.Length()) return false;
  if (!stamp.valid) return false;
  std::uint64_t identity = 0;
  if (dictionary >= 0 && !CacheDictionaryIdentity(dictionary, identity)) return false;
  CifString cacheFile(1, 1), cacheFolder(1, 1);
  CifString dictionaryFile(1, 1);
  if (dictionary >= 0) dictionaryFile = dataBlocks[static_cast<unsigned>(dictionary)].fileName;
  GetPermanentFileName(CifString(path, 1), dictionaryFile, &cacheFile, &cacheFolder);

  std::error_code error;
  std::filesystem::path folder(cacheFolder.Text());
  std::filesystem::create_directories(folder, error);
  struct stat st;
  if (::lstat(cacheFolder.Text(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
    std::fprintf(stderr, "Creating directory %s failed\n", cacheFolder.Text());
    return false;
  }
  if ((st.st_mode & 0777) != 0700) ::chmod(cacheFolder.Text(), 0700);

  char* payload = nullptr;
  std::size_t payloadSize = 0;
  FILE* memory = ::open_memstream(&payload, &payloadSize);
  if (!memory) return false;
  std::fprintf(memory, "%u\n", last - first);
  for (unsigned k = first; k < last; ++k) dataBlocks[k].PermanentWrite(memory);
  bool written = std::fclose(memory) == 0;
  std::string_view records(payload ? payload : "", payload ? payloadSize : 0);
  std::string header = std::string(kCacheMagic) + ' ' + std::to_string(kCacheFormat) + ' ' +
                       CacheProgramIdentity() + ' ' + std::to_string(validate ? 1 : 0) + ' ' +
                       StampText(stamp) + ' ' +
                       HexOf(identity) + ' ' + std::to_string(records.size()) + ' ' +
                       HexOf(CacheHash(records)) + '\n';

  std::string temporary = std::string(cacheFile.Text()) + ".XXXXXX";
  int fd = written ? ::mkstemp(temporary.data()) : -1;
  if (fd >= 0) {
    auto writeAll = [fd](std::string_view bytes) {
      while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
      }
      return true;
    };
    written = writeAll(header) && writeAll(records);
    written = (::close(fd) == 0) && written;
    if (written) written = ::rename(temporary.c_str(), cacheFile.Text()) == 0;
    if (!written) ::unlink(temporary.c_str());
  } else {
    written = false;
  }
  std::free(payload);
  if (!written) std::fprintf(stderr, "Writing permanent file %s failed\n", cacheFile.Text());
  return written;
}

int CifFile::ReadCache(const char* path, int dictionary, int validate,
                       const CifCacheSourceStamp& stamp) {
  if (!path || !stamp.valid) return 0;
  std::uint64_t identity = 0;
  if (dictionary >= 0 && !CacheDictionaryIdentity(dictionary, identity)) return 0;
  CifString cacheFile(1, 1), cacheFolder(1, 1);
  CifString dictionaryFile(1, 1);
  if (dictionary >= 0) dictionaryFile = dataBlocks[static_cast<unsigned>(dictionary)].fileName;
  GetPermanentFileName(CifString(path, 1), dictionaryFile, &cacheFile, &cacheFolder);

  int fd = ::open(cacheFile.Text(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return 0;
  struct stat st;
  std::string bytes;
  bool readOk = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid() &&
                static_cast<std::uint64_t>(st.st_size) <= kMaxCacheBytes;
  if (readOk) {
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < bytes.size()) {
      ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    readOk = got == bytes.size();
  }
  ::close(fd);
  if (!readOk) return 0;
  std::vector<CifDataBlock> blocks;
  if (!ParseCache(bytes, validate, StampText(stamp), identity, blocks)) return 0;

  for (CifDataBlock& block : blocks) {
    block.validated = validate ? 1 : 0;
    block.dictionaryIndex = dictionary >= 0 ? dictionary : CountDataBlocks();
    block.MarkLinksBuilt(validate != 0);
    dataBlocks.Add(std::move(block));
  }
  ++cacheReads;
  return 1;
}

bool CifFile::ParseCache(std::string_view bytes, int validate, const std::string& stampText,
                         std::uint64_t identity, std::vector<CifDataBlock>& blocks) {
  std::size_t lineEnd = bytes.find('\n');
  if (lineEnd == std::string_view::npos || lineEnd > 400) return false;
  std::string_view records = bytes.substr(lineEnd + 1);
  std::string expected = std::string(kCacheMagic) + ' ' + std::to_string(kCacheFormat) + ' ' +
                         CacheProgramIdentity() + ' ' + std::to_string(validate ? 1 : 0) + ' ' +
                         stampText + ' ' +
                         HexOf(identity) + ' ' + std::to_string(records.size()) + ' ' +
                         HexOf(CacheHash(records));
  if (bytes.substr(0, lineEnd) != expected) return false;
  return ParseCacheRecords(records, blocks);
}

bool CifFile::ParseCacheRecords(std::string_view records, std::vector<CifDataBlock>& blocks) {
  CifCacheReader r(records);
  unsigned n = 0;
  if (!r.Count(n, kMinBlockRecordBytes)) return false;
  blocks.clear();
  blocks.reserve(n);
  for (unsigned k = 0; k < n; ++k) {
    blocks.emplace_back();
    if (!blocks.back().PermanentRead(r)) {
      blocks.clear();
      return false;
    }
  }
  // Only white space may follow the last record.
  r.SkipSpace();
  if (!r.AtEnd()) {
    blocks.clear();
    return false;
  }
  return true;
}

void CifFile::PermanentWrite(const char* fileName) {
  if (!fileName) return;
  int firstIndex = -1;
  int dictionary = -1;
  unsigned first = 0, last = 0;
  for (unsigned k = 0; k < dataBlocks.Length(); ++k) {
    CifDataBlock& block = dataBlocks[k];
    if (std::strcmp(block.fileName.Text(), fileName) != 0) continue;
    if (firstIndex < 0) {
      firstIndex = static_cast<int>(k);
      first = k;
      dictionary = block.dictionaryIndex;
    } else if (k != last || CompareNoCase(block.dictionaryName,
                                          dataBlocks[first].dictionaryName) != 0) {
      if (k == last)
        block.ErrorMessage(1, -1, "Different dictionary name from the other datablock with the "
                                  "same file name");
      return;
    }
    last = k + 1;
  }
  if (firstIndex < 0) return;
  // A file that is its own dictionary (or whose dictionary is among its own blocks) stands alone.
  if (dictionary >= static_cast<int>(first) && dictionary < static_cast<int>(last)) dictionary = -1;
  CifCacheSourceStamp stamp = CifCacheStampOf(fileName);
  WriteCache(first, last, fileName, dictionary, dataBlocks[first].validated,
             stamp);
}

int CifFile::PermanentRead(const char* path, const char* dictionaryFile,
                           const char* dictionaryBlockName) {
  int dictionary = -1;
  if (dictionaryBlockName) {
    dictionary = GetIndex(dictionaryBlockName);
    if (dictionary < 0) return 0;
    if (dictionaryFile &&
        std::strcmp(dataBlocks[static_cast<unsigned>(dictionary)].fileName.Text(),
                    dictionaryFile) != 0)
      return 0;
  }
  CifCacheSourceStamp stamp = CifCacheStampOf(path);
  int validate = 1;
  return ReadCache(path, dictionary, validate,
                   stamp);
}
