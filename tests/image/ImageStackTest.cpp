// Image stacks read from MRC files in memory and on disk, saved, and changed image by image.

#include "ImageTestSupport.h"
#include "image/TImage3D.h"
#include "image/TImageStack.h"
#include "image/TMRCFileHeader.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using image_test::MessageCapture;

const std::filesystem::path kStackMRCDir = std::filesystem::path(QRVS_TEST_DATA_DIR) / "image" / "mrc";

class ImageStackFiles : public ::testing::Test {
protected:
  void SetUp() override {
    mDir = std::filesystem::temp_directory_path() /
           ("qrvs_stack_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(mDir);
  }
  void TearDown() override { std::filesystem::remove_all(mDir); }
  std::filesystem::path Copy(const std::string& name) {
    std::filesystem::copy_file(kStackMRCDir / name, mDir / name);
    return mDir / name;
  }
  std::filesystem::path mDir;
};

std::vector<float> StackPixels(TImage* image) {
  return image == nullptr ? std::vector<float>{} : image_test::Floats(*image);
}

// The values of every image, in memory and on disk, are those of the file's volume.
TEST_F(ImageStackFiles, InMemoryAndFileBackedReadTheSameValues) {
  for (const char* name : {"stack.mrc", "mode1_be.mrc", "mode4_le.mrc", "mode3_be.mrc", "extended.mrc", "legacy.mrc"}) {
    SCOPED_TRACE(name);
    auto volume = TImage3D::ReadMRC(kStackMRCDir / name);
    ASSERT_NE(volume, nullptr);
    auto memory = TImageStack::ReadMRC(kStackMRCDir / name);
    auto disk = TImageStack::ReadMRC(kStackMRCDir / name, 0);
    ASSERT_NE(memory, nullptr);
    ASSERT_NE(disk, nullptr);
    EXPECT_FALSE(memory->mFileBacked);
    EXPECT_TRUE(disk->mFileBacked);
    EXPECT_EQ(disk->Count(), 1);
    ASSERT_EQ(memory->ImageCount(), volume->mDepth);
    ASSERT_EQ(disk->ImageCount(), volume->mDepth);
    const std::size_t section = static_cast<std::size_t>(volume->mData->SectionCount() * volume->mData->ValuesPerElement());
    TImage* reusable = disk->GetImage(0);
    for (std::int32_t k = 0; k < volume->mDepth; ++k) {
      const std::vector<float> expected(volume->mData->Section(k), volume->mData->Section(k) + section);
      EXPECT_EQ(StackPixels(memory->GetImage(k)), expected) << k;
      EXPECT_EQ(disk->GetImage(k), reusable);
      EXPECT_EQ(StackPixels(disk->GetImage(k)), expected) << k;
      EXPECT_FLOAT_EQ(memory->GetImage(k)->mXScale, volume->mXScale);
      EXPECT_FLOAT_EQ(disk->GetImage(k)->mYScale, volume->mYScale);
    }
    EXPECT_EQ(memory->GetImage(volume->mDepth), nullptr);
    EXPECT_EQ(disk->GetImage(volume->mDepth), nullptr);
    EXPECT_EQ(disk->GetImage(-1), nullptr);
    EXPECT_EQ(memory->mName, std::filesystem::path(name).stem().string());
  }
  // Positions: header, extended header, then image after image.
  auto disk = TImageStack::ReadMRC(kStackMRCDir / "extended.mrc", 0);
  ASSERT_NE(disk, nullptr);
  EXPECT_EQ(disk->mFilePositions, (std::vector<std::uint64_t>{1024 + 160, 1024 + 160 + 48}));
}

TEST_F(ImageStackFiles, ThresholdIsStrict) {
  const auto size = std::filesystem::file_size(kStackMRCDir / "stack.mrc");
  EXPECT_FALSE(TImageStack::ReadMRC(kStackMRCDir / "stack.mrc", size)->mFileBacked);
  EXPECT_TRUE(TImageStack::ReadMRC(kStackMRCDir / "stack.mrc", size - 1)->mFileBacked);
}

TEST_F(ImageStackFiles, AFileThatGoesAwayGivesNullNotOldPixels) {
  const auto path = Copy("stack.mrc");
  auto disk = TImageStack::ReadMRC(path, 0);
  ASSERT_NE(disk, nullptr);
  std::filesystem::resize_file(path, 1024 + 24 + 5);  // image 1 cut short
  MessageCapture capture;
  EXPECT_NE(disk->GetImage(0), nullptr);
  EXPECT_EQ(disk->GetImage(1), nullptr);
  std::filesystem::remove(path);
  EXPECT_EQ(disk->GetImage(0), nullptr);
  EXPECT_EQ(capture.Messages().size(), 2u);
  // Saving and per-image output stop and leave no file.
  EXPECT_FALSE(disk->Save(mDir / "copy.mrc"));
  EXPECT_FALSE(disk->floor(0.0f));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(mDir), {}), 0);
}

