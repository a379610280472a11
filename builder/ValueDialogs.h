#pragma once
// What the builder's small value dialogs do with the texts typed into them, apart from the
// windows: numbers read from the whole text of a field, and what a save question's answer lets
// the caller do.

#include <optional>
#include <string>
#include <string_view>

#include "builder/TBuilderState.h"

namespace qrvs::builder {

// The field's number when its whole text is one within float's range; nothing for any other text
// ("3,615" and "1.5e" among them, which the dialog refuses first) and for a blank field (a blanked
// field keeps the value).
std::optional<float> TypedNumber(std::string_view text);

// Acts on the answer to "save the crystal before going on?": Save writes it through the save
// panel (it becomes the current crystal); the caller may go on only after a written file or
// Don't Save. Cancel, a cancelled panel and a failed write stop, and the crystal keeps its
// unsaved mark, so that the next question asks again.
bool GoOnAfterSaveAnswer(TBuilderState& state, TCrystalId id, TSaveAnswer answer);

}  // namespace qrvs::builder
