// Pictures on image windows: zoom by wheel and magnifier, corner resizing with the proportions
// kept, driven by posted mouse events.

#include "tests/imagewindow/ImageWindowTestSupport.h"

#include "app/TDisplayObjectList.h"
#include "app/ui/TPicture.h"
#include "platform/ui/OffscreenWorld.h"

namespace {

using namespace imagewindow_test;

// Only the top-left quarter is painted red, so a test that samples a pixel has to stay inside it.
// The rectangle is set apart from the pixel size, so a picture can start out already zoomed. The
// caller gets a raw pointer to own or hand on.
TPicture* NewPicture(int width, int height, const Rect& at) {
  platform::TOffscreenWorld world(MakeRect(0, 0, width, height), 32);
  world.Port().ForeColor(platform::kRed);
  world.Port().PaintRect(MakeRect(0, 0, width / 2, height / 2));
  auto* picture = new TPicture(world);
  picture->SetObjectRect(at);
  return picture;
}

TEST(Picture, WheelZoomsAboutTheCentreAndNeverCollapses) {
  std::unique_ptr<TPicture> picture(NewPicture(100, 50, MakeRect(50, 25, 150, 75)));
  // Both exact steps fit a factor of 1 + delta / 480: 480 doubles 100 × 50 about the centre (100,
  // 50), and -240 then halves it.
  picture->DoWheelEvent({0, 0}, 480);
  EXPECT_EQ(picture->GetObjectRect(), MakeRect(0, 0, 200, 100));
  EXPECT_FLOAT_EQ(picture->mMagnification, 2.0f);
  picture->DoWheelEvent({0, 0}, -240);
  EXPECT_EQ(picture->GetObjectRect(), MakeRect(50, 25, 150, 75));
  // By the same rule -960 would give a factor of -1, so size and magnification must be held above
  // zero.
  picture->DoWheelEvent({0, 0}, -960);
  EXPECT_GT(picture->GetObjectRect().Width(), 0);
  EXPECT_GT(picture->mMagnification, 0.0f);
}

TEST(Picture, MagnifierDoubleClickRestoresTheNaturalSize) {
  std::unique_ptr<TPicture> picture(NewPicture(100, 50, MakeRect(50, 25, 350, 175)));
  // Set by hand to agree with the rectangle, 300 wide for 100 pixels.
  picture->mMagnification = 3.0f;
  EXPECT_FALSE(picture->DoMouseDown({200, 100}, kPointerTool, true));
  EXPECT_TRUE(picture->DoMouseDown({200, 100}, kMagnifyingGlassTool, true));
  // The centre (200, 100) stays, with 50 and 25 to either side.
  EXPECT_EQ(picture->GetObjectRect(), MakeRect(150, 75, 250, 125));
  EXPECT_FLOAT_EQ(picture->mMagnification, 1.0f);
}

TEST(Picture, ACopyHasItsOwnPixels) {
  std::unique_ptr<TPicture> picture(NewPicture(10, 6, MakeRect(0, 0, 10, 6)));
  picture->Select(true);
  std::unique_ptr<TPicture> copy(picture->Copy());
  EXPECT_FALSE(copy->IsSelected());
  EXPECT_NE(&copy->Picture(), &picture->Picture());
  // The red quarter of a 10 × 6 picture is 5 × 3, so (1, 1) lies within it.
  EXPECT_EQ(copy->Picture().Port().GetPixel({1, 1}), platform::kRed);
  EXPECT_EQ(copy->naturalWidth, 10);
}

TEST_F(ImageWindows, PictureCornersResizeWithTheProportionsKept) {
  TImageWindow* window = Open(400, 300, [](long, long) { return 0.0f; });
  window->SetZoomAndPan(1.0, 0, 0);
  TPicture* picture = NewPicture(100, 50, MakeRect(50, 50, 150, 100));
  window->AddDisplayObject(picture);
  picture->Select(true);
  // Bottom-right outward along its diagonal.
  Drag(*window, WindowPointOf(*window, {150, 100}), {WindowPointOf(*window, {160, 110})});
  // Moving 10 both ways adds 10 to the height and, at 2 : 1, 20 to the width.
  EXPECT_EQ(picture->GetObjectRect(), MakeRect(50, 50, 170, 110));
  // A purely horizontal move of the top-left corner is off its diagonal: nothing changes.
  picture->Select(true);
  Drag(*window, WindowPointOf(*window, {50, 50}), {WindowPointOf(*window, {60, 50})});
  EXPECT_EQ(picture->GetObjectRect(), MakeRect(50, 50, 170, 110));
  // Top-left inward: the bottom-right corner stays.
  picture->Select(true);
  Drag(*window, WindowPointOf(*window, {50, 50}), {WindowPointOf(*window, {55, 55})});
  // Moving in by 5 takes 5 off the height and 10 off the width, leaving 110 × 55.
  EXPECT_EQ(picture->GetObjectRect(), MakeRect(60, 55, 170, 110));
  EXPECT_EQ(picture->GetObjectRect().Width(), 2 * picture->GetObjectRect().Height());
}

}  // namespace
