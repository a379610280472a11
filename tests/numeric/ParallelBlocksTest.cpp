#include "numeric/ParallelBlocks.h"
#include "app/UserMessages.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace {

// Runs every block exactly once, with its own bounds, for counts around the block size.
std::vector<int> VisitCounts(long count, long blockSize, std::vector<long>* lengths) {
  std::vector<std::atomic<int>> visits(static_cast<std::size_t>(numeric::BlockCount(count, blockSize)));
  lengths->assign(visits.size(), 0);
  numeric::ForEachBlock(count, blockSize, [&](long block, long first, long last) {
    visits[static_cast<std::size_t>(block)]++;
    (*lengths)[static_cast<std::size_t>(block)] = last - first;
    EXPECT_EQ(first, block * blockSize);
  });
  std::vector<int> out;
  for (const auto& v : visits) out.push_back(v.load());
  return out;
}

TEST(ParallelBlocksTest, EveryBlockOnceWithItsBounds) {
  struct Case {
    long count, blockSize, lastLength;
  };
  for (const Case& c : {Case{1, 4, 1}, Case{4, 4, 4}, Case{5, 4, 1}, Case{1000, 7, 6}, Case{64, 1, 1}}) {
    std::vector<long> lengths;
    const std::vector<int> visits = VisitCounts(c.count, c.blockSize, &lengths);
    ASSERT_EQ(static_cast<long>(visits.size()), (c.count + c.blockSize - 1) / c.blockSize);
    for (int v : visits) EXPECT_EQ(v, 1) << c.count << " / " << c.blockSize;
    EXPECT_EQ(lengths.back(), c.lastLength);
  }
  std::vector<long> lengths;
  EXPECT_TRUE(VisitCounts(0, 4, &lengths).empty());
}

// Calls from inside a block's work and from several threads at once share the helper threads:
// none may hang or lose a block.
TEST(ParallelBlocksTest, NestedAndConcurrentCallsFinish) {
  std::atomic<long> total{0};
  const auto outer = [&] {
    for (int round = 0; round < 20; ++round)
      numeric::ForEachBlock(16, 1, [&](long, long, long) {
        numeric::ForEachBlock(8, 2, [&](long, long first, long last) { total += last - first; });
      });
  };
  std::vector<std::thread> callers;
  for (int t = 0; t < 3; ++t) callers.emplace_back(outer);
  outer();
  for (std::thread& t : callers) t.join();
  EXPECT_EQ(total.load(), 4L * 20 * 16 * 8);
}

// Inside RunOnOneThread every block, nested ones too, runs on the calling thread; afterwards the
// helpers take blocks again.
TEST(ParallelBlocksTest, OneThreadRunsKeepEveryBlockOnTheCaller) {
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<long> elsewhere{0}, blocks{0};
  numeric::RunOnOneThread([&] {
    numeric::ForEachBlock(64, 1, [&](long, long, long) {
      numeric::ForEachBlock(4, 1, [&](long, long, long) {
        ++blocks;
        if (std::this_thread::get_id() != caller) ++elsewhere;
      });
    });
  });
  EXPECT_EQ(blocks.load(), 256);
  EXPECT_EQ(elsewhere.load(), 0);
  if (numeric::UsableCores() < 2) return;
  // Two blocks that wait (a while at most) for each other meet only on two threads.
  std::atomic<long> arrived{0}, met{0};
  numeric::ForEachBlock(2, 1, [&](long, long, long) {
    ++arrived;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (arrived.load() < 2 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    if (arrived.load() == 2) ++met;
  });
  EXPECT_EQ(met.load(), 2);
}

// A thread limit is kept (one thread is the caller alone), and blocks start in ascending order:
// a block that waits for the one before it never hangs.
TEST(ParallelBlocksTest, ThreadLimitAndAscendingStarts) {
  for (const long limit : {1L, 2L, 0L}) {
    std::mutex lock;
    std::set<std::thread::id> threads;
    std::vector<std::atomic<bool>> done(200);
    numeric::ForEachBlock(200, 1, numeric::ThreadLimit(limit), [&](long block, long, long) {
      if (block > 0)
        while (!done[std::size_t(block - 1)].load()) std::this_thread::yield();
      {
        const std::lock_guard guard(lock);
        threads.insert(std::this_thread::get_id());
      }
      done[std::size_t(block)].store(true);
    });
    for (const auto& d : done) EXPECT_TRUE(d.load());
    if (limit == 1) {
      EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
    } else if (limit == 2) {
      EXPECT_LE(threads.size(), 2u);
    }
  }
}

// Under RunOnThreads(n) a loop runs on at most n threads, an outer limit stands against a wider
// inner one, and the limit goes with the call.
TEST(ParallelBlocksTest, RunOnThreadsLimitsTheLoopsItCalls) {
  const auto threadsOfALoop = [] {
    std::mutex lock;
    std::set<std::thread::id> threads;
    numeric::ForEachBlock(400, 1, [&](long, long, long) {
      const std::lock_guard guard(lock);
      threads.insert(std::this_thread::get_id());
    });
    return threads.size();
  };
  for (const long limit : {1L, 2L, 3L}) {
    numeric::RunOnThreads(limit, [&] {
      EXPECT_LE(numeric::ThreadsFor(400, {}), limit);
      EXPECT_LE(threadsOfALoop(), std::size_t(limit));
      numeric::RunOnThreads(limit + 4, [&] { EXPECT_LE(numeric::ThreadsFor(400, {}), limit); });
    });
  }
  numeric::RunOnOneThread([&] { numeric::RunOnThreads(4, [&] { EXPECT_EQ(threadsOfALoop(), 1u); }); });
  EXPECT_EQ(numeric::ThreadsFor(400, {}), std::min(400L, numeric::UsableCores()));
}

}  // namespace

