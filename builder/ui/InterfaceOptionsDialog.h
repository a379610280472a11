#pragma once
// The interface options (dialog 158): which crystal lies on top, where each crystal's atoms
// start, their origin shifts and rotations, the tilt of the interface and a fixed slab depth.

#include <functional>

namespace qrvs::builder {

class TBuilderState;

// OK stores the options; a fixed slab depth of 0 or less with its box checked is refused
// naming the field, and the dialog stays. When something changed by more than the three
// decimals shown and the interface view is current, `repaint` runs; in the other views the
// options are only stored.
void GetInterfaceOptions(TBuilderState& state, const std::function<void()>& repaint);

}  // namespace qrvs::builder
