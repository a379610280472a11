/*
 * Checks FileIo on texts in memory and on files in a scratch folder. The reading tests load a
 * string with OpenBuffer and step one shared position through it by character, word, line or seek.
 * The writing tests collect text with PutLine and treat CloseFile as the moment it reaches the
 * disk, so they look at the file only after closing. FilePermission is tested apart, on paths that
 * do and do not exist.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "cif/CifCodes.h"
#include "cif/FileIo.h"
#include "platform/FileReplace.h"

namespace {

// A folder that lives as long as the object. Its name comes from the process id, so processes
// running side by side get different folders, but two objects alive in one process would share one
// and the first destroyed would empty it for both.
class TScratch {
public:
  TScratch() {
    mFolder = std::filesystem::temp_directory_path() / ("fileio_tests_" + std::to_string(::getpid()));
    std::filesystem::create_directories(mFolder);
  }
  ~TScratch() { std::filesystem::remove_all(mFolder); }
  std::filesystem::path operator/(const char* name) const { return mFolder / name; }

private:
  std::filesystem::path mFolder;
};

std::string Contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(FileIo, TextIsNormalisedWhenRead) {
  struct TCase {
    std::string bytes;
    std::string text;
  };
  // The NUL case passes its length, 4, because a plain literal would end at the NUL. The last case
  // is a byte that is not valid UTF-8 by itself; it becomes the two bytes of Å.
  for (const TCase& c : {TCase{"a\r\nb\r\n", "a\nb\n"}, TCase{"a\rb\r", "a\nb\n"},
                         TCase{std::string("a\0b\n", 4), "ab\n"}, TCase{"\xEF\xBB\xBFx", "x"},
                         TCase{"caf\xC3\xA9", "caf\xC3\xA9"}, TCase{"\x81", "\xC3\x85"}}) {
    FileIo io;
    io.OpenBuffer(c.bytes, "t");
    EXPECT_EQ(io.Text(), c.text);
  }
}

TEST(FileIo, CharactersWordsAndLines) {
  FileIo io;
    io.OpenBuffer("x\ny", "t");
  // A line keeps its newline, and a last line without one is returned as it stands; null comes
  // only after that.
  std::unique_ptr<CifString> line = io.GetLine();
  EXPECT_STREQ(line->Text(), "x\n");
  EXPECT_STREQ(io.GetLine()->Text(), "y");
  EXPECT_EQ(io.GetLine(), nullptr);
  EXPECT_EQ(io.GetChar(), -1);
  FileIo words;
    words.OpenBuffer("  alpha beta", "t");
  EXPECT_STREQ(words.GetWord()->Text(), "alpha");
  // Two blanks and five letters end at 7; 8 shows that the blank after the word is consumed too.
  EXPECT_EQ(words.GetInMemoryOffset(), 8);
  EXPECT_STREQ(words.GetWord()->Text(), "beta");
  EXPECT_EQ(words.GetWord(), nullptr);
  // Bytes above 0x7F are characters like any other, not the end of the text.
  FileIo high;
    high.OpenBuffer("\xC3\x85", "t");
  EXPECT_EQ(high.GetChar(), 0xC3);
}

TEST(FileIo, SeekKeepsTheLineNumber) {
  FileIo io;
    io.OpenBuffer("ab\ncd\n", "t");
  io.Seek(3, 0);
  EXPECT_EQ(io.GetCurrLineNo(), 2);
  io.Seek(-1, 1);
  EXPECT_EQ(io.GetCurrLineNo(), 1);
  FileIo shortText;
    shortText.OpenBuffer("abc", "t");
  shortText.Seek(5, 0);
  // Past the end stops on the last character, offset 2 of "abc", not after it.
  EXPECT_EQ(shortText.GetInMemoryOffset(), 2);
  shortText.Seek(-4, 0);
  EXPECT_EQ(shortText.GetInMemoryOffset(), 0);
  io.Seek(0, 2);
  EXPECT_EQ(io.GetInMemoryOffset(), 5);
  EXPECT_EQ(io.GetCurrLineNo(), 2);
}

TEST(FileIo, ScanAndPrint) {
  FileIo io;
    io.OpenBuffer("12 3.5 word x", "t");
  int n = 0;
  double x = 0;
  char word[16];
  char c = 0;
  EXPECT_EQ(io.ScanF("%d %lf %s %c", &n, &x, word, &c), 4);
  EXPECT_EQ(n, 12);
  EXPECT_DOUBLE_EQ(x, 3.5);
  EXPECT_STREQ(word, "word");
  EXPECT_EQ(c, 'x');
  FileIo out;
  out.PrintF("%d|%f|%s|%c|%%", 7, 0.5, "x", 'y');
  EXPECT_EQ(out.Text(), "7|0.500000|x|y|%");
  // PutLine adds a newline only where the text lacks one, so "a" and "a\n" give the same line.
  FileIo lines;
  lines.PutLine("a");
  lines.PutLine("a\n");
  lines.PutLine("");
  EXPECT_EQ(lines.Text(), "a\na\n\n");
  FileIo width;
  width.PrintF("ab\tc");
  // The tab runs from column 2 to 8, then c makes 9.
  EXPECT_EQ(width.CountCurrLineChar(), 9);
  width.PutChar('\n');
  EXPECT_EQ(width.CountCurrLineChar(), 0);
}

TEST(FileIo, WritingReachesTheFileOnce) {
  TScratch scratch;
  std::filesystem::path path = scratch / "out.txt";
  {
    FileIo io;
    ASSERT_EQ(io.OpenFile(path.c_str(), 'w'), 1);
    io.PutLine("first");
    EXPECT_EQ(io.CloseFile(), 1);
    EXPECT_EQ(io.CloseFile(), 1);
  }
  EXPECT_EQ(Contents(path), "first\n");
  {
    FileIo io;
    ASSERT_EQ(io.OpenFile(path.c_str(), 'a'), 1);
    io.PutLine("second");
    EXPECT_EQ(io.CloseFile(), 1);
    // A second write would show here as a repeated "second".
    EXPECT_EQ(io.CloseFile(), 1);
  }
  EXPECT_EQ(Contents(path), "first\nsecond\n");
  // An append that cannot reach the disk whole leaves the old file as it was, and one to a file
  // that cannot be read whole (here a folder where the file should be) is refused.
  {
    FileIo io;
    ASSERT_EQ(io.OpenFile(path.c_str(), 'a'), 1);
    io.PutLine("third");
    platform::InjectFileErrorForTests(ENOSPC);
    EXPECT_EQ(io.CloseFile(), 0);
    // Cleared before io is destroyed, so the check below also shows that the destructor does not
    // retry the failed append.
    platform::InjectFileErrorForTests(0);
  }
  EXPECT_EQ(Contents(path), "first\nsecond\n");
  std::filesystem::create_directory(scratch / "folder");
  FileIo intoFolder;
  ASSERT_EQ(intoFolder.OpenFile((scratch / "folder").c_str(), 'a'), 1);
  intoFolder.PutLine("lost");
  EXPECT_EQ(intoFolder.CloseFile(), 0);
  EXPECT_TRUE(std::filesystem::is_empty(scratch / "folder"));
  FileIo bad;
  // Opening for writing succeeds even without the parent folder; the failure appears at CloseFile.
  // Opening for reading fails at once.
  ASSERT_EQ(bad.OpenFile((scratch / "no/such/folder/x").c_str(), 'w'), 1);
  bad.PutLine("lost");
  EXPECT_EQ(bad.CloseFile(), 0);
  FileIo missing;
  EXPECT_EQ(missing.OpenFile((scratch / "missing").c_str(), 'r'), cif::kCannotOpen);
  EXPECT_TRUE(missing.Text().empty());
  // A copy shares the text and outlives the original.
  auto original = std::make_unique<FileIo>();
  original->OpenBuffer("shared", "s");
  FileIo copy(*original, 0);
  original.reset();
  EXPECT_EQ(copy.Text(), "shared");
}

TEST(FileIo, Permission) {
  TScratch scratch;
  std::filesystem::path path = scratch / "p.txt";
  std::ofstream(path) << "x";
  EXPECT_EQ(FilePermission(path.c_str(), 'x'), cif::kBadMode);
  EXPECT_EQ(FilePermission(path.c_str(), 'r'), 1);
  EXPECT_EQ(FilePermission((scratch / "missing").c_str(), 'r'), cif::kCannotOpen);
  // A missing file may be written as long as its folder exists.
  EXPECT_EQ(FilePermission((scratch / "missing").c_str(), 'w'), 1);
  EXPECT_EQ(FilePermission((scratch / "no/folder/x").c_str(), 'w'), cif::kPermissionDenied);
}
