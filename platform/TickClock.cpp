#include "platform/TickClock.h"

#include <chrono>

#include <time.h>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

struct TClockState {
  Clock::time_point start = Clock::now();
  std::uint64_t advanced = 0;  // ticks added by AdvanceTicks
  bool frozen = false;
  std::uint64_t frozenReading = 0;
  std::uint32_t doubleClickTicks = 30;
};

TClockState& State() {
  static TClockState state;
  return state;
}

std::uint64_t RunningTicks(const TClockState& s) {
  auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - s.start);
  return static_cast<std::uint64_t>(elapsed.count()) * kTicksPerSecond / 1000000 + s.advanced;
}

}  // namespace

std::uint32_t TickCount() {
  const auto& s = State();
  return static_cast<std::uint32_t>(s.frozen ? s.frozenReading : RunningTicks(s));
}

void FreezeTickClock(bool frozen) {
  auto& s = State();
  if (frozen == s.frozen) return;
  if (frozen) {
    s.frozenReading = RunningTicks(s);
  } else {
    // Resume from the frozen reading: the time spent frozen does not count.
    s.start = Clock::now();
    s.advanced = s.frozenReading;
  }
  s.frozen = frozen;
}

bool TickClockIsFrozen() { return State().frozen; }

void AdvanceTicks(std::uint32_t ticks) {
  auto& s = State();
  if (s.frozen)
    s.frozenReading += ticks;
  else
    s.advanced += ticks;
}

std::uint32_t DoubleClickTicks() { return State().doubleClickTicks; }

void SetDoubleClickTicks(std::uint32_t ticks) { State().doubleClickTicks = ticks; }

std::int64_t CoarseMilliseconds() {
  timespec now{};
  // The coarse clock is read without a system call and with no hardware counter.
  if (::clock_gettime(CLOCK_MONOTONIC_COARSE, &now) != 0) ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace platform
