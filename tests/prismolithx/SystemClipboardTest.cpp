// The clip buffer's picture and the system clipboard, through the program's activation: the
// picture goes out as a PNG (its shape opaque, transparent around it) when the program goes
// behind another, and an image another program copied comes in at the clip buffer's top-left
// when it comes back, once, when it fits the canvas. On the offscreen platform the clipboard is
// the process's own; on a real X server (PrismolithXClipboardOnX, run under xvfb-run) xclip is
// the other program.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "builder/AtomClipboard.h"
#include "builder/Selection.h"
#include "builder/TBuilderState.h"
#include "builder/ui/SystemClipboard.h"
#include "builder/ui/TBuilderCanvas.h"
#include "builder/ui/TPrismolithApp.h"
#include "platform/WholeFile.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/ui/Region.h"
#include "platform/ui/SyntheticEvents.h"
#include "tests/app/ui/AppTestSupport.h"
#include "tests/prismolithx/OnAnXServer.h"

extern char** environ;

namespace qrvs::builder {
namespace {

namespace fs = std::filesystem;
using platform::MakeRect;
using platform::Rect;
using platform::RGBColor;

const fs::path kClipboardData = fs::path(QRVS_TEST_DATA_DIR) / "builder" / "clipboard";

RGBColor Rgb(int r, int g, int b) {
  return RGBColor{static_cast<std::uint16_t>(r * 257), static_cast<std::uint16_t>(g * 257),
                  static_cast<std::uint16_t>(b * 257)};
}

// A colour that tells every pixel of a 256 × 256 block from the others.
RGBColor PatternAt(int h, int v) { return Rgb(h % 256, v % 256, (h * 7 + v * 3) % 256); }

// A screen copy as the Edit menu makes one: the canvas pixels inside the shape in the clip
// buffer at their canvas place, the shape kept, the picture not yet handed to the system.
void CopyScreenPicture(TPrismolithApp& app, const platform::TRegion& shape) {
  platform::TOffscreenWorld& buffer = *app.Canvas()->ClipBufferWorld();
  const Rect r = shape.Bounds();
  for (int v = r.top; v < r.bottom; ++v)
    for (int h = r.left; h < r.right; ++h) buffer.Port().SetPixel({h, v}, PatternAt(h, v));
  TAtomClipboard& clip = app.State().clipboard;
  clip.pictureArea = TSelectionArea(shape.Rects());
  clip.holdsContent = true;
  clip.pictureExported = false;
}

// The picture on the system clipboard equals the clip buffer inside the shape and is transparent
// outside it; its frame is the shape's bounds.
void ExpectClipboardShowsShape(const platform::TDecodedImage& png, const platform::TOffscreenWorld& buffer,
                               const platform::TRegion& shape) {
  const Rect frame = shape.Bounds();
  ASSERT_NE(png.world, nullptr);
  ASSERT_EQ(png.declared, MakeRect(0, 0, frame.Width(), frame.Height()));
  int inside = 0, outside = 0;
  for (int y = 0; y < frame.Height(); ++y)
    for (int x = 0; x < frame.Width(); ++x) {
      const platform::Point canvas{frame.left + x, frame.top + y};
      const std::uint8_t alpha = png.alpha[static_cast<std::size_t>(y * frame.Width() + x)];
      if (shape.Contains(canvas)) {
        ++inside;
        ASSERT_EQ(alpha, 255) << x << ", " << y;
        ASSERT_EQ(png.world->Port().GetPixel({x, y}), buffer.Port().GetPixel(canvas)) << x << ", " << y;
      } else {
        ++outside;
        ASSERT_EQ(alpha, 0) << x << ", " << y;
      }
    }
  // The shape is no rectangle: both kinds of pixel were seen.
  EXPECT_GT(inside, 0);
  EXPECT_GT(outside, 0);
}

// The fixture picture.png (tools/make_clipboard_png_fixtures.py) lies at the clip buffer's
// top-left, laid over white, and is the clipboard's picture.
void ExpectFixturePictureImported(TPrismolithApp& app) {
  const TAtomClipboard& clip = app.State().clipboard;
  EXPECT_TRUE(clip.holdsContent);
  EXPECT_EQ(clip.pictureArea, TSelectionArea({MakeRect(0, 0, 23, 17)}));
  const platform::TPort& port = app.Canvas()->ClipBufferWorld()->Port();
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 23; ++x) {
      const RGBColor expected = y == 16              ? platform::kWhite
                                : (x == 0 && y == 0) ? Rgb(127, 127, 227)
                                                     : Rgb(11 * x % 256, 15 * y % 256, 200);
      ASSERT_EQ(port.GetPixel({x, y}), expected) << x << ", " << y;
    }
}

// The program's message box answered with OK, its texts kept.
class TMessageBoxAnswers {
public:
  TMessageBoxAnswers()
      : mRecorder([this](const platform::TModalQuestion& q) {
          if (q.window != nullptr && q.layout == "5000") {
            shown.push_back(q.window->GetControlText(platform::ItemId(2)));
            q.window->ClickControl(platform::ItemId(1));
          } else if (q.kind == platform::QuestionKind::Alert) {
            shown.push_back(q.text);
          }
          return platform::TModalAnswer{};
        }) {}
  std::vector<std::string> shown;

private:
  TQuestionRecorder mRecorder;
};

class SystemClipboard : public ::testing::Test {
protected:
  SystemClipboard() : mHome("prismolithx-clipboard") {}
  // Nothing of these tests stays on the clipboard for the next program.
  ~SystemClipboard() override { platform::PutClipboardText(""); }

