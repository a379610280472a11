#include <unistd.h>
#include <sys/resource.h>
#include <sys/stat.h>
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

TEST(FileTypes, ExtensionsStandForKinds) {
  struct TCase {
    const char* file;
    FileKind kind;
  };
  const std::array cases{
      TCase{"Si.at", {FourChar("TEXT"), FourChar("QRVS")}},
      TCase{"STACK.MRC", {FourChar("MRC "), FourChar("IMOD")}},
      TCase{"image.Tif", {FourChar("TIFF"), FourChar("GCCD")}},
      TCase{"raw.bin", {FourChar("BIN "), FourChar("QRVS")}},
      TCase{"series.dat", {FourChar("MAL "), FourChar("QRVS")}},
      TCase{"notes.txt", {FourChar("TEXT"), FourChar("ttxt")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(platform::FileKindForPath(c.file), c.kind);
  }
  EXPECT_FALSE(platform::FileKindForPath("README"));
  EXPECT_FALSE(platform::FileKindForPath("archive.zzz"));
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

TEST(FileResults, ResultsHaveTheOriginalSystemsCodes) {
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
// leads to. A file is named by its kind; what is no file is said as a refusal names it.
TEST(FolderListing, SaysWhatEachEntryIs) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("qrvs_listing_kinds_" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder / "sub");
  std::ofstream(folder / "data.txt") << "12345";
  std::ofstream(folder / "notes.doc") << "1";
  std::ofstream(folder / "Si.AT") << "12";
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
    const char* reason;  // what stands there in a file's place, as a refusal says it
  } expected[] = {
      {"sub", Kind::kFolder, 0, "Folder", "is a folder"},
      {"to sub", Kind::kFolder, 0, "Folder", "is a folder"},
      {"data.txt", Kind::kFile, 5, "Text file", ""},
      {"loop a", Kind::kUnreachableLink, 0, "Link that cannot be followed", "is a link that cannot be followed"},
      {"loop b", Kind::kUnreachableLink, 0, "Link that cannot be followed", "is a link that cannot be followed"},
      {"notes.doc", Kind::kFile, 1, "DOC file", ""},
      {"pipe", Kind::kNamedPipe, 0, "Named pipe", "is a named pipe"},
      {"Si.AT", Kind::kFile, 2, "Structure file", ""},
      {"to data", Kind::kFile, 5, "File", ""},
      {"to gone", Kind::kMissingLink, 0, "Link to a missing item", "is a link to a missing item"},
      {"to null", Kind::kDevice, 0, "Device", "is a device"}};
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
    EXPECT_EQ(platform::NotAFileReason(folder / entry.name), expected[i].reason);
  }
  EXPECT_EQ(platform::NotAFileReason(folder / "never made"), "does not exist");
  fs::remove_all(folder);
}

// What a save promises for the file it replaces, one file alone and two together: a link is
// followed to the file it names, which gets the bytes and keeps its permission bits (set-id too),
// while the link stays a link; a new file gets 0666 less the umask; a link that leads nowhere or
// round in a loop is refused with its reason, and nothing is made.
TEST(FileReplace, LinksAndPermissionsOfTheReplacedFileAreKept) {
  namespace fs = std::filesystem;
  using P = fs::perms;
  const fs::path top = fs::temp_directory_path() / ("qrvs_replace_links_" + std::to_string(::getpid()));
  const mode_t mask = ::umask(0);
  ::umask(mask);
  const struct {
    const char* name;
    const char* linkTo;   // what "doc.at" is a link to, or null for the file itself
    bool exists;          // the file at the end is there, as "old" with `mode`
    P mode;               // its mode before, and after a save
    const char* refused;  // the reason a save is refused, or null
  } targets[] = {
      {"plain 0600", nullptr, true, P::owner_read | P::owner_write, nullptr},
      {"plain 0640", nullptr, true, P::owner_read | P::owner_write | P::group_read, nullptr},
      {"set-user-id 4755", nullptr, true,
       P::set_uid | P::owner_all | P::group_read | P::group_exec | P::others_read | P::others_exec, nullptr},
      {"new file", nullptr, false, static_cast<P>(0666 & ~mask), nullptr},
      {"link into another folder", "shared/quartz.at", true, P::owner_read | P::owner_write, nullptr},
      {"link to a link", "second.at", true, P::owner_read | P::owner_write | P::others_read, nullptr},
      {"dangling link", "shared/missing.at", false, P::none, "the link leads to a file that does not exist"},
      {"loop", "loop.at", false, P::none, "the symbolic links form a loop"},
  };
  for (const bool together : {false, true}) {
    for (const auto& target : targets) {
      SCOPED_TRACE(std::string(target.name) + (together ? ", with a second file" : ", alone"));
      const fs::path folder = top / "case";
      fs::remove_all(folder);
      fs::create_directories(folder / "shared");
      const fs::path chosen = folder / "doc.at";
      fs::path end = chosen;
      if (target.linkTo) {
        fs::create_symlink(target.linkTo, chosen);
        end = folder / target.linkTo;
      }
      if (std::string_view(target.name) == "link to a link") {
        fs::create_symlink("shared/quartz.at", folder / "second.at");
        end = folder / "shared" / "quartz.at";
      }
      if (std::string_view(target.name) == "loop") fs::create_symlink("doc.at", folder / "loop.at");
      if (target.exists) {
        std::ofstream(end) << "old";
        fs::permissions(end, target.mode);
      }
      std::string why;
      const std::pair<fs::path, std::string_view> both[] = {{folder / "other.at", "other"}, {chosen, "new"}};
      const bool saved =
          together ? platform::ReplaceFilesContents(both, &why) : platform::ReplaceFileContents(chosen, "new", &why);
      if (target.linkTo) {
        EXPECT_TRUE(fs::is_symlink(chosen));
      }
      if (target.refused) {
        EXPECT_FALSE(saved);
        EXPECT_EQ(why, target.refused);
        EXPECT_FALSE(fs::exists(fs::symlink_status(end)) && fs::is_regular_file(fs::symlink_status(end)));
        EXPECT_FALSE(fs::exists(folder / "other.at"));
        EXPECT_EQ(std::distance(fs::directory_iterator(folder / "shared"), fs::directory_iterator()), 0);
        continue;
      }
      ASSERT_TRUE(saved) << why;
      EXPECT_EQ(Contents(end), "new");
      EXPECT_EQ(fs::status(end).permissions(), target.mode);
      if (together) {
        EXPECT_EQ(Contents(folder / "other.at"), "other");
      }
      // No temporary is left beside the file or beside its link.
      for (const fs::path& place : {folder, folder / "shared"})
        for (const auto& entry : fs::directory_iterator(place))
          EXPECT_TRUE(entry.path().filename() == "shared" || entry.path() == chosen || entry.path() == end ||
                      entry.path() == folder / "other.at" || entry.path() == folder / "second.at")
              << entry.path();
    }
  }
  fs::remove_all(top);
}

// A folder's listing: folders (and links to folders) first, then files, each by its name with
// letter case ignored and then by its bytes; names starting with a dot left out; a link counted as
// what it leads to, a dangling one as a file of no size; names that are not UTF-8 kept as they are.
TEST(FolderListing, FoldersFirstByNameWithoutDotFilesAndLinksAsWhatTheyLeadTo) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("qrvs_folder_listing_" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder / "Zeta");
  fs::create_directories(folder / "alpha");
  fs::create_directories(folder / ".hidden folder");
  const auto write = [&](const std::string& name, std::size_t bytes) {
    std::ofstream(folder / name) << std::string(bytes, 'x');
  };
  write("b.txt", 3);
  write("A.txt", 5);
  write("a.txt", 1);
  write(".profile", 4);
  write("\xe9t\xe9.dat", 2);
  fs::create_symlink("alpha", folder / "linked folder");
  fs::create_symlink("b.txt", folder / "linked file");
  fs::create_symlink("missing", folder / "dangling");
  const auto listing = platform::ListFolder(folder);
  ASSERT_TRUE(listing.has_value());
  const struct {
    const char* name;
    bool folder;
    std::uint64_t size;
  } expected[] = {{"alpha", true, 0},     {"linked folder", true, 0}, {"Zeta", true, 0},
                  {"A.txt", false, 5},    {"a.txt", false, 1},        {"b.txt", false, 3},
                  {"dangling", false, 0}, {"linked file", false, 3},  {"\xe9t\xe9.dat", false, 2}};
  ASSERT_EQ(listing->size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ((*listing)[i].name, expected[i].name);
    EXPECT_EQ((*listing)[i].folder, expected[i].folder);
    EXPECT_EQ((*listing)[i].size, expected[i].size);
  }
  struct stat file {};
  ASSERT_EQ(::stat((folder / "b.txt").c_str(), &file), 0);
  EXPECT_EQ(listing->at(7).modified, static_cast<std::int64_t>(file.st_mtime)) << "a link's date is its file's";

  // What cannot be listed: nothing, not an empty folder.
  EXPECT_FALSE(platform::ListFolder(folder / "missing").has_value());
  EXPECT_FALSE(platform::ListFolder(folder / "b.txt").has_value());
  EXPECT_FALSE(platform::ListFolder(folder / "b.txt" / "inside").has_value());
  if (::geteuid() != 0) {  // no folder refuses the superuser
    fs::permissions(folder / "Zeta", fs::perms::none);
    EXPECT_FALSE(platform::ListFolder(folder / "Zeta").has_value());
    fs::permissions(folder / "Zeta", fs::perms::owner_all);
  }
  fs::remove_all(folder);
}

TEST(FolderListing, NamesMatchShellPatternsByteForByte) {
  const struct {
    const char* name;
    const char* patterns;
    bool matches;
  } cases[] = {
      {"quartz.at", "*.at *.lay", true}, {"quartz.lay", "*.at *.lay", true},
      {"quartz.AT", "*.at", false},      {"quartz.txt", "*.at *.lay", false},
      {"quartz.at", "", true},           {"quartz.at", "   ", true},
      {"\xe9t\xe9.at", "*.at", true},    {"a b.at", "*.at", true},
      {"x1.dm3", "x?.dm[34]", true},     {"x12.dm3", "x?.dm[34]", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::NameMatchesPatterns(c.name, c.patterns), c.matches) << c.name << " / " << c.patterns;
}

}  // namespace
