#include "numeric/KeptWorkspaces.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <mutex>
#include <vector>

namespace numeric {
namespace {

struct TKeptBlock {
  const char* name;
  long floats;
  TFloatBlock block;
};

// Idle blocks only: a borrowed block is owned by its borrower until it comes back.
struct TKeptBlocks {
  std::mutex mutex;
  std::vector<TKeptBlock> idle;
};

TKeptBlocks& Kept() {
  // Never destroyed: workers may hand blocks back while the program's statics go.
  static auto* kept = new TKeptBlocks;
  return *kept;
}

// At most this many idle blocks of one name (for calls that run side by side).
constexpr std::size_t kIdlePerName = 2;

}  // namespace

TKeptWorkspace::TKeptWorkspace(const char* name, long floats) : mName(name), mFloats(floats) {
  TKeptBlocks& kept = Kept();
  TFloatBlock unsized;
  {
    const std::lock_guard lock(kept.mutex);
    auto& idle = kept.idle;
    const auto same = [&](const TKeptBlock& b) { return std::strcmp(b.name, name) == 0; };
    // The block given back last first: its pages are the likeliest to be in the caches.
    for (auto b = idle.rbegin(); b != idle.rend(); ++b)
      if (same(*b) && b->floats == floats) {
        mBlock = std::move(b->block);
        idle.erase(std::next(b).base());
        return;
      }
    // A block of another size for the same purpose: the shape has changed, so it goes (freed
    // outside the lock) before the new one is made.
    if (const auto b = std::find_if(idle.rbegin(), idle.rend(), same); b != idle.rend()) {
      unsized = std::move(b->block);
      idle.erase(std::next(b).base());
    }
  }
  unsized.reset();
  mBlock = MakeFloatBlock(floats);
}

TKeptWorkspace::~TKeptWorkspace() {
  if (!mBlock) return;
  TKeptBlocks& kept = Kept();
  const std::lock_guard lock(kept.mutex);
  const auto same = std::count_if(kept.idle.begin(), kept.idle.end(),
                                  [&](const TKeptBlock& b) { return std::strcmp(b.name, mName) == 0; });
  if (static_cast<std::size_t>(same) < kIdlePerName) kept.idle.push_back({mName, mFloats, std::move(mBlock)});
}

std::uint64_t ReleaseKeptWorkspaces() {
  std::vector<TKeptBlock> freed;
  {
    TKeptBlocks& kept = Kept();
    const std::lock_guard lock(kept.mutex);
    freed.swap(kept.idle);
  }
  std::uint64_t bytes = 0;
  for (const TKeptBlock& b : freed) bytes += static_cast<std::uint64_t>(b.floats) * sizeof(float);
  return bytes;
}

}  // namespace numeric
