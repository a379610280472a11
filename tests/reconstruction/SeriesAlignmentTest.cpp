// Aligning a numbered series of drifted raw files and gathering files into a stack, through the
// record's series rule, with the host's windows captured.

#include "reconstruction/SeriesAlignment.h"

#include "fileformats/RawData.h"
#include "fileformats/FileUtilities.h"
#include "image/TImage.h"
#include "image/TImageStack.h"
#include "reconstruction/ReconstructionHooks.h"
#include "reconstruction/TIERecord.h"
#include "app/StopRequests.h"
#include "app/UserMessages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <unistd.h>

namespace {

// A value in [0, 1) that looks random, from a hash of a pixel's position.
double Texture(long x, long y) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 0x9E3779B1u ^ static_cast<std::uint32_t>(y) * 0x85EBCA77u;
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  return static_cast<double>(h >> 8) / 16777216.0;
}

// A periodic textured pattern of W × H, its content moved by whole pixels (dx, dy).
TImage Drifted(long w, long h, long dx, long dy) {
  TImage image(w, h);
  float* p = image.Pixels();
  const double k = 2 * std::numbers::pi / static_cast<double>(w);
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x) {
      const long u = ((x - dx) % w + w) % w, v = ((y - dy) % h + h) % h;
      p[x + y * w] = static_cast<float>(100 + 20 * std::cos(3 * k * u) * std::sin(2 * k * v) + 30 * Texture(u, v));
    }
  image.mData->ResetStatistics();
  return image;
}

class SeriesAlignmentTest : public testing::Test {
protected:
  void SetUp() override {
    mDir = std::filesystem::temp_directory_path() / ("series_" + std::to_string(::getpid()) + "_" +
                                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(mDir);
    // Sinks of its own: the event poll asks to cancel when a test sets mAbortOnPoll.
    mPreviousSinks = InstallMessageSinks({[this](std::string_view t) { mMessages.emplace_back(t); },
                                          [this](std::string_view t) { mStatus.emplace_back(t); },
                                          [this](std::string_view t) { mLog += t; },
                                          [this] {
                                            if (mAbortOnPoll) gAbort = true;
                                          }});
    TReconstructionHooks host;
    host.showAligned = [this](const TIERecord& r, std::vector<std::unique_ptr<TImage>> images) {
      mAlignedCount = r.numberOfImages;
      mAligned = std::move(images);
    };
    host.showStack = [this](std::unique_ptr<TImageStack> stack) { mStack = std::move(stack); };
    mPreviousHost = InstallReconstructionHooks(host);
    mRecord.folderPath = mDir.string();
    mRecord.baseName = "img_";
    mRecord.extension = ".raw";
    mRecord.numberDigits = 1;
    mRecord.firstNumber = 1;
    mRecord.fileFormat = SourceFileFormat::kRaw;
    mRecord.imageWidth = mRecord.imageHeight = 128;
    mRecord.dataType = ImageDataType::kFloat32;
  }
  void TearDown() override {
    InstallReconstructionHooks(mPreviousHost);
    InstallMessageSinks(mPreviousSinks);
    gAbort = false;
    std::filesystem::remove_all(mDir);
  }
  // Files img_01.raw … of the drifts (each against the first file).
  void WriteSeries(const std::vector<std::pair<long, long>>& drifts) {
    for (std::size_t k = 0; k < drifts.size(); ++k)
      ASSERT_TRUE(ExportRawImage(Drifted(128, 128, drifts[k].first, drifts[k].second),
                                 mRecord.SeriesFilePath(static_cast<int>(k)), ImageDataType::kFloat32, false));
  }

  std::filesystem::path mDir;
  TIERecord mRecord;
  TMessageSinks mPreviousSinks;
  TReconstructionHooks mPreviousHost;
  std::vector<std::string> mMessages, mStatus;
  std::string mLog;
  bool mAbortOnPoll = false;
  TStopScope mUserRun;  // the test is the run the user started
  int mAlignedCount = 0;
  std::vector<std::unique_ptr<TImage>> mAligned;
  std::unique_ptr<TImageStack> mStack;
};

TEST_F(SeriesAlignmentTest, DriftedFilesAreAlignedAndTheShiftsSaved) {
  const std::vector<std::pair<long, long>> drifts{{0, 0}, {2, 1}, {3, -1}, {1, -4}, {-2, -3}};
  WriteSeries(drifts);
  mRecord.numberOfImages = 5;
  mRecord.saveImageShifts = true;
  const std::vector<TImageShift> shifts = AlignImageSeries(mRecord);
  ASSERT_EQ(shifts.size(), 5u);
  // Each is measured against its neighbour already moved onto the first: the drift of each. The
  // square compared is cut from the image (its edges do not wrap) and each neighbour was moved by
  // interpolation, so a few tenths of a pixel are allowed.
  for (std::size_t k = 1; k < 5; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(shifts[k].dx, drifts[k].first, 0.4);
    EXPECT_NEAR(shifts[k].dy, drifts[k].second, 0.4);
  }
  ASSERT_EQ(mAligned.size(), 5u);
  EXPECT_EQ(mAlignedCount, 5);
  EXPECT_EQ(mAligned[4]->mCalibrationUnit, CalibrationUnit::kAngstrom);
  EXPECT_FLOAT_EQ(mAligned[4]->mXScale, 0.2f);
  // The last image now lies on the first: far closer to it than the file it was read from.
  const auto meanDifference = [](const TImage& x, const TImage& y) {
    double sum = 0;
    for (long i = 0; i < 128 * 128; ++i) sum += std::abs(x.Pixels()[i] - y.Pixels()[i]);
    return sum / (128.0 * 128.0);
  };
  const TImage unaligned = Drifted(128, 128, -2, -3);
  EXPECT_LT(meanDifference(*mAligned[4], *mAligned[0]), 0.4 * meanDifference(unaligned, *mAligned[0]));
  const auto text = ReadFileContent(mDir / "img_ImageShifts.txt");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->substr(0, 14), "0.0000\t0.0000\n");
  EXPECT_EQ(std::count(text->begin(), text->end(), '\n'), 5);
  EXPECT_EQ(mStatus.back(), "Finished");
}

