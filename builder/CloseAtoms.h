#pragma once
// Hiding screen atoms that lie too close together: of every pair of shown atoms (occupancy > 0)
// closer than the chosen distance in the view frame, the later one in the list is hidden
// (occupancy 0), so that an earlier atom always survives against a later one. A hidden atom
// takes no further part, and atoms of every layer count.

#include <cstdint>
#include <vector>

#include "builder/ScreenAtom.h"

namespace qrvs::builder {

// The indices of the atoms hidden, ascending. A distance that is not a positive number hides
// nothing.
std::vector<std::int32_t> RemoveCloseScreenAtoms(std::vector<ScreenAtomRec>& atoms, float distance);

}  // namespace qrvs::builder
