// Image stacks read from MRC files in memory and on disk, saved, and changed image by image.

#include "ImageTestSupport.h"
#include "app/TObjectInfo.h"
#include "image/TImage3D.h"
#include "image/TImageStack.h"
#include "image/TKernel.h"
#include "image/TMRCFileHeader.h"
#include "image/TStackImage.h"
#include "numeric/TArray3D.h"
#include "app/StopRequests.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using image_test::MessageCapture;

// Folder of the MRC sample files, with its root handed in as a macro. Tests that cut, delete or
// overwrite a sample work on one made by Copy, so this folder is only read and the tests can run
// in any order.
const std::filesystem::path kStackMRCDir = std::filesystem::path(QRVS_TEST_DATA_DIR) / "image" / "mrc";

// Gives each test a folder of its own. Several tests count the entries in it to prove that nothing
// was left behind, so it has to start empty and hold only what the test itself puts there.
class ImageStackFiles : public ::testing::Test {
protected:
  void SetUp() override {
    // Process id and test name together keep apart test programs that run at the same time and
    // tests within one program.
    mDir = std::filesystem::temp_directory_path() /
           ("qrvs_stack_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(mDir);
  }
  // googletest calls this also when a failed ASSERT has left the test body early, so output files
  // of a broken run go away too.
  void TearDown() override { std::filesystem::remove_all(mDir); }
  // copy_file throws when the target exists, so a sample can be copied only once per test. The
  // returned path lies in mDir, which is also where a file-backed stack puts the results of its
  // operations.
  std::filesystem::path Copy(const std::string& name) {
    std::filesystem::copy_file(kStackMRCDir / name, mDir / name);
    return mDir / name;
  }
  std::filesystem::path mDir;
};

// Copies the pixels out, which matters for a file-backed stack: its next GetImage overwrites the
// same image. A null image gives an empty vector, so a failed read shows up as a mismatch and not
// as a crash.
std::vector<float> StackPixels(TImage* image) {
  return image == nullptr ? std::vector<float>{} : image_test::Floats(*image);
}

// The values of every image, in memory and on disk, are those of the file's volume.
TEST_F(ImageStackFiles, InMemoryAndFileBackedReadTheSameValues) {
  // The samples mix value types, byte orders and header forms, and each one goes through both ways
  // of reading. The volume reader supplies the expected values.
  for (const char* name : {"stack.mrc", "mode1_be.mrc", "mode4_le.mrc", "mode3_be.mrc", "extended.mrc", "legacy.mrc"}) {
    SCOPED_TRACE(name);
    auto volume = TImage3D::ReadMRC(kStackMRCDir / name);
    ASSERT_NE(volume, nullptr);
    auto memory = TImageStack::ReadMRC(kStackMRCDir / name);
    // The second argument is the file size up to which a stack is loaded whole. With 0 a file of
    // any length stays on disk, while the default keeps these small samples in memory.
    auto disk = TImageStack::ReadMRC(kStackMRCDir / name, 0);
    ASSERT_NE(memory, nullptr);
    ASSERT_NE(disk, nullptr);
    EXPECT_FALSE(memory->mFileBacked);
    EXPECT_TRUE(disk->mFileBacked);
    // Count is the number of image objects held, here the one reusable image; ImageCount is the
    // number of images in the file. Code that walks a stack has to go by ImageCount.
    EXPECT_EQ(disk->Count(), 1);
    ASSERT_EQ(memory->ImageCount(), volume->mDepth);
    ASSERT_EQ(disk->ImageCount(), volume->mDepth);
    // Number of floats in one image. A complex element counts as two values, so for complex files
    // both parts of each pixel are compared.
    const std::size_t section = static_cast<std::size_t>(volume->mData->SectionCount() * volume->mData->ValuesPerElement());
    // Kept to show that later calls hand out this same object. A pointer from a file-backed stack
    // therefore stays valid, but its pixels are those of the latest image asked for.
    TImage* reusable = disk->GetImage(0);
    for (std::int32_t k = 0; k < volume->mDepth; ++k) {
      const std::vector<float> expected(volume->mData->Section(k), volume->mData->Section(k) + section);
      EXPECT_EQ(StackPixels(memory->GetImage(k)), expected) << k;
      EXPECT_EQ(disk->GetImage(k), reusable);
      EXPECT_EQ(StackPixels(disk->GetImage(k)), expected) << k;
      EXPECT_FLOAT_EQ(memory->GetImage(k)->mXScale, volume->mXScale);
      EXPECT_FLOAT_EQ(disk->GetImage(k)->mYScale, volume->mYScale);
    }
    // The depth itself is the first index past the end. Both kinds of stack answer an index out of
    // range with null, so callers have to test the pointer.
    EXPECT_EQ(memory->GetImage(volume->mDepth), nullptr);
    EXPECT_EQ(disk->GetImage(volume->mDepth), nullptr);
    EXPECT_EQ(disk->GetImage(-1), nullptr);
    EXPECT_EQ(memory->mName, std::filesystem::path(name).stem().string());
  }
  // Positions: header, extended header, then image after image.
  auto disk = TImageStack::ReadMRC(kStackMRCDir / "extended.mrc", 0);
  // The list checked next holds the byte offset of each image: the header takes 1024 bytes and the
  // extended header 160, so image 0 starts at 1184. That image is 48 bytes long, which puts image
  // 1 at 1232.
  ASSERT_NE(disk, nullptr);
  EXPECT_EQ(disk->mFilePositions, (std::vector<std::uint64_t>{1024 + 160, 1024 + 160 + 48}));
}

TEST_F(ImageStackFiles, TheReusableImageTakesTheFileSizeBackAfterAChange) {
  auto disk = TImageStack::ReadMRC(kStackMRCDir / "stack.mrc", 0);
  ASSERT_NE(disk, nullptr);
  // Taken before the change below, as the values that image 1 must still give afterwards.
  const auto image1 = StackPixels(disk->GetImage(1));
  disk->GetImage(0)->Repeat(3, 3);  // the shown image changed in place
  TImage* again = disk->GetImage(1);
  ASSERT_NE(again, nullptr);
  // Repeat made the reusable image larger than an image of the file. GetImage has to bring it back
  // to the file's width of 4 before it fills it, or the pixels would land in rows of the wrong
  // length.
  EXPECT_EQ(again->mData->mWidth, 4);
  EXPECT_EQ(StackPixels(again), image1);
}

// Only a file larger than the limit stays on disk. One of exactly the limit is loaded, and
// lowering the limit by a single byte turns the same file into a file-backed stack.
TEST_F(ImageStackFiles, ThresholdIsStrict) {
  const auto size = std::filesystem::file_size(kStackMRCDir / "stack.mrc");
  EXPECT_FALSE(TImageStack::ReadMRC(kStackMRCDir / "stack.mrc", size)->mFileBacked);
  EXPECT_TRUE(TImageStack::ReadMRC(kStackMRCDir / "stack.mrc", size - 1)->mFileBacked);
}

TEST_F(ImageStackFiles, AFileThatGoesAwayGivesNullNotOldPixels) {
  const auto path = Copy("stack.mrc");
  auto disk = TImageStack::ReadMRC(path, 0);
  ASSERT_NE(disk, nullptr);
  // What remains is the header, the 24 bytes of image 0 and 5 bytes of image 1. Image 0 can still
  // be read in full and image 1 cannot, although the stack was opened when both were there.
  std::filesystem::resize_file(path, 1024 + 24 + 5);  // image 1 cut short
  MessageCapture capture;
  EXPECT_NE(disk->GetImage(0), nullptr);
  EXPECT_EQ(disk->GetImage(1), nullptr);
  std::filesystem::remove(path);
  // Image 0 was read without trouble a moment ago and its pixels may still be in the reusable
  // image. Null is the right answer all the same, since the caller could not tell old pixels from
  // fresh ones.
  EXPECT_EQ(disk->GetImage(0), nullptr);
  // One message for the cut image and one for the deleted file; the good read in between adds
  // none. The count is taken before Save and floor run, so that it covers just these reads.
  EXPECT_EQ(capture.Messages().size(), 2u);
  // Saving and per-image output stop and leave no file.
  EXPECT_FALSE(disk->Save(mDir / "copy.mrc"));
  EXPECT_FALSE(disk->floor(0.0f));
  // The source was deleted above, so an empty folder means that neither Save nor floor left a
  // partly written file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(mDir), {}), 0);
}

TEST_F(ImageStackFiles, STEMStackKeepsWavelengthAndStep) {
  auto stack = TImageStack::ReadMRC(kStackMRCDir / "stem.mrc");
  ASSERT_NE(stack, nullptr);
  EXPECT_EQ(stack->mStackKind, 8);
  // The step is the header's length in z divided by the number of images: 30 / 3 = 10.
  EXPECT_FLOAT_EQ(stack->mAngleStep, 10.0f);  // zlen 30 over 3 images
  EXPECT_NEAR(stack->mWavelength, 0.025079, 1e-9);
  // Step and wavelength have to survive a round trip: the file written here is read by a new
  // stack, which can know them only from that file.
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
    // Numbers run on from image to image: image 0 holds -40 to 37 and image 1 holds 44 to 121.
    // Minimum, maximum and mean of the header therefore come out right only if both images are
    // counted.
    for (int k = 0; k < 12; ++k) v[static_cast<std::size_t>(k)] = 7.0f * static_cast<float>(12 * z + k) - 40.0f;
    auto image = std::make_unique<TImage>(image_test::RealImage(4, 3, v));
    image->mCalibrationUnit = CalibrationUnit::kAngstrom;
    // The extent is the size of the whole image, not of one pixel: 6 Å over 4 columns gives 1.5 Å,
    // and 6 Å over 3 rows gives 2 Å.
    image->SetExtent(6, 6);
    ASSERT_TRUE(stack.AddImage(std::move(image)));
  }
  // Save replaces the extension, so the result is found below as s.mrc although s.dat was asked
  // for.
  ASSERT_TRUE(stack.Save(mDir / "s.dat"));
  TMRCFileHeader ours, theirs;
  ASSERT_EQ(ours.Load(mDir / "s.mrc"), "");
  ASSERT_EQ(theirs.Load(kStackMRCDir / "ref_stack.mrc"), "");
  EXPECT_EQ(ours.nz, 2);
  EXPECT_EQ(ours.mz, theirs.mz);
  EXPECT_EQ(ours.ispg, theirs.ispg);
  EXPECT_FLOAT_EQ(ours.xlen, theirs.xlen);
  EXPECT_FLOAT_EQ(ours.ylen, theirs.ylen);
  EXPECT_FLOAT_EQ(ours.zlen, theirs.zlen);
  EXPECT_FLOAT_EQ(ours.dmin, theirs.dmin);
  EXPECT_FLOAT_EQ(ours.dmax, theirs.dmax);
  EXPECT_FLOAT_EQ(ours.dmean, theirs.dmean);
  // The spread is compared with a fixed tolerance, as two ways of summing floats differ in the
  // last digits.
  EXPECT_NEAR(ours.rms, theirs.rms, 1e-4);
  // The header plus 2 images of 12 four-byte floats: 1024 + 96 = 1120 bytes, with no extended
  // header and no padding.
  EXPECT_EQ(std::filesystem::file_size(mDir / "s.mrc"), 1024u + 2 * 12 * 4);
  // An image of another size is refused.
  MessageCapture capture;
  // The images already held fix the size at 4 × 3. A refused image leaves the count as it was, so
  // the result of AddImage has to be looked at.
  EXPECT_FALSE(stack.AddImage(std::make_unique<TImage>(5, 3)));
  EXPECT_EQ(stack.ImageCount(), 2);
}

