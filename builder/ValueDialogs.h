#pragma once
// What the builder's small value dialogs do with the texts typed into them, apart from the
// windows: numbers read from the leading numeric part of a field, the bounding-volume multipliers
// and extend-crystal repeat counts with their ranges, and what a save question's answer lets
// the caller do.

#include <cstdint>
#include <optional>
#include <string_view>

#include "builder/TBuilderState.h"

namespace qrvs::builder {

// The leading number of a field (blanks before it skipped); 0 when the text does not begin with
// one or the number is not finite.
float LeadingNumber(std::string_view text);
// The field's number, or nothing when the field is empty (an emptied field keeps the value).
std::optional<float> TypedNumber(std::string_view text);

// A multiplier of a cell edge: in (0, 100], else (empty, non-numeric, ≤ 0, > 100) 1.
float BoundingVolumeMultiplier(std::string_view text);
// A repeat count along a cell edge, read as an integer: in 1..100, else 1.
std::int16_t ExtendCrystalCount(std::string_view text);

// Acts on the answer to "save the crystal before going on?": Save writes it through the save
// panel (it becomes the current crystal); the caller may go on only after a written file or
// Don't Save. Cancel, a cancelled panel and a failed write stop, and the crystal keeps its
// unsaved mark, so that the next question asks again.
bool GoOnAfterSaveAnswer(TBuilderState& state, TCrystalId id, TSaveAnswer answer);

}  // namespace qrvs::builder
