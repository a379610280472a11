#pragma once
// Defocus from the Thon rings of a power spectrum, in three steps: the radial profile of the
// ring medians (FindAverageNoiseSpectrum), its maxima (FindPeakPositions) and the assignment of
// transfer-function extremum indices to them (FindDefocus). The settings are the program-wide
// focus settings (ctf/FocusSettings.h).
//
// A bright ring of index n (odd, negative for the underfocus branch) at frequency q [1/Å] gives
// Δf = (n / q² − Cs λ³ q²) / (2 λ); Cs [Å] inside, λ [Å].

#include <optional>
#include "ctf/FocusSettings.h"

class CPeakList;

// spectrum: the complex transform of a width × height image ((re, im) pairs, zero frequency first,
// Fourier order). On return its real slots hold the moduli. profile (width/2 values) receives the
// smoothed ring intensities inside the band 0.04 … 0.6 1/Å divided by the noise floor; lastIndex
// the last non-zero sample (−1 when none) and scale the floor. Rings are taken with both axes'
// frequency steps, so rectangular transforms are read within their bounds. False, with a
// message, when memory is lacking or the spectrum has no zero-frequency intensity to set the floor.
bool FindAverageNoiseSpectrum(float* spectrum, long width, long height, float* profile, long& lastIndex,
                              float& scale, const TFocusSettings& settings = RememberedFocusSettings());

// Adds the maxima of the first n profile values to the list, outwards, the higher of two closer
// than the exclusion radius kept, each refined to the centre of mass of its neighbourhood.
void FindPeakPositions(const float* profile, long n, CPeakList& list, const TFocusSettings& settings = RememberedFocusSettings());

// The defocus [Å] and its spread from the peaks, qStep [1/Å] the frequency of one sample. False,
// with focus and spread 0, when no assignment of indices is acceptable.
bool FindDefocus(const CPeakList& list, float qStep, float& focus, float& spread, bool& positiveIndex, TFocusSettings& settings = RememberedFocusSettings());

// The focus [Å] within [low, high] whose transfer function matches the ring profile best: the
// highest correlation of the defocus window's transfer curve for the settings' voltage, Cs,
// divergence and focus spread with the logarithm of the first n profile values less its
// quadratic trend in q (qStep [1/Å] per sample). Nothing when the profile has fewer than 8
// samples in the band or low > high.
std::optional<float> SearchDefocus(const float* profile, long n, float qStep, float low, float high, const TFocusSettings& settings = RememberedFocusSettings());

// The spread [Å] of the foci that put each peak on its nearest bright ring of the focus: the
// standard deviation for two peaks or more, √|focus| for one, 0 for none.
float DefocusSpread(const CPeakList& list, float qStep, float focus, const TFocusSettings& settings = RememberedFocusSettings());

// The frequency [1/Å] at which ring n lies for the focus, or 999 when it has none (D < 0); NaN when
// both roots are negative. Cs [Å], λ [Å].
float RingFrequency(float focus, int n, float csAngstrom, float wavelength);
// The focus [Å] that puts ring n at q.
float FocusForRing(float q, int n, float csAngstrom, float wavelength);
