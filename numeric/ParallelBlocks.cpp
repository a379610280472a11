#include "numeric/ParallelBlocks.h"

#include "app/UserMessages.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <sched.h>
#include <thread>
#include <utility>
#include <vector>

namespace numeric {

namespace {

// How long a loop's caller, its own blocks done, looks for its helpers to end before it sleeps.
constexpr std::chrono::microseconds kLookForEnd{100};
// How long a helper, its task done, looks for its next one before it sleeps. A large plane's
// transforms are loops one after the other, each of a millisecond or less; a sleeping helper,
// woken by the next one, began its first block 70 to 130 µs after the loop started on four cores
// of the virtual machines measured (the waker paying 10 µs a thread as well), a tenth of such a
// loop lost on every thread. A helper that is looking begins within a few microseconds, and the
// waker has no one to wake. The look yields the core to any thread waiting for it.
constexpr std::chrono::microseconds kLookForTask{200};

// Threads started once and kept for the life of the program, one per usable core, so that a call
// pays for waking threads rather than for starting and joining them. A call reserves threads that
// are free when it starts and wakes them; a call that finds none runs its blocks on its own
// thread, which gives the same results since the blocks are fixed.
class TPool {
public:
  struct TTask {
    const std::function<void(long)>* body = nullptr;
    // Threads assigned and not yet done or withdrawn: changed under the pool's lock, also read
    // without it by the caller looking for the end.
    std::atomic<long> reserved{0};
  };

  explicit TPool(long threads) : mThreads(static_cast<std::size_t>(threads)) {
    for (std::size_t t = 0; t < mThreads.size(); ++t) std::thread([this, t] { Serve(mThreads[t]); }).detach();
  }

  long Size() const { return long(mThreads.size()); }

  // Assigns up to wanted free threads to task, numbering them first, first + 1, …; how many.
  // They are woken once the lock is released: a thread woken while it is held would only wake to
  // wait for it again, one more sleep and wake-up per thread and call.
  long Reserve(TTask& task, long wanted, long first) {
    std::vector<TThread*> woken;
    woken.reserve(static_cast<std::size_t>(std::clamp(wanted, 0L, Size())));
    {
      const std::lock_guard lock(mLock);
      for (TThread& thread : mThreads) {
        if (long(woken.size()) >= wanted) break;
        if (thread.task != nullptr) continue;
        thread.task = &task;
        thread.number = first + long(woken.size());
        thread.started = false;
        thread.assigned.store(true, std::memory_order_release);
        woken.push_back(&thread);
      }
      task.reserved.store(long(woken.size()), std::memory_order_relaxed);
    }
    for (TThread* thread : woken) thread->wake.notify_one();
    return long(woken.size());
  }

  // Withdraws the threads of task that have not yet begun it and waits for the others to end it,
  // looking for the end for up to kLookForEnd before it sleeps: the others mostly end within
  // microseconds of the caller, and a caller put to sleep wakes tens of microseconds after they
  // do, on the virtual machines measured (where waking a thread costs the waker 15 to 20 µs as
  // well): at 128² the live controls' map took 0.22 to 0.31 ms on four cores instead of 0.29 to
  // 0.32. The look yields the core to any thread waiting for it, a late helper among them.
  void Release(TTask& task) {
    {
      const std::lock_guard lock(mLock);
      for (TThread& thread : mThreads)
        if (thread.task == &task && !thread.started) {
          thread.task = nullptr;
          thread.assigned.store(false, std::memory_order_relaxed);
          task.reserved.fetch_sub(1, std::memory_order_relaxed);
        }
    }
    const auto until = std::chrono::steady_clock::now() + kLookForEnd;
    while (task.reserved.load(std::memory_order_relaxed) > 0 && std::chrono::steady_clock::now() < until)
      std::this_thread::yield();
    // Taken in any case: a helper lets go of the task only once it lets go of the lock.
    std::unique_lock lock(mLock);
    mDone.wait(lock, [&] { return task.reserved.load(std::memory_order_relaxed) == 0; });
  }

private:
  struct TThread {
    std::condition_variable wake;
    // Set with task, under the lock; read without it by the thread looking for its next task.
    std::atomic<bool> assigned{false};
    TTask* task = nullptr;
    long number = 0;
    bool started = false;
  };

