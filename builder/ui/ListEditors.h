#pragma once
// The crystal dialog's list editors: the unit-cell atoms page by page (1011), the basis editor
// (1007) and the operator editor (1005), with their page prompt (2002) and range deletion (2003).
// The editors work on the crystal they are given; Cancel puts back what it held when the editor
// opened. An accepted change regenerates the unit cell; a page that cannot be taken (a row past
// the capacity, a field that is not a number, an operator that does not decode, too many or too
// long operators) is refused with a message naming the row and the dialog stays open.

#include "builder/TBuilderState.h"

namespace qrvs::builder {

void DisplayAtoms(TBuilderState& state, const Xtal& crystal);
// True when the basis was changed and the unit cell generated from it.
bool DisplayBasis(TBuilderState& state, Xtal& crystal);
// True when the operators were changed and the unit cell generated from them.
bool DisplaySymmops(TBuilderState& state, Xtal& crystal);

}  // namespace qrvs::builder
