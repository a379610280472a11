// What the image window puts on the screen and on paper: the image scaled by pixel replication,
// the objects over it, redraws of parts equal to a full redraw, and printing fitted to the page.

#include "ImageWindowTestSupport.h"

#include "app/TDisplayObjectList.h"
#include "app/ui/TSelection.h"
#include "image/TIndexedPicture.h"
#include "image/TPalette.h"
#include "numeric/Rounding.h"
#include "imagewindow/TLine.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/ShownPixels.h"
#include "tests/platform/ui/WindowStacking.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

using namespace imagewindow_test;

// The colour the image's picture shows at the pixel, 8 bits a channel as the screen has it.
platform::RGBColor PictureColour(const TImage& image, int x, int y) {
  const platform::RGBColor c = image.DisplayColors()[image.mOffscreen->At(x, y)];
  return {static_cast<std::uint16_t>((c.red >> 8) * 257), static_cast<std::uint16_t>((c.green >> 8) * 257),
          static_cast<std::uint16_t>((c.blue >> 8) * 257)};
}

std::vector<platform::RGBColor> Pixels(const platform::TPort& port) {
  std::vector<platform::RGBColor> pixels;
  const Rect b = port.Bounds();
  for (int y = b.top; y < b.bottom; ++y)
    for (int x = b.left; x < b.right; ++x) pixels.push_back(port.GetPixel({x, y}));
  return pixels;
}

// The bounds of the pixels that are not white.
Rect InkBounds(const platform::TPort& port) {
  const Rect b = port.Bounds();
  Rect ink = MakeRect(b.right, b.bottom, b.left, b.top);
  for (int y = b.top; y < b.bottom; ++y)
    for (int x = b.left; x < b.right; ++x)
      if (!(port.GetPixel({x, y}) == platform::kWhite)) {
        ink.left = std::min(ink.left, x);
        ink.top = std::min(ink.top, y);
        ink.right = std::max(ink.right, x + 1);
        ink.bottom = std::max(ink.bottom, y + 1);
      }
  return ink;
}

