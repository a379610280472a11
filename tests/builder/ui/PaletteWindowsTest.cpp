// The tools window and the atom window of a started PrismolithX, used as a person uses them:
// presses and releases posted to the windows, double clicks made on the frozen tick clock, the
// dialogs answered through the modal responder. A tool pressed becomes current with its
// highlight and cursor; a double click on the magnifier undoes the magnification; the atom
// window switches an element's drawing, picks its colour with the pop-up picker, asks for its
// radius (also from a radius of 0) and replaces the element.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "builder/CanvasLayout.h"
#include "builder/Layers.h"
#include "builder/OrientationEntry.h"
#include "builder/PaletteClicks.h"
#include "builder/ScreenAtomOperations.h"
#include "builder/SectionEdits.h"
#include "builder/Selection.h"
#include "builder/StructureReading.h"
#include "builder/TBuilderState.h"
#include "builder/CanvasTool.h"
#include "builder/ui/BuilderColors.h"
#include "builder/ui/BuilderCursors.h"
#include "builder/ui/BuilderWindows.h"
#include "builder/ui/ScreenRedraw.h"
#include "builder/ui/TBuilderCanvas.h"
#include "builder/ui/TPrismolithApp.h"
#include "builder/ui/ViewCommands.h"
#include "builder/ui/ViewWindow.h"
#include "builder/ui/ViewWindowPainter.h"
#include "numeric/Rounding.h"
#include "platform/TickClock.h"
#include "platform/ui/Commands.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/ui/SyntheticEvents.h"
#include "tests/builder/ui/CanvasTestSupport.h"
#include "tests/builder/ui/MenuChoice.h"
#include "tests/builder/ui/ViewWindowTestSupport.h"

namespace qrvs::builder::test {
namespace {

using platform::Point;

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

class PaletteWindows : public TCanvasFixture {
protected:
  PaletteWindows() {
    // Flat balls: each element in its one colour.
    state().view.threeDBalls = false;
  }

  platform::TPlatformWindow& Tools() { return *app->Tools()->PlatformWindow(); }
  platform::TPlatformWindow& Atoms() { return *app->AtomWindow()->PlatformWindow(); }
  TAtomWindow& AtomWindow() { return static_cast<TAtomWindow&>(*app->AtomWindow()); }
  std::int32_t AtomWindowWidth() { return Atoms().Port().Bounds().Width(); }

  // Silicon as crystal A, its block of unit cells on the canvas.
  void OpenSilicon() {
    OpenCrystal(TCrystalId::A, "Si.at");
    ASSERT_EQ(state().view.currentView, TViewKind::kCrystal);
    ASSERT_EQ(state().zNum, std::vector<std::int16_t>{14});
  }

  // A click on the tool's button `gap` ticks after the last press.
  void ClickToolAfter(TCanvasTool tool, std::uint32_t gap) {
    platform::AdvanceTicks(gap);
    ClickTool(tool, {}, true);
  }
  // The middle of the row's check, symbol or ball column.
  Point AtomRowPoint(int row, TAtomColumn column) {
    const std::int32_t w = AtomWindowWidth(), c = AtomWindowLayout(w).column;
    const std::int32_t h = column == TAtomColumn::kCheck ? 10 : column == TAtomColumn::kSymbol ? (24 + c) / 2 : (c + w) / 2;
    return {h, 20 * row + 10};
  }
  // A click on the row's column, well after the last press or `gap` ticks after it.
  void ClickAtomColumn(int row, TAtomColumn column, std::optional<std::uint32_t> gap = std::nullopt) {
    if (gap) platform::AdvanceTicks(*gap);
    ClickAtomRow(row, AtomRowPoint(row, column).h, {}, gap.has_value());
  }

  // A double click on the first row's symbol, germanium chosen in the periodic table.
  void ReplaceTheFirstElementByGermanium() {
    answer = Answer({[](platform::TPlatformWindow& w) {
                      test::Click(w, 33);  // germanium
                      test::Click(w, 1);
                    }},
                    std::nullopt, asked);
    ClickAtomColumn(0, TAtomColumn::kSymbol);
    ClickAtomColumn(0, TAtomColumn::kSymbol, platform::DoubleClickTicks() - 1);
    answer = {};
  }

