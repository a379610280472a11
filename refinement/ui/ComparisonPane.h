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

// How a pane shows its image: the zoom and the move of the image's centre from the frame's.
struct TPaneView {
  float zoom = 1;
  double offsetH = 0, offsetV = 0;
  // In by 1.1 (by 2 with Shift), out with Option; the centre moves away from (towards) the
  // frame's centre by the same factor.
  void ZoomBy(bool shift, bool option);
  void PanBy(int dh, int dv) { offsetH += dh, offsetV += dv; }
  void Reset() { *this = TPaneView(); }
};

// Draws the pane and returns where the image went (empty without one).
platform::Rect DrawComparisonPane(platform::TPort& port, const TImage* image, const platform::Rect& frame,
                                  const TPaneView& view, const FRect& area);
// The fractions of the drawn image a selection covers, clamped to the image.
FRect AreaOfSelection(const platform::Rect& drawn, const platform::Rect& selection);
