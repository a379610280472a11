#pragma once
// What the window system shows of a window, read back from the screen: for checking that a
// window really painted (after it opened, was uncovered or resized), not what its buffer holds.

#include "platform/Geometry.h"

#include <optional>

namespace platform {

class TPlatformWindow;

// The colour shown at the point of the window's content (local coordinates), 8 bits a channel
// widened to 16; nothing when the window is not shown or the point lies outside its content.
std::optional<RGBColor> ShownPixel(TPlatformWindow& window, Point local);

// The colour the screen shows at the global point, whichever window lies there on top; nothing
// off the screens.
std::optional<RGBColor> ScreenPixel(Point global);

// The toolkit's top-level windows alive now, shown or not (a closed window's goes once the
// event that closed it has been handled).
int ToolkitWindowCount();

}  // namespace platform