// Under a TBlocksOnThisThread every block runs on the calling thread, after a nested guard is
// gone too.
TEST(ParallelBlocksTest, BlocksStayOnAThreadThatAsksForIt) {
  const auto caller = std::this_thread::get_id();
  std::atomic<long> elsewhere{0}, blocks{0};
  auto count = [&](long, long, long) {
    blocks++;
    if (std::this_thread::get_id() != caller) elsewhere++;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  };
  {
    const numeric::TBlocksOnThisThread alone;
    {
      const numeric::TBlocksOnThisThread again;
      numeric::ForEachBlock(64, 1, count);
    }
    numeric::ForEachBlock(64, 1, count);
  }
  EXPECT_EQ(blocks.load(), 128);
  EXPECT_EQ(elsewhere.load(), 0);
}

namespace {
// A block that throws, on a helper or on the caller: no further block starts, the running ones are
// waited for, the first exception reaches the caller, and the next call runs every block.
TEST(ParallelBlocksTest, AThrowingBlockStopsTheCallAndReachesTheCaller) {
  if (numeric::UsableCores() < 2) GTEST_SKIP() << "one core: no helper threads";
  struct TCase {
    const char* name;
    bool onHelper;
    bool outOfMemory;
  };
  const TCase cases[] = {{"out of memory on a helper", true, true},
                         {"runtime error on a helper", true, false},
                         {"out of memory on the caller", false, true},
                         {"runtime error on the caller", false, false}};
  constexpr long kBlocks = 200;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto caller = std::this_thread::get_id();
    std::atomic<bool> helperStarted{false}, chosen{false}, thrown{false};
    std::atomic<int> running{0}, lateStarts{0};
    auto call = [&] {
      numeric::ForEachBlock(kBlocks, 1, [&](long, long, long) {
        const bool onCaller = std::this_thread::get_id() == caller;
        // A block taken while the exception is still unwinding counts as late; it lingers so that
        // its thread cannot take another in that window, however slowly the unwinding runs.
        if (thrown) {
          ++lateStarts;
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ++running;
        struct TLeave {
          std::atomic<int>& count;
          ~TLeave() { --count; }
        } leave{running};
        if (!onCaller) helperStarted = true;
        // The caller waits until a helper has a block, so that both kinds of thread run some.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (onCaller && !helperStarted && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (c.onHelper != onCaller && !chosen.exchange(true)) {
          // thrown is set as the exception leaves the block, just before the loop catches it, so
          // that a thread held up between the throw and the catch does not count as late.
          struct TLeaving {
            std::atomic<bool>& flag;
            ~TLeaving() { flag = true; }
          } leaving{thrown};
          if (c.outOfMemory) throw TOutOfMemory();
          throw std::runtime_error("block failed");
        }
      });
    };
    if (c.outOfMemory) {
      EXPECT_THROW(call(), TOutOfMemory);
    } else {
      EXPECT_THROW(call(), std::runtime_error);
    }
    EXPECT_TRUE(thrown.load());
    EXPECT_EQ(running.load(), 0);
    // Only blocks already taken when the exception came may still start: one per thread at most.
    EXPECT_LE(lateStarts.load(), numeric::UsableCores());

    std::atomic<long> sum{0};
    std::atomic<int> helperBlocks{0};
    numeric::ForEachBlock(kBlocks, 1, [&](long block, long, long) {
      sum += block;
      if (std::this_thread::get_id() != caller) ++helperBlocks;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    });
    EXPECT_EQ(sum.load(), kBlocks * (kBlocks - 1) / 2);
    EXPECT_GT(helperBlocks.load(), 0) << "the helpers must be free again";
  }
}

}  // namespace

