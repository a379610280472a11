// The canvas's windows and pictures: the colour table against the standard library's colour
// conversions (tools/make_builder_colour_table.py), the layout of the bottom strip and the clip,
// the canvas fitted to the screen, the info and atom windows, the nesting offscreen switch, the
// splash and About box on the tick clock, the drawn cursors, the pictures that cannot be had or
// must grow, the element tables from the atom data, and the repaint from the screen atoms.

#include <gtest/gtest.h>

#include <bit>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "builder/CanvasLayout.h"
#include "builder/ElementTables.h"
#include "builder/TBuilderState.h"
#include "builder/ui/BuilderColors.h"
#include "builder/ui/BuilderCursors.h"
#include "builder/ui/BuilderWindows.h"
#include "builder/ui/OffscreenPort.h"
#include "builder/ui/ScreenRedraw.h"
#include "builder/ui/SplashWindow.h"
#include "builder/ui/TBuilderCanvas.h"
#include "builder/ui/ViewWindow.h"
#include "builder/ui/ViewWindowPainter.h"
#include "crystal/ElementData.h"
#include "platform/TickClock.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/Port.h"
#include "platform/ui/SyntheticEvents.h"
#include "platform/ui/TickTimer.h"
#include "tests/app/ui/AppTestSupport.h"
#include "tests/builder/ui/ViewWindowTestSupport.h"

