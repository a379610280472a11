#include "crystal/ProjectedPotential.h"

#include <cmath>
#include <cstdio>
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
  const bool absorbing = request.absorption != TAbsorptionKind::kNone;
  const double percent = request.absorptionPercent / 100.0;

  std::vector<TPotentialFactorKey> keys;
  std::vector<std::size_t> keyOfAtom(taken.size());
  for (std::size_t n = 0; n < taken.size(); ++n) {
    const TPotentialFactorKey key{taken[n]->type, taken[n]->atomicNumber, taken[n]->thermal};
    std::size_t k = 0;
    while (k < keys.size() && !(keys[k] == key)) ++k;
    if (k == keys.size()) keys.push_back(key);
    keyOfAtom[n] = k;
  }

  // The inelastic absorption reaches the zero beam only.
  std::complex<double> inelasticZero;
  if (absorbing && request.inelastic)
    for (const TPotentialAtom* atom : taken)
      inelasticZero += conversion * atom->occupancy *
                       InelasticAbsorptionLenzModel(0.0f, atom->atomicNumber, atom->thermal,
                                                    static_cast<float>(request.voltage),
                                                    static_cast<float>(request.wavelength));

  const std::size_t columns = static_cast<std::size_t>(ny2 + 1);
  std::vector<double> factor(keys.size() * columns), sumRe(columns), sumIm(columns);
  std::vector<double> g2OfColumn(columns);
  const double twoPi = 2.0 * std::numbers::pi;

  auto store = [&](long h, long k, std::complex<double> v, bool keepImaginary) {
    const long hh = (h % nx + nx) % nx, kk = (k % ny + ny) % ny;
    *potential.GetRealHK(hh, kk) = static_cast<float>(v.real());
    *potential.GetImagHK(hh, kk) = keepImaginary ? static_cast<float>(v.imag()) : 0.0f;
  };
  const long progressStep = nx2 / 5;
  long row = 0;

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
    for (std::size_t n = 0; n < taken.size() && used > 0; ++n) {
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
      const std::complex<double> e(conversion * sumRe[k], conversion * sumIm[k]);
      // The absorptive sums of computed absorption need the absorptive scattering factors of
      // thermal diffuse scattering, which no table here provides: A stays 0 (the caller says so).
      const std::complex<double> a;
      const std::complex<double> in = (h == 0 && k == 0) ? inelasticZero : std::complex<double>();
      const std::complex<double> i(0, 1);
      std::complex<double> value = e, mirror = std::conj(e);
      if (request.absorption == TAbsorptionKind::kComputed) {
        value = e + i * (a + in);
        mirror = std::conj(e) + i * (std::conj(a) + std::conj(in));
      } else if (request.absorption == TAbsorptionKind::kProportional) {
        value = e + i * (percent * e + in);
        mirror = std::conj(e) + i * (percent * std::conj(e) + std::conj(in));
      }
      const bool keepImaginary = absorbing || !request.dropImaginary;
      store(h, static_cast<long>(k), value, keepImaginary);
      if (k > 0) store(-h, -static_cast<long>(k), mirror, keepImaginary);
      if (request.strongTerms != nullptr && std::abs(e) > request.strongThreshold &&
          request.strongTerms->size() < request.maxStrongTerms) {
        const std::complex<double> absorptive =
            request.absorption == TAbsorptionKind::kProportional ? percent * e : a;
        request.strongTerms->push_back({h, static_cast<long>(k), std::sqrt(g2OfColumn[k]), e, absorptive, in});
      }
    }
    ++row;
    if (request.reportProgress && progressStep > 0 && row % progressStep == 0) {
      char text[96];
      const long pct = (10 * row) / progressStep;
      if (request.progressSlices > 0)
        std::snprintf(text, sizeof text, "Potential [%d of %d]: %ld Perc. completed", request.progressSlice,
                      request.progressSlices, pct);
      else
        std::snprintf(text, sizeof text, "Potential: %ld Perc. completed", pct);
      WriteStatus(text);
    }
  }
  if (request.transform)
    potential.IFFT(true, false);
  else
    potential.mStorageMode = kReciprocalSpaceStorage;
  return true;
}
