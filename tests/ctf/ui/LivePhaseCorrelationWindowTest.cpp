// The live phase-correlation window: installed into the reconstruction's hook, typed focus
// differences and their limit, the decrease button stopping at 0, the trace's range.

#include <gtest/gtest.h>

#include <memory>

#include "reconstruction/ImageAlignment.h"
#include "ctf/ui/ContrastTransferCommands.h"
#include "ctf/ui/TLivePhaseCorrelationWindow.h"
#include "numeric/TArray.h"
#include "platform/TickClock.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/SyntheticEvents.h"

namespace {

// Checks that the window installer fills the reconstruction's hook, then drives one window by
// typed text, posted mouse events and a command. Text set in an item takes effect once a key event
// reaches that control, so the two calls go in pairs when a value is typed. The mouse part runs on
// a frozen tick clock, which makes the button's repeats depend on the test alone.
TEST(LivePhaseCorrelationWindow, InstalledIntoTheHook) {
  InstallLivePhaseCorrelationWindow({});
  EXPECT_FALSE(HasLivePhaseCorrelationWindow());
  InstallContrastTransferCommands();
  EXPECT_TRUE(HasLivePhaseCorrelationWindow());
}

TEST(LivePhaseCorrelationWindow, TypedValuesButtonsAndRescale) {
  TArray a(100, 100, kComplexArray);
  // Only the even floats, the real parts, are set; the values cycle through 1 to 7 so that the
  // input is not flat.
  for (long i = 0; i < a.mCount; ++i) a.mData[2 * i] = 1.0f + static_cast<float>(i % 7);
  auto* w = new TLivePhaseCorrelationWindow(a, a, 1e-4f, 1e-4f, 5.0f, 0.0196865f);
  EXPECT_EQ(w->Function().TraceCount(), 50);
  EXPECT_EQ(w->GetDialogItemText(3).value_or(""), "5.0");
  w->SetDialogItemText(3, "150000");
  w->DoKeyDownInControl(3, platform::TKeyEvent{});
  // 150000 is beyond the limit, so the earlier 5 stays in force.
  EXPECT_FLOAT_EQ(w->FocusDifference(), 5.0f);
  w->SetDialogItemText(3, "-300");
  w->DoKeyDownInControl(3, platform::TKeyEvent{});
  // Negative differences may be typed; the stop at 0 belongs to the button.
  EXPECT_FLOAT_EQ(w->FocusDifference(), -300.0f);
  // From 5 with step 10 the decrease button gives 0 and stays there.
  w->SetDialogItemText(3, "5");
  w->SetDialogItemText(8, "10");
  platform::FreezeTickClock(true);
  const platform::Rect b = w->PlatformWindow()->ControlBounds(platform::QrvsId(14));
  platform::PostMouseDown(*w->PlatformWindow(), {(b.left + b.right) / 2, (b.top + b.bottom) / 2});
  platform::DeliverPostedEvents();
  // Two more rounds with the button held down: a step of 10 from 5 would otherwise pass 0 and go
  // on falling.
  for (int i = 0; i < 2; ++i) {
    platform::AdvanceTicks(4);
    platform::DeliverPostedEvents();
  }
  platform::PostMouseUp(*w->PlatformWindow(), {0, 0});
  platform::DeliverPostedEvents();
  platform::FreezeTickClock(false);
  EXPECT_FLOAT_EQ(w->FocusDifference(), 0.0f);
  ASSERT_TRUE(w->HandleCommand(platform::FourChar("dg04")));
  // Starts far below any expected value, so a trace that is negative throughout still gives its
  // true maximum.
  float largest = -1e30f;
  for (float v : w->Function().Trace()) largest = std::max(largest, v);
  EXPECT_FLOAT_EQ(w->TraceMax(), 1.2f * largest);
  DeleteWindow(w);
}

}  // namespace
