/*
 * Checks the progress bar's estimate of the time left, its fill, its rewriting interval and its
 * cancel key. Time passes by advancing the tick clock, not by waiting.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/ui/TimeBar.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/SyntheticEvents.h"
#include "platform/TickClock.h"

namespace {

constexpr std::uint32_t kSecond = platform::kTicksPerSecond;

// The estimate is elapsed * (1 - fraction) / fraction: a quarter done after 100 seconds leaves 100
// * 0.75 / 0.25 = 300 seconds, 5 minutes. At fraction 0 there is nothing to divide by and the text
// is empty.
TEST(TimeBar, TimeLeftTexts) {
  struct Case {
    float fraction;
    std::uint32_t elapsed;
    const char* text;
  };
  // Half done after t seconds leaves t seconds.
  const Case cases[] = {{0.5f, 30 * kSecond, " 30sec"},
                        {0.5f, 90 * kSecond, " 1min 30sec"},
                        {0.5f, 2 * 3600 * kSecond, " 2h 0min 0sec"},
                        {0.25f, 100 * kSecond, " 5min 0sec"},
                        {1.0f, 500 * kSecond, " 0sec"},
                        {0.0f, 10 * kSecond, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TimeBar::TimeLeftText(c.fraction, c.elapsed), c.text);
  }
}

TEST(TimeBar, FirstUpdateWritesTheEstimateLaterOnesWaitTwoSeconds) {
  TimeBar bar("Matching templates");
  platform::AdvanceTicks(30 * kSecond);
  bar.Update(0.5f);
  EXPECT_EQ(bar.TimeLeft(), " 30sec");
  EXPECT_EQ(bar.Fill(), 500);
  platform::AdvanceTicks(kSecond);
  bar.Update(0.75f);
  EXPECT_EQ(bar.Fill(), 750);
  EXPECT_EQ(bar.TimeLeft(), " 30sec");  // within 2 seconds: only the bar moves
  platform::AdvanceTicks(kSecond);
  // 30 + 1 + 1 seconds have passed, so half done leaves 32.
  bar.Update(0.5f);
  EXPECT_EQ(bar.TimeLeft(), " 32sec");  // two seconds on: rewritten
  bar.Update(1.0f);
  EXPECT_EQ(bar.Fill(), 1000);
}

TEST(TimeBar, OnlyCtrlPeriodCancels) {
  platform::TWindowSpec spec;
  platform::TPlatformWindow window(spec);
  window.Show();
  TimeBar bar("Working");
  platform::PostKey(window, '.');
  platform::PostKey(window, 'x', platform::TModifiers{false, true, false, false});
  platform::DeliverPostedEvents();
  EXPECT_FALSE(bar.Canceled());
  platform::PostKey(window, '.', platform::TModifiers{false, true, false, false});
  bool canceled = false;
  // Nothing delivers the posted key here, so Canceled has to take in events itself; it gets up to
  // three calls.
  for (int round = 0; round < 3 && !canceled; ++round) canceled = bar.Canceled();
  EXPECT_TRUE(canceled);
}

}  // namespace
