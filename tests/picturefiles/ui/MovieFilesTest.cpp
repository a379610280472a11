// Movies: twenty rendered images of 256 × 256 pixels, 60 units (0.1 s) each, make a two-second
// .mov animation-codec track counted in 1/600 s; every decoded frame equals the image's
// rendering. A failing movie leaves no file behind.
//
// ffprobe of such a file, when the writer was made:
//   codec_name=qtrle  codec_tag_string=rle  width=256 height=256  time_base=1/600
//   duration_ts=1200 duration=2.000000 nb_frames=20

#include "picturefiles/ui/MovieFiles.h"

#include "app/UserMessages.h"
#include "tests/support/TestSupport.h"
#include "image/TImage.h"
#include "fileformats/ui/ImageFileHooks.h"
#include "image/TImageStack.h"
#include "image/ImageDisplayHooks.h"
#include "image/ui/ImageWindowHooks.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/RecordedPicture.h"
#include "tests/support/DecodedMovie.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// The frame the writer makes of an image: its picture through its colours on white.
std::vector<std::uint8_t> ExpectedFrame(TImage& image, int side, int frameWidth = 0, int frameHeight = 0) {
  if (!image.mOffscreen) image.CreateGWorld(true, false);
  const TIndexedPicture& picture = *image.mOffscreen;
  const platform::ColorTable& colours = image.DisplayColors();
  const int fw = frameWidth > 0 ? frameWidth : side, fh = frameHeight > 0 ? frameHeight : side;
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(fw * fh * 3), 255);
  for (int y = 0; y < std::min(fh, picture.mHeight); ++y)
    for (int x = 0; x < std::min(fw, picture.mWidth); ++x) {
      const std::uint8_t index = picture.At(x, y);
      const platform::RGBColor c = index < colours.size() ? colours[index] : platform::RGBColor{};
      std::uint8_t* p = rgb.data() + 3 * (y * fw + x);
      p[0] = static_cast<std::uint8_t>(c.red >> 8);
      p[1] = static_cast<std::uint8_t>(c.green >> 8);
      p[2] = static_cast<std::uint8_t>(c.blue >> 8);
    }
  return rgb;
}

class MovieFilesTest : public ::testing::Test {
protected:
  void SetUp() override {
    InstallImageWindowHooks();
    mDir = std::filesystem::temp_directory_path() / ("qrvs_movies_" + std::to_string(::getpid()));
    std::filesystem::create_directories(mDir);
  }
  void TearDown() override {
    // QRVS_KEEP_MOVIES keeps the files for ffprobe.
    if (std::getenv("QRVS_KEEP_MOVIES") == nullptr) std::filesystem::remove_all(mDir);
  }
  qrvs::test_support::CapturedMessages mCaptured;
  std::filesystem::path mDir;
};

TEST_F(MovieFilesTest, TwentyImagesMakeATwoSecondAnimationTrack) {
  constexpr int kSide = 256;
  MyMovieRecord movie;
  SetMovieFile(mDir / "ramp.mov", &movie);
  movie.frameRect = platform::MakeRect(0, 0, kSide, kSide);
  movie.frameDuration = 60;
  ASSERT_TRUE(OpenVideoTracks(&movie)) << mCaptured.AllMessages();
  std::vector<std::vector<std::uint8_t>> expected;
  for (int k = 0; k < 20; ++k) {
    // Images smaller than the frame on the last few: the rest of the frame stays white.
    const int side = k < 17 ? kSide : 200;
    std::vector<float> values(static_cast<std::size_t>(side * side));
    for (int i = 0; i < side * side; ++i) values[static_cast<std::size_t>(i)] = static_cast<float>((i % side) * (k + 1) % 97);
    TImage image(side, side, values.data());
    ASSERT_TRUE(AddImageToMovie(&movie, &image)) << mCaptured.AllMessages();
    expected.push_back(ExpectedFrame(image, kSide));
  }
  ASSERT_TRUE(CloseVideoTracks(&movie));
  ASSERT_TRUE(CloseMovie(&movie)) << mCaptured.AllMessages();

  const DecodedMovie decoded = DecodeMovie(mDir / "ramp.mov");
  EXPECT_EQ(decoded.codec, "qtrle");
  EXPECT_EQ(decoded.timeBase.num, 1);
  EXPECT_EQ(decoded.timeBase.den, 600);
  EXPECT_EQ(decoded.duration, 1200);  // 2.000 s
  ASSERT_EQ(decoded.frames.size(), 20u);
  for (std::size_t k = 0; k < 20; ++k) EXPECT_TRUE(decoded.frames[k] == expected[k]) << "frame " << k;
}

