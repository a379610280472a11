// Drawing lands on the pixels the pen-and-pattern model puts it on, in a window's back buffer and
// in offscreen worlds.

#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/ui/Region.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using platform::kBlack;
using platform::kWhite;
using platform::MakeRect;
using platform::Point;
using platform::RGBColor;

class PortTest : public ::testing::Test {
protected:
  PortTest() : mWindow(Spec()) {}
  static platform::TWindowSpec Spec() {
    platform::TWindowSpec spec;
    spec.showsMenuBar = false;
    spec.bounds = MakeRect(100, 100, 164, 148);  // 64 x 48
    return spec;
  }
  platform::TPort& Port() { return mWindow.Port(); }
  bool Black(int h, int v) { return Port().GetPixel({h, v}) == kBlack; }
  std::vector<RGBColor> Snapshot() {
    std::vector<RGBColor> pixels;
    for (int v = 0; v < 48; ++v)
      for (int h = 0; h < 64; ++h) pixels.push_back(Port().GetPixel({h, v}));
    return pixels;
  }
  int CountBlack(const platform::Rect& area) {
    int count = 0;
    for (int v = area.top; v < area.bottom; ++v)
      for (int h = area.left; h < area.right; ++h) count += Black(h, v);
    return count;
  }
  platform::TPlatformWindow mWindow;
};

TEST_F(PortTest, TheBackBufferMatchesTheContentAndStartsWhite) {
  EXPECT_EQ(Port().Bounds(), MakeRect(0, 0, 64, 48));
  EXPECT_EQ(Port().GetPixel({0, 0}), kWhite);
  EXPECT_EQ(Port().GetPixel({63, 47}), kWhite);
}

TEST_F(PortTest, RectanglesFillAndFrameInsideTheirEdges) {
  Port().PaintRect(MakeRect(10, 5, 20, 12));
  EXPECT_EQ(CountBlack(MakeRect(0, 0, 64, 48)), 10 * 7);
  EXPECT_TRUE(Black(10, 5));
  EXPECT_TRUE(Black(19, 11));
  EXPECT_FALSE(Black(20, 11));
  EXPECT_FALSE(Black(19, 12));

  Port().PenSize(2, 2);
  Port().FrameRect(MakeRect(30, 20, 40, 30));
  EXPECT_TRUE(Black(30, 20));
  EXPECT_TRUE(Black(31, 21));
  EXPECT_FALSE(Black(32, 22));
  EXPECT_TRUE(Black(38, 28));
  EXPECT_TRUE(Black(39, 29));
  EXPECT_FALSE(Black(40, 29));
  EXPECT_EQ(CountBlack(MakeRect(30, 20, 40, 30)), 100 - 36);

  // Patterns are aligned to the port: the grey pattern is a checkerboard of even h + v.
  Port().FillRect(MakeRect(0, 40, 8, 48), platform::kGrayPattern);
  for (int v = 40; v < 48; ++v)
    for (int h = 0; h < 8; ++h) EXPECT_EQ(Black(h, v), (h + v) % 2 == 0) << h << "," << v;
}

TEST_F(PortTest, AnOvalIsSymmetricAndTouchesTheMiddleOfEachSide) {
  Port().PaintOval(MakeRect(0, 0, 21, 11));
  EXPECT_TRUE(Black(10, 5));
  for (Point p : {Point{0, 5}, Point{20, 5}, Point{10, 0}, Point{10, 10}}) EXPECT_TRUE(Black(p.h, p.v));
  for (Point p : {Point{0, 0}, Point{20, 0}, Point{0, 10}, Point{20, 10}, Point{21, 5}, Point{10, 11}})
    EXPECT_FALSE(Black(p.h, p.v)) << p.h << "," << p.v;
  for (int v = 0; v < 11; ++v)
    for (int h = 0; h < 21; ++h) {
      EXPECT_EQ(Black(h, v), Black(20 - h, v)) << h << "," << v;
      EXPECT_EQ(Black(h, v), Black(h, 10 - v)) << h << "," << v;
    }
}

