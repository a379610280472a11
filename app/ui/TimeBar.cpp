/*
 * Shows progress in a floating window and estimates the remaining time from the pace so far. The
 * constructor starts the clock; each Update moves the bar and, when due, rewrites the label. If
 * there is no window, Update does nothing and the getters return 0 or an empty text.
 */
#include "app/ui/TimeBar.h"

#include <cmath>
#include <cstdio>

#include "platform/ui/Events.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/TickClock.h"

namespace {
constexpr int kBarItem = 1;
constexpr int kMessageItem = 2;
constexpr int kTimeLeftItem = 4;
constexpr int kFullBar = 1000;
}  // namespace

TimeBar::TimeBar(const std::string& message)
    : mDialog(platform::TPlatformWindow::FromNib("control", "TimeBar", platform::WindowLayer::Floating)) {
  if (!mDialog) return;
  mDialog->SetControlText(platform::ItemId(kMessageItem), message);
  mDialog->Show();
  mStartTime = mLastLabelTime = platform::TickCount();
}

// Defined here, where TPlatformWindow is a complete type, as unique_ptr needs to delete it.
TimeBar::~TimeBar() = default;

// Assumes the rest goes at the average pace so far: elapsed × (1 − fraction) / fraction, over 60
// for seconds. A quarter done after 600 ticks gives 0.75 × 600 / 0.25 / 60 = 30, written " 30sec".
std::string TimeBar::TimeLeftText(float fraction, std::uint32_t elapsedTicks) {
  // Put this way round, the test turns away NaN too.
  if (!(fraction > 0.0f)) return {};
  const auto t = static_cast<float>((1.0 - fraction) * elapsedTicks / fraction / 60.0);
  const long hours = static_cast<long>(t / 3600);
  const long minutes = static_cast<long>((t - 3600.0f * static_cast<float>(hours)) / 60);
  char text[64];
  if (hours > 0)
    std::snprintf(text, sizeof text, " %ldh %ldmin %ldsec", hours, minutes,
                  static_cast<long>(t - 3600.0f * static_cast<float>(hours) - 60.0f * static_cast<float>(minutes)));
  else if (minutes > 0)
    std::snprintf(text, sizeof text, " %ldmin %ldsec", minutes,
                  static_cast<long>(t - 60.0f * static_cast<float>(minutes)));
  else
    std::snprintf(text, sizeof text, " %ldsec", static_cast<long>(t));
  return text;
}

void TimeBar::Update(float fraction) {
  if (!mDialog) return;
  mDialog->SetControlValue(platform::ItemId(kBarItem),
                           static_cast<int>(kFullBar * std::fmin(std::fmax(fraction, 0.0f), 1.0f)));
  // The unsigned differences below stay right when the tick counter wraps past zero.
  const std::uint32_t now = platform::TickCount();
  // The first estimate is always written; later ones at most every 2 seconds.
  if (mLabelWritten && (now - mLastLabelTime) / platform::kTicksPerSecond < 2) return;
  const std::string text = TimeLeftText(fraction, now - mStartTime);
  // Without an estimate mLabelWritten stays false, so the first usable fraction is shown at once.
  if (text.empty()) return;
  mDialog->SetControlText(platform::ItemId(kTimeLeftItem), text);
  mLastLabelTime = now;
  mLabelWritten = true;
}

bool TimeBar::Canceled() { return platform::PollEvents(); }

int TimeBar::Fill() const { return mDialog ? mDialog->GetControlValue(platform::ItemId(kBarItem)) : 0; }

std::string TimeBar::TimeLeft() const {
  return mDialog ? mDialog->GetControlText(platform::ItemId(kTimeLeftItem)) : std::string();
}
