// Reciprocal vectors of a zone (the shortest one, a pair spanning the zone's reciprocal plane,
// the real direction of a reciprocal vector) and the cross-section view: a slab of the crystal
// normal to a zone axis.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <utility>
#include <vector>

#include "app/UserMessages.h"
#include "crystal/TCrystal.h"
#include "crystal/ZoneVectors.h"
#include "numeric/Rounding.h"
#include "platform/NumberText.h"

namespace {

// Rounds half away from zero into 16 bits, saturating; not-a-number gives 0.
std::int16_t ZoneNearestInt16(float x) {
  // std::clamp hands a NaN back unchanged, and converting that to an integer is undefined, so it
  // is caught first.
  if (!(x == x)) return 0;
  return static_cast<std::int16_t>(numeric::near(std::clamp(x, -32768.0f, 32767.0f)));
}

// Multiplies (x, y, z) by row i of m and ignores the fourth column; a caller that needs a shift
// adds it itself.
float ZoneSectionRow(const TMatrix& m, int i, float x, float y, float z) {
  return m.m[i][0] * x + m.m[i][1] * y + m.m[i][2] * z;
}

}  // namespace

// Snaps a value lying within one ten-thousandth of limit from 0 or from limit onto that exact
// number. With limit 20 the margin is 0.002: 19.9985 becomes 20 and -0.001 becomes 0. With limit 0
// the ratio is infinite or NaN, both tests fail and the value stays as it was.
void checkBoundary(float* value, float limit) {
  const float ratio = *value / limit;
  const double tolerance = 0.0001f;
  if (std::fabs(ratio) < tolerance)
    *value = 0;
  else if (std::fabs(static_cast<double>(ratio) - 1.0) < tolerance)
    *value = limit;
}

namespace {

void SayNoZoneVector(const TVector& zone) {
  char text[200];
  platform::FormatInto(text, sizeof text,
                       "The zone [%g %g %g] has no reciprocal-lattice vector with indices from -%d to %d",
                       static_cast<double>(zone.x), static_cast<double>(zone.y), static_cast<double>(zone.z),
                       kZoneIndexLimit, kZoneIndexLimit);
  PutMessage(text);
}

// The zone's vectors sorted by length, the zero vector first; empty (said) without memory or
// when the zero vector is the only one.
std::vector<TVector> NonZeroZoneVectors(const TCrystal& c, const TVector& zone) {
  std::vector<TVector> sorted;
  try {
    sorted = SortedZoneVectors(c.Cell().Reciprocal(), zone);
  } catch (const std::bad_alloc&) {
    PutMessage("Insufficient Memory");
    return {};
  }
  // Entry 0 is the zero vector, so two entries are the least that give a usable one. Callers start
  // reading at index 1.
  if (sorted.size() >= 2) return sorted;
  SayNoZoneVector(zone);
  return {};
}

}  // namespace

bool TCrystal::FindShortestGVector(const TVector& zone, TVector& g) {
  try {
    // The leading :: selects the free function; without it the name would resolve to this member.
    if (::FindShortestGVector(Cell().Reciprocal(), zone, g)) return true;
  } catch (const std::bad_alloc&) {
    PutMessage("Insufficient Memory");
    return false;
  }
  SayNoZoneVector(zone);
  return false;
}

// Takes the shortest vector as g1 and walks the rest in order of length, so g2 is the shortest one
// that passes both the angle test and the handedness test. g1 and g2 are written only on success.
bool TCrystal::FindPerpendicularGVectors(const TVector& zone, TVector& g1, TVector& g2) {
  const std::vector<TVector> candidates = NonZeroZoneVectors(*this, zone);
  if (candidates.empty()) return false;
  const TVector first = candidates[1];
  const float length1 = LengthOfRecipVector(first);
  for (std::size_t i = 2; i < candidates.size(); ++i) {
    const TVector& second = candidates[i];
    const float cosine =
        ReciprocalDotProduct(first, second) / (length1 * LengthOfRecipVector(second));
    // 0.8 is the cosine of 36.87 degrees, the lower angle named in the message below. Written as a
    // negated range, the test also skips a NaN cosine.
    if (!(0 < cosine && static_cast<double>(cosine) < 0.8)) continue;
    // The cross product of two reciprocal index triples gives the indices of the real direction
    // normal to both. For zone [0 0 1], (1 0 0) with (1 1 0) gives (0, 0, 1) and passes, while (1
    // 0 0) with (1 -1 0) gives (0, 0, -1) and is skipped, so the pair keeps one sense about the
    // zone.
    const float n1 = first.y * second.z - second.y * first.z;
    const float n2 = first.z * second.x - first.x * second.z;
    const float n3 = first.x * second.y - first.y * second.x;
    if (n1 * zone.x >= 0 && n2 * zone.y >= 0 && n3 * zone.z >= 0) {
      g1 = first;
      g2 = second;
      return true;
    }
  }
  char text[200];
  platform::FormatInto(text, sizeof text,
                       "The zone [%g %g %g] has no second reciprocal-lattice vector between 36.87 and "
                       "90 degrees from (%g %g %g)",
                       static_cast<double>(zone.x), static_cast<double>(zone.y), static_cast<double>(zone.z),
                       static_cast<double>(first.x), static_cast<double>(first.y), static_cast<double>(first.z));
  PutMessage(text);
  return false;
}