// Plain images become stack images of the stack that holds their pixels, name, file and
// calibration; stack images are taken as they are. Stepping, copying and saving see them all.
TEST_F(ImageStackFiles, AddedImagesBecomeStackImagesOfTheStack) {
  auto stack = std::make_unique<TImageStack>();
  for (int z = 0; z < 2; ++z) {
    // Each value is the pixel's index plus 100 times the image's number, so one pixel tells both
    // which image it came from and where it lay. The checks on Pixels()[5] and Pixels()[11] rest
    // on this.
    auto plain = std::make_unique<TImage>(image_test::ImageOf(4, 3, [z](long x, long y) {
      return static_cast<float>(x + 4 * y + 100 * z);
    }));
    plain->SetFilePath("/data/series.tif");
    plain->mName = "plain " + std::to_string(z);
    plain->mHasFile = true;
    plain->mModified = false;
    plain->mCalibrationUnit = CalibrationUnit::kAngstrom;
    plain->mXScale = 0.5f;
    plain->mYScale = 0.25f;
    plain->mContrast = 2.5f;
    // The buffer's address is noted before the move, since plain is null afterwards. Finding the
    // same address in the stack shows that the pixels were taken over.
    const float* pixels = plain->mData->mData;
    ASSERT_TRUE(stack->AddImage(std::move(plain)));
    EXPECT_EQ(stack->GetImage(z)->mData->mData, pixels);  // moved in, not copied
  }
  // The cast picks the constructor that takes a stack. A bare nullptr would fit the one that takes
  // a rectangle just as well, and the call would be ambiguous.
  auto own = std::make_unique<TStackImage>(
      image_test::ImageOf(4, 3, [](long x, long y) { return static_cast<float>(x + 4 * y + 200); }),
      static_cast<TImageStack*>(nullptr));
  // Taken before ownership moves, to check that a stack image goes in as the very same object,
  // where a plain image is replaced by a new one.
  TStackImage* added = own.get();
  ASSERT_TRUE(stack->AddImage(std::move(own)));
  EXPECT_EQ(stack->GetImage(2), added);

  for (std::int32_t z = 0; z < 3; ++z) {
    SCOPED_TRACE(z);
    auto* image = dynamic_cast<TStackImage*>(stack->GetImage(z));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetObjectType(), TStackImage::kStackImageType);
    EXPECT_EQ(image->Stack(), stack.get());
    ASSERT_NE(image->mInfo, nullptr);
    // The text is the same for all three images because it tells the stack's current position, not
    // the image's own index. The position is still 0 here and is written counting from 1.
    EXPECT_EQ(image->mInfo->mInfoText, "ImageStack Position 1");
    EXPECT_EQ(image->Pixels()[5], static_cast<float>(5 + 100 * z));
  }
  const TImage& first = *stack->GetImage(1);
  // The second plain image is looked at, so state that is carried over for the first image alone
  // would not pass.
  EXPECT_EQ(first.mName, "plain 1");
  EXPECT_EQ(first.mFilePath, "/data/series.tif");
  EXPECT_TRUE(first.mHasFile);
  EXPECT_FALSE(first.mModified);
  EXPECT_EQ(first.mCalibrationUnit, CalibrationUnit::kAngstrom);
  EXPECT_EQ(first.mXScale, 0.5f);
  EXPECT_EQ(first.mYScale, 0.25f);
  EXPECT_EQ(first.mContrast, 2.5f);

  // Stepping: the images describe their place in the stack.
  ASSERT_TRUE(stack->SetCurrentPosition(2));
  // Asking rfind to search at 0 only makes this a test for the start of the text. Image 0 reports
  // position 3 since the stack stands at index 2, yet the name that follows is its own.
  EXPECT_EQ(stack->GetImage(0)->GetObjectInfoText().rfind("ImageStack Position 3: \nplain 0", 0), 0u);
  EXPECT_NE(stack->GetImage(0)->GetObjectInfoText().find("Depth=3"), std::string::npos);

  // A copy holds stack images of its own, which outlive the original (ASan checks nothing dangles).
  auto copy = TImageStack::CopyOf(*stack);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->ImageCount(), 3);
  // The original goes before the copy is read, so pixels or a back pointer still shared with it
  // would show up in the loop below.
  stack.reset();
  for (std::int32_t z = 0; z < 3; ++z) {
    auto* image = dynamic_cast<TStackImage*>(copy->GetImage(z));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Stack(), copy.get());
    EXPECT_EQ(image->Pixels()[11], static_cast<float>(11 + 100 * z));
  }
  EXPECT_EQ(copy->GetImage(0)->mName, "plain 0");

  // Saved and read back: the same values and pixel size (0.5 × 0.25 Å).
  ASSERT_TRUE(copy->Save(mDir / "added.mrc"));
  auto back = TImageStack::ReadMRC(mDir / "added.mrc");
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->ImageCount(), 3);
  // The reference values come from the copy, whose own pixels were checked above, as the original
  // stack no longer exists.
  for (std::int32_t z = 0; z < 3; ++z) EXPECT_EQ(StackPixels(back->GetImage(z)), StackPixels(copy->GetImage(z)));
  EXPECT_NE(dynamic_cast<TStackImage*>(back->GetImage(0)), nullptr);
  EXPECT_FLOAT_EQ(back->GetImage(0)->mXScale, 0.5f);
  EXPECT_FLOAT_EQ(back->GetImage(0)->mYScale, 0.25f);
  // On disk, the one reusable image is a stack image of its stack too.
  auto disk = TImageStack::ReadMRC(mDir / "added.mrc", 0);
  ASSERT_NE(disk, nullptr);
  // Image 1 is asked for rather than image 0, so that the first pixel, 100, also proves that the
  // right image was read into the reusable object.
  auto* reusable = dynamic_cast<TStackImage*>(disk->GetImage(1));
  ASSERT_NE(reusable, nullptr);
  EXPECT_EQ(reusable->Stack(), disk.get());
  EXPECT_EQ(reusable->Pixels()[0], 100.0f);
}

