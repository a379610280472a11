// Opening images by type and extension, and saving them without ever leaving a half-written file.

#include "fileformats/ImageFiles.h"

#include "app/UserMessages.h"
#include "fileformats/DMFile.h"
#include "fileformats/SerFile.h"
#include "fileformats/TiffReader.h"
#include "image/TImage.h"
#include "image/TImage3D.h"
#include "image/TImageStack.h"
#include "image/TMRCFileHeader.h"
#include "platform/TInputFile.h"
#include "tests/support/TestSupport.h"
#include "tests/platform/PipeWatch.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Root of the stored sample files. The tests read them in place and make a copy in a temporary
// folder before they change or cut one.
const std::filesystem::path kFilesDir = std::filesystem::path(QRVS_TEST_DATA_DIR) / "fileformats";

using ImageFilesTest = qrvs::test_support::CapturedMessagesTest;

// The dot belongs to the extension, the case stays as written, and a dot in a folder name does not
// count.
TEST(ImageOpening, ExtensionOfTheFileNameOnly) {
  EXPECT_EQ(ImageFileExtension("/data.old/image"), "");
  EXPECT_EQ(ImageFileExtension("/data/x.dm3.bak"), ".bak");
  EXPECT_EQ(ImageFileExtension("scan.TIFF"), ".TIFF");
}

// A known type code outranks the extension, so x.tif with type PICT goes to the PICT reader. The
// creator code can also choose the reader, extensions match in either case, and a name that gives
// no clue falls back to raw.
TEST(ImageOpening, ReaderByTypeAndExtension) {
  const struct {
    const char* path;
    platform::FourCharCode type, creator;
    ImageReaderKind want;
  } cases[] = {
      {"scan.TIFF", 0, 0, ImageReaderKind::kTiff},
      {"x.tifx", 0, 0, ImageReaderKind::kTiff},
      {"x.tif", platform::FourChar("PICT"), 0, ImageReaderKind::kPict},
      {"noext", platform::FourChar("TIFF"), 0, ImageReaderKind::kTiff},
      {"x.dm3.bak", 0, 0, ImageReaderKind::kRaw},
      {"x.DM4", 0, 0, ImageReaderKind::kDigitalMicrograph},
      {"x.bin", 0, platform::FourChar("GCCD"), ImageReaderKind::kDigitalMicrograph},
      {"/data.old/image", 0, 0, ImageReaderKind::kRaw},
      {"/data.tif/image", 0, 0, ImageReaderKind::kRaw},
      {"a.ebn", 0, 0, ImageReaderKind::kEBN},
      {"a.mrcs", 0, 0, ImageReaderKind::kMRC},
      {"a.ser", 0, 0, ImageReaderKind::kSER},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ChooseImageReader(c.path, c.type, c.creator), c.want) << c.path;
}

// An image is tied to its file (mHasFile) only where its format number is that of a format Save
// can write back: 3, 4 or 5 in these rows. The palette, inverted, 64-bit, two-page and EBN files
// open untied with format 2, so a later Save cannot replace them with something poorer.
TEST_F(ImageFilesTest, OpenedFilesAreTiedOnlyWhereSaveRewritesThemInFull) {
  const struct {
    const char* file;
    bool tied;
    int format;
    int source;
  } cases[] = {
      {"tiff/f32_II.tif", true, 5, 1},     {"tiff/complex64_MM.tif", true, 5, 1},
      {"tiff/u8_II.tif", true, 3, 1},      {"tiff/u16_MM.tif", true, 4, 1},
      {"tiff/palette256.tif", false, 2, 1}, {"tiff/u16_white.tif", false, 2, 1},
      {"tiff/f64_MM.tif", false, 2, 1},    {"tiff/two_pages.tif", false, 2, 1},
      {"raw/ebn_14.ebn", false, 2, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // No raw-layout callback is given, so each of these files must open without asking for one.
    std::unique_ptr<TImage> image(ReadImageFromFile(kFilesDir / c.file, nullptr));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->mHasFile, c.tied);
    EXPECT_EQ(image->mFileFormat, c.format);
    EXPECT_EQ(static_cast<int>(image->mSourceFormat), c.source);
    EXPECT_EQ(image->mName, std::filesystem::path(c.file).stem().string());
  }
}