namespace qrvs::builder::test {
namespace {

using platform::MakeRect;
using platform::Rect;

TEST(BuilderColours, TableMatchesTheStandardLibrarysConversions) {
  const platform::ColorTable table = MakeBuilderColorTable();
  ASSERT_EQ(table.size(), 256u);
  std::ifstream in(std::string(QRVS_TEST_DATA_DIR) + "/builder/colour_table.txt");
  ASSERT_TRUE(in) << "tests/data/builder/colour_table.txt";
  std::string line;
  int compared = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    int entry = 0, red = 0, green = 0, blue = 0;
    fields >> entry >> red >> green >> blue;
    const platform::RGBColor got = table[static_cast<std::size_t>(entry)];
    // Within 8 of 65535: the hue is held in 1/65536 of a turn, and one such step moves the
    // middle channel by up to 6 units.
    EXPECT_NEAR(got.red, red, 8) << "entry " << entry;
    EXPECT_NEAR(got.green, green, 8) << "entry " << entry;
    EXPECT_NEAR(got.blue, blue, 8) << "entry " << entry;
    ++compared;
  }
  EXPECT_EQ(compared, 255);  // every entry but the unused 241
  // Each band runs from dark to lighter than its pure hue: its top entry is its lightest.
  for (int m = 1; m <= 15; ++m)
    EXPECT_GT(RGBToHSL(table[static_cast<std::size_t>(16 * m)]).lightness, 32768) << "band " << m;
}

TEST(BuilderColours, TheStripesMarchOneRowPerPattern) {
  const auto patterns = MakePatterns();
  for (std::size_t p = 1; p < 8; ++p)
    for (std::size_t row = 0; row < 8; ++row) EXPECT_EQ(patterns[p].rows[(row + 1) % 8], patterns[p - 1].rows[row]);
  // Five pixels on and three off in every row.
  for (std::uint8_t row : patterns[0].rows) EXPECT_EQ(std::popcount(row), 5);
}

TEST(CanvasLayout, ControlsFollowTheCanvasWidth) {
  struct TCase {
    std::int32_t w, h, layerBar;
  };
  for (const TCase c : {TCase{300, 200, 120}, TCase{200, 150, 84}, TCase{1024, 768, 120}}) {
    const TCanvasControls k = SizeControls(CreateCanvasControls(c.w, c.h), c.w, c.h);
    EXPECT_EQ(k.layerBar, MakeRect(0, c.h - 15, c.layerBar, c.h + 1)) << c.w;
    EXPECT_EQ(k.statusBar, MakeRect(c.layerBar, c.h - 15, c.w - 15, c.h + 1)) << c.w;
    EXPECT_EQ(k.grow, MakeRect(c.w - 15, c.h - 15, c.w, c.h)) << c.w;
    EXPECT_EQ(k.hGuide, MakeRect(0, 0, c.w + 1, 6)) << c.w;
    EXPECT_EQ(k.vGuide, MakeRect(0, 5, 6, c.h - 14)) << c.w;
  }
}

TEST(CanvasLayout, ClipLosesTheRulerStripsOnlyWhileTheRulerShows) {
  const TCanvasControls k = CreateCanvasControls(400, 300);
  EXPECT_EQ(GraphicsClip(MakeRect(0, 0, 400, 300), k, false), MakeRect(0, 0, 400, 285));
  EXPECT_EQ(GraphicsClip(MakeRect(0, 0, 400, 300), k, true), MakeRect(6, 6, 400, 285));
}

TEST(CanvasLayout, SavedCanvasIsBroughtOntoTheScreen) {
  const Rect screen = MakeRect(0, 0, 1280, 1024);
  struct TCase {
    const char* what;
    Rect saved, fitted;
  };
  for (const TCase& c : {TCase{"above", MakeRect(200, -700, 800, -100), MakeRect(200, 40, 800, 600)},
                         TCase{"left", MakeRect(-900, 100, -300, 600), MakeRect(120, 100, 600, 600)},
                         TCase{"right", MakeRect(1500, 100, 2100, 600), MakeRect(680, 100, 1280, 600)},
                         TCase{"below", MakeRect(200, 1100, 800, 1600), MakeRect(200, 524, 800, 1024)},
                         TCase{"larger", MakeRect(130, 50, 1500, 1200), MakeRect(130, 50, 1280, 1024)},
                         TCase{"inside", MakeRect(150, 60, 750, 560), MakeRect(150, 60, 750, 560)}})
    EXPECT_EQ(FitCanvasRect(c.saved, screen), c.fitted) << c.what;
  // The pictures take the larger area; equal areas keep the canvas.
  EXPECT_EQ(OffscreenRect(MakeRect(0, 0, 600, 400), screen), screen);
  EXPECT_EQ(OffscreenRect(MakeRect(0, 0, 2000, 2000), screen), MakeRect(0, 0, 2000, 2000));
  EXPECT_EQ(OffscreenRect(MakeRect(0, 0, 1024, 1280), screen), MakeRect(0, 0, 1024, 1280));
}

// Rows of the port holding ink.
std::set<int> InkedRows(const platform::TPort& port) {
  std::set<int> rows;
  const Rect b = port.Bounds();
  for (int v = b.top; v < b.bottom; ++v)
    for (int h = b.left; h < b.right; ++h)
      if (port.GetPixel({h, v}) != platform::kWhite) rows.insert(v);
  return rows;
}

TEST(InfoWindow, OneLinePerLineFeedTwelvePixelsApart) {
  EXPECT_EQ(InfoLines("View [1 1 0]"), std::vector<std::string>{"View [1 1 0]"});
  EXPECT_EQ(InfoLines("a\nb"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(InfoLines("a\n"), (std::vector<std::string>{"a", ""}));
  EXPECT_EQ(InfoLineOrigin(0), (platform::Point{2, 20}));
  EXPECT_EQ(InfoLineOrigin(1), (platform::Point{2, 32}));

  platform::TOffscreenWorld world(MakeRect(0, 0, 160, 60), 32);
  WriteInfo(world.Port(), "Xy");
  const std::set<int> one = InkedRows(world.Port());
  ASSERT_FALSE(one.empty());
  EXPECT_LE(*one.rbegin(), 23);  // one line, its baseline at 20 (descenders below)
  WriteInfo(world.Port(), "Xy\nXy");
  const std::set<int> two = InkedRows(world.Port());
  EXPECT_EQ(*two.begin(), *one.begin());  // erased and written again from the top
  EXPECT_EQ(*two.rbegin(), *one.rbegin() + 12);
  WriteInfo(world.Port(), "");
  EXPECT_TRUE(InkedRows(world.Port()).empty());
}

TEST(AtomWindow, BallsAreCappedByTheWindowWidth) {
  EXPECT_EQ(AtomWindowLayout(64).maxRadius, 9);
  EXPECT_EQ(AtomWindowLayout(62).maxRadius, 8);
  EXPECT_EQ(AtomWindowLayout(100).maxRadius, 9);
  EXPECT_EQ(AtomBallRadius(1.5f, 9), 6);
  EXPECT_EQ(AtomBallRadius(3.0f, 9), 9);
  EXPECT_EQ(AtomBallRadius(3.0f, 8), 8);
}

TEST(AtomWindow, ElementsOfAAndBOnceThenTheExtraOnes) {
  TBuilderState state;
  Xtal& a = state.Slot(TCrystalId::A).xtal;
  Xtal& b = state.Slot(TCrystalId::B).xtal;
  for (int z : {14, 8, 14}) a.atoms.push_back(AtomRec{.atomicNumber = z});
  for (int z : {8, 22}) b.atoms.push_back(AtomRec{.atomicNumber = z});
  a.defined = 1;
  SetTypesOfAtoms(state);
  EXPECT_EQ(state.zNum, (std::vector<std::int16_t>{14, 8}));  // B not defined: ignored
  b.defined = 1;
  SetTypesOfAtoms(state);
  EXPECT_EQ(state.zNum, (std::vector<std::int16_t>{14, 8, 22}));
  EXPECT_FALSE(SetExtraAtoms(state, "Ti"));  // shown already
  EXPECT_FALSE(SetExtraAtoms(state, "Qq"));
  EXPECT_TRUE(SetExtraAtoms(state, "Au"));
  EXPECT_FALSE(SetExtraAtoms(state, "au"));
  EXPECT_EQ(state.extraZNum, std::vector<std::int16_t>{79});
  // More kinds than the old fixed lists held are all kept.
  for (int z = 1; z <= 30; ++z) a.atoms.push_back(AtomRec{.atomicNumber = z});
  SetTypesOfAtoms(state);
  EXPECT_EQ(state.zNum.size(), 30u);
  EXPECT_EQ(AtomWindowRows(state).back(), 79);
  // After an open only the extra elements that shown screen atoms have stay: Ag is on screen, a
  // hidden (occupancy 0) Cu and the Au of no atom go.
  SetExtraAtoms(state, "Ag");
  SetExtraAtoms(state, "Cu");
  state.screenAtoms = {ScreenAtomRec{}, ScreenAtomRec{}};
  state.screenAtoms[0].atomicNumber = 47, state.screenAtoms[0].occupancy = 1;
  state.screenAtoms[1].atomicNumber = 29, state.screenAtoms[1].occupancy = 0;
  SetTypesOfOpenedAtoms(state);
  EXPECT_EQ(state.extraZNum, std::vector<std::int16_t>{47});
  EXPECT_EQ(state.zNum.size(), 30u);

  // The rows drawn: a check mark for a shown element, the ball in its colour, radius 4 px per Å.
  state.zNum = {14, 0};
  state.extraZNum.clear();
  state.elementColors[13] = {0x2020, 0x4040, 0xC0C0};  // as 8-bit channels hold it
  state.covRad[13] = 1.5f;
  state.drawElement[13] = true;
  platform::TOffscreenWorld world(MakeRect(0, 0, 80, 60), 32);
  DrawAtomWindow(world.Port(), state);
  const TAtomWindowLayout layout = AtomWindowLayout(80);
  EXPECT_EQ(world.Port().GetPixel({layout.ballCentre, 11}), state.elementColors[13]);
  EXPECT_EQ(world.Port().GetPixel({layout.ballCentre + 5, 11}), state.elementColors[13]);
  EXPECT_EQ(world.Port().GetPixel({layout.ballCentre + 8, 11}), platform::kWhite);
  EXPECT_TRUE(HasInk(world.Port(), MakeRect(8, 7, 17, 16)));  // the check mark
  // Row 2 stands for no element: no check mark, no symbol.
  EXPECT_FALSE(HasInk(world.Port(), MakeRect(1, 21, 23, 39)));
  EXPECT_FALSE(HasInk(world.Port(), MakeRect(25, 21, layout.column, 39)));
}

TEST(OffscreenSwitch, AnInnerPairRestoresTheOuterWorld) {
  platform::TOffscreenWorld canvas(MakeRect(0, 0, 8, 8), 32), outer(MakeRect(0, 0, 8, 8), 32),
      inner(MakeRect(0, 0, 8, 8), 32);
  platform::TPortSaver saved(nullptr);
  SetCanvasPort(&canvas.Port());
  {
    TOffscreenSwitch a(outer.Port());
    EXPECT_EQ(platform::CurrentPort(), &outer.Port());
    {
      TOffscreenSwitch b(inner.Port());  // the progress window or the hit test's cross
      EXPECT_EQ(platform::CurrentPort(), &inner.Port());
    }
    EXPECT_EQ(platform::CurrentPort(), &outer.Port());  // the rest still lands offscreen
    EXPECT_TRUE(IsOffscreen());
  }
  EXPECT_EQ(platform::CurrentPort(), &canvas.Port());
  EXPECT_FALSE(IsOffscreen());

  // Out of order: the outer pair ends first; the inner one then returns to the canvas.
  SetOffScreenPort(outer.Port());
  SetOffScreenPort(inner.Port());
  UnSetOffScreenPort(outer.Port());
  EXPECT_EQ(platform::CurrentPort(), &inner.Port());
  UnSetOffScreenPort(inner.Port());
  EXPECT_EQ(platform::CurrentPort(), &canvas.Port());
  UnSetOffScreenPort(inner.Port());  // not switched to: nothing
  EXPECT_EQ(platform::CurrentPort(), &canvas.Port());
  SetCanvasPort(nullptr);
}

TEST(OffscreenSwitch, ARectangleCopiesOnlyInsideTheMask) {
  platform::TOffscreenWorld world(MakeRect(0, 0, 20, 20), 32), window(MakeRect(0, 0, 20, 20), 32);
  world.Port().ForeColor(platform::kBlack);
  world.Port().PaintRect(MakeRect(0, 0, 20, 20));
  const platform::TRegion mask = platform::TRegion::FromRect(MakeRect(0, 0, 5, 20));
  UpdateFromOffscreenRect(window.Port(), world.Port(), MakeRect(2, 2, 10, 10), &mask);
  EXPECT_EQ(CountPixels(window.Port(), MakeRect(0, 0, 20, 20), platform::kBlack), 3 * 8);
  UpdateFromOffscreen(window.Port(), world.Port());
  EXPECT_EQ(CountPixels(window.Port(), MakeRect(0, 0, 20, 20), platform::kBlack), 400);
}

TEST(Splash, TwentyFiveFramesOnTheTickClockThenGone) {
  TSplash splash(false);
  ASSERT_TRUE(splash.Running());
  EXPECT_TRUE(splash.Window()->IsVisible());
  EXPECT_EQ(splash.Frames(), 1);
  std::vector<std::vector<platform::RGBColor>> pictures;
  for (int k = 1; k < kSplashFrames; ++k) {
    platform::AdvanceTicks(kSplashFrameTicks - 1);
    platform::FireDueTickTimers();
    EXPECT_EQ(splash.Frames(), k);  // not before its 5 ticks
    platform::AdvanceTicks(1);
    platform::FireDueTickTimers();
    EXPECT_EQ(splash.Frames(), k + 1);
    pictures.push_back(Pixels(splash.Window()->Port(), MakeRect(8, 8, 128, 128)));
  }
  EXPECT_NE(pictures[0], pictures[1]);  // the crystal turns
  platform::AdvanceTicks(kSplashFrameTicks);
  platform::FireDueTickTimers();
  EXPECT_FALSE(splash.Running());
  EXPECT_EQ(splash.Frames(), kSplashFrames);
}

TEST(Splash, TheAboutBoxRunsUntilAClick) {
  platform::ColorTable colors = MakeBuilderColorTable();
  const auto about = DoAdvertise(true, colors);
  for (int k = 0; k < 60; ++k) {
    platform::AdvanceTicks(kSplashFrameTicks);
    platform::FireDueTickTimers();
  }
  ASSERT_TRUE(about->Running());
  EXPECT_EQ(about->Frames(), 61);
  about->Window()->UpdateNow();
  // The version in colour-table entry 165, a blue-violet (its glyphs' edges are blended).
  ASSERT_GT(colors[165].blue, colors[165].red);
  int blue = 0;
  for (const platform::RGBColor& c : Pixels(about->Window()->Port(), MakeRect(265, 170, 418, 190)))
    blue += c.blue > c.red + 0x2000 && c.blue > c.green + 0x2000;
  EXPECT_GT(blue, 10);
  platform::PostMouseDown(*about->Window(), {200, 150});
  platform::DeliverPostedEvents();
  EXPECT_FALSE(about->Running());
}

TEST(Cursors, EveryToolHasItsDrawnCursorAndAMissingOneIsTheArrow) {
  const TToolCursors cursors = MakeCursors();
  std::set<std::array<std::uint16_t, 16>> pictures;
  for (std::size_t row = 0; row < kToolCount; ++row) {
    ASSERT_TRUE(cursors.tool[row]) << row;
    pictures.insert(cursors.tool[row]->image);
  }
  EXPECT_EQ(pictures.size(), 16u);  // the three selection tools share one
  EXPECT_FALSE(cursors.tool[18] || cursors.tool[19]);
  EXPECT_EQ(cursors.picker, cursors.tool[ToolRow(TCanvasTool::kPicker)]);
  ASSERT_TRUE(cursors.downMagnify);
  EXPECT_NE(cursors.downMagnify->image, cursors.tool[ToolRow(TCanvasTool::kMagnify)]->image);
  EXPECT_EQ(cursors.tool[11], BuilderCursor(1013));
  // The arrow points with its tip, the cross hair with its crossing.
  for (int id : {1012, 1019}) {
    const auto c = BuilderCursor(id);
    ASSERT_TRUE(c) << id;
    EXPECT_TRUE(c->image[static_cast<std::size_t>(c->hotSpot.v)] & (0x8000u >> c->hotSpot.h)) << id;
  }
  EXPECT_FALSE(BuilderCursor(999));

  // Without cursor 1016 the info tool keeps the arrow; the rest are made.
  const TToolCursors partial = MakeCursors([](int id) { return id == 1016 ? std::nullopt : BuilderCursor(id); });
  EXPECT_FALSE(partial.tool[1]);
  EXPECT_TRUE(partial.tool[2] && partial.downMagnify);
  TViewFixture f("Si.at");
  ShowCursor(f.window.Window(), partial.tool[1]);
  EXPECT_EQ(f.window.Window().Cursor(), platform::CursorShape::Arrow);
  ShowCursor(f.window.Window(), partial.tool[11]);
  EXPECT_EQ(f.window.Window().Cursor(), platform::CursorShape::Drawn);
  ASSERT_NE(f.window.Window().DrawnCursor(), nullptr);
  EXPECT_EQ(*f.window.Window().DrawnCursor(), *partial.tool[11]);
}

TEST(CanvasPictures, APictureThatCannotBeHadIsSaidAndTheCanvasGrowsItsOwn) {
  // Wider than any picture can be: refused without taking the memory.
  EXPECT_EQ(CreateOffScreen(MakeRect(0, 0, 100000000, 1)), nullptr);
  TScratchHome home("builder-canvas-pictures");
  TBuilderState state;
  std::vector<std::string> messages;
  state.hooks.putMessage = [&](std::string_view text) { messages.emplace_back(text); };
  struct : TCanvasOwner {
    void CanvasResized() override {}
    void CanvasMouseMoved(platform::Point) override {}
    void CanvasClosed() override {}
  } owner;
  TBuilderCanvas canvas(MakeRect(120, 60, 520, 360), state, owner);
  ASSERT_TRUE(canvas.MakeWorlds(MakeRect(0, 0, 800, 600)));
  EXPECT_EQ(canvas.OverlayWorld()->Bounds(), MakeRect(0, 0, 800, 600));
  // A canvas dragged onto a larger screen: the pictures grow with it.
  ASSERT_TRUE(canvas.MakeWorlds(MakeRect(0, 0, 1600, 500)));
  EXPECT_EQ(canvas.OverlayWorld()->Bounds(), MakeRect(0, 0, 1600, 600));
  EXPECT_EQ(canvas.ClipBufferWorld()->Bounds(), MakeRect(0, 0, 1600, 600));
  EXPECT_TRUE(messages.empty());
  EXPECT_FALSE(canvas.MakeWorlds(MakeRect(0, 0, 100000000, 1)));
  EXPECT_EQ(messages, std::vector<std::string>{"Failed to Allocate memory"});
  EXPECT_EQ(canvas.OverlayWorld()->Bounds(), MakeRect(0, 0, 1600, 600));  // kept
}

TEST(ElementTables, TheAtomDataFillsTheBuildersTablesOnly) {
  TBuilderState state;
  const platform::RGBColor before = gColors[13];
  const float radius = state.covRad[13];
  EXPECT_EQ(LoadAtomData(state, "Si 1.17 0.5 0.25 1.0\nXx 1 0 0 0\nU 1.42 0 1 0\n"), 2);
  EXPECT_EQ(state.elementColors[13], (platform::RGBColor{32767, 16383, 65535}));
  EXPECT_FLOAT_EQ(state.bondRadius[13], 1.17f);
  EXPECT_EQ(state.elementColors[91], (platform::RGBColor{0, 65535, 0}));
  EXPECT_FLOAT_EQ(state.covRad[13], radius);  // the drawing radii stay the preferences'
  EXPECT_EQ(gColors[13], before);
  EXPECT_FALSE(LoadAtomDataFile(state, "/nonexistent/CovalentRadii.txt"));
}

// Screen atoms at the depths, in a flat section view of 1 Å per pixel.
void SectionAtoms(TBuilderState& state, const std::vector<std::int32_t>& depths) {
  state.screenAtoms.clear();
  std::int32_t k = 0;
  for (std::int32_t depth : depths) {
    ScreenAtomRec a;
    a.atomicNumber = 14;
    a.sx = 40 + 30 * k, a.sy = 100, a.radius = 10, a.depth = depth;
    a.type = static_cast<std::int16_t>(k++);
    state.screenAtoms.push_back(a);
  }
  state.view.currentView = TViewKind::kCrystal;
  state.view.xtalView = TXtalViewKind::kSection;
  state.view.threeDBalls = false;
  state.xSection.left = 10, state.xSection.right = 300, state.xSection.bottom = 20, state.xSection.top = 180;
}

std::vector<std::int16_t> Order(const TBuilderState& state) {
  std::vector<std::int16_t> order;
  for (const ScreenAtomRec& a : state.screenAtoms) order.push_back(a.type);
  return order;
}

TEST(Repaint, ViewZeroOnlyClears) {
  TViewFixture f("Si.at");
  SectionAtoms(f.state, {1, 2, 3});
  ReDrawScreenAtoms(f.state, f.window);
  ASSERT_TRUE(HasInk(f.window.Window().Port(), f.window.DrawingArea()));
  SectionAtoms(f.state, {5, 1, 3});
  f.state.view.currentView = TViewKind::kNothing;
  ReDrawScreenAtoms(f.state, f.window);
  EXPECT_FALSE(HasInk(f.window.OffscreenPort(), f.window.DrawingArea()));
  EXPECT_FALSE(HasInk(f.window.Window().Port(), f.window.DrawingArea()));
  EXPECT_EQ(Order(f.state), (std::vector<std::int16_t>{0, 1, 2}));  // not even sorted
}

TEST(Repaint, SortsOnlyWhatIsOutOfOrderKeepingEqualDepthsAndCopiesOnce) {
  TViewFixture f("Si.at");
  SectionAtoms(f.state, {5, 1, 3, 1, 5});
  ReDrawScreenAtoms(f.state, f.window);
  EXPECT_EQ(Order(f.state), (std::vector<std::int16_t>{1, 3, 2, 0, 4}));  // far to near, stable
  EXPECT_EQ(WindowPixels(f.window), WorldPixels(f.window));
  // The frame of the section and the balls in the picture.
  const platform::TPort& world = f.window.OffscreenPort();
  const std::int32_t rows = f.state.geometry.yRes;
  EXPECT_EQ(world.GetPixel({10, rows - 100 - 1}), platform::kBlack);  // the left edge
  EXPECT_NE(world.GetPixel({40, rows - 100}), platform::kWhite);
  // Already in order: left as it is.
  SectionAtoms(f.state, {1, 1, 2});
  std::swap(f.state.screenAtoms[0].type, f.state.screenAtoms[1].type);
  ReDrawScreenAtoms(f.state, f.window);
  EXPECT_EQ(Order(f.state), (std::vector<std::int16_t>{1, 0, 2}));
  // Drawing through the painter into another port makes the same picture.
  platform::TOffscreenWorld copy(f.window.DrawingArea(), 32);
  TViewWindowPainter painter(copy.Port(), f.state, f.state.CurrentXtal());
  DrawScreenObjects(f.state, painter);
  EXPECT_EQ(Pixels(copy.Port(), f.window.DrawingArea()), WorldPixels(f.window));
}

// The order is checked as the balls are walked, thousands of atoms at a time: a pair out of
// order where two such runs meet, or at the very end, is found as well as one inside a run.
TEST(Repaint, FindsOnePairOutOfOrderAnywhereInALongList) {
  TViewFixture f("Si.at");
  for (const std::size_t at : {std::size_t{1000}, std::size_t{4095}, std::size_t{8191}, std::size_t{9998}}) {
    std::vector<std::int32_t> depths(10000);
    for (std::size_t i = 0; i < depths.size(); ++i) depths[i] = static_cast<std::int32_t>(i);
    std::swap(depths[at], depths[at + 1]);
    SectionAtoms(f.state, depths);
    ReDrawScreenAtoms(f.state, f.window);
    const auto& atoms = f.state.screenAtoms;
    EXPECT_EQ(atoms[at].type, static_cast<std::int16_t>(at + 1)) << at;
    EXPECT_TRUE(std::is_sorted(atoms.begin(), atoms.end(), [](const ScreenAtomRec& a, const ScreenAtomRec& b) {
      return a.depth < b.depth;
    })) << at;
  }
}

}  // namespace
}  // namespace qrvs::builder::test