TEST_F(ImageStackFiles, SaveNeverWritesOntoTheFileItReads) {
  const auto path = Copy("stack.mrc");
  const auto before = std::filesystem::file_size(path);
  auto disk = TImageStack::ReadMRC(path, 0);
  MessageCapture capture;
  // A file-backed stack fetches its pixels while it saves, so writing to its own source would
  // destroy images not yet read. The refusal has to come before the file is opened for writing,
  // hence the check of the size.
  EXPECT_FALSE(disk->Save(path));
  EXPECT_EQ(capture.Messages().size(), 1u);
  EXPECT_EQ(std::filesystem::file_size(path), before);
  // Save does not create missing folders; it reports failure.
  EXPECT_FALSE(disk->Save(mDir / "no" / "such.mrc"));
  EXPECT_TRUE(disk->Save(mDir / "other.mrc"));
  auto back = TImageStack::ReadMRC(mDir / "other.mrc");
  ASSERT_EQ(back->ImageCount(), 2);
  // Here source and target differ and the images pass one by one through the reusable image. The
  // second one is compared, which would be wrong if the first had been written twice.
  EXPECT_EQ(StackPixels(back->GetImage(1)), StackPixels(disk->GetImage(1)));
}

TEST_F(ImageStackFiles, FloorInMemoryAndIntoAnOutputFile) {
  const auto path = Copy("stack.mrc");
  auto memory = TImageStack::ReadMRC(path);
  auto disk = TImageStack::ReadMRC(path, 0);
  std::vector<std::vector<float>> expected;
  for (std::int32_t k = 0; k < 2; ++k) {
    auto v = StackPixels(disk->GetImage(k));
    // Here floor means a lower limit and not rounding down: values below 20 become 20 and the
    // others stay as they are.
    for (float& x : v) x = std::max(x, 20.0f);
    expected.push_back(v);
  }
  // Makes image 0 the current one. The loop above left the reusable image at image 1, and the
  // state to be restored after the operation is recorded from here.
  disk->GetImage(0);
  const std::vector<float> current = StackPixels(disk->mCurrentImage);
  // In memory the operation changes the images themselves. On disk it leaves the source alone and
  // writes the results to a new file, passing each image through the reusable one.
  ASSERT_TRUE(memory->floor(20.0f));
  ASSERT_TRUE(disk->floor(20.0f));
  // The reusable image holds the current image again, as read from the file.
  EXPECT_EQ(StackPixels(disk->mCurrentImage), current);
  const auto output = mDir / "stack_floor.mrc";
  // The result lies beside the source and is named by its stem, an underscore and the operation:
  // stack.mrc gives stack_floor.mrc.
  EXPECT_EQ(disk->OutputFileName("floor"), output);
  auto written = TImageStack::ReadMRC(output);
  ASSERT_NE(written, nullptr);
  ASSERT_EQ(written->ImageCount(), 2);
  TMRCFileHeader h;
  ASSERT_EQ(h.Load(output), "");
  // The minimum in the header has to describe the changed values, not those of the source, whose
  // first pixel is below 20.
  EXPECT_FLOAT_EQ(h.dmin, 20.0f);
  for (std::int32_t k = 0; k < 2; ++k) {
    EXPECT_EQ(StackPixels(memory->GetImage(k)), expected[static_cast<std::size_t>(k)]);
    EXPECT_EQ(StackPixels(written->GetImage(k)), expected[static_cast<std::size_t>(k)]);
  }
  EXPECT_LT(disk->GetImage(0)->Pixels()[0], 20.0f);  // the source is unchanged
  TImageStack untitled;
  // Without a file there is no folder or stem to build on, so the default folder and the word
  // ImageStack take their place.
  untitled.mDefaultOutputFolder = "/data";
  EXPECT_EQ(untitled.OutputFileName("floor"), std::filesystem::path("/data/ImageStack_floor.mrc"));
}

