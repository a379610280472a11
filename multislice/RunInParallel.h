#pragma once
// Runs independent items of a calculation (configurations of displaced atoms, beam tilts) on
// workers of the program's pool (numeric/ParallelBlocks.h), one per core, while the calling
// thread keeps the program responsive; when no thread of the pool is free (a run started from
// inside a parallel loop), the calling thread works the items itself.
//
// Every item is computed by `work` on some worker, which owns whatever the item needs; before
// an item starts, that worker's random generator is seeded from the run's seed and the item's
// number, so an item draws the same numbers whichever worker runs it. `finish` is called on the
// calling thread in item order (0, 1, 2, ...), so sums taken there never depend on the number of
// workers. Meanwhile the calling thread polls ProcessEvents and shows the progress text; a stop of
// `runStop` (the current run's by default) reaches the workers through their stop token at once.

#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>

#include "app/StopRequests.h"
#include "numeric/RunOutcome.h"

struct TParallelRun {
  long items = 0;
  // Bytes one worker needs while it computes an item (its arrays and the item's results), and
  // bytes the run holds besides (its sums).
  std::uint64_t bytesPerWorker = 0;
  std::uint64_t sharedBytes = 0;
  // At most this many workers; 0: one per core.
  int maxWorkers = 0;
  std::uint32_t seed = 1;
  // Shown on the status line as "<progressText> <done> of <items>" while the run goes on; empty:
  // no status.
  std::string progressText;
  // Adds the time left, estimated on a steady clock from the items finished so far.
  bool showTimeLeft = false;
  // Bytes available; unset: what the system has available now.
  std::uint64_t availableBytes = 0;
  // What one item is called in a failure's message, followed by its number from 1.
  std::string itemName = "item";
};

// The seed with which item `item` of a run seeded `seed` starts its worker's generator.
std::int32_t ItemSeed(std::uint32_t seed, long item);

// How many workers fit into memory (at least 1 when one fits); 0 when not even one does, after
// the message "needs X GB, Y GB are available".
int ChooseParallelWorkers(const TParallelRun& run);

// kCancelled when the user stopped the run (or had asked to before it began: then no item runs).
// kFailed when an item's `work` or `finish` returned false or threw, or not even one worker fits
// into memory. The first item to fail is kept with its exception, which is told the user here,
// once, on the calling thread: "Out of Memory", or its text with the item ("configuration 3").
// The items after a failure are not finished; workers still running are stopped and joined before
// the call returns.
TRunOutcome RunInParallel(const TParallelRun& run, const std::function<bool(long item, int worker, std::stop_token stop)>& work,
                          const std::function<bool(long item)>& finish, std::stop_token runStop = CurrentStop());