TEST_F(ImageStackFiles, STEMStackKeepsWavelengthAndStep) {
  auto stack = TImageStack::ReadMRC(kStackMRCDir / "stem.mrc");
  ASSERT_NE(stack, nullptr);
  EXPECT_EQ(stack->mStackKind, 8);
  EXPECT_FLOAT_EQ(stack->mAngleStep, 10.0f);  // zlen 30 over 3 images
  EXPECT_NEAR(stack->mWavelength, 0.025079, 1e-9);
  ASSERT_TRUE(stack->Save(mDir / "stem.mrc"));
  auto back = TImageStack::ReadMRC(mDir / "stem.mrc");
  ASSERT_NE(back, nullptr);
  EXPECT_FLOAT_EQ(back->mAngleStep, 10.0f);
  EXPECT_NEAR(back->mWavelength, 0.025079, 1e-6);
}

TEST_F(ImageStackFiles, SaveWritesTheWholeStackLikeMrcfile) {
  // ref_stack.mrc: 2 images 4 × 3, values 7k − 40, pixels 1.5 × 2 Å.
  TImageStack stack;
  for (int z = 0; z < 2; ++z) {
    std::vector<float> v(12);
    for (int k = 0; k < 12; ++k) v[static_cast<std::size_t>(k)] = 7.0f * static_cast<float>(12 * z + k) - 40.0f;
    auto image = std::make_unique<TImage>(image_test::RealImage(4, 3, v));
    image->mCalibrationUnit = CalibrationUnit::kAngstrom;
    image->mPhysicalWidth = 6;
    image->mPhysicalHeight = 6;
    ASSERT_TRUE(stack.AddImage(std::move(image)));
  }
  ASSERT_TRUE(stack.Save(mDir / "s.dat"));
  TMRCFileHeader ours, theirs;
  ASSERT_TRUE(ours.Read(mDir / "s.mrc"));
  ASSERT_TRUE(theirs.Read(kStackMRCDir / "ref_stack.mrc"));
  EXPECT_EQ(ours.nz, 2);
  EXPECT_EQ(ours.mz, theirs.mz);
  EXPECT_EQ(ours.ispg, theirs.ispg);
  EXPECT_FLOAT_EQ(ours.xlen, theirs.xlen);
  EXPECT_FLOAT_EQ(ours.ylen, theirs.ylen);
  EXPECT_FLOAT_EQ(ours.zlen, theirs.zlen);
  EXPECT_FLOAT_EQ(ours.dmin, theirs.dmin);
  EXPECT_FLOAT_EQ(ours.dmax, theirs.dmax);
  EXPECT_FLOAT_EQ(ours.dmean, theirs.dmean);
  EXPECT_NEAR(ours.rms, theirs.rms, 1e-4);
  EXPECT_EQ(std::filesystem::file_size(mDir / "s.mrc"), 1024u + 2 * 12 * 4);
  // An image of another size is refused.
  MessageCapture capture;
  EXPECT_FALSE(stack.AddImage(std::make_unique<TImage>(5, 3)));
  EXPECT_EQ(stack.ImageCount(), 2);
}

