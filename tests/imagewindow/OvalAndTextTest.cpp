// The oval object's hits and radius drag, and the text object's box as keys are typed.

#include "tests/imagewindow/ImageWindowTestSupport.h"

#include "app/ui/TDisplayWindow.h"

#include <cmath>
#include "imagewindow/TLine.h"
#include "imagewindow/TOval.h"
#include "imagewindow/TTextObject.h"
#include "platform/EventRecords.h"

namespace {

using namespace imagewindow_test;

// With radius 20, (100, 82) lies 2 inside the outline and is hit, while (124, 100) lies 4 outside
// and is not. The centre is a miss, so an oval cannot be picked by its inside. A new oval starts
// out selected.
TEST(Oval, IsHitOnlyNearItsOutline) {
  const platform::Rect bounds = MakeRect(0, 0, 400, 400);
  const TOval circle(100, 100, 20, 1.0f, platform::kRed, &bounds, nullptr);
  EXPECT_TRUE(circle.InObject({120, 100}));
  EXPECT_TRUE(circle.InObject({100, 82}));
  EXPECT_FALSE(circle.InObject({100, 100}));
  EXPECT_FALSE(circle.InObject({124, 100}));
  EXPECT_TRUE(circle.IsSelected());
  EXPECT_EQ(circle.GetObjectRect(), MakeRect(80, 80, 120, 120));
  // The fourth argument scales the vertical half-axis: 20 × 0.5 = 10, so the lowest point is (100,
  // 110). The point (100, 118) would be near the circle's outline but is 8 below this one.
  const TOval flat(100, 100, 20, 0.5f, platform::kRed, &bounds, nullptr);
  EXPECT_TRUE(flat.InObject({100, 110}));
  EXPECT_FALSE(flat.InObject({100, 118}));
  EXPECT_EQ(flat.GetObjectRect(), MakeRect(80, 90, 120, 110));
}

TEST_F(ImageWindows, AnOvalsRadiusFollowsTheMouseUpToHalfTheImage) {
  TImageWindow* window = Open(100, 80, [](long, long) { return 0.0f; });
  window->SetMagnification(2.0f);
  auto* oval = new TOval(50, 40, 10, 1.0f, platform::kRed, nullptr, window);
  window->AddDisplayObject(oval);
  // The drag has to begin on the outline, here 10 to the right of the centre.
  const Point edge = WindowPointOf(*window, {60, 40});
  // At magnification 2 the 20 window pixels are 10 image pixels, so the mouse ends at x = 70 and
  // the radius is 70 - 50 = 20. The centre stays fixed.
  Drag(*window, edge, {{edge.h + 10, edge.v}, {edge.h + 20, edge.v}});
  EXPECT_FLOAT_EQ(oval->radius, 20.0f);
  EXPECT_FLOAT_EQ(oval->centerX, 50.0f);
  EXPECT_EQ(oval->GetObjectRect(), MakeRect(30, 20, 70, 60));
  EXPECT_TRUE(oval->IsSelected());
  // Far outside: the radius stops at half the width less one, in image pixels.
  const Point rim = WindowPointOf(*window, {70, 40});
  Drag(*window, rim, {{rim.h + 10, rim.v}, {199, 159}});
  EXPECT_FLOAT_EQ(oval->radius, 49.0f);
}

// Control characters such as return (13) and backspace (8) carry only their code; printable ones
// also carry text.
platform::TKeyEvent TypedKey(char c) {
  platform::TKeyEvent key;
  key.charCode = static_cast<unsigned char>(c);
  if (c >= 32) key.text = std::string(1, c);
  return key;
}

TEST(TextObject, TheBoxStartsAtTheAnchorAndFollowsTheText) {
  TTextObject text({100, 50});
  EXPECT_EQ(gCurrentText, &text);
  EXPECT_EQ(text.fontSize, 12);
  // An untouched box is 36 wide. Once keys are typed the width is 12 plus that of the text, so a
  // box emptied again is 12 wide, not 36.
  EXPECT_EQ(text.box, MakeRect(100, 50, 136, 68));
  EXPECT_EQ(text.GetObjectRect(), MakeRect(98, 48, 138, 70));
  for (char c : std::string("Au")) text.DoKeyDown(TypedKey(c));
  EXPECT_EQ(text.text, "Au");
  EXPECT_EQ(text.box.left, 100);
  EXPECT_EQ(text.box.Width(), 12 + text.GetTextWidth());
  const int oneLine = text.box.Height();
  text.DoKeyDown(TypedKey(13));
  text.DoKeyDown(TypedKey('x'));
  EXPECT_EQ(text.box.top, 50);
  EXPECT_EQ(text.box.Height(), oneLine + text.LineHeight());
  // Four backspaces for "A", "u", the return and "x": a line break is deleted like one character.
  for (int i = 0; i < 4; ++i) text.DoKeyDown(TypedKey(8));
  EXPECT_EQ(text.text, "");
  EXPECT_EQ(text.box.Width(), 12);
}

TEST(TextObject, RightJustifiedTextKeepsItsRightEdge) {
  TTextObject text({100, 50});
  // Set before typing, since the keys lay out the box anew. The anchor's x, 100, then serves as
  // the right edge and the box grows to the left.
  text.justification = -1;
  text.DoKeyDown(TypedKey('W'));
  text.DoKeyDown(TypedKey('W'));
  EXPECT_EQ(text.box.right, 100);
  EXPECT_GT(text.box.Width(), 12);
}

TEST(TextObject, LongLinesAreMeasuredWhole) {
  TTextObject text({0, 0});
  for (int i = 0; i < 300; ++i) text.DoKeyDown(TypedKey('m'));
  TTextObject shorter({0, 0});
  // If measuring stopped at 255 characters, both widths would be equal.
  for (int i = 0; i < 255; ++i) shorter.DoKeyDown(TypedKey('m'));
  EXPECT_GT(text.GetTextWidth(), shorter.GetTextWidth());
  // A copy is never the text being edited.
  TTextObject* copy = text.Copy();
  // The object made last is the current one, and copying another must not change that. The caller
  // owns the copy.
  EXPECT_EQ(gCurrentText, &shorter);
  EXPECT_EQ(copy->text, text.text);
  delete copy;
}

TEST_F(ImageWindows, TheDisplayWindowsTextToolTypesATextObject) {
  // This window is not in the fixture's list, so the test deletes it itself.
  auto* display = new TDisplayWindow(MakeRect(200, 120, 700, 520), nullptr);
  platform::DeliverPostedEvents();
  SetCurrentTool(kTextTool);
  Click(*display, {60, 40});
  ASSERT_EQ(display->Objects().Count(), 1);
  auto* text = dynamic_cast<TTextObject*>(display->Objects().GetObject(0));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(gCurrentText, text);
  EXPECT_EQ(text->anchor, (Point{60, 40}));
  // Keys are only queued here; the text changes when the events are delivered.
  for (const char c : std::string("Hi")) platform::PostKey(*display->PlatformWindow(), static_cast<unsigned char>(c));
  platform::DeliverPostedEvents();
  EXPECT_EQ(text->text, "Hi");
  // A click elsewhere with another tool ends the editing; the text stays on the window.
  SetCurrentTool(kPointerTool);
  Click(*display, {300, 300});
  EXPECT_EQ(gCurrentText, nullptr);
  EXPECT_FALSE(text->active);
  // With no text being edited, this key must not reach the old object.
  platform::PostKey(*display->PlatformWindow(), 'x');
  platform::DeliverPostedEvents();
  EXPECT_EQ(text->text, "Hi");
  DeleteWindow(display);
}

TEST_F(ImageWindows, TheDisplayWindowsLineToolDrawsOneLine) {
  auto* display = new TDisplayWindow(MakeRect(200, 120, 700, 520), nullptr);
  platform::DeliverPostedEvents();
  // Placed first so that the line's position in the list can be checked against an older object.
  display->PlaceObject(new TTextObject(Point{20, 20}));
  // A drag too short for a line leaves nothing; the tool is used up either way.
  SetCurrentTool(kLineTool);
  Drag(*display, {100, 100}, {{101, 101}});
  EXPECT_EQ(display->Objects().Count(), 1);
  EXPECT_EQ(GetCurrentTool(), kPointerTool);
  // The short drag has already switched back to the pointer, so the tool must be chosen again.
  SetCurrentTool(kLineTool);
  Drag(*display, {100, 100}, {{150, 100}, {200, 140}});
  ASSERT_EQ(display->Objects().Count(), 2);
  // The new line is at index 0, ahead of the older text.
  auto* line = dynamic_cast<TLine*>(display->Objects().GetObject(0));
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(line->IsSelected());
  // Only the press and the release count: dx = 100, dy = 40. The point passed on the way leaves no
  // trace.
  EXPECT_FLOAT_EQ(line->GetLength(false), std::hypot(100.0f, 40.0f));
  EXPECT_EQ(GetCurrentTool(), kPointerTool);
  DeleteWindow(display);
}

}  // namespace
