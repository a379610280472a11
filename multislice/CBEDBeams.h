#pragma once
// The once-per-run choice of the reflections (beams) a Bloch-wave convergent-beam calculation
// needs anywhere in its disc of incident tilts, and the small helpers of the same family.
//
// Reciprocal vectors are (h, k, l) of the crystal's reciprocal lattice, direct vectors [u v w];
// the metric is the crystal cell's, carried by the input. "2K s" is the excitation error
// times 2K used by all Bloch-wave code: 2 Kz (ẑ·g) − (2k + g)·G*·g [1/Å²].

#include <array>
#include <vector>

#include "numeric/TCellMetric.h"

struct TBeamSelectionInput {
  numeric::TCellMetric metric;                // G and G* of the crystal's cell
  float a1[3] = {}, a2[3] = {}, a3[3] = {};  // generators of the reciprocal lattice (fractions allowed)
  float zoneUnit[3] = {};                     // ẑ, direct components, unit length
  float wavelength = 0;                       // [Å]
  // Columns k1, k2, k3 (reciprocal components) stored by rows: k1.x, k2.x, k3.x, k1.y, ...
  float tilts[9] = {};
  float gMax = 0, minStrength = 0, maxExcitation = 0;
  std::vector<float> typeZ;  // atomic numbers of the atom types
  float sigma = 0;           // γ/(π Ω) [1/Å³], γ the relativistic factor
  bool centred = true;       // k1 the disc centre, k2, k3 on its rim
  // At most this many accepted reflections are kept, the most strongly coupled (0: all).
  long keepAtMost = 0;
};

// What a search of the beams did: whether the user stopped it, and how many accepted reflections
// it dropped as the most weakly coupled beyond keepAtMost.
struct TBeamSearch {
  bool stopped = false;
  long dropped = 0;
};

using TBeamIndices = std::array<long, 3>;

// Whether reflection hkl can matter inside the tilt range: not (0, 0, 0), |g| ≤ gMax, and either
// its excitation error changes sign over the range (or stays within maxExcitation), or its
// estimated strength ratio exceeds minStrength.
bool gcheck(const numeric::TCellMetric& metric, const long hkl[3], float gMax, float minStrength, float maxExcitation, const float zoneUnit[3],
            const float tilts[9], float Kz, float strength, const float* q, long nTypes, bool centred);
// The number of distinct accepted reflections, (0, 0, 0) included.
// The search polls the stop key (ProcessEvents) as it goes.
TBeamSearch CountInitialBeams(long& count, const TBeamSelectionInput& input);
// The accepted reflections, (0, 0, 0) first, then those of the zero-order Laue zone by ascending
// |g|, then the others in the order found.
// A stopped search leaves the list unordered and short.
TBeamSearch gselct(long& count, std::vector<TBeamIndices>& hkl, const TBeamSelectionInput& input);
// How strongly reflection hkl couples to the incident beam inside the tilt range, the key by
// which a search keeps the strongest: its estimated |U_g| against its least |2K s_g|.
double BeamCouplingRank(const TBeamSelectionInput& input, const TBeamIndices& hkl);
// 2 Kz (n·g) − (2k + g)·G*·g.
float excit(const numeric::TCellMetric& metric, const float g[3], const float k[3], const float n[3], float Kz);
// Stable insertion sort of n keys ascending, moving hkl triple i with key i.
void sortin(long* hkl, float* key, long n);