  TScratchHome mHome;
  TMessageBoxAnswers mMessages;
  TPrismolithApp mApp;
};

TEST_F(SystemClipboard, AnOvalCopyGoesOutOnDeactivationAndIsNotReadBack) {
  const platform::TRegion oval = platform::TRegion::FromOval(MakeRect(30, 20, 91, 61));
  CopyScreenPicture(mApp, oval);
  mApp.DoActivate(false);
  EXPECT_TRUE(mApp.State().clipboard.pictureExported);
  const platform::TOffscreenWorld& buffer = *mApp.Canvas()->ClipBufferWorld();
  ExpectClipboardShowsShape(platform::DecodeImage(platform::ClipboardData("image/png"), 4096, 4096), buffer, oval);

  // Once per picture: going behind again hands nothing new over.
  const std::uint64_t count = platform::ClipboardChangeCount();
  mApp.DoActivate(false);
  EXPECT_EQ(platform::ClipboardChangeCount(), count);

  // Back in front, the program's own picture is not read in as a rectangle at (0, 0), not even
  // when the change it made was not seen (the marker tells it).
  for (const std::uint64_t seen : {count, std::uint64_t{0}}) {
    mApp.State().clipboard.systemClipboardSeen = seen;
    mApp.DoActivate(true);
    EXPECT_EQ(mApp.State().clipboard.pictureArea, TSelectionArea(oval.Rects()));
  }
  EXPECT_TRUE(mMessages.shown.empty());

  // A new copy goes out at the next deactivation.
  const platform::TRegion twoRects =
      platform::TRegion::FromRect(MakeRect(5, 5, 9, 9)).United(platform::TRegion::FromRect(MakeRect(12, 5, 14, 7)));
  CopyScreenPicture(mApp, twoRects);
  mApp.DoActivate(false);
  ExpectClipboardShowsShape(platform::DecodeImage(platform::ClipboardData("image/png"), 4096, 4096), buffer, twoRects);
}

TEST_F(SystemClipboard, AnotherProgramsPngArrivesAtTheTopLeftOnce) {
  CopyScreenPicture(mApp, platform::TRegion::FromOval(MakeRect(200, 100, 260, 140)));
  mApp.DoActivate(false);
  platform::PutClipboardData("image/png", platform::ReadWholeFile(kClipboardData / "picture.png").value());
  mApp.DoActivate(true);
  ExpectFixturePictureImported(mApp);
  // Nothing to hand back: the system clipboard holds it already.
  EXPECT_TRUE(mApp.State().clipboard.pictureExported);

  // The same picture is not read again: a copy made since stays.
  const platform::TRegion copy = platform::TRegion::FromRect(MakeRect(0, 0, 30, 30));
  CopyScreenPicture(mApp, copy);
  mApp.DoActivate(true);
  EXPECT_EQ(mApp.State().clipboard.pictureArea, TSelectionArea(copy.Rects()));
  EXPECT_EQ(mApp.Canvas()->ClipBufferWorld()->Port().GetPixel({5, 5}), PatternAt(5, 5));
  EXPECT_FALSE(WriteScrapToClip(mApp.State(), *mApp.Canvas()));
  EXPECT_TRUE(mMessages.shown.empty());
}

TEST_F(SystemClipboard, APictureMustFitTheCanvas) {
  const int width = mApp.Canvas()->DrawingWidth(), height = mApp.Canvas()->DrawingHeight();
  ASSERT_GT(width, 1);
  struct TCase {
    int dw, dh;
    bool fits;
  };
  for (const TCase c : {TCase{0, 0, true}, TCase{1, 0, false}, TCase{0, 1, false}}) {
    SCOPED_TRACE(testing::Message() << c.dw << ", " << c.dh);
    mMessages.shown.clear();
    const platform::TRegion before = platform::TRegion::FromOval(MakeRect(10, 10, 50, 40));
    CopyScreenPicture(mApp, before);
    // Another program's picture: black, with one red pixel at its bottom-right.
    platform::TOffscreenWorld picture(MakeRect(0, 0, width + c.dw, height + c.dh), 32);
    picture.Port().ForeColor(platform::kBlack);
    picture.Port().PaintRect(picture.Bounds());
    picture.Port().SetPixel({width + c.dw - 1, height + c.dh - 1}, platform::kRed);
    platform::PutClipboardImage(picture);
    mApp.DoActivate(true);
    const platform::TPort& clip = mApp.Canvas()->ClipBufferWorld()->Port();
    if (c.fits) {
      EXPECT_TRUE(mMessages.shown.empty());
      EXPECT_EQ(mApp.State().clipboard.pictureArea, TSelectionArea({MakeRect(0, 0, width, height)}));
      EXPECT_EQ(clip.GetPixel({width - 1, height - 1}), platform::kRed);
      EXPECT_EQ(clip.GetPixel({20, 20}), platform::kBlack);
    } else {
      EXPECT_EQ(mMessages.shown, std::vector<std::string>{"There is not enough room to Paste"});
      EXPECT_EQ(mApp.State().clipboard.pictureArea, TSelectionArea(before.Rects()));
      EXPECT_EQ(clip.GetPixel({20, 20}), PatternAt(20, 20));
      EXPECT_FALSE(mApp.State().clipboard.pictureExported);
    }
  }
}

TEST_F(SystemClipboard, DamagedOrHugePngsChangeNothing) {
  struct TCase {
    const char* file;
    bool message;  // a picture too large for the canvas is said; one that cannot be read is not
  };
  const platform::TRegion before = platform::TRegion::FromRect(MakeRect(3, 4, 20, 30));
  for (const TCase c : {TCase{"huge_header.png", true}, TCase{"broken.png", false}}) {
    SCOPED_TRACE(c.file);
    mMessages.shown.clear();
    CopyScreenPicture(mApp, before);
    platform::PutClipboardData("image/png", platform::ReadWholeFile(kClipboardData / c.file).value());
    EXPECT_FALSE(WriteScrapToClip(mApp.State(), *mApp.Canvas()));
    EXPECT_EQ(mMessages.shown.size(), c.message ? 1u : 0u);
    EXPECT_EQ(mApp.State().clipboard.pictureArea, TSelectionArea(before.Rects()));
    EXPECT_EQ(mApp.Canvas()->ClipBufferWorld()->Port().GetPixel({10, 10}), PatternAt(10, 10));
  }
}

// ---- On a real X server, with xclip as the other program ------------------------------------

using test_on_x::RunServingEvents;

// Serves events until the clipboard's change count moves on from `count`; false after 60 s.
bool WaitForClipboardChange(std::uint64_t count) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (platform::ClipboardChangeCount() == count) {
    if (std::chrono::steady_clock::now() > limit) return false;
    platform::DeliverPostedEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

TEST(PrismolithXClipboardOnX, XclipsImagePastesInAndACopyReachesXclip) {
  if (!RunsOnAnXServer()) GTEST_SKIP() << "needs an X server (xvfb-run)";
  TScratchHome home("prismolithx-xclip");
  TMessageBoxAnswers messages;

  // In: xclip holds a PNG on the clipboard before the program starts; the program, once in
  // front, has it as its clipboard picture.
  const std::optional<int> put = RunServingEvents(
      {"xclip", "-selection", "clipboard", "-t", "image/png", "-i", (kClipboardData / "picture.png").string()},
      std::nullopt, std::nullopt);
  ASSERT_EQ(put, 0);
  TPrismolithApp app;
  for (int k = 0; k < 50; ++k) platform::DeliverPostedEvents();
  app.DoActivate(true);
  ExpectFixturePictureImported(app);

  // Out: a copy in the program, the program behind another, xclip asks for the PNG.
  const platform::TRegion oval = platform::TRegion::FromOval(MakeRect(40, 30, 141, 91));
  CopyScreenPicture(app, oval);
  app.DoActivate(false);
  const fs::path out = home.Folder() / "out.png";
  const std::optional<int> read =
      RunServingEvents({"xclip", "-selection", "clipboard", "-o", "-t", "image/png"}, std::nullopt, out);
  ASSERT_EQ(read, 0);
  ExpectClipboardShowsShape(platform::DecodeImage(platform::ReadWholeFile(out).value(), 4096, 4096),
                            *app.Canvas()->ClipBufferWorld(), oval);

  // Another image from xclip, copied while the program is behind, comes in when it is back.
  const std::uint64_t count = platform::ClipboardChangeCount();
  ASSERT_EQ(RunServingEvents({"xclip", "-selection", "clipboard", "-t", "image/png", "-i",
                              (kClipboardData / "picture.png").string()},
                             std::nullopt, std::nullopt),
            0);
  ASSERT_TRUE(WaitForClipboardChange(count));
  app.DoActivate(true);
  ExpectFixturePictureImported(app);
  EXPECT_TRUE(messages.shown.empty());
  // The clipboard taken back, so that xclip, which serves it in the background, ends.
  platform::PutClipboardText("");
}

}  // namespace
}  // namespace qrvs::builder
