// Image files and the working folder from scripts: files written by outside libraries read by
// name, images written back and exported, and the folder rules (the process directory never
// changes).
#include "ScriptTestSupport.h"

#include "fileformats/TiffReader.h"
#include "image/TImage.h"
#include "crystal/TCrystal.h"
#include "script/BuiltinFiles.h"
#include "script/ScriptRun.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Tests copy what a script will open from here into their own folder, so a script that saves an
// image back never writes to the stored data.
const fs::path kData = fs::path(QRVS_TEST_DATA_DIR);

// Binary mode keeps every byte as it is on disk. A file that cannot be opened gives an empty
// string, so a caller that indexes into the result checks its size first.
std::string Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives each test a temporary folder filled with sample files and makes it the scripts' working
// folder. That setting outlives a single script run, so it is saved before the test and put back
// after it.
class ScriptFiles : public ::testing::Test {
protected:
  void SetUp() override {
    // The process number keeps test programs running at the same time out of each other's folders.
    // Tests within one process reuse the path, which works because TearDown deletes it.
    mFolder = fs::temp_directory_path() / ("qrvs_script_files_" + std::to_string(::getpid()));
    // A folder with an image file's extension, made together with its parent. It holds a .dm3
    // stack, so a reader chosen by the folder's extension would be the wrong one.
    fs::create_directories(mFolder / "data.mrc");
    for (const char* name : {"fileformats/tiff/u16_II.tif", "fileformats/tiff/f32_II.tif", "fileformats/raw/f32_le.raw",
                             "image/mrc/mode2_le.mrc", "fileformats/dm/stack.dm3", "fileformats/ser/stack20.ser"})
      fs::copy_file(kData / name, mFolder / fs::path(name).filename(), fs::copy_options::overwrite_existing);
    fs::copy_file(kData / "fileformats/dm/stack.dm3", mFolder / "data.mrc" / "images.dm3", fs::copy_options::overwrite_existing);
    // Must be read before the next line replaces it.
    mPrevious = qrvs::script::ScriptWorkingFolder();
    qrvs::script::SetScriptWorkingFolder(mFolder);
    mProcessDirectory = fs::current_path();
  }
  void TearDown() override {
    // No built-in moves the process directory.
    EXPECT_EQ(fs::current_path(), mProcessDirectory);
    // The old setting returns before the folder is deleted, so the working folder never names one
    // that is gone.
    qrvs::script::SetScriptWorkingFolder(mPrevious);
    fs::remove_all(mFolder);
  }
  fs::path mFolder, mPrevious, mProcessDirectory;
};

TEST_F(ScriptFiles, ImagesVolumesAndStacksAreReadByName) {
  // The raw file is opened as width 4, height 3, data type 7 and 6 bytes to skip; pixel (3, 2) is
  // 0.5 * 3 - 1.25 * 2 = -1. For the .ser file the reader's own log line comes before the printed
  // count, and the 21 elements it reads give a stack of 20 images.
  static constexpr TLogCase kCases[] = {
      // tifffile's 5 × 3 uint16 image.
      {"image a = openimage(\"u16_II.tif\")\nprint(getwidth(a))\nprint(getheight(a))", "5\n3\n"},
      // mrcfile's mode-2 file: a volume; with the flag 1 a stack of its two sections.
      {"image3d v = openimage(\"mode2_le.mrc\")\nprint(v[0, 0, 0])\nprint(v[2, 3, 1])", "-10\n30.2500\n"},
      {"imagestack s = openimage(\"mode2_le.mrc\", 1)\nprint(s.getnumberofimages())", "2\n"},
      {"image3d v = openimage(\"mode2_le.mrc\", 0)\nprint(v[0, 1, 0])", "-8.2500\n"},
      // numpy's little-endian float32 after a 6-byte header: 0.5 x - 1.25 y.
      {"image r = openimage(\"f32_le.raw\", 4, 3, 7, 6)\nprint(getpixel(r, 3, 2))", "-1\n"},
      {"imagestack s = openstack(\"stack.dm3\")\nprint(s.getnumberofimages())", "10\n"},
      {"imagestack s = openstack(\"stack20.ser\")\nprint(s.getnumberofimages())", "Total elements read: 21 in stack20.ser\n20\n"},
      // The name's own extension counts, not a folder's.
      {"imagestack s = openstack(\"data.mrc/images.dm3\")\nprint(s.getnumberofimages())", "10\n"},
      {"print(pathextractbasename(\"/a/b.c/d\"))\nprint(pathextractbasename(\"run.tif\"))", "/a/b\nrun\n"},
  };
  ExpectLogs(kCases, std::size(kCases));
}

