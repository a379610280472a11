/*
 * Checks how TFile writes and reads whole files, how path strings resolve against the home folder
 * and the script folder, which extension AdjustFileName gives a name, and how TGWorld lends its
 * port for drawing. Each test gets its own home folder and a gTheScriptFileSpec that points into
 * it. Files are laid out there with plain streams and read back the same way, so what TFile did is
 * judged by the bytes on disk and not by its own account.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "app/ui/PathFunctions.h"
#include "platform/FileReplace.h"
#include "app/ui/StartupServices.h"
#include "app/ui/TFile.h"
#include "app/ui/TGWorld.h"
#include "app/UserMessages.h"
#include "tests/support/TestSupport.h"
#include "platform/FileResult.h"
#include "platform/ui/Port.h"

namespace {

namespace fs = std::filesystem;
using platform::FileResult;
using platform::ToCode;

class Files : public ::testing::Test {
protected:
  void SetUp() override {
    mOldScriptFolder = gTheScriptFileSpec;
    // The script working folder: "scripts" inside the home folder.
    fs::create_directories(Home() / "scripts" / "data");
    // Nothing creates "untitled". Only the folder it stands in matters, as the base for relative
    // paths: "data/Si.at" becomes scripts/data/Si.at.
    gTheScriptFileSpec = Home() / "scripts" / "untitled";
  }
  void TearDown() override {
    // The global outlives the fixture; without this the next test would start with a path into
    // this test's home folder.
    gTheScriptFileSpec = mOldScriptFolder;
  }
  fs::path Home() const { return mHome.Folder(); }
  static void WriteBytes(const fs::path& file, const std::string& text) {
    // The stream is a temporary, closed at the end of the statement, so the bytes are in the file
    // before the caller's next line.
    std::ofstream(file, std::ios::binary) << text;
  }
  static std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // Reads to the end of the stream. A file that cannot be opened gives an empty string too, so
    // tests that care about existence ask fs::exists as well.
    return {std::istreambuf_iterator<char>(in), {}};
  }

  // The fixture is built while its test is already the current one, so current_test_info() is not
  // null here.
  TScratchHome mHome{::testing::UnitTest::GetInstance()->current_test_info()->name()};
  qrvs::test_support::CapturedMessages mCaptured;
  fs::path mOldScriptFolder;
};

TEST_F(Files, NewDataFileReplacesTheOldOneOnlyWhenItIsClosed) {
  const fs::path file = Home() / "result.txt";
  // 28 bytes against the 8 written below: writing over the old file in place without cutting it
  // would leave a tail and fail the last comparison.
  WriteBytes(file, "old contents that are longer");
  TFile out(file);
  out.CreateNewDataFile(platform::FourChar("ttxt"), platform::FourChar("TEXT"));
  EXPECT_EQ(out.ByteCount(), 0);
  out.Write("new ");
  // An empty write is allowed and adds nothing to the count: 4 + 0 + 4 = 8.
  out.Write("");
  out.Write("text");
  EXPECT_EQ(out.ByteCount(), 8);
  // Until the close the old file is whole.
  EXPECT_EQ(ReadBytes(file), "old contents that are longer");
  EXPECT_TRUE(out.Close());
  EXPECT_EQ(ReadBytes(file), "new text");
  EXPECT_FALSE(fs::exists(platform::ReplacementFileFor(file)));
}

TEST_F(Files, AnUnfinishedWriteLeavesTheOldFile) {
  const fs::path file = Home() / "keep.txt";
  WriteBytes(file, "keep me");
  {
    TFile out(file);
    // CreateNewDataFile is not called first here: Write alone must also leave the target as it was
    // until Close.
    out.Write("half of it");
  }  // destroyed without Close: as if the program failed on the way
  EXPECT_EQ(ReadBytes(file), "keep me");
  EXPECT_FALSE(fs::exists(platform::ReplacementFileFor(file)));
}

TEST_F(Files, AFileThatCannotBeReplacedIsReported) {
  const fs::path folder = Home() / "taken.txt";
  fs::create_directory(folder);
  TFile out(folder);
  try {
    out.CreateNewDataFile(platform::FourChar("ttxt"), platform::FourChar("TEXT"));
    // FAIL() returns from the test, so this line is reached only when no exception came.
    FAIL() << "a folder in the way was not refused";
  } catch (const TFileError& error) {
    EXPECT_EQ(error.Code(), FileResult::kFileBusy);
    EXPECT_EQ(error.Reason(), "a folder of that name is in the way");
  }
  EXPECT_TRUE(fs::is_directory(folder));
}

TEST_F(Files, ReadingGivesTheWholeFileWithoutATerminator) {
  const fs::path empty = Home() / "empty";
  WriteBytes(empty, "");
  TFile in(empty);
  EXPECT_TRUE(in.ReadDataFork().empty());
  EXPECT_EQ(in.ByteCount(), 0);

  const fs::path data = Home() / "data.bin";
  // The length is given because the zero byte would otherwise end the string after "a". The read
  // must carry that byte through as data.
  WriteBytes(data, std::string("a\0b", 3));
  TFile binary(data);
  EXPECT_EQ(binary.ReadFile(), (std::vector<std::uint8_t>{'a', 0, 'b'}));
  EXPECT_EQ(binary.ByteCount(), 3);

  TFile missing(Home() / "nothing here");
  EXPECT_THROW(missing.ReadDataFork(), TFileError);
}

TEST_F(Files, PathsResolveInTheHomeFolderAndTheScriptFolder) {
  WriteBytes(Home() / "scripts" / "data" / "Si.at", "x");
  WriteBytes(Home() / "top.txt", "x");
  const std::string user = "someone";  // the original system's user name stands for ours
  struct TCase {
    std::string path;
    short result;
    fs::path spec;
  };
  // Results come back with links resolved, so the expected paths are made canonical too; a
  // temporary folder that itself lies behind a link would not match otherwise.
  const fs::path data = fs::canonical(Home() / "scripts" / "data");
  // "/Users/someone" is taken as the home folder, and "/USERS" works as well. For a folder the
  // item name depends on the form of the path: the relative "data" gives "Dummy", the absolute
  // path repeats its last component, and a trailing slash leaves the name empty.
  const std::vector<TCase> cases = {
      {"data/Si.at", 0, data / "Si.at"},
      {"/Users/" + user + "/scripts/data/Si.at", 0, data / "Si.at"},
      {"/USERS/" + user + "/top.txt", 0, fs::canonical(Home()) / "top.txt"},
      {(Home() / "top.txt").string(), 0, fs::canonical(Home()) / "top.txt"},
      {"data/none.at", ToCode(FileResult::kFileNotFound), {}},
      {"missing/Si.at", ToCode(FileResult::kFileNotFound), {}},
      {"", ToCode(FileResult::kBadName), {}},
      {std::string(256, 'a'), ToCode(FileResult::kBadName), {}},
      // A folder: an item inside it, named after the last component.
      {"data", 0, data / "Dummy"},
      {"/Users/" + user + "/scripts/data", 0, data / "data"},
      {"/Users/" + user + "/scripts/data/", 0, data / ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.path);
    // A marker value: on an error the output must not be written, which the second check below
    // confirms.
    fs::path spec = "untouched";
    EXPECT_EQ(CreateFSSpecFromPath(c.path.c_str(), &spec), c.result);
    EXPECT_EQ(spec, c.result == 0 ? c.spec : fs::path("untouched"));
  }
  // A missing last item still splits into its folder and name; a missing folder does not.
  fs::path folder;
  std::string name;
  EXPECT_EQ(CreateSplitFSRefFromPath("data/new.at", &folder, &name), 0);
  EXPECT_EQ(folder, data);
  EXPECT_EQ(name, "new.at");
  EXPECT_EQ(CreateSplitFSRefFromPath("missing/new.at", &folder, &name), ToCode(FileResult::kFileNotFound));
  // Unlike the split form, this call needs the item itself to exist, so the same path that was
  // just split is now not found.
  EXPECT_EQ(CreateFSRefFromPath("data/new.at", &folder), ToCode(FileResult::kFileNotFound));

  // After the working folder changes, the same relative path names another file.
  WriteBytes(Home() / "Si.at", "y");
  gTheScriptFileSpec = Home() / "untitled";
  fs::path spec;
  EXPECT_EQ(CreateFSSpecFromPath("Si.at", &spec), 0);
  EXPECT_EQ(spec, fs::canonical(Home()) / "Si.at");
}

TEST_F(Files, SymbolicLinksAreFollowed) {
  WriteBytes(Home() / "scripts" / "data" / "real.at", "x");
  fs::create_symlink(Home() / "scripts" / "data" / "real.at", Home() / "scripts" / "link.at");
  fs::create_directory_symlink(Home() / "scripts" / "data", Home() / "scripts" / "folderlink");
  const fs::path data = fs::canonical(Home() / "scripts" / "data");
  fs::path spec;
  EXPECT_EQ(CreateFSSpecFromPath("link.at", &spec), 0);
  EXPECT_EQ(spec, data / "real.at");
  fs::path folder;
  // Starts non-empty, so the check below shows that the call clears it. The link leads to a
  // folder, and the result is that folder with no item name.
  std::string name = "x";
  EXPECT_EQ(CreateSplitFSRefFromPath("folderlink", &folder, &name), 0);
  EXPECT_EQ(folder, data);
  EXPECT_EQ(name, "");
  EXPECT_EQ(CreateFSSpecFromPath("folderlink/real.at", &spec), 0);
  EXPECT_EQ(spec, data / "real.at");
  // A link to nothing is nothing.
  fs::create_symlink(Home() / "gone.at", Home() / "scripts" / "dangling.at");
  EXPECT_EQ(CreateFSSpecFromPath("dangling.at", &spec), ToCode(FileResult::kFileNotFound));
}

TEST_F(Files, StructureNamesGetTheirExtension) {
  struct TCase {
    const char* name;
    bool layered;
    const char* adjusted;
  };
  // Unlayered names end up with .at: "Si" gains it, .lay and .txt give way to it, yet .atom stays.
  // Layered names turn .at, in capitals too, into .lay, and leave .txt alone.
  for (const TCase c : {TCase{"Si", false, "Si.at"}, TCase{"Si", true, "Si.lay"},
                        TCase{"Si.AT", true, "Si.lay"}, TCase{"Si.atom", false, "Si.atom"},
                        TCase{"Si.lay", false, "Si.at"}, TCase{"notes.txt", false, "notes.at"},
                        TCase{"notes.txt", true, "notes.txt"}, TCase{"a.b.lay", true, "a.b.lay"}}) {
    std::string name = c.name;
    AdjustFileName(name, c.layered);
    EXPECT_EQ(name, c.adjusted) << c.name << (c.layered ? " layered" : "");
  }
}

TEST_F(Files, OffscreenWorldDrawsThenCopiesOut) {
  const platform::Rect bounds = platform::MakeRect(10, 20, 30, 40);
  const platform::RGBColor red{65535, 0, 0};
  TGWorld world(bounds, 0, 0, nullptr, &red);
  platform::TOffscreenWorld target(platform::MakeRect(0, 0, 20, 20), 32);
  platform::TPort* before = platform::CurrentPort();
  world.BeginDrawing();
  EXPECT_EQ(platform::CurrentPort(), &world.Port());
  // The port keeps the world's own coordinates, so {10, 20} is its top left corner and not a point
  // inside it.
  platform::CurrentPort()->PaintRect(platform::MakeRect(10, 20, 15, 25));  // black corner
  world.EndDrawing();
  // EndDrawing must bring back the port that was current before BeginDrawing.
  EXPECT_EQ(platform::CurrentPort(), before);
  // The copy shifts the image to the origin, so the black square covers 0 to 4 both ways. {2, 2}
  // falls inside it, while {10, 10} shows the red handed to the constructor.
  world.CopyImage(target.Port(), bounds, platform::MakeRect(0, 0, 20, 20));
  EXPECT_EQ(target.Port().GetPixel({2, 2}), platform::kBlack);
  EXPECT_EQ(target.Port().GetPixel({10, 10}), red);
}

}  // namespace
