#pragma once
// Work that waits for the tick clock without holding up the program: the action runs once, from
// the event loop, when TickCount() reaches the deadline. Because it reads the tick clock, a test
// that froze the clock moves it on with AdvanceTicks and then delivers its events.

#include <cstdint>
#include <functional>

namespace platform {

class TTickTimer {
public:
  TTickTimer(std::uint32_t deadline, std::function<void()> action);
  // An action that has not run yet never will.
  ~TTickTimer();
  TTickTimer(const TTickTimer&) = delete;
  TTickTimer& operator=(const TTickTimer&) = delete;

  // Runs the action now if the deadline has come (the event loop does this by itself).
  void FireIfDue();

private:
  std::uint32_t mDeadline;
  std::function<void()> mAction;
  bool mPending = true;
};

// Runs every timer whose deadline has come. DeliverPostedEvents and PollEvents call it too.
void FireDueTickTimers();

}  // namespace platform
