// Beam selection of the Bloch-wave convergent-beam calculation.

#include "multislice/CBEDBeams.h"

#include <algorithm>
#include <cmath>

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

// Enumerates the lattice points of the box of generator steps, calling `take` with each accepted
// reflection that is not yet listed.
template <typename Take>
void EnumerateBeams(const TBeamSelectionInput& in, std::vector<TBeamIndices>& list, Take take) {
  const long nTypes = long(in.typeZ.size());
  std::vector<float> q(std::size_t(std::max(1L, nTypes)));
  double zSum = 0;
  for (long t = 0; t < nTypes; ++t) {
    q[std::size_t(t)] = float(std::pow(std::pow(double(in.typeZ[std::size_t(t)]), 0.3333) / 6.6463534188024, 2));
    zSum += in.typeZ[std::size_t(t)];
  }
  const float strength = float(zSum * in.sigma);
  float k1[3];
  TiltColumn(in.tilts, 0, k1);
  const float kz = float(std::sqrt(1.0 / (double(in.wavelength) * in.wavelength) - in.metric.Product(LatticeSpace::kReciprocal, k1, k1)));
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
  list.assign(1, TBeamIndices{0, 0, 0});
  for (long i = -ni; i <= ni; ++i)
    for (long j = -nj; j <= nj; ++j)
      for (long l = -nl; l <= nl; ++l) {
        float g[3];
        for (int c = 0; c < 3; ++c) g[c] = float(i) * in.a1[c] + float(j) * in.a2[c] + float(l) * in.a3[c];
        if (!IsInteger(g[0]) || !IsInteger(g[1]) || !IsInteger(g[2])) continue;
        const long hkl[3] = {numeric::near(g[0]), numeric::near(g[1]), numeric::near(g[2])};
        if (!gcheck(in.metric, hkl, in.gMax, in.minStrength, in.maxExcitation, in.zoneUnit, in.tilts, kz, strength, q.data(), nTypes,
                    in.centred))
          continue;
        const TBeamIndices b{hkl[0], hkl[1], hkl[2]};
        if (std::find(list.begin() + 1, list.end(), b) != list.end()) continue;
        list.push_back(b);
        take(b);
      }
}

}  // namespace

bool gcheck(const numeric::TCellMetric& metric, const long hkl[3], float gMax, float minStrength, float maxExcitation, const float zoneUnit[3],
            const float tilts[9], float Kz, float strength, const float* q, long nTypes, bool centred) {
  const float g[3] = {float(hkl[0]), float(hkl[1]), float(hkl[2])};
  const double length = metric.Length(LatticeSpace::kReciprocal, g);
  if (length == 0 || length > gMax) return false;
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
  double ratio;
  if (double(lo) * hi <= 0 || maxExcitation >= nearest) {
    ratio = 10000;
  } else {
    double sum = 0;
    for (long t = 0; t < nTypes; ++t) sum += 0.02395 / (double(q[t]) + length * length / 4);
    ratio = double(strength) * sum / nearest;
  }
  return ratio > minStrength;
}

void CountInitialBeams(long& count, const TBeamSelectionInput& input) {
  std::vector<TBeamIndices> list;
  EnumerateBeams(input, list, [](const TBeamIndices&) {});
  count = long(list.size());
}

void gselct(long& count, std::vector<TBeamIndices>& hkl, const TBeamSelectionInput& input) {
  EnumerateBeams(input, hkl, [](const TBeamIndices&) {});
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