TEST_F(ImageStackFiles, StoppedOutputLeavesNoFile) {
  const auto path = Copy("stack.mrc");
  auto disk = TImageStack::ReadMRC(path, 0);
  int calls = 0;
  TStopScope run;
  EXPECT_FALSE(disk->ForEachImage("stop", [&](TImage&) {
    // The request comes while the first of two images is being worked on, so the run ends with its
    // output incomplete. ForEachImage then returns false and removes that output.
    if (++calls == 1) RequestStop();
  }));
  EXPECT_FALSE(std::filesystem::exists(mDir / "stack_stop.mrc"));
  // The one entry left is the copied source.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(mDir), {}), 1);
}

TEST(ImageStack, OfAVolume) {
  // Images are the z sections of the volume: each has 3 × 2 = 6 values, so with values equal to
  // their index image 4 starts at 24. The depth differs from width and height, which shows up
  // swapped axes.
  TImage3D volume(3, 2, 7);
  for (long k = 0; k < volume.mData->mCount; ++k) volume.mData->mData[k] = static_cast<float>(k);
  TImageStack stack(volume);
  ASSERT_EQ(stack.ImageCount(), 7);
  EXPECT_EQ(stack.GetImage(4)->Pixels()[0], 24.0f);
}


// Every per-image operation: in memory each image equals the operation on a copy of it; on disk
// the output file holds the same values.
struct StackOperationCase {
  // Used in failure messages and also, but for two cases, as the suffix of the output file.
  // Renaming a case therefore breaks the search for its file.
  const char* name;
  // Runs the operation on a whole stack. The second argument receives a new stack from operations
  // that make one, which in this table is binImage alone; the others leave it null.
  std::function<void(TImageStack&, std::unique_ptr<TImageStack>&)> onStack;
  // Does the same work on one image and so defines the expected result. It has to use the same
  // parameters as onStack.
  std::function<void(TImage&)> onImage;
};

const TKernel& StackTestKernel() {
  static const TKernel kernel = [] {
    TKernel k(3, 3);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) k.weights[r][c] = static_cast<float>(1 + r + 2 * c) / 10.0f;
    return k;
  }();
  return kernel;
}

// The image side works on the image or directly on its array. Operations that return a new image
// are assigned back, and when they return null the image stays as it was, so the stack has to
// leave its image unchanged in that case too. Some pairs differ in form: log1 is matched by adding
// 1 and taking the logarithm, exp1 by the exponential minus 1, and SetMeanIsZero by setting a flag
// without touching pixels.
const std::vector<StackOperationCase>& StackOperationCases() {
  // Built once, on the first call. The test walks the table twice, for real and for complex
  // images, so each case has to cope with both kinds.
  static const std::vector<StackOperationCase> cases = {
      {"Oversample", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.Oversample(2); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; i.Oversample(2); }},
      {"WienerFilter", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.WienerFilter(0.5f); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; i.wienerFilter(0.5f); }},
      {"Smooth", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.Smooth(); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; i.Smooth(); }},
      {"Sharpen", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.Sharpen(); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; i.Sharpen(); }},
      {"Laplacian", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.Laplacian(); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; i.Laplacian(); }},
      {"Sobel", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.Sobel(); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; i.Sobel(); }},
      {"Inverse", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.Inverse(); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; i.Inverse(); }},
      {"Invert", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.Invert(); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; i.Invert(); }},
      {"round", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.round(); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; i.round(); }},
      {"trunc", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.trunc(); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; i.trunc(); }},
      {"factorial", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.factorial(); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; i.factorial(); }},
      {"PadToPowersOf2", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.PadToPowersOf2(); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; i.PadToPowersOf2(); }},
      {"ZeroMean", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.ZeroMean(nullptr); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; i.ZeroMean(nullptr); }},
      {"SetMeanIsZero", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.SetMeanIsZero(true); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; i.mZeroMean = true; }},
      {"FlipHorizontal", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.FlipHorizontal(); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; i.FlipHorizontal(); }},
      {"FlipVertical", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.FlipVertical(); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; i.FlipVertical(); }},
      {"RotateLeft", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.RotateLeft(); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; i.RotateLeft(); }},
      {"RotateRight", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.RotateRight(); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; i.RotateRight(); }},
      {"Scale", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.Scale(1.5f, 0.5f); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; i.Scale(1.5f, 0.5f); }},
      {"Repeat", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.Repeat(2, 3); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; i.Repeat(2, 3); }},
      {"RotateClockWise", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.RotateClockWise(30.0f); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; i.RotateClockWise(30.0f); }},
      {"Convolute", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.Convolute(StackTestKernel()); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; i *= StackTestKernel(); }},
      {"Mask", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.Mask(ImageMaskType::kCircularMask, 3, 1); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; i.Mask(ImageMaskType::kCircularMask, 3, 1); }},
      {"BesselJ", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.BesselJ(1, 0.5f, 3.0f); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; i.BesselJ(1, 0.5f, 3.0f); }},
      {"BesselY", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.BesselY(0, 0.5f, 3.0f); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; i.BesselY(0, 0.5f, 3.0f); }},
      {"PadWithConstant", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.PadWithConstant(10, 12, PaddingOption::kPadTopLeft, 2.0f, 0.0f); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; i.PadWithConstant(10, 12, PaddingOption::kPadTopLeft, 2.0f, 0.0f); }},
      {"ApplyAnnularMask", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.ApplyAnnularMask(1, 3, 1, true, false); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; i.ApplyAnnularMask(1, 3, 1, true, false); }},
      {"AnnularLowPassFilter", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.AnnularLowPassFilter(2.0f, 1); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; i.AnnularLowPassFilter(2.0f, 1); }},
      {"AnnularHighPassFilter", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.AnnularHighPassFilter(2.0f, 1, true); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; i.AnnularHighPassFilter(2.0f, 1, true); }},
      {"AnnularLowHighPassFilter", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.AnnularLowHighPassFilter(1.0f, 3.0f, false); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; i.AnnularLowHighPassFilter(1.0f, 3.0f, false); }},
      {"GaussianLowPassFilter", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.GaussianLowPassFilter(2.0f); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; i.GaussianLowPassFilter(2.0f); }},
      {"GaussianHighPassFilter", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.GaussianHighPassFilter(2.0f, true); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; i.GaussianHighPassFilter(2.0f, true); }},
      {"RemoveCCDDefects", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.RemoveCCDDefects(2.0f); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; i.RemoveCCDDefects(2.0f); }},
      {"ThresholdFilter", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.ThresholdFilter(0.5f); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; if (auto r = i.ThresholdFilter(0.5f)) i = *r; }},
      {"BackgroundSubtractFilter", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.BackgroundSubtractFilter(0.5f); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; if (auto r = i.BackgroundSubtractFilter(0.5f)) i = *r; }},
      {"PowerSpectrum", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.PowerSpectrum(); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; if (auto r = i.PowerSpectrum()) i = *r; }},
      {"ComplexConjugate", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.ComplexConjugate(); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; a.ComplexConjugate(); }},
      {"polar", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.polar(); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; a.polar(); }},
      {"rect", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.rect(); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; a.rect(); }},
      {"log_polar", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.log_polar(); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; a.log_polar(); }},
      {"log_rect", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.log_rect(); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; a.log_rect(); }},
      {"Modulus", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.Modulus(); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; a.Modulus(false); }},
      {"Intensity", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.Intensity(); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; a.Intensity(false); }},
      {"norm", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.norm(); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; a.Intensity(false); }},
      {"Phase", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.Phase(); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; a.Phase(false); }},
      {"atan2", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.atan2(); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; a.atan2(); }},
      {"Real", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.Real(true); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; a.RealPart(true); }},
      {"Imaginary", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.Imaginary(false); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; a.ImaginaryPart(false); }},
      {"MakeReal", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.MakeReal(); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; a.MakeReal(); }},
      {"MakeComplex", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.MakeComplex(); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; a.MakeComplex(); }},
      {"log", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.log(); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; a.log(); }},
      {"log10", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.log10(); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; a.log10(); }},
      {"log2", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.log2(); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; a.log2(); }},
      {"log1", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.log1(); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; a += 1.0f; a.log(); }},
      {"exp", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.exp(); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; a.exp(); }},
      {"exp1", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.exp1(); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; a.exp(); a -= 1.0f; }},
      {"pow2", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.pow2(); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; a.pow2(); }},
      {"pow10", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.pow10(); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; a.pow10(); }},
      {"pow", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.pow(1.5f); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; a.pow(1.5f); }},
      {"sq", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.sq(); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; a.sq(); }},
      {"sqrt", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.sqrt(); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; a.sqrt(); }},
      {"abs", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.abs(); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; a.abs(); }},
      {"sin", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.sin(); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; a.sin(); }},
      {"cos", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.cos(); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; a.cos(); }},
      {"tan", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.tan(); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; a.tan(); }},
      {"asin", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.asin(); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; a.asin(); }},
      {"acos", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.acos(); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; a.acos(); }},
      {"atan", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.atan(); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; a.atan(); }},
      {"sinh", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.sinh(); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; a.sinh(); }},
      {"cosh", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.cosh(); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; a.cosh(); }},
      {"tanh", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.tanh(); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; a.tanh(); }},
      {"asinh", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.asinh(); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; a.asinh(); }},
      {"acosh", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.acosh(); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; a.acosh(); }},
      {"atanh", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.atanh(); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; a.atanh(); }},
      {"clip", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.clip(0.2f, 0.6f); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; a.clip(0.2f, 0.6f); }},
      {"ceiling", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.ceiling(0.5f); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; a.ceiling(0.5f); }},
      {"FFT", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.FFT(); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; if (auto r = i.FourierTransform()) i = *r; }},
      {"IFFT", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.IFFT(true); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; i.mInverseIsReal = false; if (auto r = i.InverseFourierTransform()) i = *r; }},
      {"binImage", [](TImageStack& s, std::unique_ptr<TImageStack>& binned) { (void)binned; s.binImage(2, &binned); },
       [](TImage& i) { [[maybe_unused]] TArray& a = *i.mData; if (auto r = i.bin(2)) i = *r; }},
  };
  return cases;
}

