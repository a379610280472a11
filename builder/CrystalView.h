#pragma once
// The geometry of the rotated-crystal view: the display rotation turned about screen axes, the
// screen matrix with the block centred on the drawing area, the magnification fitted to it, the
// view along a zone, and the screen atoms of an nx x ny x nz block sorted far to near.

#include <cstdint>

#include "builder/TBuilderState.h"
#include "builder/Xtal.h"
#include "crystal/CrystalViewTypes.h"
#include "numeric/TMatrix.h"
#include "numeric/TVector.h"

namespace qrvs::builder {

// D := D·R(axis, angle) (RotationMatrix: for row vectors a positive angle about z turns the
// picture counter-clockwise).
void SetDisRotMatrix(TMatrix& d, TypeRotAxis axis, float radians);
// The same on the view's display rotation; remembers the axis.
void SetDisRotMatrix(TBuilderState& state, TypeRotAxis axis, float radians);

// xyzToScreen := (T·D)ᵀ, copied to the crystal's transform, then the offsets that put the block's
// centre on the centre of the drawing area at depth 0 (truncated toward zero) in its column 3.
void RebuildScreenMatrix(TBuilderState& state, Xtal& crystal);
// The magnification at which the projected block takes half the shorter side of the area.
void FitMagnification(TBuilderState& state, const Xtal& crystal);
// D := the rotation that brings the real-space zone [u v w] toward the viewer (+Z); the cell
// matrices of a slot's crystal are taken first. A zone along −z is seen from behind (θ = π); the
// zero zone leaves D the identity.
void OrientAlongZone(TBuilderState& state, Xtal& crystal, const TVector& zone);

// Appends the screen atom of atom m at block position (u, v, w), unless the crystal's plane cut
// removes it; d is the perspective distance and s the magnification [pixels, pixels per Å].
// False, nothing appended, when the screen atoms fill twice the atom capacity.
bool AddViewAtom(TBuilderState& state, float u, float v, float w, float d, float s, std::int32_t m,
                 const Xtal& crystal);
// Rebuilds the screen atoms of the crystal's block, faces closed, sorted far to near. At the
// capacity TooManyAtoms is called once and false returned with the atoms that fitted (sorted).
bool EnumerateBlock(TBuilderState& state, const Xtal& crystal);
// Stable sort of the first n screen atoms by depth, far to near: equal depths keep their order.
void SortScreenAtoms(TBuilderState& state, std::int32_t n);

}  // namespace qrvs::builder
