// The Schiske filter on linear images of a weak object made by numpy
// (tools/make_tie_fixtures.py): the potential it gives back, and the check that moves a
// displaced contribution onto its neighbours.

#include "reconstruction/ShiskeFilter.h"

#include "app/UserMessages.h"
#include "image/TImage.h"
#include "image/TImageStack.h"
#include "reconstruction/ReconstructionHost.h"
#include "reconstruction/TIERecord.h"
#include "specimen/TMicroscope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace shiske_test {

const std::filesystem::path kDir = std::filesystem::path(QRVS_TEST_DATA_DIR) / "reconstruction";

TArray ReadF32(const std::string& name, long n) {
  TArray a(n, n);
  std::ifstream in(kDir / name, std::ios::binary);
  in.read(reinterpret_cast<char*>(a.mData), std::streamsize(n * n * sizeof(float)));
  EXPECT_TRUE(in.good()) << name;
  return a;
}

struct Moments {
  double correlation, spreadRatio;
};

Moments Compare(const float* a, const float* b, long count) {
  double ma = 0, mb = 0;
  for (long i = 0; i < count; ++i) ma += a[i], mb += b[i];
  ma /= double(count), mb /= double(count);
  double ab = 0, aa = 0, bb = 0;
  for (long i = 0; i < count; ++i) {
    ab += (a[i] - ma) * (b[i] - mb);
    aa += (a[i] - ma) * (a[i] - ma);
    bb += (b[i] - mb) * (b[i] - mb);
  }
  return {ab / std::sqrt(aa * bb), std::sqrt(aa / bb)};
}

class ShiskeFilterTest : public testing::Test {
protected:
  void SetUp() override {
    mPreviousSinks = InstallMessageSinks({[this](std::string_view t) { mMessages.emplace_back(t); },
                                          [this](std::string_view t) { mStatus = t; },
                                          [this](std::string_view t) { mLog += t; }, [] {}});
    TReconstructionHost host;
    host.showImage = [this](std::unique_ptr<TImage> image) { mShown.push_back(std::move(image)); };
    mPreviousHost = InstallReconstructionHost(host);
    mRecord.folderPath = kDir.string();
    mRecord.baseName = "shk_";
    mRecord.extension = ".f32";
    mRecord.firstNumber = 1;
    mRecord.fileFormat = 0;
    mRecord.imageWidth = mRecord.imageHeight = 64;
    mRecord.dataType = ImageDataType::kFloat32;
    mRecord.sampling = 0.5f;
    TMicroscope& m = mRecord.microscope;
    m.SetVoltage(300);
    m.mCs = 1.0e7f;
    m.mCs5 = 0;
    m.mFocusSpread = 30;
    m.mConvergence = 0;
    m.mInnerAperture = 0;
    m.mAperture = 1.2f;
    m.mFocus = -300;
    m.mFocusStep = 100;
    mRecord.allocateArrays(7);
    mRecord.regularizationConstant = 0.01f;
    mRecord.imagesAreSimulated = true;
  }
  void TearDown() override {
    InstallReconstructionHost(mPreviousHost);
    InstallMessageSinks(mPreviousSinks);
  }
  TMessageSinks mPreviousSinks;
  TReconstructionHost mPreviousHost;
  TIERecord mRecord;
  std::vector<std::string> mMessages;
  std::string mStatus, mLog;
  std::vector<std::unique_ptr<TImage>> mShown;
};

TEST_F(ShiskeFilterTest, InteractionConstantAt300kV) {
  EXPECT_NEAR(ShiskeInteractionConstant(float(ElectronWavelength(300))), 6.527e-4, 0.002e-4);
}

TEST_F(ShiskeFilterTest, GivesBackTheBandLimitedPotential) {
  ApplyShiskeFilters(mRecord);
  ASSERT_EQ(mShown.size(), 1u) << (mMessages.empty() ? mLog : mMessages.back());
  const TImage& result = *mShown[0];
  EXPECT_EQ(result.mName, "Reconstructed Potential");
  EXPECT_EQ(mRecord.numberOfImagesToUse, 7);
  EXPECT_EQ(mRecord.lastNumber, 7);
  const TArray truth = ReadF32("shk_potential.f32", 64);
  const Moments m = Compare(result.Pixels(), truth.mData, 64 * 64);
  EXPECT_GE(m.correlation, 0.99);
  // The contrast is 2σV, shown over 38σ.
  EXPECT_NEAR(m.spreadRatio, 2.0 / 38.0, 0.02 * 2.0 / 38.0);
  float lowest = result.Pixels()[0];
  for (long i = 0; i < 64 * 64; ++i) lowest = std::min(lowest, result.Pixels()[i]);
  EXPECT_EQ(lowest, 0.0f);
  EXPECT_EQ(mStatus, "Finished");
}

TEST_F(ShiskeFilterTest, CheckMovesADisplacedContributionAndLeavesItsNeighbours) {
  std::vector<TArray> contrasts;
  for (int k = 1; k <= 3; ++k) {
    TArray c = ReadF32("shm_" + std::to_string(k) + ".f32", 128);
    for (long i = 0; i < 128 * 128; ++i) c.mData[i] -= 1;
    contrasts.push_back(std::move(c));
  }
  TShiskeImaging imaging;
  imaging.wavelength = float(ElectronWavelength(300));
  imaging.cs = 1.0e7f;
  imaging.focusSpread = 30;
  imaging.aperture = 1.2f;
  imaging.sampling = 0.5f;
  for (const AlignmentMethod method : {AlignmentMethod::kCrossCorrelation, AlignmentMethod::kPhaseCorrelation}) {
    std::vector<TImageShift> shifts;
    mLog.clear();
    const TArray sum = ShiskeFilterSum(contrasts, {-200, 0, 200}, imaging, {true, method, 1.2f}, &shifts);
    ASSERT_EQ(shifts.size(), 3u);
    EXPECT_NEAR(shifts[1].dx, 1.5, 0.1) << int(method);
    EXPECT_NEAR(shifts[1].dy, -2.0, 0.1) << int(method);
    EXPECT_NEAR(shifts[2].dx, 0.0, 0.1) << int(method);
    EXPECT_NEAR(shifts[2].dy, 0.0, 0.1) << int(method);
    EXPECT_NE(mLog.find("Shifted Potential from Image # 3 by("), std::string::npos);
  }
}

TEST_F(ShiskeFilterTest, RefusesMissingImagesAndAZeroStep) {
  mRecord.numberIncrement = 0;
  ApplyShiskeFilters(mRecord);
  ASSERT_FALSE(mMessages.empty());
  EXPECT_EQ(mMessages.back(), "The step between the file numbers must be at least 1");

  mRecord.numberIncrement = 1;
  mRecord.baseName = "none_";
  ApplyShiskeFilters(mRecord);
  EXPECT_NE(mLog.find("Canceled. Could not open file none_1.f32\n"), std::string::npos);

  // A stack read from firstNumber on runs out of images.
  mRecord.imageStack = std::make_unique<TImageStack>();
  for (int k = 1; k <= 3; ++k) mRecord.imageStack->AddImage(std::make_unique<TImage>(ReadF32("shk_" + std::to_string(k) + ".f32", 64)));
  mRecord.firstNumber = 1;
  mRecord.lastNumber = 3;
  ApplyShiskeFilters(mRecord);
  EXPECT_NE(mLog.find("Canceled. Could not set Image # 3\n"), std::string::npos);
  EXPECT_TRUE(mShown.empty());
  EXPECT_EQ(mStatus, "IDLE");
}

}  // namespace shiske_test
