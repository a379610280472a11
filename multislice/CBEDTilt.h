#pragma once
// The CBED dialog's tilt of the incident beam, given either as the Laue-circle centre T (in
// reciprocal-lattice components) or as two angles [degrees]: θ2 tilts along the reference
// reflection g1, θ1 along g2, the vector of the zone plane at right angles to g1 under the cell's
// metric (along Z × g1, the pattern's y of the Bloch-wave calculation), each by the reciprocal
// length tan θ / λ. And the checks of its values.

#include <functional>

#include "numeric/TCellMetric.h"
#include "numeric/TVector.h"

struct CBEDRecord;

// Reciprocal length [1/Å] of a vector of reciprocal-lattice components (the crystal's).
using TReciprocalLength = std::function<double(const TVector&)>;

struct TCBEDTiltFrame {
  numeric::TCellMetric metric;
  TVector g1, g2;
  double length1 = 0, length2 = 0;  // [1/Å]; 0 when the vector or the metric is missing
  double wavelength = 0;            // [Å]
};

// The frame of zone Z and reference reflection g1 in the cell of the metric tensors: g2 =
// G·((G·Z) × g1), the direct zone and g1 crossed on the reciprocal axes and the result written
// in reciprocal components again.
TCBEDTiltFrame MakeCBEDTiltFrame(const TVector& zone, const TVector& reference, double wavelength,
                                 const numeric::TCellMetric& metric);
// T = g1 (tan θ2 / λ)/|g1| − g2 (tan θ1 / λ)/|g2|, so |T| = √(tan²θ1 + tan²θ2)/λ.
TVector CalculateTiltDirection(const TCBEDTiltFrame& frame, float theta1, float theta2);
// The inverse of CalculateTiltDirection for a T in the plane of g1 and g2: its metric components
// along g1 and g2.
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