TEST_F(PortTest, ALineSetsOnePixelPerStepWithBothEnds) {
  Port().MoveTo(2, 3);
  Port().LineTo(11, 6);
  EXPECT_EQ(CountBlack(MakeRect(0, 0, 64, 48)), 10);
  for (int h = 2; h <= 11; ++h) EXPECT_EQ(CountBlack(MakeRect(h, 0, h + 1, 48)), 1) << h;
  EXPECT_TRUE(Black(2, 3));
  EXPECT_TRUE(Black(11, 6));
  EXPECT_EQ(Port().PenLocation(), (Point{11, 6}));
}

// Lines that run out of the port, by any distance up to the ends of the coordinate range, set
// the port's pixels of the same line and take no longer than their visible part: such lines come
// from arrows of displacements of 1e30 pixels, and were once walked point by point.
TEST_F(PortTest, LinesFarOutsideThePortSetOnlyTheirVisiblePixels) {
  constexpr std::int32_t kFar = 2'147'483'647, kNear = -2'147'483'647 - 1;
  // The pixels of a line from (0, 0) with slope 2/3 that ends inside the port ...
  Port().MoveTo(0, 0);
  Port().LineTo(63, 42);
  const auto inside = Snapshot();
  Port().EraseRect(MakeRect(0, 0, 64, 48));
  // ... are those of the same line walked on for 3e8 pixels, and of the way back from there.
  Port().MoveTo(0, 0);
  Port().LineTo(300'000'000, 200'000'000);
  EXPECT_EQ(Snapshot(), inside);
  EXPECT_EQ(Port().PenLocation(), (Point{300'000'000, 200'000'000}));
  struct TCase {
    Point from, to;
    int black;  // pixels set in the 64 x 48 port
    platform::Rect where;  // all of them inside this
  };
  const TCase cases[] = {
      {{kNear, 20}, {kFar, 20}, 64, MakeRect(0, 20, 64, 21)},         // across, both ends far out
      {{30, kFar}, {30, kNear}, 48, MakeRect(30, 0, 31, 48)},         // down and up the column
      {{10, 10}, {1'000'000'010, 1'000'000'010}, 38, MakeRect(10, 10, 48, 48)},  // the diagonal
      {{kNear, kNear}, {kFar, kFar}, 48, MakeRect(0, 0, 48, 48)},     // the diagonal, both far
      {{-1'000'000'000, -5}, {1'000'000'000, -5}, 0, MakeRect(0, 0, 0, 0)},  // passes above
      {{kFar, kFar}, {kFar, kNear}, 0, MakeRect(0, 0, 0, 0)},         // far to the right
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from.h << "," << c.from.v << " to " << c.to.h << "," << c.to.v);
    Port().EraseRect(MakeRect(0, 0, 64, 48));
    Port().MoveTo(c.from.h, c.from.v);
    Port().LineTo(c.to.h, c.to.v);
    EXPECT_EQ(CountBlack(MakeRect(0, 0, 64, 48)), c.black);
    EXPECT_EQ(CountBlack(c.where), c.black);
  }
  // A polygon frame with a far corner is cut the same way.
  Port().EraseRect(MakeRect(0, 0, 64, 48));
  Port().FramePoly({{5, 5}, {kFar, 5}, {5, kFar}});
  EXPECT_EQ(CountBlack(MakeRect(0, 5, 64, 6)), 59);
  EXPECT_EQ(CountBlack(MakeRect(5, 5, 6, 48)), 43);
}