// Replaces the indices of a reciprocal vector by the real-space direction along it, divided by its
// smallest non-zero component: (0.5, 0.25, 0) becomes (2, 1, 0). The input must not be the zero
// vector, because its length is a divisor.
void TCrystal::CalculateRealZoneFromReciprocal(TVector& vector) const {
  TVector g(vector.x, vector.y, vector.z, 0);
  TVector r;
  RecipToRlVector(g, r);
  r.w = 0;
  // Gives r the length 1/|g|, the spacing of the planes with normal g. The factor cancels in the
  // final division, but it decides how the components compare with the 10000 ceiling below.
  const float scale = (1.0f / LengthOfRecipVector(g)) / LengthOfRealVector(r);
  r.x *= scale, r.y *= scale, r.z *= scale;
  float m = std::fabs(r.x);
  // A zero component must not become the divisor, so a zero or very large x starts the search for
  // the minimum at 10000 instead.
  if (!(m < 10000.0f) || m == 0) m = 10000.0f;
  if (std::fabs(r.y) < m && r.y != 0) m = std::fabs(r.y);
  if (std::fabs(r.z) < m && r.z != 0) m = std::fabs(r.z);
  vector.x = r.x / m;
  vector.y = r.y / m;
  vector.z = r.z / m;
}

// ---------------------------------------------------------------------------------------------
// Cross-sections

bool TCrystal::CreateCrossSectionViewAtoms() {
  // Entries 0 to 2 of the range are the lowest cell indices along the three axes and 3 to 5 the
  // highest, both inclusive, hence the +1. Ranges 0 to 1, 0 to 2 and 0 to 0 make 2 * 3 * 1 = 6
  // cells. The range has to be set before this call.
  const float* r = mXSectionCellRange;
  const float cells = (r[3] - r[0] + 1) * (r[4] - r[1] + 1) * (r[5] - r[2] + 1);
  const double n = static_cast<double>(std::trunc(cells)) * mNumCellAtoms;
  // A NaN count fails every ordinary comparison, so n == n is tested too, before n is converted to
  // a size.
  if (n > static_cast<double>(kMaxSectionAtoms) || !(n == n)) {
    PutMessage("Too many atoms are needed to create the view");
    return false;
  }
  if (n < 0) {
    PutMessage("Error in calculating the number of atoms to allocate");
    return false;
  }
  std::vector<SAtom> atoms;
  try {
    atoms.resize(static_cast<std::size_t>(n));
  } catch (const std::bad_alloc&) {
    char text[120];
    std::snprintf(text, sizeof text, "Failed to allocate the %ld atoms needed for the view",
                  static_cast<long>(n));
    PutMessage(text);
    return false;
  }
  // The new buffer replaces the old one only once it exists, so a failed allocation leaves
  // mScreenAtoms as it was.
  mScreenAtoms.swap(atoms);
  return true;
}

