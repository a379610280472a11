#pragma once
// The orientation dialog (128): the relation of crystal B to A, the interface normal and the
// zone. OK takes the entries only when all of them pass (else the message, the field selected,
// the dialog open); Cancel changes nothing. Tab from the last direction field goes to the first
// normal field, Tab from the last zone field back to the first field of the relation.

namespace qrvs::builder {

class TBuilderState;

// True when OK was accepted.
bool DisplayOrientations(TBuilderState& state);

}  // namespace qrvs::builder
