#pragma once
// An image pane of the comparison windows: the image fitted into its frame (its sheared cell for
// an oblique image), zoomed and moved about the frame's centre, clipped to the frame, with the
// comparison area framed in red; "NONE" without an image. And the area a rectangle drawn on it
// stands for.

#include "numeric/FRect.h"
#include "platform/Geometry.h"

class TImage;
namespace platform {
class TPort;
}

// Draws the pane and returns where the image went (empty without one).
platform::Rect DrawComparisonPane(platform::TPort& port, const TImage* image, const platform::Rect& frame, float zoom,
                                  double offsetH, double offsetV, const FRect& area);
// The fractions of the drawn image a selection covers, clamped to the image.
FRect AreaOfSelection(const platform::Rect& drawn, const platform::Rect& selection);
