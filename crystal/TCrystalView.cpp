// The crystal's views: orientation along a zone axis, fitting and centring in the view, the
// screen atoms of a block of cells, the faces of the block, and the user's rotation, pan and
// magnification.

#include "crystal/TCrystal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>
#include <numbers>
#include <string>

#include "app/TObjectInfo.h"
#include "app/UserMessages.h"
#include "crystal/ElementData.h"
#include "numeric/Rounding.h"
#include "platform/NumberText.h"

namespace {

// Rounds half away from zero into 16 bits, saturating; not-a-number gives 0. Screen positions of
// absurd cells must not overflow the conversion.
std::int16_t NearestInt16(double x) {
  if (!(x == x)) return 0;
  x = std::clamp(x, -32768.0, 32767.0);
  return static_cast<std::int16_t>(numeric::near(static_cast<float>(x)));
}

// Half-size of an object rectangle, saturating at the 32-bit window coordinates.
std::int32_t TruncateToInt32(double x) {
  if (!(x == x)) return 0;
  return static_cast<std::int32_t>(std::clamp(x, -1.0e9, 1.0e9));
}

// Row i of the 3x3 block of m times (x, y, z).
float ViewRow(const TMatrix& m, int i, float x, float y, float z) {
  return m.m[i][0] * x + m.m[i][1] * y + m.m[i][2] * z;
}

// The number of block coordinates of p that lie on the lower face (|value| < tolerance).
int LowerFaceCount(const TAtom& a, float tolerance) {
  return (std::fabs(a.x) < tolerance) + (std::fabs(a.y) < tolerance) +
         (std::fabs(a.z) < tolerance);
}

}  // namespace

// The view matrix is a transpose, so it is the transpose of this matrix that acts on a position: a
// positive angle about z turns the picture counterclockwise, and at 90 degrees (1, 0, 0) goes to
// (0, 1, 0).
TMatrix RotationMatrix(TypeRotAxis axis, float angle) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  TMatrix r(1.0f);
  switch (axis) {
    case TypeRotAxis::kXAxis:
      r.m[1][1] = c, r.m[1][2] = s, r.m[2][1] = -s, r.m[2][2] = c;
      break;
    case TypeRotAxis::kYAxis:
      r.m[0][0] = c, r.m[0][2] = -s, r.m[2][0] = s, r.m[2][2] = c;
      break;
    case TypeRotAxis::kZAxis:
      r.m[0][0] = c, r.m[0][1] = s, r.m[1][0] = -s, r.m[1][1] = c;
      break;
  }
  return r;
}

// Multiplied on the right: after the transposition the new rotation acts last, which makes it a
// turn about the axes of the screen and not of the crystal.
void SetDisplayRotationMatrix(TMatrix& m, TypeRotAxis axis, float angle) {
  m = m * RotationMatrix(axis, angle);
}

// ---------------------------------------------------------------------------------------------
// Orientation, scale and position

void TCrystal::SetDisRotMatrix(TypeRotAxis axis, float angle) {
  SetDisplayRotationMatrix(mDisplayRotation, axis, angle);
}

