/*
 * Drives two tool palettes and a tool list and checks which tool becomes current, which button
 * shows it and what counts as a double click. Palette tests post mouse events to the palette's
 * window and then deliver them; the list is called directly. Double clicks depend on the tick
 * clock, so tests advance it before a click that must count as single. The selection shape and
 * tool section are set through free functions, and the tests that do so leave the rectangle and
 * the display section set.
 */
#include <gtest/gtest.h>

#include "app/ui/TNibToolWindow.h"
#include "app/ui/TTool.h"
#include "app/ui/TToolList.h"
#include "app/ui/TWindow.h"
#include "app/ui/ToolPalette.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/ui/SyntheticEvents.h"
#include "platform/TickClock.h"

namespace {

using platform::MakeRect;
using platform::Point;

Point CentreOf(const platform::Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

class ToolPalette : public ::testing::Test {
protected:
  void SetUp() override {
    mPalette = new TNibToolWindow();
    gToolWindow = mPalette;
    // A fatal failure in SetUp makes gtest skip the test body, so no test goes on to use a missing
    // window; TearDown still runs.
    ASSERT_NE(mPalette->PlatformWindow(), nullptr);
  }
  void TearDown() override { DeleteWindow(mPalette); }

  // Clicks the centre of a tool's button or, with an offset, a point counted from the button's
  // bottom-right corner: {-2, -2} lies just inside it. {0, 0} stands for the centre, so the corner
  // point itself cannot be asked for.
  void Click(int tool, Point offset = {0, 0}) {
    Point where = CentreOf(mPalette->ToolRect(tool));
    if (offset.h != 0 || offset.v != 0) {
      const platform::Rect r = mPalette->ToolRect(tool);
      where = {r.right + offset.h, r.bottom + offset.v};
    }
    platform::PostMouseDown(*mPalette->PlatformWindow(), where);
    platform::PostMouseUp(*mPalette->PlatformWindow(), where);
    platform::DeliverPostedEvents();
  }
  // Lets more than the double-click time pass, so the next click is a single one.
  static void Wait() { platform::AdvanceTicks(platform::DoubleClickTicks() + 1); }
  // Button controls are numbered from kFirstToolButton in tool order.
  bool ButtonOn(int tool) const { return mPalette->GetControlValue(kFirstToolButton + tool) != 0; }

  TNibToolWindow* mPalette = nullptr;
};

TEST_F(ToolPalette, ButtonsComeFromTheLayoutAndAClickMakesTheToolCurrent) {
  for (int tool = 0; tool < kPaletteToolCount; ++tool)
    EXPECT_FALSE(mPalette->ToolRect(tool).IsEmpty()) << tool;
  EXPECT_EQ(GetCurrentTool(), kPointerTool);
  EXPECT_TRUE(ButtonOn(kPointerTool));

  // Without the wait an earlier click could pair with this one, and a double click ends on the
  // pointer instead of the line tool.
  Wait();
  Click(kLineTool);
  EXPECT_EQ(GetCurrentTool(), kLineTool);
  EXPECT_TRUE(ButtonOn(kLineTool));
  EXPECT_FALSE(ButtonOn(kPointerTool));

  // Tools without a button are still seen by the windows.
  SetCurrentTool(kEraserTool);
  EXPECT_EQ(GetCurrentTool(), kEraserTool);
  EXPECT_FALSE(ButtonOn(kLineTool));
}

// Resting the mouse on a button shows the tool's name (the buttons leave their clicks to the
// palette, so the palette shows their help itself).
TEST_F(ToolPalette, EachButtonNamesItsToolWhenTheMouseRestsOnIt) {
  // Indexed by tool number. One name too many does not compile, but one too few leaves a null
  // pointer at the end.
  const char* const names[kPaletteToolCount] = {
      "Pointer",   "Text",         "Magnifying glass", "Line",       "Selection",
      "Line profile", "Picker",    "Hand",             "Ruler",      "Rotate",
      "Spot mask", "Lattice mask", "Circle mask",      "Wedge mask", "Line mask"};
  const auto helpAt = [this](int tool) {
    platform::PostHelpRequest(*mPalette->PlatformWindow(), CentreOf(mPalette->ToolRect(tool)));
    platform::DeliverPostedEvents();
    return platform::ShownHelpText();
  };
  // On the offscreen platform the very first tip the toolkit makes is hidden again before it
  // can be read; the tips after it stay.
  helpAt(kPaletteToolCount - 1);
  // The tip asked for beforehand belongs to the last tool, so the loop does not begin by asking
  // for the same tip again.
  for (int tool = 0; tool < kPaletteToolCount; ++tool) EXPECT_EQ(helpAt(tool), names[tool]) << tool;
}

TEST_F(ToolPalette, DoubleClickOnTheMagnifierResetsTheFrontWindowAndEndsOnThePointer) {
  platform::TWindowSpec spec;
  spec.bounds = MakeRect(200, 100, 400, 300);
  TWindow* document = new TWindow(spec);
  document->Show();
  // Values away from zoom 1 and pan 0, so that the reset shows; the first click below must leave
  // them alone.
  document->SetZoomAndPan(4.0, 12.0, -3.0);

  Wait();
  Click(kMagnifyingGlassTool);
  EXPECT_EQ(GetCurrentTool(), kMagnifyingGlassTool);
  EXPECT_DOUBLE_EQ(document->Zoom(), 4.0);
  Click(kMagnifyingGlassTool);  // same tick: within the double-click time
  EXPECT_EQ(GetCurrentTool(), kPointerTool);
  EXPECT_TRUE(ButtonOn(kPointerTool));
  EXPECT_FALSE(ButtonOn(kMagnifyingGlassTool));
  EXPECT_DOUBLE_EQ(document->Zoom(), 1.0);
  EXPECT_DOUBLE_EQ(document->PanX(), 0.0);
  DeleteWindow(document);
}

// Only the time between clicks counts, not whether both hit the same button: the hand click
// follows the ruler click at once, so it is taken as a double click and ends on the pointer.
TEST_F(ToolPalette, QuickClicksOnTwoButtonsAreADoubleClickOnTheSecond) {
  Wait();
  Click(kRulerTool);
  Click(kHandTool);
  EXPECT_EQ(GetCurrentTool(), kPointerTool);

  // A click outside every button is not taken but still counts as the previous click.
  Wait();
  Point outside{mPalette->PlatformWindow()->Port().Bounds().right - 1,
                mPalette->PlatformWindow()->Port().Bounds().bottom - 1};
  bool onButton = false;
  for (int tool = 0; tool < kPaletteToolCount; ++tool)
    onButton = onButton || mPalette->ToolRect(tool).Contains(outside);
  // The bottom-right pixel has to be free of buttons, or the clicks there would not test a miss.
  ASSERT_FALSE(onButton);
  platform::PostMouseDown(*mPalette->PlatformWindow(), outside);
  platform::PostMouseUp(*mPalette->PlatformWindow(), outside);
  platform::DeliverPostedEvents();
  // No wait comes before this click, so the missed click serves as the first half of a double
  // click and the line tool does not stay current.
  Click(kLineTool);
  EXPECT_EQ(GetCurrentTool(), kPointerTool);
}

TEST_F(ToolPalette, SectionsSwapTheIconsOfTheRotateAndSelectionButtons) {
  SetSelectionType(kOvalSelection);
  SetToolSection(ToolSection::kImageToolSection);
  auto title = [&](int button) {
    return mPalette->PlatformWindow()->GetControlTitle(platform::QrvsId(button));
  };
  // With the oval chosen, the image section gives button 404 the glyph 4042 and button 409 the
  // glyph 509. The display section gives each the glyph of its own number, although the oval is
  // still chosen.
  EXPECT_EQ(title(404), ToolIconGlyph(4042));
  EXPECT_EQ(title(409), ToolIconGlyph(509));
  SetToolSection(ToolSection::kDisplayToolSection);
  EXPECT_EQ(title(404), ToolIconGlyph(404));
  EXPECT_EQ(title(409), ToolIconGlyph(409));
  SetSelectionType(kRectangleSelection);
}

TEST_F(ToolPalette, CornerOfTheSelectionButtonInTheDisplaySectionOnlySelectsTheTool) {
  SetToolSection(ToolSection::kDisplayToolSection);
  Wait();
  // The corner where the image section opens its shape pop-up; here the click picks the tool and
  // leaves the shape alone.
  Click(kSelectionTool, {-2, -2});
  EXPECT_EQ(GetCurrentTool(), kSelectionTool);
  EXPECT_EQ(GetSelectionType(), kRectangleSelection);
}

TEST(ToolList, CurrentToolDoubleClickAndRemoval) {
  // With the clock standing still between calls, the two clicks below cannot fall on different
  // sides of a second.
  platform::FreezeTickClock(true);
  TToolList list;
  auto* a = new TTool(MakeRect(0, 0, 24, 24), 200, 0);
  auto* b = new TTool(MakeRect(24, 0, 48, 24), 201, 1);
  list.AddTool(a);
  list.AddTool(b);
  EXPECT_EQ(list.GetTool(Point{30, 5}), b);
  // The cast picks the lookup by number instead of by point.
  EXPECT_EQ(list.GetTool(std::int16_t{0}), a);

  list.DoMouseDown({5, 5});
  EXPECT_EQ(list.CurrentTool(), a);
  EXPECT_TRUE(a->IsSelected());
  EXPECT_FALSE(list.DoubleClicked());

  // A second click on the current tool within the same second of the clock.
  platform::AdvanceTicks(platform::kTicksPerSecond - platform::TickCount() % platform::kTicksPerSecond);
  // If the clock is r ticks into a second, advancing by kTicksPerSecond - r lands on the start of
  // the next. The first click here is thus in a later second than the one above, and the second
  // click shares its second.
  list.DoMouseDown({5, 5});
  list.DoMouseDown({5, 5});
  EXPECT_TRUE(list.DoubleClicked());

  // -1 means no current tool, and the tool that was current loses its selection.
  list.SetCurrentTool(std::int16_t{-1});
  EXPECT_EQ(list.CurrentTool(), nullptr);
  EXPECT_FALSE(a->IsSelected());
  list.DoMouseDown({30, 5});
  EXPECT_EQ(list.CurrentTool(), b);

  // Removing the current tool leaves no dangling current tool.
  list.RemoveTool(b);
  EXPECT_EQ(list.CurrentTool(), nullptr);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_FALSE(list.FindTool(b));
  list.DoMouseDown({5, 5});
  EXPECT_EQ(list.CurrentTool(), a);
}

TEST(ToolList, DisabledToolsTakeNoClicks) {
  TToolList list;
  auto* a = new TTool(MakeRect(0, 0, 24, 24), 200, 0);
  list.AddTool(a);
  a->DeActivate(false);
  list.DoMouseDown({5, 5});
  EXPECT_EQ(list.CurrentTool(), nullptr);
  a->Select(true);  // only enabled tools change
  EXPECT_FALSE(a->IsSelected());
}

}  // namespace

namespace {

TEST_F(ToolPalette, ShapePopupInTheImageSectionChoosesTheSelectionShape) {
  SetToolSection(ToolSection::kImageToolSection);
  // Keeps the press from counting as the second half of a double click, which would end on the
  // pointer.
  platform::AdvanceTicks(platform::DoubleClickTicks() + 1);
  const platform::Rect button = mPalette->ToolRect(kSelectionTool);
  const Point corner{button.right - 2, button.bottom - 2};
  platform::TPlatformWindow& window = *mPalette->PlatformWindow();
  platform::PostMouseDown(window, corner);
  // The pop-up opens with its top-left at the click; its rows are 24 pixels high.
  platform::PostMouseMove(window, {corner.h + 10, corner.v + 30});
  // With rows 24 pixels high, 30 down is in the second row and 60 down in the third (48 to 72),
  // which is the polygon. The release is queued before anything is delivered, so it is already
  // waiting while the pop-up follows the mouse.
  platform::PostMouseMove(window, {corner.h + 10, corner.v + 60});
  platform::PostMouseUp(window, {corner.h + 10, corner.v + 60});
  platform::DeliverPostedEvents();
  EXPECT_EQ(GetCurrentTool(), kSelectionTool);
  EXPECT_EQ(GetSelectionType(), kPolygonSelection);
  EXPECT_EQ(window.GetControlTitle(platform::QrvsId(404)), ToolIconGlyph(4043));
  SetSelectionType(kRectangleSelection);
  SetToolSection(ToolSection::kDisplayToolSection);
}

}  // namespace

#include "app/ui/TToolWindow.h"

namespace {

TEST(DrawnToolPalette, GridOfButtonsDoubleClickBackToThePointer) {
  auto* palette = new TToolWindow(MakeRect(-20, 40, 0, 0));
  // Buttons are 24 pixels square, so this is column 2 of row 1, counted from 0; with five to a row
  // that is 1 * 5 + 2 = 7. The clicks at 60, 30 fall inside it.
  EXPECT_EQ(palette->Tool(7).mToolRect, MakeRect(48, 24, 72, 48));
  EXPECT_TRUE(palette->Tool(kPointerTool).IsSelected());
  platform::TPlatformWindow& window = *palette->PlatformWindow();
  platform::AdvanceTicks(platform::DoubleClickTicks() + 1);
  platform::PostMouseDown(window, {60, 30});
  platform::PostMouseUp(window, {60, 30});
  platform::DeliverPostedEvents();
  EXPECT_EQ(palette->CurrentTool(), kHandTool);
  EXPECT_TRUE(palette->Tool(kHandTool).IsSelected());
  EXPECT_FALSE(palette->Tool(kPointerTool).IsSelected());
  // The clock has not been advanced since the last click, so this one completes a double click.
  platform::PostMouseDown(window, {60, 30});
  platform::PostMouseUp(window, {60, 30});
  platform::DeliverPostedEvents();
  EXPECT_EQ(palette->CurrentTool(), kPointerTool);
  palette->SetToolSection(ToolSection::kImageToolSection);
  EXPECT_EQ(palette->Tool(kRotateTool).mIcon, 309);
  DeleteWindow(palette);
}

}  // namespace
