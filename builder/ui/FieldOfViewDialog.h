#pragma once
// The size of the interface field, asked before an interface cross-section (dialog 131, whose
// check box 6 asks for a plain interface instead of segments) or a coincidence lattice (dialog
// 130) is built. Width and height [Å] start at 40 the first time.

#include <cstdint>
#include <functional>
#include <optional>

namespace qrvs::builder {

class TBuilderState;

// Shows the dialog for boundary kind 0 (plain) or 1 (segmented); `accepted` tells OK from
// Cancel. An emptied field keeps its size; a size of 0 or less is refused naming the field, and
// the dialog stays. A changed size calls `deleteLineAnnotations` (they were drawn for the old
// field). Returns the kind to use from now on: 0 for kind 0; for kind 1, 0 when the size changed,
// else 0 with check box 6 on and 1 with it off (1 after Cancel).
std::int32_t GetFieldOfView(TBuilderState& state, std::int32_t& accepted, std::int32_t kind,
                            const std::function<void()>& deleteLineAnnotations = {});

}  // namespace qrvs::builder
