// The transport-of-intensity phase of a known wave, recovered from its three exact Fresnel images
// (tools/make_tie_fixtures.py) read as a numbered raw series through the record.

#include "reconstruction/TIELowResolutionPhase.h"

#include "app/UserMessages.h"
#include "image/TImage.h"
#include "image/TImageStack.h"
#include "reconstruction/ReconstructionHooks.h"
#include "reconstruction/TIERecord.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace tie_test {

const std::filesystem::path kDir = std::filesystem::path(QRVS_TEST_DATA_DIR) / "reconstruction";

// Reads n × n raw floats. The exact byte count matters: a shorter file fails the check, while
// extra bytes at the end would go unnoticed.
TArray ReadF32(const std::string& name, long n = 64) {
  TArray a(n, n);
  std::ifstream in(kDir / name, std::ios::binary);
  in.read(reinterpret_cast<char*>(a.mData), std::streamsize(n * n * sizeof(float)));
  EXPECT_TRUE(in.good()) << name;
  return a;
}

// RMS of (a − mean a) − (b − mean b) relative to the RMS of b − mean b.
double RelativeRms(const TArray& a, const TArray& b) {
  // The size is taken from b, so a must have at least as many pixels. b must not be constant, or
  // the division at the end is by 0.
  const long n = b.mWidth * b.mHeight;
  double ma = 0, mb = 0;
  for (long i = 0; i < n; ++i) ma += a.mData[i], mb += b.mData[i];
  ma /= double(n), mb /= double(n);
  double e = 0, s = 0;
  for (long i = 0; i < n; ++i) {
    const double d = (a.mData[i] - ma) - (b.mData[i] - mb);
    e += d * d;
    s += (b.mData[i] - mb) * (b.mData[i] - mb);
  }
  return std::sqrt(e / s);
}

// Each test starts from a complete record for the three-image series and changes only what it
// examines. Images that a run shows are collected instead of displayed.
class TIELowResolutionPhaseTest : public testing::Test {
protected:
  void SetUp() override {
    TReconstructionHooks host;
    // The callback holds a pointer to the fixture, so TearDown has to put the previous hooks back
    // before the fixture is destroyed.
    host.showImage = [this](std::unique_ptr<TImage> image) { mShown.push_back(std::move(image)); };
    mPreviousHost = InstallReconstructionHooks(host);
    mRecord.folderPath = kDir.string();
    mRecord.baseName = "tie_";
    mRecord.extension = ".f32";
    mRecord.firstNumber = 1;
    mRecord.fileFormat = SourceFileFormat::kRaw;
    mRecord.imageWidth = mRecord.imageHeight = 64;
    mRecord.dataType = ImageDataType::kFloat32;
    mRecord.numberOfImages = 3;
    mRecord.sampling = 0.5f;
    mRecord.microscope.SetVoltage(300);
    mRecord.microscope.mFocusStep = 100;
    mRecord.imagesAreSimulated = true;
    mRecord.alignImages = false;
  }
  void TearDown() override {
    InstallReconstructionHooks(mPreviousHost);
  }
  qrvs::test_support::CapturedMessages mCaptured;
  TReconstructionHooks mPreviousHost;
  TIERecord mRecord;
  std::vector<std::unique_ptr<TImage>> mShown;
};

// Runs the whole path from the files through the record to the shown image, and checks that the
// pixel size of 0.5 Å is carried over as its scale.
TEST_F(TIELowResolutionPhaseTest, RecoversThePhaseOfAnAbsorbingWaveFromItsSeries) {
  TIEReconstructLowResolutionExitWave(mRecord);
  ASSERT_EQ(mShown.size(), 1u);
  const TImage& phase = *mShown[0];
  EXPECT_EQ(phase.mName, "Phase Image");
  EXPECT_EQ(phase.mWidth, 64);
  EXPECT_FLOAT_EQ(phase.mXScale, 0.5f);
  // Without the gradient term of the absorption the error is about 11 %.
  EXPECT_LT(RelativeRms(*phase.mData, ReadF32("tie_phase.f32")), 0.05);
  EXPECT_EQ(mCaptured.LastStatus(), "Finished");
}

