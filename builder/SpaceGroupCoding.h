#pragma once
// A crystal's operators from the space-group table 'TEXT' 1000 (the table QuorvalisX uses), and
// the operators' texts ("-x+1/2,y,-z") to and from their matrices.

#include <string>

#include "builder/Xtal.h"

namespace qrvs::builder {

class TBuilderState;

// Fills symop and symopText of the crystal with the operators of space group `number` (1..230),
// the identity first, in the crystal's second origin choice (or rhombohedral axes) when
// originChoice2 is set and the group has one. False (after a message), the operators kept, when
// the number is out of range, the table cannot be read ("Unable to load the SpaceGroups") or its
// record is malformed.
bool AssembleSpacegroup(const TBuilderState& state, Xtal& crystal, int number);

// The operator's text; translations within 0.001 of a fraction of the table (1/2, 1/3, ...) are
// set to that fraction and written as such, others folded into [0, 1) and written "+0.300".
// False, text empty and op unchanged, when the text would be longer than 39 characters.
bool EncodeSymopText(std::string& text, GENERATOR& op);
// Reads one operator text into op. False, op unchanged, when the text is longer than 39
// characters or is not three comma-separated parts of terms (blanks are ignored; a coefficient
// such as 2x multiplies, it is no translation).
bool DecodeSymopText(const std::string& text, GENERATOR& op);

}  // namespace qrvs::builder
