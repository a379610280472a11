#pragma once
// The builder's short value dialogs, each a function that shows its dialog, waits, checks what
// was typed and hands the values back (or stores one setting): the new drawing radius (136),
// the minimum distance of the close-atom removal (137), the save question before crystal A (150)
// or B (151) is replaced or the program quits, a number with the caller's explanation and the
// boundary tolerance (152), the different-depths warning (153), the bounding volume (159) and
// the crystal extension (174). A dialog whose layout is missing says "Unable to load specified
// resource" and gives its fallback: the value as it was, or "do not go on".

#include <array>
#include <cstdint>
#include <string>

#include "app/FieldNumber.h"
#include "builder/TBuilderState.h"

namespace qrvs::builder {

// The new radius [Å] of element index (atomic number − 1); the given one on Cancel or an emptied
// field. A radius of 0 or less is refused with a message and the dialog stays.
float GetNewRadius(TBuilderState& state, float radius, std::int16_t elementIndex);
// Multipliers of a, b and c: items 3–5, with the edge lengths (items 6–8, starting as a, b, c)
// kept in step while typing. True on OK; the multipliers are written only then.
bool DoChangeBoundingVolume(TBuilderState& state, const Xtal& crystal, std::array<float, 3>& multipliers);
// Repeat counts along a, b and c (items 8–10). True on OK; the counts are written only then.
bool DoExtendCrystal(TBuilderState& state, std::array<std::int16_t, 3>& counts);

// Asks whether to save the crystal (dialog 150 for A, 151 for the others) and acts on it:
// kSave once its file is written (through the save panel), kDontSave, or kCancel for Cancel, a
// cancelled panel, a failed write or a missing dialog. Only kCancel stops the caller; the
// unsaved mark is cleared only by a written file.
TSaveAnswer AskSaveCrystal(TBuilderState& state, TCrystalId id);
// True when the caller may go on (the quit, the replacement of A or B).
bool SaveAandQuit(TBuilderState& state);
bool SaveBandQuit(TBuilderState& state);

// Tells the user that the interface cell has different depths in A and B [Å].
void AlertDifferentDepth(TBuilderState& state, float depthA, float depthB);
// A number with the caller's explanation (item 5) and label (item 4), within what `field` takes
// (its item aside); the given value on Cancel or an emptied field.
float GetRealNumber(TBuilderState& state, const std::string& explanation, const std::string& label, float value,
                    const TNumberField& field);
// The boundary tolerance in fractional coordinates, taken as typed.
void SetBoundaryToleranse(TBuilderState& state);
// The minimum distance [Å] between atoms; `accepted` is false after Cancel.
float GetNearestApproximity(TBuilderState& state, float distance, bool& accepted);

}  // namespace qrvs::builder
