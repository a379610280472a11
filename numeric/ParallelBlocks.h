#pragma once
// The program's one pool of threads, and the loops that share work out on it.
//
// Work over the elements 0 … count − 1 is split into fixed blocks of blockSize (the last may be
// shorter). The blocks do not depend on the number of threads, so results kept per block and
// combined in block order are the same on any machine; a count of one block runs on the calling
// thread alone. Blocks start in ascending order, the calling thread among those running them.
//
// Every loop stops the same way: when its options' stop is asked for, no further block starts,
// the blocks running finish, and the loop returns kCancelled (kDone when every block ran). When a
// block throws, no further block starts, the blocks running are waited for, and the first
// exception is rethrown on the calling thread; the pool is free again for the next call. One loop
// at a time runs on helpers: a loop called while another one does (from inside its blocks, or from
// another thread) runs its blocks on its own thread.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <stop_token>
#include <vector>

#include "numeric/RunOutcome.h"

namespace numeric {

struct TParallelOptions {
  // At most this many threads, the caller's among them; 0: one per usable core.
  long maxThreads = 0;
  // Once a stop is requested, no further block starts.
  std::stop_token stop;
};

// Options of at most maxThreads threads (0: one per usable core), with no stop.
inline TParallelOptions ThreadLimit(long maxThreads) {
  TParallelOptions options;
  options.maxThreads = maxThreads;
  return options;
}

// The number of blocks of blockSize that cover count elements.
long BlockCount(long count, long blockSize);

// The rows of `rowElements` elements to a block of an image's rows: about 65,536 elements, at least
// one row. The blocks follow from the shape alone; an image of 256² and less is one block, worked
// on the calling thread, where waking helpers would cost more than they share out.
inline long RowsPerBlock(long rowElements) { return std::max(1L, (1L << 16) / std::max(1L, rowElements)); }

// The cores this process may run on (its affinity mask), at least 1: the pool holds one thread
// per core, of which a loop wakes one fewer than it runs on, the caller being the last.
long UsableCores();

// Calls work(block, first, last) for every block, [first, last) its elements, each block once.
// The calls of different blocks may run at the same time; work must not share writable state
// between blocks.
TRunOutcome ForEachBlock(long count, long blockSize, const TParallelOptions& options,
                         const std::function<void(long block, long first, long last)>& work);
// The same on all cores, with no stop.
void ForEachBlock(long count, long blockSize, const std::function<void(long block, long first, long last)>& work);

// The threads a loop over `blocks` blocks runs on with these options: the bound of the thread
// numbers that RunBlocksOnThreads passes.
long ThreadsFor(long blocks, const TParallelOptions& options);

// Calls run(block, thread) for blocks 0 … blocks − 1 as ForEachBlock does, with the number
// (0 … ThreadsFor(blocks, options) − 1) of the thread running it, 0 being the caller's.
TRunOutcome RunBlocksOnThreads(long blocks, const TParallelOptions& options,
                               const std::function<void(long block, long thread)>& run);

// Calls work(workspace, item) for items 0 … count − 1, one item a block. Each thread that runs an
// item gets a workspace of its own, default-constructed when the thread takes its first item and
// destroyed when the call returns: never more workspaces than threads.
template <class TWorkspace>
TRunOutcome ForEachItem(long count, const TParallelOptions& options,
                        const std::function<void(TWorkspace& workspace, long item)>& work) {
  std::vector<std::unique_ptr<TWorkspace>> workspaces(static_cast<std::size_t>(ThreadsFor(count, options)));
  return RunBlocksOnThreads(count, options, [&](long item, long thread) {
    std::unique_ptr<TWorkspace>& mine = workspaces[static_cast<std::size_t>(thread)];
    if (!mine) mine = std::make_unique<TWorkspace>();
    work(*mine, item);
  });
}

// Lets a block of ForEachBlockInOrder wait for blocks before it. A block counts as released when
// it calls Release or returns; one that threw, or did not start because the loop stopped, counts
// as released unfinished.
class TBlockOrder {
public:
  explicit TBlockOrder(long blocks);
  TBlockOrder(const TBlockOrder&) = delete;
  TBlockOrder& operator=(const TBlockOrder&) = delete;

