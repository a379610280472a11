// Windows in their layers, activation, the command road and per-window events.

#include "RecordingHandler.h"

#include "platform/ui/PlatformApplication.h"
#include "platform/ui/Port.h"
#include "platform/ui/SyntheticEvents.h"
#include "platform/TickClock.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace platform_test;
using platform::CommandKind;
using platform::FourChar;
using platform::MakeRect;

// Three takers share one log, and their sets overlap on purpose: "both" is in all three, while the
// other ids belong to one taker each. The log then shows both who answered and who was never
// asked.
TEST(Commands, TheFocusedWindowSeesACommandBeforeTheApplication) {
  TCommandLog log;
  TRecordingTarget application("app", log, {"quit", "both"});
  TScopedApplicationTarget installed(&application);
  TRecordingHandler backHandler("back", log, {"back", "both"});
  TRecordingHandler frontHandler("front", log, {"clos", "both"});
  platform::TPlatformWindow back(DocumentSpec("Back", MakeRect(10, 40, 110, 140)), &backHandler);
  platform::TPlatformWindow front(DocumentSpec("Front", MakeRect(200, 40, 300, 140)), &frontHandler);
  back.Show();
  front.Show();
  // The roads below all start at the front window, so the test stops here if it lacks the focus.
  ASSERT_EQ(platform::FocusWindow(), &front);

  struct TCase {
    const char* id;
    CommandKind kind;
    bool handled;
    // The log entries expected, in the order the takers are asked.
    std::vector<std::string> road;
  };
  // The road ends at the first taker that accepts. The front window takes "both", so the
  // application is not asked although it would take it too; "quit" is refused by the front window
  // and goes on to the application.
  const std::vector<TCase> cases{
      {"clos", CommandKind::Process, true, {"front:clos:do"}},
      {"both", CommandKind::UpdateStatus, true, {"front:both:status"}},
      {"quit", CommandKind::Process, true, {"front:quit:do", "app:quit:do"}},
      {"quit", CommandKind::UpdateStatus, true, {"front:quit:status", "app:quit:status"}},
      // Only the focused window is asked, never the one behind it; nobody takes this one.
      {"back", CommandKind::Process, false, {"front:back:do", "app:back:do"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.id));
    // The log is shared by all cases, so each one starts it empty.
    log.entries.clear();
    EXPECT_EQ(platform::SendCommand(FourChar(c.id), c.kind), c.handled);
    EXPECT_EQ(log.entries, c.road);
  }

  // Bringing the other window forward moves the focus, and the road with it.
  back.Select();
  // Cleared after Select, so the log holds only what the next command adds.
  log.entries.clear();
  // No kind is passed; the entry ending in "do" shows that the command goes out as Process.
  EXPECT_TRUE(platform::SendCommand(FourChar("back")));
  EXPECT_EQ(log.entries, (std::vector<std::string>{"back:back:do"}));
  // A window's own buttons start the road at that window, whichever is in front.
  log.entries.clear();
  // The back window has the focus now, yet it does not appear in the road: the front window is
  // asked first, and its refusal leads straight to the application.
  EXPECT_TRUE(platform::SendCommandToWindow(front, FourChar("quit")));
  EXPECT_EQ(log.entries, (std::vector<std::string>{"front:quit:do", "app:quit:do"}));
}

