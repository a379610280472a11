#pragma once
// The location of one item inside a data block: its category's index in the block and its own
// index in that category (-1 when not set), with the item's name when the location carries one.
// The parent, child and dependent links of a data item are lists of these.

#include "cif/CifString.h"

class CifCategoryIndex {
public:
  CifCategoryIndex() = default;
  CifCategoryIndex(int category, int item) : categoryIndex(category), itemIndex(item) {}
  CifCategoryIndex(const CifCategoryIndex&) = default;
  CifCategoryIndex(CifCategoryIndex&&) noexcept = default;
  CifCategoryIndex& operator=(const CifCategoryIndex&) = default;
  CifCategoryIndex& operator=(CifCategoryIndex&&) noexcept = default;
  virtual ~CifCategoryIndex() = default;

  int categoryIndex = -1;
  int itemIndex = -1;
  CifString name{1, 1};
};
