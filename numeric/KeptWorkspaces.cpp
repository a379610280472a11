#include "numeric/KeptWorkspaces.h"

#include "platform/SystemMemory.h"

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

// Every store, in the order made.
struct TStores {
  std::mutex mutex;
  std::vector<TKeptStore*> list;
};

TStores& Stores() {
  // Never destroyed: stores that live for the program leave it never.
  static auto* stores = new TStores;
  return *stores;
}

// Idle blocks only: a borrowed block is owned by its borrower until it comes back.
struct TKeptBlocks final : TKeptStore {
  std::mutex mutex;
  std::vector<TKeptBlock> idle;

  std::uint64_t IdleBytes() override {
    const std::lock_guard lock(mutex);
    std::uint64_t bytes = 0;
    for (const TKeptBlock& b : idle) bytes += static_cast<std::uint64_t>(b.floats) * sizeof(float);
    return bytes;
  }
  std::uint64_t ReleaseIdle() override {
    std::vector<TKeptBlock> freed;
    {
      const std::lock_guard lock(mutex);
      freed.swap(idle);
    }
    std::uint64_t bytes = 0;
    for (const TKeptBlock& b : freed) bytes += static_cast<std::uint64_t>(b.floats) * sizeof(float);
    return bytes;
  }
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

TKeptStore::TKeptStore() {
  TStores& stores = Stores();
  const std::lock_guard lock(stores.mutex);
  stores.list.push_back(this);
}

TKeptStore::~TKeptStore() {
  TStores& stores = Stores();
  const std::lock_guard lock(stores.mutex);
  std::erase(stores.list, this);
}

std::uint64_t ReleaseKeptWorkspaces() {
  Kept();  // listed even before its first block
  TStores& stores = Stores();
  const std::lock_guard lock(stores.mutex);
  std::uint64_t bytes = 0;
  for (TKeptStore* store : stores.list) bytes += store->ReleaseIdle();
  return bytes;
}

std::uint64_t AvailableMemoryFor(std::uint64_t need) {
  const std::uint64_t available = AvailableMemoryBytes();
  if (available == 0 || available >= need || ReleaseKeptWorkspaces() == 0) return available;
  return std::max(available, AvailableMemoryBytes());
}

std::uint64_t KeptWorkspaceBytes() {
  TStores& stores = Stores();
  const std::lock_guard lock(stores.mutex);
  std::uint64_t bytes = 0;
  for (TKeptStore* store : stores.list) bytes += store->IdleBytes();
  return bytes;
}

}  // namespace numeric
