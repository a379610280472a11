#pragma once
// The orientation relation of crystals A and B (TBuilderState::orientation) and the frames in
// which an interface or one crystal is viewed edge-on. OR maps directions: a direction x_A of A
// (fractional) is the direction ORᵀ·x_A of B. The interface frame has z along the zone axis, y
// along the interface normal and x along the interface's trace; IB and IA take interface-frame
// coordinates (row vector times matrix) to fractional coordinates of B and of A.
//
// Every operation here uses the cell matrices and metrics of slots A and B. A degenerate
// definition (a zero direction or axis, a direction parallel to its plane normal, an interface
// normal parallel to the zone) is refused: false, after a message, with the previous matrices and
// frames kept.

#include "numeric/TMatrix.h"
#include "numeric/TVector.h"

namespace qrvs::builder {

class TBuilderState;

// OR from the stored definition (by planes and directions: VA2, VB2 from PA1, PB1 first; by axis
// and angle: rotAxis and rotAngle); sets orDefined on success.
bool ResetORRelation(TBuilderState& state);
// OR = TA·RA·RB⁻¹·TB⁻¹ from VA1, VA2, VB1, VB2 as they stand; also sets RA and RB.
bool SetORMatrixAxisPlane(TBuilderState& state);
// OR = TA·F⁻¹·Z·F·TB⁻¹: F turns A's Cartesian frame so that the axis becomes z, Z turns about z
// by rotAngle degrees.
bool SetORMatrixAxesAngle(TBuilderState& state);

// Directions and plane normals between the crystals. Before a relation is defined: "The
// orientation relation must be defined first", output untouched, false.
bool VecAToVecB(const TBuilderState& state, const TVector& vA, TVector& vB);
bool VecBToVecA(const TBuilderState& state, const TVector& vB, TVector& vA);
bool RecVecAToRecVecB(const TBuilderState& state, const TVector& gA, TVector& gB);
bool RecVecBToRecVecA(const TBuilderState& state, const TVector& gB, TVector& gA);

// The other crystal's zone (reduced to whole numbers) and interface normal from what was entered.
bool ResetZone(TBuilderState& state);
bool ResetInterface(TBuilderState& state);

// Cartesian form [1/Å] of a plane normal g of the crystal with cell matrix T: T⁻¹·g.
bool RecipToCartVector(const TMatrix& T, const TVector& g, TVector& out);

// IX, IY, IZ, MB and IB from the interface normal and the zone axis of B: the cross-section frame
// of crystal/ZoneVectors.h.
bool SetInterfaceToB(TBuilderState& state);
// IA = IB·OR⁻¹ (call SetInterfaceToB first).
bool SetInterfaceToA(TBuilderState& state);

}  // namespace qrvs::builder