TEST_F(ImageFilesTest, RawFilesOpenWithTheAskedLayout) {
  const auto path = kFilesDir / "raw/f32_le.raw";
  int asked = 0;
  std::unique_ptr<TImage> image(ReadImageFromFile(path, [&](const RawImageFileRecord& r) {
    ++asked;
    // The file is a 6-byte header followed by 12 floats of 4 bytes, 54 bytes in all. The callback
    // is told this size before it chooses a layout.
    EXPECT_EQ(r.fileSize, 6 + 12 * 4);
    // The record is copied and only the layout fields are filled in, so what the reader put in the
    // others goes back unchanged.
    RawImageFileRecord layout = r;
    layout.width = 4;
    layout.height = 3;
    layout.headerOffset = 6;
    layout.dataType = ImageDataType::kFloat32;
    return std::optional<RawImageFileRecord>(layout);
  }));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(image->mHasFile);
  // With a width of 4, pixel 11 is column 3 of row 2, so its value is 1.5 - 2.5 = -1. A wrong
  // header offset or row length would bring another value here.
  EXPECT_EQ(image->Pixels()[11], 0.5f * 3 - 1.25f * 2);
  // An empty answer means the user cancelled, and the opening then gives no image.
  EXPECT_EQ(ReadImageFromFile(path, [](const RawImageFileRecord&) {
              return std::optional<RawImageFileRecord>();
            }),
            nullptr);
}

// Gives each test a folder of its own to write in. The process id in the name keeps test programs
// that run at the same time apart.
class ImageSavingTest : public qrvs::test_support::CapturedMessagesTest {
protected:
  void SetUp() override {
    qrvs::test_support::CapturedMessagesTest::SetUp();
    dir_ = std::filesystem::temp_directory_path() /
           ("qrvs_image_saving_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  // Undoes SetUp in reverse order: the folder goes first, then the base class ends its capture of
  // the messages.
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    qrvs::test_support::CapturedMessagesTest::TearDown();
  }
  std::filesystem::path dir_;
};

TEST_F(ImageSavingTest, SaveRewritesAnOpenedFloatTiffAndAsksForAnEbnImage) {
  const auto file = dir_ / "f.tif";
  std::filesystem::copy_file(kFilesDir / "tiff/f32_MM.tif", file);
  std::unique_ptr<TImage> image(ReadImageFromFile(file, nullptr));
  ASSERT_NE(image, nullptr);
  image->Pixels()[0] = 42.5f;
  int asked = 0;
  // Counts the questions and answers each with no choice, as a user who cancels would. A save that
  // needs an answer therefore fails, and one that needs none is not affected.
  const ImageSaveAsker ask = [&](const TImage&, bool) {
    ++asked;
    return std::optional<TImageSaveChoice>();
  };
  ASSERT_TRUE(SaveImageFile(*image, false, ask));
  // The file is tied and in a format that can be rewritten, so Save goes straight to it.
  EXPECT_EQ(asked, 0);
  auto back = ReadTiffFilePages(file);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0]->Pixels()[0], 42.5f);
  // A pixel that was not edited must come back too, which shows that the whole image was written
  // and not just the change.
  EXPECT_EQ(back[0]->Pixels()[14], image->Pixels()[14]);

  std::unique_ptr<TImage> ebn(ReadImageFromFile(kFilesDir / "raw/ebn_14.ebn", nullptr));
  ASSERT_NE(ebn, nullptr);
  // The EBN image is untied, so Save has to ask for a format and a place. The cancelled question
  // makes it return false.
  EXPECT_FALSE(SaveImageFile(*ebn, false, ask));
  EXPECT_EQ(asked, 1);
}

