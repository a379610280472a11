#pragma once
// Images shown with arrows over them: the displacement vector maps of geometric phase analysis and
// of the peak displacement analysis share this overlay.

#include "peaks/DisplacementAnalysis.h"
#include "platform/Geometry.h"

#include <memory>
#include <vector>

class TImage;
class TLineArray;

// The arrows (or plain lines) in the colour, unselected, as one overlay the caller takes.
TLineArray* ArrowOverlay(const std::vector<TDisplacementArrow>& arrows, platform::RGBColor colour, bool asArrows = true);
// A new image window on the image with the arrows over it.
void ShowWithArrows(std::unique_ptr<TImage> image, const std::vector<TDisplacementArrow>& arrows, platform::RGBColor colour,
                    bool asArrows = true);

// A vector map in a window titled "VectorMap": black arrows on a blank canvas of ux's size, or red
// arrows over a copy of the background. Steps below 1 and displacement images smaller than the
// grid are refused with a message.
bool CreateVectorMap(const TImage& ux, const TImage& uy, long sx, long sy, float scale);
bool CreateVectorMap(const TImage& background, const TImage& ux, const TImage& uy, long sx, long sy, float scale);

// Lets scripts and the model code show vector maps through ShowWithArrows.
void InstallVectorMapWindows();
