#pragma once
// In-place sorts by Shell's diminishing-increment method (D. L. Shell, Commun. ACM 2 (1959) 30):
// gaps count/2, count/4, … 1; at each gap an element moves back one gap at a time for as long as
// the element a gap before it is out of order with it. Two elements are exchanged only when they
// are out of order, so elements of one key are never exchanged with each other: where they end
// is what the passes leave (not in general their first order), the same wherever the sort runs.
// It allocates nothing. Every sort of the program that names this method goes through here, so
// both programs order ties alike.

#include <utility>

namespace numeric {

// Sorts the positions 0 … count − 1: outOfOrder(i, j), for positions i < j, tells whether the
// elements there must be exchanged, and exchange(i, j) exchanges them (for lists kept side by
// side, or an object that exchanges its own records).
template <class OutOfOrder, class Exchange>
void ShellSortPositions(long count, OutOfOrder outOfOrder, Exchange exchange) {
  for (long gap = count / 2; gap > 0; gap /= 2)
    for (long i = gap; i < count; ++i)
      for (long j = i - gap; j >= 0 && outOfOrder(j, j + gap); j -= gap) exchange(j, j + gap);
}

// Sorts values[0 … count − 1]: outOfOrder(a, b) tells whether a, standing before b, must be
// exchanged with it (a.key > b.key for a rising order).
template <class T, class OutOfOrder>
void ShellSort(T* values, long count, OutOfOrder outOfOrder) {
  ShellSortPositions(
      count, [&](long a, long b) { return outOfOrder(values[a], values[b]); },
      [&](long a, long b) { std::swap(values[a], values[b]); });
}

// Floats in rising order; a not-a-number never compares greater, so it stays where the passes
// leave it instead of breaking the sort.
void sort(float* values, long count);

}  // namespace numeric
