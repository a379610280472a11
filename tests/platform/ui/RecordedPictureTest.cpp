// A recorded picture replays the drawing it recorded: pixel for pixel at its own size, and
// scaled onto a larger rectangle.

#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/PictureFile.h"
#include "platform/ui/Port.h"
#include "platform/ui/RecordedPicture.h"
#include "platform/ui/Region.h"
#include "tests/support/ui/SmoothedEdges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using platform::MakeRect;
using platform::RGBColor;

constexpr RGBColor kRed{65535, 0, 0};
constexpr RGBColor kTeal{0, 30069, 30069};  // exact in 8 bits a component

// Every kind of drawing the port records: solid and patterned fills in several modes, pen lines
// and frames, text, and copies of another world through a mask, replicated and inverted.
void DrawSampleScene(platform::TPort& port) {
  port.ForeColor(kRed);
  port.PaintRect(MakeRect(4, 4, 30, 20));
  port.ForeColor(kTeal);
  port.PenPattern(platform::kGrayPattern);
  port.PaintOval(MakeRect(20, 10, 60, 40));
  port.PenPattern(platform::kLightGrayPattern);
  port.PenMode(platform::TransferMode::Or);
  port.PaintRect(MakeRect(0, 30, 64, 48));
  port.PenNormal();
  port.PenSize(2, 3);
  port.ForeColor(platform::kBlack);
  port.FrameOval(MakeRect(2, 2, 40, 30));
  port.MoveTo(0, 47);
  port.LineTo(63, 5);
  port.PenNormal();
  port.InvertRect(MakeRect(10, 0, 50, 12));
  port.MoveTo(30, 44);
  port.DrawString("Ab");
  port.SetPixel({62, 1}, kTeal);

  platform::TOffscreenWorld source(MakeRect(0, 0, 8, 8), 32);
  for (int v = 0; v < 8; ++v)
    for (int h = 0; h < 8; ++h)
      source.Port().SetPixel({h, v}, RGBColor{static_cast<std::uint16_t>(h * 8000), 20000,
                                              static_cast<std::uint16_t>(v * 8000)});
  source.Port().SetPixel({3, 3}, platform::kWhite);
  const platform::TRegion mask = platform::TRegion::FromOval(MakeRect(40, 20, 60, 40));
  platform::CopyBits(source.Port(), port, MakeRect(0, 0, 8, 8), MakeRect(40, 20, 60, 40),
                     platform::TransferMode::Copy, &mask);
  platform::CopyBits(source.Port(), port, MakeRect(0, 0, 8, 8), MakeRect(2, 34, 10, 42),
                     platform::TransferMode::NotCopy);
  platform::CopyBits(source.Port(), port, MakeRect(0, 0, 8, 8), MakeRect(12, 34, 20, 42),
                     platform::TransferMode::Or);
}

TEST(RecordedPicture, ReplayAtItsOwnSizeGivesTheDrawnPixels) {
  platform::TOffscreenWorld drawn(MakeRect(0, 0, 64, 48), 32);
  platform::OpenPicture(drawn.Port(), drawn.Bounds());
  EXPECT_TRUE(platform::IsRecordingPicture(drawn.Port()));
  DrawSampleScene(drawn.Port());
  std::unique_ptr<platform::TRecordedPicture> picture = platform::ClosePicture(drawn.Port());
  ASSERT_TRUE(picture);
  EXPECT_FALSE(platform::IsRecordingPicture(drawn.Port()));
  EXPECT_EQ(picture->Frame(), drawn.Bounds());

  // Recording does not keep the drawing from the port.
  platform::TOffscreenWorld direct(MakeRect(0, 0, 64, 48), 32);
  DrawSampleScene(direct.Port());
  platform::TOffscreenWorld replayed(MakeRect(0, 0, 64, 48), 32);
  picture->Draw(replayed.Port(), replayed.Bounds());
  int differing = 0, drawnPixels = 0;
  for (int v = 0; v < 48; ++v)
    for (int h = 0; h < 64; ++h) {
      ASSERT_EQ(drawn.Port().GetPixel({h, v}), direct.Port().GetPixel({h, v})) << h << "," << v;
      if (replayed.Port().GetPixel({h, v}) != direct.Port().GetPixel({h, v})) ++differing;
      if (direct.Port().GetPixel({h, v}) != platform::kWhite) ++drawnPixels;
    }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(drawnPixels, 1000);
}