TEST_F(SeriesAlignmentTest, AMissingFileStopsTheRun) {
  WriteSeries({{0, 0}});
  mRecord.numberOfImages = 3;
  EXPECT_TRUE(AlignImageSeries(mRecord).empty());
  ASSERT_FALSE(mMessages.empty());
  EXPECT_EQ(mMessages.back(), "Canceled. Could not open file img_02.raw");
  EXPECT_EQ(mStatus.back(), "IDLE");
  EXPECT_TRUE(mAligned.empty());
  EXPECT_FALSE(CreateImageStack(mRecord));
  EXPECT_EQ(mStatus.back(), "IDLE");
  EXPECT_EQ(mStack, nullptr);
}

TEST_F(SeriesAlignmentTest, CtrlPeriodCancels) {
  WriteSeries({{0, 0}, {1, 1}});
  mRecord.numberOfImages = 2;
  mAbortOnPoll = true;
  EXPECT_TRUE(AlignImageSeries(mRecord).empty());
  EXPECT_EQ(mStatus.back(), "Canceled");
  EXPECT_FALSE(gAbort);
  EXPECT_TRUE(mAligned.empty());
}

TEST_F(SeriesAlignmentTest, StackReadsEveryFileOfTheStep) {
  mRecord.numberIncrement = 2;
  WriteSeries({{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}});  // img_01 … img_09 by the step
  mRecord.numberOfImages = 5;
  ASSERT_TRUE(CreateImageStack(mRecord));
  ASSERT_NE(mStack, nullptr);
  EXPECT_EQ(mStack->ImageCount(), 5);
  EXPECT_TRUE(std::filesystem::exists(mDir / "img_09.raw")) << mRecord.SeriesFileName(4);
}

}  // namespace
