// The marquee's model: Shift-squared rubber bands, the marquee's pixels as bands of rows, the two
// checks of the region commands, the polygon's corners with its start box and its room, and the
// atoms a marquee selects.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "builder/ScreenAtomOperations.h"
#include "builder/Selection.h"
#include "builder/TBuilderState.h"

namespace qrvs::builder {
namespace {

using platform::MakeRect;
using platform::Point;
using platform::Rect;

// Exercises the selection model from the drag of the pointer down to the marks on the atoms. Plain
// functions turn a start and a pointer position into rectangles, sides and texts; TSelectionArea
// holds the resulting pixels. The Marquee tests put such an area into a TBuilderState and run the
// checks, moves and atom selection on it. Polygons follow a fixed order: StartPolygon,
// AddPolygonPoint until closed is set, then FinishPolygon. Throughout, the right and bottom edges
// of a rectangle lie outside it.
TEST(RubberBand, ShiftMakesASquareOfTheSmallerExtentInTheDragsDirection) {
  struct TCase {
    Point p0, p;
    Rect square;
  };
  const TCase cases[] = {
      {{100, 100}, {150, 120}, MakeRect(100, 100, 120, 120)},
      {{100, 100}, {50, 120}, MakeRect(80, 100, 100, 120)},
      {{100, 100}, {150, 80}, MakeRect(100, 80, 120, 100)},
      {{100, 100}, {70, 40}, MakeRect(70, 70, 100, 100)},
      {{100, 100}, {100, 130}, MakeRect(100, 100, 100, 100)},  // no width: a square of none
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p.h << "," << c.p.v);
    // SquareCorner moves the pointer's corner and SpannedRect puts the two corners in order. For
    // the drag from (100, 100) to (70, 40) the extents are 30 and 60, so the side is 30 and the
    // corner (70, 70), giving the rectangle 70, 70, 100, 100.
    const Rect r = SpannedRect(c.p0, SquareCorner(c.p0, c.p));
    EXPECT_EQ(r, c.square);
  }
}

TEST(RubberBand, PointerClampedToTheCanvasAndPolygonSidesConstrained) {
  // The limits are 400 and 300 themselves, not 399 and 299: a rectangle excludes its right and
  // bottom edges, so only a corner at (400, 300) lets it take in the last column and row.
  EXPECT_EQ(ClampToCanvas({-5, 500}, 400, 300), (Point{0, 300}));
  EXPECT_EQ(ClampToCanvas({401, -1}, 400, 300), (Point{400, 0}));
  // The longer extent decides the direction: 20 across against 5 down gives a horizontal side,
  // which keeps the row of the start point.
  EXPECT_EQ(ConstrainSegment({10, 10}, {30, 15}), (Point{30, 10}));
  EXPECT_EQ(ConstrainSegment({10, 10}, {15, 30}), (Point{10, 30}));
  EXPECT_EQ(ConstrainSegment({10, 10}, {20, 20}), (Point{10, 20}));  // 45°: vertical
}

TEST(RubberBand, PositionTexts) {
  // Width and height are pointer minus start and keep their sign: 80 − 100 = −20. The move text
  // below does the same with 7 − 10 = −3 and 15 − 10 = 5.
  EXPECT_EQ(RubberBandText({100, 100}, {80, 120}), "x,y: 80,120 (W: -20px, H: 20px)");
  EXPECT_EQ(MarqueeMoveText({10, 10}, {7, 15}), "x,y: 7,15 (\u2206x,\u2206y: -3,5)");
}

// Brute-force membership of a list of rectangles.
bool InAny(const std::vector<Rect>& rects, Point p) {
  for (const Rect& r : rects)
    if (r.Contains(p)) return true;
  return false;
}

TEST(SelectionArea, ContainsExactlyThePixelsOfItsRectanglesAndSurvivesMoves) {
  // A ring with a notch, as banded rectangles, and the same pixels given as overlapping ones.
  const std::vector<Rect> banded = {MakeRect(10, 5, 30, 8),  MakeRect(10, 8, 13, 20), MakeRect(20, 8, 30, 20),
                                    MakeRect(10, 20, 30, 22), MakeRect(40, 20, 41, 21)};
  const std::vector<Rect> overlapping = {MakeRect(10, 5, 30, 8),  MakeRect(10, 5, 13, 22), MakeRect(20, 8, 30, 22),
                                         MakeRect(12, 20, 25, 22), MakeRect(40, 20, 41, 21)};
  const TSelectionArea area(banded);
  // Equality holds only if the area reduces any list of rectangles to the same bands. In row 20
  // the overlapping stretches 10–13, 12–25 and 20–30 must join into 10–30, while the pixel at 40
  // stays separate.
  EXPECT_EQ(TSelectionArea(overlapping), area);
  EXPECT_EQ(area.Bounds(), MakeRect(10, 5, 41, 22));
  // The scan goes beyond the bounds on all four sides, so pixels outside, in the hole of the ring
  // and in the gap before column 40 are tested as well.
  for (std::int32_t v = 0; v < 30; ++v)
    for (std::int32_t h = 0; h < 50; ++h) ASSERT_EQ(area.Contains({h, v}), InAny(banded, {h, v})) << h << "," << v;
  // Its own rectangles give it back.
  EXPECT_EQ(TSelectionArea(area.Rects()), area);
  TSelectionArea moved = area;
  // The shift takes the left edge from 10 to −2, so negative coordinates have to work too.
  moved.Translate(-12, 7);
  for (std::int32_t v = 0; v < 30; ++v)
    for (std::int32_t h = 0; h < 50; ++h) ASSERT_EQ(moved.Contains({h - 12, v + 7}), area.Contains({h, v}));
  EXPECT_TRUE(TSelectionArea().IsEmpty());
  EXPECT_FALSE(TSelectionArea().Contains({0, 0}));
}

// Gives each test a fresh state with a 400 × 300 canvas and collects in messages what the code
// under test would tell the user.
class Marquee : public ::testing::Test {
protected:
  Marquee() {
    state.hooks.putMessage = [this](std::string_view text) { messages.emplace_back(text); };
    state.geometry.xRes = 400;
    state.geometry.yRes = 300;
  }
  // Sets the rectangle and the pixel area from the same r; the checks and the hit tests rely on
  // the two agreeing.
  void Select(const Rect& r) { SetSelection(state.selection, kRoiRect, r, TSelectionArea({r})); }
  TBuilderState state;
  std::vector<std::string> messages;
};

TEST_F(Marquee, TheChecksStopACommandWithoutAMarqueeOrWithOneBeyondTheCanvas) {
  EXPECT_TRUE(NoSelection(state));
  ASSERT_EQ(messages, std::vector<std::string>{"No Selection Made"});
  struct TCase {
    Rect r;
    bool outside;
  };
  const TCase cases[] = {
      {MakeRect(0, 0, 400, 300), false},    // the edges themselves
      {MakeRect(100, 50, 400, 300), false},
      {MakeRect(100, 50, 401, 300), true},  // one pixel past the right
      {MakeRect(100, 50, 200, 301), true},  // past the bottom
      {MakeRect(-1, 50, 200, 100), true},
      {MakeRect(10, -1, 200, 100), true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.r.left << "," << c.r.top << "," << c.r.right << "," << c.r.bottom);
    // Emptied for each case, so that the count below belongs to this case alone.
    messages.clear();
    Select(c.r);
    EXPECT_FALSE(NoSelection(state));
    // The check returns true when the command must stop, and only then leaves a message.
    EXPECT_EQ(NotInBounds(state), c.outside);
    EXPECT_EQ(messages.size(), c.outside ? 1u : 0u);
    if (c.outside) {
      EXPECT_EQ(messages.front(), "Region must be entirely within the window");
    }
  }
}

TEST_F(Marquee, ARectangleHitsInsideItsRectangleAndMovesWithItsPixels) {
  Select(MakeRect(100, 100, 120, 120));
  EXPECT_TRUE(SelectionContains(state.selection, {100, 100}));
  EXPECT_TRUE(SelectionContains(state.selection, {119, 119}));
  EXPECT_FALSE(SelectionContains(state.selection, {120, 110}));
  const std::uint64_t version = state.selection.areaVersion;
  MoveSelection(state.selection, 5, -3);
  EXPECT_EQ(state.selection.roiRect, MakeRect(105, 97, 125, 117));
  EXPECT_EQ(state.selection.area.Bounds(), state.selection.roiRect);
  // Only a change of the version is required, not a particular step.
  EXPECT_NE(state.selection.areaVersion, version);
  ClearSelection(state.selection);
  // (110, 110) lies inside the moved rectangle 105, 97, 125, 117, so the miss comes from clearing
  // and not from the move.
  EXPECT_FALSE(SelectionContains(state.selection, {110, 110}));
  SelectWholeArea(state);
  EXPECT_EQ(state.selection.roiRect, MakeRect(0, 0, 400, 300));
  EXPECT_FALSE(NotInBounds(state));
}

TEST_F(Marquee, ThePatternStepsThroughItsEightRows) {
  std::vector<std::int32_t> seen;
  // The returned value is the one after the step: the first call gives 1, and the eighth wraps
  // from 7 to 0.
  for (int k = 0; k < 9; ++k) seen.push_back(AdvancePattern(state.selection));
  EXPECT_EQ(seen, (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7, 0, 1}));
}

