#pragma once
// Type numbers of an atom list: atoms of the same element and the same B share a type, numbered
// from 1 in order of first appearance; and the list sorted by type.

#include <cstdint>
#include <vector>

#include "builder/Xtal.h"

namespace qrvs::builder {

// Numbers the types of the atoms (key: the element and B, compared exactly) and returns their
// count; an empty list still counts one type.
std::int16_t types(std::vector<AtomRec>& atoms);
// Sorts the atoms by type, ascending; atoms of one type keep their order.
void SortAtoms(std::vector<AtomRec>& atoms);

}  // namespace qrvs::builder