  int CanvasPixelsOf(int z) { return CountPixels(port(), view().DrawingArea(), ViewElementColor(state(), z)); }

  // The cursor the canvas shows with the mouse moved over its middle.
  std::optional<platform::TCursorBits> CanvasCursor() {
    const platform::Rect area = view().DrawingArea();
    platform::PostMouseMove(window(), {(area.left + area.right) / 2, (area.top + area.bottom) / 2});
    platform::DeliverPostedEvents();
    const platform::TCursorBits* cursor = window().DrawnCursor();
    if (cursor == nullptr) return std::nullopt;
    return *cursor;
  }

  // The tool whose button shows selected, -1 when none or several do.
  // The one highlighted button's tool, or nothing when none or several are.
  std::optional<TCanvasTool> HighlightedTool() {
    std::optional<TCanvasTool> shown;
    int count = 0;
    const auto& tools = app->Tools()->Tools();
    for (std::size_t t = 0; t < tools.size(); ++t)
      if (tools[t].IsSelected()) shown = static_cast<TCanvasTool>(t), ++count;
    return count == 1 ? shown : std::nullopt;
  }
};

// ---- The tools window ---------------------------------------------------------------------------

TEST_F(PaletteWindows, APressedToolBecomesCurrentHighlightedWithItsCursor) {
  ASSERT_EQ(state().view.currentTool, TCanvasTool::kRotate);
  ASSERT_EQ(HighlightedTool(), TCanvasTool::kRotate);
  for (TCanvasTool tool : {TCanvasTool::kArrow, TCanvasTool::kDistance, TCanvasTool::kOvalSelect, TCanvasTool::kPicker,
                           TCanvasTool::kRotate}) {
    ClickTool(tool);
    EXPECT_EQ(state().view.currentTool, tool);
    EXPECT_EQ(HighlightedTool(), tool);
    // The button shows inverted: black where the plain button is white.
    const platform::Rect r = app->Tools()->Tools()[ToolRow(tool)].Rect();
    EXPECT_EQ(Tools().Port().GetPixel({r.left + 2, r.top + 2}), platform::kBlack) << ToolRow(tool);
    EXPECT_EQ(CanvasCursor(), app->Cursors().tool[ToolRow(tool)]) << ToolRow(tool);
  }
  // Only the picker's cursor shows over the atom window.
  ClickTool(TCanvasTool::kPicker);
  ASSERT_NE(Atoms().DrawnCursor(), nullptr);
  EXPECT_EQ(*Atoms().DrawnCursor(), *app->Cursors().picker);
  ClickTool(TCanvasTool::kArrow);
  EXPECT_EQ(Atoms().Cursor(), platform::CursorShape::Arrow);
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(asked.empty());
}

TEST_F(PaletteWindows, QuickClicksOnAnotherToolThenTheRectangleSelectTheWholeDrawingArea) {
  OpenSilicon();
  // As far apart as the interval: no selection.
  ClickTool(TCanvasTool::kMoveAtom);
  ClickToolAfter(TCanvasTool::kRectSelect, platform::DoubleClickTicks());
  EXPECT_FALSE(state().selection.roiSet);
  // A marquee drawn with the rectangle tool, then the quick pair.
  Drag(WindowPoint({50, 50}), {WindowPoint({120, 90})});
  ASSERT_TRUE(state().selection.roiSet);
  ClickTool(TCanvasTool::kMoveAtom);
  ClickToolAfter(TCanvasTool::kRectSelect, platform::DoubleClickTicks() - 1);
  EXPECT_EQ(state().view.currentTool, TCanvasTool::kRectSelect);
  EXPECT_EQ(HighlightedTool(), TCanvasTool::kRectSelect);
  const TSelectionState& selection = state().selection;
  ASSERT_TRUE(selection.roiSet);
  EXPECT_EQ(selection.typeOfRoi, kRoiRect);
  EXPECT_EQ(selection.roiRect, platform::MakeRect(0, 0, state().geometry.xRes, state().geometry.yRes));
  EXPECT_EQ(selection.roiRect, view().DrawingArea());
  EXPECT_TRUE(alerts.empty());
}

TEST_F(PaletteWindows, TheAddAtomToolWithNothingShownAsksNothing) {
  ClickTool(TCanvasTool::kAddAtom);
  EXPECT_EQ(state().view.currentTool, TCanvasTool::kAddAtom);
  EXPECT_TRUE(asked.empty());
}

TEST_F(PaletteWindows, TheAddAtomToolAsksForItsElementWhileAViewShows) {
  OpenSilicon();
  // Each step: the element chosen in the periodic table (256) and its button, then, after OK,
  // the button of the add-atom settings (138).
  struct TStep {
    int element, button, settingsButton;
  };
  const std::vector<TStep> steps{{6, 1, 1}, {7, 95, 0}, {8, 1, 2}};
  std::size_t step = 0;
  answer = [&](const platform::TModalQuestion& q) {
    if (q.window != nullptr && step < steps.size()) {
      asked.push_back(q.layout);
      if (q.layout == "256") {
        test::Click(*q.window, steps[step].element + 1);
        test::Click(*q.window, steps[step].button);
        if (steps[step].button != 1) ++step;
      } else {
        test::Click(*q.window, steps[step++].settingsButton);
      }
    }
    return platform::TModalAnswer{};
  };
  // Carbon, confirmed twice: the add-atom element, listed in the atom window.
  ClickTool(TCanvasTool::kAddAtom);
  EXPECT_EQ(state().measure.atomicNum, 6);
  EXPECT_EQ(state().extraZNum, std::vector<std::int16_t>{6});
  // Nitrogen cancelled in the table: carbon stays.
  ClickTool(TCanvasTool::kAddAtom);
  EXPECT_EQ(state().measure.atomicNum, 6);
  // Oxygen, its settings cancelled: the element is taken, the list stays.
  ClickTool(TCanvasTool::kAddAtom);
  EXPECT_EQ(state().measure.atomicNum, 8);
  EXPECT_EQ(state().extraZNum, std::vector<std::int16_t>{6});
  // The second click of a double click asks nothing.
  ClickToolAfter(TCanvasTool::kAddAtom, 1);
  EXPECT_EQ(asked, (std::vector<std::string>{"256", "138", "256", "256", "138"}));
  EXPECT_EQ(state().view.currentTool, TCanvasTool::kAddAtom);
  // The new row: its ball drawn below silicon's.
  const std::int32_t c = AtomWindowLayout(AtomWindowWidth()).column;
  EXPECT_TRUE(HasInk(Atoms().Port(), platform::MakeRect(c + 1, 21, AtomWindowWidth(), 40)));
  EXPECT_FALSE(HasInk(Atoms().Port(), platform::MakeRect(c + 1, 41, AtomWindowWidth(), 60)));
}

std::vector<Point> PixelPlaces(const TBuilderState& state) {
  std::vector<Point> places;
  for (const ScreenAtomRec& a : state.screenAtoms) places.push_back({a.sx, a.sy});
  return places;
}

TEST_F(PaletteWindows, ADoubleClickOnTheMagnifierUndoesTheMagnificationInTheInterface) {
  OpenCrystal(TCrystalId::A, "Si.at");
  OpenCrystal(TCrystalId::B, "NaCl.at");
  ShowInterface(SiNaClRelation(), 30, 24);
  ASSERT_EQ(state().view.currentView, TViewKind::kInterface);
  const auto places = PixelPlaces(state());
  const auto pixels = WindowPixels(view());
  // Magnified twice over by two Shift-clicks of the magnifier.
  ClickTool(TCanvasTool::kMagnify);
  Click(WindowPoint({100, 100}), Keys(true));
  EXPECT_EQ(state().view.magnification, 2.0f);
  ASSERT_NE(PixelPlaces(state()), places);

  // Two clicks as far apart as the interval: two single clicks.
  ClickTool(TCanvasTool::kMagnify);
  ClickToolAfter(TCanvasTool::kMagnify, platform::DoubleClickTicks());
  EXPECT_EQ(state().view.magnification, 2.0f);
  EXPECT_EQ(state().view.currentTool, TCanvasTool::kMagnify);

  ClickToolAfter(TCanvasTool::kMagnify, platform::DoubleClickTicks() - 1);
  EXPECT_EQ(state().view.magnification, 1.0f);
  EXPECT_EQ(PixelPlaces(state()), places);
  EXPECT_EQ(WindowPixels(view()), pixels);
  EXPECT_EQ(state().view.currentTool, TCanvasTool::kRectSelect);
  EXPECT_EQ(HighlightedTool(), TCanvasTool::kRectSelect);
  EXPECT_EQ(CanvasCursor(), app->Cursors().tool[ToolRow(TCanvasTool::kRectSelect)]);
  EXPECT_TRUE(alerts.empty());
}

TEST_F(PaletteWindows, ADoubleClickOnTheMagnifierGivesTheBlockItsScaleBack) {
  OpenSilicon();
  const float scale = state().geometry.scale;
  std::vector<std::int32_t> radii;
  for (const ScreenAtomRec& a : state().screenAtoms) radii.push_back(a.radius);
  // Magnified by 1.1 twice: the Å per pixel divided as often.
  ClickTool(TCanvasTool::kMagnify);
  Click(WindowPoint({100, 100}));
  Click(WindowPoint({100, 100}));
  EXPECT_FLOAT_EQ(state().view.magnification, 1.21f);
  ASSERT_NEAR(state().geometry.scale, scale / 1.21f, 1e-5f * scale);

  ClickTool(TCanvasTool::kMagnify);
  ClickToolAfter(TCanvasTool::kMagnify, 1);
  EXPECT_EQ(state().view.magnification, 1.0f);
  EXPECT_NEAR(state().geometry.scale, scale, 1e-5f * scale);
  std::vector<std::int32_t> after;
  for (const ScreenAtomRec& a : state().screenAtoms) after.push_back(a.radius);
  EXPECT_EQ(after, radii);
  EXPECT_EQ(state().view.currentTool, TCanvasTool::kRectSelect);
}

// ---- The atom window ----------------------------------------------------------------------------

TEST_F(PaletteWindows, TheCheckColumnSwitchesTheElementOnceForADoubleClick) {
  OpenSilicon();
  ASSERT_GT(CanvasPixelsOf(14), 0);
  ClickAtomColumn(0, TAtomColumn::kCheck);
  EXPECT_FALSE(state().drawElement[13]);
  EXPECT_EQ(CanvasPixelsOf(14), 0);
  // The second click of a double click does nothing.
  ClickAtomColumn(0, TAtomColumn::kCheck, platform::DoubleClickTicks() - 1);
  EXPECT_FALSE(state().drawElement[13]);
  ClickAtomColumn(0, TAtomColumn::kCheck);
  EXPECT_TRUE(state().drawElement[13]);
  EXPECT_GT(CanvasPixelsOf(14), 0);
  // Below the last row, and on the symbol or the ball with a single click: nothing.
  ClickAtomRow(1);
  ClickAtomColumn(0, TAtomColumn::kSymbol);
  ClickAtomColumn(0, TAtomColumn::kBall);
  EXPECT_TRUE(state().drawElement[13]);
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(asked.empty());
}

TEST_F(PaletteWindows, ThePickerFramesTheCurrentEntryAndAnswersTheCellLetGoOn) {
  OpenSilicon();
  const platform::ColorTable table = MakeBuilderColorTable();
  ClickTool(TCanvasTool::kPicker);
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
    state().palettes.colorIndices[13] = 254;
    state().elementColors[13] = table[254];
    ReDrawScreenAtoms(state(), view());
    std::vector<Point> moves;
    for (std::int32_t k : c.cells) moves.push_back(PickerCellInAtomWindow(w, ball.v, k));
    if (c.releasedOutside) moves.push_back({w / 2, ball.v + kPickerSize + 40});
    DragIn(Atoms(), ball, moves, {}, false);
    EXPECT_EQ(state().palettes.colorIndices[13], c.entry) << c.what;
    EXPECT_EQ(state().elementColors[13], table[static_cast<std::size_t>(c.entry)]) << c.what;
    EXPECT_GT(CanvasPixelsOf(14), 0) << c.what;
    EXPECT_FALSE(AtomWindow().ColorEntryWindow().IsVisible()) << c.what;
  }
  // Opened for 254, the frame went round cell 15 and stayed there when let go on it.
  state().palettes.colorIndices[13] = 254;
  DragIn(Atoms(), ball, {PickerCellInAtomWindow(w, ball.v, 15)}, {}, false);
  const platform::TPort& picker = AtomWindow().ColorEntryWindow().PlatformWindow()->Port();
  const platform::Rect cell15 = PickerCellRect(15);
  EXPECT_EQ(picker.GetPixel({cell15.left, cell15.top + 5}), platform::kBlack);
  EXPECT_EQ(picker.GetPixel({cell15.left + 5, cell15.bottom - 1}), platform::kBlack);
  EXPECT_NE(picker.GetPixel({PickerCellRect(14).left, PickerCellRect(14).top + 5}), platform::kBlack);

