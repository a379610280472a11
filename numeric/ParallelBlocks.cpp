#include "numeric/ParallelBlocks.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <sched.h>
#include <thread>
#include <utility>
#include <vector>

namespace numeric {

namespace {

// Helper threads started once and kept for the life of the program, so that a call pays for
// waking them rather than for starting and joining threads. One call uses them at a time; a call
// made while they are busy (from another thread, or from inside a block's work) runs its blocks
// on its own thread, which gives the same results since the blocks are fixed.
class TBlockThreads {
public:
  explicit TBlockThreads(long helpers) {
    for (long t = 0; t < helpers; ++t) std::thread([this] { Serve(); }).detach();
    mHelpers = helpers;
  }

  long Helpers() const { return mHelpers; }

  // Runs run(block) for blocks 0 … blocks − 1 on the caller and up to wanted helpers; false,
  // having run nothing, when the helpers are busy with another call.
  bool Run(long blocks, long wanted, const std::function<void(long)>& run) {
    if (mBusy.exchange(true)) return false;
    {
      const std::lock_guard lock(mLock);
      mError = nullptr;
      mFailed.store(false);
      mJob = &run;
      mBlocks = blocks;
      mNext.store(0);
      mWanted = wanted;
      mTaken = 0;
      mFinished = 0;
      ++mGeneration;
    }
    mWake.notify_all();
    RunBlocks(run, blocks);
    // Helpers that have not yet taken a ticket for this call are not waited for: the tickets
    // left over are withdrawn, so a late helper finds none and leaves the work alone.
    std::unique_lock lock(mLock);
    mWanted = mTaken;
    mDone.wait(lock, [this] { return mFinished == mTaken; });
    mJob = nullptr;
    const std::exception_ptr error = std::exchange(mError, nullptr);
    lock.unlock();
    mBusy.store(false);
    if (error) std::rethrow_exception(error);
    return true;
  }

private:
  // Takes blocks until none are left or one has thrown: the first exception is kept for the
  // caller, and no block starts after it.
  void RunBlocks(const std::function<void(long)>& job, long blocks) {
    for (long block = mNext++; block < blocks && !mFailed.load(); block = mNext++) {
      try {
        job(block);
      } catch (...) {
        const std::lock_guard lock(mLock);
        if (!mError) mError = std::current_exception();
        mFailed.store(true);
        return;
      }
    }
  }

  void Serve() {
    std::unique_lock lock(mLock);
    unsigned long seen = 0;
    for (;;) {
      mWake.wait(lock, [&] { return mGeneration != seen; });
      seen = mGeneration;
      if (mTaken >= mWanted) continue;
      ++mTaken;
      const std::function<void(long)>* job = mJob;
      const long blocks = mBlocks;
      lock.unlock();
      RunBlocks(*job, blocks);
      lock.lock();
      if (++mFinished == mTaken) mDone.notify_all();
    }
  }

  std::atomic<bool> mBusy{false};  // set by the call using the helpers
  std::mutex mLock;  // guards the fields below but mNext
  std::condition_variable mWake, mDone;
  const std::function<void(long)>* mJob = nullptr;
  long mBlocks = 0;
  std::atomic<long> mNext{0};
  std::atomic<bool> mFailed{false};  // a block of the current call has thrown
  std::exception_ptr mError;  // the first exception of the current call
  long mWanted = 0, mTaken = 0, mFinished = 0;
  unsigned long mGeneration = 0;
  long mHelpers = 0;
};

TBlockThreads& BlockThreads() {
  // Never destroyed: the helpers wait on it until the program ends.
  static auto* threads = new TBlockThreads(UsableCores() - 1);
  return *threads;
}

// Set while a TBlocksOnThisThread lives on the thread.
thread_local bool tBlocksOnThisThread = false;

}  // namespace

TBlocksOnThisThread::TBlocksOnThisThread() : mBefore(tBlocksOnThisThread) { tBlocksOnThisThread = true; }
TBlocksOnThisThread::~TBlocksOnThisThread() { tBlocksOnThisThread = mBefore; }

void RunOnOneThread(const std::function<void()>& work) {
  const TBlocksOnThisThread onThisThread;
  work();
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

void ForEachBlock(long count, long blockSize, const std::function<void(long, long, long)>& work) {
  ForEachBlock(count, blockSize, 0, work);
}

void ForEachBlock(long count, long blockSize, long maxThreads, const std::function<void(long, long, long)>& work) {
  const long blocks = BlockCount(count, blockSize);
  if (blocks == 0) return;
  const std::function<void(long)> run = [&](long block) {
    const long first = block * blockSize;
    work(block, first, std::min(count, first + blockSize));
  };
  if (blocks > 1 && !tBlocksOnThisThread && maxThreads != 1) {
    TBlockThreads& threads = BlockThreads();
    long helpers = std::min(blocks - 1, threads.Helpers());
    if (maxThreads > 1) helpers = std::min(helpers, maxThreads - 1);
    if (helpers > 0 && threads.Run(blocks, helpers, run)) return;
  }
  for (long block = 0; block < blocks; ++block) run(block);
}

}  // namespace numeric