TEST_F(PortTest, XorDrawnTwiceRestoresThePixels) {
  Port().PaintOval(MakeRect(5, 5, 40, 30));
  Port().FillRect(MakeRect(30, 10, 60, 40), platform::kGrayPattern);
  const auto before = Snapshot();

  Port().PenMode(platform::TransferMode::Xor);
  const auto band = MakeRect(8, 8, 50, 35);
  Port().FrameRect(band);
  const auto during = Snapshot();
  int changed = 0;
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (before[i] == during[i]) continue;
    ++changed;
    EXPECT_EQ(during[i], before[i] == kBlack ? kWhite : kBlack);
  }
  EXPECT_EQ(changed, 2 * (band.Width() + band.Height()) - 4);  // exactly the one-pixel frame
  Port().FrameRect(band);
  Port().MoveTo(0, 47);
  Port().LineTo(63, 0);
  Port().MoveTo(0, 47);
  Port().LineTo(63, 0);
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(PortTest, TextLandsOnItsBaselineWithinItsWidth) {
  Port().TextFont("geneva");
  Port().TextSize(14);
  const int width = Port().StringWidth("Hello");
  const auto info = Port().GetFontInfo();
  ASSERT_GT(width, 0);
  EXPECT_GT(width, Port().StringWidth("Hi"));
  Port().MoveTo(5, 25);
  Port().DrawString("Hello");
  EXPECT_EQ(Port().PenLocation(), (Point{5 + width, 25}));
  const int inside = CountBlack(MakeRect(5, 25 - info.ascent, 5 + width, 25 + info.descent));
  EXPECT_GT(inside, 20);
  EXPECT_EQ(CountBlack(MakeRect(0, 0, 64, 48)), inside);  // nothing outside the text's box
  // Hard-edged glyphs: drawing the text again in Xor erases it.
  Port().TextMode(platform::TransferMode::Xor);
  Port().MoveTo(5, 25);
  Port().DrawString("Hello");
  EXPECT_EQ(CountBlack(MakeRect(0, 0, 64, 48)), 0);
  // Larger and bold text is wider.
  Port().TextFont("Times");
  Port().TextSize(24);
  EXPECT_GT(Port().StringWidth("Hello"), width);
  Port().TextFont("monaco");
  Port().TextSize(12);
  EXPECT_EQ(Port().StringWidth("iiii"), Port().StringWidth("WWWW"));  // fixed width
}

TEST_F(PortTest, TheClipLimitsDrawing) {
  Port().ClipRect(MakeRect(10, 10, 20, 20));
  Port().PaintRect(MakeRect(0, 0, 64, 48));
  EXPECT_EQ(CountBlack(MakeRect(0, 0, 64, 48)), 100);
  Port().SetClip(platform::TRegion::FromOval(MakeRect(30, 0, 50, 20)));
  Port().PaintRect(MakeRect(0, 0, 64, 48));
  EXPECT_TRUE(Black(40, 10));
  EXPECT_FALSE(Black(30, 0));
  Port().ClipWideOpen();
  Port().EraseRect(MakeRect(0, 0, 64, 48));
  EXPECT_EQ(CountBlack(MakeRect(0, 0, 64, 48)), 0);
}

TEST(Region, AnEvenOddStarLeavesItsCentreOut) {
  // A pentagram drawn in one stroke: its points are inside, its central pentagon is covered twice.
  const std::vector<Point> star{{50, 0}, {79, 90}, {2, 35}, {98, 35}, {21, 90}};
  const auto region = platform::TRegion::FromPolygon(star);
  const auto bounds = region.Bounds();  // pixels whose centres lie inside: within the star's box
  EXPECT_TRUE(bounds.left >= 2 && bounds.top >= 0 && bounds.right <= 98 && bounds.bottom <= 90);
  for (Point tip : {Point{50, 8}, Point{8, 36}, Point{92, 36}, Point{25, 86}, Point{75, 86}})
    EXPECT_TRUE(region.Contains(tip)) << tip.h << "," << tip.v;
  for (Point out : {Point{50, 50}, Point{50, 40}, Point{50, 60}, Point{50, 88}, Point{10, 10}, Point{99, 50}})
    EXPECT_FALSE(region.Contains(out)) << out.h << "," << out.v;

  // Painting the polygon on a port puts pixels exactly where the region holds them.
  platform::TOffscreenWorld world(MakeRect(0, 0, 100, 100), 32);
  world.Port().PaintPoly(star);
  for (int v = 0; v < 100; v += 3)
    for (int h = 0; h < 100; h += 3)
      EXPECT_EQ(world.Port().GetPixel({h, v}) == kBlack, region.Contains({h, v})) << h << "," << v;
}

