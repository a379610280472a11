#pragma once
// Propagation of a complex wave by a change of focus, for the script members and built-ins that
// shift the focus of exit waves.

class TImage;

namespace qrvs::script {

// Propagates the complex wave in place by the focus change [A] at the voltage [kV] with the
// samplings [A per pixel]: Fourier transform, the Fresnel propagator exp(-i pi lambda focus q^2),
// inverse transform. False (nothing changed) for a real image or samplings that are not positive.
bool ShiftWaveFocus(TImage* wave, float focus, float voltage, float sx, float sy);

}  // namespace qrvs::script