TEST(RecordedPicture, ReplayIsPlacedAndScaledOntoTheDestination) {
  platform::TOffscreenWorld drawn(MakeRect(100, 50, 164, 98), 32);  // local coordinates as a window's
  platform::OpenPicture(drawn.Port(), MakeRect(100, 50, 120, 70));
  drawn.Port().ForeColor(kRed);
  drawn.Port().PaintRect(MakeRect(104, 54, 110, 60));
  drawn.Port().ForeColor(kTeal);
  drawn.Port().PaintRect(MakeRect(110, 60, 120, 70));
  const auto picture = platform::ClosePicture(drawn.Port());
  ASSERT_TRUE(picture);

  platform::TOffscreenWorld target(MakeRect(0, 0, 100, 100), 32);
  target.Port().ClipRect(MakeRect(0, 0, 70, 100));
  picture->Draw(target.Port(), MakeRect(10, 20, 50, 60));  // twice the frame's size
  const struct {
    int h, v;
    RGBColor color;
  } cases[] = {
      {17, 27, platform::kWhite}, {18, 28, kRed},  {29, 39, kRed},           {30, 40, kTeal},
      {49, 59, kTeal},            {50, 60, platform::kWhite}, {9, 19, platform::kWhite},
  };
  for (const auto& c : cases) EXPECT_EQ(target.Port().GetPixel({c.h, c.v}), c.color) << c.h << "," << c.v;
  // The port's clip holds.
  picture->Draw(target.Port(), MakeRect(60, 20, 100, 60));
  EXPECT_EQ(target.Port().GetPixel({69, 30}), kRed);
  EXPECT_EQ(target.Port().GetPixel({70, 30}), platform::kWhite);
}

TEST(RecordedPicture, ClosingWithoutRecordingGivesNothing) {
  platform::TOffscreenWorld world(MakeRect(0, 0, 4, 4), 32);
  EXPECT_EQ(platform::ClosePicture(world.Port()), nullptr);
}

// A drawing taken as an image that throws leaves the recording open: what is drawn after it is
// recorded, and closing gives the picture.
TEST(RecordedPicture, ADrawingTakenAsAnImageThatThrowsLeavesTheRecordingOpen) {
  platform::TOffscreenWorld world(MakeRect(0, 0, 16, 16), 32);
  platform::OpenPicture(world.Port(), world.Bounds());
  EXPECT_THROW(platform::RecordDrawingAsImage(world.Port(),
                                              [&] {
                                                world.Port().ForeColor(kTeal);
                                                world.Port().PaintRect(MakeRect(0, 0, 4, 4));
                                                throw std::runtime_error("drawing failed");
                                              }),
               std::runtime_error);
  EXPECT_TRUE(platform::IsRecordingPicture(world.Port()));
  world.Port().ForeColor(kRed);
  world.Port().PaintRect(MakeRect(8, 8, 12, 12));
  const auto picture = platform::ClosePicture(world.Port());
  ASSERT_TRUE(picture);
  platform::TOffscreenWorld replayed(MakeRect(0, 0, 16, 16), 32);
  picture->Draw(replayed.Port(), replayed.Bounds());
  EXPECT_EQ(replayed.Port().GetPixel({9, 9}), kRed);
}

// Pixels of two worlds of the same bounds that differ.
int DifferingPixels(platform::TOffscreenWorld& a, platform::TOffscreenWorld& b) {
  const platform::Rect r = a.Bounds();
  int differing = 0;
  for (int v = r.top; v < r.bottom; ++v)
    for (int h = r.left; h < r.right; ++h)
      if (a.Port().GetPixel({h, v}) != b.Port().GetPixel({h, v})) ++differing;
  return differing;
}

TEST(PictureFile, AnSvgDocumentReadBackDrawsWhatWasRecorded) {
  platform::TOffscreenWorld drawn(MakeRect(100, 50, 164, 98), 32);
  platform::OpenPicture(drawn.Port(), drawn.Bounds());
  DrawSampleScene(drawn.Port());
  const auto picture = platform::ClosePicture(drawn.Port());
  ASSERT_TRUE(picture);
  const std::string svg = platform::PictureToSvg(*picture);
  ASSERT_FALSE(svg.empty());
  std::string error;
  const auto back = platform::PictureFromSvg(svg, &error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->Frame(), MakeRect(0, 0, 64, 48));
  platform::TOffscreenWorld replayed(MakeRect(0, 0, 64, 48), 32);
  back->Draw(replayed.Port(), replayed.Bounds());
  platform::TOffscreenWorld direct(MakeRect(0, 0, 64, 48), 32);
  picture->Draw(direct.Port(), direct.Bounds());
  EXPECT_EQ(DifferingPixels(direct, replayed), 0) << svg.substr(0, 3000);
}

