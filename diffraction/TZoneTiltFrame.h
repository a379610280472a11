#pragma once
// A beam tilt on a zone axis Z, given either as the Laue-circle centre T (in reciprocal-lattice
// components) or as two angles [degrees]: θ2 tilts along the reference reflection g1, θ1 along
// g2, the vector of the zone plane at right angles to g1 under the cell's metric (along Z × g1,
// the pattern's y), each by the reciprocal length tan θ / λ. On an oblique cell g2 is not the
// plain cross product of the index triples: the angles are taken about two perpendicular axes.

#include "numeric/TCellMetric.h"
#include "numeric/TVector.h"

class TUnitCell;

struct TZoneTiltFrame {
  numeric::TCellMetric metric;
  TVector g1, g2;
  double length1 = 0, length2 = 0;  // [1/Å]; 0 when the vector or the metric is missing
  double wavelength = 0;            // [Å]
};

// The metric tensors of a cell, both zero when it has no volume.
numeric::TCellMetric CellMetricOf(const TUnitCell& cell);
// The frame of zone Z and reference reflection g1 in the cell of the metric tensors: g2 =
// G·((G·Z) × g1), the direct zone and g1 crossed on the reciprocal axes and the result written
// in reciprocal components again.
TZoneTiltFrame MakeZoneTiltFrame(const TVector& zone, const TVector& reference, double wavelength,
                                 const numeric::TCellMetric& metric);
// T = g1 (tan θ2 / λ)/|g1| − g2 (tan θ1 / λ)/|g2|, so |T| = √(tan²θ1 + tan²θ2)/λ.
TVector CalculateTiltDirection(const TZoneTiltFrame& frame, float theta1, float theta2);
// The inverse of CalculateTiltDirection for a T in the plane of g1 and g2: its metric components
// along g1 and g2.
void CalculateTiltAngles(const TZoneTiltFrame& frame, const TVector& laueCentre, float& theta1, float& theta2);