// Exact comparison, since both sides should come from the same arithmetic. NaN counts as equal to
// NaN, which == alone would deny: functions such as acosh have no real result for values below 1.
bool SameFloats(const std::vector<float>& a, const std::vector<float>& b) {
  // Also keeps the loop from reading past the end of b when an operation gave the wrong size.
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k)
    if (!(a[k] == b[k] || (std::isnan(a[k]) && std::isnan(b[k])))) return false;
  return true;
}

// Three 8 × 8 images with values in (0.1, 0.9), or complex ones.
std::unique_ptr<TImageStack> OperationStack(bool complex) {
  auto stack = std::make_unique<TImageStack>();
  for (int z = 0; z < 3; ++z) {
    // A complex image needs two floats per pixel: 8 × 8 × 2 = 128.
    std::vector<float> v(complex ? 128 : 64);
    // Multiplying by 37 modulo 101 scatters the values, so neighbours differ and flips, shifts or
    // filters show. For image 0, k = 3 gives 111 % 101 = 10 and a value of about 0.179. The offset
    // of 11 per image keeps the three images different.
    for (std::size_t k = 0; k < v.size(); ++k)
      v[k] = 0.1f + 0.8f * static_cast<float>((k * 37 + static_cast<std::size_t>(z) * 11) % 101) / 101.0f;
    // The vector ends with each round of the loop while the image lives on, so this relies on the
    // image holding a copy of the data.
    auto image = std::make_unique<TImage>(8, 8, v.data(), 90.0f,
                                          complex ? ImageDataType::kComplex32 : ImageDataType::kFloat32);
    stack->AddImage(std::move(image));
  }
  return stack;
}

