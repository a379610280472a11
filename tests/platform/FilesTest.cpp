#include <unistd.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include "platform/FilePaths.h"
#include "platform/FileReplace.h"
#include "platform/FileTypes.h"
#include "platform/FolderListing.h"
#include "platform/Str255.h"
#include "platform/TickClock.h"
#include "platform/WholeFile.h"

#include "tests/platform/PipeWatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace {

using platform::FileKind;
using platform::FileResult;
using platform::FourChar;

TEST(FileTypes, ExtensionsAndKindsMapBothWays) {
  struct TCase {
    const char* file;
    FileKind kind;
    const char* extension;  // what a new file of that kind is given
  };
  const std::array cases{
      TCase{"Si.at", {FourChar("TEXT"), FourChar("QRVS")}, ".at"},
      TCase{"STACK.MRC", {FourChar("MRC "), FourChar("IMOD")}, ".mrc"},
      TCase{"image.Tif", {FourChar("TIFF"), FourChar("GCCD")}, ".tif"},
      TCase{"raw.bin", {FourChar("BIN "), FourChar("QRVS")}, ".bin"},
      TCase{"series.dat", {FourChar("MAL "), FourChar("QRVS")}, ".dat"},
      TCase{"notes.txt", {FourChar("TEXT"), FourChar("ttxt")}, ".txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(platform::FileKindForPath(c.file), c.kind);
    EXPECT_EQ(platform::ExtensionForFileKind(c.kind), c.extension);
  }
  // Writers that name only a type still get its extension.
  EXPECT_EQ(platform::ExtensionForFileKind({FourChar("TF16"), FourChar("xxxx")}), ".tif");
  EXPECT_FALSE(platform::FileKindForPath("README"));
  EXPECT_FALSE(platform::FileKindForPath("archive.zzz"));
  EXPECT_FALSE(platform::ExtensionForFileKind({FourChar("????"), 0}));
}

class PathsTest : public ::testing::Test {
protected:
  void SetUp() override {
    mDir = std::filesystem::temp_directory_path() /
           ("qrvs-paths-" + std::to_string(::getpid()));
    std::filesystem::create_directories(mDir / "home" / "data");
    std::ofstream(mDir / "home" / "data" / "x.tif") << "x";
    if (const char* home = std::getenv("HOME")) mOldHome = home;
    ::setenv("HOME", (mDir / "home").c_str(), 1);
  }
  void TearDown() override {
    ::setenv("HOME", mOldHome.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    std::filesystem::remove_all(mDir);
  }
  std::filesystem::path mDir;
  std::string mOldHome;
};

TEST_F(PathsTest, RelativePathsUseTheCallersFolderAndUsersPathsTheHomeFolder) {
  const auto home = mDir / "home";
  EXPECT_EQ(platform::ResolvePath("data/x.tif", home), home / "data" / "x.tif");
  EXPECT_EQ(platform::ResolvePath("/Users/someone/data/x.tif", "/elsewhere"), home / "data" / "x.tif");
  EXPECT_EQ(platform::ResolvePath("/USERS/Other/data/x.tif", "/elsewhere"), home / "data" / "x.tif");
  EXPECT_EQ(platform::ResolvePath("/tmp/x.tif", home), std::filesystem::path("/tmp/x.tif"));
}

TEST_F(PathsTest, ExistingPathsGiveResultCodes) {
  std::filesystem::path resolved;
  EXPECT_EQ(platform::ResolveExistingPath("data/x.tif", mDir / "home", resolved), FileResult::kNoError);
  EXPECT_EQ(resolved, mDir / "home" / "data" / "x.tif");
  EXPECT_EQ(platform::ResolveExistingPath("data/missing.tif", mDir / "home", resolved),
            FileResult::kFileNotFound);
  EXPECT_EQ(platform::ResolveExistingPath("nodir/x.tif", mDir / "home", resolved), FileResult::kFileNotFound);
  EXPECT_EQ(platform::ResolveExistingPath("", mDir, resolved), FileResult::kBadName);
  EXPECT_EQ(platform::ResolveExistingPath(std::string(256, 'a'), mDir, resolved), FileResult::kBadName);
  EXPECT_EQ(platform::ToCode(FileResult::kFileBusy), -47);
  EXPECT_EQ(platform::ToCode(FileResult::kOutOfMemory), -108);
}

TEST_F(PathsTest, ThePreferencesFolderIsCreatedWhenMissing) {
  ::setenv("XDG_CONFIG_HOME", (mDir / "config").c_str(), 1);
  const auto folder = platform::PreferencesFolder();
  EXPECT_EQ(folder, mDir / "config" / "QuorvalisX");
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(platform::PreferencesFolder("PrismolithX"), mDir / "home" / ".config" / "PrismolithX");
}

TEST(Str255, TextIsCutAt255BytesOnACharacterBoundary) {
  EXPECT_EQ(platform::CutToStr255(std::string(300, 'a')).size(), 255u);
  // "Å" takes two bytes; one starting at byte 254 would be split, so it goes whole.
  const std::string text = std::string(254, 'a') + "\xc3\x85" + "b";
  EXPECT_EQ(platform::CutToStr255(text), std::string(254, 'a'));
  EXPECT_EQ(platform::CutToStr255("short"), "short");
}

TEST(TickClock, AFrozenClockMovesOnlyWhenAdvanced) {
  platform::FreezeTickClock(true);
  const auto start = platform::TickCount();
  EXPECT_EQ(platform::TickCount(), start);
  platform::AdvanceTicks(90);
  EXPECT_EQ(platform::TickCount(), start + 90);
}

}  // namespace

namespace {

// Whatever the path names, the whole-file reader gives the file's bytes or a reason, never an
// exception: a folder where a file is expected used to end the program.
TEST(WholeFile, ReadsRegularFilesAndRefusesEverythingElse) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("qrvs_whole_file_" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder / "a folder");
  const std::string bytes("line 1\r\n\0\xff end", 14);
  std::ofstream(folder / "file.bin", std::ios::binary) << bytes;
  std::ofstream(folder / "empty", std::ios::binary).flush();
  std::filesystem::create_symlink(folder / "file.bin", folder / "link");
  std::filesystem::create_symlink(folder / "a folder", folder / "folder link");
  ASSERT_TRUE(test_files::MakeNamedPipe(folder / "pipe"));
  test_files::TPipeWatch watch(folder / "pipe", std::chrono::seconds(10));
  struct TCase {
    std::filesystem::path path;
    std::optional<std::string> bytes;
    const char* why;
  };
  const TCase cases[] = {
      {folder / "file.bin", bytes, ""},
      {folder / "link", bytes, ""},
      {folder / "empty", std::string(), ""},
      {folder / "a folder", std::nullopt, "is a folder"},
      {folder / "folder link", std::nullopt, "is a folder"},
      {folder / "missing", std::nullopt, "does not exist"},
      {folder / "missing" / "below", std::nullopt, "does not exist"},
      {"/dev/null", std::nullopt, "is not a regular file"},
      {"/dev/zero", std::nullopt, "is not a regular file"},
      {folder / "pipe", std::nullopt, "is not a regular file"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.path.string());
    std::string why;
    EXPECT_EQ(platform::ReadWholeFile(c.path, &why), c.bytes);
    EXPECT_EQ(why, c.why);
  }
  EXPECT_FALSE(watch.Released()) << "a read waited for a writer";
  // A file larger than the limit given is refused before any of it is read.
  std::string why;
  EXPECT_EQ(platform::ReadWholeFile(folder / "file.bin", 13, &why), std::nullopt);
  EXPECT_EQ(why, "is larger than 13 bytes");
  EXPECT_EQ(platform::ReadWholeFile(folder / "file.bin", 14, &why), bytes);
  std::filesystem::remove_all(folder);
}

}  // namespace

