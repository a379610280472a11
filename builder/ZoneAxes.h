#pragma once
// Zone axes of the crystal view: a plane normal (h k l) as the real direction normal to it, a
// direction reduced to the nearest simple integer zone, the zone the view looks along, and its
// label.

#include <optional>
#include <string>

#include "builder/Xtal.h"
#include "numeric/TMatrix.h"
#include "numeric/TVector.h"
#include "platform/Geometry.h"

namespace qrvs::builder {

class TBuilderState;

// The real direction normal to the plane (h k l) of the crystal (a slot's matrices taken into the
// view first), scaled so that its smallest nonzero component is ±1. (0 0 0) stays (0 0 0).
TVector CalculateRealZoneFromReciprocal(TBuilderState& state, const Xtal& crystal, const TVector& g);
// The nearest simple integer zone: components below 0.001 dropped, scaled by the divisor rule of
// the reciprocal-lattice zones, then rounded half away from zero.
void SetNearestZone(float& u, float& v, float& w);
// The lattice direction pointing at the viewer for the screen matrix m (without offsets):
// the third row of (mᵀ)⁻¹, reduced with SetNearestZone. (0 0 0) for a singular m.
TVector ViewZone(const TMatrix& m);
// "[UVW]: u v w" of the truncated values, a lone nonzero index taken to its sign; nothing when an
// index lies beyond ±1999.
std::optional<std::string> ZoneLabel(float u, float v, float w);
// The area of the axis outline near the top left of the xRes × yRes picture (top-down pixels):
// centred at (xRes/8, yRes/8), its half sides 10 pixels more than half the screen matrix m's
// extents (Σ|m[0][j]|, Σ|m[1][j]|, j < 3) times the outline scale. The scale is kept between
// calls; with `rescale` it is taken anew so that the larger extent is a tenth of the shorter
// canvas side.
platform::Rect AxisOutlineArea(const TMatrix& m, bool rescale, float& scale, std::int32_t xRes, std::int32_t yRes);

}  // namespace qrvs::builder