TEST_F(ImageStackFiles, EveryPerImageOperationInMemoryAndOnDisk) {
  // Guards the table against lost rows: whoever adds or removes a case has to change this number
  // as well.
  ASSERT_EQ(StackOperationCases().size(), 79u);
  for (const bool complex : {false, true}) {
    const auto source = OperationStack(complex);
    const auto path = mDir / (complex ? "c.mrc" : "r.mrc");
    // The file is written once for each kind of data and serves as source for all cases, which
    // works because on-disk operations do not change their source.
    ASSERT_TRUE(source->Save(path));
    for (const StackOperationCase& c : StackOperationCases()) {
      SCOPED_TRACE(std::string(c.name) + (complex ? " complex" : " real"));
      // Collects what the operations report, since not every one suits both real and complex data.
      // What counts here is that stack and single image end up the same, so the messages are not
      // checked.
      MessageCapture capture;
      // The expected images: the operation on copies.
      std::vector<std::vector<float>> expected;
      // Recorded for each image because operations such as Oversample, Repeat and bin change the
      // size.
      std::vector<std::pair<long, long>> sizes;
      for (std::int32_t k = 0; k < 3; ++k) {
        // The source stack has to stay unchanged, as it gives the starting images for all later
        // cases.
        TImage copy(*source->GetImage(k));
        c.onImage(copy);
        expected.push_back(image_test::Floats(copy));
        sizes.emplace_back(copy.mData->mWidth, copy.mData->mHeight);
      }
      // A new stack for each case, because in memory the operation overwrites the images.
      // OperationStack yields the same values each time, so it matches the source.
      auto memory = OperationStack(complex);
      std::unique_ptr<TImageStack> binned;
      c.onStack(*memory, binned);
      // The result is the new stack if the operation made one, otherwise the stack that was
      // changed in place.
      TImageStack& result = binned ? *binned : *memory;
      ASSERT_EQ(result.ImageCount(), 3);
      for (std::int32_t k = 0; k < 3; ++k)
        EXPECT_TRUE(SameFloats(image_test::Floats(*result.GetImage(k)), expected[static_cast<std::size_t>(k)])) << k;

      auto disk = TImageStack::ReadMRC(path, 0);
      ASSERT_NE(disk, nullptr);
      std::unique_ptr<TImageStack> none;
      c.onStack(*disk, none);
      // On disk even binImage hands back no stack; its result goes to the output file like that of
      // the others.
      EXPECT_EQ(none, nullptr);
      // The output file is named by the operation; two keep the names of their image members.
      const std::string suffix = std::string(c.name) == "WienerFilter"    ? "wienerFilter"
                                 : std::string(c.name) == "SetMeanIsZero" ? "mMeanIsZero"
                                                                          : c.name;
      const auto output = mDir / ((complex ? "c_" : "r_") + suffix + ".mrc");
      auto written = TImageStack::ReadMRC(output);
      ASSERT_NE(written, nullptr) << output;
      ASSERT_EQ(written->ImageCount(), 3);
      TMRCFileHeader header;
      ASSERT_EQ(header.Load(output), "");
      // One float per pixel means mode 2, real, and two mean mode 4, complex. An 8 × 8 result with
      // 64 floats is real and one with 128 is complex. The result decides and not the input, since
      // an operation may turn one kind into the other.
      EXPECT_EQ(header.mode, expected[0].size() == static_cast<std::size_t>(sizes[0].first * sizes[0].second) ? 2 : 4);
      for (std::int32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(written->GetImage(k)->mData->mWidth, sizes[static_cast<std::size_t>(k)].first);
        EXPECT_TRUE(SameFloats(image_test::Floats(*written->GetImage(k)), expected[static_cast<std::size_t>(k)])) << k;
      }
      // Keeps the folder from filling up over all cases; only the two source files stay.
      std::filesystem::remove(output);
    }
  }
}

}  // namespace

namespace {

// Images of 20 × 4 pixels whose value is column + 100 × image.
std::unique_ptr<TImageStack> ColumnStack(int count) {
  auto stack = std::make_unique<TImageStack>();
  for (int z = 0; z < count; ++z)
    stack->AddImage(std::make_unique<TImage>(
        image_test::ImageOf(20, 4, [z](long x, long) { return static_cast<float>(x + 100 * z); })));
  return stack;
}

TEST(ImageStack, ExtractTakesTheBoxEitherWayRound) {
  auto stack = ColumnStack(10);
  // The arguments are left, top, right, bottom, first image, last image and name. Columns and
  // images are given in reverse here and have to be put in order. The right edge is not included,
  // giving 10 - 5 = 5 columns, but the last image is: 2 to 7 makes 6.
  auto part = stack->Extract(10, 0, 5, 3, 7, 2, "part");
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->mName, "part");
  ASSERT_EQ(part->ImageCount(), 6);  // images 2 to 7
  TImage* first = part->GetImage(0);
  EXPECT_EQ(first->mData->mWidth, 5);  // columns 5 to 9
  EXPECT_EQ(first->mData->mHeight, 4);  // bottom at the last row takes the edge
  // Column 5 of image 2 has the value 5 + 200, so this one number confirms both the left edge and
  // the first image.
  EXPECT_EQ(first->Pixels()[0], 205.0f);
  EXPECT_EQ(first->Pixels()[4], 209.0f);
  // The last column and a last image beyond the stack reach the edges.
  auto edges = stack->Extract(15, 0, 19, 3, 8, 50, "e");
  // Images 8 and 9 remain once the last index, 50, is cut back to the stack's end. The box 15 to
  // 19 would be 4 columns wide, but 19 is the last column and is taken in, which makes 5.
  ASSERT_EQ(edges->ImageCount(), 2);
  EXPECT_EQ(edges->GetImage(1)->mData->mWidth, 5);
  MessageCapture capture;
  // Equal edges inside the image leave nothing to extract. The edge rule does not help here, as
  // column 4 and row 2 in the next call are not the last ones.
  EXPECT_EQ(stack->Extract(4, 0, 4, 3, 0, 1, "x"), nullptr);
  EXPECT_EQ(stack->Extract(0, 2, 5, 2, 0, 1, "x"), nullptr);
  EXPECT_EQ(capture.Messages(),
            (std::vector<std::string>{"Width must be greater than zero", "Height must be greater than zero"}));
}

TEST(ImageStack, AverageOfTheImages) {
  TImageStack stack;
  // The mean is (1 + 2 + 3 + 6) / 4 = 3. The values are uneven on purpose: their median would be
  // 2.5.
  for (float v : {1.0f, 2.0f, 3.0f, 6.0f})
    stack.AddImage(std::make_unique<TImage>(image_test::ImageOf(3, 2, [v](long, long) { return v; })));
  stack.mName = "s";
  auto average = stack.Average();
  ASSERT_NE(average, nullptr);
  EXPECT_EQ(average->mName, "Average Image From s");
  for (float v : image_test::Floats(*average)) EXPECT_FLOAT_EQ(v, 3.0f);
  EXPECT_EQ(stack.GetImage(0)->Pixels()[0], 1.0f);  // the stack is unchanged
}

// ---- Copies of stacks and of stack images ------------------------------------------------------

