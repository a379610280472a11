// The one way the reconstruction runs take their series in: every run, given a missing file, a
// file its reader cannot read, complex images, images of two sizes or a cancel between the
// stages, says so once (a cancel only in the status line or the log), shows nothing and leaves
// no pending abort. A file the reader refuses is named with the reader's own reason.

#include "reconstruction/SeriesImages.h"

#include "app/UserMessages.h"
#include "fileformats/RawData.h"
#include "fileformats/TiffWriter.h"
#include "image/TImage.h"
#include "reconstruction/GerchbergSaxtonRun.h"
#include "reconstruction/ReconstructionHooks.h"
#include "reconstruction/SeriesAlignment.h"
#include "reconstruction/ShiskeFilter.h"
#include "reconstruction/TIEExitWave.h"
#include "reconstruction/TIELowResolutionPhase.h"
#include "reconstruction/TIERecord.h"
#include "app/StopRequests.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace series_preparation_test {

namespace fs = std::filesystem;

constexpr long kSeriesSize = 32;
constexpr int kSeriesImages = 3;

struct TRun {
  const char* name;
  std::function<void(TIERecord&)> run;
  bool makesComplexReal;
};

const TRun kSeriesRuns[] = {
    {"Gerchberg-Saxton", [](TIERecord& r) { GSReconstructExitWave(r); }, true},
    {"Schiske", [](TIERecord& r) { ApplyShiskeFilters(r); }, false},
    {"TIE", [](TIERecord& r) { TIEReconstructExitWaveFunction(r); }, false},
    {"TIE low resolution", [](TIERecord& r) { TIEReconstructLowResolutionExitWave(r); }, false},
    {"alignment", [](TIERecord& r) { AlignImageSeries(r); }, false},
};

TImage Pattern(long width, long height, int k) {
  TImage image(width, height);
  for (long y = 0; y < height; ++y)
    for (long x = 0; x < width; ++x)
      image.Pixels()[y * width + x] = float(1 + 0.1 * std::sin(0.4 * x + 0.3 * y + k));
  return image;
}

