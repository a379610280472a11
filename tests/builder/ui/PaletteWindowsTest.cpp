// The tools window and the atom window of a started PrismolithX, used as a person uses them:
// presses and releases posted to the windows, double clicks made on the frozen tick clock, the
// dialogs answered through the modal responder. A tool pressed becomes current with its
// highlight and cursor; a double click on the magnifier undoes the magnification; the atom
// window switches an element's drawing, picks its colour with the pop-up picker, asks for its
// radius (also from a radius of 0) and replaces the element.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "builder/OrientationEntry.h"
#include "builder/PaletteClicks.h"
#include "builder/ScreenAtomOperations.h"
#include "builder/SectionEdits.h"
#include "builder/StructureReading.h"
#include "builder/TBuilderState.h"
#include "builder/ToolType.h"
#include "builder/ui/BuilderColors.h"
#include "builder/ui/BuilderCursors.h"
#include "builder/ui/BuilderWindows.h"
#include "builder/ui/ScreenRedraw.h"
#include "builder/ui/TBuilderCanvas.h"
#include "builder/ui/TPrismolithApp.h"
#include "builder/ui/ViewWindow.h"
#include "builder/ui/ViewWindowPainter.h"
#include "numeric/Rounding.h"
#include "platform/TickClock.h"
#include "platform/ui/Commands.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/ui/SyntheticEvents.h"
#include "tests/builder/ui/ViewWindowTestSupport.h"

namespace qrvs::builder::test {
namespace {

namespace fs = std::filesystem;
using platform::Point;

const fs::path kFiles = fs::path(QRVS_TEST_DATA_DIR) / "builder" / "files";

// Where the picker's cell k lies in the atom window when it opened for a press at row height v.
Point PickerCellInAtomWindow(std::int32_t w, std::int32_t v, std::int32_t k) {
  const platform::Rect cell = PickerCellRect(k);
  return {w - 1 + cell.left + kPickerCellSize / 2, v + cell.top + kPickerCellSize / 2};
}

TEST(ColourPicker, StartCellOfEntriesBetweenTheBandTops) {
  struct TCase {
    std::int32_t entry;
    std::optional<std::int32_t> cell;
  };
  for (const TCase c : {TCase{254, 15}, TCase{16, 0}, TCase{240, 14}, TCase{100, 5}, TCase{255, 14},
                        TCase{15, std::nullopt}, TCase{0, std::nullopt}})
    EXPECT_EQ(PickerStartCell(c.entry), c.cell) << c.entry;
}

class PaletteWindows : public ::testing::Test {
protected:
  PaletteWindows() : mHome("builder-palettes"), mApp(std::make_unique<TPrismolithApp>()) {
    State().hooks.putMessage = [this](std::string_view text) { messages.emplace_back(text); };
    // Flat balls: each element in its one colour.
    State().view.threeDBalls = false;
  }

  TBuilderState& State() { return mApp->State(); }
  TViewWindow& View() { return mApp->Canvas()->View(); }
  platform::TPlatformWindow& Tools() { return *mApp->Tools()->PlatformWindow(); }
  platform::TPlatformWindow& Atoms() { return *mApp->AtomWindow()->PlatformWindow(); }
  TAtomWindow& AtomWindow() { return static_cast<TAtomWindow&>(*mApp->AtomWindow()); }
  std::int32_t AtomWindowWidth() { return Atoms().Port().Bounds().Width(); }

  // Silicon as crystal A, its block of unit cells on the canvas.
  void OpenSilicon() {
    mApp->OpenFiles({kFiles / "Si.at"});
    ASSERT_EQ(State().view.currentView, 2);
    ASSERT_EQ(State().zNum, std::vector<std::int16_t>{14});
  }