  // Without the picker tool the ball is no colour choice.
  ClickTool(TCanvasTool::kArrow);
  DragIn(Atoms(), ball, {PickerCellInAtomWindow(w, ball.v, 0)}, {}, false);
  EXPECT_EQ(state().palettes.colorIndices[13], 254);
}

TEST_F(PaletteWindows, ADoubleClickOnTheBallAsksForTheRadiusAlsoFromZero) {
  OpenSilicon();
  struct TCase {
    float before;
    const char* typed;
    float after;
  };
  for (const TCase c : {TCase{1.11f, "1.5", 1.5f}, TCase{0.0f, "1.2", 1.2f}}) {
    state().covRad[13] = c.before;
    UpdateAtomicRadius(state(), 14);
    std::vector<std::string> radiusAsked;
    answer = Answer({[&](platform::TPlatformWindow& w) {
                      w.SetControlText(platform::ItemId(3), c.typed);
                      test::Click(w, 1);
                    }},
                    std::nullopt, radiusAsked);
    ClickAtomColumn(0, TAtomColumn::kBall);
    ClickAtomColumn(0, TAtomColumn::kBall, 1);
    answer = {};
    EXPECT_EQ(radiusAsked, std::vector<std::string>{"136"});
    EXPECT_FLOAT_EQ(state().covRad[13], c.after);
    // Each ball as large as a fresh view of the block draws it: half the radius at the scale.
    const auto expected = static_cast<std::int32_t>(numeric::near(c.after * 0.5f / state().geometry.scale));
    ASSERT_GT(expected, 0);
    std::vector<std::int32_t> radii;
    for (const ScreenAtomRec& a : state().screenAtoms) {
      EXPECT_EQ(a.radius, expected);
      radii.push_back(a.radius);
    }
    app->RedrawView();
    std::vector<std::int32_t> rebuilt;
    for (const ScreenAtomRec& a : state().screenAtoms) rebuilt.push_back(a.radius);
    EXPECT_EQ(rebuilt, radii) << c.typed;
  }
  EXPECT_TRUE(messages.empty());
}

TEST_F(PaletteWindows, ADoubleClickOnTheSymbolReplacesTheElement) {
  OpenSilicon();
  ReplaceTheFirstElementByGermanium();
  EXPECT_EQ(asked, std::vector<std::string>{"256"});
  EXPECT_EQ(state().zNum, std::vector<std::int16_t>{32});
  const Xtal& x = state().Slot(TCrystalId::A).xtal;
  ASSERT_EQ(x.numAtoms(), 8);
  for (const std::vector<AtomRec>* list : {&x.atoms, &x.basis})
    for (const AtomRec& a : *list) {
      EXPECT_EQ(a.atomicNumber, 32);
      EXPECT_STREQ(a.symbol, "Ge");
    }
  EXPECT_TRUE(state().Slot(TCrystalId::A).needsToBeSaved);
  if (ViewElementColor(state(), 32) != ViewElementColor(state(), 14)) {
    EXPECT_GT(CanvasPixelsOf(32), 0);
    EXPECT_EQ(CanvasPixelsOf(14), 0);
  }
}

TEST_F(PaletteWindows, AnElementReplacedShowsAtOnceInASectionWithItsEdits) {
  OpenSilicon();
  ShowSection({1, 1, 0}, 30, 20);
  ASSERT_EQ(state().view.xtalView, TXtalViewKind::kSection);
  state().screenAtoms[0].occupancy = -1.0f;  // an atom the user removed
  const std::size_t records = state().screenAtoms.size();
  answer = Answer({[](platform::TPlatformWindow& w) {
                    test::Click(w, 33);  // germanium
                    test::Click(w, 1);
                  }},
                  std::nullopt, asked);
  ClickAtomColumn(0, TAtomColumn::kSymbol);
  ClickAtomColumn(0, TAtomColumn::kSymbol, 1);
  ASSERT_EQ(asked, std::vector<std::string>{"256"});
  ASSERT_EQ(state().screenAtoms.size(), records);
  EXPECT_LT(state().screenAtoms[0].occupancy, 0.0f);
  const float angstromPerPixel = state().xSection.angstromPerPixel;
  for (const ScreenAtomRec& a : state().screenAtoms) {
    EXPECT_EQ(a.atomicNumber, 32);
    EXPECT_STREQ(a.symbol, "Ge");
    EXPECT_EQ(a.radius, static_cast<std::int32_t>(numeric::near(state().covRad[31] * 0.5f / angstromPerPixel)));
  }
  if (ViewElementColor(state(), 32) != ViewElementColor(state(), 14)) {
    EXPECT_GT(CanvasPixelsOf(32), 0);
    EXPECT_EQ(CanvasPixelsOf(14), 0);
  }
}

TEST_F(PaletteWindows, AnElementReplacedByOneListedAlreadyIsListedOnce) {
  OpenCrystal(TCrystalId::A, "NaCl.at");
  ASSERT_EQ(state().zNum.size(), 2u);
  const int sodiumRow = state().zNum[0] == 11 ? 0 : 1;
  answer = Answer({[](platform::TPlatformWindow& w) {
                    test::Click(w, 18);  // chlorine
                    test::Click(w, 1);
                  }},
                  std::nullopt, asked);
  ClickAtomColumn(sodiumRow, TAtomColumn::kSymbol);
  ClickAtomColumn(sodiumRow, TAtomColumn::kSymbol, 1);
  EXPECT_EQ(asked, std::vector<std::string>{"256"});
  EXPECT_EQ(state().zNum, std::vector<std::int16_t>{17});
  for (const AtomRec& a : state().Slot(TCrystalId::A).xtal.atoms) EXPECT_EQ(a.atomicNumber, 17);
}

// A screen copy floats under the marquee until something else happens to the picture. Every
// road that draws the atoms again ends it, not only the menu commands: afterwards no marquee is
// left and the window shows the canvas's picture as it now is, also after the marching outline's
// next step.
TEST_F(PaletteWindows, AnyRedrawOfTheAtomsEndsAFloatingScreenCopy) {
  enum class TRoad { kMenuCommand, kAtomCheck, kElementChange, kLayerBar };
  for (const TRoad road : {TRoad::kMenuCommand, TRoad::kAtomCheck, TRoad::kElementChange, TRoad::kLayerBar}) {
    SCOPED_TRACE(static_cast<int>(road));
    OpenSilicon();
    const bool section = road == TRoad::kLayerBar;
    if (section) {
      ShowSection({1, 1, 0}, 20, 20);
      CreateLayers(state());  // as a cross-section makes them
      view().RebuildLayerMenu();
      ASSERT_GT(state().layers.layers.size(), 1u);
    }
    // Select All, then Copy Screen (Option gives the screen form in a section).
    ASSERT_TRUE(platform::OpenMenuBarMenu("Edit") && ChooseFromMenu(platform::FourChar("Bsel")));
    if (section) platform::PostModifierKeys(window(), Keys(false, true), true), platform::DeliverPostedEvents();
    ASSERT_TRUE(platform::OpenMenuBarMenu("Edit") && ChooseFromMenu(platform::FourChar("Bcpy")));
    if (section) platform::PostModifierKeys(window(), Keys(false, true), false), platform::DeliverPostedEvents();
    ASSERT_EQ(state().clipboard.floating, TFloating::kScreenPicture);
    const auto before = WorldPixels(view());
    switch (road) {
      case TRoad::kMenuCommand: ASSERT_TRUE(ChooseFromMenu(platform::FourChar("Brdw"))); break;
      case TRoad::kAtomCheck:
        ClickAtomColumn(0, TAtomColumn::kCheck);
        ASSERT_FALSE(state().drawElement[13]);
        break;
      case TRoad::kElementChange:
        ReplaceTheFirstElementByGermanium();
        ASSERT_EQ(state().zNum, std::vector<std::int16_t>{32});
        break;
      case TRoad::kLayerBar: {
        const platform::Rect bar = view().LayerBar().Bounds();
        Click({bar.right - 8, bar.top + 7});
        ASSERT_EQ(state().layers.barValue, 2);
        break;
      }
    }
    if (road != TRoad::kMenuCommand) {
      EXPECT_NE(WorldPixels(view()), before);
    }
    EXPECT_EQ(state().clipboard.floating, TFloating::kNothing);
    EXPECT_FALSE(state().selection.roiSet);
    platform::AdvanceTicks(1);
    platform::DeliverPostedEvents();
    EXPECT_EQ(WindowPixels(view()), WorldPixels(view()));
    // The next case starts from Si again.
    state().drawElement.fill(true);
  }
}

// An element listed for atoms added by hand goes when other crystals are opened into A and B:
// the atom window then lists what the crystals and the atoms on the canvas hold.
TEST_F(PaletteWindows, OpeningCrystalsListsOnlyTheirElements) {
  OpenSilicon();
  ASSERT_TRUE(SetExtraAtoms(state(), "Ag"));
  OpenCrystal(TCrystalId::A, "NaCl.at");
  OpenCrystal(TCrystalId::B, "rutile.at");
  std::vector<std::int32_t> rows = AtomWindowRows(state());
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, (std::vector<std::int32_t>{8, 11, 17, 22}));
}

