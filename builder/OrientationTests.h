#pragma once
// Checks of an orientation relation as the user typed it: (h k l) ∥ (h' k' l') with [u v w] ∥
// [u' v' w'] can only hold when the direction makes the same angle with the plane normal in both
// crystals. The vectors are given along the cell edges (a plane normal already turned into that
// real-lattice form); the angle comes from the cell's metric.

#include "numeric/TVector.h"

namespace qrvs::builder {

class TBuilderState;
struct Xtal;

// |p·q| < 0.0001 for Cartesian p and q (not normalised), in single precision.
bool IsPerpendicular(const TVector& p, const TVector& q);
// The angle [rad] between two lattice vectors of the crystal (cell angles in radians), the
// cosine clamped into [−1, 1] so that parallel vectors give 0; NaN for a vector of no length.
float AngleBetweenLatticeVectors(const Xtal& crystal, const TVector& r1, const TVector& r2);
// True when the angle between p1 and q1 in x1 and that between p2 and q2 in x2 differ by less
// than 0.01 rad; false when either angle is undefined.
bool PossibleOrientationRelationship(const Xtal& x1, const TVector& p1, const TVector& q1, const Xtal& x2,
                                     const TVector& p2, const TVector& q2);
// The relation of the state's orientation (VA1 with VA2 in A, VB1 with VB2 in B).
bool PossibleRelation(const TBuilderState& state);

}  // namespace qrvs::builder
