#pragma once
// The plateau peak search: the local maxima (or minima) of an image, or of a rectangle of it,
// whose values lie in the criteria's range. A pixel is a candidate when it equals the maximum
// (minimum) of its 3 × 3 neighbourhood; touching candidates (a flat top) become one at their
// rounded mean position. Then, in raster order, candidates within the centre-of-mass radius are
// merged, candidates within the minimum distance give way to the strongest, a border is left
// out, and each peak takes its pixel or the intensity-weighted centre of mass of the disc of the
// centre-of-mass radius. Each step reads the candidates as the earlier pixels left them, so the
// result depends on the raster order, never on how the work is shared.

#include "platform/Geometry.h"

#include <memory>

class TImage;
class TPeakList;
struct PeakCriteraRecord;

// A new list (the last peak found at the head), or null when no peak was found or the area is
// not at least 2 pixels wide inside the image. Positions are image pixels; a peak's value is
// that of its pixel. With showBinaryImage the candidates left are shown as "Binary Peak Image".
// Throws the "Out of Memory" error when the working images cannot be had.
std::unique_ptr<TPeakList> FindPeaks(const TImage& image, const PeakCriteraRecord& criteria,
                                     const platform::Rect* area = nullptr);