// Two document windows and one floating palette go through show, select and hide, and the
// handlers' activation lists are checked against the stacking after these steps.
TEST(Windows, LayersOrderActivationAndHitTesting) {
  TCommandLog log;
  TRecordingHandler aHandler("a", log), bHandler("b", log), paletteHandler("p", log);
  platform::TPlatformWindow a(DocumentSpec("A", MakeRect(0, 40, 100, 140)), &aHandler);
  platform::TPlatformWindow b(DocumentSpec("B", MakeRect(300, 40, 400, 140)), &bHandler);
  platform::TWindowSpec paletteSpec;
  paletteSpec.layer = platform::WindowLayer::Floating;
  paletteSpec.bounds = MakeRect(600, 40, 650, 90);
  platform::TPlatformWindow palette(paletteSpec, &paletteHandler);
  EXPECT_EQ(a.Kind(), 2001);
  int owner = 0;
  a.SetReference(&owner);
  EXPECT_EQ(a.Reference(), &owner);
  // A window that has been constructed but not shown does not count as the front window.
  EXPECT_EQ(platform::FrontWindow(), nullptr);

  a.Show();
  b.Show();
  palette.Show();
  EXPECT_EQ(platform::FrontWindow(), &palette);  // floating windows lie above documents
  EXPECT_EQ(platform::FrontNonFloatingWindow(), &b);
  // The first window gets true from its own Show and false when the second is shown. The second
  // has a single true, so showing the palette did not take activation from it.
  EXPECT_EQ(aHandler.activations, (std::vector<bool>{true, false}));
  EXPECT_EQ(bHandler.activations, (std::vector<bool>{true}));
  EXPECT_TRUE(paletteHandler.activations.empty());
  EXPECT_TRUE(b.IsActive());
  EXPECT_FALSE(a.IsActive());

  a.Select();
  EXPECT_EQ(platform::FrontNonFloatingWindow(), &a);
  EXPECT_EQ(bHandler.activations.back(), false);
  EXPECT_EQ(aHandler.activations.back(), true);
  // The inactive window goes first, so hiding the active one leaves no document window to take
  // over, and its last entry must be false.
  b.Hide();
  a.Hide();
  EXPECT_EQ(platform::FrontNonFloatingWindow(), nullptr);
  EXPECT_EQ(aHandler.activations.back(), false);
  b.Show();
  EXPECT_EQ(platform::FrontNonFloatingWindow(), &b);

  // The position is read back from the window, so the hit tests and conversions below are offsets
  // from where it really lies.
  const auto bounds = b.Bounds();
  EXPECT_EQ(bounds.Width(), 100);
  EXPECT_EQ(bounds.Height(), 100);
  EXPECT_EQ(platform::WindowUnder({bounds.left + 5, bounds.top + 5}), &b);
  EXPECT_EQ(platform::WindowUnder({610, 50}), &palette);
  EXPECT_EQ(platform::WindowUnder({5, 45}), nullptr);  // a is hidden
  // Local coordinates start at the top left of the bounds: 7 right and 9 down from there gives {7,
  // 9}.
  EXPECT_EQ(b.GlobalToLocal({bounds.left + 7, bounds.top + 9}), (platform::Point{7, 9}));
  b.SetTitle("Renamed");
  EXPECT_EQ(b.Title(), "Renamed");
}

// Posted events reach the handler when DeliverPostedEvents runs, so each batch is posted, then
// delivered, and the recorded lists are checked at the end.
TEST(Windows, MouseKeyWheelAndDrawEventsReachTheHandler) {
  TCommandLog log;
  TRecordingHandler handler("w", log);
  handler.onDraw = [](platform::TPort& port) { port.PaintRect(MakeRect(0, 0, 4, 4)); };
  platform::TPlatformWindow window(DocumentSpec("Events", MakeRect(50, 60, 250, 210)), &handler);
  window.Show();
  platform::DeliverPostedEvents();
  // Only a lower bound is checked: the number of redraws is not part of what this test fixes.
  EXPECT_GE(handler.draws, 1);
  // {3, 3} is the last pixel inside a rectangle from 0 to 4, whose right and bottom edges are left
  // out.
  EXPECT_EQ(window.Port().GetPixel({3, 3}), platform::kBlack);

  platform::TModifiers command;
  command.command = true;
  // Read before the first press is posted, to compare with the tick count that press carries.
  const auto ticks = platform::TickCount();
  platform::PostMouseDown(window, {10, 12}, platform::MouseButton::Secondary, command);
  platform::PostMouseUp(window, {10, 12}, platform::MouseButton::Secondary, command);
  platform::PostMouseDown(window, {40, 40});
  platform::PostMouseUp(window, {40, 40});
  platform::PostMouseDown(window, {41, 40});  // within the double-click time and distance
  platform::PostMouseUp(window, {41, 40});
  // Delivers the first three clicks before the clock is moved on.
  platform::DeliverPostedEvents();
  // One tick past the limit. The next press is at the same point as the last, so time alone keeps
  // it from counting as a double click.
  platform::AdvanceTicks(platform::DoubleClickTicks() + 1);
  platform::PostMouseDown(window, {41, 40});  // too late for a double click
  platform::PostMouseUp(window, {41, 40});
  platform::PostWheel(window, {20, 30}, -2);
  platform::PostKey(window, 'k');
  platform::PostKey(window, 30);  // up arrow
  platform::DeliverPostedEvents();

  // Four presses were posted; the checks below index the list, so a wrong count must end the test
  // here.
  ASSERT_EQ(handler.mouseDowns.size(), 4u);
  EXPECT_EQ(handler.mouseDowns[0].where, (platform::Point{10, 12}));
  EXPECT_EQ(handler.mouseDowns[0].globalWhere, window.LocalToGlobal({10, 12}));
  EXPECT_EQ(handler.mouseDowns[0].button, platform::MouseButton::Secondary);
  EXPECT_TRUE(handler.mouseDowns[0].modifiers.command);
  EXPECT_EQ(handler.mouseDowns[0].ticks, ticks);
  // The press at {40, 40} counts 1 although a secondary click came before it elsewhere. The one at
  // {41, 40} follows in time and counts 2, and the late one starts again at 1.
  EXPECT_EQ(handler.mouseDowns[1].clickCount, 1);
  EXPECT_EQ(handler.mouseDowns[2].clickCount, 2);
  EXPECT_EQ(handler.mouseDowns[3].clickCount, 1);
  ASSERT_EQ(handler.wheels.size(), 1u);
  EXPECT_EQ(handler.wheels[0], (std::pair<platform::Point, int>{{20, 30}, -2}));
  ASSERT_EQ(handler.keys.size(), 2u);
  EXPECT_EQ(handler.keys[0].charCode, static_cast<std::uint32_t>('k'));
  EXPECT_EQ(handler.keys[0].text, "k");
  EXPECT_EQ(handler.keys[1].charCode, 30u);
}