TEST(Region, InsetShrinksAndGrowsByTheNeighbourhood) {
  const auto square = platform::TRegion::FromRect(MakeRect(10, 10, 30, 30));
  EXPECT_EQ(square.Inset(4, 4), platform::TRegion::FromRect(MakeRect(14, 14, 26, 26)));
  EXPECT_EQ(square.Inset(-4, -4), platform::TRegion::FromRect(MakeRect(6, 6, 34, 34)));
  EXPECT_EQ(square.Inset(3, -2), platform::TRegion::FromRect(MakeRect(13, 8, 27, 32)));
  EXPECT_TRUE(square.Inset(10, 10).IsEmpty());  // nothing is 10 pixels from the outside
  // An L shape: the band between grown and shrunk holds the pixels near its outline only.
  const auto shape = platform::TRegion::FromRect(MakeRect(0, 0, 40, 10)).United(
      platform::TRegion::FromRect(MakeRect(0, 10, 10, 40)));
  const auto band = shape.Inset(-2, -2).Subtracted(shape.Inset(2, 2));
  EXPECT_TRUE(band.Contains({41, 5}));   // just beyond the right end
  EXPECT_TRUE(band.Contains({11, 20}));  // beside the inner edge
  EXPECT_FALSE(band.Contains({5, 5}));   // deep inside the corner
  EXPECT_FALSE(band.Contains({20, 20})); // well outside, in the notch
}

// Framing an oval of 20,000 rows with a wide pen: its work, the rectangles of the unions the
// inset makes, grows with the rows times the logarithm of their number (each row goes through
// about log2(rows) unions), not with the square of the rows.
TEST(Region, InsetWorkGrowsWithTheRowsTimesTheirLogarithm) {
  const auto oval = platform::TRegion::FromOval(MakeRect(0, 0, 3000, 20000));
  std::uint64_t made = 0;
  const auto inside = oval.Inset(12, 12, &made);
  EXPECT_FALSE(inside.IsEmpty());
  EXPECT_TRUE(oval.Contains({1500, 5}) && !inside.Contains({1500, 5}));
  EXPECT_GT(made, 20000u);
  EXPECT_LT(made, std::uint64_t{20000} * 15 * 8) << made;
  // Counted only where asked: the same inset without a count gives the same region.
  EXPECT_EQ(oval.Inset(12, 12), inside);
}

TEST(OffscreenWorld, IndexedPicturesCopyScaledLikeAnIndexedWorld) {
  // A 3 × 2 picture of indices onto 9 × 4 pixels: each source pixel repeated 3 × 2 times.
  const platform::ColorTable colors{kWhite, RGBColor{65535, 0, 0}, kBlack};
  const std::uint8_t pixels[] = {0, 1, 2, 2, 1, 7};  // 7 is beyond the table: black
  platform::TOffscreenWorld world(MakeRect(0, 0, 12, 6), 32);
  platform::CopyIndexedPixels(pixels, 3, 2, 3, colors, world.Port(), MakeRect(0, 0, 3, 2), MakeRect(1, 1, 10, 5));
  const RGBColor expected[2][3] = {{kWhite, RGBColor{65535, 0, 0}, kBlack}, {kBlack, RGBColor{65535, 0, 0}, kBlack}};
  for (int y = 1; y < 5; ++y)
    for (int x = 1; x < 10; ++x) EXPECT_EQ(world.Port().GetPixel({x, y}), expected[(y - 1) / 2][(x - 1) / 3]) << x << "," << y;
  EXPECT_EQ(world.Port().GetPixel({10, 2}), kWhite);  // beyond the target: untouched
}

