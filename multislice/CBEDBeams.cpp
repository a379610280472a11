// Beam selection of the Bloch-wave convergent-beam calculation.

#include "multislice/CBEDBeams.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <utility>

#include "app/StopRequests.h"
#include "app/UserMessages.h"

#include "numeric/Rounding.h"

namespace {

using numeric::LatticeSpace;

// 2 Kz (ẑ·g) − (2k + g)·G*·g in double precision.
double ExcitationOf(const numeric::TCellMetric& metric, const float g[3], const float k[3], const float z[3], double kz) {
  const float twoKPlusG[3] = {2 * k[0] + g[0], 2 * k[1] + g[1], 2 * k[2] + g[2]};
  return 2 * kz * (double(z[0]) * g[0] + double(z[1]) * g[1] + double(z[2]) * g[2]) -
         metric.Product(LatticeSpace::kReciprocal, twoKPlusG, g);
}

void TiltColumn(const float tilts[9], int column, float k[3]) {
  k[0] = tilts[column], k[1] = tilts[3 + column], k[2] = tilts[6 + column];
}

// How strongly reflection g of length |g| couples to the incident beam inside the tilt range,
// and whether it may be taken at all: its estimated |U_g| against the least |2K s_g| over the tilt
// corners (a ratio of 10000 when that error changes sign or stays within maxExcitation). The rank
// orders the reflections that share the ratio of 10000 by the same estimate against their error.
struct TBeamCoupling {
  double ratio = 0, rank = 0;
};

TBeamCoupling CouplingOf(const numeric::TCellMetric& metric, const float g[3], double length, float maxExcitation,
                         const float zoneUnit[3], const float tilts[9], float Kz, float strength, const float* q,
                         long nTypes, bool centred) {
  float k[5][3];
  for (int c = 0; c < 3; ++c) TiltColumn(tilts, c, k[c]);
  int corners = 3;
  if (centred) {
    for (int c = 0; c < 3; ++c) {
      k[3][c] = 2 * k[0][c] - k[1][c];
      k[4][c] = 2 * k[0][c] - k[2][c];
    }
    corners = 5;
  } else {
    for (int c = 0; c < 3; ++c) k[3][c] = k[1][c] + k[2][c] - k[0][c];
    corners = 4;
  }
  float lo = 100000, hi = -100000;
  for (int i = 0; i < corners; ++i) {
    const float s = float(ExcitationOf(metric, g, k[i], zoneUnit, Kz));
    lo = std::min(lo, s);
    hi = std::max(hi, s);
  }
  const float nearest = std::min(std::fabs(lo), std::fabs(hi));
  const bool crossing = double(lo) * hi <= 0;
  double sum = 0;
  for (long t = 0; t < nTypes; ++t) sum += 0.02395 / (double(q[t]) + length * length / 4);
  const double estimate = double(strength) * sum;
  TBeamCoupling c;
  c.rank = estimate / std::max(crossing ? 0.0 : double(nearest), 1e-3);
  c.ratio = (crossing || maxExcitation >= nearest) ? 10000 : estimate / nearest;
  return c;
}

// The coupling of reflection hkl when the selection accepts it: not (0, 0, 0), within gMax and
// coupled above minStrength.
std::optional<TBeamCoupling> AcceptedCoupling(const numeric::TCellMetric& metric, const long hkl[3], float gMax,
                                              float minStrength, float maxExcitation, const float zoneUnit[3],
                                              const float tilts[9], float Kz, float strength, const float* q,
                                              long nTypes, bool centred) {
  const float g[3] = {float(hkl[0]), float(hkl[1]), float(hkl[2])};
  const double length = metric.Length(LatticeSpace::kReciprocal, g);
  if (length == 0 || length > gMax) return std::nullopt;
  const TBeamCoupling c =
      CouplingOf(metric, g, length, maxExcitation, zoneUnit, tilts, Kz, strength, q, nTypes, centred);
  if (!(c.ratio > minStrength)) return std::nullopt;
  return c;
}

// The screening terms q_t of the atom types, the strength scale (Σ Z_t) σ and Kz at the first
// tilt: what the coupling estimate of every reflection shares.
struct TCouplingScale {
  std::vector<float> q;
  long nTypes = 0;
  float strength = 0, kz = 0;
};

TCouplingScale CouplingScaleOf(const TBeamSelectionInput& in) {
  TCouplingScale c;
  c.nTypes = long(in.typeZ.size());
  c.q.assign(std::size_t(std::max(1L, c.nTypes)), 0.0f);
  double zSum = 0;
  for (long t = 0; t < c.nTypes; ++t) {
    c.q[std::size_t(t)] = float(std::pow(std::pow(double(in.typeZ[std::size_t(t)]), 0.3333) / 6.6463534188024, 2));
    zSum += in.typeZ[std::size_t(t)];
  }
  c.strength = float(zSum * in.sigma);
  float k1[3];
  TiltColumn(in.tilts, 0, k1);
  c.kz = float(
      std::sqrt(1.0 / (double(in.wavelength) * in.wavelength) - in.metric.Product(LatticeSpace::kReciprocal, k1, k1)));
  return c;
}

// Enumerates the lattice points of the box of generator steps into `list`, (0, 0, 0) first, each
// accepted reflection once. Beyond keepAtMost accepted reflections the most weakly coupled are
// dropped as the search goes. Polls the stop key as it goes: false when stopped.
bool EnumerateBeams(const TBeamSelectionInput& in, std::vector<TBeamIndices>& list, TBeamSearch& result) {
  const TCouplingScale scale = CouplingScaleOf(in);
  const double l1 = in.metric.Length(LatticeSpace::kReciprocal, in.a1);
  const double l2 = in.metric.Length(LatticeSpace::kReciprocal, in.a2);
  const double l3 = in.metric.Length(LatticeSpace::kReciprocal, in.a3);
  const double cosTheta = in.metric.Cosine(LatticeSpace::kReciprocal, in.a1, in.a2);
  const float w[3] = {in.a1[1] * in.a2[2] - in.a1[2] * in.a2[1], in.a1[2] * in.a2[0] - in.a1[0] * in.a2[2],
                      in.a1[0] * in.a2[1] - in.a1[1] * in.a2[0]};
  const double m = double(w[0]) * in.a3[0] + double(w[1]) * in.a3[1] + double(w[2]) * in.a3[2];
  const double wLength = in.metric.Length(LatticeSpace::kDirect, w);
  const double r = 1.1 * in.gMax / std::sqrt(std::max(1e-12, 1 - cosTheta * cosTheta));
  const long ni = l1 > 0 ? long(r / l1) : 0, nj = l2 > 0 ? long(r / l2) : 0;
  const float divisor = float(std::fabs(m) / l3 / wLength);
  const long nl = (l3 > 0 && divisor > 0) ? long(1.1 * in.gMax / divisor / l3) : 0;
  // The accepted reflections, and the same ordered by their coupling to drop the weakest.
  std::set<TBeamIndices> taken;
  std::set<std::pair<double, TBeamIndices>> byCoupling;
  result = TBeamSearch();
  long polled = 0;
  for (long i = -ni; i <= ni; ++i)
    for (long j = -nj; j <= nj; ++j) {
      if (++polled % 64 == 0) {
        ProcessEvents();
        if (CurrentStop().stop_requested()) {
          result.stopped = true;
          return false;
        }
      }
      for (long l = -nl; l <= nl; ++l) {
        float g[3];
        for (int c = 0; c < 3; ++c) g[c] = float(i) * in.a1[c] + float(j) * in.a2[c] + float(l) * in.a3[c];
        if (!IsInteger(g[0]) || !IsInteger(g[1]) || !IsInteger(g[2])) continue;
        const TBeamIndices b{numeric::near(g[0]), numeric::near(g[1]), numeric::near(g[2])};
        const std::optional<TBeamCoupling> c =
            AcceptedCoupling(in.metric, b.data(), in.gMax, in.minStrength, in.maxExcitation, in.zoneUnit, in.tilts,
                             scale.kz, scale.strength, scale.q.data(), scale.nTypes, in.centred);
        if (!c || !taken.insert(b).second) continue;
        byCoupling.emplace(c->rank, b);
        if (in.keepAtMost > 0 && long(taken.size()) > in.keepAtMost) {
          taken.erase(byCoupling.begin()->second);
          byCoupling.erase(byCoupling.begin());
          ++result.dropped;
        }
      }
    }
  // In the order found, as the box was walked.
  list.assign(1, TBeamIndices{0, 0, 0});
  for (long i = -ni; i <= ni && !taken.empty(); ++i)
    for (long j = -nj; j <= nj; ++j)
      for (long l = -nl; l <= nl; ++l) {
        float g[3];
        for (int c = 0; c < 3; ++c) g[c] = float(i) * in.a1[c] + float(j) * in.a2[c] + float(l) * in.a3[c];
        if (!IsInteger(g[0]) || !IsInteger(g[1]) || !IsInteger(g[2])) continue;
        const TBeamIndices b{numeric::near(g[0]), numeric::near(g[1]), numeric::near(g[2])};
        if (taken.erase(b) != 0) list.push_back(b);
      }
  return true;
}

}  // namespace

