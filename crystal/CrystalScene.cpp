/*
 * Turns a crystal's block of cells, its origin and its bonds into coloured cylinders in a view
 * frame centred on the block. Fractional positions are multiplied by the crystal's view matrix and
 * then have the centre subtracted; screen atoms already carry view coordinates, so the bond code
 * subtracts the centre alone. Each builder reads the crystal and returns a new list, empty when
 * there is nothing to show, so they can be called in any order.
 */
#include "crystal/CrystalScene.h"

#include <cmath>

#include "crystal/TCrystal.h"

namespace {

TVector SceneRotated(const TCrystal& c, float x, float y, float z) {
  const auto& m = c.mViewMatrix.m;
  return TVector(m[0][0] * x + m[0][1] * y + m[0][2] * z, m[1][0] * x + m[1][1] * y + m[1][2] * z,
                 m[2][0] * x + m[2][1] * y + m[2][2] * z, 0);
}

TVector SceneDifference(const TVector& a, const TVector& b) {
  return TVector(a.x - b.x, a.y - b.y, a.z - b.z, 0);
}

}  // namespace

TVector SceneCentre(const TCrystal& crystal) {
  // Dividing by 2.0f keeps the half cell of an odd count: 3 cells put the centre at 1.5.
  return SceneRotated(crystal, crystal.mCellsU / 2.0f, crystal.mCellsV / 2.0f,
                      crystal.mCellsW / 2.0f);
}

TVector ScenePoint(const TCrystal& crystal, float x, float y, float z) {
  return SceneDifference(SceneRotated(crystal, x, y, z), SceneCentre(crystal));
}

std::vector<TSceneCylinder> SceneBlockEdges(const TCrystal& crystal) {
  std::vector<TSceneCylinder> edges;
  if (!crystal.mShowUnitCell || crystal.mViewMode == 1) return edges;
  const float n[3] = {static_cast<float>(crystal.mCellsU), static_cast<float>(crystal.mCellsV),
                      static_cast<float>(crystal.mCellsW)};
  const platform::RGBColor cyan{0, 65535, 65535};
  // Bits 0, 1 and 2 of a corner number tell whether it lies at the far end along u, v and w.
  // Taking an axis only where its bit is clear halves the 24 combinations to 12 edges; corner 5,
  // for instance, gives just the edge to corner 7.
  for (int corner = 0; corner < 8; ++corner)
    for (int axis = 0; axis < 3; ++axis) {
      if (corner & (1 << axis)) continue;  // each edge once, from its lower end
      const int other = corner | (1 << axis);
      auto at = [&](int k) {
        return ScenePoint(crystal, (k & 1) ? n[0] : 0, (k & 2) ? n[1] : 0, (k & 4) ? n[2] : 0);
      };
      edges.push_back({at(corner), at(other), crystal.mAtomSizeFactor * 0.05f, cyan});
    }
  return edges;
}

std::vector<TSceneCylinder> SceneOriginAxes(const TCrystal& crystal) {
  std::vector<TSceneCylinder> axes;
  if (!crystal.mShowOrigin) return axes;
  const TVector origin = ScenePoint(crystal, 0, 0, 0);
  const platform::RGBColor blue{4300, 4000, 30000};
  // Slightly thicker than the block's edges, so the stubs enclose the edges they run along.
  const float r = crystal.mAtomSizeFactor * 0.06f;
  axes.push_back({origin, ScenePoint(crystal, 0.5f, 0, 0), r, blue});
  axes.push_back({origin, ScenePoint(crystal, 0, 0.5f, 0), r, blue});
  axes.push_back({origin, ScenePoint(crystal, 0, 0, 0.5f), r, blue});
  return axes;
}

