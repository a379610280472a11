#pragma once
// How an image window chooses its size and magnification: plain arithmetic on the unzoomed
// world size W × H (the image as drawn, shear included), the magnification m and the screen,
// kept apart from the window so that it can be checked against a screen of any size.
//
// [x] below is x passed through single precision and rounded half away from zero. Every result
// has a positive magnification: sizes of 0 are taken as 1 so that no step divides by zero.

#include "platform/Geometry.h"

#include <optional>

namespace imagewindow {

struct TWindowFit {
  int width = 0;   // the window's content [pixels]
  int height = 0;
  double magnification = 1.0;  // screen pixels per image pixel
};

// [x] as the window's integer coordinates use it.
int RoundToPixel(double x);

// The zoom box's fit within a content of at most maxWidth × maxHeight (the screen less margins
// of 100; the room beside the palettes for a new window), sides at least 16: the zoomed image
// ([W·m] × [H·m]) when it fits; a side below 16 or beyond the room is set to that bound, the
// other side follows the aspect, and m becomes the mean of the two sides' scales. m within 0.001
// of 1 becomes 1.
TWindowFit ZoomOutFitWithin(int W, int H, double m, int maxWidth, int maxHeight);
// The fit a window opens with: a small image (a zoomed side below 64) magnified first, its aspect
// kept, until its shorter side is 64 or the room stops it, so that the window shows it whole at a
// size one can see; then ZoomOutFitWithin.
TWindowFit OpeningFitWithin(int W, int H, double m, int maxWidth, int maxHeight);
// The zoom box's standard state (margins 120, sides at least 16): as ZoomOutFitWithin, but m is
// the scale of the binding side.
TWindowFit IdealSizeFit(int W, int H, double m, int screenWidth, int screenHeight);
// Shrinks the window (content cW × cH) to the zoomed image when it is larger on both sides,
// otherwise keeps it, within the screen less 120; m follows the height.
TWindowFit ZoomInFit(int W, int H, double m, int contentWidth, int contentHeight, int screenWidth,
                     int screenHeight);
// A window resized to width × height that is larger than the unzoomed world on both sides is
// zoomed to fit the image (Wf × Hf, the image's fitting size) without a border: the new size and
// magnification. Nothing when the window is not larger on both sides: it only crops.
std::optional<TWindowFit> SizeWindowFit(int W, int H, float Wf, float Hf, int width, int height);

// The zoomed image's rectangle in the window: (0, 0, [W·m], [H·m]) moved by ([panX], [panY]).
platform::Rect ZoomedImageRect(int W, int H, double m, double panX, double panY);

// An analysis window's view of an image of W × H pixels: scaled to fill `area` as far as its
// aspect allows, magnified by zoom and centred on (centreH, centreV); unchanged (nothing) for an
// image without pixels.
std::optional<platform::Rect> FittedImageRect(const platform::Rect& area, long W, long H, float zoom, int centreH,
                                              int centreV);
// A point of such an image (pixels, x across, y down) in the window shown in `shown`, and back
// (0 for a rectangle without width or height).
void ImagePointInView(const platform::Rect& shown, long W, long H, float x, float y, float& h, float& v);
void ViewPointInImage(const platform::Rect& shown, long W, long H, float h, float v, float& x, float& y);

}  // namespace imagewindow
