#include "numeric/ParallelBlocks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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