// A move goes to the window it was posted to, in that window's local coordinates, and neither
// needs nor causes activation.
TEST(Windows, MouseMovesReachAWindowThatIsNotInFront) {
  TCommandLog log;
  TRecordingHandler backHandler("back", log), frontHandler("front", log);
  platform::TPlatformWindow back(DocumentSpec("Back", MakeRect(0, 40, 100, 140)), &backHandler);
  platform::TPlatformWindow front(DocumentSpec("Front", MakeRect(200, 40, 300, 140)), &frontHandler);
  back.Show();
  front.Show();
  platform::PostMouseMove(back, {12, 34});
  platform::DeliverPostedEvents();
  EXPECT_EQ(backHandler.moves, (std::vector<platform::Point>{{12, 34}}));
  EXPECT_TRUE(frontHandler.moves.empty());
  EXPECT_FALSE(back.IsActive());
}

TEST(Application, TheLoopRunsUntilAQuitCall) {
  TCommandLog log;
  TRecordingHandler handler("w", log);
  handler.onKey = [](const platform::TKeyEvent& key) {
    if (key.charCode == 'q') platform::TPlatformApplication::Quit(3);
  };
  platform::TPlatformWindow window(DocumentSpec("Loop", MakeRect(0, 40, 100, 140)), &handler);
  window.Show();
  // Both keys are waiting before the loop starts. The first does not end it; the second calls
  // Quit(3), and Run returns that 3.
  platform::PostKey(window, 'a');
  platform::PostKey(window, 'q');
  ASSERT_NE(platform::TPlatformApplication::Instance(), nullptr);
  EXPECT_EQ(platform::TPlatformApplication::Instance()->Run(), 3);
  // The handler records a key before it calls the hook, so the key that quits is counted as well.
  ASSERT_EQ(handler.keys.size(), 2u);
  EXPECT_FALSE(platform::TPlatformApplication::IsInBackground());
}

// The window is destroyed while its handler's CloseRequested is still running. This works here
// because the handler belongs to the test, not to the window, and so outlives it.
TEST(Windows, AHandlerMayDeleteItsWindowFromTheCloseBox) {
  TCommandLog log;
  TRecordingHandler handler("w", log);
  auto window = std::make_unique<platform::TPlatformWindow>(DocumentSpec("Closing", MakeRect(0, 40, 90, 90)),
                                                            &handler);
  // The pointer is captured by reference, so the reset empties the test's own variable, which is
  // checked below.
  handler.onClose = [&window](platform::TPlatformWindow&) { window.reset(); };
  window->Show();
  platform::PostCloseBoxClick(*window);
  platform::DeliverPostedEvents();
  EXPECT_EQ(handler.closeRequests, 1);
  EXPECT_EQ(window, nullptr);
  // The deleted window must also be gone from the window order, not just from the test's pointer.
  EXPECT_EQ(platform::FrontNonFloatingWindow(), nullptr);
  platform::DeliverPostedEvents();  // the toolkit window goes now, after its event
}

}  // namespace
