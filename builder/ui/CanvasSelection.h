#pragma once
// The marquee on the canvas window: a finished rubber band made into the marquee or drawn into
// the picture, the marching outline (one step per tick of the clock while a marquee exists) over
// the picture floating under it, and the marquee's pixels as a platform region for masked copies. Tracking the rubber band, the
// polygon and the marquee's own drag, and committing it, are canvas tools (CanvasTools.h).

#include <cstdint>

#include "builder/Selection.h"
#include "platform/Geometry.h"

namespace platform {
class TPort;
class TRegion;
}  // namespace platform

namespace qrvs::builder {

class TBuilderState;
class TViewWindow;

// A finished rubber band of a selection kind (2, 4, 7) from p1 to p2 becomes the marquee; one of
// zero width or height makes none. With Option held, outside the rotated-crystal view, the atoms
// inside are selected instead and no marquee stays.
void DoSelection(TBuilderState& state, TViewWindow& canvas, std::int32_t kind, platform::Point p1, platform::Point p2);
// One step of the marching outline; nothing without a marquee.
void ShowRoi(TBuilderState& state, TViewWindow& canvas);
// The outline in the pattern in use again, after the window was painted from the picture.
void RepaintSelection(TBuilderState& state, TViewWindow& canvas);
// The marquee the state holds (set by other code: Select All) shown and marching.
void ShowSelection(TBuilderState& state, TViewWindow& canvas);
// The marquee goes, and with it what floats under it, not stamped into the canvas (the window
// shows the canvas's picture there again).
void DropMarquee(TBuilderState& state, TViewWindow& canvas);
// The marquee's pixels, as the window's copies mask with them.
const platform::TRegion& SelectionRegion(TBuilderState& state, TViewWindow& canvas);

}  // namespace qrvs::builder