  // Waits until `block`, which must come before the caller's own, is released; true when it got
  // there by Release or by returning, false when it failed or never ran (then its results must
  // not be used, and the waiting block should give up).
  bool WaitFor(long block) const;
  // Releases `block` early: later blocks waiting for it go on while it finishes its other work.
  void Release(long block);
  // Releases `block` unfinished, unless it was released already.
  void Abandon(long block);

private:
  enum : unsigned char { kPending, kReleased, kAbandoned };
  std::vector<std::atomic<unsigned char>> mStates;
};

// ForEachBlock in which block b may wait (order.WaitFor) for blocks before it: those started
// before it, so such waits always end, on one thread or many.
TRunOutcome ForEachBlockInOrder(long count, long blockSize, const TParallelOptions& options,
                                const std::function<void(long block, long first, long last, TBlockOrder& order)>& work);
// The same with a workspace per thread, as ForEachItem gives, for blocks of one item.
template <class TWorkspace>
TRunOutcome ForEachItemInOrder(long count, const TParallelOptions& options,
                               const std::function<void(TWorkspace& workspace, long item, TBlockOrder& order)>& work) {
  std::vector<std::unique_ptr<TWorkspace>> workspaces(static_cast<std::size_t>(ThreadsFor(count, options)));
  TBlockOrder order(count);
  return RunBlocksOnThreads(count, options, [&](long item, long thread) {
    // A block that does not get to run (a throw or a stop before it) is released unfinished.
    struct TRelease {
      TBlockOrder& order;
      long item;
      ~TRelease() { order.Abandon(item); }
    } release{order, item};
    std::unique_ptr<TWorkspace>& mine = workspaces[static_cast<std::size_t>(thread)];
    if (!mine) mine = std::make_unique<TWorkspace>();
    work(*mine, item, order);
    order.Release(item);
  });
}

// Runs body(worker) for workers 0 … Count() − 1 on threads of the pool that are free, leaving the
// calling thread free for other work (events, taking results in order); the destructor waits for
// them. Count() is at most `wanted`, and 0 when every thread of the pool is busy.
class TPoolWorkers {
public:
  TPoolWorkers(long wanted, std::function<void(long worker)> body);
  ~TPoolWorkers();
  TPoolWorkers(const TPoolWorkers&) = delete;
  TPoolWorkers& operator=(const TPoolWorkers&) = delete;

  long Count() const { return mCount; }

private:
  struct TJob;
  std::unique_ptr<TJob> mJob;
  long mCount = 0;
};

// True on a thread that is running blocks of a loop it called (or a loop's helper): work there
// must not serve the user's events, which could start other work on the loop's data.
bool InsideLoop();

// Whether the run asks to stop. On the main thread, outside a loop's blocks, the user's events
// are served first: that is where Ctrl+period becomes a stop.
bool StopAsked(const std::stop_token& stop);

// Runs work on the calling thread with every loop it calls there running its blocks on that
// thread alone: a one-thread run of work that shares itself out inside.
void RunOnOneThread(const std::function<void()>& work);
// The same with the loops it calls there running on at most `threads` threads (the calling
// thread among them; at most the pool's, and fewer when a limit is already in force): the work as
// a machine of that many cores would run it, which gives the same results.
void RunOnThreads(long threads, const std::function<void()>& work);

// While one lives, loops called on its thread run their blocks on that thread alone: for
// threads that already share out every core between them, whose calls would otherwise wake
// helpers onto cores that are busy. The results are the same either way.
class TBlocksOnThisThread {
public:
  TBlocksOnThisThread();
  ~TBlocksOnThisThread();
  TBlocksOnThisThread(const TBlocksOnThisThread&) = delete;
  TBlocksOnThisThread& operator=(const TBlocksOnThisThread&) = delete;

private:
  long mBefore;
};

}  // namespace numeric
