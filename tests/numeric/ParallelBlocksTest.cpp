#include "numeric/ParallelBlocks.h"
#include "app/UserMessages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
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
    numeric::ForEachBlock(200, 1, limit, [&](long block, long, long) {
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
    std::atomic<bool> helperStarted{false}, thrown{false};
    std::atomic<int> running{0}, lateStarts{0};
    auto call = [&] {
      numeric::ForEachBlock(kBlocks, 1, [&](long, long, long) {
        const bool onCaller = std::this_thread::get_id() == caller;
        if (thrown) ++lateStarts;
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
        if (c.onHelper != onCaller && !thrown.exchange(true)) {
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
