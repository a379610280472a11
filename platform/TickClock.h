#pragma once
// The program's clock in ticks of 1/60 s, counted from the first call. Event times, double-click
// tests and the splash screen's wait read it. Tests freeze it and advance it by hand, so nothing
// they check depends on the machine's speed. Qt-free.

#include <cstdint>

namespace platform {

inline constexpr std::uint32_t kTicksPerSecond = 60;

// Ticks since the clock started (wraps after about 2.2 years, as an unsigned 32-bit count does).
std::uint32_t TickCount();

// Stops the clock at its present reading (true) or lets it run again from there (false).
void FreezeTickClock(bool frozen);
bool TickClockIsFrozen();

// Moves the clock forward; works whether it is frozen or running.
void AdvanceTicks(std::uint32_t ticks);

// The machine's monotonic clock in milliseconds, read at a few nanoseconds' cost and exact to a
// few milliseconds: for code that looks at the time between every two steps of its work (the
// script interpreter, between statements). Tests do not stop it.
std::int64_t CoarseMilliseconds();

// The longest gap between two clicks that still counts as a double click, in ticks. The window
// system's setting replaces the default of 30 ticks when the application starts.
std::uint32_t DoubleClickTicks();
void SetDoubleClickTicks(std::uint32_t ticks);

}  // namespace platform
