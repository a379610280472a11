/*
 * Checks the orientation relations between the matrix and its precipitates and turns them into the
 * matrices of the pattern view. Verification can take its crystals from the caller, while the
 * computation reads and writes the state's own record. It goes from a frame per relation to a
 * matrix linking precipitate and matrix indices, then to a viewing frame, and from both to a
 * transform per crystal. Results stay in local variables until the last step that can fail has
 * passed.
 */
#include "builder/MatrixPrecipitateStruct.h"

#include <cmath>
#include <string>

#include "builder/CellGeometry.h"
#include "builder/OrientationRelation.h"
#include "builder/OrientationTests.h"
#include "builder/TBuilderState.h"

namespace qrvs::builder {

namespace {

constexpr TCrystalId kPrecipitateIds[3] = {TCrystalId::B, TCrystalId::C, TCrystalId::D};
TVector AsDirection(const TVector& v) { return TVector(v.x, v.y, v.z, 0); }

bool IsZeroVector(const TVector& v) { return v.x == 0 && v.y == 0 && v.z == 0; }

// The direction of the normal of plane hkl in the crystal's real lattice, for the metric tests;
// false for the zero plane, which has no normal.
bool PlaneNormal(const TVector& hkl, const TMatrix& S, TVector& normal) {
  return !IsZeroVector(hkl) && RecipToRlVector(AsDirection(hkl), normal, S);
}

// Leaves a purely linear 3×3 part, so that inverting and transposing cannot bring offsets into the
// result.
void ResetFourthRowAndColumn(TMatrix& m) {
  for (int i = 0; i < 3; ++i) m.m[i][3] = m.m[3][i] = 0;
  m.m[3][3] = 1;
}

// The frame of one relation: direction and plane normal of the crystal with T and S.
bool RelationFrame(const TVector& uvw, const TVector& hkl, const TMatrix& T, const TMatrix& S,
                   TMatrix& R) {
  TVector normal;
  return RecipToRlVector(AsDirection(hkl), normal, S) && SetRMatrix(AsDirection(uvw), normal, T, R);
}

// (M⁻¹)ᵀ, or false when M is singular.
bool InverseTransposedOf(const TMatrix& m, TMatrix& out) {
  TMatrix inverse;
  if (!InvertMatrix(m, inverse)) return false;
  TransposeMatrix(inverse, out);
  return true;
}

}  // namespace

bool VerifyMatrixPrecipitateRelationShips(const TBuilderState& state,
                                          const MatrixPrecipitateStruct& record) {
  return VerifyMatrixPrecipitateRelationShips(
      state,
      {&state.Slot(TCrystalId::A), &state.Slot(TCrystalId::B), &state.Slot(TCrystalId::C),
       &state.Slot(TCrystalId::D)},
      record);
}

// Here state serves for messages alone. Relations of undefined precipitates are not looked at, so
// their entries cannot make the check fail.
bool VerifyMatrixPrecipitateRelationShips(const TBuilderState& state, const TPatternCrystals& crystals,
                                          const MatrixPrecipitateStruct& r) {
  const TCrystalSlot& matrix = *crystals[0];
  for (int k = 0; k < 3; ++k) {
    const TCrystalSlot& p = *crystals[static_cast<std::size_t>(k) + 1];
    if (!p.xtal.defined) continue;
    TVector matrixNormal, precipitateNormal;
    if (!PlaneNormal(r.matrixHKL[k], matrix.S, matrixNormal) ||
        !PlaneNormal(r.precipitateHKL[k], p.S, precipitateNormal) ||
        !PossibleOrientationRelationship(matrix.xtal, AsDirection(r.matrixUVW[k]), matrixNormal, p.xtal,
                                         AsDirection(r.precipitateUVW[k]), precipitateNormal)) {
      state.PutMessage("The orientation relationship between matrix and precipitate " +
                       std::to_string(k + 1) + " is not possible");
      return false;
    }
  }
  // A zero zone axis or y-normal would pass the zone law but leaves the viewing frame undefined.
  if (IsZeroVector(r.zoneAxis) || IsZeroVector(r.yNormal) || !IsPerpendicular(r.zoneAxis, r.yNormal)) {
    state.PutMessage("The zone axis and the y-normal must be perpendicular");
    return false;
  }
  return true;
}

bool SetMatrixPrecipitateRotationMatrices(TBuilderState& state) {
  MatrixPrecipitateStruct& r = state.matrixPrecipitate;
  const TCrystalSlot& a = state.Slot(TCrystalId::A);
  // Everything is made first and stored only when all of it could be made.
  std::array<TMatrix, 4> rotation = r.rotation;
  std::array<TMatrix, 3> orientation = r.orientation;
  // The one stored frame of the matrix is that of relation 0, even if precipitate 1 is undefined;
  // the loop makes its own matrix frame for each relation it handles.
  if (a.xtal.defined && !RelationFrame(r.matrixUVW[0], r.matrixHKL[0], a.T, a.S, rotation[0]))
    return false;
  for (int k = 0; k < 3; ++k) {
    const TCrystalSlot& p = state.Slot(kPrecipitateIds[k]);
    if (!p.xtal.defined) continue;
    TMatrix matrixFrame, precipitateFrame, inverseFrame, inverseT, product;
    if (!RelationFrame(r.matrixUVW[k], r.matrixHKL[k], a.T, a.S, matrixFrame) ||
        !RelationFrame(r.precipitateUVW[k], r.precipitateHKL[k], p.T, p.S, precipitateFrame) ||
        !InvertMatrix(precipitateFrame, inverseFrame) || !InvertMatrix(p.T, inverseT))
      return false;
    rotation[static_cast<std::size_t>(k) + 1] = precipitateFrame;
    // Or = T_A·(R·(R_X⁻¹·T_X⁻¹)), R the matrix's frame of this relation.
    TMatrix inner, middle;
    // Read from the right, a precipitate normal goes to Cartesian, into the frame both crystals
    // share, to the matrix's Cartesian axes and to matrix indices. With cubic cells of 4 Å
    // (matrix) and 2 Å and equal frames, Or has 4 · 0.5 = 2 on the diagonal: (001) of the
    // precipitate matches (002) of the matrix.
    builder::MultiplyMatrix(inverseFrame, inverseT, inner);
    builder::MultiplyMatrix(matrixFrame, inner, middle);
    builder::MultiplyMatrix(a.T, middle, product);
    orientation[static_cast<std::size_t>(k)] = product;
  }

  // The viewing frame: y along the y-normal, z along the zone axis, x = y × z.
  TVector y, z, x, y2;
  TMatrix tt;
  TransposeMatrix(a.T, tt);
  if (!RecipToCartVector(a.T, AsDirection(r.yNormal), y) || !NormalizeVector(y)) return false;
  // With cell vectors as rows, the transpose of T takes a fractional direction, as a column, to
  // Cartesian.
  builder::MultiplyMatrixVector(tt, AsDirection(r.zoneAxis), z);
  if (!NormalizeVector(z)) return false;
  builder::VectorCrossProduct(y, z, x);
  if (!NormalizeVector(x)) return false;
  // The perpendicularity check has a tolerance, so y is made again from z and x: the zone axis
  // keeps its direction and the y-normal gives way. Both factors are unit vectors at right angles,
  // hence no further normalizing.
  builder::VectorCrossProduct(z, x, y2);
  TMatrix V(1.0f);
  const TVector* rows[3] = {&x, &y2, &z};
  for (int i = 0; i < 3; ++i) {
    V.m[i][0] = rows[i]->x, V.m[i][1] = rows[i]->y, V.m[i][2] = rows[i]->z;
  }
  TMatrix inverseTA, MA, transfA;
  if (!InvertMatrix(a.T, inverseTA)) return false;
  // MA takes plane normals of the matrix to the viewing frame; its inverse transposed does the
  // same for directions and equals V·T_Aᵀ, V being a rotation. For a 4 Å cubic cell viewed along
  // [001] with (010) up, V is the identity, MA has 0.25 on the diagonal and the transform 4, so
  // [100] becomes 4 Å along x.
  builder::MultiplyMatrix(V, inverseTA, MA);
  ResetFourthRowAndColumn(MA);
  if (!InverseTransposedOf(MA, transfA)) return false;
  std::array<TMatrix, 4> transf = r.transfMatrix;
  transf[0] = transfA;
  for (int k = 0; k < 3; ++k) {
    if (!state.Slot(kPrecipitateIds[k]).xtal.defined) continue;
    TMatrix MX;
    builder::MultiplyMatrix(MA, orientation[static_cast<std::size_t>(k)], MX);
    ResetFourthRowAndColumn(MX);
    if (!InverseTransposedOf(MX, transf[static_cast<std::size_t>(k) + 1])) return false;
  }

  r.rotation = rotation;
  r.orientation = orientation;
  r.viewFrame = V;
  r.transfMatrix = transf;
  // These transforms carry no in-plane turn; TMatrixPrecipitateEdit::Take multiplies it in
  // afterwards.
  state.Slot(TCrystalId::A).xtal.transform = transf[0];
  for (int k = 0; k < 3; ++k)
    if (state.Slot(kPrecipitateIds[k]).xtal.defined)
      state.Slot(kPrecipitateIds[k]).xtal.transform = transf[static_cast<std::size_t>(k) + 1];
  return true;
}

}  // namespace qrvs::builder
