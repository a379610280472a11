#pragma once
// The CBED dialog's tilt of the incident beam, given either as the Laue-circle centre T (in
// reciprocal-lattice components) or as two angles [degrees]: θ2 tilts along the reference
// reflection g1, θ1 along g2 = Z × g1, each by the reciprocal length tan θ / λ. And the checks of
// its values.

#include <functional>

#include "numeric/TVector.h"

struct CBEDRecord;

// Reciprocal length [1/Å] of a vector of reciprocal-lattice components (the crystal's).
using TReciprocalLength = std::function<double(const TVector&)>;

struct TCBEDTiltFrame {
  TVector g1, g2;
  double length1 = 0, length2 = 0;  // [1/Å]
  double wavelength = 0;            // [Å]
};

TCBEDTiltFrame MakeCBEDTiltFrame(const TVector& zone, const TVector& reference, double wavelength,
                                 const TReciprocalLength& length);
// T = g1 (tan θ2 / λ)/|g1| − g2 (tan θ1 / λ)/|g2|.
TVector CalculateTiltDirection(const TCBEDTiltFrame& frame, float theta1, float theta2);
// The inverse of CalculateTiltDirection for a T in the plane of g1 and g2.
void CalculateTiltAngles(const TCBEDTiltFrame& frame, const TVector& laueCentre, float& theta1, float& theta2);
// A typed Laue-circle centre is taken when it lies in the zero-order plane (|T·Z| < 0.001, the
// Weiss zone law, and at right angles to Z within 0.01 rad) and T and Z have a length; T then loses
// its component along Z.
bool AcceptTypedLaueCentre(TVector& laueCentre, const TVector& zone, const TReciprocalLength& length);
// The control id of the first value a CBED run cannot use (13 disc samples, 32 beam limit,
// 12 g-max, 10 thickness; each said), or 0.
int VerifyCBEDInput(const CBEDRecord& record);
// The view half-width after a step of ±0.01; a step that would reach 0 or below is refused.
float StepCBEDHalfWidth(float halfWidth, bool up);
