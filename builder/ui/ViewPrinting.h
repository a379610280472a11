#pragma once
// Printing the canvas and saving it as a picture file. Neither copies pixels: the view is drawn
// again by the print renderers (the frame or the block's outline, the balls, the axis box and
// zone of a rotated crystal, the bond strengths, the line annotations, then the reciprocal
// lattices when shown; in the matrix/precipitate view its superposed patterns alone) into a
// recorded picture.
// A print plays that picture on one page, 1 pixel to 1 point, centred; a picture file holds it
// as SVG, clipped to the marquee when one is set.

#include <memory>

#include "platform/Geometry.h"
#include "platform/ui/Printing.h"

namespace platform {
class TRecordedPicture;
}  // namespace platform

namespace qrvs::builder {

class TBuilderState;
class TViewWindow;

// One printed page: the picture of the marquee's rectangle when one is set, else of the drawing
// area, at its own size centred on the page.
platform::TPagePicture PrintPagePicture(TBuilderState& state, TViewWindow& canvas, const platform::Rect& page);

// File ▸ Print: the page setup once in the run (its cancel ends this print), then the print
// dialog and one page. True when a page was printed.
bool PrintView(TBuilderState& state, TViewWindow& canvas);

// File ▸ Window to Pict: the drawing area as a picture file. True when written.
bool ScreenToPictFile(TBuilderState& state, TViewWindow& canvas);
// File ▸ Selection to Pict: the marquee (entirely in the window) committed, then its rectangle
// as the frame of a picture file holding only what lies inside it. True when written.
bool SelectionToPictFile(TBuilderState& state, TViewWindow& canvas);

}  // namespace qrvs::builder