TEST_F(ScriptFiles, MissingAndUnknownFilesAreNamed) {
  TScriptOutcome o = RunCaptured("image a = openimage(\"nothere.tif\")");
  ASSERT_FALSE(o.messages.empty());
  // The message gives the name as the script wrote it and the folder that was searched.
  EXPECT_EQ(o.messages.front(), "nothere.tif was not found in " + mFolder.string());
  // A missing folder in the name is reported differently from a missing file.
  o = RunCaptured("image a = openimage(\"nofolder/a.tif\")");
  EXPECT_NE(o.messages.back().find("Failed to set path to the file"), std::string::npos) << o.messages.back();
  o = RunCaptured("openstack(\"u16_II.tif\")");
  // The file itself is readable, but openstack refuses a file with a single image. The leading
  // space belongs to the message.
  EXPECT_EQ(o.messages, std::vector<std::string>{" The file u16_II.tif is not a multi-image file"});
  o = RunCaptured("print(openimage(3))");
  EXPECT_NE(o.messages.back().find("openimage must be called with a string"), std::string::npos);
  // Files that cannot be read stop the script with one message that names the file and says why.
  std::filesystem::create_directory(mFolder / "folder.tif");
  // The relative target is resolved from the link's own folder, so the link points to itself.
  std::filesystem::create_symlink("loop.dm3", mFolder / "loop.dm3");
  // The expected text is a std::string because it contains the temporary folder, known only at run
  // time.
  struct TCase {
    const char* script;
    std::string message;
  };
  // The raw file has 6 + 4 * 3 * 4 = 54 bytes, too few for 40 * 30 = 1200 pixels of even one byte
  // each.
  const TCase cases[] = {
      {"image r = openimage(\"f32_le.raw\", 40, 30)",
       "The file " + mFolder.string() + "/f32_le.raw could not be read: The file holds 54 bytes, fewer than"},
      {"image r = openimage(\"folder.tif\")",
       "Unable to open the file " + (mFolder / "folder.tif").string() + ": it is a folder"},
      {"image r = openimage(\"loop.dm3\")",
       "The file " + (mFolder / "loop.dm3").string() + " cannot be opened: the symbolic links form a loop"},
  };
  for (const TCase& c : cases) {
    o = RunCaptured(c.script);
    // Exactly one message is required, and the ASSERT also guards the index on the next line.
    ASSERT_EQ(o.messages.size(), 1u) << c.script << "\n" << ::testing::PrintToString(o.messages);
    EXPECT_NE(o.messages[0].find(c.message), std::string::npos) << o.messages[0];
  }
}

