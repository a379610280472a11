#pragma once
// The view of one series image in a pane of a window: fitted (the smaller of the two scales),
// centred, framed one pixel outside the pane; the window's zoom and pan then map window pixels
// to image pixels.

#include "platform/Geometry.h"

class TImage;
class TWindow;

// Draws the image in the pane of control paneId and returns where it went.
platform::Rect DrawSeriesImageFitted(TWindow& window, TImage& image, int paneId);
// The same at `magnification` times the fitted scale, centred on `centre` (window pixels) and
// clipped to the pane: the window's zoom is the drawn scale and its offsets the top-left corner
// of the rectangle returned.
platform::Rect DrawSeriesImage(TWindow& window, TImage& image, int paneId, float magnification,
                               platform::Point centre);
// Draws the image fitted and centred in the pane at the window's own coordinates (the window's
// zoom and pan untouched): the image's object rectangle becomes where it went, so that its line
// trace is drawn and hit in window pixels. Returns that rectangle.
platform::Rect DrawImageInPane(TWindow& window, TImage& image, int paneId);
