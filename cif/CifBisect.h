#pragma once
// The binary search by which the library keeps its sorted lists (categories of a block, the
// attribute table, values by text): the position of the element that compares equal, or the
// position at which one would be inserted. It probes the upper middle, so a name before every
// element gives 0 and one after every element gives n.

template <class Compare>
int BisectInsertIndex(int n, Compare compare) {
  if (n == 0) return 0;
  int lo = 0, hi = n, mid = 0;
  while (lo + 1 < hi) {
    mid = (lo + hi + 1) / 2;
    int c = compare(mid);
    if (c == 0) return mid;
    if (c < 0)
      hi = mid;
    else
      lo = mid;
  }
  if (compare(mid) == 0) return mid;
  return compare(lo) <= 0 ? lo : hi;
}