TEST_F(ImageSavingTest, SavesEncodeWithoutChangingTheImage) {
  const float values[] = {1.5f, 300.0f, 2.0f, 3.0f};
  TImage image(2, 2, values);
  const auto file = dir_ / "x.tif";
  // 8-bit TIFF cannot hold 1.5 or 300 unscaled: refused, nothing written, values kept.
  EXPECT_FALSE(WriteImageFile(image, file, PrintFileType::kTiff8));
  // The refusal has to come before the file is created, or an empty x.tif would be left behind.
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(image.Pixels()[1], 300.0f);
  ASSERT_TRUE(WriteImageFile(image, file, PrintFileType::kTiffFloat));
  EXPECT_EQ(ReadTiffFilePages(file)[0]->Pixels()[0], 1.5f);
  ASSERT_TRUE(WriteImageFile(image, dir_ / "x.bin", PrintFileType::kRawBinary));
  // Raw binary is the bare pixels: 4 floats of 4 bytes and no header.
  EXPECT_EQ(std::filesystem::file_size(dir_ / "x.bin"), 16u);
}

TEST_F(ImageSavingTest, FailedSaveUnderAFileSizeLimitKeepsTheOldFileAndTheMark) {
  const auto file = dir_ / "big.tif";
  { std::ofstream(file) << "old contents"; }
  // The size limit holds for the whole process, and a lowered hard limit cannot be raised again
  // without privilege. The save therefore runs in a child, and the parent keeps its own limits for
  // the checks and later tests.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error, which is the case the save has to handle.
    std::signal(SIGXFSZ, SIG_IGN);
    // The pixels alone take 256 * 256 * 4 = 262144 bytes, so the write is bound to fail partway,
    // after some bytes have been accepted.
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::vector<float> values(256 * 256, 1.0f);
    TImage image(256, 256, values.data());
    // The image is tied by hand to the existing file, as if it had been opened from it and then
    // edited, so that Save tries to replace that file.
    image.mHasFile = true;
    image.mFilePath = file.string();
    image.mFileFormat = static_cast<int>(PrintFileType::kTiffFloat);
    image.mModified = true;
    // Has to come before Save. No asker is passed, because the image already has a file and a
    // format.
    InstallImageFileSaving(nullptr);
    // The child reports through its exit code, as its memory is not shared with the parent. It
    // leaves by _exit so that it never reaches TearDown, which would delete the folder the parent
    // still has to look at.
    const bool saved = image.Save();
    ::_exit(!saved && image.mModified && mCaptured.messages.size() == 1 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child ended by a signal has no exit code, so this has to hold before the code is read.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::ifstream in(file);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "old contents");
  // The old file must be the only entry: a temporary file that the failed save left beside it
  // would show up here.
  for (const auto& entry : std::filesystem::directory_iterator(dir_))
    EXPECT_EQ(entry.path().filename(), "big.tif");
}

}  // namespace

