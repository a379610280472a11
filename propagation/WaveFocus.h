#pragma once
// Propagation of a complex wave through focus by the Fresnel propagator in Fourier space: the
// focus shift of a wave in place, the shift of each pixel by its own focus (a focus plate), and
// the focal series of a wave as a volume.
//
// Units: focus values and samplings in Å (samplings per pixel), the voltage in kV. The kernel
// of a focus change f is exp(+i π λ f q²) on the wave's frequency grid, so that the image of a wave
// at defocus f is that of ShiftWaveFocus(ψ, −f).

#include <memory>
#include "app/StopRequests.h"

class TImage;
class TImage3D;

// Propagates the complex wave in place by the focus change at the voltage with the samplings:
// Fourier transform, the kernel, inverse transform. False (nothing changed) for a real image or
// samplings or a voltage that are not positive.
bool ShiftWaveFocus(TImage* wave, float focus, float voltage, float sx, float sy);

// A new complex image: at every pixel the wave propagated by the focus shift that the real
// plate of the same size gives there: the wave is propagated to focus levels in steps over the
// plate's range, each pixel taking the level nearest its shift (a pixel whose shift is not finite,
// the plate's mean), with one forward transform in all and one inverse transform for each level
// some pixel takes; the steps are fine enough that the phase of the highest frequency turns by at
// most π/4 between levels (at most 1000 levels). A plate of one value shifts the whole wave by it.
// Null for a real wave, a complex plate, sizes that
// differ, samplings or a voltage that are not positive, and when Command-period stopped it
// (runStop). The fifth argument is not used.
std::unique_ptr<TImage> ApplyFocusPlate(TImage* wave, TImage* plate, float voltage, float sx, float sy, bool, std::stop_token runStop = CurrentStop());

// The number of sections of a focal series from start to end in steps of about `step`:
// n + 1 with n = round((end − start) / step); 1 for equal foci. 0 when no series leads there
// (a step of 0 between different foci, a step against end − start, values not finite).
long FocalSeriesSections(float start, float end, float step);

// The focal series of the wave: section k of a new complex volume is the wave propagated to
// start + k (end − start) / n, calibrated in Å with the samplings in x and y and the step in z.
// One forward transform in all and one inverse transform per section; the sections are made on
// all the cores the process may use, with the same values on any number. The wave is not changed.
// Null for a real wave, samplings or a voltage that are not positive, or no series
// (FocalSeriesSections 0).
std::unique_ptr<TImage3D> PropagateExitWave(const TImage& wave, float start, float end, float step,
                                            float voltage, float sx, float sy);
// The same series with the sections |ψ_k − 1|² (real values).
std::unique_ptr<TImage3D> PropagateSWaveModulusSquare(const TImage& wave, float start, float end, float step,
                                                      float voltage, float sx, float sy);