TEST_F(ImageStackFiles, SaveNeverWritesOntoTheFileItReads) {
  const auto path = Copy("stack.mrc");
  const auto before = std::filesystem::file_size(path);
  auto disk = TImageStack::ReadMRC(path, 0);
  MessageCapture capture;
  EXPECT_FALSE(disk->Save(path));
  EXPECT_EQ(capture.Messages().size(), 1u);
  EXPECT_EQ(std::filesystem::file_size(path), before);
  EXPECT_FALSE(disk->Save(mDir / "no" / "such.mrc"));
  EXPECT_TRUE(disk->Save(mDir / "other.mrc"));
  auto back = TImageStack::ReadMRC(mDir / "other.mrc");
  ASSERT_EQ(back->ImageCount(), 2);
  EXPECT_EQ(StackPixels(back->GetImage(1)), StackPixels(disk->GetImage(1)));
}

TEST_F(ImageStackFiles, FloorInMemoryAndIntoAnOutputFile) {
  const auto path = Copy("stack.mrc");
  auto memory = TImageStack::ReadMRC(path);
  auto disk = TImageStack::ReadMRC(path, 0);
  std::vector<std::vector<float>> expected;
  for (std::int32_t k = 0; k < 2; ++k) {
    auto v = StackPixels(disk->GetImage(k));
    for (float& x : v) x = std::max(x, 20.0f);
    expected.push_back(v);
  }
  ASSERT_TRUE(memory->floor(20.0f));
  ASSERT_TRUE(disk->floor(20.0f));
  const auto output = mDir / "stack_floor.mrc";
  EXPECT_EQ(disk->OutputFileName("floor"), output);
  auto written = TImageStack::ReadMRC(output);
  ASSERT_NE(written, nullptr);
  ASSERT_EQ(written->ImageCount(), 2);
  TMRCFileHeader h;
  ASSERT_TRUE(h.Read(output));
  EXPECT_FLOAT_EQ(h.dmin, 20.0f);
  for (std::int32_t k = 0; k < 2; ++k) {
    EXPECT_EQ(StackPixels(memory->GetImage(k)), expected[static_cast<std::size_t>(k)]);
    EXPECT_EQ(StackPixels(written->GetImage(k)), expected[static_cast<std::size_t>(k)]);
  }
  EXPECT_LT(disk->GetImage(0)->Pixels()[0], 20.0f);  // the source is unchanged
  TImageStack untitled;
  untitled.mDefaultOutputFolder = "/data";
  EXPECT_EQ(untitled.OutputFileName("floor"), std::filesystem::path("/data/ImageStack_floor.mrc"));
}

TEST_F(ImageStackFiles, StoppedOutputLeavesNoFile) {
  const auto path = Copy("stack.mrc");
  auto disk = TImageStack::ReadMRC(path, 0);
  int calls = 0;
  EXPECT_FALSE(disk->ForEachImage("stop", [&](TImage&) {
    if (++calls == 1) gAbort = true;
  }));
  gAbort = false;
  EXPECT_FALSE(std::filesystem::exists(mDir / "stack_stop.mrc"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(mDir), {}), 1);
}

TEST(ImageStack, OfAVolume) {
  TImage3D volume(3, 2, 7);
  for (long k = 0; k < volume.mData->mCount; ++k) volume.mData->mData[k] = static_cast<float>(k);
  TImageStack stack(volume);
  ASSERT_EQ(stack.ImageCount(), 7);
  EXPECT_EQ(stack.GetImage(4)->Pixels()[0], 24.0f);
}

}  // namespace
