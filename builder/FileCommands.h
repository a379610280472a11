#pragma once
// The model side of the builder's file dialogs and view toggles: which names the structure open
// dialog lists, the outline and real-time-rotation toggles, the perspective settings, and the
// default file parameters with their two sets of drawing radii.

#include <array>
#include <optional>
#include <string>

#include "builder/CBuilderPreferences.h"
#include "builder/TBuilderState.h"

namespace qrvs::builder {

// True for a name whose extension (from the last '.') begins with ".at" or ".AT", or is one of
// ".cel", ".CEL", ".ems", ".EMS", ".xyz", ".XYZ", ".cif", ".CIF" (its first four characters); false
// for a name without '.'. Folders are listed by the dialog itself.
bool StructureFileFilter(const std::string& name);
// The patterns of the open dialog that stand for the filter.
std::string StructureFilePatterns();
// Why a file of that name is not opened: its name says no kind the program reads.
std::string NotAStructureFileName(const std::string& name);

// Each sets the flag to its opposite and returns the new value.
bool ToggleDrawOutline(TBuilderState& state);
bool ToggleRealTimeRotate(TBuilderState& state);

// The perspective dialog's answer: the amount is the number of the text, a viewing distance
// above 0 (any other text keeps the amount there was: the drawing divides by it); typing a
// changed amount turns perspective on.
void ApplyPerspective(TBuilderState& state, const std::string& amountText, bool checked, bool amountTyped);

// The 92 drawing radii [Å] of set 1 (covalent, 'ElDt' 1001) or 2 (van der Waals, 'ElDt' 1002);
// nothing when the table is missing or not 92 finite positive values.
std::optional<std::array<float, kNumRadii>> RadiiSet(int set);

// The OK of the default file parameters: the record becomes the preferences (a microscope name
// longer than 15 bytes is cut before a whole character); with a radii set (1 or 2, 0 none) the
// record's radii are replaced by it, the screen atoms' pixel radii scaled by new/old radius of
// their element, and the drawing radii replaced. Returns the record as taken.
aPreference ApplyDefaultFileParameters(TBuilderState& state, aPreference record, int radiiSet);

// A name cut to at most `bytes` bytes, not inside a character of several bytes.
std::string CutOnCharacter(const std::string& text, std::size_t bytes);

}  // namespace qrvs::builder
