#pragma once
// What a person sees of a window under a real window manager: the palettes the window manager
// stacks above it over part of it, read from the window manager's own stacking order once it
// has handled everything the program asked of it. For the tests that run under xvfb-run with a
// window manager.

#include "platform/ui/PlatformWindow.h"
#include "platform/ui/SyntheticEvents.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace qrvs::test_stacking {

// Serves events until the condition holds; false after `seconds` (generous: on a busy machine
// the X server and the window manager take their time).
inline bool ServeUntil(const std::function<bool()>& condition, int seconds = 60) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    platform::DeliverPostedEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Lets the program and the window manager answer each other until both are done: the program
// serves its events (which may ask the window manager for more), the window manager handles
// every request, twice over. False when the window manager does not answer.
inline bool Settle() {
  for (int round = 0; round < 2; ++round) {
    platform::DeliverPostedEvents();
    if (!platform::WindowManagerCaughtUp(60)) return false;
  }
  platform::DeliverPostedEvents();
  return true;
}

// Waits until the window is on the screen, listed by the window manager, and everything has
// settled.
inline bool SettleOnScreen(platform::TPlatformWindow& window) {
  const auto stacked = [&] {
    const std::vector<platform::TPlatformWindow*> order = platform::WindowManagerStacking();
    return window.IsExposed() && std::find(order.begin(), order.end(), &window) != order.end();
  };
  return ServeUntil(stacked) && Settle();
}

// The titles of the shown palettes that the window manager stacks above the window and whose
// frames meet its frame, in the order of their titles; "(not stacked)" when the window manager
// does not list the window.
inline std::vector<std::string> PalettesOver(platform::TPlatformWindow& window) {
  const std::vector<platform::TPlatformWindow*> order = platform::WindowManagerStacking();
  const auto at = std::find(order.begin(), order.end(), &window);
  if (at == order.end()) return {"(not stacked)"};
  std::vector<std::string> over;
  for (auto above = at + 1; above != order.end(); ++above)
    if ((*above)->Layer() == platform::WindowLayer::Floating &&
        !platform::SectRect((*above)->StructureBounds(), window.StructureBounds()).IsEmpty())
      over.push_back((*above)->Title());
  std::sort(over.begin(), over.end());
  return over;
}

// Joined for a failure message.
inline std::string Names(const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : names) joined += (joined.empty() ? "" : ", ") + name;
  return joined;
}

}  // namespace qrvs::test_stacking
