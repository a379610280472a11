#pragma once
// What the builder's small value dialogs do with the texts typed into them, apart from the
// windows: numbers read from the whole text of a field, the bounding-volume multipliers
// and extend-crystal repeat counts with their ranges, and what a save question's answer lets
// the caller do.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "builder/TBuilderState.h"

namespace qrvs::builder {

// The field's number when its whole text is one (within float's range); nothing for any other
// text, "3,615" and "1.5e" among them.
std::optional<float> FieldFloat(std::string_view text);
// Nothing in the field but blanks.
bool BlankField(std::string_view text);
// The field's number, or nothing when the field is blank (a blanked field keeps the value) or
// mistyped (which the dialog refuses first).
std::optional<float> TypedNumber(std::string_view text);

// A multiplier of a cell edge: a blank field is 1; a number in (0, 100] is taken; anything else
// is nothing, for the dialog to refuse.
std::optional<float> BoundingVolumeMultiplier(std::string_view text);
// A repeat count along a cell edge: a blank field is 1; a whole number in 1..100 is taken;
// anything else is nothing.
std::optional<std::int16_t> ExtendCrystalCount(std::string_view text);

// Acts on the answer to "save the crystal before going on?": Save writes it through the save
// panel (it becomes the current crystal); the caller may go on only after a written file or
// Don't Save. Cancel, a cancelled panel and a failed write stop, and the crystal keeps its
// unsaved mark, so that the next question asks again.
bool GoOnAfterSaveAnswer(TBuilderState& state, TCrystalId id, TSaveAnswer answer);

}  // namespace qrvs::builder