TEST_F(Marquee, AnAreaSelectsTheAtomsOfTheLayerWhoseCentreLiesInIt) {
  // Centres at window rows yRes − sy − 1.
  const Point centres[] = {{10, 10}, {15, 12}, {29, 30}, {30, 30}, {200, 200}};
  for (const Point c : centres) {
    ScreenAtomRec a;
    a.sx = c.h;
    // Inverts the row formula, since sy counts upwards from the bottom: window row 10 is stored as
    // 300 − 10 − 1 = 289.
    a.sy = state.geometry.yRes - c.v - 1;
    a.state = 1;
    state.screenAtoms.push_back(a);
  }
  state.screenAtoms[1].occupancy = -999.5f;  // removed: keeps its mark
  const TSelectionArea area({MakeRect(0, 0, 30, 40)});
  // Atoms 0 and 2 are counted. Atom 1 lies in the area but is removed, so it is neither counted
  // nor changed; atom 3 at column 30 is just past the right edge and loses its mark along with
  // atom 4.
  EXPECT_EQ(SelectAtomsInRegion(state, area, false), 2);
  std::vector<std::int32_t> marks;
  for (const ScreenAtomRec& a : state.screenAtoms) marks.push_back(a.state);
  EXPECT_EQ(marks, (std::vector<std::int32_t>{1, 1, 1, 0, 0}));
  state.screenAtoms[4].state = 1;
  EXPECT_EQ(SelectAtomsInRegion(state, area, true), 2);  // Shift adds, clears nothing
  EXPECT_EQ(state.screenAtoms[4].state, 1);
}

