#pragma once
// The orders shared by the reflection tables: rows (any struct with dStar, amplitude and group)
// sorted on d* (rising) or on amplitude (falling) by a Shell sort that never exchanges equal
// keys, then brought together by group among rows of nearly equal key; and the numbering of
// rows into groups of symmetry-related reflections.

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "crystal/PlaneGroup.h"
#include "numeric/ShellSort.h"

// The positions besides (h, k) that the plane group makes equivalent to it in the reflection
// tables: the rectangular groups only the mirror (−h, k).
inline std::vector<std::pair<std::int32_t, std::int32_t>> ReflectionGroupPositions(PlaneGroup planeGroup,
                                                                                    std::int32_t h, std::int32_t k) {
  switch (planeGroup) {
    case PlaneGroup::kP1:
    case PlaneGroup::kP2: return {};
    case PlaneGroup::kP4: return {{-k, h}, {k, -h}};
    case PlaneGroup::kP4m:
    case PlaneGroup::kP4g: return {{-k, h}, {-h, k}, {-h, -k}, {k, -h}, {h, -k}};
    case PlaneGroup::kP3:
    case PlaneGroup::kP6: return {{k, -h - k}, {-h - k, h}, {-h, -k}, {-k, h + k}, {h + k, -h}};
    case PlaneGroup::kP3m1:
    case PlaneGroup::kP31m:
    case PlaneGroup::kP6m: return {{k, -h - k}, {-h - k, h}, {k, h}, {-h, -k}, {-k, h + k}, {h + k, -h}, {-k, -h}};
    default: return {{-h, k}};
  }
}

// Gives each row a group number, in row order: a row whose position (position(row) → (h, k)) an
// earlier row marked takes that row's number, otherwise the next new one, marking its own
// position and the plane group's equivalent positions on a map of width × height with wrapped
// indices. A later group overwrites marks of an earlier one where they coincide.
template <class Row, class Position>
void AssignReflectionGroups(std::vector<Row>& rows, PlaneGroup planeGroup, std::int32_t width, std::int32_t height,
                            Position position) {
  const std::int32_t w = std::max<std::int32_t>(2, 2 * (width / 2)), hgt = std::max<std::int32_t>(2, 2 * (height / 2));
  std::vector<std::int32_t> map(std::size_t(w) * std::size_t(hgt), 0);
  const auto at = [&](std::int32_t h, std::int32_t k) -> std::int32_t& {
    const std::int32_t x = ((h % w) + w) % w, y = ((k % hgt) + hgt) % hgt;
    return map[std::size_t(y) * std::size_t(w) + std::size_t(x)];
  };
  std::int32_t next = 0;
  for (Row& r : rows) {
    const auto [h, k] = position(r);
    if (at(h, k) != 0) {
      r.group = at(h, k);
      continue;
    }
    r.group = ++next;
    at(h, k) = next;
    for (const auto& [mh, mk] : ReflectionGroupPositions(planeGroup, h, k)) at(mh, mk) = next;
  }
}

// The program's Shell sort: a pair is exchanged only when outOfOrder holds.
template <class Row, class OutOfOrder>
void ShellSortReflectionRows(std::vector<Row>& rows, OutOfOrder outOfOrder) {
  numeric::ShellSort(rows.data(), static_cast<long>(rows.size()), outOfOrder);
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