// Finds the rotation that points the zone out of the screen, along +z. The zone is taken to
// unrotated view axes, phi turns it about z until it lies over +x, and theta tips it about y onto
// +z. A direction along +y gives -90 degrees for both. A user's rotation is lost, since the work
// starts from the identity.
void TCrystal::SetTransformationMatrix(const TVector& zone) {
  const float pi = std::numbers::pi_v<float>;
  mDisplayRotation = TMatrix(1.0f);
  TransposeMatrix(mTMatrix * mDisplayRotation, mViewMatrix);

  const float wx = ViewRow(mViewMatrix, 0, zone.x, zone.y, zone.z);
  const float wy = ViewRow(mViewMatrix, 1, zone.x, zone.y, zone.z);
  const float wz = ViewRow(mViewMatrix, 2, zone.x, zone.y, zone.z);
  const float length = std::sqrt(wx * wx + wy * wy + wz * wz);
  const float rho2 = wx * wx + wy * wy;
  const float rho = rho2 > 0 ? std::sqrt(rho2) : 0.0f;
  float phi = 0.0f;
  float theta = 0.0f;
  // A zone of (0, 0, 0) fails both tests, so it is not divided by its zero length and adds no
  // rotation.
  if (wx != 0 || wy != 0) {
    theta = -std::acos(std::clamp(wz / length, -1.0f, 1.0f));
    if (wx != 0 && wy != 0)
      phi = wy > 0 ? -std::acos(std::clamp(wx / rho, -1.0f, 1.0f))
                   : std::acos(std::clamp(wx / rho, -1.0f, 1.0f));
    else if (wx != 0)
      phi = wx > 0 ? 0.0f : -pi;
    else
      phi = wy > 0 ? -pi / 2 : pi / 2;
  } else if (wz < 0) {
    // A zone along -z is turned over, so that it too points out of the screen.
    theta = -pi;
  }
  SetDisRotMatrix(TypeRotAxis::kZAxis, phi);
  SetDisRotMatrix(TypeRotAxis::kYAxis, theta);

  // Turn in the screen plane; the rule brings a onto +x only when its projection lies on or
  // below the x axis.
  TransposeMatrix(mTMatrix * mDisplayRotation, mViewMatrix);
  const float c = mViewMatrix.m[0][0];
  const float d = mViewMatrix.m[1][0];
  const float e2 = c * c + d * d;
  const float e = e2 > 0 ? std::sqrt(e2) : 0.0f;
  float psi = 0.0f;
  if (c != 0 && d != 0)
    psi = std::acos(std::clamp(c / e, -1.0f, 1.0f));
  else if (c != 0)
    psi = c > 0 ? 0.0f : pi;
  else if (d != 0)
    psi = d > 0 ? pi / 2 : -pi / 2;
  SetDisRotMatrix(TypeRotAxis::kZAxis, psi);
  TransposeMatrix(mTMatrix * mDisplayRotation, mViewMatrix);
  // Last, because the fit needs the finished orientation; through SetCenter it also writes the
  // pixel offsets into the fourth column, which the transpositions do not supply.
  SetScale();
}

void TCrystal::SetViewingDirection(const TVector& zone) {
  mZoneAxis = zone;
  SetTransformationMatrix(zone);
  CreateUnitCellViewAtoms();
  mViewMode = 0;
}

// A new fraction orients the view afresh, which drops the user's rotation. The screen atoms keep
// their old pixels until UpdateViewAtoms or a refill projects them again.
void TCrystal::SetPercentWindowSize(float fraction) {
  if (fraction == mPercentWindowSize) return;
  mPercentWindowSize = fraction;
  SetTransformationMatrix(mZoneAxis);
}

// The sums of the absolute edge projections are the full width and height of the block on the
// screen.
void TCrystal::SetScale() {
  const auto& v = mViewMatrix.m;
  const double x = std::fabs(mCellsU * v[0][0]) +
                   static_cast<double>(std::fabs(mCellsV * v[0][1])) + std::fabs(mCellsW * v[0][2]);
  const double y = std::fabs(mCellsU * v[1][0]) +
                   static_cast<double>(std::fabs(mCellsV * v[1][1])) + std::fabs(mCellsW * v[1][2]);
  // The larger of the two is fitted to both sides of the view. With a view of 512 x 400, a
  // fraction of 0.8 and an extent of 16, the fit is min(25.6, 20) = 20 pixels per unit; a
  // magnification of 2 makes it 40, so mAngstromPerPixel becomes 0.025.
  const double extent = std::max(x, y);
  const float p = mPercentWindowSize;
  float fit = 0;
  if (extent > 0)
    fit = static_cast<float>(std::min(mViewWidth * p / extent, p * mViewHeight / extent));
  // An empty view or block keeps the scale it had (a first scale of 1 Å per pixel).
  if (fit > 0 && mMagnification > 0 && std::isfinite(fit))
    mAngstromPerPixel = 1.0f / (fit * mMagnification);
  else if (!(mAngstromPerPixel > 0))
    mAngstromPerPixel = 1.0f;
  SetCenter();
}