class SeriesPreparationTest : public testing::Test {
protected:
  void SetUp() override {
    mDir = fs::temp_directory_path() / ("series_preparation_" + std::to_string(::getpid()) + "_" +
                                         testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(mDir);
    TReconstructionHooks host;
    host.showImage = [this](std::unique_ptr<TImage>) { ++mShown; };
    host.showAligned = [this](const TIERecord&, std::vector<std::unique_ptr<TImage>>) { ++mShown; };
    host.askContinue = [](std::string_view) { return false; };
    host.ask = [](std::string_view) { return false; };
    mPreviousHost = InstallReconstructionHooks(std::move(host));
    // Sinks of its own: the event poll asks to cancel at a chosen poll.
    mPreviousSinks = InstallMessageSinks({[this](std::string_view t) { mMessages.emplace_back(t); },
                                          [this](std::string_view t) { mStatus = t; },
                                          [this](std::string_view t) { mLog += t; },
                                          [this] {
                                            if (++mPolls == mAbortAtPoll) gAbort = true;
                                          }});
  }
  void TearDown() override {
    InstallReconstructionHooks(std::move(mPreviousHost));
    InstallMessageSinks(std::move(mPreviousSinks));
    gAbort = false;
    fs::remove_all(mDir);
  }

  // A series of three raw files img_1.raw … of 32 × 32 float (or complex) pixels.
  TIERecord Series(ImageDataType type = ImageDataType::kFloat32) {
    TIERecord r;
    r.folderPath = mDir.string();
    r.baseName = "img_";
    r.extension = ".raw";
    r.firstNumber = 1;
    r.numberIncrement = 1;
    r.fileFormat = SourceFileFormat::kRaw;
    r.imageWidth = r.imageHeight = kSeriesSize;
    r.dataType = type;
    r.numberOfImages = kSeriesImages;
    r.sampling = 0.2f;
    r.microscope.SetVoltage(300);
    r.microscope.mCsA = 0;
    r.microscope.mFocusSpread = 0;
    r.microscope.mConvergenceRad = 0;
    r.microscope.mFocus = -100;
    r.microscope.mFocusStep = 100;
    r.microscope.mAperture = 2;
    r.allocateArrays(kSeriesImages);
    r.imagesAreSimulated = false;
    r.alignImages = false;
    r.numberOfIterations = 1;
    r.numberOfCycles = 1;
    for (int k = 0; k < kSeriesImages; ++k) {
      TImage image = Pattern(kSeriesSize, kSeriesSize, k);
      if (type == ImageDataType::kComplex32) image.mData->MakeComplex();
      EXPECT_TRUE(ExportRawImage(image, r.SeriesFilePath(k), type, false));
    }
    return r;
  }

  // The lines said (messages and log lines) that contain the text.
  int TimesSaid(const std::string& text) const {
    int n = 0;
    for (const std::string& m : mMessages) n += m.find(text) != std::string::npos;
    std::size_t from = 0;
    while (from < mLog.size()) {
      const std::size_t end = std::min(mLog.find('\n', from), mLog.size());
      n += mLog.substr(from, end - from).find(text) != std::string::npos;
      from = end + 1;
    }
    return n;
  }

  void Reset() {
    mMessages.clear();
    mLog.clear();
    mStatus.clear();
    mShown = 0;
    mPolls = 0;
  }

  fs::path mDir;
  std::vector<std::string> mMessages;
  std::string mLog, mStatus;
  int mShown = 0, mPolls = 0, mAbortAtPoll = 0;
  TReconstructionHooks mPreviousHost;
  TMessageSinks mPreviousSinks;
};

TEST_F(SeriesPreparationTest, AMissingFileIsSaidOnceByEveryRun) {
  for (const TRun& run : kSeriesRuns) {
    SCOPED_TRACE(run.name);
    Reset();
    TIERecord r = Series();
    fs::remove(r.SeriesFilePath(1));
    run.run(r);
    EXPECT_EQ(mShown, 0);
    EXPECT_EQ(TimesSaid("Canceled. Could not open file img_2.raw"), 1) << mLog;
    EXPECT_LE(mMessages.size(), 1u);
    EXPECT_EQ(mStatus, "IDLE");
  }
}

TEST_F(SeriesPreparationTest, AFileTheReaderRefusesIsSaidOnceWithTheReadersReason) {
  for (const TRun& run : kSeriesRuns) {
    SCOPED_TRACE(run.name);
    Reset();
    TIERecord r = Series();
    fs::resize_file(r.SeriesFilePath(1), 100);  // 25 of 1024 pixels
    run.run(r);
    EXPECT_EQ(mShown, 0);
    EXPECT_EQ(TimesSaid("Canceled. Could not open file img_2.raw: "), 1) << mLog;
    // The reader's reason is part of that one line, not a message of its own.
    EXPECT_LE(mMessages.size(), 1u);
    std::string line;
    for (const std::string& m : mMessages) line += m;
    line += mLog;
    const std::size_t at = line.find("img_2.raw: ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_GT(line.size(), at + 12);
    EXPECT_NE(line[at + 11], '\n');
    EXPECT_EQ(mStatus, "IDLE");
  }
}

TEST_F(SeriesPreparationTest, ComplexImagesAreRefusedOnceOrMadeReal) {
  for (const TRun& run : kSeriesRuns) {
    SCOPED_TRACE(run.name);
    Reset();
    TIERecord r = Series(ImageDataType::kComplex32);
    run.run(r);
    if (run.makesComplexReal) {
      EXPECT_EQ(TimesSaid("need to be real"), 0) << mLog;
      EXPECT_EQ(TimesSaid("Could not"), 0) << mLog;
    } else {
      EXPECT_EQ(mShown, 0);
      EXPECT_EQ(TimesSaid("The images of the series need to be real and of one size"), 1) << mLog;
      EXPECT_EQ(mMessages.size(), 1u);
      EXPECT_EQ(mStatus, "IDLE");
    }
  }
}

TEST_F(SeriesPreparationTest, ImagesOfTwoSizesAreSaidOnce) {
  for (const TRun& run : kSeriesRuns) {
    SCOPED_TRACE(run.name);
    Reset();
    // TIFF files, the third of 16 × 16 pixels.
    TIERecord r = Series();
    r.fileFormat = SourceFileFormat::kTiff;
    r.extension = ".tif";
    for (int k = 0; k < kSeriesImages; ++k) {
      const long side = k == 2 ? 16 : kSeriesSize;
      const TImage image = Pattern(side, side, k);
      ASSERT_TRUE(WriteTiffFile(r.SeriesFilePath(k), TiffImageType::kFloat32, side, side, image.Pixels()));
    }
    run.run(r);
    EXPECT_EQ(mShown, 0);
    const std::string expected = run.makesComplexReal ? "Canceled. Image # 3 has 16 x 16 pixels, not 32 x 32"
                                                      : "The images of the series need to be real and of one size";
    EXPECT_EQ(TimesSaid(expected), 1) << mLog;
    EXPECT_LE(mMessages.size(), 1u);
    EXPECT_EQ(mStatus, "IDLE");
  }
}

// Ctrl+period at either of the first two polls, which fall before, between or right after the
// stages of reading, defect removal and calibration: the run stops without a word of failure.
TEST_F(SeriesPreparationTest, ACancelBetweenStagesStopsQuietly) {
  for (const TRun& run : kSeriesRuns)
    for (const int poll : {1, 2}) {
      SCOPED_TRACE(testing::Message() << run.name << " poll " << poll);
      Reset();
      TIERecord r = Series();
      mAbortAtPoll = poll;
      {
        const TStopScope userRun;
        run.run(r);
      }
      mAbortAtPoll = 0;
      EXPECT_EQ(mShown, 0);
      EXPECT_TRUE(mMessages.empty()) << mMessages.front();
      EXPECT_EQ(TimesSaid("Could not"), 0) << mLog;
      EXPECT_TRUE(mStatus == "Canceled" || mStatus == "IDLE") << mStatus;
      EXPECT_FALSE(gAbort);
    }
}

}  // namespace series_preparation_test
