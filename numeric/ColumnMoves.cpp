#include "numeric/ColumnMoves.h"

#include <algorithm>
#include <cstring>

namespace numeric {

namespace {

// Columns c0 … c0 + n − 1 of a plane of complex rows of W gathered into n rows of H in `rows`, or
// put back from there: eight rows of the plane at a time, so that each column's values land in
// whole cache lines, and two columns of two rows at a time, a 2 × 2 transpose of complex pairs in
// two vector loads, two shuffles and two stores (one element at a time, the moves took as long as
// the bands' transforms). The values are moved, not computed: the bits are those of the plane.
constexpr long kGatherRows = 8;

using ComplexPair = unsigned long long __attribute__((vector_size(16)));

// Elements (0, 0), (0, 1) at a, (1, 0), (1, 1) at b to (0, 0), (1, 0) at toA, (0, 1), (1, 1) at toB.
inline void TransposeTwo(const float* a, const float* b, float* toA, float* toB) {
  ComplexPair first, second;
  std::memcpy(&first, a, sizeof first);
  std::memcpy(&second, b, sizeof second);
  const ComplexPair columnA = __builtin_shufflevector(first, second, 0, 2);
  const ComplexPair columnB = __builtin_shufflevector(first, second, 1, 3);
  std::memcpy(toA, &columnA, sizeof columnA);
  std::memcpy(toB, &columnB, sizeof columnB);
}

inline void MoveOne(float* plane, float* rows, bool gather) {
  if (gather)
    std::memcpy(rows, plane, 2 * sizeof(float));
  else
    std::memcpy(plane, rows, 2 * sizeof(float));
}

}  // namespace

void MoveColumns(float* plane, long W, long H, long c0, long n, float* rows, bool gather) {
  for (long y0 = 0; y0 < H; y0 += kGatherRows) {
    const long y1 = std::min(H, y0 + kGatherRows);
    long c = 0;
    for (; c + 2 <= n; c += 2) {
      long y = y0;
      for (; y + 2 <= y1; y += 2) {
        float* inPlane = plane + 2 * (y * W + c0 + c);  // (y, c), (y, c + 1); a row further (y + 1, …)
        float* inRows = rows + 2 * (c * H + y);         // (c, y), (c, y + 1); a row further (c + 1, …)
        if (gather)
          TransposeTwo(inPlane, inPlane + 2 * W, inRows, inRows + 2 * H);
        else
          TransposeTwo(inRows, inRows + 2 * H, inPlane, inPlane + 2 * W);
      }
      for (; y < y1; ++y)
        for (long k = c; k < c + 2; ++k) MoveOne(plane + 2 * (y * W + c0 + k), rows + 2 * (k * H + y), gather);
    }
    for (; c < n; ++c)
      for (long y = y0; y < y1; ++y) MoveOne(plane + 2 * (y * W + c0 + c), rows + 2 * (c * H + y), gather);
  }
}

}  // namespace numeric