// The crystals the Matrix/Precipitate dialog reads become A and B as an Open makes them: after
// its Read… of rock salt over silicon, and Draw Crystal A…, the atom window lists Na and Cl,
// and a click on the first row's check hides that element.
TEST_F(PaletteWindows, CrystalsReadInTheMatrixPrecipitateDialogAreListed) {
  OpenSilicon();
  const std::filesystem::path salt = std::filesystem::path(QRVS_TEST_DATA_DIR) / "builder" / "files" / "NaCl.at";
  int panels = 0;
  answer = [&](const platform::TModalQuestion& q) {
    platform::TModalAnswer a;
    if (q.kind == platform::QuestionKind::OpenPanel) {
      ++panels;
      a.file = salt;
    } else if (q.window != nullptr && q.layout == "144") {
      q.window->ClickControl(platform::ItemId(3));  // the matrix's Read…
      q.window->ClickControl(platform::ItemId(1));
    } else if (q.window != nullptr) {
      q.window->ClickControl(platform::ItemId(1));  // Draw Crystal A…'s dialog as it stands
    }
    return a;
  };
  ASSERT_TRUE(test::ChooseFromMenu(platform::FourChar("Bmpd")));
  platform::DeliverPostedEvents();
  ASSERT_EQ(panels, 1);
  ASSERT_EQ(state().view.currentView, TViewKind::kMatrixPrecipitate);
  ASSERT_TRUE(test::ChooseFromMenu(platform::FourChar("BdwA")));
  platform::DeliverPostedEvents();
  answer = {};
  EXPECT_EQ(window().Title(), "Unit Cell View of NaCl");
  std::vector<std::int32_t> rows = AtomWindowRows(state());
  ASSERT_EQ(rows.size(), 2u);
  const std::int32_t first = rows.front();
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, (std::vector<std::int32_t>{11, 17}));
  ClickAtomColumn(0, TAtomColumn::kCheck);
  EXPECT_FALSE(state().drawElement[static_cast<std::size_t>(first - 1)]);
  EXPECT_TRUE(state().drawElement[14 - 1]);
  EXPECT_TRUE(messages.empty()) << messages.front();
}

}  // namespace
}  // namespace qrvs::builder::test
