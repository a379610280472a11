#pragma once
// What the measuring and atom-editing tools share on the canvas: the pick under the pointer with
// its small cross, drawn in the window and in the canvas's picture (so it stays until the next
// repaint).

#include <optional>

#include "builder/Measuring.h"
#include "platform/Geometry.h"

namespace qrvs::builder {

class TBuilderState;
class TViewWindow;

// The pick at the window point: the atom under it (nothing, after a beep, when none lies there)
// or, without `atomsOnly`, the free point (Shift keeps the row or column of the last click). With
// `cross` a small cross marks the picked point.
std::optional<TPick> ToolPick(TBuilderState& state, TViewWindow& canvas, platform::Point mouse, bool atomsOnly,
                              bool cross);

}  // namespace qrvs::builder
