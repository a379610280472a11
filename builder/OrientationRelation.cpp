/*
 * Builds the matrix OR that ties crystal B to crystal A, from parallel planes and directions or
 * from an axis and angle, and converts vectors through it. Directions go through OR or its
 * inverse; plane indices also pass through the S matrices of both cells. Since those conversions
 * read OR, it must be built first, and RequireRelation refuses them while orDefined is false. The
 * reset functions redo stored results from kept input, and SetInterfaceToB must run before
 * SetInterfaceToA, which uses its IB.
 */
#include "builder/OrientationRelation.h"

#include <cmath>

#include "builder/CellGeometry.h"
#include "builder/TBuilderState.h"
#include "crystal/ZoneVectors.h"

namespace qrvs::builder {

namespace {

const TMatrix& TA(const TBuilderState& s) { return s.Slot(TCrystalId::A).T; }
const TMatrix& TB(const TBuilderState& s) { return s.Slot(TCrystalId::B).T; }
const TMatrix& SA(const TBuilderState& s) { return s.Slot(TCrystalId::A).S; }
const TMatrix& SB(const TBuilderState& s) { return s.Slot(TCrystalId::B).S; }

TVector Direction(const TVector& v) { return TVector(v.x, v.y, v.z, 0.0f); }

TMatrix Product(std::initializer_list<const TMatrix*> factors) {
  TMatrix result(1.0f);
  for (const TMatrix* m : factors) builder::MultiplyMatrix(result, *m, result);
  return result;
}

TMatrix Transposed(const TMatrix& m) {
  TMatrix t;
  TransposeMatrix(m, t);
  return t;
}

// The fourth row and column of the identity.
void Homogeneous(TMatrix& m) {
  for (int i = 0; i < 3; ++i) m.m[i][3] = m.m[3][i] = 0.0f;
  m.m[3][3] = 1.0f;
}

bool Refuse(const TBuilderState& state, const char* why) {
  state.PutMessage(why);
  return false;
}

bool RequireRelation(const TBuilderState& state) {
  if (state.orientation.orDefined) return true;
  return Refuse(state, "The orientation relation must be defined first");
}

TMatrix Rows(const TVector& r0, const TVector& r1, const TVector& r2) {
  // Only the upper 3 by 3 part is filled; a caller that inverts the result sets the corner element
  // itself, as SetORMatrixAxesAngle does.
  TMatrix m;
  const TVector* rows[3] = {&r0, &r1, &r2};
  for (int i = 0; i < 3; ++i) {
    m.m[i][0] = rows[i]->x, m.m[i][1] = rows[i]->y, m.m[i][2] = rows[i]->z;
  }
  return m;
}

}  // namespace

bool SetORMatrixAxisPlane(TBuilderState& state) {
  TOrientation& o = state.orientation;
  TMatrix ra, rb, rbInverse, tbInverse;
  if (!SetRMatrix(o.VA1, o.VA2, TA(state), ra) || !SetRMatrix(o.VB1, o.VB2, TB(state), rb))
    return Refuse(state, "A parallel direction is zero or parallel to its plane normal");
  if (!InvertMatrix(rb, rbInverse) || !InvertMatrix(TB(state), tbInverse))
    return Refuse(state, "The cell of crystal B has no volume");
  // Stored only after every inversion has succeeded, so a failure leaves RA, RB and OR as they
  // were.
  o.RA = ra;
  o.RB = rb;
  o.OR = Product({&TA(state), &ra, &rbInverse, &tbInverse});
  return true;
}

bool SetORMatrixAxesAngle(TBuilderState& state) {
  TOrientation& o = state.orientation;
  TVector n;
  builder::MultiplyMatrixVector(Transposed(TA(state)), Direction(o.rotAxis), n);
  if (!NormalizeVector(n)) return Refuse(state, "The rotation axis is zero");
  // Serves when the axis is along +z, where the perpendicular (n.y, -n.x, 0) used below shrinks to
  // zero.
  TVector u(0.0f, 1.0f, 0.0f, 0.0f);
  if (std::fabs(n.x) >= 1e-5f || std::fabs(n.y) >= 1e-5f || std::fabs(1.0f - n.z) >= 1e-5f) {
    // Perpendicular to n, since n.x * n.y - n.y * n.x = 0. For n = (1, 0, 0) it is (0, -1, 0).
    TVector candidate(n.y, -n.x, 0.0f, 0.0f);
    // An axis along -z has no such perpendicular; (0, 1, 0) serves as for +z.
    if (NormalizeVector(candidate)) u = candidate;
  }
  TVector v;
  builder::VectorCrossProduct(u, n, v);
  // The rows are three perpendicular unit vectors with the axis last, so in this frame the
  // rotation is one about z; f and its inverse in the product lead into the frame and back.
  TMatrix f = Rows(v, u, n);
  f.m[3][3] = 1.0f;
  TMatrix fInverse, tbInverse, z;
  if (!InvertMatrix(f, fInverse) || !InvertMatrix(TB(state), tbInverse))
    return Refuse(state, "The cell of crystal B has no volume");
  CreateZRotMatrix(z, o.rotAngle);
  o.OR = Product({&TA(state), &fInverse, &z, &f, &tbInverse});
  return true;
}

bool ResetORRelation(TBuilderState& state) {
  TOrientation& o = state.orientation;
  bool done = false;
  if (o.orRelation == TRelationKind::kPlanesAndDirections) {
    TVector va2, vb2;
    if (!builder::RecipToRlVector(Direction(o.PA1), va2, SA(state)) ||
        !builder::RecipToRlVector(Direction(o.PB1), vb2, SB(state)))
      return Refuse(state, "The cells of crystals A and B must have a volume");
    const TVector oldA = o.VA2, oldB = o.VB2;
    // SetORMatrixAxisPlane reads these from the state, so they are set before the call and put
    // back if it fails.
    o.VA2 = va2, o.VB2 = vb2;
    done = SetORMatrixAxisPlane(state);
    if (!done) o.VA2 = oldA, o.VB2 = oldB;
  } else {
    done = SetORMatrixAxesAngle(state);
  }
  if (done) o.orDefined = true;
  return done;
}

bool VecAToVecB(const TBuilderState& state, const TVector& vA, TVector& vB) {
  if (!RequireRelation(state)) return false;
  builder::MultiplyMatrixVector(Transposed(state.orientation.OR), vA, vB);
  return true;
}

bool VecBToVecA(const TBuilderState& state, const TVector& vB, TVector& vA) {
  if (!RequireRelation(state)) return false;
  TMatrix inverse;
  if (!InvertMatrix(state.orientation.OR, inverse)) return false;
  builder::MultiplyMatrixVector(Transposed(inverse), vB, vA);
  vA.w = 0.0f;
  return true;
}

bool RecVecAToRecVecB(const TBuilderState& state, const TVector& gA, TVector& gB) {
  if (!RequireRelation(state)) return false;
  TMatrix saInverse;
  if (!InvertMatrix(SA(state), saInverse)) return false;
  const TMatrix orT = Transposed(state.orientation.OR);
  // Read from the right: the inverse of SA makes a direction of A from the plane indices, OR
  // transposed carries it into B, and SB makes plane indices again.
  builder::MultiplyMatrixVector(Product({&SB(state), &orT, &saInverse}), gA, gB);
  return true;
}

bool RecVecBToRecVecA(const TBuilderState& state, const TVector& gB, TVector& gA) {
  if (!RequireRelation(state)) return false;
  TMatrix sbInverse, orInverse;
  if (!InvertMatrix(SB(state), sbInverse) || !InvertMatrix(state.orientation.OR, orInverse)) return false;
  const TMatrix orInverseT = Transposed(orInverse);
  builder::MultiplyMatrixVector(Product({&SA(state), &orInverseT, &sbInverse}), gB, gA);
  return true;
}

bool ResetZone(TBuilderState& state) {
  TOrientation& o = state.orientation;
  const bool enteredForA = o.wZone == TCrystalId::A;
  TVector converted;
  if (!(enteredForA ? VecAToVecB(state, o.origZone, converted)
                    : VecBToVecA(state, o.origZone, converted)))
    return false;
  // Only the converted zone goes through FracVecToIntVec; the typed one is stored unchanged.
  FracVecToIntVec(converted);
  (enteredForA ? o.zoneA : o.zoneAxis) = o.origZone;
  (enteredForA ? o.zoneAxis : o.zoneA) = converted;
  return true;
}

bool ResetInterface(TBuilderState& state) {
  TOrientation& o = state.orientation;
  if (o.wIF == TCrystalId::B) return true;  // a normal entered for B stays as entered
  TVector converted;
  if (!RecVecAToRecVecB(state, o.origIF, converted)) return false;
  o.interfaceNormalA = o.origIF;
  o.interfaceNormal = converted;
  return true;
}

bool RecipToCartVector(const TMatrix& T, const TVector& g, TVector& out) {
  TMatrix inverse;
  if (!InvertMatrix(T, inverse)) return false;
  // Plane indices use the inverse of T where a direction uses its transpose: with T diagonal 4, 4,
  // 4, the plane (1, 0, 0) gives (0.25, 0, 0).
  builder::MultiplyMatrixVector(inverse, Direction(g), out);
  return true;
}

bool SetInterfaceToB(TBuilderState& state) {
  TOrientation& o = state.orientation;
  TVector x, y, z;
  TMatrix toInterface;
  // zoneAxis and interfaceNormal are both in B's indices, so they fit B's cell matrix.
  if (!SetXtalToXSection(TB(state), o.zoneAxis, o.interfaceNormal, toInterface, x, y, &z))
    return Refuse(state, "The interface normal must not be zero or parallel to the zone axis");
  o.IX = x, o.IY = y, o.IZ = z;
  o.MB = Rows(x, y, z);
  o.IB = toInterface;
  return true;
}

bool SetInterfaceToA(TBuilderState& state) {
  TOrientation& o = state.orientation;
  TMatrix orInverse;
  if (!InvertMatrix(o.OR, orInverse)) return false;
  builder::MultiplyMatrix(o.IB, orInverse, o.IA);
  // Resets the fourth row and column so that IA carries no translation.
  Homogeneous(o.IA);
  return true;
}

}  // namespace qrvs::builder
