/*
 * Judges whether two pairs of lattice vectors, one pair in each crystal, enclose the same angle.
 * PossibleRelation takes cells and vectors from the state, and the comparison then measures each
 * pair in its own cell. The state is only read.
 */
#include "builder/OrientationTests.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "builder/TBuilderState.h"
#include "builder/Xtal.h"

namespace qrvs::builder {

namespace {

constexpr float kPerpendicular = 0.0001f;
constexpr float kSameAngle = 0.01f;  // [rad]

}  // namespace

bool IsPerpendicular(const TVector& p, const TVector& q) {
  // The raw product is tested, so the tolerance loosens as the vectors get shorter; a zero vector
  // passes against any finite one.
  const float s = p.x * q.x + p.y * q.y + p.z * q.z;
  return std::fabs(s) < kPerpendicular;
}

float AngleBetweenLatticeVectors(const Xtal& crystal, const TVector& r1, const TVector& r2) {
  const float a = crystal.a, b = crystal.b, c = crystal.c;
  // The cosines in double precision, their products kept in single.
  const float bcCosAlpha = static_cast<float>(b * c * std::cos(static_cast<double>(crystal.alpha)));
  const float acCosBeta = static_cast<float>(a * c * std::cos(static_cast<double>(crystal.beta)));
  const float abCosGamma = static_cast<float>(a * b * std::cos(static_cast<double>(crystal.gamma)));
  // Product through the cell's metric, with no Cartesian step. In a cubic cell with a = 2, (1 0 0)
  // and (1 1 0) give 4; divided by 2 · 2.83 that is 0.707, or 0.785 rad.
  auto dot = [&](const TVector& p, const TVector& q) {
    return a * a * p.x * q.x + b * b * p.y * q.y + c * c * p.z * q.z + bcCosAlpha * (p.y * q.z + p.z * q.y) +
           acCosBeta * (p.x * q.z + p.z * q.x) + abCosGamma * (p.x * q.y + p.y * q.x);
  };
  const float l1 = std::sqrt(dot(r1, r1)), l2 = std::sqrt(dot(r2, r2));
  // Written as a negation so that a NaN length is caught along with zero, before the division.
  if (!(l1 > 0) || !(l2 > 0)) return std::numeric_limits<float>::quiet_NaN();
  return std::acos(std::clamp(dot(r1, r2) / (l1 * l2), -1.0f, 1.0f));
}

bool PossibleOrientationRelationship(const Xtal& x1, const TVector& p1, const TVector& q1, const Xtal& x2,
                                     const TVector& p2, const TVector& q2) {
  // Angles run from 0 to π, so reversing one vector in only one crystal changes the answer.
  const float t1 = AngleBetweenLatticeVectors(x1, p1, q1), t2 = AngleBetweenLatticeVectors(x2, p2, q2);
  // NaN fails the comparison.
  return std::fabs(t2 - t1) < kSameAngle;
}

bool PossibleRelation(const TBuilderState& state) {
  const TOrientation& o = state.orientation;
  return PossibleOrientationRelationship(state.Slot(TCrystalId::A).xtal, o.VA1, o.VA2, state.Slot(TCrystalId::B).xtal,
                                         o.VB1, o.VB2);
}

}  // namespace qrvs::builder