bool gcheck(const numeric::TCellMetric& metric, const long hkl[3], float gMax, float minStrength, float maxExcitation, const float zoneUnit[3],
            const float tilts[9], float Kz, float strength, const float* q, long nTypes, bool centred) {
  return AcceptedCoupling(metric, hkl, gMax, minStrength, maxExcitation, zoneUnit, tilts, Kz, strength, q, nTypes,
                          centred)
      .has_value();
}

TBeamSearch CountInitialBeams(long& count, const TBeamSelectionInput& input) {
  std::vector<TBeamIndices> list;
  TBeamSearch result;
  EnumerateBeams(input, list, result);
  count = long(list.size());
  return result;
}

TBeamSearch gselct(long& count, std::vector<TBeamIndices>& hkl, const TBeamSelectionInput& input) {
  TBeamSearch result;
  if (!EnumerateBeams(input, hkl, result)) {
    count = long(hkl.size());
    return result;
  }
  count = long(hkl.size());
  // The zero-order Laue zone right after (0, 0, 0), by ascending |g|; the rest as found.
  long next = 1;
  for (long i = 1; i < count; ++i) {
    const TBeamIndices& b = hkl[std::size_t(i)];
    const double dot = double(b[0]) * input.zoneUnit[0] + double(b[1]) * input.zoneUnit[1] + double(b[2]) * input.zoneUnit[2];
    if (std::fabs(dot) < 1e-6) std::swap(hkl[std::size_t(i)], hkl[std::size_t(next++)]);
  }
  std::vector<long> flat;
  std::vector<float> keys;
  for (long i = 0; i < next; ++i) {
    const TBeamIndices& b = hkl[std::size_t(i)];
    flat.insert(flat.end(), b.begin(), b.end());
    const float g[3] = {float(b[0]), float(b[1]), float(b[2])};
    keys.push_back(float(input.metric.Length(LatticeSpace::kReciprocal, g)));
  }
  sortin(flat.data(), keys.data(), next);
  for (long i = 0; i < next; ++i)
    hkl[std::size_t(i)] = {flat[std::size_t(3 * i)], flat[std::size_t(3 * i + 1)], flat[std::size_t(3 * i + 2)]};
  return result;
}