namespace {

std::string Contents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A replacement that fails leaves the old file and nothing else, and says the system's reason.
TEST(FileReplace, FailuresKeepTheOldFilesAndSayWhy) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("qrvs_file_replace_" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder / "in the way");
  const std::filesystem::path old = folder / "old.at";
  std::ofstream(old) << "old";
  auto entries = [&] { return std::distance(std::filesystem::directory_iterator(folder), {}); };
  std::string why;
  EXPECT_FALSE(platform::ReplaceFileContents(folder / "in the way", "new", &why));
  EXPECT_EQ(why, "a folder is in the way");
  EXPECT_FALSE(platform::ReplaceFileContents(folder / "missing" / "x.at", "new", &why));
  EXPECT_EQ(why, "the folder does not exist");
  {
    // A file-size limit makes the write itself fail, as a full disk does.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    rlimit small = limit;
    small.rlim_cur = 2;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool replaced = platform::ReplaceFileContents(old, "new", &why);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(replaced);
    EXPECT_EQ(why, "file too large");
  }
  EXPECT_EQ(Contents(old), "old");
  EXPECT_EQ(entries(), 2);

  // Of two files replaced together, the first stays as it was when the second cannot be.
  const std::pair<std::filesystem::path, std::string_view> both[] = {{old, "new"}, {folder / "in the way", "x"}};
  EXPECT_FALSE(platform::ReplaceFilesContents(both, &why));
  EXPECT_EQ(why, "a folder is in the way");
  EXPECT_EQ(Contents(old), "old");
  EXPECT_EQ(entries(), 2);
  const std::pair<std::filesystem::path, std::string_view> fine[] = {{old, "new"}, {folder / "added", "x"}};
  EXPECT_TRUE(platform::ReplaceFilesContents(fine, &why));
  EXPECT_EQ(Contents(old), "new");
  EXPECT_EQ(Contents(folder / "added"), "x");
  EXPECT_EQ(entries(), 3);
  std::filesystem::remove_all(folder);
}