TEST(StackImage, ConstructorsMakeFreeStandingCopies) {
  auto stack = ColumnStack(3);
  // Index 2 is the source of the "Position 3" expected below from each image that is tied to this
  // stack.
  stack->mCurrentPosition = 2;
  TImage source = image_test::ImageOf(6, 4, [](long x, long y) { return static_cast<float>(x + 10 * y); });
  source.mXScale = 0.5f;
  // The order is top, left, bottom, right, with bottom and right not included. The cut is thus 3
  // wide and 2 high and begins with pixel (2, 1), whose value is 2 + 10 = 12.
  numeric::Rect rect{1, 2, 3, 5};  // rows 1-2, columns 2-4
  // The values need a signed type wider than 8 bits: -3 would be lost in an unsigned one and 300
  // in a single byte.
  const std::int16_t counts[] = {-3, 7, 300, 9};
  TArray array(6, 4, kRealArray, source.Pixels());

  TStackImage ofImage(source, stack.get());
  TStackImage cut(source, &rect);
  numeric::Rect rect2 = rect;
  TStackImage ofArray(array, &rect2);
  TStackImage converted(stack.get(), 2, 2, counts, ImageDataType::kSigned16);
  TStackImage loose(2, 2, counts, ImageDataType::kSigned16);
  TStackImage empty(stack.get(), 3, 1, ImageDataType::kComplex32);

  // The image is held by reference. Held by value, each row would make yet another copy, and the
  // checks would look at that instead of the object built above.
  struct Case {
    const char* what;
    const TStackImage& image;
    const TImageStack* stack;
    const char* info;
    long width, height;
    float first;
  };
  // The info text depends on how an image was made. Those tied to the stack give its position;
  // copies of a rectangle have no stack and give position 1; one made from bare data without a
  // stack says just StackImage.
  const Case cases[] = {
      {"copy in a stack", ofImage, stack.get(), "ImageStack Position 3", 6, 4, 0.0f},
      {"rectangle of an image", cut, nullptr, "ImageStack Position 1", 3, 2, 12.0f},
      {"rectangle of an array", ofArray, nullptr, "ImageStack Position 1", 3, 2, 12.0f},
      {"data in a stack", converted, stack.get(), "ImageStack Position 3", 2, 2, -3.0f},
      {"data alone", loose, nullptr, "StackImage", 2, 2, -3.0f},
      {"zeros in a stack", empty, stack.get(), "ImageStack Position 3", 3, 1, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.image.GetObjectType(), TStackImage::kStackImageType);
    EXPECT_EQ(c.image.Stack(), c.stack);
    ASSERT_NE(c.image.mInfo, nullptr);
    EXPECT_EQ(c.image.mInfo->mInfoText, c.info);
    EXPECT_EQ(c.image.mData->mWidth, c.width);
    EXPECT_EQ(c.image.mData->mHeight, c.height);
    EXPECT_FALSE(c.image.mData->mBorrowed);
    EXPECT_EQ(c.image.Pixels()[0], c.first);
  }
  EXPECT_EQ(image_test::Floats(converted), (std::vector<float>{-3, 7, 300, 9}));
  EXPECT_TRUE(empty.mIsComplex);
  EXPECT_EQ(ofImage.mXScale, 0.5f);
  EXPECT_EQ(image_test::Floats(cut), (std::vector<float>{12, 13, 14, 22, 23, 24}));
  // Changing the original afterwards leaves the copies as they were.
  source.Pixels()[8] = -1.0f;  // pixel (2, 1)
  array.mData[8] = -1.0f;
  EXPECT_EQ(ofImage.Pixels()[8], 12.0f);
  EXPECT_EQ(cut.Pixels()[0], 12.0f);
  EXPECT_EQ(ofArray.Pixels()[0], 12.0f);
  // Without a stack the image describes itself as a plain image does.
  EXPECT_EQ(loose.GetObjectInfoText().rfind("Image: ", 0), 0u);
  EXPECT_NE(ofImage.GetObjectInfoText().find("Depth=3"), std::string::npos);
}

TEST(StackImage, ACopyOfTheViewOwnsItsPixelsAndOutlivesTheStack) {
  auto stack = ColumnStack(3);
  // A view shows the stack's current image, so image 1 is what gets copied below: its column 3 has
  // the value 103.
  stack->mCurrentPosition = 1;
  // Made from a stack alone, a stack image is a view: it borrows the pixels of the current image
  // and owns none.
  auto view = std::make_unique<TStackImage>(stack.get());
  ASSERT_TRUE(view->IsStackView());
  ASSERT_TRUE(view->mData->mBorrowed);
  // Copying from a view gives an ordinary image with its own pixels, even though the same stack is
  // passed along.
  auto copy = std::make_unique<TStackImage>(*view, stack.get());
  EXPECT_FALSE(copy->IsStackView());
  EXPECT_FALSE(copy->mData->mBorrowed);
  EXPECT_EQ(copy->Pixels()[3], 103.0f);
  copy->Pixels()[3] = -5.0f;
  // Checked in both directions: a change to the copy does not reach the stack, and the next lines
  // show that a change to the stack does not reach the copy.
  EXPECT_EQ(stack->GetImage(1)->Pixels()[3], 103.0f);
  stack->GetImage(1)->Pixels()[4] = -6.0f;
  EXPECT_EQ(copy->Pixels()[4], 104.0f);
  // A stack that goes first leaves its images without a stack (ASan checks nothing dangles).
  view.reset();
  stack.reset();
  // The stack does not own this copy but knows of it, and clears its back pointer on destruction.
  // The info text then falls back to that of a plain image.
  EXPECT_EQ(copy->Stack(), nullptr);
  EXPECT_EQ(copy->GetObjectInfoText().rfind("Image: ", 0), 0u);
  // An image added to a stack belongs to it; one destroyed first leaves the stack.
  auto other = ColumnStack(1);
  auto loose = std::make_unique<TStackImage>(*other->GetImage(0), static_cast<TImageStack*>(nullptr));
  // Noted before the move; the object was made without a stack, and adding it is what sets its
  // stack.
  TStackImage* added = loose.get();
  ASSERT_TRUE(other->AddImage(std::move(loose)));
  EXPECT_EQ(added->Stack(), other.get());
  { TStackImage transient(*other->GetImage(0), other.get()); }
  // The transient image is gone by now. Had it not signed off from the stack, the stack would
  // reach for a dead object here.
  other.reset();
}

TEST(StackImage, AssignmentTakesPixelsAndDisplayStateNotIdentity) {
  TStackImage target(2, 2, nullptr, ImageDataType::kFloat32);
  target.mName = "target";
  target.SetFilePath("/data/target.tif");
  target.mHasFile = true;
  target.mModified = false;
  target.mSurveyMode = SurveyMode::kEntireImage;
  auto stack = ColumnStack(2);
  // Tied to a stack on purpose, so that the check for a null stack on the target proves that this
  // tie is not passed on by assignment.
  TStackImage source(image_test::ImageOf(5, 3, [](long x, long y) { return static_cast<float>(x * y); }), stack.get());
  source.mName = "source";
  source.mXScale = 0.25f;
  source.mContrast = 3.0f;
  source.mLogDisplay = true;
  source.mGamma = 60.0f;

  // Pixels, size, scale and display settings come from the source, while name, path, stack and
  // survey mode stay. The target counts as modified and without a file afterwards, since its
  // pixels are no longer those stored under its path.
  target = source;
  EXPECT_EQ(target.GetObjectType(), TStackImage::kStackImageType);
  EXPECT_EQ(target.mData->mWidth, 5);
  EXPECT_EQ(target.mWidth, 5);
  EXPECT_EQ(target.mHeight, 3);
  EXPECT_EQ(image_test::Floats(target), image_test::Floats(source));
  EXPECT_EQ(target.mXScale, 0.25f);
  EXPECT_EQ(target.mContrast, 3.0f);
  EXPECT_TRUE(target.mLogDisplay);
  EXPECT_EQ(target.mGamma, 60.0f);
  EXPECT_EQ(target.mName, "target");
  EXPECT_EQ(target.mFilePath, "/data/target.tif");
  EXPECT_FALSE(target.mHasFile);
  EXPECT_TRUE(target.mModified);
  EXPECT_EQ(target.Stack(), nullptr);
  EXPECT_EQ(target.mSurveyMode, SurveyMode::kEntireImage);
  // The pixels are a copy: changing the source later changes nothing here.
  source.Pixels()[14] = -1.0f;
  EXPECT_EQ(target.Pixels()[14], 8.0f);
  // Assigning an image to itself changes nothing.
  const std::vector<float> before = image_test::Floats(target);
  // Going through a reference keeps compilers from warning about a plain self-assignment. The case
  // matters because an assignment that frees its old buffer first would lose the pixels it is
  // about to copy.
  auto& self = target;
  target = self;
  EXPECT_EQ(image_test::Floats(target), before);
  EXPECT_EQ(target.mWidth, 5);
}

