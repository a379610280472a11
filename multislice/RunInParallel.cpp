#include "multislice/RunInParallel.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "app/Progress.h"
#include "app/UserMessages.h"
#include "numeric/KeptWorkspaces.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/RandomNumbers.h"
#include "platform/SystemMemory.h"
#include "platform/NumberText.h"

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
    platform::FormatInto(text, sizeof text, "The calculation needs %.2f GB, %.2f GB are available",
                         double(oneWorker) / 1e9, double(available) / 1e9);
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

using TItemWork = std::function<bool(long item, int worker, std::stop_token stop)>;
using TItemFinish = std::function<bool(long item)>;

// Hands the items of a run in order to workers of the program's pool, at most a window of them
// ahead of the calling thread, which finishes them in order; when no thread of the pool is free
// (a run started from inside a parallel loop), the calling thread runs each item before it
// finishes it. The first failure and the user's stop end the run.
class TParallelScheduler {
public:
  TParallelScheduler(const TParallelRun& run, int workers, const TItemWork& work, std::stop_token runStop)
      : mRun(run), mWorkers(workers), mWork(work), mRunStop(std::move(runStop)),
        mCoresTaken(workers > 1 && workers >= numeric::UsableCores()),
        mState(std::size_t(run.items), TParallelItemState::kWaiting),
        // The user's stop reaches waiting and running workers at once.
        mFollowRun(mRunStop, [this] {
          {
            std::lock_guard lock(mMutex);
            mStop.request_stop();
          }
          mChanged.notify_all();
        }) {}

  // Runs every item and finishes it in order, calling finished(count) after each finish; false
  // when an item failed or the user stopped the run. The workers have ended when it returns.
  bool Run(const TItemFinish& finish, const std::function<void(long count)>& finished);
  const TFirstFailure& Failure() const { return mFailure; }

private:
  void RunItem(long item, int worker);
  void WorkerLoop(long worker);
  void TakeNextHere();
  TParallelItemState WaitForNext();
  bool HasFailed();
  bool FinishNext(const TItemFinish& finish);
  void EndWorkers(bool ok);

  const TParallelRun& mRun;
  const int mWorkers;
  const TItemWork& mWork;
  const std::stop_token mRunStop;
  // With a worker on every core, a worker's inner parallel loops run on its own thread.
  const bool mCoresTaken;
  std::mutex mMutex;
  std::condition_variable mChanged;
  std::vector<TParallelItemState> mState;
  long mNextItem = 0;    // next item a worker takes
  long mNextFinish = 0;  // next item the calling thread finishes
  std::stop_source mStop;
  TFirstFailure mFailure;  // guarded by mMutex
  std::stop_callback<std::function<void()>> mFollowRun;  // last: it uses the members above
};

bool TParallelScheduler::Run(const TItemFinish& finish, const std::function<void(long)>& finished) {
  bool ok = true;
  {
    const numeric::TPoolWorkers pool(mWorkers, [this](long worker) { WorkerLoop(worker); });
    while (mNextFinish < mRun.items) {
      if (pool.Count() == 0) TakeNextHere();
      const TParallelItemState state = WaitForNext();
      ProcessEvents();
      if (HasFailed() || mRunStop.stop_requested() || state == TParallelItemState::kFailed) {
        ok = false;
        break;
      }
      if (state != TParallelItemState::kDone) continue;
      if (!FinishNext(finish)) {
        ok = false;
        break;
      }
      finished(mNextFinish);
    }
    EndWorkers(ok);
    // The workers are waited for here.
  }
  return ok;
}

// Runs item on worker; a failure is kept when it is the first.
void TParallelScheduler::RunItem(long item, int worker) {
  SeedRandomNumberGenerator(ItemSeed(mRun.seed, item));
  bool ok = false;
  std::exception_ptr raised;
  try {
    ok = mWork(item, worker, mStop.get_token());
  } catch (...) {
    raised = std::current_exception();
  }
  {
    std::lock_guard lock(mMutex);
    mState[std::size_t(item)] = ok ? TParallelItemState::kDone : TParallelItemState::kFailed;
    if (!ok) {
      if (!mStop.stop_requested()) mFailure.Keep(item, raised);
      mStop.request_stop();
    }
  }
  mChanged.notify_all();
}

