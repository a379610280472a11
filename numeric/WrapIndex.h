#pragma once
// Periodic indexing: arrays repeat in every direction for the geometric operations.

namespace numeric {

// i mod n in 0 .. n − 1 for any i; n must be positive.
inline long WrapIndex(long i, long n) {
  i %= n;
  return i < 0 ? i + n : i;
}

}  // namespace numeric