// A path a few characters short of the system's limit saves, whole and in two-file saves: the
// temporary beside it is named relative to its folder, not by a path past the limit.
TEST(FileReplace, APathNearTheSystemsLimitSaves) {
  const std::filesystem::path top =
      std::filesystem::temp_directory_path() / ("qrvs_long_path_" + std::to_string(::getpid()));
  std::filesystem::path folder = top;
  const std::size_t length = PATH_MAX - 1 - 6;  // six characters short of the longest path
  while (folder.native().size() + 1 + 200 + 1 + 40 < length) folder /= std::string(200, 'd');
  std::filesystem::create_directories(folder);
  const std::size_t nameLength = length - folder.native().size() - 1;
  ASSERT_LE(nameLength, std::size_t{NAME_MAX});
  const std::filesystem::path file = folder / std::string(nameLength, 'f');
  ASSERT_EQ(file.native().size(), length);
  std::string why;
  EXPECT_TRUE(platform::ReplaceFileContents(file, "one", &why)) << why;
  EXPECT_TRUE(platform::ReplaceFileContents(file, "two", &why)) << why;
  const std::pair<std::filesystem::path, std::string_view> both[] = {{file, "three"}, {folder / "x", "x"}};
  EXPECT_TRUE(platform::ReplaceFilesContents(both, &why)) << why;
  std::FILE* stream = platform::OpenReplacementFile(file, "wb", &why);
  ASSERT_NE(stream, nullptr) << why;
  std::fputs("four", stream);
  EXPECT_TRUE(platform::CommitReplacementFile(stream, true, file, &why)) << why;
  EXPECT_EQ(Contents(file), "four");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 2);
  std::filesystem::remove_all(top);
}

// Two programs saving one file at the same time each replace it whole: neither's save fails for
// the other's temporary, and the file holds one of the saves, nothing left beside it.
TEST(FileReplace, TwoProcessesSavingOneFileEachReplaceItWhole) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("qrvs_two_savers_" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::filesystem::path file = folder / "Fourier Plans";
  constexpr int kSaves = 300;
  const auto contents = [](const char* who, int k) { return std::string(who) + std::to_string(k) + std::string(4000, 'x'); };
  const auto save = [&](const char* who) {
    int failures = 0;
    for (int k = 0; k < kSaves; ++k) failures += platform::ReplaceFileContents(file, contents(who, k)) ? 0 : 1;
    return failures;
  };
  const pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) ::_exit(std::min(save("child "), 255));
  const int failures = save("parent ");
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(failures, 0);
  const std::string last = Contents(file);
  EXPECT_TRUE(last == contents("child ", kSaves - 1) || last == contents("parent ", kSaves - 1)) << last.substr(0, 12);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
  std::filesystem::remove_all(folder);
}

