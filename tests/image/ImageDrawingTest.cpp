/*
 * Exercises how an image is placed, shown in a window and driven by mouse and keys, without a real
 * window system. The display tests swap the global display hooks for ones that record what the
 * image asks for and answer with a scripted menu choice, mouse path and modifier keys. Those
 * answers are read during the call under test, so they must be set before it. An image handed to
 * the window hook belongs to the capture from then on, so it must come from the heap. The geometry
 * tests need no hooks and compare rectangles worked out by hand.
 */
#include "ImageTestSupport.h"

#include "app/TObjectWindow.h"
#include "image/ImageDisplayHooks.h"
#include "platform/EventRecords.h"

#include <stdexcept>

using namespace image_test;

namespace {

// A window that only holds the images given to it.
class TFakeWindow : public TObjectWindow {
public:
  platform::Rect PortBounds() const override { return {}; }
  void ObjectRenamed(TObject&, std::string_view) override {}
  void DetachAndClose(TObject&) override {}
  void ObjectDestroyed(TObject&) override {}
};

// Records what the image asks of the window layer.
class DisplayCapture {
public:
  // The hooks keep a pointer to this object, so it has to stay at the same address for as long as
  // they are installed.
  DisplayCapture() {
    TImageDisplayHooks sinks;
    sinks.openWindow = [this](TImage& image, ImageDisplayMode mode, const std::string& title) {
      mOpened.push_back({mode, title});
      // Taking ownership here means that the caller must have let go of the image; otherwise it
      // would be deleted twice.
      mImages.emplace_back(&image);  // the window owns the image it shows
      // The cast fixes the lambda's return type as the base class pointer that the hook hands
      // back.
      return static_cast<TObjectWindow*>(&mWindow);
    };
    sinks.popUpMenu = [this](const std::string&, const std::string& menu, int checked, platform::Point) {
      mMenu = menu;
      mChecked = checked;
      // Stands for the item the user picks; the checked item is recorded separately.
      return mChoice;
    };
    sinks.modifiers = [this] { return mKeys; };
    // Plays the whole scripted path at once and returns, which stands for the release of the mouse
    // button. With an empty path the callback never runs.
    sinks.trackMouse = [this](TObjectWindow*, const std::function<void(platform::Point, const platform::TModifiers&)>& f) {
      for (platform::Point p : mPath) f(p, mKeys);
    };
    // Installing returns the hooks that were active before, and the destructor puts them back so
    // that later tests do not call into a dead object.
    mPrevious = InstallImageDisplayHooks(std::move(sinks));
  }
  ~DisplayCapture() { InstallImageDisplayHooks(mPrevious); }

  TFakeWindow mWindow;
  std::vector<std::pair<ImageDisplayMode, std::string>> mOpened;
  // Keeps the shown images alive until the capture goes, so tests may hold references into it.
  std::vector<std::unique_ptr<TImage>> mImages;
  std::string mMenu;
  int mChecked = 0;
  int mChoice = 0;
  platform::TModifiers mKeys;
  std::vector<platform::Point> mPath;

private:
  TImageDisplayHooks mPrevious;
};

// A line trace stand-in: a plain object that remembers its shifts.
class TTrace : public TObject {
public:
  void Shift(int dh, int dv) override { mMoves.push_back({dh, dv}); }
  std::vector<platform::Point> mMoves;
};

}  // namespace

TEST(ImageDrawing, AspectKeepingTargetIsCentred) {
  // The scale is the smaller of 100/200 and 100/100, so the image becomes 100 × 50 and the 50
  // spare rows are split into 25 above and 25 below. Without aspect keeping the target is filled.
  EXPECT_EQ(AspectTargetRect(200, 100, platform::MakeRect(0, 0, 100, 100), true),
            platform::MakeRect(0, 25, 100, 75));
  EXPECT_EQ(AspectTargetRect(200, 100, platform::MakeRect(0, 0, 100, 100), false),
            platform::MakeRect(0, 0, 100, 100));
}

