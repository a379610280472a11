#pragma once
// The auto-repeat of a step button drawn by its window: the step runs once on the press, then
// every few ticks of the program's clock while the mouse button stays down.

#include <cstdint>
#include <functional>
#include <memory>

namespace platform {
class TTickTimer;
}

class TStepRepeat {
public:
  explicit TStepRepeat(std::uint32_t ticks = 4);
  ~TStepRepeat();
  // Runs step now and again while the button is held.
  void Start(std::function<void()> step);

private:
  void Schedule();
  std::uint32_t mTicks;
  std::function<void()> mStep;
  std::unique_ptr<platform::TTickTimer> mTimer;
};
