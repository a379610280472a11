#pragma once
// What the measuring and atom-editing tools share on the canvas: the pick under the pointer with
// its small cross, the rubber lines drawn between picks (in the window and in the canvas's
// picture, so they stay until the next repaint), and the info window's text.

#include <optional>
#include <string_view>

#include "builder/Measuring.h"
#include "platform/Geometry.h"

namespace qrvs::builder {

class TBuilderState;
class TViewWindow;

// Keeps the text in the state and shows it in the program's info window.
void WriteToolInfo(TBuilderState& state, std::string_view text);
// The pick at the window point: the atom under it (nothing, after a beep, when none lies there)
// or, without `atomsOnly`, the free point (Shift keeps the row or column of the last click). With
// `cross` a small cross marks the picked point.
std::optional<TPick> ToolPick(TBuilderState& state, TViewWindow& canvas, platform::Point mouse, bool atomsOnly,
                              bool cross);
// A straight line between two canvas points, in the window and in the canvas's picture.
void DrawToolLine(TBuilderState& state, TViewWindow& canvas, platform::Point from, platform::Point to);

}  // namespace qrvs::builder