// Puts the middle of the block, half the sum of its edges, at the middle of the view plus the
// user's pan. With a width of 512, no pan and a projected middle 100 pixels from the origin, h is
// 156.
void TCrystal::SetCenter() {
  const auto& v = mViewMatrix.m;
  const float k = 1.0f / mAngstromPerPixel;
  auto half = [&](int row) {
    return (mCellsU * v[row][0] + mCellsV * v[row][1] + mCellsW * v[row][2]) * 0.5f * k;
  };
  const std::int16_t h = NearestInt16(mViewWidth / 2 - half(0) + mPanX);
  const std::int16_t vv = NearestInt16(mViewHeight / 2 - half(1) + mPanY);
  // The middle of the block gets depth 0, the plane that perspective leaves at its size.
  const std::int16_t d = NearestInt16(-half(2));
  mViewMatrix.m[0][3] = h;
  mViewMatrix.m[1][3] = vv;
  mViewMatrix.m[2][3] = d;
  mCenterH = h;
  mCenterV = vv;
}

void TCrystal::SetMagnification(float m) {
  mMagnification = m;
  SetScale();
  UpdateViewAtoms();
}

void TCrystal::ChangeMagnification(float factor) {
  if (!(factor > 0) || !std::isfinite(factor)) return;
  // Scale and magnification move together, so that a later SetScale with the same fit arrives at
  // the same scale: a factor of 2 takes 0.05 to 0.025 and the magnification from 1 to 2.
  mAngstromPerPixel /= factor;
  mMagnification *= factor;
  SetCenter();
  UpdateViewAtoms();
}

// dv counts down the window while the offsets count up the screen, hence the minus signs. mPanX
// and mPanY must change too, or the next SetCenter would undo the move.
void TCrystal::Shift(int dh, int dv) {
  mCenterH = static_cast<std::int16_t>(mCenterH + dh);
  mCenterV = static_cast<std::int16_t>(mCenterV - dv);
  mPanX += dh;
  mPanY -= dv;
  mViewMatrix.m[0][3] += dh;
  mViewMatrix.m[1][3] -= dv;
  UpdateViewAtoms();
  TObject::Shift(dh, dv);
}

void TCrystal::GetDisplayDimensions(float& x, float& y, float& z) const {
  if (mViewMode == 1) {
    x = mXSectionWidth;
    y = mXSectionHeight;
    z = mXSectionThickness;
    return;
  }
  x = mCellsU * mA;
  y = mCellsV * mB;
  z = mCellsW * mC;
}

platform::Point TCrystal::VectorToPoint(const TVector& p) const {
  const float k = 1.0f / mAngstromPerPixel;
  const auto& v = mViewMatrix.m;
  return {mViewRect.left + NearestInt16(ViewRow(mViewMatrix, 0, p.x, p.y, p.z) * k + v[0][3]),
          mViewRect.top + mViewHeight -
              NearestInt16(ViewRow(mViewMatrix, 1, p.x, p.y, p.z) * k + v[1][3])};
}

void TCrystal::SetFieldOfViewAxes(const TVector& zone, const TMatrix& m, const TVector& shift) {
  const float u = zone.x, v = zone.y, w = zone.z;
  // The length of the zone vector in a cell that may be skew. With a = 3, b = 4 and a right angle
  // between them, zone [1,1,0] gives 5. The stored cosines have to be up to date.
  mXSectionThickness =
      std::sqrt(mA * mA * u * u + mB * mB * v * v + mC * mC * w * w +
                2 * u * v * mA * mB * mCosGamma + 2 * u * w * mA * mC * mCosBeta +
                2 * v * w * mB * mC * mCosAlpha);
  TMatrix mt;
  TransposeMatrix(m, mt);
  float low[3] = {1000, 1000, 1000};
  float high[3] = {-1000, -1000, -1000};
  for (const float x : {0.0f, mXSectionWidth})
    for (const float y : {-mXSectionHeight / 2, mXSectionHeight / 2})
      for (const float z : {0.0f, mXSectionThickness})
        for (int i = 0; i < 3; ++i) {
          const float q = ViewRow(mt, i, x - shift.x, y - shift.y, z);
          low[i] = std::min(low[i], q);
          high[i] = std::max(high[i], q);
        }
  for (int i = 0; i < 3; ++i) {
    // Widened by one before truncation, so the range encloses the box for either sign: a lower
    // -0.3 gives -1, a lower 0.2 gives 0 and an upper 2.4 gives 3.
    mXSectionCellRange[i] = std::trunc(low[i] - 1);
    mXSectionCellRange[i + 3] = std::trunc(high[i] + 1);
  }
}

