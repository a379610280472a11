#pragma once
// Removing the 2π jumps from phase maps [rad] by path following. A pixel p is compared with the
// neighbour q it is reached from, whose value is already final: when |p − q| exceeds the jump
// threshold T = 2π − tolerance, p loses the nearest whole number of turns of p − q (halves away
// from zero). A value that is not finite (±inf, NaN) stays as it is and is passed over: the next
// finite value along the line is compared with the last finite one before it. The geometric
// phase window and the script functions share these routines.
//
// The two-dimensional forms go out from a start pixel: XY sweeps every row from the start column
// first and then every column from the start row; YX the columns first. Within a pass the lines
// are independent of each other and run on all cores; the result does not depend on the number
// of threads. The start pixel keeps its value.

#include <memory>

class TImage;

// The jump threshold for a tolerance [rad], in float as the step rule compares.
float PhaseJumpThreshold(float tolerance);
// p corrected against its final neighbour q by the step rule; p as it is when p − q is not finite.
float UnwrapPhaseStep(float p, float q, float threshold);

// Unwraps a width × height block of real values in place from the start pixel (x0, y0), which
// the caller has checked to lie inside.
void UnwrapPhasePlane(float* values, long width, long height, long x0, long y0, float tolerance,
                      bool rowsFirst);

// A copy of a profile unwrapped along its first row from element 0 (of a complex image: along
// the imaginary parts), shown as a graph. The start argument is accepted for the script's sake
// and has no effect.
std::unique_ptr<TImage> UnwrapPhase(const TImage& image, int start, float tolerance);
// Unwrapped copies of a real image from the start pixel (x0, y0). Null after a message when the
// column ("X-Position is outside the image") or else the row ("Y-Position is outside the image")
// lies outside, or when the image is complex.
std::unique_ptr<TImage> UnwrapPhaseXY(const TImage& image, long x0, long y0, float tolerance);
std::unique_ptr<TImage> UnwrapPhaseYX(const TImage& image, long x0, long y0, float tolerance);
