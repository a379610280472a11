// Choosing the first file of a series and checking a numbered series by its files.

#include "reconstruction/SeriesSelection.h"

#include "fileformats/ImageFiles.h"
#include "image/TImage.h"
#include "image/TImageStack.h"
#include "reconstruction/ReconstructionHooks.h"
#include "reconstruction/TIERecord.h"
#include "tests/image/ImageTestSupport.h"
#include "tests/platform/PipeWatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <unistd.h>

namespace {

class SeriesSelectionTest : public testing::Test {
protected:
  void SetUp() override {
    mDir = std::filesystem::temp_directory_path() / ("select_" + std::to_string(::getpid()) + "_" +
                                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(mDir);
  }
  void TearDown() override { std::filesystem::remove_all(mDir); }
  void Touch(const std::string& name) { std::ofstream(mDir / name) << "x"; }
  std::filesystem::path mDir;
  image_test::MessageCapture mMessages;
};

TEST_F(SeriesSelectionTest, CheckTable) {
  struct Case {
    const char* first;
    const char* base;
    int n, increment;
    std::vector<const char*> files;
    short result;
    int digits, number;
    const char* extension;
  };
  const Case cases[] = {
      {"a_007.tif", "a_", 3, 1, {"a_008.tif", "a_009.tif"}, 0, 2, 7, ".tif"},
      {"img_0007.tif", "img_", 2, 1, {"img_0008.tif"}, 0, 3, 7, ".tif"},
      {"img_01.tif", "img_", 5, 1, {"img_02.tif"}, 20, 1, 1, ".tif"},       // img_05 missing
      {"img_01.tif", "img_", 3, 2, {"img_03.tif"}, 20, 1, 1, ".tif"},       // last img_05 checked with any step
      {"img_01.tif", "img_", 3, 2, {"img_03.tif", "img_05.tif"}, 0, 1, 1, ".tif"},
      {"img_01.tif", "img_", 2, 1, {}, 13, 1, 1, ".tif"},                   // next missing
      {"img5", "img", 1, 1, {}, 0, 0, 5, ""},
      {"imgX.tif", "img", 1, 1, {}, 13, 0, 0, ""},                          // no number
      {"img_01.tif", "img_", 0, 1, {}, 20, 1, 1, ".tif"},                   // no images
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    std::filesystem::remove_all(mDir);
    std::filesystem::create_directories(mDir);
    Touch(c.first);
    for (const char* f : c.files) Touch(f);
    TIERecord r;
    r.firstImagePath = (mDir / c.first).string();
    r.baseName = c.base;
    r.numberIncrement = static_cast<std::int16_t>(c.increment);
    EXPECT_EQ(CheckNumberedSeries(r, c.n), c.result);
    if (c.result != 13) {
      EXPECT_EQ(r.numberDigits, c.digits);
      EXPECT_EQ(r.firstNumber, c.number);
      EXPECT_EQ(r.extension, c.extension);
    }
  }
}

// A MAL file typed after the row layout (tests/data/reconstruction/mal_hand: CR LF rows, the
// defocus −23 nm of file 1, steps of −2.6 nm, four images from file 3) chosen as the first image,
// and its first raw file chosen with the MAL file's values taken: both start the series at file 3
// with its focus, −230 − 2 × 26 Å.
TEST_F(SeriesSelectionTest, AHandWrittenMALFileStartsAtItsFirstImageNumber) {
  const std::filesystem::path fixture = std::filesystem::path(QRVS_TEST_DATA_DIR) / "reconstruction" / "mal_hand";
  TIERecord r;
  const TFirstImageChoice choice = SelectFirstImage(r, fixture / "series.mal", SeriesDialogKind::kAlign);
  ASSERT_TRUE(choice.taken);
  EXPECT_EQ(std::filesystem::path(r.firstImagePath), fixture / "series_003.dat");
  EXPECT_EQ(r.baseName, "series_");
  EXPECT_EQ(CheckNumberedSeries(r, 4), 0);
  EXPECT_EQ(r.firstNumber, 3);
  EXPECT_EQ(r.numberDigits, 2);
  EXPECT_EQ(r.fileFormat, SourceFileFormat::kRaw);
  EXPECT_FALSE(r.byteSwap);  // swap attribute 1
  EXPECT_FLOAT_EQ(r.microscope.mFocus, -282.0f);
  EXPECT_FLOAT_EQ(r.microscope.mFocusStep, -26.0f);
  ASSERT_EQ(r.perImage.size(), 4u);
  EXPECT_FLOAT_EQ(r.perImage[1].foundFocus, -308.0f);
  EXPECT_FLOAT_EQ(r.sampling, 0.2f);
  const std::unique_ptr<TImage> third(r.ReadSeriesImage(2));
  ASSERT_NE(third, nullptr);
  EXPECT_FLOAT_EQ(third->Pixels()[7], 507.0f);

  TReconstructionHooks host;
  host.ask = [](std::string_view) { return true; };
  const TReconstructionHooks previous = InstallReconstructionHooks(host);
  TIERecord fromFile;
  const RawLayoutAsker layout = [](const RawImageFileRecord& proposed) {
    RawImageFileRecord answer = proposed;
    answer.width = answer.height = 4;
    answer.headerOffset = 0;
    answer.dataType = ImageDataType::kUnsigned16;
    answer.bytesPerElement = 2;
    answer.swapBytes = false;
    return std::optional<RawImageFileRecord>(answer);
  };
  EXPECT_TRUE(SelectFirstImage(fromFile, fixture / "series_003.dat", SeriesDialogKind::kAlign, layout).taken);
  InstallReconstructionHooks(previous);
  EXPECT_FLOAT_EQ(fromFile.microscope.mFocus, -282.0f);
  EXPECT_FLOAT_EQ(fromFile.microscope.mFocusStep, -26.0f);
  EXPECT_EQ(fromFile.numberOfImages, 4);
}

TEST_F(SeriesSelectionTest, FirstTiffFileOfASeries) {
  TImage image(32, 16);
  image.mCalibrationUnit = CalibrationUnit::kNanometre;
  image.mXScale = image.mYScale = 0.05f;
  ASSERT_TRUE(WriteImageFile(image, mDir / "run_012.tif", PrintFileType::kTiffFloat));
  TIERecord r;
  const TFirstImageChoice choice = SelectFirstImage(r, mDir / "run_012.tif", SeriesDialogKind::kAlign);
  ASSERT_TRUE(choice.taken);
  EXPECT_EQ(choice.fileName, "run_012.tif");
  EXPECT_EQ(r.baseName, "run_");
  EXPECT_EQ(r.fileFormat, SourceFileFormat::kTiff);
  EXPECT_EQ(r.imageWidth, 32);
  EXPECT_EQ(r.imageHeight, 16);
  EXPECT_TRUE(r.seriesSelected);
  EXPECT_FALSE(r.seriesInMultiImageFile);
  // Unreadable and unnumbered files are refused.
  TIERecord other;
  EXPECT_FALSE(SelectFirstImage(other, mDir / "none_1.tif", SeriesDialogKind::kAlign).taken);
  EXPECT_EQ(mMessages.Messages().back(), "Error Reading the starting File");
  ASSERT_TRUE(WriteImageFile(image, mDir / "plain.tif", PrintFileType::kTiffFloat));
  EXPECT_FALSE(SelectFirstImage(other, mDir / "plain.tif", SeriesDialogKind::kAlign).taken);
  EXPECT_EQ(mMessages.Messages().back(), "File name does not contain a sequence number");
}

// An MRC stack chosen as the first image is the whole series: one multi-image file whose images
// are counted from the stack, each given an entry by the align-series dialog.
TEST_F(SeriesSelectionTest, AnMRCStackIsTheWholeSeries) {
  TImageStack stack;
  for (int k = 0; k < 3; ++k) stack.AddImage(std::make_unique<TImage>(24, 16));
  ASSERT_TRUE(stack.Save(mDir / "stack.mrc"));
  TIERecord r;
  r.useCustomFocii = true;
  const TFirstImageChoice choice = SelectFirstImage(r, mDir / "stack.mrc", SeriesDialogKind::kAlign);
  ASSERT_TRUE(choice.taken);
  EXPECT_EQ(choice.fileName, "stack.mrc");
  EXPECT_TRUE(r.seriesSelected);
  EXPECT_TRUE(r.seriesInMultiImageFile);
  EXPECT_FALSE(r.useCustomFocii);
  EXPECT_EQ(r.fileFormat, SourceFileFormat::kMRC);
  EXPECT_EQ(r.baseName, "stack");
  EXPECT_EQ(r.extension, ".mrc");
  EXPECT_EQ(r.numberOfImages, 3);
  EXPECT_EQ(r.firstNumber, 0);
  EXPECT_EQ(r.numberIncrement, 1);
  EXPECT_EQ(r.imageWidth, 24);
  EXPECT_EQ(r.imageHeight, 16);
  EXPECT_EQ(r.perImage.size(), 3u);
  ASSERT_NE(r.imageStack, nullptr);
  EXPECT_EQ(r.imageStack->ImageCount(), 3);
}

// A named pipe chosen as the first image of a series (of any of the series' formats) is refused
// at once, as an unreadable file is; the record is not marked as holding a series.
TEST_F(SeriesSelectionTest, APipeAsTheFirstImageIsRefusedAtOnce) {
  for (const char* name : {"run_001.tif", "run_001.dm3", "run_001.mrc", "run_001.ser"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(test_files::MakeNamedPipe(mDir / name));
    test_files::TPipeWatch watch(mDir / name, std::chrono::seconds(10));
    TIERecord r;
    EXPECT_FALSE(SelectFirstImage(r, mDir / name, SeriesDialogKind::kAlign).taken);
    EXPECT_FALSE(watch.Released()) << "the first image was waited on";
    EXPECT_FALSE(r.seriesSelected);
  }
}

}  // namespace
