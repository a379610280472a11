#pragma once
// The values the lens fields of the contrast-transfer and live-control windows take as typed, in
// the units the fields show, and what a window says of a field outside them. They keep what the
// transfer function and the wavelength stay finite and meaningful for: a voltage above 0 and at
// most 10000 kV, spreads, divergences and astigmatism magnitudes not below 0, angles of a few turns.

struct TLensFieldBounds {
  double lowest, highest;
  const char* message;
};

namespace lens_fields {

inline constexpr TLensFieldBounds kDefocus{-1e6, 1e6, "The defocus must be a number from -1000000 to 1000000 Å"};
inline constexpr TLensFieldBounds kCsMm{-1000, 1000, "Cs must be a number from -1000 to 1000 mm"};
inline constexpr TLensFieldBounds kCs5Mm{-1e6, 1e6, "C5 must be a number from -1000000 to 1000000 mm"};
inline constexpr TLensFieldBounds kDivergenceMrad{0, 1000, "The divergence must be a number from 0 to 1000 mrad"};
inline constexpr TLensFieldBounds kFocusSpread{0, 1e5, "The focus spread must be a number from 0 to 100000 Å"};
inline constexpr TLensFieldBounds kVoltageKV{0.001, 10000, "The voltage must be a number from 0.001 to 10000 kV"};
inline constexpr TLensFieldBounds kAberration{0, 1e7, "An aberration must be a number from 0 to 10000000 Å"};
inline constexpr TLensFieldBounds kAngleDegrees{-3600, 3600, "An angle must be a number from -3600 to 3600 degrees"};
inline constexpr TLensFieldBounds kPhaseShift{-1000, 1000, "The phase shift must be a number from -1000 to 1000"};
inline constexpr TLensFieldBounds kVibration{0, 1000, "The vibration must be a number from 0 to 1000 Å"};
// The beam tilt of the live windows: an angle below 90°, its components along the reciprocal axes.
inline constexpr TLensFieldBounds kTiltMrad{0, 1570, "The tilt must be a number from 0 to 1570 mrad"};
inline constexpr TLensFieldBounds kTiltComponent{-1e6, 1e6,
                                                 "A tilt component must be a number from -1000000 to 1000000"};
inline constexpr TLensFieldBounds kThickness{0, 1e5, "The thickness must be a number from 0 to 100000 Å"};
// A step of the arrow buttons: the values above change by at most this much at a time.
inline constexpr TLensFieldBounds kStep{0, 1e6, "A step must be a number from 0 to 1000000"};

}  // namespace lens_fields
