#pragma once
// The complex values at peaks, as text for the log window, ready to be plotted in the complex
// plane. Pixel (i, j) of a real-space image is element i + j·W; of a Fourier transform the
// element (i − W/2, j − H/2), negative indices wrapping. Positions round half away from zero.

#include <string>

class TImage;
class TPeakList;
struct TPeakArray;

// "Num\tAmplitude\tPhase\n" and a line per peak from the head (radius −1), or
// "Num\tReal\tImaginary\n" and the parts averaged over the disc of the radius; then an empty
// line. Pixels of the disc outside a real-space image are left out of the average.
std::string ArgandListText(const TImage& image, const TPeakList& peaks, long radius);
// "Amplitude: %f\tPhase: %f\n" per peak in array order.
std::string ArgandArrayText(const TImage& image, const TPeakArray& peaks);