// Areas of one stretch a row (a rectangle, a disc) and of two (a disc beside a bar), against
// 200,000 centres in and around them, some removed, all marked at random first: the selection by
// the area equals the selection by its pixels one by one, in every atom's mark and the count,
// with and without Shift.
TEST_F(Marquee, AreasSelectTheAtomsTheirPixelsHoldWhateverTheirShape) {
  std::vector<Rect> disc, discAndBar;
  for (std::int32_t v = 40; v < 240; ++v) {
    // Taken at the middle of the row. For v = 40, dy is −0.995 and half becomes 14, a stretch from
    // 156 to 184. The shape is 200 rows high and up to 298 pixels wide.
    const double dy = (v + 0.5 - 140) / 100.0;
    const auto half = static_cast<std::int32_t>(150 * std::sqrt(std::max(0.0, 1 - dy * dy)));
    if (half > 0) disc.push_back(MakeRect(170 - half, v, 170 + half, v + 1));
  }
  discAndBar = disc;
  // The disc reaches column 319 at most and the bar starts at 330, so rows 100 to 179 hold two
  // separate stretches.
  discAndBar.push_back(MakeRect(330, 100, 390, 180));
  struct TCase {
    const char* name;
    TSelectionArea area;
    // What RowSpans must return: whether one stretch per row is enough to describe the area.
    bool oneStretch;
  };
  const TCase cases[] = {{"rectangle", TSelectionArea({MakeRect(20, 30, 380, 270)}), true},
                         {"disc", TSelectionArea(disc), true},
                         {"disc and bar", TSelectionArea(discAndBar), false}};
  std::uint32_t seed = 12345;
  // Unsigned arithmetic wraps by definition, so the sequence is the same on every platform.
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (int k = 0; k < 200000; ++k) {
    ScreenAtomRec a;
    // The shift drops the weak low bits of the generator and leaves 24 bits, so the cast cannot
    // turn negative. The columns run from −20 to 419, past both sides of the canvas.
    a.sx = static_cast<std::int32_t>(next() >> 8) % 440 - 20;
    a.sy = static_cast<std::int32_t>(next() >> 8) % 340 - 20;
    a.state = static_cast<std::int32_t>(next() >> 8) % 3;
    if (next() % 17 == 0) a.occupancy = -999.5f;
    state.screenAtoms.push_back(a);
  }
  for (const TCase& c : cases) {
    std::vector<TSelectionArea::TRowSpan> spans;
    EXPECT_EQ(c.area.RowSpans(spans), c.oneStretch) << c.name;
    for (const bool shift : {false, true}) {
      // Both runs start from fresh copies, so the marks set by one run never reach another.
      TBuilderState byArea = state, byPixels = state;
      const std::int32_t count = SelectAtomsInRegion(byArea, c.area, shift);
      // The overload taking a test per pixel serves as the reference for the one taking an area.
      EXPECT_EQ(count, SelectAtomsInRegion(byPixels, [&c](Point p) { return c.area.Contains(p); }, shift)) << c.name;
      EXPECT_GT(count, 10000) << c.name;
      // Differences are counted first, so that a mismatch gives one failure instead of thousands.
      std::size_t differing = 0;
      for (std::size_t i = 0; i < state.screenAtoms.size(); ++i)
        differing += byArea.screenAtoms[i].state != byPixels.screenAtoms[i].state ? 1 : 0;
      EXPECT_EQ(differing, 0u) << c.name << (shift ? ", Shift" : "");
    }
  }
}

