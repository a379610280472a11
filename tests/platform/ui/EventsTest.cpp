// Polling during computations, mouse tracking and the keyboard state.

#include "RecordingHandler.h"

#include "platform/ui/Events.h"
#include "platform/ui/SyntheticEvents.h"

#include <gtest/gtest.h>

namespace {

using namespace platform_test;
using platform::MakeRect;
using platform::Point;

TEST(Events, TrackMouseFollowsASyntheticDragToItsRelease) {
  TCommandLog log;
  TRecordingHandler handler("w", log);
  platform::TPlatformWindow window(DocumentSpec("Drag", MakeRect(20, 60, 220, 260)), &handler);
  window.Show();
  std::vector<Point> path, seen;
  // Runs from inside DeliverPostedEvents below, so TrackMouse takes the moves and the release that
  // are still queued behind the press.
  handler.onMouseDown = [&](const platform::TMouseEvent&) {
    path = platform::TrackMouse(window, [&](Point p) { seen.push_back(p); });
  };
  platform::PostMouseDown(window, {5, 5});
  platform::PostMouseMove(window, {6, 7});
  platform::PostMouseMove(window, {30, 12});
  platform::PostMouseMove(window, {-4, 250});  // outside the window: still tracked
  platform::PostMouseUp(window, {-3, 251});
  platform::DeliverPostedEvents();

  // The press at {5, 5} is not part of the path, while the release point is its last entry. The
  // returned path and the points handed to the callback must agree.
  const std::vector<Point> expected{{6, 7}, {30, 12}, {-4, 250}, {-3, 251}};
  EXPECT_EQ(path, expected);
  EXPECT_EQ(seen, expected);
  EXPECT_FALSE(platform::MouseButtonDown());
  EXPECT_EQ(platform::GetMouse(window), (Point{-3, 251}));
  EXPECT_TRUE(platform::TrackMouse(window).empty());  // no button down: returns at once
}

TEST(Events, ClicksAreTakenOneAtATimeWhileTheMouseIsFollowed) {
  TCommandLog log;
  TRecordingHandler handler("w", log);
  platform::TPlatformWindow window(DocumentSpec("Clicks", MakeRect(20, 60, 220, 260)), &handler);
  window.Show();
  platform::DeliverPostedEvents();
  std::vector<Point> clicks, moves;
  int presses = 0;
  handler.onMouseDown = [&](const platform::TMouseEvent&) {
    // Counts each press that reaches the window's handler, including the later one that must not
    // start a second series.
    if (++presses > 1) return;  // only the first press starts the series
    // Uses up the release at {5, 5} that belongs to the first press, so the loop below starts with
    // the button up and waits for fresh clicks.
    platform::TrackMouse(window);
    while (const auto click = platform::TrackMouseUntilClick(window, [&](Point p) { moves.push_back(p); })) {
      clicks.push_back(*click);
      // Leaving after the second click keeps the press at {30, 30} out of the series, and it goes
      // to the window as an ordinary event.
      if (clicks.size() == 2) break;
    }
  };
  platform::PostMouseDown(window, {5, 5});
  platform::PostMouseUp(window, {5, 5});
  platform::PostMouseMove(window, {8, 9});
  platform::PostMouseDown(window, {10, 10});
  platform::PostMouseUp(window, {10, 10});
  platform::PostMouseMove(window, {15, 16});
  platform::PostMouseDown(window, {20, 20});
  platform::PostMouseUp(window, {20, 20});
  platform::PostMouseDown(window, {30, 30});  // after the series: reaches the window
  platform::PostMouseUp(window, {30, 30});
  platform::DeliverPostedEvents();
  platform::DeliverPostedEvents();
  EXPECT_EQ(clicks, (std::vector<Point>{{10, 10}, {20, 20}}));
  EXPECT_EQ(moves, (std::vector<Point>{{8, 9}, {15, 16}}));
  // Four presses are posted, but those at {10, 10} and {20, 20} are taken by the series, so the
  // handler sees the first and the last only.
  EXPECT_EQ(presses, 2);
}

// PollEvents is what a long computation calls now and then: its result tells whether
// Command-period was met, and mouse presses are still served meanwhile.
TEST(Events, PollingServesClicksDropsKeysAndSeesCommandPeriod) {
  TCommandLog log;
  TRecordingHandler handler("w", log);
  platform::TPlatformWindow window(DocumentSpec("Polling", MakeRect(20, 60, 220, 260)), &handler);
  window.Show();
  platform::DeliverPostedEvents();

  platform::TModifiers command;
  command.command = true;
  platform::PostKey(window, 'x');
  platform::PostKey(window, '.');           // a period without Command is just dropped
  platform::PostMouseDown(window, {3, 4});  // served
  platform::PostMouseUp(window, {3, 4});
  bool aborted = false;
  // Several rounds are allowed because the test does not rely on one call emptying the queue; the
  // loop stops as soon as an abort is reported.
  for (int round = 0; round < 3 && !aborted; ++round) aborted = platform::PollEvents();
  EXPECT_FALSE(aborted);
  platform::PostKey(window, '.', command);
  for (int round = 0; round < 3 && !aborted; ++round) aborted = platform::PollEvents();
  EXPECT_TRUE(aborted);

  // None of the three keys reaches the handler: not the 'x', not the plain period, and not the
  // Command-period that reported the abort.
  EXPECT_TRUE(handler.keys.empty());
  ASSERT_EQ(handler.mouseDowns.size(), 1u);
  EXPECT_EQ(handler.mouseDowns[0].where, (Point{3, 4}));
  EXPECT_FALSE(platform::MouseButtonDown());  // the dropped mouse-up still counts
  EXPECT_FALSE(platform::PollEvents());       // nothing waits: returns at once
}

TEST(Events, ModifierAndSpaceBarStateNow) {
  TCommandLog log;
  TRecordingHandler handler("w", log);
  platform::TPlatformWindow window(DocumentSpec("Keys", MakeRect(20, 60, 120, 160)), &handler);
  window.Show();
  // Start from no key held, whatever earlier tests of this process left pressed.
  platform::TModifiers all;
  all.shift = all.option = all.command = all.control = true;
  // The third argument tells press (true) from release (false) and the fourth includes the space
  // bar, so this lets go of all four modifiers and the space bar.
  platform::PostModifierKeys(window, all, false, true);
  platform::DeliverPostedEvents();
  platform::TModifiers held;
  held.shift = true;
  held.option = true;
  // Only Shift, Option and the space bar go down, so the two modifiers left out prove that the
  // state is kept for each key separately.
  platform::PostModifierKeys(window, held, true, true);
  platform::DeliverPostedEvents();
  EXPECT_TRUE(platform::ShiftKeyDown());
  EXPECT_TRUE(platform::OptionKeyDown());
  EXPECT_TRUE(platform::SpaceKeyDown());
  EXPECT_FALSE(platform::CommandKeyDown());
  EXPECT_FALSE(platform::ControlKeyDown());
  platform::PostModifierKeys(window, held, false, true);
  platform::DeliverPostedEvents();
  // A default TModifiers has nothing held, so this one comparison covers all four modifiers; the
  // space bar is not among them and is checked apart.
  EXPECT_EQ(platform::ModifiersNow(), platform::TModifiers{});
  EXPECT_FALSE(platform::SpaceKeyDown());
}

// The keys the keyboard reports (the toolkit's Meta is the Super key) become the program's
// modifiers by the Option key chosen: with Super+Alt chosen, Super+Alt is Option alone, for a
// click, for the state a drag reads, and for a key; Alt stays Option and Super alone Control.
TEST(Events, SuperAltIsOptionWhereTheUserChoseIt) {
  TCommandLog log;
  TRecordingHandler handler("w", log);
  platform::TPlatformWindow window(DocumentSpec("Option", MakeRect(20, 60, 120, 160)), &handler);
  window.Show();
  platform::DeliverPostedEvents();
  using Keys = platform::TKeyboardKeys;
  // One row: the physical keys held, the Option key chosen, and the modifiers that a click, the
  // current state and a key must all show.
  struct TCase {
    Keys keys;
    platform::OptionKey choice;
    platform::TModifiers expected;
  };
  // Ctrl gives Command under either choice. In the last row all four keys are held with Super+Alt
  // chosen: Shift stays, Ctrl becomes Command, and Alt with Super becomes Option, leaving no
  // Control.
  const TCase cases[] = {
      {{.alt = true}, platform::OptionKey::kAlt, {.option = true}},
      {{.super = true}, platform::OptionKey::kAlt, {.control = true}},
      {{.alt = true, .super = true}, platform::OptionKey::kAlt, {.option = true, .control = true}},
      {{.shift = true, .ctrl = true}, platform::OptionKey::kAlt, {.shift = true, .command = true}},
      {{.alt = true}, platform::OptionKey::kSuperAlt, {.option = true}},
      {{.super = true}, platform::OptionKey::kSuperAlt, {.control = true}},
      {{.alt = true, .super = true}, platform::OptionKey::kSuperAlt, {.option = true}},
      {{.shift = true, .ctrl = true, .alt = true, .super = true},
       platform::OptionKey::kSuperAlt,
       {.shift = true, .command = true, .option = true}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "shift " << c.keys.shift << " ctrl " << c.keys.ctrl << " alt " << c.keys.alt
                                      << " super " << c.keys.super << ", " << platform::OptionKeyName(c.choice));
    platform::SetOptionKey(c.choice);
    // Emptied for each row, since the checks below expect exactly one press and one key.
    handler.mouseDowns.clear();
    handler.keys.clear();
    platform::PostMouseDownWithKeys(window, {10, 10}, c.keys);
    platform::DeliverPostedEvents();
    ASSERT_EQ(handler.mouseDowns.size(), 1u);
    EXPECT_EQ(handler.mouseDowns.front().modifiers, c.expected);
    // Read while the button is still down, as a drag in progress would read it.
    EXPECT_EQ(platform::ModifiersNow(), c.expected);
    platform::PostMouseUp(window, {10, 10});
    platform::PostKeyWithKeys(window, 'k', c.keys);
    platform::DeliverPostedEvents();
    ASSERT_EQ(handler.keys.size(), 1u);
    EXPECT_EQ(handler.keys.front().modifiers, c.expected);
  }
  // The choice and the modifier state are set and read without naming a window, so they outlast
  // this one. The usual choice is put back, and a key without modifiers follows the last row's
  // held keys.
  platform::SetOptionKey(platform::OptionKey::kAlt);
  platform::PostKey(window, 'k');
  platform::DeliverPostedEvents();
}

}  // namespace
