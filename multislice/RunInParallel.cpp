#include "multislice/RunInParallel.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <mutex>
#include <optional>
#include <vector>

#include "app/Progress.h"
#include "app/UserMessages.h"
#include "numeric/KeptWorkspaces.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/RandomNumbers.h"
#include "platform/SystemMemory.h"

std::int32_t ItemSeed(std::uint32_t seed, long item) {
  // A multiplicative mix keeps neighbouring items' seeds far apart in the generator's cycle.
  const std::uint64_t mixed = (std::uint64_t(seed) * 2654435761u + std::uint64_t(item) * 40503u + 1u) % 2147483646u;
  return static_cast<std::int32_t>(mixed + 1);
}

int ChooseParallelWorkers(const TParallelRun& run) {
  const std::uint64_t oneWorker = run.sharedBytes + run.bytesPerWorker;
  // What is kept for later calls gives way before the run is refused.
  std::uint64_t available = run.availableBytes ? run.availableBytes : numeric::AvailableMemoryFor(oneWorker);
  if (available == 0) available = ~std::uint64_t(0) / 2;  // unknown: not limited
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

namespace {

// The first failure of a run: later ones are consequences of the stop it asks for.
struct TFirstFailure {
  long item = -1;
  std::exception_ptr error;

  void Keep(long failedItem, std::exception_ptr raised) {
    if (item >= 0) return;
    item = failedItem;
    error = std::move(raised);
  }
};

// What the user is told about an item's exception: "Out of Memory" alone, else its text with the
// item ("configuration 3").
std::string ItemFailureText(const std::exception_ptr& error, const std::string& itemName, long item) {
  std::string text = FailureText(error);
  if (text == "Out of Memory") return text;
  return text + " (" + itemName + " " + std::to_string(item + 1) + ")";
}

}  // namespace

TRunOutcome RunInParallel(const TParallelRun& run, const std::function<bool(long, int, std::stop_token)>& work,
                          const std::function<bool(long)>& finish, std::stop_token runStop) {
  TRunOutcome outcome;
  if (run.items <= 0) return outcome;
  if (runStop.stop_requested()) {
    outcome.kind = TRunOutcome::kCancelled;
    return outcome;
  }
  const int workers = ChooseParallelWorkers(run);
  if (workers == 0) {
    outcome.kind = TRunOutcome::kFailed;
    return outcome;
  }

  std::mutex mutex;
  std::condition_variable changed;
  std::vector<TParallelItemState> state(std::size_t(run.items), TParallelItemState::kWaiting);
  long nextItem = 0;      // next item a worker takes
  long nextFinish = 0;    // next item the calling thread finishes
  std::stop_source stop;
  TFirstFailure failure;  // guarded by mutex
  // An item waits for its turn while this many items are done but not yet finished, so results
  // held for ordered finishing stay within the memory that was counted.
  const long window = 2L * workers;
  const auto started = std::chrono::steady_clock::now();
  // The user's stop reaches waiting and running workers at once.
  std::stop_callback followRun(runStop, [&] {
    {
      std::lock_guard lock(mutex);
      stop.request_stop();
    }
    changed.notify_all();
  });

  // With a worker on every core, a worker's inner parallel loops run on its own thread.
  const bool coresTaken = workers > 1 && workers >= numeric::UsableCores();
  // Runs item on worker; false when it failed (the first failure is kept).
  const auto runItem = [&](long item, int worker) {
    SeedRandomNumberGenerator(ItemSeed(run.seed, item));
    bool ok = false;
    std::exception_ptr raised;
    try {
      ok = work(item, worker, stop.get_token());
    } catch (...) {
      raised = std::current_exception();
    }
    {
      std::lock_guard lock(mutex);
      state[std::size_t(item)] = ok ? TParallelItemState::kDone : TParallelItemState::kFailed;
      if (!ok) {
        if (!stop.stop_requested()) failure.Keep(item, raised);
        stop.request_stop();
      }
    }
    changed.notify_all();
  };
  auto workerLoop = [&](long worker) {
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
      runItem(item, int(worker));
    }
  };

  bool ok = true;
  // The progress window with its time left stays open while the items run.
  std::optional<TProgressReport> progress;
  if (!run.progressText.empty()) progress.emplace(run.progressText);
  {
    // The workers are threads of the program's pool; when none is free (a run started from inside
    // a parallel loop), the calling thread runs the items itself, one before it finishes it.
    const numeric::TPoolWorkers pool(workers, workerLoop);
    while (nextFinish < run.items) {
      if (pool.Count() == 0) {
        {
          std::lock_guard lock(mutex);
          if (nextItem == nextFinish && !stop.stop_requested()) {
            state[std::size_t(nextItem)] = TParallelItemState::kRunning;
            ++nextItem;
          }
        }
        if (state[std::size_t(nextFinish)] == TParallelItemState::kRunning) runItem(nextFinish, 0);
      }
      TParallelItemState s;
      {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, std::chrono::milliseconds(20),
                         [&] { return state[std::size_t(nextFinish)] >= TParallelItemState::kDone; });
        s = state[std::size_t(nextFinish)];
      }
      ProcessEvents();
      {
        std::lock_guard lock(mutex);
        if (failure.item >= 0) {
          ok = false;
          break;
        }
      }
      if (runStop.stop_requested()) {
        ok = false;
        break;
      }
      if (s == TParallelItemState::kFailed) {
        ok = false;
        break;
      }
      if (s != TParallelItemState::kDone) continue;
      bool finished = false;
      std::exception_ptr raised;
      try {
        finished = finish(nextFinish);
      } catch (...) {
        raised = std::current_exception();
      }
      if (!finished) {
        std::lock_guard lock(mutex);
        failure.Keep(nextFinish, raised);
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
    // The workers are waited for here.
  }
  ProcessEvents();
  if (ok) return outcome;
  // An exception is reported even when the user stopped the run as well; an item that gave up
  // quietly while a stop was asked for was stopped.
  if (!failure.error && runStop.stop_requested()) {
    outcome.kind = TRunOutcome::kCancelled;
    return outcome;
  }
  outcome.kind = TRunOutcome::kFailed;
  outcome.item = failure.item;
  outcome.error = failure.error;
  if (failure.error) {
    outcome.message = ItemFailureText(failure.error, run.itemName, failure.item);
    PutMessage(outcome.message);
  }
  return outcome;
}