// ---------------------------------------------------------------------------------------------
// Screen atoms

std::size_t TCrystal::CellAtomCount() const {
  if (mNumCellAtoms <= 0) return 0;
  return std::min(static_cast<std::size_t>(mNumCellAtoms), mGeneratedAtoms.size());
}

// Counts the extra slots for images on the opposite faces: 1 for an atom on a face, 3 on an edge,
// 7 at a corner. The tolerance is wider than the one in FillCellView, so the count errs towards
// too many slots.
std::int32_t TCrystal::CalculateNumFaceAtoms() const {
  const std::size_t n = std::min(static_cast<std::size_t>(std::max(mNumAtoms, 0)),
                                 mGeneratedAtoms.size());
  std::int64_t total = static_cast<std::int64_t>(n);
  for (std::size_t i = 0; i < n; ++i)
    total += (1 << LowerFaceCount(mGeneratedAtoms[i], 0.001f)) - 1;
  return static_cast<std::int32_t>(total - mNumCellAtoms);
}

// The checks and the allocation come before the first change, so a refused view leaves the old
// block and its atoms in place. After success the slots still have to be filled, for instance by
// CreateUnitCellViewAtoms.
bool TCrystal::CreateView(short nu, short nv, short nw) {
  const std::int32_t faceAtoms = CalculateNumFaceAtoms();
  // In 64 bits, as 32767 cubed is about 3.5e13. The product alone is no test of the range: -2 x -3
  // x 1 is 6, so each count is checked too.
  const std::int64_t cells = std::int64_t{nu} * nv * nw;
  if (nu < 1 || nv < 1 || nw < 1 || cells > kMaxViewCells) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "A view of %d x %d x %d cells cannot be shown: it takes 1 to %lld cells", nu, nv,
                  nw, static_cast<long long>(kMaxViewCells));
    PutMessage(text);
    return false;
  }
  const std::int64_t n = cells * (std::int64_t{mNumAtoms} + faceAtoms);
  if (n > kMaxScreenAtoms) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "A view of %lld cells of %d atoms would hold %lld atoms, more than %lld",
                  static_cast<long long>(cells), mNumAtoms, static_cast<long long>(n),
                  static_cast<long long>(kMaxScreenAtoms));
    PutMessage(text);
    return false;
  }
  std::vector<SAtom> atoms;
  try {
    atoms.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  } catch (const std::bad_alloc&) {
    PutMessage("Assertion Failure in TCrystal. We ran out of memory");
    return false;
  }
  mNumFaceAtoms = faceAtoms;
  mScreenAtoms.swap(atoms);
  mNumScreenAtoms = 0;
  mCellsU = nu;
  mCellsV = nv;
  mCellsW = nw;
  return true;
}

void TCrystal::ScreenOffsets(float* h, float* v, float* depth) const {
  // RotateStep does not renew the fourth column in this mode, so the offsets come from the stored
  // centre.
  if (mViewMode == 1) {
    *h = mCenterH;
    *v = mCenterV;
    *depth = 0;
    return;
  }
  *h = mViewMatrix.m[0][3];
  *v = mViewMatrix.m[1][3];
  *depth = mViewMatrix.m[2][3];
}

