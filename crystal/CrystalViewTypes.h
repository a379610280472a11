#pragma once
// Small types of the crystal views: the axis of a display rotation and a face of the displayed
// block of cells.

#include "numeric/TMatrix.h"
#include "numeric/TVector.h"

enum class TypeRotAxis { kXAxis = 0, kYAxis = 1, kZAxis = 2 };

// One face of the displayed block. The corners are first fractional block coordinates, then
// screen coordinates with x offset by the view rectangle's left and y by its top (minus); the
// centre stays fractional.
struct UCellFace {
  float center[3];
  float corners[4][3];
  TVector normal;  // (corner1 - corner0) × (corner2 - corner1) of the screen corners
};

// The rotation by `angle` [rad] about the axis, in single precision, with rows
// x: (1, 0, 0), (0, c, s), (0, -s, c); y: (c, 0, -s), (0, 1, 0), (s, 0, c);
// z: (c, s, 0), (-s, c, 0), (0, 0, 1). Another axis value gives the identity.
TMatrix RotationMatrix(TypeRotAxis axis, float angle);
// m := m · RotationMatrix(axis, angle).
void SetDisplayRotationMatrix(TMatrix& m, TypeRotAxis axis, float angle);