double BeamCouplingRank(const TBeamSelectionInput& in, const TBeamIndices& hkl) {
  const TCouplingScale scale = CouplingScaleOf(in);
  const float g[3] = {float(hkl[0]), float(hkl[1]), float(hkl[2])};
  const double length = in.metric.Length(LatticeSpace::kReciprocal, g);
  if (length == 0) return 1e30;
  return CouplingOf(in.metric, g, length, in.maxExcitation, in.zoneUnit, in.tilts, scale.kz, scale.strength,
                    scale.q.data(), scale.nTypes, in.centred)
      .rank;
}

float excit(const numeric::TCellMetric& metric, const float g[3], const float k[3], const float n[3], float Kz) {
  return float(ExcitationOf(metric, g, k, n, Kz));
}

void sortin(long* hkl, float* key, long n) {
  for (long i = 1; i < n; ++i) {
    const float k = key[i];
    const long h0 = hkl[3 * i], h1 = hkl[3 * i + 1], h2 = hkl[3 * i + 2];
    long j = i - 1;
    while (j >= 0 && key[j] > k) {
      key[j + 1] = key[j];
      hkl[3 * (j + 1)] = hkl[3 * j], hkl[3 * (j + 1) + 1] = hkl[3 * j + 1], hkl[3 * (j + 1) + 2] = hkl[3 * j + 2];
      --j;
    }
    key[j + 1] = k;
    hkl[3 * (j + 1)] = h0, hkl[3 * (j + 1) + 1] = h1, hkl[3 * (j + 1) + 2] = h2;
  }
}
