#pragma once
// The lens fields of the contrast-transfer and live-control windows (their item given where a
// window adds them): the values each takes as typed, in the units the fields show, and what a
// window says of a field outside them. They keep what the
// transfer function and the wavelength stay finite and meaningful for: a voltage above 0 and at
// most 10000 kV, spreads, divergences and astigmatism magnitudes not below 0, angles of a few turns.

#include "app/FieldNumber.h"

namespace lens_fields {

inline const TNumberField kDefocus{0, -1e6, 1e6, false, "The defocus must be a number from -1000000 to 1000000 Å"};
inline const TNumberField kCsMm{0, -1000, 1000, false, "Cs must be a number from -1000 to 1000 mm"};
inline const TNumberField kCs5Mm{0, -1e6, 1e6, false, "C5 must be a number from -1000000 to 1000000 mm"};
inline const TNumberField kDivergenceMrad{0, 0, 1000, false, "The divergence must be a number from 0 to 1000 mrad"};
inline const TNumberField kFocusSpread{0, 0, 1e5, false, "The focus spread must be a number from 0 to 100000 Å"};
inline const TNumberField kVoltageKV{0, 0.001, 10000, false, "The voltage must be a number from 0.001 to 10000 kV"};
inline const TNumberField kAberration{0, 0, 1e7, false, "An aberration must be a number from 0 to 10000000 Å"};
inline const TNumberField kAngleDegrees{0, -3600, 3600, false, "An angle must be a number from -3600 to 3600 degrees"};
inline const TNumberField kPhaseShift{0, -1000, 1000, false, "The phase shift must be a number from -1000 to 1000"};
inline const TNumberField kVibration{0, 0, 1000, false, "The vibration must be a number from 0 to 1000 Å"};
// The beam tilt of the live windows: an angle below 90°, its components along the reciprocal axes.
inline const TNumberField kTiltMrad{0, 0, 1570, false, "The tilt must be a number from 0 to 1570 mrad"};
inline const TNumberField kTiltComponent{0, -1e6, 1e6, false,
                                         "A tilt component must be a number from -1000000 to 1000000"};
inline const TNumberField kThickness{0, 0, 1e5, false, "The thickness must be a number from 0 to 100000 Å"};
// A step of the arrow buttons: the values above change by at most this much at a time.
inline const TNumberField kStep{0, 0, 1e6, false, "A step must be a number from 0 to 1000000"};

}  // namespace lens_fields