void TCrystal::Project(SAtom& s, float d, float k) const {
  float h0, v0, depth0;
  ScreenOffsets(&h0, &v0, &depth0);
  s.viewX = ViewRow(mViewMatrix, 0, s.x, s.y, s.z);
  s.viewY = ViewRow(mViewMatrix, 1, s.x, s.y, s.z);
  s.viewZ = ViewRow(mViewMatrix, 2, s.x, s.y, s.z);
  float r = s.radius;
  if (r <= 0 && s.atomicNumber >= 1 && s.atomicNumber <= kNumElements)
    r = gCovRad[s.atomicNumber - 1];
  float rho = mAtomSizeFactor * r * k;
  float sx = k * s.viewX + h0;
  float sy = k * s.viewY + v0;
  const float sz = k * s.viewZ + depth0;
  // Perspective: atoms in front of the block's centre plane grow, those behind it shrink,
  // about the projection of the block's origin.
  if (std::fabs(d) > 1e-6f) {
    // With d = 1000 an atom at depth 100 gets f = 1.1 and is drawn a tenth larger. The test above
    // keeps a distance of 0, which gives no perspective, out of the division.
    const float f = (d + sz) / d;
    sx = h0 + (sx - h0) * f;
    sy = v0 + (sy - v0) * f;
    rho *= f;
  }
  s.screenH = NearestInt16(sx);
  s.screenV = NearestInt16(sy);
  s.screenDepth = NearestInt16(sz);
  s.pixelRadius = NearestInt16(rho);
}

// Takes the next free slot; when the slots from CreateView are used up, or the index names no
// generated atom, the atom is left out without a message.
void TCrystal::AddViewAtom(float x, float y, float z, float distance, float scale, long index,
                           float radius, const platform::RGBColor* color) {
  (void)color;
  if (mNumScreenAtoms < 0 || static_cast<std::size_t>(mNumScreenAtoms) >= mScreenAtoms.size())
    return;
  if (index < 0 || static_cast<std::size_t>(index) >= mGeneratedAtoms.size()) return;
  const TAtom& atom = mGeneratedAtoms[static_cast<std::size_t>(index)];
  SAtom& s = mScreenAtoms[static_cast<std::size_t>(mNumScreenAtoms)];
  // Assigns only the TAtom part. The position and radius are replaced before Project reads them,
  // and atomIndex leads back to the generated atom, from which several images may come.
  static_cast<TAtom&>(s) = atom;
  s.x = x;
  s.y = y;
  s.z = z;
  s.radius = radius;
  s.atomIndex = static_cast<std::int32_t>(index);
  s.screenRefineState = atom.refineState;
  s.screenRefineGroup = atom.refineGroup;
  Project(s, distance, scale);
  ++mNumScreenAtoms;
}

void TCrystal::CreateUnitCellViewAtoms() { FillCellView(CellAtomCount(), true); }

void TCrystal::FillCellView(std::size_t count, bool faceImages) {
  const float k = 1.0f / mAngstromPerPixel;
  const float d = mPerspectiveDistance * k;
  SetUCellFaces();
  mNumScreenAtoms = 0;
  const std::size_t n = std::min(count, mGeneratedAtoms.size());
  const float far[3] = {static_cast<float>(mCellsU), static_cast<float>(mCellsV),
                        static_cast<float>(mCellsW)};
  for (int w = 0; w < mCellsW; ++w)
    for (int v = 0; v < mCellsV; ++v)
      for (int u = 0; u < mCellsU; ++u)
        for (std::size_t i = 0; i < n; ++i) {
          const TAtom& atom = mGeneratedAtoms[i];
          float p[3] = {u + atom.x, v + atom.y, w + atom.z};
          int zeros = 0;  // bit j: component j is on the lower face
          for (int j = 0; j < 3; ++j) {
            // Rounding may leave a value such as -1e-6, which would otherwise miss its images on
            // the far face. The block position is tested, so in the second cell along u an atom
            // with x = 0 stands at 1 and is not doubled.
            if (std::fabs(p[j]) < 1e-5f) p[j] = 0.0f;
            if (p[j] == 0.0f && faceImages) zeros |= 1 << j;
          }
          // The atom itself (subset 0), then one image per non-empty subset of its zero
          // components moved to the opposite face.
          for (int subset = 0; subset < 8; ++subset) {
            if ((subset & ~zeros) != 0) continue;
            float q[3];
            for (int j = 0; j < 3; ++j) q[j] = (subset >> j) & 1 ? far[j] : p[j];
            AddViewAtom(q[0], q[1], q[2], d, k, static_cast<long>(i), atom.radius, &atom.color);
          }
        }
  SortScreenAtoms();
}

