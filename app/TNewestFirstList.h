#pragma once
// The lists of the command mechanism put every new entry at the head, so position 0 is the one
// added last and walks visit the newest first. A list holds its entries, never the items they
// point at. Duplicates are allowed; removal takes the first (newest) occurrence.

#include <algorithm>
#include <vector>

template <typename Item>
class TNewestFirstList {
public:
  void Add(Item item) { mItems.insert(mItems.begin(), item); }

  // False when the item was not in the list.
  bool Remove(Item item) {
    auto found = std::find(mItems.begin(), mItems.end(), item);
    if (found == mItems.end()) return false;
    mItems.erase(found);
    return true;
  }

  // The item at a position counted from the head; a default item outside 0 to Count() - 1.
  Item Get(int position) const {
    if (position < 0 || position >= Count()) return Item{};
    return mItems[static_cast<std::size_t>(position)];
  }

  bool Contains(Item item) const {
    return std::find(mItems.begin(), mItems.end(), item) != mItems.end();
  }

  int Count() const { return static_cast<int>(mItems.size()); }
  bool Empty() const { return mItems.empty(); }

  // A copy of the entries as they stand, for walks during which the list may change.
  std::vector<Item> Snapshot() const { return mItems; }

private:
  std::vector<Item> mItems;
};
