#include "ctf/ReflectionBars.h"

#include <cmath>

#include "numeric/TMatrix.h"
#include "specimen/TSpecimen.h"

namespace {

// The specimen cell's indices of a reflection given in the crystal's: its components along the
// specimen cell's edges a', b', c' (the rows of the cell transform, in the crystal's lattice).
TVector SpecimenIndices(const TSpecimen& specimen, const TVector& hkl) {
  const TMatrix& m = specimen.mCellTransform;
  TVector out;
  out.x = m.m[0][0] * hkl.x + m.m[0][1] * hkl.y + m.m[0][2] * hkl.z;
  out.y = m.m[1][0] * hkl.x + m.m[1][1] * hkl.y + m.m[1][2] * hkl.z;
  out.z = m.m[2][0] * hkl.x + m.m[2][1] * hkl.y + m.m[2][2] * hkl.z;
  return out;
}

}  // namespace

std::vector<TReflectionBar> ComputeReflectionBars(const TSpecimen& specimen, float gMax) {
  std::vector<TReflectionBar> bars;
  if (specimen.mParentCrystal == nullptr || !(gMax > 0)) return bars;
  SetZoneReflections(specimen);
  if (gNumGVectors < 1) return bars;
  const float f000 = specimen.Structurefactor(0, &gHKL[0]);
  if (!(f000 > 0) || !std::isfinite(f000)) return bars;
  float lastG = 0;
  for (long i = 0; i < gNumGVectors; ++i) {
    const float g = std::sqrt(gVectorsSquared[i]);
    if (g >= gMax) break;
    if (g == lastG) continue;
    lastG = g;
    const TVector& hkl = gHKL[i];
    // The specimen's atoms sit in its own cell: the phases take the reflection's indices there.
    const TVector own = SpecimenIndices(specimen, hkl);
    bars.push_back({g, specimen.Structurefactor(g, &own) / f000, static_cast<int>(hkl.x), static_cast<int>(hkl.y),
                    static_cast<int>(hkl.z)});
  }
  return bars;
}