TEST_F(MovieFilesTest, AFailedMovieLeavesNoFile) {
  MyMovieRecord movie;
  SetMovieFile(mDir / "no" / "such" / "folder.mov", &movie);
  movie.frameRect = platform::MakeRect(0, 0, 16, 16);
  EXPECT_FALSE(OpenVideoTracks(&movie));
  EXPECT_NE(mCaptured.AllMessages().find("could not be written"), std::string::npos);

  SetMovieFile(mDir / "cut.mov", &movie);
  ASSERT_TRUE(OpenVideoTracks(&movie));
  EXPECT_FALSE(AddImageToMovie(&movie, nullptr));
  EXPECT_FALSE(std::filesystem::exists(mDir / "cut.mov"));
}

TEST_F(MovieFilesTest, StackMovieHasOneFramePerImage) {
  TImageStack stack;
  for (int k = 0; k < 5; ++k) {
    std::vector<float> values(64 * 32, static_cast<float>(k));
    values[static_cast<std::size_t>(k)] = 100.0f;
    ASSERT_TRUE(stack.AddImage(std::make_unique<TImage>(64, 32, values.data())));
  }
  ASSERT_TRUE(WriteImageStackMovie(stack, mDir / "stack.mov", 120)) << mCaptured.AllMessages();
  const DecodedMovie decoded = DecodeMovie(mDir / "stack.mov");
  ASSERT_EQ(decoded.frames.size(), 5u);
  EXPECT_EQ(decoded.duration, 600);
  EXPECT_TRUE(decoded.frames[3] == ExpectedFrame(*stack.GetImage(3), 0, 64, 32));
}

// The stack's "Save as movie" goes through the writer the image-file services install: 0.1 s a
// frame is 60 units of the 600 a second.
TEST_F(MovieFilesTest, StackSavesAsMovieThroughTheInstalledWriter) {
  TImageStack stack;
  for (int k = 0; k < 3; ++k) {
    std::vector<float> values(32 * 16, static_cast<float>(k));
    ASSERT_TRUE(stack.AddImage(std::make_unique<TImage>(32, 16, values.data())));
  }
  const TImageDisplayHooks before = ImageDisplayHooks();
  InstallImageFileHooks();
  ASSERT_TRUE(stack.SaveAsMovie(mDir / "menu.mov", 0.1f)) << mCaptured.AllMessages();
  const DecodedMovie decoded = DecodeMovie(mDir / "menu.mov");
  EXPECT_EQ(decoded.frames.size(), 3u);
  EXPECT_EQ(decoded.duration, 180);
  InstallImageDisplayHooks(before);
  mCaptured.messages.clear();
  EXPECT_FALSE(stack.SaveAsMovie(mDir / "none.mov", 0.1f));
  EXPECT_NE(mCaptured.AllMessages().find("no movie writer"), std::string::npos) << mCaptured.AllMessages();
}

// A recorded picture fills the frame: drawn at half the frame's size, a red square over its left
// half comes out over the left half of the frame, scaled, the rest white.
TEST_F(MovieFilesTest, PictureFramesAreDrawnIntoTheWholeFrame) {
  platform::TOffscreenWorld canvas(platform::MakeRect(0, 0, 16, 16), 32);
  platform::OpenPicture(canvas.Port(), platform::MakeRect(0, 0, 16, 16));
  canvas.Port().ForeColor({0xFFFF, 0, 0});
  canvas.Port().PaintRect(platform::MakeRect(0, 0, 8, 16));
  const auto picture = platform::ClosePicture(canvas.Port());
  ASSERT_NE(picture, nullptr);

  MyMovieRecord movie;
  SetMovieFile(mDir / "picture.mov", &movie);
  movie.frameRect = platform::MakeRect(0, 0, 32, 32);
  ASSERT_TRUE(OpenVideoTracks(&movie)) << mCaptured.AllMessages();
  ASSERT_TRUE(AddPictToMovie(&movie, *picture)) << mCaptured.AllMessages();
  ASSERT_TRUE(CloseVideoTracks(&movie));
  ASSERT_TRUE(CloseMovie(&movie)) << mCaptured.AllMessages();
  const DecodedMovie decoded = DecodeMovie(mDir / "picture.mov");
  ASSERT_EQ(decoded.frames.size(), 1u);
  const std::vector<std::uint8_t>& rgb = decoded.frames[0];
  ASSERT_EQ(rgb.size(), 32u * 32u * 3u);
  for (int y : {0, 31})
    for (int x : {0, 15, 16, 31}) {
      const std::uint8_t* p = rgb.data() + 3 * (y * 32 + x);
      const bool red = x < 16;
      EXPECT_EQ(p[0], 255) << x << "," << y;
      EXPECT_EQ(p[1], red ? 0 : 255) << x << "," << y;
      EXPECT_EQ(p[2], red ? 0 : 255) << x << "," << y;
    }
}

}  // namespace
