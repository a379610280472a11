#include "ctf/ReflectionBars.h"

#include <cmath>

#include "specimen/TSpecimen.h"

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
    bars.push_back({g, specimen.Structurefactor(g, &hkl) / f000, static_cast<int>(hkl.x), static_cast<int>(hkl.y),
                    static_cast<int>(hkl.z)});
  }
  return bars;
}