namespace {

// Counts the workspaces alive and made, to see that each thread makes at most one and that
// all are gone when the loop returns.
struct TCountedWorkspace {
  static inline std::atomic<long> alive{0}, made{0};
  std::thread::id owner = std::this_thread::get_id();
  long items = 0;
  TCountedWorkspace() {
    ++alive;
    ++made;
  }
  ~TCountedWorkspace() { --alive; }
};

TEST(ParallelBlocksTest, ForEachItemMakesAWorkspaceForEachThreadAtMostAndFreesThemAll) {
  for (const long limit : {1L, 2L, 0L}) {
    SCOPED_TRACE(limit);
    TCountedWorkspace::made = 0;
    std::mutex lock;
    std::set<std::thread::id> threads;
    std::vector<std::atomic<int>> visits(300);
    std::atomic<long> foreign{0}, itemsSeen{0};
    const TRunOutcome outcome = numeric::ForEachItem<TCountedWorkspace>(
        300, numeric::ThreadLimit(limit), [&](TCountedWorkspace& workspace, long item) {
          ++visits[std::size_t(item)];
          // A workspace is its thread's alone.
          if (workspace.owner != std::this_thread::get_id()) ++foreign;
          ++workspace.items;
          ++itemsSeen;
          {
            const std::lock_guard guard(lock);
            threads.insert(std::this_thread::get_id());
          }
          std::this_thread::sleep_for(std::chrono::microseconds(50));
        });
    EXPECT_TRUE(outcome.Done());
    for (const auto& v : visits) EXPECT_EQ(v.load(), 1);
    EXPECT_EQ(foreign.load(), 0);
    EXPECT_EQ(itemsSeen.load(), 300);
    EXPECT_LE(TCountedWorkspace::made.load(), long(threads.size()));
    EXPECT_GE(TCountedWorkspace::made.load(), 1);
    EXPECT_EQ(TCountedWorkspace::alive.load(), 0);
    if (limit > 0) {
      EXPECT_LE(long(threads.size()), limit);
    }
  }
  // No items: no workspace.
  TCountedWorkspace::made = 0;
  EXPECT_TRUE(numeric::ForEachItem<TCountedWorkspace>(0, {}, [](TCountedWorkspace&, long) {}).Done());
  EXPECT_EQ(TCountedWorkspace::made.load(), 0);
}

// Each block waits for the one before it and for one three back, then checks that they really
// ended: on one thread, two and all, the waits end and every block sees its predecessors done.
// A block that releases itself early lets the next go on while it still works.
TEST(ParallelBlocksTest, InOrderBlocksWaitForEarlierOnesOnAnyNumberOfThreads) {
  constexpr long kBlocks = 120;
  for (const long limit : {1L, 2L, 0L}) {
    SCOPED_TRACE(limit);
    std::vector<std::atomic<int>> finished(kBlocks), released(kBlocks);
    std::atomic<long> early{0}, late{0};
    const TRunOutcome outcome =
        numeric::ForEachBlockInOrder(kBlocks, 1, numeric::ThreadLimit(limit), [&](long b, long, long, numeric::TBlockOrder& order) {
          for (const long before : {b - 1, b - 3}) {
            if (before < 0) continue;
            EXPECT_TRUE(order.WaitFor(before));
            if (released[std::size_t(before)].load() == 0) ++early;
          }
          if (b % 2 == 0) {
            released[std::size_t(b)] = 1;
            order.Release(b);
            std::this_thread::sleep_for(std::chrono::microseconds(100));
          } else {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
            released[std::size_t(b)] = 1;
          }
          if (b > 0 && b % 2 == 0 && finished[std::size_t(b - 1)].load() == 0) ++late;
          finished[std::size_t(b)] = 1;
        });
    EXPECT_TRUE(outcome.Done());
    for (const auto& f : finished) EXPECT_EQ(f.load(), 1);
    EXPECT_EQ(early.load(), 0) << "a wait ended before the block waited for was released";
  }
  // A block that throws releases its waiters unfinished, and the exception reaches the caller.
  std::atomic<long> gaveUp{0};
  EXPECT_THROW(numeric::ForEachBlockInOrder(64, 1, {}, [&](long b, long, long, numeric::TBlockOrder& order) {
                 if (b == 10) throw std::runtime_error("block 10");
                 if (b == 11 && !order.WaitFor(10)) ++gaveUp;
               }),
               std::runtime_error);
  EXPECT_LE(gaveUp.load(), 1);
}

enum class TLoopFault { kOutOfMemory, kBadAlloc, kRuntimeError, kStopBefore, kStopDuring };
enum class TLoop { kBlocks, kItems, kInOrder };

// The table of the loops' failures: each loop × each fault on one thread and on all, the outcome
// (a throw taken as kFailed with its text), no message from the loop itself, and the pool usable
// after.
TEST(ParallelBlocksTest, EachLoopEndsAFailureOrStopWithItsOutcomeAndTellsNothing) {
  struct TCase {
    const char* name;
    TLoopFault fault;
    TRunOutcome::TKind kind;
    const char* message;
  };
  const TCase cases[] = {{"out of memory", TLoopFault::kOutOfMemory, TRunOutcome::kFailed, "Out of Memory"},
                         {"library allocation refused", TLoopFault::kBadAlloc, TRunOutcome::kFailed, "Out of Memory"},
                         {"runtime error", TLoopFault::kRuntimeError, TRunOutcome::kFailed, "No convergence"},
                         {"stop before", TLoopFault::kStopBefore, TRunOutcome::kCancelled, ""},
                         {"stop during", TLoopFault::kStopDuring, TRunOutcome::kCancelled, ""}};
  constexpr long kCount = 400, kFaultAt = 37;
  for (const TLoop loop : {TLoop::kBlocks, TLoop::kItems, TLoop::kInOrder})
    for (const long limit : {1L, 0L})
      for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", loop " + std::to_string(int(loop)) + ", limit " + std::to_string(limit));
        std::stop_source stop;
        if (c.fault == TLoopFault::kStopBefore) stop.request_stop();
        numeric::TParallelOptions options = numeric::ThreadLimit(limit);
        options.stop = stop.get_token();
        std::atomic<long> ran{0};
        const auto item = [&](long k) {
          ++ran;
          if (k == kFaultAt && c.fault == TLoopFault::kOutOfMemory) throw TOutOfMemory();
          if (k == kFaultAt && c.fault == TLoopFault::kBadAlloc) throw std::bad_alloc();
          if (k == kFaultAt && c.fault == TLoopFault::kRuntimeError) throw std::runtime_error("No convergence");
          if (k == kFaultAt && c.fault == TLoopFault::kStopDuring) stop.request_stop();
          std::this_thread::sleep_for(std::chrono::microseconds(20));
        };
        TRunOutcome outcome;
        {
          const qrvs::test_support::CapturedMessages captured;
          outcome = CatchFailure([&] {
            switch (loop) {
              case TLoop::kBlocks:
                return numeric::ForEachBlock(kCount, 1, options, [&](long b, long, long) { item(b); });
              case TLoop::kItems:
                return numeric::ForEachItem<std::vector<float>>(kCount, options, [&](std::vector<float>&, long k) { item(k); });
              case TLoop::kInOrder:
                return numeric::ForEachBlockInOrder(kCount, 1, options, [&](long b, long, long, numeric::TBlockOrder& order) {
                  if (b > 0 && !order.WaitFor(b - 1)) return;
                  item(b);
                });
            }
            return TRunOutcome{};
          });
          EXPECT_TRUE(captured.messages.empty());
        }
        EXPECT_EQ(outcome.kind, c.kind);
        EXPECT_EQ(outcome.message, c.message);
        EXPECT_EQ(bool(outcome.error), c.kind == TRunOutcome::kFailed);
        if (c.fault == TLoopFault::kStopBefore) {
          EXPECT_EQ(ran.load(), 0);
        } else {
          EXPECT_LT(ran.load(), kCount) << "the loop went on after the fault";
        }

        // The pool is free again: a plain loop runs every block, on helpers too when there are cores.
        std::atomic<long> sum{0};
        EXPECT_TRUE(numeric::ForEachBlock(kCount, 1, {}, [&](long b, long, long) { sum += b; }).Done());
        EXPECT_EQ(sum.load(), kCount * (kCount - 1) / 2);
      }
}

}  // namespace