TEST(OffscreenWorld, IndexedPicturesCopyUnscaledPixelForPixel) {
  // A 5 × 3 picture of indices copied at its own size: the part of each source rectangle that
  // lies on the picture lands in place; the rest of the target keeps its colour.
  const platform::ColorTable colors{kWhite, RGBColor{65535, 0, 0}, RGBColor{0, 0, 65535}, kBlack};
  const std::uint8_t pixels[] = {1, 2, 3, 1, 2, 3, 3, 1, 2, 9, 2, 1, 0, 3, 3};  // 9: black
  const RGBColor grey{117 * 257, 117 * 257, 117 * 257};
  struct TCase {
    platform::Rect from, to;
  };
  for (const TCase& c : {TCase{MakeRect(0, 0, 5, 3), MakeRect(0, 0, 5, 3)},
                         TCase{MakeRect(1, 1, 4, 3), MakeRect(6, 2, 9, 4)},
                         TCase{MakeRect(3, 0, 7, 3), MakeRect(2, 4, 6, 7)},      // past the right edge
                         TCase{MakeRect(-2, -1, 3, 2), MakeRect(1, 1, 6, 4)},    // past the left and top
                         TCase{MakeRect(0, 0, 5, 3), MakeRect(8, 6, 13, 9)}}) {  // partly off the target
    SCOPED_TRACE(testing::Message() << c.from.left << "," << c.from.top << " to " << c.to.left << "," << c.to.top);
    platform::TOffscreenWorld world(MakeRect(0, 0, 10, 8), 32);
    world.Port().ForeColor(grey);
    world.Port().PaintRect(MakeRect(0, 0, 10, 8));
    platform::CopyIndexedPixels(pixels, 5, 3, 5, colors, world.Port(), c.from, c.to);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 10; ++x) {
        const int sx = c.from.left + x - c.to.left, sy = c.from.top + y - c.to.top;
        const bool covered = c.to.Contains({x, y}) && sx >= 0 && sx < 5 && sy >= 0 && sy < 3;
        const std::uint8_t index = covered ? pixels[sx + 5 * sy] : 0;
        const RGBColor expected = !covered ? grey : index < colors.size() ? colors[index] : kBlack;
        EXPECT_EQ(world.Port().GetPixel({x, y}), expected) << x << "," << y;
      }
  }
}

TEST(OffscreenWorld, IndexedPixelsCopyThroughTheColourTableWithMaskAndModes) {
  const platform::ColorTable colors{kWhite, RGBColor{65535, 0, 0}, kBlack};
  platform::TOffscreenWorld indexed(MakeRect(10, 10, 18, 18), 8, colors);  // local coordinates 10..17
  EXPECT_EQ(indexed.Port().Depth(), 8);
  indexed.Port().ForeColor(RGBColor{65535, 0, 0});
  indexed.Port().PaintRect(MakeRect(10, 10, 14, 18));  // left half red
  EXPECT_EQ(indexed.Port().BaseAddress()[0], 1);
  EXPECT_EQ(indexed.Port().BaseAddress()[4], 0);

  platform::TOffscreenWorld screen(MakeRect(0, 0, 16, 16), 32);
  const auto source = MakeRect(10, 10, 18, 18);
  // Scaled twice up into the whole screen world.
  platform::CopyBits(indexed.Port(), screen.Port(), source, MakeRect(0, 0, 16, 16), platform::TransferMode::Copy);
  EXPECT_EQ(screen.Port().GetPixel({0, 0}), (RGBColor{65535, 0, 0}));
  EXPECT_EQ(screen.Port().GetPixel({7, 15}), (RGBColor{65535, 0, 0}));
  EXPECT_EQ(screen.Port().GetPixel({8, 0}), kWhite);

  // Xor twice restores; NotCopy inverts; a mask limits the copy.
  platform::CopyBits(indexed.Port(), screen.Port(), source, MakeRect(0, 0, 8, 8), platform::TransferMode::Xor);
  EXPECT_EQ(screen.Port().GetPixel({0, 0}), kBlack);
  platform::CopyBits(indexed.Port(), screen.Port(), source, MakeRect(0, 0, 8, 8), platform::TransferMode::Xor);
  EXPECT_EQ(screen.Port().GetPixel({0, 0}), (RGBColor{65535, 0, 0}));
  platform::CopyBits(indexed.Port(), screen.Port(), source, MakeRect(0, 0, 8, 8), platform::TransferMode::NotCopy);
  EXPECT_EQ(screen.Port().GetPixel({0, 0}), (RGBColor{0, 65535, 65535}));
  EXPECT_EQ(screen.Port().GetPixel({5, 0}), kBlack);
  const auto mask = platform::TRegion::FromRect(MakeRect(8, 8, 10, 10));
  platform::CopyBits(indexed.Port(), screen.Port(), source, MakeRect(8, 8, 16, 16), platform::TransferMode::NotCopy,
                     &mask);
  EXPECT_EQ(screen.Port().GetPixel({9, 9}), (RGBColor{0, 65535, 65535}));
  EXPECT_EQ(screen.Port().GetPixel({10, 10}), kWhite);  // outside the mask
}

