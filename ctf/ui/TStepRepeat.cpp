/*
 * Runs a step at once, then again from a timer callback that schedules its own successor, until a
 * callback finds the mouse button up or no step set.
 */
#include "ctf/ui/TStepRepeat.h"

#include <utility>

#include "platform/TickClock.h"
#include "platform/ui/Events.h"
#include "platform/ui/TickTimer.h"

TStepRepeat::TStepRepeat(std::uint32_t ticks) : mTicks(ticks) {}

TStepRepeat::~TStepRepeat() = default;

void TStepRepeat::Start(std::function<void()> step) {
  mStep = std::move(step);
  mStep();
  Schedule();
}

void TStepRepeat::Schedule() {
  mTimer = std::make_unique<platform::TTickTimer>(platform::TickCount() + mTicks, [this] {
    if (!platform::MouseButtonDown() || !mStep) return;
    mStep();
    Schedule();
  });
}
