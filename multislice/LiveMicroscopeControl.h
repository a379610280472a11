#pragma once
// What the live microscope-control window changes, without its window: the parameter each
// selection indicator stands for, the step of the arrow keys, the fields' formats, the beam tilt
// between its angle and direction and its components, and which recomputation of the bound
// simulated image a change needs.
//
// Controls by id (indicator, field): defocus (2, 4), Cs in mm (5, 7), Cs5 in mm (35, 37),
// convergence in mrad (8, 10), spread of focus (11, 13), 2-fold astigmatism (14, 16) and its angle
// (32, 17), 3-fold astigmatism (18, 20) and its angle (33, 21), coma (22, 24) and its angle
// (34, 25), vibration along x (26, 27) and y (28, 29) and its direction (30, 31), tilt angle in
// mrad (53, 55), tilt direction (54, 56), tilt components (fields 57, 58), thickness (60, 61) and
// phase shift in units of π (62, 63).

#include <cstdint>
#include <string>

#include "pattern/PatternGeometry.h"
#include "numeric/TVector.h"

struct TSimulationMicroscope;
struct TSimulationSpecimen;

// The indicator whose parameter the arrow keys change; 2 (defocus) at start, kept between windows.
extern std::int16_t gLMSelectedControl;

enum class TLiveUpdate { kNone, kMicroscope, kTilt, kThickness };

// The values a change works on: the bound simulation's lens, its beam tilt (x, y along the
// reciprocal axes, z the angle [rad], w the direction [degrees]) and thickness [Å].
struct TLiveValues {
  TSimulationMicroscope* microscope = nullptr;
  TVector tilt;
  float thickness = 0;       // [Å], the one shown in field 61
  float sliceThickness = 0;  // [Å]
};

// The selection a 'dgNN' command chooses (indicator id), or 0 for another command.
int LiveSelectionOfCommand(std::uint32_t command);

// The left (0x1C) or right (0x1D) arrow on the selected parameter: the new value is stored and
// the recomputation it needs returned (kNone for another selection).
TLiveUpdate StepLiveParameter(int selection, bool left, TLiveValues& values, double wavelength,
                              const TSimulationSpecimen& specimen);

// A value typed into a field (read as atof) is stored; the recomputation it needs. Fields 55 and
// 56, 57 and 58 and 61 are handled by the window, which reads both fields of a pair.
TLiveUpdate TypeLiveParameter(int field, double value, TLiveValues& values);

// The field of the selection's parameter and its text in the field's format.
int LiveFieldOfSelection(int selection);
std::string LiveFieldText(int field, const TLiveValues& values);

// The tilt's components from its angle (z) and direction (w): k = sin(angle)/λ, kx = k cos θ,
// ky = k sin θ; x = kx·a, y = (ky + kx·a·a*·cos γ)/b*.
void TiltComponentsFromAngle(TVector& tilt, double wavelength, const TSimulationSpecimen& specimen);
// The angle [rad] and direction [degrees] from the components (the inverse of the above).
void TiltAngleFromComponents(TVector& tilt, double wavelength, const TSimulationSpecimen& specimen);

// The sketch of the tilt geometry in frame (port pixels, y down): the specimen as a 3-pixel line
// 14 pixels above the bottom, the optic axis, the incident beam in red and the Ewald sphere in
// blue about the beam's end, through the origin on the specimen, then the frame in black. With
// s = half-width / patternRadius pixels per 1/Å the beam ends sin(tilt)/λ·s to the side and
// 2·s·cos(tilt) up: the sideways shift is to scale, the height is not 1/λ.
TPatternGeometry LiveTiltSketch(const platform::Rect& frame, double tiltAngle, double wavelength,
                                double patternRadius);