  void Serve(TThread& me) {
    std::unique_lock lock(mLock);
    for (;;) {
      if (me.task == nullptr) {
        lock.unlock();
        const auto until = std::chrono::steady_clock::now() + kLookForTask;
        while (!me.assigned.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < until)
          std::this_thread::yield();
        lock.lock();
      }
      me.wake.wait(lock, [&] { return me.task != nullptr && !me.started; });
      TTask& task = *me.task;
      me.assigned.store(false, std::memory_order_relaxed);
      me.started = true;
      const long number = me.number;
      lock.unlock();
      (*task.body)(number);
      lock.lock();
      me.task = nullptr;
      me.started = false;
      if (task.reserved.fetch_sub(1, std::memory_order_relaxed) == 1) mDone.notify_all();
    }
  }

  std::mutex mLock;  // guards every thread's task, number and started, and changes of the tasks' reserved
  std::condition_variable mDone;
  std::vector<TThread> mThreads;
};

TPool& Pool() {
  // Never destroyed: its threads wait on it until the program ends.
  static auto* pool = new TPool(UsableCores());
  return *pool;
}

// Set while a loop's blocks run on helpers.
std::atomic<bool> gLoopHasHelpers{false};

// The most threads a loop called on this thread runs on, its own among them (1 while a
// TBlocksOnThisThread lives on the thread); 0: as many as the pool has.
thread_local long tMostThreadsHere = 0;

// The loops whose blocks this thread is running now.
thread_local int tLoopDepth = 0;

struct TInLoop {
  TInLoop() { ++tLoopDepth; }
  ~TInLoop() { --tLoopDepth; }
  TInLoop(const TInLoop&) = delete;
  TInLoop& operator=(const TInLoop&) = delete;
};

// The blocks of one loop, taken in ascending order by the threads running it. A thread checks
// for a stop or a failure before it takes a block, so every block taken is run: blocks waiting
// for earlier ones find them run.
class TBlockLoop {
public:
  TBlockLoop(long blocks, const std::stop_token& stop, const std::function<void(long, long)>& run)
      : mBlocks(blocks), mStop(stop), mRun(run) {}

  void Take(long thread) {
    const TInLoop inLoop;
    for (;;) {
      if (mFailed.load(std::memory_order_acquire) || mStop.stop_requested()) return;
      const long block = mNext.fetch_add(1);
      if (block >= mBlocks) return;
      try {
        mRun(block, thread);
      } catch (...) {
        const std::lock_guard lock(mLock);
        if (!mError) mError = std::current_exception();
        mFailed.store(true, std::memory_order_release);
        return;
      }
    }
  }

  // After every thread is done: the first exception rethrown, else whether every block ran.
  TRunOutcome Outcome() {
    if (mError) std::rethrow_exception(mError);
    TRunOutcome outcome;
    if (mNext.load() < mBlocks) outcome.kind = TRunOutcome::kCancelled;
    return outcome;
  }

private:
  const long mBlocks;
  const std::stop_token& mStop;
  const std::function<void(long, long)>& mRun;
  std::atomic<long> mNext{0};
  std::atomic<bool> mFailed{false};
  std::mutex mLock;
  std::exception_ptr mError;
};

}  // namespace

struct TPoolWorkers::TJob {
  std::function<void(long)> body;
  TPool::TTask task;
};

TPoolWorkers::TPoolWorkers(long wanted, std::function<void(long)> body) : mJob(std::make_unique<TJob>()) {
  mJob->body = std::move(body);
  mJob->task.body = &mJob->body;
  if (tMostThreadsHere > 0) wanted = std::min(wanted, tMostThreadsHere);
  if (wanted > 0 && tMostThreadsHere != 1) mCount = Pool().Reserve(mJob->task, wanted, 0);
}

TPoolWorkers::~TPoolWorkers() {
  if (mCount > 0) Pool().Release(mJob->task);
}

TBlocksOnThisThread::TBlocksOnThisThread() : mBefore(tMostThreadsHere) { tMostThreadsHere = 1; }
TBlocksOnThisThread::~TBlocksOnThisThread() { tMostThreadsHere = mBefore; }

void RunOnThreads(long threads, const std::function<void()>& work) {
  const long before = tMostThreadsHere;
  const long most = std::max(1L, threads);
  tMostThreadsHere = before > 0 ? std::min(before, most) : most;
  struct TRestore {
    long before;
    ~TRestore() { tMostThreadsHere = before; }
  } restore{before};
  work();
}

void RunOnOneThread(const std::function<void()>& work) { RunOnThreads(1, work); }

bool InsideLoop() { return tLoopDepth > 0; }

bool StopAsked(const std::stop_token& stop) {
  if (!stop.stop_possible()) return false;
  if (OnMainThread() && !InsideLoop()) ProcessEvents();
  return stop.stop_requested();
}

long UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  return std::max(1L, static_cast<long>(std::thread::hardware_concurrency()));
}