TEST(PolygonSelection, FourClicksClosingInTheStartBoxMakeFourSides) {
  TPolygonSelection polygon;
  StartPolygon(polygon, {100, 100});
  for (const Point p : {Point{200, 100}, Point{200, 200}, Point{100, 200}}) {
    AddPolygonPoint(polygon, p);
    EXPECT_FALSE(polygon.closed);
  }
  AddPolygonPoint(polygon, {103, 97});  // in the 8 × 8 box round the start
  ASSERT_TRUE(polygon.closed);
  // n counts the sides: three clicks and the closing one. After FinishPolygon the last corner is
  // the start itself, not the click at (103, 97).
  EXPECT_EQ(polygon.n, 4);
  ASSERT_TRUE(FinishPolygon(polygon));
  EXPECT_EQ(polygon.points[4], (Point{100, 100}));
  // The box's edges: 4 to the left and above belong to it, 4 to the right and below do not.
  EXPECT_TRUE(PolygonStartBox({100, 100}).Contains({96, 96}));
  EXPECT_FALSE(PolygonStartBox({100, 100}).Contains({104, 100}));
}

TEST(PolygonSelection, ClosedByItsFirstClickItIsDropped) {
  TPolygonSelection polygon;
  StartPolygon(polygon, {50, 50});
  AddPolygonPoint(polygon, {52, 49});
  ASSERT_TRUE(polygon.closed);
  EXPECT_EQ(polygon.n, 1);
  // One side encloses nothing, so finishing refuses and also resets closed.
  EXPECT_FALSE(FinishPolygon(polygon));
  EXPECT_FALSE(polygon.closed);
}

TEST(PolygonSelection, ItClosesItselfWhenItsRoomIsFull) {
  TPolygonSelection polygon;
  StartPolygon(polygon, {0, 0});
  int clicks = 0;
  while (!polygon.closed) {
    ++clicks;
    // The clicks move right and alternate between rows 70 and 50, so none falls into the start box
    // and only the lack of room can close the polygon.
    AddPolygonPoint(polygon, {10 * clicks, 50 + (clicks % 2) * 20});
    ASSERT_LE(clicks, kPolygonPoints);
  }
  // The points are the start, kPolygonPoints − 2 clicks and one place for the closing corner,
  // which makes kPolygonPoints in all and one side fewer.
  EXPECT_EQ(clicks, kPolygonPoints - 2);
  EXPECT_EQ(polygon.n, kPolygonPoints - 1);
  EXPECT_EQ(polygon.points.size(), static_cast<std::size_t>(kPolygonPoints));
  EXPECT_EQ(polygon.points[static_cast<std::size_t>(kPolygonPoints - 2)], (Point{10 * clicks, 50}));  // last click kept
  AddPolygonPoint(polygon, {1, 1});  // a click after closing changes nothing
  EXPECT_EQ(polygon.points.size(), static_cast<std::size_t>(kPolygonPoints));
  ASSERT_TRUE(FinishPolygon(polygon));
  EXPECT_EQ(polygon.points.back(), (Point{0, 0}));
}

}  // namespace
}  // namespace qrvs::builder