std::vector<TSceneCylinder> SceneBondSticks(const TCrystal& crystal) {
  std::vector<TSceneCylinder> sticks;
  TBondList& rules = const_cast<TBondList&>(crystal.mBondList);
  const long numRules = rules.GetNumberOfBonds();
  if (numRules == 0) return sticks;
  std::vector<const TBondData*> list;
  for (long k = 0; k < numRules; ++k)
    if (const TBondData* b = rules.GetBond(k)) list.push_back(b);
  const float rb = crystal.mAtomSizeFactor * 0.175f;
  const TVector c = SceneCentre(crystal);
  // A negative count becomes 0 before the unsigned conversion, which would otherwise make it huge;
  // the vector's size is the upper bound.
  const std::size_t n = std::min(static_cast<std::size_t>(std::max(crystal.mNumScreenAtoms, 0)),
                                 crystal.mScreenAtoms.size());
  auto position = [&](const SAtom& a) { return TVector(a.viewX - c.x, a.viewY - c.y, a.viewZ - c.z, 0); };
  for (std::size_t i = 0; i < n; ++i) {
    const SAtom& ai = crystal.mScreenAtoms[i];
    // The negated test also skips an occupancy that is not a number.
    if (!(ai.occupancy > 0)) continue;
    bool isSecond = false;
    // Rules that are not drawn count here too, since the draw flag is tested per pair. With a
    // single rule from element A to a different element B, only B atoms pass, so each pair is
    // found once.
    for (const TBondData* b : list) isSecond |= b->atomicNumber2 == ai.atomicNumber;
    if (!isSecond) continue;
    for (std::size_t j = 0; j < n; ++j) {
      const SAtom& aj = crystal.mScreenAtoms[j];
      if (!(aj.occupancy > 0)) continue;
      const float dx = aj.viewX - ai.viewX, dy = aj.viewY - ai.viewY, dz = aj.viewZ - ai.viewZ;
      const float d2 = dx * dx + dy * dy + dz * dz;
      for (const TBondData* b : list) {
        const bool forward = b->atomicNumber1 == ai.atomicNumber && b->atomicNumber2 == aj.atomicNumber;
        const bool backward = b->atomicNumber1 == aj.atomicNumber && b->atomicNumber2 == ai.atomicNumber;
        if (!(forward || backward) || !b->draw) continue;
        // The factor applies to the square, so a maxLength of 2 Å accepts distances up to about
        // 2.37 Å.
        if (d2 < b->minLength * b->minLength || d2 > 1.4f * b->maxLength * b->maxLength) continue;
        // For a rule between equal elements end1 is atom i, so the same pair seen from its other
        // atom gives the stick with its ends exchanged.
        const SAtom& end1 = b->atomicNumber1 == ai.atomicNumber ? ai : aj;
        const SAtom& end2 = &end1 == &ai ? aj : ai;
        const TVector p1 = position(end1), p2 = position(end2);
        if (end1.atomicNumber == end2.atomicNumber) {
          sticks.push_back({p1, p2, rb, end1.color});
          continue;
        }
        const TVector d = SceneDifference(p2, p1);
        const double length = std::sqrt(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z);
        // Coinciding atoms have no direction, and the divisions below would divide by zero.
        if (!(length > 0)) continue;
        const float ex = static_cast<float>(d.x / length), ey = static_cast<float>(d.y / length),
                    ez = static_cast<float>(d.z / length);
        const float r1 = crystal.mAtomSizeFactor * end1.radius, r2 = crystal.mAtomSizeFactor * end2.radius;
        // With the atoms 3 Å apart and drawn radii of 1 and 0.5 Å, the gap runs from 1 to 2.5 Å
        // and the colours meet at 1.75 Å, so both show 0.75 Å of stick.
        const TVector m((p1.x + r1 * ex + p2.x - r2 * ex) / 2, (p1.y + r1 * ey + p2.y - r2 * ey) / 2,
                        (p1.z + r1 * ez + p2.z - r2 * ez) / 2, 0);
        sticks.push_back({p1, m, rb, end1.color});
        sticks.push_back({m, p2, rb, end2.color});
      }
    }
  }
  return sticks;
}