// A stream whose device is full fails its commit with the system's words for it; and the errors
// injected for tests of the saves above this layer (a disk filling up as the file is finished, a
// read-only file system refusing the temporary) reach every writer, leaving no temporary behind.
TEST(FileReplace, AFullDiskAndAReadOnlyFileSystemAreSaid) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("qrvs_file_faults_" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::string why;
  std::FILE* full = std::fopen("/dev/full", "wb");
  ASSERT_NE(full, nullptr);
  const std::string bytes(1 << 16, 'x');  // more than the stream's buffer: the write meets the full device
  errno = 0;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), full) == bytes.size();
  EXPECT_FALSE(platform::CommitReplacementFile(full, written, folder / "never.txt", &why));
  EXPECT_EQ(why, "the disk is full");

  const std::filesystem::path old = folder / "old.txt";
  std::ofstream(old) << "old";
  struct TFault {
    int error;
    const char* reason;
  };
  for (const TFault fault : {TFault{ENOSPC, "the disk is full"}, TFault{EROFS, "read-only file system"}}) {
    SCOPED_TRACE(fault.reason);
    platform::InjectFileErrorForTests(fault.error);
    EXPECT_FALSE(platform::ReplaceFileContents(old, "new", &why));
    EXPECT_EQ(why, fault.reason);
    const std::pair<std::filesystem::path, std::string_view> both[] = {{old, "new"}, {folder / "added", "x"}};
    EXPECT_FALSE(platform::ReplaceFilesContents(both, &why));
    EXPECT_EQ(why, fault.reason);
    why.clear();
    std::FILE* stream = platform::OpenReplacementFile(old, "wb", &why);
    const bool committed = stream != nullptr && platform::CommitReplacementFile(stream, true, old, &why);
    platform::InjectFileErrorForTests(0);
    EXPECT_FALSE(committed);
    EXPECT_EQ(why, fault.reason);
    EXPECT_EQ(Contents(old), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
  }
  std::filesystem::remove_all(folder);
}

// A folder's listing (the open panel's) says what each entry is: a link to nothing, a link round
// in a loop and a named pipe are no files of 0 bytes; a link to a file or a folder is what it
// leads to.
TEST(FolderListing, SaysWhatEachEntryIs) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("qrvs_listing_kinds_" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder / "sub");
  std::ofstream(folder / "data.txt") << "12345";
  fs::create_symlink(folder / "data.txt", folder / "to data");
  fs::create_symlink(folder / "sub", folder / "to sub");
  fs::create_symlink(folder / "gone", folder / "to gone");
  fs::create_symlink(folder / "loop b", folder / "loop a");
  fs::create_symlink(folder / "loop a", folder / "loop b");
  fs::create_symlink("/dev/null", folder / "to null");
  ASSERT_TRUE(test_files::MakeNamedPipe(folder / "pipe"));
  using Kind = platform::TFolderEntryKind;
  const struct {
    const char* name;
    Kind kind;
    std::uint64_t size;  // [bytes]
    const char* shown;   // the kind the open panel shows
  } expected[] = {{"sub", Kind::kFolder, 0, "Folder"},
                  {"to sub", Kind::kFolder, 0, "Folder"},
                  {"data.txt", Kind::kFile, 5, "txt File"},
                  {"loop a", Kind::kUnreachableLink, 0, "Link that cannot be followed"},
                  {"loop b", Kind::kUnreachableLink, 0, "Link that cannot be followed"},
                  {"pipe", Kind::kNamedPipe, 0, "Named pipe"},
                  {"to data", Kind::kFile, 5, "File"},
                  {"to gone", Kind::kMissingLink, 0, "Link to a missing item"},
                  {"to null", Kind::kDevice, 0, "Device"}};
  const auto entries = platform::ListFolder(folder);
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), std::size(expected));
  for (std::size_t i = 0; i < entries->size(); ++i) {
    const platform::TFolderEntry& entry = (*entries)[i];
    SCOPED_TRACE(entry.name);
    EXPECT_EQ(entry.name, expected[i].name);
    EXPECT_EQ(entry.kind, expected[i].kind);
    EXPECT_EQ(entry.folder, expected[i].kind == Kind::kFolder);
    EXPECT_EQ(entry.size, expected[i].size);
    EXPECT_EQ(platform::KindText(entry), expected[i].shown);
  }
  fs::remove_all(folder);
}

}  // namespace
