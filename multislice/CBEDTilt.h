#pragma once
// The CBED dialog's tilt of the incident beam, given either as the Laue-circle centre T or as two
// angles (the frame of diffraction/TZoneTiltFrame.h), and the checks of its values.

#include <functional>

#include "diffraction/TZoneTiltFrame.h"
#include "numeric/TVector.h"

struct CBEDRecord;

// Reciprocal length [1/Å] of a vector of reciprocal-lattice components (the crystal's).
using TReciprocalLength = std::function<double(const TVector&)>;

// A typed Laue-circle centre is taken when it lies in the zero-order plane (|T·Z| < 0.001, the
// Weiss zone law, and at right angles to Z within 0.01 rad) and T and Z have a length; T then loses
// its component along Z.
bool AcceptTypedLaueCentre(TVector& laueCentre, const TVector& zone, const TReciprocalLength& length);
// The control id of the first value a CBED run cannot use (13 disc samples, 32 beam limit,
// 12 g-max, 10 thickness; each said), or 0.
int VerifyCBEDInput(const CBEDRecord& record);
// The view half-width after a step of ±0.01; a step that would reach 0 or below is refused.
float StepCBEDHalfWidth(float halfWidth, bool up);