long BlockCount(long count, long blockSize) {
  if (count <= 0 || blockSize <= 0) return 0;
  return (count + blockSize - 1) / blockSize;
}

long ThreadsFor(long blocks, const TParallelOptions& options) {
  if (blocks <= 1 || tMostThreadsHere == 1 || options.maxThreads == 1) return 1;
  long threads = std::min(blocks, Pool().Size());
  if (options.maxThreads > 1) threads = std::min(threads, options.maxThreads);
  if (tMostThreadsHere > 1) threads = std::min(threads, tMostThreadsHere);
  return std::max(1L, threads);
}

TRunOutcome RunBlocksOnThreads(long blocks, const TParallelOptions& options, const std::function<void(long, long)>& run) {
  if (blocks <= 0) return {};
  TBlockLoop loop(blocks, options.stop, run);
  const long helpers = ThreadsFor(blocks, options) - 1;
  // One loop at a time wakes helpers: loops called meanwhile (from inside a block, or from other
  // threads) run on their own thread, whose core is already counted, rather than contend for the
  // threads left over.
  if (helpers > 0 && !gLoopHasHelpers.exchange(true, std::memory_order_acquire)) {
    const std::function<void(long)> body = [&](long thread) { loop.Take(thread); };
    TPool::TTask task;
    task.body = &body;
    TPool& pool = Pool();
    const bool helped = pool.Reserve(task, helpers, 1) > 0;
    loop.Take(0);
    // Threads that have not yet woken are not waited for: by now they would find no block.
    if (helped) pool.Release(task);
    gLoopHasHelpers.store(false, std::memory_order_release);
    return loop.Outcome();
  }
  loop.Take(0);
  return loop.Outcome();
}

TRunOutcome ForEachBlock(long count, long blockSize, const TParallelOptions& options,
                         const std::function<void(long, long, long)>& work) {
  return RunBlocksOnThreads(BlockCount(count, blockSize), options, [&](long block, long) {
    const long first = block * blockSize;
    work(block, first, std::min(count, first + blockSize));
  });
}

void ForEachBlock(long count, long blockSize, const std::function<void(long, long, long)>& work) {
  ForEachBlock(count, blockSize, TParallelOptions{}, work);
}

TBlockOrder::TBlockOrder(long blocks) : mStates(static_cast<std::size_t>(std::max(0L, blocks))) {
  for (auto& state : mStates) state.store(kPending, std::memory_order_relaxed);
}

bool TBlockOrder::WaitFor(long block) const {
  const std::atomic<unsigned char>& state = mStates[static_cast<std::size_t>(block)];
  // Blocks mostly wait for neighbours about to release them: a short spin first spares the
  // sleep and the wake-up.
  for (int spin = 0; spin < 512 && state.load(std::memory_order_acquire) == kPending; ++spin)
    std::this_thread::yield();
  state.wait(kPending, std::memory_order_acquire);
  return state.load(std::memory_order_acquire) == kReleased;
}

void TBlockOrder::Release(long block) {
  std::atomic<unsigned char>& state = mStates[static_cast<std::size_t>(block)];
  unsigned char pending = kPending;
  if (state.compare_exchange_strong(pending, kReleased, std::memory_order_acq_rel)) state.notify_all();
}

void TBlockOrder::Abandon(long block) {
  std::atomic<unsigned char>& state = mStates[static_cast<std::size_t>(block)];
  unsigned char pending = kPending;
  if (state.compare_exchange_strong(pending, kAbandoned, std::memory_order_acq_rel)) state.notify_all();
}

TRunOutcome ForEachBlockInOrder(long count, long blockSize, const TParallelOptions& options,
                                const std::function<void(long, long, long, TBlockOrder&)>& work) {
  const long blocks = BlockCount(count, blockSize);
  TBlockOrder order(blocks);
  return RunBlocksOnThreads(blocks, options, [&](long block, long) {
    // A block that throws is released unfinished.
    struct TRelease {
      TBlockOrder& order;
      long block;
      ~TRelease() { order.Abandon(block); }
    } release{order, block};
    const long first = block * blockSize;
    work(block, first, std::min(count, first + blockSize), order);
    order.Release(block);
  });
}

}  // namespace numeric