TEST(ImageDrawing, OneRowProfileSpansTheDestinationHeight) {
  TImage row = ImageOf(4, 1, [](long x, long) { return float(x); });
  row.SetMeanAndStandardDeviation();
  const auto points = ProfilePoints(row, 31);
  // Rows run downwards: the minimum 0 lies on the last row, 30, the maximum 3 on row 0, and each
  // unit is worth 10 rows.
  const std::vector<platform::Point> expected{{0, 30}, {1, 20}, {2, 10}, {3, 0}};
  EXPECT_EQ(points, expected);
  // A flat row lies on the bottom line instead of dividing by a zero range.
  TImage flat = ImageOf(3, 1, [](long, long) { return 2.0f; });
  flat.SetMeanAndStandardDeviation();
  for (const platform::Point& p : ProfilePoints(flat, 10)) EXPECT_EQ(p.v, 9);
}

TEST(ImageDisplay, OpensTheWindowOfItsKindWithATitleBeforeTheLastDot) {
  DisplayCapture capture;
  auto image = std::make_unique<TImage>(ImageOf(8, 4, [](long x, long) { return float(x); }));
  image->SetName("lattice.tif");
  // The release passes ownership through Display to the window hook, where mImages takes it.
  image.release()->Display(nullptr, nullptr);
  ASSERT_EQ(capture.mOpened.size(), 1u);
  EXPECT_EQ(capture.mOpened[0].first, ImageDisplayMode::kImageDisplay);
  EXPECT_EQ(capture.mOpened[0].second, "lattice");
  EXPECT_TRUE(capture.mImages[0]->HasPicture());
  EXPECT_TRUE(capture.mImages[0]->mModified);

  // Kinds 2 and 3 do not reach the window hook, so the count stays at 1. That is also why these
  // images can live on the stack.
  for (int kind : {2, 3}) {
    TImage other = ImageOf(4, 4, [](long, long) { return 1.0f; });
    other.SetDisplayType(static_cast<ImageDisplayMode>(kind));
    other.Display(nullptr, nullptr);
  }
  EXPECT_EQ(capture.mOpened.size(), 1u);
}

TEST(ImageDisplay, ZeroSizedImageThrowsItsMessage) {
  DisplayCapture capture;
  TImage image(0L, 64L);
  image.SetName("empty.dm3");
  try {
    image.Display(nullptr, nullptr);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    // The message uses the name cut before its last dot, as the window title does, and gives width
    // before height.
    EXPECT_STREQ(e.what(), "The image 'empty' of dimensions (0,64) cannot be displayed");
  }
}

TEST(ImageMouse, HandlesLieOnTheCornersOfASelectedImage) {
  TImage image(100, 50);
  image.SetObjectRect(platform::MakeRect(10, 10, 110, 60));
  // The point is right on a corner, but handles answer only while the image is selected.
  EXPECT_FALSE(image.InHandles({10, 10}));
  image.Select(true);
  EXPECT_TRUE(image.InHandles({10, 10}));
  // Two pixels inward along either axis is already off the top-left handle, while two pixels in
  // from the bottom-right corner (110, 60) still hits that one.
  EXPECT_FALSE(image.InHandles({12, 10}));
  EXPECT_FALSE(image.InHandles({10, 12}));
  EXPECT_TRUE(image.InHandles({108, 58}));
}

TEST(ImageMouse, MagnificationScalesAboutTheCentre) {
  TImage image(100, 50);
  image.SetObjectRect(platform::MakeRect(0, 0, 100, 50));
  image.ChangeMagnification(2);
  // The centre (50, 25) stays put while the half sizes grow from 50 and 25 to 100 and 50.
  EXPECT_EQ(image.mObjectRect, platform::MakeRect(-50, -25, 150, 75));
  EXPECT_FLOAT_EQ(image.mMagnification, 2.0f);

  TImage big(512, 512);
  big.SetObjectRect(platform::MakeRect(100, 100, 356, 356));
  // The glass doubles the 256-pixel square about its own centre (228, 228), not about the click.
  // Its 512 screen pixels then match the 512 image pixels, hence magnification 1.
  EXPECT_TRUE(big.DoMouseDown({200, 200}, kMagnifyingGlassTool, true));
  EXPECT_EQ(big.mObjectRect, platform::MakeRect(-28, -28, 484, 484));
  EXPECT_FLOAT_EQ(big.mMagnification, 1.0f);
}

