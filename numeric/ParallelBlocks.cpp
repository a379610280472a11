#include "numeric/ParallelBlocks.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace numeric {

long BlockCount(long count, long blockSize) {
  if (count <= 0 || blockSize <= 0) return 0;
  return (count + blockSize - 1) / blockSize;
}

void ForEachBlock(long count, long blockSize, const std::function<void(long, long, long)>& work) {
  const long blocks = BlockCount(count, blockSize);
  if (blocks == 0) return;
  const auto run = [&](long block) {
    const long first = block * blockSize;
    work(block, first, std::min(count, first + blockSize));
  };
  const long threads = std::min<long>(blocks, std::max(1u, std::thread::hardware_concurrency()));
  if (threads <= 1) {
    for (long block = 0; block < blocks; ++block) run(block);
    return;
  }
  std::atomic<long> next{0};
  const auto worker = [&] {
    for (long block = next++; block < blocks; block = next++) run(block);
  };
  std::vector<std::jthread> pool;
  for (long t = 1; t < threads; ++t) pool.emplace_back(worker);
  worker();
}

}  // namespace numeric