// Unscaled copies pixel for pixel against the source read one pixel at a time: between worlds
// whose local coordinates differ, with source rectangles reaching past the source world (those
// pixels left alone), under a clip and a mask, from direct and indexed sources.
TEST(OffscreenWorld, UnscaledCopiesPutEachSourcePixelInItsPlace) {
  const platform::ColorTable colors{kWhite, RGBColor{65535, 0, 0}, RGBColor{0, 0, 65535}, kBlack};
  const auto paint = [](platform::TPort& port, int depth) {
    // A different colour in every pixel of the direct world; stripes of the table's colours.
    const platform::Rect b = port.Bounds();
    for (int v = b.top; v < b.bottom; ++v)
      for (int h = b.left; h < b.right; ++h) {
        const auto c = static_cast<std::uint16_t>((h * 31 + v * 7) & 0xff);
        const std::array<RGBColor, 4> stripes{kWhite, RGBColor{65535, 0, 0}, RGBColor{0, 0, 65535}, kBlack};
        const RGBColor direct{static_cast<std::uint16_t>(c * 257), static_cast<std::uint16_t>((255 - c) * 257), 4626};
        port.SetPixel({h, v}, depth == 8 ? stripes[static_cast<std::size_t>((h + 2 * v) & 3)] : direct);
      }
  };
  struct TCase {
    int depth;
    platform::Rect from, to;
    bool clipped, masked;
  };
  const std::vector<TCase> cases = {
      {32, MakeRect(5, 3, 45, 33), MakeRect(0, 0, 40, 30), false, false},    // the whole source
      {32, MakeRect(-4, 10, 26, 40), MakeRect(12, 2, 42, 32), false, false}, // past its left and bottom
      {32, MakeRect(30, -6, 60, 14), MakeRect(3, 20, 33, 40), true, false},  // past its right and top
      {32, MakeRect(10, 8, 40, 28), MakeRect(8, 9, 38, 29), true, true},
      {8, MakeRect(7, 4, 37, 34), MakeRect(10, 5, 40, 35), false, true},
      {8, MakeRect(0, 0, 50, 40), MakeRect(-2, -3, 48, 37), true, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.depth << " bits to " << c.to.left << "," << c.to.top);
    platform::TOffscreenWorld source(MakeRect(5, 3, 45, 33), c.depth, c.depth == 8 ? colors : platform::ColorTable{});
    paint(source.Port(), c.depth);
    platform::TOffscreenWorld target(MakeRect(-6, 0, 50, 44), 32);
    target.Port().ForeColor(RGBColor{1000, 2000, 3000});
    target.Port().PaintRect(target.Port().Bounds());
    const platform::Rect clip = MakeRect(2, 4, 30, 36);
    if (c.clipped) target.Port().ClipRect(clip);
    const auto mask = platform::TRegion::FromOval(MakeRect(8, 6, 36, 30));
    platform::CopyBits(source.Port(), target.Port(), c.from, c.to, platform::TransferMode::Copy, c.masked ? &mask : nullptr);
    const platform::Rect inSource = source.Port().Bounds();
    int copied = 0;
    for (int v = -6; v < 44; ++v)
      for (int h = -6; h < 50; ++h) {
        const Point at{h, v}, from{h - c.to.left + c.from.left, v - c.to.top + c.from.top};
        const bool takes = c.to.Contains(at) && inSource.Contains(from) && (!c.clipped || clip.Contains(at)) &&
                           (!c.masked || mask.Contains(at)) && target.Port().Bounds().Contains(at);
        if (!target.Port().Bounds().Contains(at)) continue;
        const RGBColor expected = takes ? source.Port().GetPixel(from) : RGBColor{1000, 2000, 3000};
        const RGBColor got = target.Port().GetPixel(at);
        ASSERT_TRUE(got.red >> 8 == expected.red >> 8 && got.green >> 8 == expected.green >> 8 &&
                    got.blue >> 8 == expected.blue >> 8)
            << h << "," << v;
        copied += takes;
      }
    EXPECT_GT(copied, 50);
  }
}

}  // namespace
