// Opening images by type and extension, and saving them without ever leaving a half-written file.

#include "fileformats/ImageFiles.h"

#include "app/UserMessages.h"
#include "fileformats/TiffReader.h"
#include "image/TImage.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::filesystem::path kFilesDir = std::filesystem::path(QRVS_TEST_DATA_DIR) / "fileformats";

using ImageFilesTest = qrvs::test_support::CapturedMessagesTest;

TEST(ImageOpening, ExtensionOfTheFileNameOnly) {
  EXPECT_EQ(ImageFileExtension("/data.old/image"), "");
  EXPECT_EQ(ImageFileExtension("/data/x.dm3.bak"), ".bak");
  EXPECT_EQ(ImageFileExtension("scan.TIFF"), ".TIFF");
}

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
    EXPECT_EQ(r.fileSize, 6 + 12 * 4);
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
  EXPECT_EQ(image->Pixels()[11], 0.5f * 3 - 1.25f * 2);
  EXPECT_EQ(ReadImageFromFile(path, [](const RawImageFileRecord&) {
              return std::optional<RawImageFileRecord>();
            }),
            nullptr);
}

class ImageSavingTest : public qrvs::test_support::CapturedMessagesTest {
protected:
  void SetUp() override {
    qrvs::test_support::CapturedMessagesTest::SetUp();
    dir_ = std::filesystem::temp_directory_path() /
           ("qrvs_image_saving_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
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
  const ImageSaveAsker ask = [&](const TImage&) {
    ++asked;
    return std::optional<TImageSaveChoice>();
  };
  ASSERT_TRUE(SaveImageFile(*image, false, ask));
  EXPECT_EQ(asked, 0);
  auto back = ReadTiffFilePages(file);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0]->Pixels()[0], 42.5f);
  EXPECT_EQ(back[0]->Pixels()[14], image->Pixels()[14]);

  std::unique_ptr<TImage> ebn(ReadImageFromFile(kFilesDir / "raw/ebn_14.ebn", nullptr));
  ASSERT_NE(ebn, nullptr);
  EXPECT_FALSE(SaveImageFile(*ebn, false, ask));
  EXPECT_EQ(asked, 1);
}

TEST_F(ImageSavingTest, SavesEncodeWithoutChangingTheImage) {
  const float values[] = {1.5f, 300.0f, 2.0f, 3.0f};
  TImage image(2, 2, values);
  const auto file = dir_ / "x.tif";
  // 8-bit TIFF cannot hold 1.5 or 300 unscaled: refused, nothing written, values kept.
  EXPECT_FALSE(WriteImageFile(image, file, PrintFileType::kTiff8));
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(image.Pixels()[1], 300.0f);
  ASSERT_TRUE(WriteImageFile(image, file, PrintFileType::kTiffFloat));
  EXPECT_EQ(ReadTiffFilePages(file)[0]->Pixels()[0], 1.5f);
  ASSERT_TRUE(WriteImageFile(image, dir_ / "x.bin", PrintFileType::kRawBinary));
  EXPECT_EQ(std::filesystem::file_size(dir_ / "x.bin"), 16u);
}

TEST_F(ImageSavingTest, FailedSaveUnderAFileSizeLimitKeepsTheOldFileAndTheMark) {
  const auto file = dir_ / "big.tif";
  { std::ofstream(file) << "old contents"; }
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::vector<float> values(256 * 256, 1.0f);
    TImage image(256, 256, values.data());
    image.mHasFile = true;
    image.mFilePath = file.string();
    image.mFileFormat = static_cast<int>(PrintFileType::kTiffFloat);
    image.mModified = true;
    InstallImageFileSaving(nullptr);
    const bool saved = image.Save();
    ::_exit(!saved && image.mModified && mCaptured.messages.size() == 1 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::ifstream in(file);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "old contents");
  for (const auto& entry : std::filesystem::directory_iterator(dir_))
    EXPECT_EQ(entry.path().filename(), "big.tif");
}

}  // namespace
