#pragma once
// The progress window of a long computation, as model code reaches it: a title when the work
// starts, the bar with a message and the estimated time left after each step, and the end. The
// application installs sinks that show its progress dialog; until then, and in tests that install
// none, the calls do nothing. Main thread only, like the other message calls.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

struct TProgressSinks {
  std::function<void(std::string_view title)> begin;
  // secondsLeft < 0: no estimate yet.
  std::function<void(float percent, std::string_view message, double secondsLeft)> show;
  std::function<void()> end;
};

// Installs new sinks and returns the previous ones.
TProgressSinks InstallProgressSinks(TProgressSinks sinks);

// One computation's progress: the window opens when the object is made and closes when it goes.
// The time left is estimated from a steady clock: the time per unit of work done so far times the
// work still to do.
class TProgressReport {
public:
  explicit TProgressReport(std::string_view title);
  ~TProgressReport();
  TProgressReport(const TProgressReport&) = delete;
  TProgressReport& operator=(const TProgressReport&) = delete;

  // `done` of `total` units of work are finished.
  void Show(double done, double total, std::string_view message);
  // The estimate Show gives after `elapsedSeconds` for `done` of `total` units: −1 before any
  // work is done.
  static double SecondsLeft(double elapsedSeconds, double done, double total);

private:
  std::chrono::steady_clock::time_point mStart;
};