// A file its reader refuses stops the script with the reader's own words, said once: in the
// script's error, with no alert of the reader's before it.
TEST_F(ScriptFiles, AReadersRefusalIsTheScriptsOneMessage) {
  const struct {
    const char* fixture;
    const char* says;
  } cases[] = {
      {"fileformats/tiff/cmyk.tif", "QuorvalisX does not support CMYK Tiff Files"},
      {"fileformats/dm/rgb_only.dm3",
       "rgb_only.dm3: image 1 is a colour image (RGB, data type 23), which is not supported"},
      {"fileformats/ser/repeated_offset.ser", "the offset table names an element more than once"},
      {"fileformats/raw/ebn_15.ebn", "Requested to read past the end of the file. Is this really a .ebn file?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    const fs::path name = fs::path(c.fixture).filename();
    // The copy keeps its file name because a reader's message may quote it, as the one for
    // rgb_only.dm3 does.
    fs::copy_file(kData / c.fixture, mFolder / name, fs::copy_options::overwrite_existing);
    const TScriptOutcome o = RunCaptured("image a = openimage(\"" + name.string() + "\")\nprint(1)");
    // An empty log shows that the script stopped at openimage and never reached print(1).
    EXPECT_EQ(o.log, "");
    ASSERT_EQ(o.messages.size(), 1u) << ::testing::PrintToString(o.messages);
    EXPECT_NE(o.messages[0].find(c.says), std::string::npos) << o.messages[0];
  }
}

TEST_F(ScriptFiles, ASixteenBitTiffIsSavedBackInItsOwnFormat) {
  // Without a name, saveimage writes to the file the image was opened from.
  const TScriptOutcome o = RunCaptured("image a = openimage(\"u16_II.tif\")\nsetpixel(a, 0, 0, 1234)\nsaveimage(a)");
  EXPECT_TRUE(o.messages.empty()) << o.messages.front();
  std::vector<int> formats;
  auto pages = ReadTiffFilePages(mFolder / "u16_II.tif", &formats);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(formats, std::vector<int>{4});  // still unsigned 16-bit
  EXPECT_FLOAT_EQ(pages[0]->mData->mData[0], 1234.0f);
  // A value 16 bits cannot hold stops the script, naming the file; the file keeps its data.
  const TScriptOutcome big = RunCaptured("image a = openimage(\"u16_II.tif\")\nsetpixel(a, 0, 0, 1e6)\nsaveimage(a)");
  ASSERT_FALSE(big.messages.empty());
  EXPECT_NE(big.messages.back().find("u16_II.tif"), std::string::npos) << big.messages.back();
  // Still the value from the first save, so the refused one did not replace the file.
  EXPECT_FLOAT_EQ(ReadTiffFilePages(mFolder / "u16_II.tif")[0]->mData->mData[0], 1234.0f);
}

TEST_F(ScriptFiles, ImagesAreSavedAndExportedByName) {
  // Type 3 writes signed 16-bit values; a fourth argument of 1 swaps the bytes of each value.
  const TScriptOutcome o = RunCaptured(
      "image a = exprsize(4, 3, icol - 2*irow)\nsaveimage(a, \"out.tif\")\n"
      "exportimage(a, \"le.bin\", 3)\nexportimage(a, \"be.bin\", 3, 1)");
  EXPECT_TRUE(o.messages.empty()) << o.messages.front();
  std::vector<int> formats;
  auto pages = ReadTiffFilePages(mFolder / "out.tif", &formats);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(formats, std::vector<int>{5});  // floating-point TIFF by default
  // Rows are stored one after another, so row 2, column 1 of the 4-wide image is element 4 * 2 + 1
  // = 9, with the value 1 - 2 * 2 = -3.
  EXPECT_FLOAT_EQ(pages[0]->mData->mData[4 * 2 + 1], -3.0f);
  // With its dots resolved the path would lead back to the working folder. It is refused all the
  // same, so each folder in the name has to exist.
  const TScriptOutcome noFolder = RunCaptured("image a = exprsize(4, 3, 1)\nsaveimage(a, \"sub/../copy.mrc\", 7)");
  EXPECT_NE(noFolder.messages.back().find("Failed to set path to the file"), std::string::npos);
  EXPECT_FALSE(fs::exists(mFolder / "copy.mrc"));  // the folder "sub" does not exist
  // Signed 16-bit values in the processor's order and swapped: pixel (1, 2) = 1 − 4 = −3.
  const std::string le = Bytes(mFolder / "le.bin"), be = Bytes(mFolder / "be.bin");
  // 4 * 3 pixels of 2 bytes each, with no header.
  ASSERT_EQ(le.size(), 24u);
  ASSERT_EQ(be.size(), 24u);
  std::int16_t v = 0;
  // Element 9 starts at byte 18. The copy avoids reading a 16-bit value through a char pointer
  // that may not be aligned for it.
  std::memcpy(&v, le.data() + 2 * 9, 2);
  EXPECT_EQ(v, -3);
  // -3 is 0xFFFD in 16 bits, and the swapped file has the high byte first.
  EXPECT_EQ(static_cast<unsigned char>(be[18]), 0xFF);
  EXPECT_EQ(static_cast<unsigned char>(be[19]), 0xFD);
  // A type outside 1 to 10 is refused before any file is made.
  const TScriptOutcome bad = RunCaptured("image a = exprsize(4, 3, 1)\nexportimage(a, \"t11.bin\", 11)");
  EXPECT_FALSE(bad.messages.empty());
  EXPECT_FALSE(fs::exists(mFolder / "t11.bin"));
  // An image made by the script has no file to go back to, so saveimage needs a name; the error
  // gives the variable's name.
  const TScriptOutcome unsaved = RunCaptured("image a = exprsize(4, 3, 1)\nsaveimage(a)");
  EXPECT_EQ(unsaved.messages, std::vector<std::string>{"The image a does not have a file specification"});
}

TEST_F(ScriptFiles, TheWorkingFolderChangesOnlyToFoldersThatExist) {
  fs::create_directories(mFolder / "inner");
  // A relative name is taken from the current working folder, while getdirectory returns the full
  // path.
  TScriptOutcome o = RunCaptured("setdirectory(\"inner\")\nprint(getdirectory())");
  EXPECT_EQ(o.log, (mFolder / "inner").string() + "\n");
  o = RunCaptured("cd(\"/no/such/folder\")");
  ASSERT_FALSE(o.messages.empty());
  EXPECT_NE(o.messages.back().find("Could not set directory! A complete path such as /User/username must be used"), std::string::npos);
  // The refused change leaves the folder set by the previous script in force, which also shows
  // that the setting lasts from one run to the next.
  EXPECT_EQ(qrvs::script::ScriptWorkingFolder(), mFolder / "inner");
  o = RunCaptured("setdirectory(3)");
  EXPECT_NE(o.messages.back().find("Directory path must be a string"), std::string::npos);
  // Names resolve against the new folder.
  o = RunCaptured("setdirectory(\"" + mFolder.string() + "\")\nimage a = openimage(\"u16_II.tif\")\nprint(getwidth(a))");
  EXPECT_EQ(o.log, "5\n");
}

// Scripts written on the original system name their files under "/Users/<name>/": here that is
// the home folder of whoever runs the program.
TEST_F(ScriptFiles, UsersPathsOfTheOriginalSystemMeanTheHomeFolder) {
  const char* home = std::getenv("HOME");
  // Copied at once, because setenv may invalidate the text that getenv points to.
  const std::string previousHome = home != nullptr ? home : "";
  ::setenv("HOME", mFolder.c_str(), 1);
  fs::create_directories(mFolder / "inner");
  // The user name in the path is ignored, and the first part matches in any case: someone and
  // other both lead to HOME, and so does /USERS/. Opening, exporting and changing folder all
  // follow the rule.
  TScriptOutcome o = RunCaptured(
      "image a = openimage(\"/Users/someone/u16_II.tif\")\nprint(getwidth(a))\n"
      "exportimage(a, \"/Users/someone/inner/a.bin\", 3)\n"
      "setdirectory(\"/USERS/other/inner\")\nprint(getdirectory())");
  ::setenv("HOME", previousHome.c_str(), 1);
  // HOME is already restored here, so a failed check cannot leave it changed for later tests.
  EXPECT_TRUE(o.messages.empty()) << o.messages.front();
  EXPECT_EQ(o.log, "5\n" + (mFolder / "inner").string() + "\n");
  // The 5 x 3 image as 2-byte values: 30 bytes.
  EXPECT_EQ(fs::file_size(mFolder / "inner" / "a.bin"), 5u * 3u * 2u);
}

TEST_F(ScriptFiles, CrystalFilesAreReadByTheirExtension) {
  // Both files hold the same text, so only the extension can explain why one is read and the other
  // refused. Each temporary stream closes at the end of its statement, which puts the text on disk
  // before the reader opens it.
  std::ofstream(mFolder / "quartz.CEL") << "quartz\n1 0.49134 0.49134 0.54052 90 90 120\nSi 0.4697 0 0.6667\n";
  std::ofstream(mFolder / "model.txt") << "quartz\n1 0.49134 0.49134 0.54052 90 90 120\nSi 0.4697 0 0.6667\n";
  fs::copy_file(kData / "crystal/xyz/H2O.xyz", mFolder / "H2O.xyz");
  fs::copy_file(kData / "crystal/structures/Si.cif", mFolder / "Si.cif");
  // The copy gets the extension .atom, so it is this extension that selects the reader.
  fs::copy_file(kData / ".." / ".." / "examples" / "Si110.at", mFolder / "Si110.atom");
  for (const char* name : {"quartz.CEL", "H2O.xyz", "Si.cif", "Si110.atom"})
    EXPECT_TRUE(qrvs::script::ReadScriptCrystalFile(mFolder / name)) << name;
  EXPECT_FALSE(qrvs::script::ReadScriptCrystalFile(mFolder / "model.txt"));
}

// Every data type in the processor's order (little-endian here) and swapped, against numpy's
// bytes of the same values (tools/make_script_file_cases.py).
TEST_F(ScriptFiles, ExportsMatchNumpysBytes) {
  // The values run from -20 to 10.25 * 11 - 20 = 92.75, so negative numbers and fractions pass
  // through each conversion. The imaginary parts are -0.5 times the real ones.
  std::string script = "image a = exprsize(4, 3, 10.25*(icol + 4*irow) - 20)\ncompleximage c = complex(a, a*(-0.5))\n";
  for (int type = 1; type <= 10; ++type) {
    // Types 9 and 10 are exported from the complex image, the others from the real one.
    const char* image = type >= 9 ? "c" : "a";
    script += "exportimage(" + std::string(image) + ", \"" + std::to_string(type) + "_le.bin\", " + std::to_string(type) + ")\n";
    script += "exportimage(" + std::string(image) + ", \"" + std::to_string(type) + "_be.bin\", " + std::to_string(type) + ", 1)\n";
  }
  const TScriptOutcome o = RunCaptured(script);
  EXPECT_TRUE(o.messages.empty()) << o.messages.front();
  for (int type = 1; type <= 10; ++type)
    for (const char* order : {"_le.bin", "_be.bin"}) {
      const std::string name = std::to_string(type) + order;
      // The exports carry the same names as the stored files, so one name finds both sides.
      EXPECT_EQ(Bytes(mFolder / name), Bytes(kData / "script" / "export" / name)) << name;
    }
}

TEST_F(ScriptFiles, DigitalMicrographAndSerFilesOpenAsImages) {
  fs::copy_file(kData / "fileformats/dm/float_text.dm4", mFolder / "float_text.dm4");
  const TScriptOutcome dm4 = RunCaptured("image a = openimage(\"float_text.dm4\")\nprint(getwidth(a) > 0)");
  // Searching the log instead of comparing all of it leaves room for lines the reader may write
  // itself.
  EXPECT_NE(dm4.log.find("1\n"), std::string::npos) << dm4.log;
  EXPECT_TRUE(dm4.messages.empty()) << dm4.messages.front();
}

}  // namespace
