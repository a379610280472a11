/*
 * Checks that CIF files read a second time come from a per-user cache with the same result, and
 * that a cache that is damaged or out of date is passed over for the source. The fixture points
 * XDG_CACHE_HOME at a temporary folder and works on copies of the sources. ReadBoth is the usual
 * probe: it reads the dictionary, then the structure, and returns the printed details with the
 * number of cache reads, where 2 means both were cached and 1 the dictionary alone. The tests of
 * ParseCacheRecords need no files and work on record text directly.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "cif/CifFile.h"
#include "tests/cif/CifTestSupport.h"

namespace {

namespace fs = std::filesystem;

const fs::path kCacheFixtures = fs::path(QRVS_TEST_DATA_DIR) / "cif";

// A file that cannot be opened gives an empty string, not an error. The damage test checks for
// that before it uses the text.
std::string CacheTestReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void CacheTestWriteText(const fs::path& path, const std::string& text) {
  // The temporary stream closes at the end of the statement, so the text is written out before a
  // test reads the file or sets its times.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string CacheTestDetailsOf(const CifFile& file) {
  // GoogleTest does not allow two captures of stdout at once, so a caller must not hold one. A
  // capture of stderr does not interfere.
  testing::internal::CaptureStdout();
  file.PrintDetails();
  return testing::internal::GetCapturedStdout();
}

std::set<std::string> CacheTestListing(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    names.insert(entry.path().lexically_relative(folder).string());
  return names;
}

// A private cache folder and copies of the fixture dictionary and a structure read against it,
// so that the tests can change sources and caches freely.
class CifCacheTest : public testing::Test {
protected:
  void SetUp() override {
    // The process id and the test name keep tests that run in parallel out of each other's
    // folders.
    root = fs::temp_directory_path() / ("cif-cache-" + std::to_string(::getpid()) + "-" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root / "data");
    const char* old = std::getenv("XDG_CACHE_HOME");
    // Copied, because setenv may overwrite the text that getenv points to. hadCache tells an unset
    // variable from an empty one, so that TearDown can restore either state.
    if (old) savedCache = old;
    hadCache = old != nullptr;
    ::setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    fs::copy_file(kCacheFixtures / "check.dic", Dictionary());
    fs::copy_file(kCacheFixtures / "check-bad.cif", Source());
  }
  void TearDown() override {
    if (hadCache)
      ::setenv("XDG_CACHE_HOME", savedCache.c_str(), 1);
    else
      ::unsetenv("XDG_CACHE_HOME");
    fs::remove_all(root);
  }
  fs::path Dictionary() const { return root / "data" / "check.dic"; }
  fs::path Source() const { return root / "data" / "check-bad.cif"; }
  fs::path CacheFolder() const { return root / "cache" / "QuorvalisX" / "cif"; }
  fs::path CacheOfSource() const {
    CifString file(1, 1), folder(1, 1);
    // The cache name is derived from the source and the dictionary together, so both paths must be
    // the ones ReadBoth uses.
    GetPermanentFileName(CifString(Source().c_str(), 1), CifString(Dictionary().c_str(), 1), &file,
                         &folder);
    return fs::path(file.Text());
  }
  // Reads the dictionary and the structure into a new file; the number of them taken from the
  // cache in cacheReads.
  std::string ReadBoth(int& cacheReads, int expected = 1) {
    CifFile file;
    // The dictionary has to come first, since the structure is read against it. EXPECT is used
    // because ASSERT does not compile in a function that returns a value.
    EXPECT_EQ(file.ReadFile(Dictionary().c_str(), nullptr, 1), 1);
    EXPECT_EQ(file.ReadFile(Source().c_str(), "check.dic", 1), expected);
    cacheReads = file.cacheReads;
    return CacheTestDetailsOf(file);
  }

  fs::path root;
  std::string savedCache;
  bool hadCache = false;
};

TEST_F(CifCacheTest, SecondReadComesFromTheCacheUnchanged) {
  int reads = -1;
  std::string fresh = ReadBoth(reads);
  EXPECT_EQ(reads, 0);
  std::string cached = ReadBoth(reads);
  EXPECT_EQ(reads, 2);
  EXPECT_EQ(cached, fresh);
  // Nothing beside the sources; the cache is the user's own.
  EXPECT_EQ(CacheTestListing(root / "data"), (std::set<std::string>{"check.dic", "check-bad.cif"}));
  struct stat st;
  ASSERT_EQ(::stat(CacheFolder().c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions: access for the owner only.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(CacheOfSource().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // One cache for the dictionary and one for the structure.
  EXPECT_EQ(CacheTestListing(CacheFolder()).size(), 2u);

  // The same blocks read without any cache.
  CifFile plain;
  plain.useCache = false;
  ASSERT_EQ(plain.ReadFile(Dictionary().c_str(), nullptr, 1), 1);
  ASSERT_EQ(plain.ReadFile(Source().c_str(), "check.dic", 1), 1);
  EXPECT_EQ(CacheTestDetailsOf(plain), fresh);
}

TEST_F(CifCacheTest, DamagedCachesAreReadAgainFromTheSource) {
  int reads = -1;
  std::string fresh = ReadBoth(reads);
  const std::string good = CacheTestReadText(CacheOfSource());
  ASSERT_FALSE(good.empty());
  // The first line is a header. The records start behind it, beginning with the number of blocks.
  size_t records = good.find('\n') + 1;
  // The count of blocks raised in place, keeping the length and the rest of the file.
  std::string inflated = good;
  inflated[records] = '9';
  std::string flipped = good;
  // Flipping one bit in the middle keeps the size, so a check of the length alone would miss it.
  flipped[good.size() / 2] = static_cast<char>(flipped[good.size() / 2] ^ 0x04);
  std::string header = good;
  header[3] = 'x';
  const std::vector<std::pair<const char*, std::string>> damaged = {
      {"truncated", good.substr(0, good.size() - 7)},
      {"header only", good.substr(0, records)},
      {"count inflated", inflated},
      {"bit flipped", flipped},
      {"other format", header},
      {"empty", ""},
  };
  for (const auto& [what, bytes] : damaged) {
    CacheTestWriteText(CacheOfSource(), bytes);
    EXPECT_EQ(ReadBoth(reads), fresh) << what;
    EXPECT_EQ(reads, 1) << what;  // the dictionary only
    // The reread wrote a sound cache again.
    EXPECT_EQ(CacheTestReadText(CacheOfSource()), good) << what;
  }
}

TEST_F(CifCacheTest, AnEditWithinTheSameSecondIsSeen) {
  int reads = -1;
  ReadBoth(reads);
  struct stat before;
  ASSERT_EQ(::stat(Source().c_str(), &before), 0);
  // Same size, same modification time: only the change time tells.
  std::string text = CacheTestReadText(Source());
  size_t at = text.find("seven");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 5, "eight");
  CacheTestWriteText(Source(), text);
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  // Puts back the times saved before the edit, and seven and eight are equally long. The system
  // updates the change time itself on each write, and utimensat cannot set it, so it still shows
  // the edit.
  ASSERT_EQ(::utimensat(AT_FDCWD, Source().c_str(), times, 0), 0);
  std::string details = ReadBoth(reads);
  EXPECT_EQ(reads, 1);
  EXPECT_NE(details.find("eight"), std::string::npos);
  EXPECT_EQ(details.find("seven"), std::string::npos);
}

TEST_F(CifCacheTest, AChangedDictionaryRebuildsTheCachesReadAgainstIt) {
  int reads = -1;
  ReadBoth(reads);
  std::string dictionary = CacheTestReadText(Dictionary());
  CacheTestWriteText(Dictionary(), dictionary + "\n# touched\n");
  ReadBoth(reads);
  // The structure file is unchanged, yet its cache is refused too, since it was made with the
  // earlier dictionary. This read rebuilds both caches, so the next one takes 2.
  EXPECT_EQ(reads, 0);
  ReadBoth(reads);
  EXPECT_EQ(reads, 2);
}

TEST_F(CifCacheTest, FailedAndIncludingReadsAreNotCached) {
  // The text field opened by the semicolon is never closed, so reading the structure fails with 0.
  CacheTestWriteText(Source(), "data_x\n_thing.id 1\n_thing.note\n;\nnever closed\n");
  int reads = -1;
  ReadBoth(reads, 0);
  ReadBoth(reads, 0);
  // The dictionary still comes from the cache on the second try. A 2 would mean that the failed
  // structure had been stored.
  EXPECT_EQ(reads, 1);
  EXPECT_FALSE(fs::exists(CacheOfSource()));

  CacheTestWriteText(root / "data" / "part.cif", "_thing.label inside\n");
  // part.cif can change while this source keeps its size and times, so a cache checked against the
  // source alone could go stale unnoticed.
  CacheTestWriteText(Source(), "data_x\n_thing.id 1\ninclude_ part.cif\n");
  CifFile file;
  ASSERT_EQ(file.ReadFile(Dictionary().c_str(), nullptr, 1), 1);
  file.ReadFile(Source().c_str(), "check.dic", 1);
  EXPECT_FALSE(fs::exists(CacheOfSource()));
}

TEST_F(CifCacheTest, UnwritableCacheFolderLeavesReadsWorking) {
  fs::create_directories(root / "cache" / "QuorvalisX");
  // A regular file in this place stops the folder from being created even for root, whom
  // permission bits would not hold back.
  CacheTestWriteText(CacheFolder(), "a file where the folder should be");
  int reads = -1;
  testing::internal::CaptureStderr();
  std::string first = ReadBoth(reads);
  std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("failed"), std::string::npos);
  EXPECT_EQ(ReadBoth(reads), first);
  EXPECT_EQ(reads, 0);
}

TEST(CifCacheRecords, OnlyWholeRecordSetsAreAccepted) {
  std::vector<CifDataBlock> blocks;
  EXPECT_TRUE(CifFile::ParseCacheRecords("0\n", blocks));
  EXPECT_TRUE(blocks.empty());
  // In turn: no count, one block announced but absent, a negative count, a count above the 64-bit
  // range, and text after the last record.
  for (const char* bad : {"", "1\n", "-1\n", "99999999999999999999\n", "0\n junk"})
    EXPECT_FALSE(CifFile::ParseCacheRecords(bad, blocks)) << bad;
}

// The smallest records the writer makes (blocks with no name, category or message, and
// categories with no name or item) read back.
TEST(CifCacheRecords, TheSmallestWrittenBlocksReadBack) {
  CifDataBlock withCategories;
  for (int k = 0; k < 3; ++k) withCategories.categories.Add(CifCategory());
  for (unsigned count : {1u, 2u, 5u}) {
    SCOPED_TRACE(count);
    char* data = nullptr;
    std::size_t size = 0;
    FILE* f = open_memstream(&data, &size);
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "%u\n", count);
    const CifDataBlock empty;
    // Block 1 is the one with three empty categories. A count of 1 thus covers a bare block alone,
    // 2 ends with the categories, and 5 has more blocks behind them. A minimum record size used to
    // reject inflated counts must let these through.
    for (unsigned k = 0; k < count; ++k) (k == 1 ? withCategories : empty).PermanentWrite(f);
    // data and size are valid only once the stream is flushed or closed, and the buffer then
    // belongs to the caller, who frees it.
    std::fclose(f);
    const std::string records(data, size);
    std::free(data);
    std::vector<CifDataBlock> blocks;
    EXPECT_TRUE(CifFile::ParseCacheRecords(records, blocks)) << records;
    EXPECT_EQ(blocks.size(), count);
  }
}

}  // namespace

namespace {

// The three-step read of a core-named structure, then the same from the user's cache: the
// dictionaries and the structure come from it, with the sites under atom_site.
TEST_F(CifCacheTest, CoreNamedQuartzReadsAgainFromTheCache) {
  fs::copy_file(kCacheFixtures / "alpha-quartz-core.cif", root / "data" / "quartz.cif");
  std::string first, second;
  for (int pass = 0; pass < 2; ++pass) {
    CifFile file;
    ASSERT_TRUE(ReadWithBundledDictionaries(root / "data" / "quartz.cif", file));
    // The test's cache folder starts empty, so the first pass takes nothing from it. The second
    // takes two dictionaries and the structure.
    EXPECT_EQ(file.cacheReads, pass == 0 ? 0 : 3);
    CifDataBlock& block = file.dataBlocks.Last();
    auto* labels = block.GetColumnItemValues(CifString("atom_site", 1), CifString("id", 1));
    ASSERT_NE(labels, nullptr);
    EXPECT_EQ((*labels)[0].Text().View(), "Si1");
    (pass == 0 ? first : second) = CacheTestDetailsOf(file);
  }
  EXPECT_EQ(first, second);
}

}  // namespace