// Lines, frames and ovals drawn in one colour are written as the vector elements they are, as wide
// as their pens, not as the pixels they set; one cut by the clip stays pixels. Read back, they
// draw where the pixels were, as smoothing leaves them.
TEST(PictureFile, PenShapesAreWrittenAsVectorElements) {
  platform::TOffscreenWorld drawn(MakeRect(0, 0, 120, 90), 32);
  drawn.Port().ClipRect(MakeRect(0, 0, 110, 90));
  platform::OpenPicture(drawn.Port(), drawn.Bounds());
  platform::TPort& port = drawn.Port();
  // Shapes are drawn over others of another colour only where that colour stays within a pixel:
  // a reader's smoothed edge lets through what lies beneath it, which the window no longer shows.
  port.FrameRect(MakeRect(2, 2, 100, 80));
  port.ForeColor(kRed);
  port.PaintOval(MakeRect(40, 30, 70, 60));
  port.ForeColor(platform::kBlack);
  port.FrameOval(MakeRect(38, 28, 72, 62));
  port.MoveTo(10, 70);
  port.LineTo(90, 12);
  port.MoveTo(104, 4);
  port.LineTo(107, 86);
  port.PenSize(2, 2);
  port.MoveTo(10, 20);
  port.LineTo(60, 60);
  port.PenNormal();
  port.MoveTo(100, 40);
  port.LineTo(119, 40);  // past the clip
  const auto picture = platform::ClosePicture(drawn.Port());
  ASSERT_TRUE(picture);
  const std::string svg = platform::PictureToSvg(*picture);
  auto count = [&](const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = svg.find(what); at != std::string::npos; at = svg.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("<image"), 0u);
  EXPECT_LT(svg.size(), 8000u) << svg;
  std::string error;
  const auto back = platform::PictureFromSvg(svg, &error);
  ASSERT_TRUE(back) << error;
  platform::TOffscreenWorld replayed(MakeRect(0, 0, 120, 90), 32), direct(MakeRect(0, 0, 120, 90), 32);
  back->Draw(replayed.Port(), replayed.Bounds());
  picture->Draw(direct.Port(), direct.Bounds());
  int inked = 0;
  for (int v = 0; v < 90; ++v)
    for (int h = 0; h < 120; ++h) inked += direct.Port().GetPixel({h, v}) != platform::kWhite;
  EXPECT_GT(inked, 1000);
  // Read back, they differ from the window's pixels only as smoothing explains.
  const qrvs::test_support::TSmoothingDepartures departures = qrvs::test_support::DeparturesBeyondSmoothing(
      direct.Port(), {0, 0}, replayed.Port(), {0, 0}, 120, 90, platform::kWhite);
  EXPECT_EQ(departures.outOfPlace, 0) << svg;
  EXPECT_EQ(departures.missing, 0) << svg;
  // Each line and outline is as wide as its pen, slanted or not.
  std::vector<std::string> widths;
  for (std::size_t at = svg.find("stroke-width=\""); at != std::string::npos;
       at = svg.find("stroke-width=\"", at + 1)) {
    const std::size_t from = at + 14;
    widths.push_back(svg.substr(from, svg.find('"', from) - from));
  }
  EXPECT_EQ(std::count(widths.begin(), widths.end(), "2"), 1) << svg;
  EXPECT_EQ(std::count(widths.begin(), widths.end(), "1") + 1, static_cast<long>(widths.size())) << svg;
  // The clipped line stops at the clip.
  EXPECT_EQ(replayed.Port().GetPixel({112, 40}), platform::kWhite);
}

// SVG readers ignore clipping, so what a clipped port records must already stop at its clip:
// the scene's fills and copies through an oval clip leave the rest of the frame untouched.
TEST(PictureFile, AClippedRecordingHoldsNothingOutsideTheClip) {
  platform::TOffscreenWorld drawn(MakeRect(0, 0, 64, 48), 32);
  const platform::TRegion clip = platform::TRegion::FromOval(MakeRect(6, 4, 58, 44));
  drawn.Port().SetClip(clip);
  platform::OpenPicture(drawn.Port(), drawn.Bounds());
  DrawSampleScene(drawn.Port());
  const auto picture = platform::ClosePicture(drawn.Port());
  ASSERT_TRUE(picture);
  std::string error;
  const auto back = platform::PictureFromSvg(platform::PictureToSvg(*picture), &error);
  ASSERT_TRUE(back) << error;
  constexpr RGBColor kGreen{0, 65535, 0};
  platform::TOffscreenWorld replayed(MakeRect(0, 0, 64, 48), 32);
  replayed.Port().ForeColor(kGreen);
  replayed.Port().PaintRect(replayed.Bounds());
  back->Draw(replayed.Port(), replayed.Bounds());
  int outside = 0, inside = 0;
  for (int v = 0; v < 48; ++v)
    for (int h = 0; h < 64; ++h) {
      const RGBColor c = replayed.Port().GetPixel({h, v});
      const bool green = c.red == 0 && c.green == 65535 && c.blue == 0;
      if (!clip.Contains({h, v}))
        outside += !green;
      else
        inside += !green;
    }
  EXPECT_EQ(outside, 0);
  EXPECT_GT(inside, 500);  // the scene was drawn inside
}

}  // namespace