void TCrystal::UpdateViewAtoms() {
  const float k = 1.0f / mAngstromPerPixel;
  const float d = mPerspectiveDistance * k;
  if (mViewMode == 0) SetUCellFaces();
  const std::size_t n =
      std::min(static_cast<std::size_t>(std::max(mNumScreenAtoms, 0)), mScreenAtoms.size());
  float maxX = 0, maxY = 0, maxRadius = 0;
  for (std::size_t i = 0; i < n; ++i) {
    SAtom& s = mScreenAtoms[i];
    Project(s, d, k);
    maxX = std::max(maxX, std::fabs(s.viewX));
    maxY = std::max(maxY, std::fabs(s.viewY));
    maxRadius = std::max(maxRadius, mAtomSizeFactor * s.radius);
  }
  const std::int32_t cx = (mObjectRect.left + mObjectRect.right) / 2;
  const std::int32_t cy = (mObjectRect.top + mObjectRect.bottom) / 2;
  // Half the rectangle is the farthest atom plus the largest radius, in pixels, plus a margin of
  // 100: 5 and 0.6 at 20 pixels per unit give 212.
  const std::int32_t halfWidth = TruncateToInt32(100 + (static_cast<double>(maxX) + maxRadius) * k);
  const std::int32_t halfHeight =
      TruncateToInt32(100 + (static_cast<double>(maxY) + maxRadius) * k);
  SetObjectRect(cx - halfWidth, cy - halfHeight, cx + halfWidth, cy + halfHeight);
  SortScreenAtoms();
}

void TCrystal::SortScreenAtoms() {
  const std::size_t n =
      std::min(static_cast<std::size_t>(std::max(mNumScreenAtoms, 0)), mScreenAtoms.size());
  // PickScreenAtom relies on the nearest atom being last. Depths are whole pixels, so ties can
  // occur, and the stable sort keeps tied atoms in the order they had. Indices into mScreenAtoms
  // do not survive this.
  std::stable_sort(mScreenAtoms.begin(), mScreenAtoms.begin() + static_cast<std::ptrdiff_t>(n),
                   [](const SAtom& a, const SAtom& b) { return a.screenDepth < b.screenDepth; });
}

void TCrystal::SetUCellFaces() {
  const float u = mCellsU, v = mCellsV, w = mCellsW;
  // The corners run so that the cross product of the first two edges points out of the block: for
  // z = 0 the edges (0, v, 0) and (u, 0, 0) give (0, 0, -uv). Reversing a row would turn its
  // normal round.
  const float corners[6][4][3] = {
      {{0, 0, 0}, {0, v, 0}, {u, v, 0}, {u, 0, 0}},  // z = 0
      {{0, 0, 0}, {u, 0, 0}, {u, 0, w}, {0, 0, w}},  // y = 0
      {{0, 0, 0}, {0, 0, w}, {0, v, w}, {0, v, 0}},  // x = 0
      {{0, 0, w}, {u, 0, w}, {u, v, w}, {0, v, w}},  // z = w
      {{u, 0, 0}, {u, v, 0}, {u, v, w}, {u, 0, w}},  // x = u
      {{u, v, 0}, {0, v, 0}, {0, v, w}, {u, v, w}},  // y = v
  };
  const float k = 1.0f / mAngstromPerPixel;
  const auto& m = mViewMatrix.m;
  for (int f = 0; f < 6; ++f) {
    UCellFace& face = mCellFaces[f];
    for (int j = 0; j < 3; ++j)
      face.center[j] = (corners[f][0][j] + corners[f][1][j] + corners[f][2][j] +
                        corners[f][3][j]) / 4;
    float screen[4][3];
    for (int c = 0; c < 4; ++c)
      for (int i = 0; i < 3; ++i)
        screen[c][i] =
            ViewRow(mViewMatrix, i, corners[f][c][0], corners[f][c][1], corners[f][c][2]) * k +
            m[i][3];
    const TVector e1(screen[1][0] - screen[0][0], screen[1][1] - screen[0][1],
                     screen[1][2] - screen[0][2], 0);
    const TVector e2(screen[2][0] - screen[1][0], screen[2][1] - screen[1][1],
                     screen[2][2] - screen[1][2], 0);
    face.normal = e1 * e2;
    for (int c = 0; c < 4; ++c) {
      face.corners[c][0] = screen[c][0] + mViewRect.left;
      face.corners[c][1] = screen[c][1] - mViewRect.top;
      face.corners[c][2] = screen[c][2];
    }
  }
  SortFaces();
}