namespace hostile_files {

// A named pipe (a tar archive can carry one) or a device where an image is expected: File ▸ Open
// and every reader by path refuse it at once, with a message, and none waits for a writer or
// reads without end.
TEST_F(ImageFilesTest, PipesAndDevicesInAnImagesPlaceAreRefusedAtOnce) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("qrvs_image_pipes_" + std::to_string(::getpid()));
  // Clears what a stopped run with the same process id may have left under this name.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  using Reader = std::function<bool(const std::filesystem::path&)>;  // true: something was read
  // Turns each reader's own kind of result into one yes or no, so that a single loop can check
  // them all. The empty braces stand for no questions to the user.
  const Reader open = [](const std::filesystem::path& p) { return OpenImageFile(p, {}).Image() != nullptr; };
  const struct {
    const char* extension;
    const char* reader;
    Reader read;
  } cases[] = {
      {".tif", "File > Open", open},
      {".dm3", "File > Open", open},
      {".ser", "File > Open", open},
      {".mrc", "File > Open", open},
      {".tif", "TIFF", [](const std::filesystem::path& p) { return !ReadTiffFilePages(p).empty(); }},
      {".dm3", "DM", [](const std::filesystem::path& p) { return !ReadDMFile(p, 3).contents.Empty(); }},
      {".ser", "SER", [](const std::filesystem::path& p) { return !ReadSERFile(p).Empty(); }},
      {".mrc", "MRC header",
       [](const std::filesystem::path& p) {
         // Load hands its refusal back as text and is not relied on to show it. Passing the text
         // to TellRefusal puts it among the captured messages, where the loop expects one from
         // every reader.
         const std::string refusal = TMRCFileHeader().Load(p);
         TellRefusal(refusal);
         return refusal.empty();
       }},
      {".mrc", "MRC volume", [](const std::filesystem::path& p) { return TImage3D::ReadMRC(p) != nullptr; }},
      {".mrc", "MRC stack", [](const std::filesystem::path& p) { return TImageStack::ReadMRC(p) != nullptr; }},
      {".mrc", "MRC stack read image by image",
       [](const std::filesystem::path& p) { return TImageStack::ReadMRC(p, 0) != nullptr; }},
  };
  for (const auto& c : cases) {
    const std::filesystem::path pipe = folder / (std::string("pipe") + c.extension);
    const std::filesystem::path zero = folder / (std::string("zero") + c.extension);
    ASSERT_TRUE(test_files::MakeNamedPipe(pipe));
    std::error_code ignored;
    // The extensions repeat in the table, and create_symlink throws if the name exists, so the
    // link of an earlier row has to go first. The error code keeps a missing link from counting as
    // a failure.
    std::filesystem::remove(zero, ignored);
    // The link has an image's extension, so the file is sent to the reader under test. Behind it
    // is a device that delivers zeros without end, which a reader that reads to the end would
    // never finish.
    std::filesystem::create_symlink("/dev/zero", zero);
    for (const auto& path : {pipe, zero}) {
      SCOPED_TRACE(std::string(c.reader) + " " + path.filename().string());
      mCaptured.messages.clear();
      // A reader that opens the pipe and waits for a writer would hang the whole test. The watch
      // limits that wait to 10 seconds, and Released() then tells the wait apart from a proper
      // refusal.
      test_files::TPipeWatch watch(pipe, std::chrono::seconds(10));
      EXPECT_FALSE(c.read(path));
      EXPECT_FALSE(watch.Released()) << "the reader waited for a writer";
      ASSERT_FALSE(mCaptured.messages.empty());
      // The exact wording is fixed only for the File > Open rows. The other readers just have to
      // say something.
      if (std::string(c.reader) == "File > Open") {
        EXPECT_EQ(mCaptured.messages.front(),
                  "Unable to open the file " + path.string() + ": it is not a regular file");
      }
    }
  }
  std::filesystem::remove_all(folder);
}

// An MRC axis field of −2^31 (written by mrcfile) is no order of the axes: the file opens in the
// stored order, the values as written, instead of the field being counted down past its range.
TEST_F(ImageFilesTest, AnMrcAxisFieldAtTheBottomOfItsRangeReadsInTheStoredOrder) {
  const std::filesystem::path file = std::filesystem::path(QRVS_TEST_DATA_DIR) / "image" / "mrc" / "axis_min_int.mrc";
  TOpenedImageFile opened = OpenImageFile(file, {});
  ASSERT_NE(opened.stack, nullptr);
  // The two sections must be in the stored order, so the values run on from one to the next: with
  // 4 * 3 = 12 pixels each, pixel 5 of section 1 holds 12 + 5 = 17.
  ASSERT_EQ(opened.stack->ImageCount(), 2);
  for (int k = 0; k < 2; ++k) {
    const TImage* section = opened.stack->GetImage(k);
    ASSERT_NE(section, nullptr);
    ASSERT_EQ(section->mData->mWidth, 4);
    ASSERT_EQ(section->mData->mHeight, 3);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(section->Pixels()[i], static_cast<float>(12 * k + i)) << k << " " << i;
  }
  // The text after the check is evaluated only when the check fails, that is, when there is a
  // message, so front() is never called on an empty list.
  EXPECT_TRUE(mCaptured.messages.empty()) << mCaptured.messages.front();
}

