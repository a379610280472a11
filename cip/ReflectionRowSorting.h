#pragma once
// The orders shared by the reflection tables: rows (any struct with dStar, amplitude and group)
// sorted on d* (rising) or on amplitude (falling) by a Shell sort that never exchanges equal
// keys, then brought together by group among rows of nearly equal key.

#include <cstdint>
#include <utility>
#include <vector>

// Shell sort with gaps n/2, n/4, …, 1; a pair is exchanged only when outOfOrder holds, so rows of
// equal key keep their order relative to each other along each gap chain.
template <class Row, class OutOfOrder>
void ShellSortReflectionRows(std::vector<Row>& rows, OutOfOrder outOfOrder) {
  const long n = static_cast<long>(rows.size());
  for (long gap = n / 2; gap > 0; gap /= 2)
    for (long i = gap; i < n; ++i)
      for (long j = i - gap; j >= 0 && outOfOrder(rows[std::size_t(j)], rows[std::size_t(j + gap)]); j -= gap)
        std::swap(rows[std::size_t(j)], rows[std::size_t(j + gap)]);
}

template <class Row>
void SortReflectionRowsOnDStar(std::vector<Row>& rows) {
  ShellSortReflectionRows(rows, [](const Row& a, const Row& b) { return a.dStar > b.dStar; });
}

template <class Row>
void SortReflectionRowsOnAmplitude(std::vector<Row>& rows) {
  ShellSortReflectionRows(rows, [](const Row& a, const Row& b) { return a.amplitude < b.amplitude; });
}

// Rows of nearly equal key (d* within 1e-4, or equal amplitude) ordered by the other key, rows of
// one group kept together; groups renumbered 1, 2, … down the table.
template <class Row>
void GroupReflectionRows(std::vector<Row>& rows, bool sortedOnDStar) {
  constexpr float kEqualDStar = 0.0001f;
  ShellSortReflectionRows(rows, [sortedOnDStar](const Row& a, const Row& b) {
    const bool inOrder = sortedOnDStar
                             ? (b.dStar - a.dStar > kEqualDStar || a.amplitude >= b.amplitude || a.group == b.group)
                             : (a.amplitude > b.amplitude || b.dStar - a.dStar > kEqualDStar || a.group == b.group);
    return !inOrder;
  });
  std::int32_t ordinal = 0, previous = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i == 0 || rows[i].group != previous) ++ordinal;
    previous = rows[i].group;
    rows[i].group = ordinal;
  }
}
