#pragma once
// The amplitude and phase of one reflection of a Fourier transform at a pixel, refined as
// gPeakForm says: 0 the complex sum of the 3 × 3 pixels about it; 1 to 3 the brightest of them;
// 4 the Fourier-peak interpolation about the brightest (amplitude 8·c(dx)·c(dy)·M, phase less
// π·(dx + dy)). Phases are in radians; a real array has phase 0.

class TArray;

void ExtractAmplitudePhase(const TArray& transform, long x, long y, float& amplitude, float& phase);
// The noise-thresholded form: forms 0 to 3 weigh the 13 pixels within √5 of the rounded position
// by max(v² − t², 0)·v/(v² + t²) and take the phase from the 2 × 2 block of the truncated one;
// form 4 interpolates about the brightest of the 5 × 5 pixels and moves (x, y) there.
void ExtractAmplitudePhaseT(const TArray& transform, float& x, float& y, float& amplitude, float& phase,
                            float threshold);