  // A press and its release `gap` ticks after the previous press (by default too late for a
  // double click); a release elsewhere ends the path of moves.
  void Press(platform::TPlatformWindow& w, Point at, std::uint32_t gap = 0, const std::vector<Point>& moves = {}) {
    platform::AdvanceTicks(gap != 0 ? gap : platform::DoubleClickTicks() + 1);
    platform::PostMouseDown(w, at);
    for (Point p : moves) platform::PostMouseMove(w, p);
    platform::PostMouseUp(w, moves.empty() ? at : moves.back());
    platform::DeliverPostedEvents();
  }
  void ClickTool(int tool, std::uint32_t gap = 0) {
    const platform::Rect r = mApp->Tools()->Tools()[static_cast<std::size_t>(tool)].Rect();
    Press(Tools(), {(r.left + r.right) / 2, (r.top + r.bottom) / 2}, gap);
  }
  // The middle of the row's check, symbol or ball column.
  Point AtomRowPoint(int row, TAtomColumn column) {
    const std::int32_t w = AtomWindowWidth(), c = AtomWindowLayout(w).column;
    const std::int32_t h = column == TAtomColumn::kCheck ? 10 : column == TAtomColumn::kSymbol ? (24 + c) / 2 : (c + w) / 2;
    return {h, 20 * row + 10};
  }
  void ClickAtomRow(int row, TAtomColumn column, std::uint32_t gap = 0) {
    Press(Atoms(), AtomRowPoint(row, column), gap);
  }

  // The cursor the canvas shows with the mouse moved over its middle.
  std::optional<platform::TCursorBits> CanvasCursor() {
    const platform::Rect area = View().DrawingArea();
    platform::PostMouseMove(View().Window(), {(area.left + area.right) / 2, (area.top + area.bottom) / 2});
    platform::DeliverPostedEvents();
    const platform::TCursorBits* cursor = View().Window().DrawnCursor();
    if (cursor == nullptr) return std::nullopt;
    return *cursor;
  }

  int CanvasPixelsOf(int z) { return CountPixels(View().Window().Port(), View().DrawingArea(), ViewElementColor(State(), z)); }

  // The tool whose button shows selected, -1 when none or several do.
  int HighlightedTool() {
    int shown = -1, count = 0;
    const auto& tools = mApp->Tools()->Tools();
    for (std::size_t t = 0; t < tools.size(); ++t)
      if (tools[t].IsSelected()) shown = static_cast<int>(t), ++count;
    return count == 1 ? shown : -1;
  }

