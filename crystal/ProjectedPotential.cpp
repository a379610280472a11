#include "crystal/ProjectedPotential.h"

#include <cmath>
#include <numbers>
#include <tuple>

#include "app/UserMessages.h"
#include "numeric/TArray.h"

namespace {

// The distinct (type, Z, B) combinations of the atoms taken, so that each scattering factor is
// evaluated once per coefficient however many atoms share it.
struct TPotentialFactorKey {
  short type;
  short atomicNumber;
  float thermal;
  bool operator==(const TPotentialFactorKey&) const = default;
};

}  // namespace

bool CalculateProjectedPotential(TArray& potential, const TPotentialCell& cell, const std::vector<TPotentialAtom>& atoms,
                                 const TScatteringParameters& factors, const TPotentialRequest& request) {
  if (!potential.mIsComplex) potential.MakeComplex();
  potential = 0.0f;
  std::vector<const TPotentialAtom*> taken;
  for (const auto& atom : atoms)
    if (atom.z >= request.zLow && atom.z < request.zHigh) taken.push_back(&atom);
  if (taken.empty()) return true;

  const long nx = potential.mWidth, ny = potential.mHeight;
  const long nx2 = nx / 2, ny2 = ny / 2;
  if (nx2 == 0) return PutMessage("Error: Width of calculation is zero"), false;
  if (ny2 == 0) return PutMessage("Error: Height of calculation is zero"), false;
  if (!(cell.aStar > 0) || !std::isfinite(cell.aStar)) return PutMessage("Error: A* is zero"), false;
  if (!(cell.bStar > 0) || !std::isfinite(cell.bStar)) return PutMessage("Error: B* is zero"), false;
  if (!(cell.volume > 0) || !std::isfinite(cell.volume) || request.slabCount < 1)
    return PutMessage("Error: the cell volume is zero"), false;

  const double conversion = kPotentialConversion * request.slabCount / cell.volume;
  const double gmax = cell.sinGamma * std::min((nx2 - 1) * cell.aStar, (ny2 - 1) * cell.bStar);
  const double gmax2 = gmax * gmax;

  std::vector<TPotentialFactorKey> keys;
  std::vector<std::size_t> keyOfAtom(taken.size());
  for (std::size_t n = 0; n < taken.size(); ++n) {
    const TPotentialFactorKey key{taken[n]->type, taken[n]->atomicNumber, taken[n]->thermal};
    std::size_t k = 0;
    while (k < keys.size() && !(keys[k] == key)) ++k;
    if (k == keys.size()) keys.push_back(key);
    keyOfAtom[n] = k;
  }

  const std::size_t columns = static_cast<std::size_t>(ny2 + 1);
  std::vector<double> factor(keys.size() * columns), sumRe(columns), sumIm(columns);
  std::vector<double> g2OfColumn(columns);
  const double twoPi = 2.0 * std::numbers::pi;

  auto store = [&](long h, long k, double re, double im) {
    const long hh = (h % nx + nx) % nx, kk = (k % ny + ny) % ny;
    *potential.GetRealHK(hh, kk) = static_cast<float>(re);
    *potential.GetImagHK(hh, kk) = request.dropImaginary ? 0.0f : static_cast<float>(im);
  };

  for (long h = 1 - nx2; h <= nx2; ++h) {
    ProcessEvents();
    if (gAbort) return false;
    long lastColumn = -1;
    for (long k = 0; k <= ny2; ++k) {
      const double ha = h * cell.aStar, kb = k * cell.bStar;
      const double g2 = ha * ha + kb * kb - 2.0 * ha * kb * cell.cosGamma;
      g2OfColumn[k] = g2;
      if (g2 <= gmax2) lastColumn = k;
    }
    if (lastColumn < 0) continue;
    const std::size_t used = static_cast<std::size_t>(lastColumn + 1);
    for (std::size_t key = 0; key < keys.size(); ++key)
      for (std::size_t k = 0; k < used; ++k)
        factor[key * columns + k] =
            g2OfColumn[k] <= gmax2
                ? factors.ScatteringFactor(static_cast<float>(g2OfColumn[k]), keys[key].type, keys[key].atomicNumber,
                                           keys[key].thermal)
                : 0.0;
    std::fill(sumRe.begin(), sumRe.begin() + used, 0.0);
    std::fill(sumIm.begin(), sumIm.begin() + used, 0.0);
    for (std::size_t n = 0; n < taken.size(); ++n) {
      const TPotentialAtom& atom = *taken[n];
      const double* f = &factor[keyOfAtom[n] * columns];
      const double w = atom.occupancy;
      // e^{-2 pi i (h x + k y)} by recurrence along k.
      double pr = std::cos(twoPi * h * atom.x), pi = -std::sin(twoPi * h * atom.x);
      const double sr = std::cos(twoPi * atom.y), si = -std::sin(twoPi * atom.y);
      for (std::size_t k = 0; k < used; ++k) {
        const double fw = f[k] * w;
        sumRe[k] += fw * pr;
        sumIm[k] += fw * pi;
        const double t = pr * sr - pi * si;
        pi = pr * si + pi * sr;
        pr = t;
      }
    }
    for (std::size_t k = 0; k < used; ++k) {
      if (g2OfColumn[k] > gmax2) continue;
      const double re = conversion * sumRe[k], im = conversion * sumIm[k];
      store(h, static_cast<long>(k), re, im);
      if (k > 0) store(-h, -static_cast<long>(k), re, -im);
    }
  }
  if (request.transform)
    potential.IFFT(true, false);
  else
    potential.mStorageMode = kReciprocalSpaceStorage;
  return true;
}
