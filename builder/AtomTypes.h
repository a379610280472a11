#pragma once
// Type numbers of an atom list: atoms of the same element and the same B share a type, numbered
// from 1 in order of first appearance; the list is sorted by type with crystal/SortAtoms.h.

#include <cstdint>
#include <vector>

#include "builder/Xtal.h"
#include "crystal/SortAtoms.h"

namespace qrvs::builder {

// Numbers the types of the atoms (key: the element and B, compared exactly) and returns their
// count; an empty list still counts one type.
std::int16_t types(std::vector<AtomRec>& atoms);

}  // namespace qrvs::builder