  TScratchHome mHome;
  std::unique_ptr<TPrismolithApp> mApp;
  std::vector<std::string> messages;
};

// ---- The tools window ---------------------------------------------------------------------------

TEST_F(PaletteWindows, APressedToolBecomesCurrentHighlightedWithItsCursor) {
  ASSERT_EQ(State().view.currentTool, kRotateTool);
  ASSERT_EQ(HighlightedTool(), kRotateTool);
  for (int tool : {kArrowTool, kDistanceTool, kOvalSelectTool, kPickerTool, kRotateTool}) {
    ClickTool(tool);
    EXPECT_EQ(State().view.currentTool, tool);
    EXPECT_EQ(HighlightedTool(), tool);
    // The button shows inverted: black where the plain button is white.
    const platform::Rect r = mApp->Tools()->Tools()[static_cast<std::size_t>(tool)].Rect();
    EXPECT_EQ(Tools().Port().GetPixel({r.left + 2, r.top + 2}), platform::kBlack) << tool;
    EXPECT_EQ(CanvasCursor(), mApp->Cursors().tool[static_cast<std::size_t>(tool)]) << tool;
  }
  // Only the picker's cursor shows over the atom window.
  ClickTool(kPickerTool);
  ASSERT_NE(Atoms().DrawnCursor(), nullptr);
  EXPECT_EQ(*Atoms().DrawnCursor(), *mApp->Cursors().picker);
  ClickTool(kArrowTool);
  EXPECT_EQ(Atoms().Cursor(), platform::CursorShape::Arrow);
  EXPECT_TRUE(messages.empty());
}

TEST_F(PaletteWindows, TheAddAtomToolWithNothingShownAsksNothing) {
  std::vector<std::string> asked;
  TQuestionRecorder questions(Answer({}, std::nullopt, asked));
  ClickTool(kAddAtomTool);
  EXPECT_EQ(State().view.currentTool, kAddAtomTool);
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(State().palettes.atomicNum, 29);
}

// Silicon and rock salt with the orientation relation of the section road, then the interface
// cross-section from the Draw menu.
void ShowInterface(TPrismolithApp& app) {
  TBuilderState& state = app.State();
  app.OpenFiles({kFiles / "Si.at"});
  ASSERT_EQ(OpenStructFile(state, TCrystalId::B, kFiles / "NaCl.at"), TOpenResult::kOpened);
  std::vector<std::string> asked;
  {
    TQuestionRecorder questions(Answer({[](platform::TPlatformWindow& w) {
                                          Click(w, 4);
                                          w.SetControlText(platform::ItemId(5), "1");
                                          w.SetControlText(platform::ItemId(6), "1");
                                          w.SetControlText(platform::ItemId(7), "0");
                                          w.SetControlText(platform::ItemId(9), "30");
                                          w.SetControlText(platform::ItemId(10), "20");
                                          Click(w, 1);
                                        }},
                                       std::nullopt, asked));
    ASSERT_TRUE(platform::ChooseMenuCommand(platform::FourChar("BdwA")));
  }
  TOrientationEntry e;
  e.planesAndDirections = {"1", "1", "1", "1", "1", "1", "1", "-1", "0", "1", "-1", "0"};
  e.normal = {"0", "0", "1"};
  e.zone = {"1", "0", "0"};
  ASSERT_EQ(VerifyOrientationRelation(state, e).item, 0);
  {
    TQuestionRecorder questions(Answer({[](platform::TPlatformWindow& w) {
                                          w.SetControlText(platform::ItemId(4), "30");
                                          w.SetControlText(platform::ItemId(5), "24");
                                          Click(w, 1);
                                        }},
                                       std::nullopt, asked));
    ASSERT_TRUE(platform::ChooseMenuCommand(platform::FourChar("Bxsc")));
  }
  ASSERT_EQ(state.view.currentView, 1);
  ASSERT_EQ(asked, (std::vector<std::string>{"143", "130"}));
}

std::vector<Point> PixelPlaces(const TBuilderState& state) {
  std::vector<Point> places;
  for (const ScreenAtomRec& a : state.screenAtoms) places.push_back({a.sx, a.sy});
  return places;
}

TEST_F(PaletteWindows, ADoubleClickOnTheMagnifierUndoesTheMagnificationInTheInterface) {
  ShowInterface(*mApp);
  TBuilderState& state = State();
  const auto places = PixelPlaces(state);
  const auto pixels = WindowPixels(View());
  // Magnified twice over, as the magnifier leaves it.
  state.view.magnification = 2.0f;
  ASSERT_TRUE(DoZoomCrystal(state));
  ReDrawScreenAtoms(state, View());
  ASSERT_NE(PixelPlaces(state), places);

  // Two clicks as far apart as the interval: two single clicks.
  ClickTool(kMagnifyTool);
  ClickTool(kMagnifyTool, platform::DoubleClickTicks());
  EXPECT_EQ(state.view.magnification, 2.0f);
  EXPECT_EQ(state.view.currentTool, kMagnifyTool);

  ClickTool(kMagnifyTool, platform::DoubleClickTicks() - 1);
  EXPECT_EQ(state.view.magnification, 1.0f);
  EXPECT_EQ(PixelPlaces(state), places);
  EXPECT_EQ(WindowPixels(View()), pixels);
  EXPECT_EQ(state.view.currentTool, kRectSelectTool);
  EXPECT_EQ(HighlightedTool(), kRectSelectTool);
  EXPECT_EQ(CanvasCursor(), mApp->Cursors().tool[kRectSelectTool]);
}

TEST_F(PaletteWindows, ADoubleClickOnTheMagnifierGivesTheBlockItsScaleBack) {
  OpenSilicon();
  TBuilderState& state = State();
  const float scale = state.geometry.scale;
  const auto pixels = WindowPixels(View());
  // Magnified by 1.1 twice: the Å per pixel divided as often.
  state.view.magnification = 1.21f;
  state.geometry.scale = scale / 1.1f / 1.1f;
  mApp->RedrawView();
  ASSERT_NE(WindowPixels(View()), pixels);

  ClickTool(kMagnifyTool);
  ClickTool(kMagnifyTool, 1);
  EXPECT_EQ(state.view.magnification, 1.0f);
  EXPECT_NEAR(state.geometry.scale, scale, 1e-6f * scale);
  EXPECT_EQ(WindowPixels(View()), pixels);
  EXPECT_EQ(state.view.currentTool, kRectSelectTool);
}

// ---- The atom window ----------------------------------------------------------------------------

TEST_F(PaletteWindows, TheCheckColumnSwitchesTheElementOnceForADoubleClick) {
  OpenSilicon();
  TBuilderState& state = State();
  ASSERT_GT(CanvasPixelsOf(14), 0);
  ClickAtomRow(0, TAtomColumn::kCheck);
  EXPECT_FALSE(state.drawElement[13]);
  EXPECT_EQ(CanvasPixelsOf(14), 0);
  // The second click of a double click does nothing.
  ClickAtomRow(0, TAtomColumn::kCheck, platform::DoubleClickTicks() - 1);
  EXPECT_FALSE(state.drawElement[13]);
  ClickAtomRow(0, TAtomColumn::kCheck);
  EXPECT_TRUE(state.drawElement[13]);
  EXPECT_GT(CanvasPixelsOf(14), 0);
  // Below the last row, and on the symbol or the ball with a single click: nothing.
  Press(Atoms(), {10, 20 * 1 + 10});
  ClickAtomRow(0, TAtomColumn::kSymbol);
  ClickAtomRow(0, TAtomColumn::kBall);
  EXPECT_TRUE(state.drawElement[13]);
  EXPECT_TRUE(messages.empty());
}

TEST_F(PaletteWindows, ThePickerFramesTheCurrentEntryAndAnswersTheCellLetGoOn) {
  OpenSilicon();
  TBuilderState& state = State();
  const platform::ColorTable table = MakeBuilderColorTable();
  ClickTool(kPickerTool);
  const std::int32_t w = AtomWindowWidth();
  const Point ball = AtomRowPoint(0, TAtomColumn::kBall);
  struct TCase {
    const char* what;
    std::vector<std::int32_t> cells;  // dragged over in turn
    bool releasedOutside;
    std::int32_t entry;
  };
  for (const TCase& c : {TCase{"on the cell it opened with", {15}, false, 254}, TCase{"on cell 14", {14}, false, 240},
                         TCase{"on cell 0", {0}, false, 16}, TCase{"outside after cell 3", {3}, true, 64}}) {
    state.palettes.colorIndices[13] = 254;
    state.elementColors[13] = table[254];
    ReDrawScreenAtoms(state, View());
    std::vector<Point> moves;
    for (std::int32_t k : c.cells) moves.push_back(PickerCellInAtomWindow(w, ball.v, k));
    if (c.releasedOutside) moves.push_back({w / 2, ball.v + kPickerSize + 40});
    Press(Atoms(), ball, 0, moves);
    EXPECT_EQ(state.palettes.colorIndices[13], c.entry) << c.what;
    EXPECT_EQ(state.elementColors[13], table[static_cast<std::size_t>(c.entry)]) << c.what;
    EXPECT_GT(CanvasPixelsOf(14), 0) << c.what;
    EXPECT_FALSE(AtomWindow().ColorEntryWindow().IsVisible()) << c.what;
  }
  // Opened for 254, the frame went round cell 15 and stayed there when let go on it.
  state.palettes.colorIndices[13] = 254;
  Press(Atoms(), ball, 0, {PickerCellInAtomWindow(w, ball.v, 15)});
  const platform::TPort& picker = AtomWindow().ColorEntryWindow().PlatformWindow()->Port();
  const platform::Rect cell15 = PickerCellRect(15);
  EXPECT_EQ(picker.GetPixel({cell15.left, cell15.top + 5}), platform::kBlack);
  EXPECT_EQ(picker.GetPixel({cell15.left + 5, cell15.bottom - 1}), platform::kBlack);
  EXPECT_NE(picker.GetPixel({PickerCellRect(14).left, PickerCellRect(14).top + 5}), platform::kBlack);

  // Without the picker tool the ball is no colour choice.
  ClickTool(kArrowTool);
  Press(Atoms(), ball, 0, {PickerCellInAtomWindow(w, ball.v, 0)});
  EXPECT_EQ(state.palettes.colorIndices[13], 254);
}

TEST_F(PaletteWindows, ADoubleClickOnTheBallAsksForTheRadiusAlsoFromZero) {
  OpenSilicon();
  TBuilderState& state = State();
  struct TCase {
    float before;
    const char* typed;
    float after;
  };
  for (const TCase c : {TCase{1.11f, "1.5", 1.5f}, TCase{0.0f, "1.2", 1.2f}}) {
    state.covRad[13] = c.before;
    UpdateAtomicRadius(state, 14);
    std::vector<std::string> asked;
    TQuestionRecorder questions(Answer({[&](platform::TPlatformWindow& w) {
                                          w.SetControlText(platform::ItemId(3), c.typed);
                                          Click(w, 1);
                                        }},
                                       std::nullopt, asked));
    ClickAtomRow(0, TAtomColumn::kBall);
    ClickAtomRow(0, TAtomColumn::kBall, 1);
    EXPECT_EQ(asked, std::vector<std::string>{"136"});
    EXPECT_FLOAT_EQ(state.covRad[13], c.after);
    // Each ball as large as a fresh view of the block draws it: half the radius at the scale.
    const auto expected = static_cast<std::int32_t>(numeric::near(c.after * 0.5f / state.geometry.scale));
    ASSERT_GT(expected, 0);
    std::vector<std::int32_t> radii;
    for (const ScreenAtomRec& a : state.screenAtoms) {
      EXPECT_EQ(a.radius, expected);
      radii.push_back(a.radius);
    }
    mApp->RedrawView();
    std::vector<std::int32_t> rebuilt;
    for (const ScreenAtomRec& a : state.screenAtoms) rebuilt.push_back(a.radius);
    EXPECT_EQ(rebuilt, radii) << c.typed;
  }
  EXPECT_TRUE(messages.empty());
}

TEST_F(PaletteWindows, ADoubleClickOnTheSymbolReplacesTheElement) {
  OpenSilicon();
  TBuilderState& state = State();
  std::vector<std::string> asked;
  TQuestionRecorder questions(Answer({[](platform::TPlatformWindow& w) {
                                        Click(w, 33);  // germanium
                                        Click(w, 1);
                                      }},
                                     std::nullopt, asked));
  ClickAtomRow(0, TAtomColumn::kSymbol);
  ClickAtomRow(0, TAtomColumn::kSymbol, platform::DoubleClickTicks() - 1);
  EXPECT_EQ(asked, std::vector<std::string>{"256"});
  EXPECT_EQ(state.zNum, std::vector<std::int16_t>{32});
  const Xtal& x = state.Slot(TCrystalId::A).xtal;
  ASSERT_EQ(x.numAtoms(), 8);
  for (const std::vector<AtomRec>* list : {&x.atoms, &x.basis})
    for (const AtomRec& a : *list) {
      EXPECT_EQ(a.atomicNumber, 32);
      EXPECT_STREQ(a.symbol, "Ge");
    }
  EXPECT_TRUE(state.Slot(TCrystalId::A).needsToBeSaved);
  if (ViewElementColor(state, 32) != ViewElementColor(state, 14)) {
    EXPECT_GT(CanvasPixelsOf(32), 0);
    EXPECT_EQ(CanvasPixelsOf(14), 0);
  }
}

TEST_F(PaletteWindows, AnElementReplacedByOneListedAlreadyIsListedOnce) {
  mApp->OpenFiles({kFiles / "NaCl.at"});
  TBuilderState& state = State();
  ASSERT_EQ(state.zNum.size(), 2u);
  const int sodiumRow = state.zNum[0] == 11 ? 0 : 1;
  std::vector<std::string> asked;
  TQuestionRecorder questions(Answer({[](platform::TPlatformWindow& w) {
                                        Click(w, 18);  // chlorine
                                        Click(w, 1);
                                      }},
                                     std::nullopt, asked));
  ClickAtomRow(sodiumRow, TAtomColumn::kSymbol);
  ClickAtomRow(sodiumRow, TAtomColumn::kSymbol, 1);
  EXPECT_EQ(asked, std::vector<std::string>{"256"});
  EXPECT_EQ(state.zNum, std::vector<std::int16_t>{17});
  for (const AtomRec& a : state.Slot(TCrystalId::A).xtal.atoms) EXPECT_EQ(a.atomicNumber, 17);
}

}  // namespace
}  // namespace qrvs::builder::test
