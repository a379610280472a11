#pragma once
// The randomisation settings (dialog 155): the displacement radius, the minimum separation and the
// attempts per atom, which atoms a marked region chooses, and a palette of the structure's atom
// types (ten places; further types are not shown) with eight rows of check boxes and swatches
// that answer clicks while the dialog is open. OK stores the settings; a negative radius,
// separation or attempt count is refused naming its field and the dialog stays.

#include <cstdint>

#include "platform/Geometry.h"

namespace platform {
class TPort;
}

namespace qrvs::builder {

class TBuilderState;

// The filled circle of radius r pixels centred at (h, v) in the colour of element
// colourIndex + 1, the pen left black.
void PaintColorCircle(const TBuilderState& state, platform::TPort& port, std::int16_t h, std::int16_t v, std::int16_t r, std::int16_t colourIndex);

// Runs the dialog; true when accepted. Without a marked region the region choice is dimmed.
bool SetRandomize(TBuilderState& state, bool regionMarked);

}  // namespace qrvs::builder