// An item waits for its turn while twice the workers' count of items are done but not yet
// finished, so results held for ordered finishing stay within the memory that was counted.
void TParallelScheduler::WorkerLoop(long worker) {
  const long window = 2L * mWorkers;
  std::optional<numeric::TBlocksOnThisThread> alone;
  if (mCoresTaken) alone.emplace();
  for (;;) {
    long item;
    {
      std::unique_lock lock(mMutex);
      mChanged.wait(lock, [&] {
        return mStop.stop_requested() || mNextItem >= mRun.items || mNextItem < mNextFinish + window;
      });
      if (mStop.stop_requested() || mNextItem >= mRun.items) return;
      item = mNextItem++;
      mState[std::size_t(item)] = TParallelItemState::kRunning;
    }
    RunItem(item, int(worker));
  }
}

// Without workers, the calling thread runs the next item to finish.
void TParallelScheduler::TakeNextHere() {
  {
    std::lock_guard lock(mMutex);
    if (mNextItem == mNextFinish && !mStop.stop_requested()) {
      mState[std::size_t(mNextItem)] = TParallelItemState::kRunning;
      ++mNextItem;
    }
  }
  if (mState[std::size_t(mNextFinish)] == TParallelItemState::kRunning) RunItem(mNextFinish, 0);
}

// The state of the next item to finish, after waiting a little for it to be done.
TParallelItemState TParallelScheduler::WaitForNext() {
  std::unique_lock lock(mMutex);
  mChanged.wait_for(lock, std::chrono::milliseconds(20),
                    [&] { return mState[std::size_t(mNextFinish)] >= TParallelItemState::kDone; });
  return mState[std::size_t(mNextFinish)];
}

bool TParallelScheduler::HasFailed() {
  std::lock_guard lock(mMutex);
  return mFailure.item >= 0;
}

bool TParallelScheduler::FinishNext(const TItemFinish& finish) {
  bool finished = false;
  std::exception_ptr raised;
  try {
    finished = finish(mNextFinish);
  } catch (...) {
    raised = std::current_exception();
  }
  if (!finished) {
    std::lock_guard lock(mMutex);
    mFailure.Keep(mNextFinish, raised);
    return false;
  }
  {
    std::lock_guard lock(mMutex);
    ++mNextFinish;
  }
  mChanged.notify_all();
  return true;
}

// Workers still waiting end: at once after a failure or a stop, else with no item left.
void TParallelScheduler::EndWorkers(bool ok) {
  {
    std::lock_guard lock(mMutex);
    if (!ok) mStop.request_stop();
    else mNextItem = mRun.items;
  }
  mChanged.notify_all();
}

// What a run with a progress text shows while it goes on: "<text> <done> of <items>" on the status
// line (with the time left when asked for) and in the progress window, which stays open while the
// items run.
class TRunProgress {
public:
  explicit TRunProgress(const TParallelRun& run) : mRun(run) {
    if (!run.progressText.empty()) mWindow.emplace(run.progressText);
  }
  void Show(long finished);

private:
  const TParallelRun& mRun;
  const std::chrono::steady_clock::time_point mStarted = std::chrono::steady_clock::now();
  std::optional<TProgressReport> mWindow;
};

void TRunProgress::Show(long finished) {
  if (mRun.progressText.empty()) return;
  char text[200];
  const int used = std::snprintf(text, sizeof text, "%s %ld of %ld", mRun.progressText.c_str(), finished, mRun.items);
  // The progress window adds its own estimate: it gets the count alone.
  const std::string count = text;
  if (mRun.showTimeLeft && used > 0 && std::size_t(used) < sizeof text) {
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - mStarted).count();
    const double left = elapsed * double(mRun.items - finished) / double(finished);
    platform::FormatInto(text + used, sizeof text - std::size_t(used), ", %.0f s left", left);
  }
  WriteStatus(text);
  mWindow->Show(double(finished), double(mRun.items), count);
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
  TParallelScheduler scheduler(run, workers, work, runStop);
  TRunProgress progress(run);
  const bool ok = scheduler.Run(finish, [&](long finished) { progress.Show(finished); });
  ProcessEvents();
  if (ok) return outcome;
  // An exception is reported even when the user stopped the run as well; an item that gave up
  // quietly while a stop was asked for was stopped.
  const TFirstFailure& failure = scheduler.Failure();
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
