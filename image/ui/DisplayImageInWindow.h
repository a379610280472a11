#pragma once
// Drawing an image into a rectangle of another window (progress displays and live windows): the
// whole image, or a rectangle of it, scaled to fit, centred and keeping its proportions; with
// keepAspect the height is scaled by gAspectRatio, the sampling ratio of the calculation grid.

#include "platform/Geometry.h"

class TImage;
class TWindow;

void DisplayImageInWindow(TImage* image, TWindow* window, const platform::Rect& dest, bool keepAspect);
// `source` in the image's pixels; the cell angle is not taken into account.
void DisplayImageRectInWindowRect(TImage* image, const platform::Rect& source, TWindow* window,
                                  const platform::Rect& dest, bool keepAspect);