// A file that another program cuts short after it was opened (a camera still writing it, a
// rewrite in place) is refused by every image reader with one message, where reading it through
// a mapping ended the program with SIGBUS; the same reader then opens the whole file as before.
TEST_F(ImageFilesTest, AFileCutShortWhileItIsReadIsRefused) {
  const std::filesystem::path data(QRVS_TEST_DATA_DIR);
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("qrvs_image_cut_" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const struct {
    const char* reader;
    std::filesystem::path fixture;
    // Each length is chosen for its fixture. For the MRC file, 1040 keeps the 1024-byte header and
    // 16 bytes of the values.
    std::uintmax_t cutTo;  // [bytes]
    int cutAtOpening;      // the opening of the file after which it is cut
  } cases[] = {
      {"TIFF", data / "fileformats" / "tiff" / "f32_II.tif", 200, 1},
      {"DM3", data / "fileformats" / "dm" / "float_nm.dm3", 700, 1},
      {"DM4", data / "fileformats" / "dm" / "float_text.dm4", 400, 1},
      {"SER", data / "fileformats" / "ser" / "v220_2d.ser", 150, 1},
      // The first opening only counts the sections; the second reads them, its header whole and
      // its values cut.
      {"MRC", data / "image" / "mrc" / "image.mrc", 1040, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reader);
    const std::filesystem::path copy = folder / c.fixture.filename();
    // The cut is made in a copy. The fixture stays whole and serves at the end of the loop to show
    // that the same reader still works.
    std::filesystem::copy_file(c.fixture, copy, std::filesystem::copy_options::overwrite_existing);
    // resize_file would lengthen a file shorter than the target, and then nothing would have been
    // cut.
    ASSERT_GT(std::filesystem::file_size(copy), c.cutTo);
    int openings = 0;
    bool cut = false;
    // The hook runs each time an input file has been opened, which puts the cut between the
    // opening and the reads that follow. The earlier hook is returned and has to be put back
    // before other files are opened.
    const auto before = platform::SetInputFileOpenedHook([&](const std::filesystem::path& opened) {
      // The path is compared first, so openings of other files are not counted. Only the opening
      // with the chosen number cuts: for MRC the first returns here and the second goes on.
      if (opened != copy || ++openings != c.cutAtOpening) return;
      cut = true;
      std::filesystem::resize_file(opened, c.cutTo);
    });
    mCaptured.messages.clear();
    TOpenedImageFile opened = OpenImageFile(copy, {});
    platform::SetInputFileOpenedHook(before);
    // Without this, a reader that opened the file fewer times than expected would never meet the
    // cut, and the checks below would not be about it.
    EXPECT_TRUE(cut);
    EXPECT_EQ(opened.Image(), nullptr);
    EXPECT_TRUE(opened.others.empty());
    ASSERT_EQ(mCaptured.messages.size(), 1u) << mCaptured.AllMessages();
    EXPECT_EQ(mCaptured.messages.front(), "The file " + copy.filename().string() + " changed while it was read");
    mCaptured.messages.clear();
    // The whole fixture must open afterwards without a message, so the failed reading has left
    // nothing behind that disturbs the next one.
    EXPECT_NE(OpenImageFile(c.fixture, {}).Image(), nullptr);
    EXPECT_TRUE(mCaptured.messages.empty()) << mCaptured.AllMessages();
  }
  std::filesystem::remove_all(folder);
}

// Each reader gives its refusal back in the opening's result and says nothing itself: the file is
// refused in the reader's own words, told once by OpenImageFile and not at all by LoadImageFile,
// whose caller tells it or passes it on (a script's error).
TEST_F(ImageFilesTest, EachReadersRefusalComesBackInTheResultAndIsToldOnce) {
  const std::filesystem::path data(QRVS_TEST_DATA_DIR);
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("qrvs_image_refusals_" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  // The first bytes of a fixture, in a file of the folder.
  const auto cut = [&](const std::filesystem::path& fixture, const char* name, std::size_t bytes) {
    std::ifstream in(fixture, std::ios::binary);
    std::string head(bytes, '\0');
    in.read(head.data(), static_cast<std::streamsize>(bytes));
    // Writes only as many bytes as were really read, so a fixture shorter than asked is not padded
    // with zeros. The stream is a temporary that closes at the end of this statement, so the file
    // is complete before its path is returned.
    std::ofstream(folder / name, std::ios::binary).write(head.data(), in.gcount());
    return folder / name;
  };
  const struct {
    const char* reader;
    std::filesystem::path file;
    std::string says;  // the whole refusal, or a part of it (`whole` false)
    bool whole;
  } cases[] = {
      {"TIFF", data / "fileformats" / "tiff" / "cmyk.tif", "QuorvalisX does not support CMYK Tiff Files", true},
      {"DM", data / "fileformats" / "dm" / "rgb_only.dm3",
       "rgb_only.dm3: image 1 is a colour image (RGB, data type 23), which is not supported", true},
      {"old DM", cut(data / "fileformats" / "olddm" / "v2_um.dm2", "cut.dm2", 12), "cut.dm2: ", false},
      {"SER", data / "fileformats" / "ser" / "repeated_offset.ser", "more than once", false},
      {"EBN", data / "fileformats" / "raw" / "ebn_15.ebn",
       "Requested to read past the end of the file. Is this really a .ebn file?", true},
      {"MRC", cut(data / "image" / "mrc" / "mode2_le.mrc", "cut.mrc", 1000), "1000 bytes, not 1024", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reader);
    mCaptured.messages.clear();
    // Loading comes first and must leave the message list empty. Only then does the opening of the
    // same file show who does the telling.
    const TReadOrRefusal<TOpenedImageFile> loaded = LoadImageFile(c.file, {});
    EXPECT_EQ(loaded.value.Image(), nullptr);
    EXPECT_TRUE(loaded.value.others.empty());
    if (c.whole) {
      EXPECT_EQ(loaded.refusal, c.says);
    } else {
      EXPECT_NE(loaded.refusal.find(c.says), std::string::npos) << loaded.refusal;
    }
    EXPECT_TRUE(mCaptured.messages.empty()) << mCaptured.AllMessages();
    const TOpenedImageFile opened = OpenImageFile(c.file, {});
    EXPECT_EQ(opened.Image(), nullptr);
    // Comparing the whole list checks two things at once: the refusal is told exactly once, and in
    // the same words that LoadImageFile returned.
    EXPECT_EQ(mCaptured.messages, std::vector<std::string>{loaded.refusal});
  }
  std::filesystem::remove_all(folder);
}

// Cut anywhere after it was opened, a DM file is told as changed while it was read: the tags
// that stop at the cut are no reason to say it holds no image.
TEST_F(ImageFilesTest, ADMFileCutAnywhereWhileItIsReadIsToldSo) {
  const std::filesystem::path data(QRVS_TEST_DATA_DIR);
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("qrvs_dm_cut_" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  for (const char* name : {"float_nm.dm3", "float_text.dm4", "haadf_and_profile.dm3", "bigendian.dm3"}) {
    const std::filesystem::path fixture = data / "fileformats" / "dm" / name;
    const std::filesystem::path copy = folder / name;
    const std::uintmax_t size = std::filesystem::file_size(fixture);
    // The step depends on the file size, 97 bytes above 4096 and 7 otherwise, so small files are
    // cut at 16, 23, 30 and so on while large ones do not take too long. Both steps are odd, so
    // the cuts fall on even and odd positions alike, inside values as well as between them.
    for (std::uintmax_t cutTo = 16; cutTo<size; cutTo += size> 4096 ? 97 : 7) {
      SCOPED_TRACE(std::string(name) + " cut to " + std::to_string(cutTo));
      // The previous round left the copy cut, so it has to be made anew each time.
      std::filesystem::copy_file(fixture, copy, std::filesystem::copy_options::overwrite_existing);
      // There is no count of openings here: every opening of the copy cuts it, and cutting it
      // again to the same length changes nothing.
      const auto before = platform::SetInputFileOpenedHook([&](const std::filesystem::path& opened) {
        if (opened == copy) std::filesystem::resize_file(opened, cutTo);
      });
      mCaptured.messages.clear();
      TOpenedImageFile opened = OpenImageFile(copy, {});
      // The hook refers to variables of this round, so it must be gone before the round ends.
      platform::SetInputFileOpenedHook(before);
      EXPECT_EQ(opened.Image(), nullptr);
      ASSERT_EQ(mCaptured.messages.size(), 1u) << mCaptured.AllMessages();
      EXPECT_EQ(mCaptured.messages.front(), "The file " + copy.filename().string() + " changed while it was read");
    }
  }
  std::filesystem::remove_all(folder);
}

}  // namespace hostile_files
