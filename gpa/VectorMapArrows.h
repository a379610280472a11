#pragma once
// The arrows of a displacement vector map and the hook through which a map is shown (the window
// layer installs it; scripts and the geometric phase window reach it alike).
//
// Samples lie on the grid of multiples of the steps (sx, sy) that keep half a step from every
// edge: columns x with sx div 2 ≤ x ≤ W − sx div 2 − 1, rows likewise. Each arrow runs from the
// sample (x, y) to (x + near(s·ux), y − near(s·uy)): a positive uy points up the screen.

#include "peaks/DisplacementAnalysis.h"
#include "platform/Geometry.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TImage;

namespace gpa {

// The arrows over a W × H grid, read from ux and uy (real parts of complex pixels). Refused, with
// a message, for a step below 1 or displacement images smaller than the grid. Arrows whose end is
// not finite or lies beyond −W … 2W, −H … 2H are left out, and the status line says how many.
std::optional<std::vector<TDisplacementArrow>> VectorMapArrows(const TImage& ux, const TImage& uy, long width,
                                                               long height, long sx, long sy, float scale);

// Shows the image with the arrows over it, in the colour, in a window titled as the image.
using VectorMapDisplay =
    std::function<void(std::unique_ptr<TImage> image, const std::vector<TDisplacementArrow>& arrows, platform::RGBColor colour)>;
VectorMapDisplay InstallVectorMapDisplay(VectorMapDisplay display);

// The two-image form: black arrows on a blank canvas of ux's size. The three-image form: red
// arrows over a copy of the background, the grid of the background's size. False after a
// refusal.
bool ShowVectorMap(const TImage& ux, const TImage& uy, long sx, long sy, float scale);
bool ShowVectorMap(const TImage& background, const TImage& ux, const TImage& uy, long sx, long sy, float scale);

}  // namespace gpa
