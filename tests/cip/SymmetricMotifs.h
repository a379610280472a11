#pragma once
// Random 32 × 32 cells made symmetric in p2, p4, p4m or p4g about a chosen pixel, as transforms.

#include <cmath>
#include <functional>
#include <random>
#include <utility>
#include <vector>

#include "numeric/TArray.h"

namespace symmetric_motifs {

constexpr long N = 32;
using TOp = std::function<std::pair<long, long>(long, long)>;

inline long Wrap(long v) { return ((v % N) + N) % N; }

// The operations of a group about the origin, in pixels of an N × N cell.
inline std::vector<TOp> Operations(int group) {
  std::vector<TOp> ops = {[](long x, long y) { return std::pair{x, y}; }, [](long x, long y) { return std::pair{-x, -y}; }};
  if (group >= 10) {
    ops.push_back([](long x, long y) { return std::pair{-y, x}; });
    ops.push_back([](long x, long y) { return std::pair{y, -x}; });
  }
  if (group == 11) {  // p4m: mirrors through the origin
    for (std::size_t i = 0, n = ops.size(); i < n; ++i)
      ops.push_back([f = ops[i]](long x, long y) { return f(-x, y); });
  }
  if (group == 12) {  // p4g: glide lines through (1/4, 1/4)
    for (std::size_t i = 0, n = ops.size(); i < n; ++i)
      ops.push_back([f = ops[i]](long x, long y) { return f(-x + N / 2, y + N / 2); });
  }
  return ops;
}

// A random cell made symmetric in the group about (px, py), band-limited so that the Nyquist
// row and column of its transform are 0; returned as its transform.
inline TArray Motif(int group, long px, long py, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> uniform(0, 1);
  std::vector<float> r(std::size_t(N * N));
  for (auto& v : r) v = uniform(random);
  const auto ops = Operations(group);
  TArray a(N, N);
  for (long y = 0; y < N; ++y)
    for (long x = 0; x < N; ++x) {
      float s = 0;
      for (const auto& op : ops) {
        const auto [ox, oy] = op(x - px, y - py);
        s += r[std::size_t(Wrap(oy) * N + Wrap(ox))];
      }
      a.mData[y * N + x] = s;
    }
  a.FFT();
  for (long i = 0; i < N; ++i) {
    float* row = a.GetRealHK(i, N / 2);
    float* column = a.GetRealHK(N / 2, i);
    row[0] = row[1] = column[0] = column[1] = 0;
  }
  return a;
}

}  // namespace symmetric_motifs
