#pragma once
// The places of a stable sort of screen atoms by their integer pixel depth, found by counting.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "numeric/ParallelBlocks.h"

namespace qrvs::builder {

// Items a block of the counting passes.
inline constexpr long kDepthPlacesBlock = 16384;
// Lists shorter than this are counted on the calling thread: waking helpers costs more than the
// passes themselves.
inline constexpr std::size_t kSerialCounting = 1 << 18;

// The places of a stable sort by an integer key of n items in blocks of kDepthPlacesBlock: a
// counting sort whose counts are taken per block on all cores and summed in block order, so equal
// keys keep their order. False (places untouched) when the keys spread too widely for counting.
template <class Key>
bool CountingPlaces(std::size_t n, const Key& key, std::vector<std::uint32_t>& places) {
  places.resize(n);
  if (n == 0) return true;
  const numeric::TParallelOptions threads = numeric::ThreadLimit(n < kSerialCounting ? 1 : 0);
  const long blocks = numeric::BlockCount(static_cast<long>(n), kDepthPlacesBlock);
  std::vector<std::int32_t> lows(static_cast<std::size_t>(blocks)), highs(static_cast<std::size_t>(blocks));
  numeric::ForEachBlock(static_cast<long>(n), kDepthPlacesBlock, threads, [&](long block, long first, long last) {
    std::int32_t low = std::numeric_limits<std::int32_t>::max(), high = std::numeric_limits<std::int32_t>::min();
    for (long k = first; k < last; ++k) {
      const std::int32_t d = key(static_cast<std::size_t>(k));
      places[static_cast<std::size_t>(k)] = static_cast<std::uint32_t>(d);  // the key for now
      low = std::min(low, d), high = std::max(high, d);
    }
    lows[static_cast<std::size_t>(block)] = low, highs[static_cast<std::size_t>(block)] = high;
  });
  const std::int32_t low = *std::min_element(lows.begin(), lows.end());
  const std::int64_t span = static_cast<std::int64_t>(*std::max_element(highs.begin(), highs.end())) - low + 1;
  if (span > 65536 || span * blocks > 64 * static_cast<std::int64_t>(n) + 65536) return false;
  const auto width = static_cast<std::size_t>(span);
  std::vector<std::uint32_t> counts(static_cast<std::size_t>(blocks) * width, 0);
  numeric::ForEachBlock(static_cast<long>(n), kDepthPlacesBlock, threads, [&](long block, long first, long last) {
    std::uint32_t* c = counts.data() + static_cast<std::size_t>(block) * width;
    for (long k = first; k < last; ++k) ++c[static_cast<std::int32_t>(places[static_cast<std::size_t>(k)]) - low];
  });
  // Key by key, block by block: where each block's atoms of a key begin.
  std::uint32_t running = 0;
  for (std::size_t d = 0; d < width; ++d)
    for (std::size_t b = 0; b < static_cast<std::size_t>(blocks); ++b) {
      const std::uint32_t c = counts[b * width + d];
      counts[b * width + d] = running;
      running += c;
    }
  numeric::ForEachBlock(static_cast<long>(n), kDepthPlacesBlock, threads, [&](long block, long first, long last) {
    std::uint32_t* c = counts.data() + static_cast<std::size_t>(block) * width;
    for (long k = first; k < last; ++k) {
      std::uint32_t& place = places[static_cast<std::size_t>(k)];
      place = c[static_cast<std::int32_t>(place) - low]++;
    }
  });
  return true;
}

}  // namespace qrvs::builder