TEST(StackImage, AssignmentToTheViewWritesTheShownImageOnlyWhenItFits) {
  auto stack = ColumnStack(2);
  TStackImage view(stack.get());
  TStackImage fits(image_test::ImageOf(20, 4, [](long, long) { return 7.0f; }), stack.get());
  // A view owns no pixels, so assigning to it writes into the image it shows, here image 0. It can
  // do so only at the same size, 20 × 4, and goes on borrowing afterwards.
  view = fits;
  EXPECT_EQ(stack->GetImage(0)->Pixels()[5], 7.0f);
  EXPECT_TRUE(view.mData->mBorrowed);
  TStackImage wrong(image_test::ImageOf(3, 3, [](long, long) { return 1.0f; }), stack.get());
  MessageCapture capture;
  // A 3 × 3 image does not fit the borrowed buffer. The assignment is refused with one message,
  // and both the view's size and the stack's pixels stay as they were.
  view = wrong;
  EXPECT_EQ(capture.Messages().size(), 1u);
  EXPECT_EQ(view.mWidth, 20);
  EXPECT_EQ(stack->GetImage(0)->Pixels()[5], 7.0f);
}

TEST(ImageStack, CopiesOfStacksInMemory) {
  auto stack = ColumnStack(10);
  stack->mName = "columns";
  stack->mAngleStep = 5.0f;
  auto copy = TImageStack::CopyOf(*stack);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->ImageCount(), 10);
  EXPECT_EQ(copy->mName, "columns");
  EXPECT_EQ(copy->mAngleStep, 5.0f);
  EXPECT_NE(copy->GetImage(3), stack->GetImage(3));
  // Written to the original after the copy was made, so a shared buffer would show -1 where the
  // copy must still have 300.
  stack->GetImage(3)->Pixels()[0] = -1.0f;
  EXPECT_EQ(copy->GetImage(3)->Pixels()[0], 300.0f);

  // Top, left, bottom, right: all 4 rows and columns 5 to 9. Image 2 of the cut therefore begins
  // with 205.
  numeric::Rect columns{0, 5, 4, 10};
  auto cut = TImageStack::CopyOf(*stack, &columns);
  ASSERT_EQ(cut->ImageCount(), 10);
  EXPECT_EQ(cut->mName, "");
  EXPECT_EQ(cut->GetImage(2)->mData->mWidth, 5);
  EXPECT_EQ(cut->GetImage(2)->Pixels()[0], 205.0f);
}

TEST_F(ImageStackFiles, ACopyOfAFileBackedStackReadsTheFileAndNeverWritesOntoIt) {
  const auto path = Copy("stack.mrc");
  const auto before = std::filesystem::file_size(path);
  auto disk = TImageStack::ReadMRC(path, 0);
  const std::vector<float> image1 = StackPixels(disk->GetImage(1));
  auto copy = TImageStack::CopyOf(*disk);
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->mFileBacked);
  EXPECT_EQ(copy->ImageCount(), 2);
  EXPECT_NE(copy->GetImage(1), disk->GetImage(1));  // a reusable image of its own
  EXPECT_EQ(StackPixels(copy->GetImage(1)), image1);
  // Changing the original's reusable image does not reach the copy's.
  disk->GetImage(1)->Pixels()[0] = -99.0f;
  EXPECT_EQ(StackPixels(copy->GetImage(1)), image1);

  // Neither the copy, nor the original after the copy, nor another stack writes onto the file.
  MessageCapture capture;
  // Loaded whole, so this stack does not need the file any more. It is still not allowed to write
  // onto it while another stack reads it.
  auto memory = TImageStack::ReadMRC(path);
  // With the original gone the copy is the only reader left, and that must be enough to protect
  // the file. A mark removed along with the first stack would let the saves below through.
  disk.reset();
  EXPECT_FALSE(copy->Save(path));
  EXPECT_FALSE(memory->Save(path));
  EXPECT_EQ(capture.Messages().size(), 2u);
  EXPECT_EQ(std::filesystem::file_size(path), before);
  // The last reader goes, and with it the protection, so the save that follows may replace the
  // file.
  copy.reset();
  EXPECT_TRUE(memory->Save(path));  // no stack reads it any more

  // Assigning the file's stack to one in memory makes copies of all of its images.
  auto reread = TImageStack::ReadMRC(path, 0);
  auto assigned = ColumnStack(4);
  *assigned = *reread;
  // Unlike CopyOf, which gives another file-backed stack, assignment loads the images. The 4 old
  // images of another size are replaced, not added to.
  EXPECT_FALSE(assigned->mFileBacked);
  ASSERT_EQ(assigned->ImageCount(), 2);
  EXPECT_EQ(StackPixels(assigned->GetImage(1)), image1);
  EXPECT_NE(assigned->GetImage(0), reread->GetImage(0));
}

TEST(ImageStack, CopyAndAssignmentOfAShownStack) {
  auto shown = ColumnStack(3);
  shown->mName = "shown";
  // From here on shown has a view on its image 0, which each of the assignments below has to keep
  // valid.
  TStackImage view(shown.get());
  // A copy sees the display state changed on the view.
  view.mContrast = 2.5f;
  // The contrast was set on the view alone, so the copy has to take over the view's display state
  // and not just what the stack's image holds. The temporary stack lives until the whole check has
  // been evaluated.
  EXPECT_EQ(TImageStack::CopyOf(*shown)->GetImage(0)->mContrast, 2.5f);
  auto other = ColumnStack(2);
  other->GetImage(0)->Pixels()[0] = 42.0f;
  *shown = *shown;
  // Assigned to itself, the stack must not clear its images before it has copied them; count and
  // name are unchanged.
  EXPECT_EQ(shown->ImageCount(), 3);
  EXPECT_EQ(shown->mName, "shown");
  *shown = *other;
  EXPECT_EQ(shown->ImageCount(), 2);
  EXPECT_EQ(shown->mName, "");
  // The old image 0, whose pixels the view had borrowed, has been replaced. The view must now
  // point to the new image, and 42 is found only there.
  EXPECT_EQ(view.Pixels()[0], 42.0f);  // the view shows the new image 0
  // Changed in the stack that was assigned from, to show that shown and its view work on copies.
  other->GetImage(0)->Pixels()[0] = 1.0f;
  EXPECT_EQ(view.Pixels()[0], 42.0f);
  // Emptied, the view keeps a copy of what it showed instead of pixels that are gone.
  TImageStack none;
  *shown = none;
  // With no image left there is nothing to borrow, so the view has to take its copy before the
  // pixels are freed.
  EXPECT_EQ(shown->ImageCount(), 0);
  EXPECT_EQ(view.Pixels()[0], 42.0f);
}

}  // namespace