// A long session: a hundred image windows opened, shown and closed one after another leave
// nothing behind that the next window needs; the last one still shows its image on the screen.
TEST_F(ImageWindows, TheHundredthWindowStillPaints) {
  auto shownCentre = [](TImageWindow& window) {
    const Rect r = window.GetImageWindowRect();
    return platform::ShownPixel(*window.PlatformWindow(), {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  };
  platform::DeliverPostedEvents();
  const int before = platform::ToolkitWindowCount();
  for (int i = 0; i < 100; ++i) {
    TImageWindow* window = Open(64, 48, [i](long x, long) { return float((x + i) % 7); }, "session");
    window->Image()->mModified = false;  // as read from a file: closing asks nothing
    window->Select();
    window->PlatformWindow()->UpdateNow();
    platform::DeliverPostedEvents();
    ASSERT_TRUE(shownCentre(*window).has_value()) << "window " << i;
    // Closed as a person closes it, by the close box or the menu.
    if (i % 2 == 0)
      platform::PostCloseBoxClick(*window->PlatformWindow());
    else
      platform::SendCommandToWindow(*window->PlatformWindow(), platform::FourChar("clos"));
    platform::DeliverPostedEvents();
    Forget(window);
  }
  platform::DeliverPostedEvents();
  EXPECT_EQ(platform::ToolkitWindowCount(), before);
  // An image of one grey level halfway between black and white.
  TImageWindow* last = Open(64, 48, [](long x, long y) { return x == 0 && y == 0 ? 0.0f : (x == 1 && y == 0 ? 2.0f : 1.0f); });
  last->PlatformWindow()->UpdateNow();
  platform::DeliverPostedEvents();
  const auto shown = shownCentre(*last);
  ASSERT_TRUE(shown.has_value());
  const platform::RGBColor drawn = last->PlatformWindow()->Port().GetPixel(
      {(last->GetImageWindowRect().left + last->GetImageWindowRect().right) / 2,
       (last->GetImageWindowRect().top + last->GetImageWindowRect().bottom) / 2});
  EXPECT_NE(*shown, platform::kBlack);
  EXPECT_EQ(shown->red >> 8, drawn.red >> 8);
  EXPECT_EQ(shown->green >> 8, drawn.green >> 8);
}

TEST_F(ImageWindows, ZoomedImageIsTheNearestNeighbourScalingOfItsPicture) {
  TImageWindow* window = Open(37, 23, [](long x, long y) { return float((x * 7 + y * 13) % 29); });
  const TImage& image = *window->Image();
  window->SetMagnification(2.5f);
  window->DoWheelEvent({40, 25}, 3);  // now panned as well
  const Rect r = window->GetImageWindowRect();
  const platform::TPort& port = window->PlatformWindow()->Port();
  const Rect b = port.Bounds();
  int checked = 0;
  for (int y = b.top; y < b.bottom; ++y)
    for (int x = b.left; x < b.right; ++x) {
      if (!r.Contains({x, y})) continue;
      const int sx = (x - r.left) * 37 / r.Width(), sy = (y - r.top) * 23 / r.Height();
      ASSERT_EQ(port.GetPixel({x, y}), PictureColour(image, sx, sy)) << x << "," << y;
      ++checked;
    }
  EXPECT_GT(checked, 1000);
}

TEST_F(ImageWindows, AroundTheZoomedImageTheWindowShowsTheBackground) {
  TImageWindow* window = Open(64, 64, [](long x, long) { return float(x); });
  window->DoWheelEvent({32, 32}, -5);  // half the size, about the centre
  const Rect r = window->GetImageWindowRect();
  EXPECT_EQ(r.Width(), 32);
  const platform::TPort& port = window->PlatformWindow()->Port();
  EXPECT_EQ(port.GetPixel({r.left - 1, r.top + 5}), platform::kWhite);
  EXPECT_EQ(port.GetPixel({r.left + 5, r.bottom}), platform::kWhite);
  EXPECT_FALSE(port.GetPixel({r.left + 1, r.top + 5}) == platform::kWhite);
}

TEST_F(ImageWindows, RedrawingPartsAfterObjectChangesEqualsAFullRedraw) {
  TImageWindow* window = Open(80, 60, [](long x, long y) { return float(x * y % 17); });
  window->SetMagnification(3.0f);
  auto* a = new TLine(10, 10, 50, 30, nullptr, nullptr);
  auto* b = new TLine(20, 40, 70, 45, nullptr, nullptr);
  auto* c = new TLine(5, 50, 30, 5, nullptr, nullptr);
  for (TLine* line : {a, b, c}) {
    line->color = {65535, 65535, 0};
    window->AddDisplayObject(line);
  }
  window->DeSelectAllObjects();
  a->Select(true);
  window->ShiftSelectedObjects(7, -3);
  window->DeSelectAllObjects();
  c->Select(true);
  window->DeleteSelectedObjects();
  window->Draw();
  const std::vector<platform::RGBColor> parts = Pixels(window->PlatformWindow()->Port());
  window->DoUpdate();  // everything drawn again
  EXPECT_TRUE(parts == Pixels(window->PlatformWindow()->Port()));
  EXPECT_EQ(window->DisplayObjects().Count(), 2);
}

TEST_F(ImageWindows, PrintingFitsTheImageOnThePageWithoutEnlargingIt) {
  struct Case {
    long width, height;
    Rect expected;
  };
  // 2000 × 1000 on 500 × 700 points: s = min(500/2000, 700/1000) = 0.25, 500 × 250, centred.
  for (const Case c : {Case{2000, 1000, MakeRect(0, 225, 500, 475)}, Case{100, 100, MakeRect(200, 300, 300, 400)}}) {
    SCOPED_TRACE(c.width);
    TImageWindow* window = Open(c.width, c.height, [](long, long) { return 0.0f; });
    platform::TOffscreenWorld page(MakeRect(0, 0, 500, 700), 32);
    window->Print(page.Bounds(), page.Port());
    EXPECT_EQ(InkBounds(page.Port()), c.expected);
    DeleteWindow(window);
    Forget(window);
  }
}

TEST_F(ImageWindows, ShownImageRendersToTheExpectedPixels) {
  // A ramp 0 … 14 over the whole image, grey palette: grey level k = near(127 v / 14) shows as
  // 65535 k / 127 on every channel. The 8 × 8 image opens at magnification 8 (sides of 64).
  auto owned = std::make_unique<TImage>(image_test::ImageOf(8, 8, [](long x, long y) { return float(x + y); }));
  TImage* image = owned.get();
  image->SetSurveyMode(SurveyMode::kEntireImage);
  image->SetName("ramp.tif");
  SetGrayScalePalette(image);
  owned.release()->Display(nullptr, nullptr);
  auto* window = dynamic_cast<TImageWindow*>(image->GetWindow());
  ASSERT_NE(window, nullptr);
  Keep(window);
  EXPECT_EQ(window->WindowType(), platform::FourChar("iwnd"));
  const std::string title = window->PlatformWindow()->Title();
  EXPECT_EQ(title.substr(title.find(" : ")), " : ramp");
  EXPECT_EQ(window->Magnification(), 8.0);
  const platform::TPort& port = window->PlatformWindow()->Port();
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const long k = numeric::near(127.0f * (float(x / 8 + y / 8) / 14.0f));
      const int expected = static_cast<int>(65535 * k / 127) >> 8;
      const platform::RGBColor c = port.GetPixel({x, y});
      EXPECT_NEAR(c.red >> 8, expected, 1) << x << "," << y;
      EXPECT_EQ(c.red, c.blue);
    }
}

TEST_F(ImageWindows, ReplacingThePaletteRedrawsTheWindow) {
  auto owned = std::make_unique<TImage>(image_test::ImageOf(4, 4, [](long x, long) { return float(x); }));
  TImage* image = owned.get();
  image->SetSurveyMode(SurveyMode::kEntireImage);
  owned.release()->Display(nullptr, nullptr);
  auto* window = dynamic_cast<TImageWindow*>(image->GetWindow());
  ASSERT_NE(window, nullptr);
  Keep(window);
  SetBlackBodyPalette(image);  // the black limit shows black, the white limit near-white
  const platform::TPort& port = window->PlatformWindow()->Port();
  const double m = window->Magnification();
  EXPECT_EQ(port.GetPixel({0, 0}), platform::kBlack);
  const platform::RGBColor hot = port.GetPixel({static_cast<int>(3 * m), 0});
  EXPECT_EQ(hot.red >> 8, 255);
  EXPECT_EQ(hot.green >> 8, 255);
}

TEST_F(ImageWindows, AnImageDisplayedAtAPlaceOpensThere) {
  auto owned = std::make_unique<TImage>(image_test::ImageOf(8, 8, [](long x, long) { return float(x); }));
  TImage* image = owned.get();
  owned.release()->DisplayAt(230, 170, nullptr, nullptr);
  EXPECT_EQ(image->WindowPosition(), (platform::Point{230, 170}));
  auto* window = dynamic_cast<TImageWindow*>(image->GetWindow());
  ASSERT_NE(window, nullptr);
  Keep(window);
  const platform::Rect rect = window->GetWindowRect();
  EXPECT_EQ(rect.left, 230);
  EXPECT_EQ(rect.top, 170);
}

}  // namespace

