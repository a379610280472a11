#include "multislice/RunInParallel.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "app/Progress.h"
#include "app/UserMessages.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/RandomNumbers.h"
#include "platform/SystemMemory.h"

std::int32_t ItemSeed(std::uint32_t seed, long item) {
  // A multiplicative mix keeps neighbouring items' seeds far apart in the generator's cycle.
  const std::uint64_t mixed = (std::uint64_t(seed) * 2654435761u + std::uint64_t(item) * 40503u + 1u) % 2147483646u;
  return static_cast<std::int32_t>(mixed + 1);
}

int ChooseParallelWorkers(const TParallelRun& run) {
  std::uint64_t available = run.availableBytes ? run.availableBytes : AvailableMemoryBytes();
  if (available == 0) available = ~std::uint64_t(0) / 2;  // unknown: not limited
  const std::uint64_t oneWorker = run.sharedBytes + run.bytesPerWorker;
  if (oneWorker > available) {
    char text[160];
    std::snprintf(text, sizeof text, "The calculation needs %.2f GB, %.2f GB are available", double(oneWorker) / 1e9,
                  double(available) / 1e9);
    PutMessage(text);
    return 0;
  }
  long workers = run.maxWorkers > 0 ? run.maxWorkers : numeric::UsableCores();
  workers = std::min(workers, std::max(1L, run.items));
  if (run.bytesPerWorker > 0)
    workers = std::min<long>(workers, long((available - run.sharedBytes) / run.bytesPerWorker));
  return int(std::max(1L, workers));
}

namespace {

enum class TParallelItemState : unsigned char { kWaiting, kRunning, kDone, kFailed };

}  // namespace

bool RunInParallel(const TParallelRun& run, const std::function<bool(long, int, std::stop_token)>& work,
                   const std::function<bool(long)>& finish) {
  if (run.items <= 0) return true;
  const int workers = ChooseParallelWorkers(run);
  if (workers == 0) return false;

  std::mutex mutex;
  std::condition_variable changed;
  std::vector<TParallelItemState> state(std::size_t(run.items), TParallelItemState::kWaiting);
  long nextItem = 0;      // next item a worker takes
  long nextFinish = 0;    // next item the calling thread finishes
  std::stop_source stop;
  // An item waits for its turn while this many items are done but not yet finished, so results
  // held for ordered finishing stay within the memory that was counted.
  const long window = 2L * workers;
  const auto started = std::chrono::steady_clock::now();

  // With a worker on every core, a worker's inner parallel loops run on its own thread.
  const bool coresTaken = workers > 1 && workers >= numeric::UsableCores();
  auto workerLoop = [&](int worker) {
    std::optional<numeric::TBlocksOnThisThread> alone;
    if (coresTaken) alone.emplace();
    for (;;) {
      long item;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return stop.stop_requested() || nextItem >= run.items || nextItem < nextFinish + window; });
        if (stop.stop_requested() || nextItem >= run.items) return;
        item = nextItem++;
        state[std::size_t(item)] = TParallelItemState::kRunning;
      }
      SeedRandomNumberGenerator(ItemSeed(run.seed, item));
      bool ok = false;
      try {
        ok = work(item, worker, stop.get_token());
      } catch (const std::exception&) {
        ok = false;
      }
      {
        std::lock_guard lock(mutex);
        state[std::size_t(item)] = ok ? TParallelItemState::kDone : TParallelItemState::kFailed;
        if (!ok) stop.request_stop();
      }
      changed.notify_all();
    }
  };

  bool ok = true;
  // The progress window with its time left stays open while the items run.
  std::optional<TProgressReport> progress;
  if (!run.progressText.empty()) progress.emplace(run.progressText);
  {
    std::vector<std::jthread> pool;
    pool.reserve(std::size_t(workers));
    for (int w = 0; w < workers; ++w) pool.emplace_back(workerLoop, w);

    while (nextFinish < run.items) {
      TParallelItemState s;
      {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, std::chrono::milliseconds(20),
                         [&] { return state[std::size_t(nextFinish)] >= TParallelItemState::kDone; });
        s = state[std::size_t(nextFinish)];
      }
      ProcessEvents();
      if (gAbort) {
        ok = false;
        break;
      }
      if (s == TParallelItemState::kFailed) {
        ok = false;
        break;
      }
      if (s != TParallelItemState::kDone) continue;
      bool finished = false;
      try {
        finished = finish(nextFinish);
      } catch (const std::exception&) {
        finished = false;
      }
      if (!finished) {
        ok = false;
        break;
      }
      {
        std::lock_guard lock(mutex);
        ++nextFinish;
      }
      changed.notify_all();
      if (!run.progressText.empty()) {
        char text[200];
        const int used = std::snprintf(text, sizeof text, "%s %ld of %ld", run.progressText.c_str(), nextFinish, run.items);
        // The progress window adds its own estimate: it gets the count alone.
        const std::string count = text;
        if (run.showTimeLeft && used > 0 && std::size_t(used) < sizeof text) {
          const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
          const double left = elapsed * double(run.items - nextFinish) / double(nextFinish);
          std::snprintf(text + used, sizeof text - std::size_t(used), ", %.0f s left", left);
        }
        WriteStatus(text);
        progress->Show(double(nextFinish), double(run.items), count);
      }
    }
    {
      std::lock_guard lock(mutex);
      if (!ok) stop.request_stop();
      else nextItem = run.items;
    }
    changed.notify_all();
    // The pool's threads are joined here.
  }
  ProcessEvents();
  return ok;
}
