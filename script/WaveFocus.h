#pragma once
// Propagation of a complex wave by a change of focus, for the script members and built-ins that
// shift the focus of exit waves.

#include <memory>

class TImage;

namespace qrvs::script {

// Propagates the complex wave in place by the focus change [A] at the voltage [kV] with the
// samplings [A per pixel]: Fourier transform, the Fresnel propagator exp(-i pi lambda focus q^2),
// inverse transform. False (nothing changed) for a real image or samplings that are not positive.
bool ShiftWaveFocus(TImage* wave, float focus, float voltage, float sx, float sy);

// A new complex image: at every pixel the wave propagated by the focus shift [A] that the real
// plate of the same size gives there. The wave is first propagated to the plate's mean focus,
// then to focus levels in steps over the plate's range, each pixel taking the level nearest its
// shift; the steps are fine enough that the phase of the highest frequency turns by at most
// pi/4 between levels (at most 1000 levels). Null for a real wave, a complex plate, sizes that
// differ, samplings or a voltage that are not positive, and when Command-period stopped it
// (gAbort). The last argument is not used.
std::unique_ptr<TImage> ApplyFocusPlate(TImage* wave, TImage* plate, float voltage, float sx, float sy, bool);

}  // namespace qrvs::script