TEST(ImageMouse, CornerDragKeepsThePixelAspect) {
  DisplayCapture capture;
  TImage image(200, 100);
  image.SetObjectRect(platform::MakeRect(0, 0, 200, 100));
  image.Select(true);
  capture.mPath = {{210, 110}};
  image.DoMouseDown(platform::Point{200, 100});
  // The drag of (+10, +10) adds 10 to the height, and the width follows at 2:1 to 220 instead of
  // stopping at the pointer's 210.
  EXPECT_EQ(image.mObjectRect, platform::MakeRect(0, 0, 220, 110));

  // A horizontal move counts as (+5, −5): the top-right handle grows, the bottom-right does not.
  image.SetObjectRect(platform::MakeRect(0, 0, 200, 100));
  capture.mPath = {{205, 100}};
  image.DoMouseDown(platform::Point{200, 100});
  EXPECT_EQ(image.mObjectRect, platform::MakeRect(0, 0, 200, 100));
  capture.mPath = {{205, 0}};
  image.DoMouseDown(platform::Point{200, 0});
  EXPECT_EQ(image.mObjectRect.Height(), 105);

  // With Option the top-left handle grows the object about its centre column.
  image.SetObjectRect(platform::MakeRect(0, 0, 200, 100));
  capture.mKeys.option = true;
  capture.mPath = {{-3, -3}};
  image.DoMouseDown(platform::Point{0, 0});
  // The handle moves out by 3, and the opposite side moves as well, so the height grows by 6.
  EXPECT_EQ(image.mObjectRect.Height(), 106);
  EXPECT_EQ((image.mObjectRect.left + image.mObjectRect.right) / 2, 100);
}

TEST(ImageMouse, KeysMoveAndDeleteTheLineTrace) {
  TImage image(10, 10);
  platform::TKeyEvent key;
  key.charCode = 8;
  EXPECT_FALSE(image.DoKeyDown(key));  // no trace
  image.mLineTrace = std::make_unique<TTrace>();
  // This raw pointer is valid only until the trace is deleted below.
  auto* trace = static_cast<TTrace*>(image.mLineTrace.get());
  key.charCode = 29;
  EXPECT_TRUE(image.DoKeyDown(key));
  EXPECT_EQ(trace->mMoves, (std::vector<platform::Point>{{1, 0}}));
  key.charCode = 'x';
  EXPECT_FALSE(image.DoKeyDown(key));  // plain x keeps a plain image's trace
  key.modifiers.command = true;
  EXPECT_TRUE(image.DoKeyDown(key));
  EXPECT_FALSE(image.mLineTrace);

  // For this object type a plain x is enough to delete the trace, so the command key is released
  // first.
  image.mObjectType = platform::FourChar("simg");
  image.mLineTrace = std::make_unique<TTrace>();
  key.modifiers.command = false;
  EXPECT_TRUE(image.DoKeyDown(key));
  EXPECT_FALSE(image.mLineTrace);
}

TEST(ImageMouse, ComplexDisplayMenuRendersAgainOrMakesAPartImage) {
  DisplayCapture capture;
  TImage image = ComplexImage(4, 4, std::vector<std::complex<float>>(16, {0.0f, 2.0f}));
  image.SetName("wave");
  capture.mChoice = 1;  // the checked item: nothing changes
  EXPECT_FALSE(image.DoMouseRightClick({0, 0}, kPointerTool));
  EXPECT_EQ(capture.mMenu, "ComplexDisplay");
  EXPECT_EQ(capture.mChecked, 1);

  capture.mChoice = 2;
  // The picture has to exist before the choice, so that switching to phase renders it again in
  // place. No window opens, and the click returns false.
  image.CreateGWorld(true, false);
  EXPECT_FALSE(image.DoMouseRightClick({0, 0}, kPointerTool));
  EXPECT_EQ(image.mComplexDisplay, ComplexDisplay::kPhase);

  capture.mChoice = 8;
  EXPECT_TRUE(image.DoMouseRightClick({0, 0}, kPointerTool));
  EXPECT_TRUE(gEventCreatedNewWindow);
  ASSERT_EQ(capture.mImages.size(), 1u);
  const TImage& part = *capture.mImages[0];
  EXPECT_EQ(part.mName, "Imaginary Part of wave");
  EXPECT_FALSE(part.mData->mIsComplex);
  // Each source pixel is 0 + 2i, so the new real image holds 2 everywhere.
  EXPECT_FLOAT_EQ(part.Pixels()[5], 2.0f);

  TImage real(4, 4);
  // The global flag is still set from the click above. The scripted choice is still 8 too, so
  // false here shows that a real image does not act on it.
  gEventCreatedNewWindow = false;
  EXPECT_FALSE(real.DoMouseRightClick({0, 0}, kPointerTool));
}
