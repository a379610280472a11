#pragma once
// A related-item link of a data item: the location and name of the related item and the
// dictionary's function code of the relation.

#include "cif/CifCategoryIndex.h"

class CifRelatedItem : public CifCategoryIndex {
public:
  CifString function_code{1, 1};
};
