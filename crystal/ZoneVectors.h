#pragma once
// The reciprocal vectors of a zone and the cross-section frame along it, for both programs. A
// zone [u v w] is a real direction (fractional indices); its reciprocal vectors g = (h k l) obey
// the zone law hu + kv + lw = 0 and are measured in the crystal's reciprocal metric. A cell
// matrix T has the Cartesian cell vectors a, b, c [Å] as its rows: a direction's Cartesian form is
// Tᵀ·[u v w], a plane normal's T⁻¹·(h k l).

#include <vector>

#include "crystal/TReciprocalCell.h"
#include "numeric/TMatrix.h"
#include "numeric/TVector.h"

// The free indices of the zone search run over -kZoneIndexLimit .. kZoneIndexLimit.
constexpr int kZoneIndexLimit = 10;

// The small solutions of the zone law, sorted by |g|² ascending (the zero vector first): the
// zone's components truncated toward zero, two indices free over -10..10 and the third solved,
// taken only when its single-precision quotient is whole (never -0). keys, when given, receives
// each vector's |g|² [1/Å²].
std::vector<TVector> SortedZoneVectors(const TReciprocalCell& r, const TVector& zone,
                                       std::vector<float>* keys = nullptr);
// Sorts both arrays together by ascending key with a Shell sort (gap count/2, halved each pass);
// equal keys are never exchanged, so ties keep the order the passes leave them in.
void SortZoneVectors(std::vector<TVector>& vectors, std::vector<float>& keys);

// The shortest non-zero reciprocal vector of the zone (w = 0); [1 0 0], [0 0 1] and [0 1 0] give
// (0 0 1), (0 1 0) and (1 0 0) at once. False, g untouched, when only (0 0 0) obeys the law within
// the range (as for [1 20 401]).
bool FindShortestGVector(const TReciprocalCell& r, const TVector& zone, TVector& g);

// The frame that shows a plane edge-on down a zone: z the unit zone direction, x = unit(n × z)
// with n the plane normal g in Cartesian form (the plane's trace), y = z × x; toSection = R·T⁻¹
// with R the rows x, y, z, and the fourth row and column of the identity. toSection takes a
// plane normal (h k l) into the frame, its transposed inverse R·Tᵀ a fractional position. False,
// outputs untouched, when T is singular, the zone or g is zero, or g is parallel to the zone.
bool SetXtalToXSection(const TMatrix& T, const TVector& zone, const TVector& g, TMatrix& toSection,
                       TVector& xAxis, TVector& yAxis, TVector* zAxis = nullptr);
