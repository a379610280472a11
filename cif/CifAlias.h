#pragma once
// One alias of an item: the name under which another dictionary (name and version) knows it. A
// data item also keeps one of its own for the name under which it stood in the file.

#include "cif/CifString.h"

class CifAlias {
public:
  CifString alias_name{1, 1};
  CifString dictionary{1, 1};
  CifString version{1, 1};
};