namespace {

using namespace imagewindow_test;

TEST_F(ImageWindows, CoordinatesReachBeyondSixteenBits) {
  // 4096 pixels wide at magnification 8: the zoomed image is 32768 window pixels wide. Panned
  // so that its right end shows.
  TImageWindow* window = Open(4096, 32, [](long x, long) { return float(x % 256); });
  window->SetZoomAndPan(8.0, -(4096.0 * 8 - 400), 0.0);
  window->DoWheelEvent({0, 0}, 0);
  EXPECT_EQ(window->GetImageWindowRect(), MakeRect(400 - 32768, 0, 400, 256));
  const platform::TPort& port = window->PlatformWindow()->Port();
  const TImage& image = *window->Image();
  const platform::RGBColor shown = image.DisplayColors()[image.mOffscreen->At(4095, 1)];
  EXPECT_EQ(port.GetPixel({395, 10}).red >> 8, shown.red >> 8);
  platform::PostMouseMove(*window->PlatformWindow(), {395, 10});
  platform::DeliverPostedEvents();
  EXPECT_EQ(mInfo->CursorText(), "x = 4095, y = 1\nval = 255");
}

TEST_F(ImageWindows, PrintingKeepsTheSelection) {
  TImageWindow* window = Open(64, 64, [](long x, long) { return float(x); });
  window->SetSelection(std::make_unique<TSelection>(MakeRect(5, 5, 20, 20), window));
  const std::filesystem::path pdf =
      std::filesystem::temp_directory_path() / ("imagewindow_print_" + std::to_string(::getpid()) + ".pdf");
  mResponder = platform::InstallModalResponder([&](const platform::TModalQuestion& question) {
    platform::TModalAnswer answer{1, 0, {}, 0};
    if (question.kind == platform::QuestionKind::PrintDialog) answer.file = pdf;
    return answer;
  });
  mAnswering = true;
  window->OnCommandPrint();
  EXPECT_TRUE(std::filesystem::exists(pdf));
  EXPECT_NE(window->Selection(), nullptr);
  std::filesystem::remove(pdf);
}

}  // namespace

// A long session with every window left open: the cascade never pushes a window off the screen,
// so each one shows its image where the person can see it.
TEST_F(ImageWindows, ManyOpenWindowsStayOnTheScreenAndPaint) {
  const Rect screen = platform::MainScreenBounds();
  ASSERT_GT(screen.Height(), 0);
  const int side = std::min(screen.Width(), screen.Height()) / 2;
  for (int i = 0; i < 30; ++i) {
    TImageWindow* window = Open(side, side, [](long x, long y) { return x == 0 && y == 0 ? 0.0f : (x == 1 && y == 0 ? 2.0f : 1.0f); }, "session");
    window->Image()->mModified = false;
    window->Select();
    window->PlatformWindow()->UpdateNow();
    // The window system shows the window a moment after the program asked: until then nothing
    // of it is on the screen, and what lies there is what was under it.
    ASSERT_TRUE(qrvs::test_stacking::ServeUntil([&] { return window->PlatformWindow()->IsExposed(); }))
        << "window " << i;
    const Rect bounds = window->PlatformWindow()->Bounds();
    EXPECT_TRUE(bounds.left >= screen.left && bounds.top >= screen.top && bounds.right <= screen.right &&
                bounds.bottom <= screen.bottom)
        << "window " << i << " at " << bounds.left << ", " << bounds.top << " – " << bounds.right << ", " << bounds.bottom;
    const Rect r = window->GetImageWindowRect();
    const auto shown = platform::ShownPixel(*window->PlatformWindow(), {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    ASSERT_TRUE(shown.has_value()) << "window " << i;
    EXPECT_NE(*shown, platform::kBlack) << "window " << i;
  }
}
