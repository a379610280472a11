#pragma once
// Work over the elements 0 … count − 1 split into fixed blocks of blockSize (the last may be
// shorter), run on the machine's cores. The blocks do not depend on the number of threads, so
// results kept per block and combined in block order are the same on any machine; a count of
// one block runs on the calling thread alone.

#include <functional>

namespace numeric {

// The number of blocks of blockSize that cover count elements.
long BlockCount(long count, long blockSize);

// The cores this process may run on (its affinity mask), at least 1: the helper threads number
// one fewer, so that a process held to one core hands no blocks out.
long UsableCores();

// Calls work(block, first, last) for every block, [first, last) its elements, each block once,
// on up to as many threads as the process may use cores. The calls of different blocks may run at the
// same time; work must not share writable state between blocks. When a block throws, no further
// block starts, the blocks already running are waited for, and the first exception is rethrown
// on the calling thread.
void ForEachBlock(long count, long blockSize, const std::function<void(long block, long first, long last)>& work);
// The same on at most maxThreads threads, the caller's among them (all cores when maxThreads ≤ 0).
// Blocks start in ascending order, so a block may wait for one before it.
void ForEachBlock(long count, long blockSize, long maxThreads,
                  const std::function<void(long block, long first, long last)>& work);

// Runs work on the calling thread with every ForEachBlock it calls there running its blocks on
// that thread alone: a one-thread run of work that shares itself out inside.
void RunOnOneThread(const std::function<void()>& work);

// While one lives, ForEachBlock calls made on its thread run their blocks on that thread alone:
// for threads that already share out every core between them, whose calls would otherwise wake
// helpers onto cores that are busy. The results are the same either way.
class TBlocksOnThisThread {
public:
  TBlocksOnThisThread();
  ~TBlocksOnThisThread();
  TBlocksOnThisThread(const TBlocksOnThisThread&) = delete;
  TBlocksOnThisThread& operator=(const TBlocksOnThisThread&) = delete;

private:
  bool mBefore;
};

}  // namespace numeric
