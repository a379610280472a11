#include "builder/ui/OffscreenPort.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "numeric/KeptWorkspaces.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/Port.h"

namespace qrvs::builder {
namespace {

platform::TPort* gCanvasPort = nullptr;

struct TSwitched {
  platform::TPort* world;
  platform::TPort* previous;  // current before the pair began
};

// The pairs begun and not ended, innermost last (only the main thread draws). While none is open
// the list's room is kept memory, which ReleaseKeptWorkspaces gives back; a release that comes
// while the list is being changed (an allocation refused in it) passes it by.
struct TSwitchedPairs final : numeric::TKeptStore {
  std::mutex changing;
  std::vector<TSwitched> pairs;

  std::uint64_t IdleBytes() override {
    const std::unique_lock lock(changing, std::try_to_lock);
    return lock && pairs.empty() ? pairs.capacity() * sizeof(TSwitched) : 0;
  }
  std::uint64_t ReleaseIdle() override {
    const std::unique_lock lock(changing, std::try_to_lock);
    if (!lock || !pairs.empty()) return 0;
    const std::uint64_t bytes = pairs.capacity() * sizeof(TSwitched);
    std::vector<TSwitched>().swap(pairs);
    return bytes;
  }
};

TSwitchedPairs& SwitchedPairs() {
  static TSwitchedPairs switched;
  return switched;
}

std::vector<TSwitched>& Switched() { return SwitchedPairs().pairs; }

}  // namespace

void SetCanvasPort(platform::TPort* canvas) { gCanvasPort = canvas; }

bool IsOffscreen() { return !Switched().empty(); }

void SetOffScreenPort(platform::TPort& world) {
  const std::lock_guard lock(SwitchedPairs().changing);
  Switched().push_back({&world, platform::CurrentPort()});
  platform::SetCurrentPort(&world);
}

void UnSetOffScreenPort(platform::TPort& world) {
  const std::lock_guard lock(SwitchedPairs().changing);
  auto& pairs = Switched();
  auto innermost = std::find_if(pairs.rbegin(), pairs.rend(), [&world](const TSwitched& s) { return s.world == &world; });
  if (innermost == pairs.rend()) return;
  const auto at = std::next(innermost).base();
  if (at + 1 == pairs.end()) {
    // The innermost pair ends: its outer pair's picture, or after the last the canvas.
    const bool outermost = pairs.size() == 1;
    platform::SetCurrentPort(outermost && gCanvasPort != nullptr ? gCanvasPort : at->previous);
  } else {
    // A pair ended out of order: the one begun inside it now returns to where it began.
    (at + 1)->previous = at->previous;
  }
  pairs.erase(at);
}

TOffscreenSwitch::TOffscreenSwitch(platform::TPort& world) : mWorld(world) { SetOffScreenPort(world); }

TOffscreenSwitch::~TOffscreenSwitch() { UnSetOffScreenPort(mWorld); }

void UpdateFromOffscreenRect(platform::TPort& window, const platform::TPort& world, const platform::Rect& r,
                             const platform::TRegion* mask) {
  platform::CopyBits(world, window, r, r, platform::TransferMode::Copy, mask);
}

void UpdateFromOffscreen(platform::TPort& window, const platform::TPort& world) {
  // The window's port rectangle, as far as the picture reaches (the bottom strip is not in it).
  const platform::Rect area = platform::SectRect(window.Bounds(), world.Bounds());
  platform::CopyBits(world, window, area, area, platform::TransferMode::Copy);
}

}  // namespace qrvs::builder