TEST_F(TIELowResolutionPhaseTest, UniformAmplitudeAndEqualImages) {
  const TArray truth = ReadF32("tie_phase.f32");
  // 100 is the focus step in Å, 0.019687 the wavelength in Å at 300 kV and 0.5 the pixel size.
  // With uniform amplitude the bound can be 1 % instead of 5 %.
  const TArray flat = TIEPhaseFromIntensities(ReadF32("tie_flat_1.f32"), ReadF32("tie_flat_2.f32"),
                                              ReadF32("tie_flat_3.f32"), 100, 0.019687f, 0.5f, 0.001f);
  EXPECT_LT(RelativeRms(flat, truth), 0.01);
  const TArray same = ReadF32("tie_2.f32");
  const TArray zero = TIEPhaseFromIntensities(same, same, same, 100, 0.019687f, 0.5f, 0.001f);
  // Equal images have no change with focus, so the phase must be exactly 0, not merely small.
  for (long i = 0; i < 64 * 64; ++i) ASSERT_EQ(zero.mData[i], 0.0f);
}

TEST_F(TIELowResolutionPhaseTest, CutsToTheAreaAndReadsAStack) {
  // The area is given in fractions of the image: 0.25 to 0.75 of 64 pixels leaves 32 in each
  // direction.
  mRecord.reconstructionRect = FRect{0.25f, 0.25f, 0.75f, 0.75f};
  auto stack = std::make_unique<TImageStack>();
  for (const char* name : {"tie_1.f32", "tie_2.f32", "tie_3.f32"}) stack->AddImage(std::make_unique<TImage>(ReadF32(name)));
  mRecord.imageStack = std::move(stack);
  // No files have this name, so the run can succeed only by reading the stack.
  mRecord.baseName = "missing_";
  TIEReconstructLowResolutionExitWave(mRecord);
  ASSERT_EQ(mShown.size(), 1u);
  EXPECT_EQ(mShown[0]->mWidth, 32);
  EXPECT_EQ(mShown[0]->mHeight, 32);
  // The run uses up the stack: the record no longer holds it afterwards, and a second run would
  // need a new one.
  EXPECT_FALSE(mRecord.imageStack);
}

TEST_F(TIELowResolutionPhaseTest, RefusesShortSeriesMissingFilesAndBadSteps) {
  struct Case {
    int images;
    std::string base;
    float step;
    const char* message;
  };
  // Each row spoils one setting and keeps the others valid, so the message belongs to that setting
  // alone.
  const Case cases[] = {
      {2, "tie_", 100, "The transport of intensity needs a series of at least three images"},
      {3, "none_", 100, "Canceled. Could not open file none_1.f32"},
      {3, "tie_", 0, "The focus step, the pixel size and the wavelength must not be 0"},
  };
  for (const Case& c : cases) {
    mCaptured.messages.clear();
    // All three settings are written in every pass, so nothing from the previous case carries
    // over.
    mRecord.numberOfImages = static_cast<std::int16_t>(c.images);
    mRecord.baseName = c.base;
    mRecord.microscope.mFocusStep = c.step;
    TIEReconstructLowResolutionExitWave(mRecord);
    EXPECT_TRUE(mShown.empty());
    // Stops here if there is no message, since taking the last element of an empty list is
    // undefined.
    ASSERT_FALSE(mCaptured.messages.empty());
    EXPECT_EQ(mCaptured.messages.back(), c.message);
    // A refused run ends with IDLE, where a completed one ends with Finished.
    EXPECT_EQ(mCaptured.LastStatus(), "IDLE");
  }
}

}  // namespace tie_test