// Builds section axes from the zone and its shortest g-vector, finds the cells that cover the
// slab, then projects their atoms and keeps those inside it. The order matters: the shift feeds
// the cell range, and the range sizes the buffer that the loop fills. Each early return has
// already put up a message, and the new width and height are stored by then.
void TCrystal::CreateXtalXSection(const TVector& zone, float width, float height) {
  const TVector axis(zone.x, zone.y, zone.z, 0);
  mXSectionWidth = width;
  mXSectionHeight = height;
  if (axis.x == 0 && axis.y == 0 && axis.z == 0) {
    PutMessage("The zone axis [0 0 0] has no direction");
    return;
  }
  TVector g;
  if (!FindShortestGVector(axis, g)) {
    PutMessage("Failed to find the shortest g-vector for the zone");
    return;
  }
  TMatrix toSection;
  TVector e1, e2;
  if (!SetXtalToXSection(mTMatrix, axis, g, toSection, e1, e2)) {
    PutMessage("The zone and its shortest g-vector give no cross-section of this cell");
    return;
  }
  const float l1 = LengthOfRealVector(e1);
  const float l2 = LengthOfRealVector(e2);
  // Centres one repeat of length l1 in the width, then steps back by whole repeats towards the
  // left edge. For width 20 and l1 = 6, d is 7 and sx is 1: repeats start at 1, 7 and 13, and the
  // one from 7 to 13 is centred on 10. Vertically the section runs from -height/2 to height/2, so
  // -l2/2 centres a repeat on 0.
  const float d = width / 2 - l1 / 2;
  const float sx = d - std::trunc(d / l1) * l1;
  const float sy = -l2 / 2;
  // The cell range must cover the box where the atoms are taken from: section coordinates
  // less the shift.
  SetFieldOfViewAxes(axis, toSection, TVector(sx, sy, 0, 0));
  if (!CreateCrossSectionViewAtoms()) return;

  // Fractional coordinates transform by the inverse transpose of the axis matrix. mViewMatrix
  // holds it only while the loop runs and is set back to the identity afterwards.
  TMatrix inverse;
  InvertMatrix(toSection, inverse);
  TransposeMatrix(inverse, mViewMatrix);
  const float extent = std::max(width, height);
  const std::int16_t halfWidth = static_cast<std::int16_t>(mViewWidth / 2);
  const std::int16_t halfHeight = static_cast<std::int16_t>(mViewHeight / 2);
  // Pixels per ångström, taken from the tighter view dimension so that the longer side of the
  // section fits both. A view of 800 by 600, a window factor of 0.8, magnification 1 and extent 20
  // give min(32, 24) = 24.
  const float scale = std::min(mViewWidth * mPercentWindowSize / extent,
                               mViewHeight * mPercentWindowSize / extent) *
                      mMagnification;
  mCenterH = halfWidth;
  mCenterV = halfHeight;
  mAngstromPerPixel = 1.0f / scale;
  mXSectionRect = {static_cast<std::int16_t>(std::trunc(halfHeight + height * scale / 2)),
                   static_cast<std::int16_t>(std::trunc(halfWidth - width * scale / 2)),
                   static_cast<std::int16_t>(std::trunc(halfHeight - height * scale / 2)),
                   static_cast<std::int16_t>(std::trunc(halfWidth + width * scale / 2))};
  mXSectionShift = TVector(sx, sy, 0, 0);
  mDisplayRotation = TMatrix(1.0f);
  mNumScreenAtoms = 0;

  const float depth = mXSectionThickness;
  const float left = std::trunc(halfWidth - width * scale / 2);
  const float* range = mXSectionCellRange;
  const std::size_t cellAtoms = CellAtomCount();
  for (float u = range[0]; u <= range[3]; ++u)
    for (float v = range[1]; v <= range[4]; ++v)
      for (float w = range[2]; w <= range[5]; ++w)
        for (std::size_t k = 0; k < cellAtoms; ++k) {
          const TAtom& atom = mGeneratedAtoms[k];
          const float fx = u + atom.x, fy = v + atom.y, fz = w + atom.z;
          float q = ZoneSectionRow(mViewMatrix, 0, fx, fy, fz) + sx;
          float r = ZoneSectionRow(mViewMatrix, 1, fx, fy, fz) + sy;
          float s = ZoneSectionRow(mViewMatrix, 2, fx, fy, fz);
          // Snapping comes before the window test, so an atom on a face of the slab is not lost to
          // rounding.
          checkBoundary(&q, width);
          checkBoundary(&r, height / 2);
          checkBoundary(&s, depth);
          if (!(q >= 0 && q <= width && r >= -height / 2 && r <= height / 2 && s >= 0 &&
                s <= depth))
            continue;
          // The buffer was sized from mNumCellAtoms while this loop runs to CellAtomCount(), so
          // the index is checked before each write.
          if (static_cast<std::size_t>(mNumScreenAtoms) >= mScreenAtoms.size()) continue;
          SAtom& screen = mScreenAtoms[static_cast<std::size_t>(mNumScreenAtoms++)];
          // Copies the whole atom, fractional position included; x, y and z must therefore be
          // overwritten after this line. They are measured from the middle of the slab, while
          // viewX, viewY and viewZ keep the section coordinates: for width 20, q = 5 gives x = -5.
          static_cast<TAtom&>(screen) = atom;
          screen.atomIndex = static_cast<std::int32_t>(k);
          screen.x = q - width / 2;
          screen.y = r;
          screen.z = s - depth / 2;
          screen.viewX = q;
          screen.viewY = r;
          screen.viewZ = s;
          screen.screenH = ZoneNearestInt16((left + q * scale));
          screen.screenV = ZoneNearestInt16((halfHeight + r * scale));
          screen.screenDepth = ZoneNearestInt16((s * scale));
          screen.pixelRadius =
              ZoneNearestInt16((scale * mAtomSizeFactor * atom.radius));
          screen.screenRefineState = 0;
          screen.screenRefineGroup = atom.refineGroup;
        }
  mViewMatrix = TMatrix(1.0f);
  SortScreenAtoms();
  mViewMode = 1;
}
