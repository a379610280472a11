#pragma once
// PrismolithX's cursors, drawn by the program: the watch (4), the moving guides' (128 horizontal,
// 129 vertical), and the tool cursors 1010 to 1027 of the canvas, each a 16 × 16 picture with its
// hot spot. The tool cursors are shown over the canvas while their tool is current; a cursor that
// cannot be had leaves the arrow in its place.

#include <array>
#include <functional>
#include <optional>

#include "builder/CanvasTool.h"
#include "platform/ui/PlatformWindow.h"

namespace qrvs::builder {

inline constexpr int kToolSlots = 20;
inline constexpr int kToolCount = 18;

// The cursor of that id, or nothing for an id the program has no picture for.
std::optional<platform::TCursorBits> BuilderCursor(int id);

struct TToolCursors {
  // The canvas cursor of each tool (slots 18 and 19 stay empty); nothing stands for the arrow.
  std::array<std::optional<platform::TCursorBits>, kToolSlots> tool;
  std::optional<platform::TCursorBits> picker, downMagnify;
};

// The tool cursors, each from the cursor id its tool takes (the picker's also for the atom
// window, 1022 for the magnifier with Option), through `load` (BuilderCursor by default).
TToolCursors MakeCursors(const std::function<std::optional<platform::TCursorBits>(int)>& load = BuilderCursor);

// Shows the cursor in the window, the arrow when there is none.
void ShowCursor(platform::TPlatformWindow& window, const std::optional<platform::TCursorBits>& cursor);

}  // namespace qrvs::builder
