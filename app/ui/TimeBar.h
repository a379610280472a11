#pragma once
// A small progress window for long computations on the main thread: a message, a bar that fills
// from left to right, and an estimate of the time left, rewritten at most every 2 seconds.
// Ctrl+period asks the computation to stop. Made on the stack; gone with it.

#include <cstdint>
#include <memory>
#include <string>

namespace platform {
class TPlatformWindow;
}

class TimeBar {
public:
  explicit TimeBar(const std::string& message);
  ~TimeBar();
  TimeBar(const TimeBar&) = delete;
  TimeBar& operator=(const TimeBar&) = delete;

  // `fraction` done, above 0 and at most 1.
  void Update(float fraction);
  // True when Ctrl+period was typed; other keys typed meanwhile are used up.
  bool Canceled();

  // The time left after `elapsedTicks` [1/60 s] for the fraction done: " 2h 0min 0sec",
  // " 1min 30sec" or " 30sec"; empty for a fraction of 0 or less, which gives no estimate.
  static std::string TimeLeftText(float fraction, std::uint32_t elapsedTicks);
  // The bar's fill in thousandths.
  int Fill() const;
  std::string TimeLeft() const;

private:
  std::unique_ptr<platform::TPlatformWindow> mDialog;
  std::uint32_t mLastLabelTime = 0;
  std::uint32_t mStartTime = 0;
  bool mLabelWritten = false;
};
