#pragma once
// The periodic-table dialog (256): element Z is item Z + 1, OK item 1, Cancel item 95; exactly
// one element is marked, and a click on another moves the mark.

#include <optional>

namespace qrvs::builder {

class TBuilderState;

// Which element the add-atom tool places: the element chosen after OK, nothing after Cancel (or
// when the dialog cannot be shown, after the message).
std::optional<int> SetAddAtomType(const TBuilderState& state, int z);
// Changes an element of the atom palette: after OK every basis and unit-cell atom of the defined
// crystals A and B that bears the symbol of oldZ takes the chosen element, and a crystal so
// changed is marked unsaved. The chosen element, or nothing after Cancel.
std::optional<int> SetAtomType(TBuilderState& state, int oldZ);

}  // namespace qrvs::builder