void TCrystal::SortFaces() {
  std::stable_sort(
      std::begin(mCellFaces), std::end(mCellFaces),
      [](const UCellFace& a, const UCellFace& b) { return a.center[2] < b.center[2]; });
}

void TCrystal::UpdateAtomStyles() {
  auto restyle = [](TAtom& atom) {
    const int z = atom.atomicNumber;
    if (z < 1 || z > kNumElements) return;
    atom.radius = gCovRad[z - 1];
    atom.color = gColors[z - 1];
  };
  // Basis, generated, screen and type atoms each hold their own radius and colour, so all four
  // lists have to be restyled; UpdateViewAtoms then turns the new radii into pixels.
  for (TAtom& atom : mBasisAtoms) restyle(atom);
  for (std::size_t i = 0; i < CellAtomCount(); ++i) restyle(mGeneratedAtoms[i]);
  const std::size_t screen =
      std::min(static_cast<std::size_t>(std::max(mNumScreenAtoms, 0)), mScreenAtoms.size());
  for (std::size_t i = 0; i < screen; ++i) restyle(mScreenAtoms[i]);
  if (mAtomTypes)
    for (TAtom& atom : mAtomTypes->atoms) restyle(atom);
  UpdateViewAtoms();
}

// Adds one drag step to the rotation and returns the matrix before transposition. At 0.75 degrees
// per pixel a drag of 120 pixels makes a quarter turn. The scale is left alone, so the crystal is
// not fitted again while it turns.
TMatrix TCrystal::RotateStep(int dh, int dv, bool aboutZ) {
  constexpr float kDegreesPerPixel = 0.75f;
  if (aboutZ) {
    const float theta = (dh - dv) * kDegreesPerPixel;
    if (theta != 0) SetDisRotMatrix(TypeRotAxis::kZAxis, DegreeToRad(theta));
  } else {
    if (dh != 0) SetDisRotMatrix(TypeRotAxis::kYAxis, DegreeToRad(dh * kDegreesPerPixel));
    if (dv != 0) SetDisRotMatrix(TypeRotAxis::kXAxis, DegreeToRad(dv * kDegreesPerPixel));
  }
  TMatrix m;
  if (mViewMode == 1) {
    // The cross-section view is placed by mCenterH and mCenterV, not by the matrix.
    m = mDisplayRotation;
    TransposeMatrix(m, mViewMatrix);
  } else {
    m = mTMatrix * mDisplayRotation;
    TransposeMatrix(m, mViewMatrix);
    // The offsets depend on the orientation, and the transposition does not supply them: without
    // this the block would not turn about its middle.
    SetCenter();
  }
  UpdateViewAtoms();
  return m;
}

void TCrystal::Rotate(int dh, int dv, bool aboutZ) {
  const TMatrix m = RotateStep(dh, dv, aboutZ);
  // The direction now pointing out of the screen: the third column of M.
  if (!mInfo) return;
  const char* format = nullptr;
  if (mInfo->mInfoKind == 1)
    format = "Specimen [uvw] = [%.1f,%.1f,%.1f]";
  else if (mInfo->mInfoKind == 2)
    format = "Crystal [uvw] = [%.1f,%.1f,%.1f]";
  // The rotation has been done by now; a record of another kind just keeps its text.
  if (!format) return;
  char text[128];
  platform::FormatInto(text, sizeof text, format, m.m[0][2], m.m[1][2], m.m[2][2]);
  mInfo->mInfoText = text;
}
