/*
 * Builds the Fourier coefficients of the potential of the atoms in a slab, optionally with an
 * absorptive part, and on request transforms them to real space. For each row h it evaluates the
 * scattering factors of the distinct atom kinds, sums them over the atoms with a phase recurrence
 * along k, then scales, adds absorption and stores. Without allColumns the sums cover k >= 0 and
 * the other half is filled in from the mirror terms. The work arrays are reused from row to row. A
 * false result means a refused input or an abort.
 */
#include "crystal/ProjectedPotential.h"

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <numbers>
#include <tuple>

#include "app/UserMessages.h"
#include "crystal/ElementData.h"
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
  // Terms beyond the g limit are not stored later, so they rely on this clearing.
  potential = 0.0f;
  std::vector<const TPotentialAtom*> taken;
  // The range is half open, so an atom on the border of two adjoining slabs is taken by one of
  // them.
  for (const auto& atom : atoms)
    if (atom.z >= request.zLow && atom.z < request.zHigh) taken.push_back(&atom);
  if (taken.empty()) return true;

  const long nx = potential.mWidth, ny = potential.mHeight;
  const long nx2 = nx / 2, ny2 = ny / 2;
  if (nx2 == 0) return PutMessage("Error: Width of calculation is zero"), false;
  if (ny2 == 0) return PutMessage("Error: Height of calculation is zero"), false;
  // Written as !(x > 0) so that NaN is refused along with zero and negative values; isfinite adds
  // infinity.
  if (!(cell.aStar > 0) || !std::isfinite(cell.aStar)) return PutMessage("Error: A* is zero"), false;
  if (!(cell.bStar > 0) || !std::isfinite(cell.bStar)) return PutMessage("Error: B* is zero"), false;
  if (!(cell.volume > 0) || !std::isfinite(cell.volume) || request.slabCount < 1)
    return PutMessage("Error: the cell volume is zero"), false;

  // Equal to dividing by volume / slabCount, the volume of one slab.
  const double conversion = kPotentialConversion * request.slabCount / cell.volume;
  // The default limit keeps the circle inside the array for an oblique cell as well: the line h =
  // nx2 - 1 lies (nx2 - 1) * aStar * sinGamma from the origin, not (nx2 - 1) * aStar. With a width
  // of 256 no term beyond |h| = 127 is then used.
  const double gmax =
      request.gMax > 0 ? request.gMax : cell.sinGamma * std::min((nx2 - 1) * cell.aStar, (ny2 - 1) * cell.bStar);
  const double gmax2 = gmax * gmax;
  const bool absorbing = request.absorption != TAbsorptionKind::kNone;
  const double percent = request.absorptionPercent / 100.0;
  std::vector<TPotentialHarmonic> harmonics = request.harmonics;
  if (harmonics.empty()) harmonics.push_back({});
  const std::size_t harmonicCount = harmonics.size();
  const bool projection = harmonicCount == 1 && harmonics[0].l == 0;

  std::vector<TPotentialFactorKey> keys;
  std::vector<std::size_t> keyOfAtom(taken.size());
  for (std::size_t n = 0; n < taken.size(); ++n) {
    const TPotentialFactorKey key{taken[n]->type, taken[n]->atomicNumber, taken[n]->thermal};
    std::size_t k = 0;
    while (k < keys.size() && !(keys[k] == key)) ++k;
    if (k == keys.size()) keys.push_back(key);
    keyOfAtom[n] = k;
  }

  // The inelastic absorption reaches the zero beam only, with the amplitude that removes the
  // Lenz model's whole inelastic cross-section from the beam. (The differential amplitude at
  // zero angle would put ~160 V of absorption into silicon, absorbing the beam within a few nm.)
  std::complex<double> inelasticZero;
  if (absorbing && request.inelastic && projection)
    for (const TPotentialAtom* atom : taken)
      inelasticZero += conversion * atom->occupancy *
                       InelasticAbsorptionAmplitude(atom->atomicNumber, static_cast<float>(request.voltage),
                                                    static_cast<float>(request.wavelength));

  // Column c holds k = firstK + c.
  const long firstK = request.allColumns ? 1 - ny2 : 0;
  // For a height of 256 this is 256 columns, k = -127 to 128, or 129 columns, k = 0 to 128.
  const std::size_t columns = static_cast<std::size_t>(request.allColumns ? 2 * ny2 : ny2 + 1);
  // Tables are laid out by key, then harmonic, then column: entry key * planes + j * columns + c.
  // The sums have the same layout without the key.
  const std::size_t planes = harmonicCount * columns;
  std::vector<double> factor(keys.size() * planes), sumRe(planes), sumIm(planes);
  // Computed absorption: the absorptive factors of each key and their sums.
  const bool computed = request.absorption == TAbsorptionKind::kComputed;
  const TAbsorptiveFactors& thermalDiffuse = AbsorptiveFactors();
  std::vector<double> absorptiveFactor, sumARe, sumAIm;
  if (computed) absorptiveFactor.assign(keys.size() * planes, 0.0), sumARe.resize(planes), sumAIm.resize(planes);
  std::vector<double> g2OfColumn(columns), g2OfTerm(planes);
  const double twoPi = 2.0 * std::numbers::pi;

  auto store = [&](long h, long k, std::complex<double> v, bool keepImaginary) {
    // Negative indices wrap to the upper end of the array: h = -3 with a width of 256 goes to 253.
    // The inner + nx is needed because % keeps the sign.
    const long hh = (h % nx + nx) % nx, kk = (k % ny + ny) % ny;
    *potential.GetRealHK(hh, kk) = static_cast<float>(v.real());
    *potential.GetImagHK(hh, kk) = keepImaginary ? static_cast<float>(v.imag()) : 0.0f;
  };
  // About a tenth of the 2 * nx2 rows. It is 0 for nx2 below 5, which the progress test checks
  // before dividing by it.
  const long progressStep = nx2 / 5;
  long row = 0;

  for (long h = 1 - nx2; h <= nx2; ++h) {
    ProcessEvents();
    // On an abort the rows stored so far stay in the array, without a transform or a change of
    // storage mode.
    if (gAbort) return false;
    long lastColumn = -1;
    for (std::size_t c = 0; c < columns; ++c) {
      const long k = firstK + static_cast<long>(c);
      g2OfColumn[c] = cell.G2(h, k, 0);
      for (std::size_t j = 0; j < harmonicCount; ++j)
        g2OfTerm[j * columns + c] = harmonics[j].l == 0 ? g2OfColumn[c] : cell.G2(h, k, harmonics[j].l);
      // Remembers the last column inside the circle. Columns before it may lie outside, but the
      // recurrence along k still has to pass through them, so they get factor 0 and are skipped
      // when storing.
      if (g2OfColumn[c] <= gmax2) lastColumn = static_cast<long>(c);
    }
    const std::size_t used = static_cast<std::size_t>(lastColumn + 1);
    for (std::size_t key = 0; key < keys.size(); ++key)
      for (std::size_t j = 0; j < harmonicCount; ++j)
        for (std::size_t c = 0; c < used; ++c) {
          const TPotentialFactorKey& kind = keys[key];
          const double g2 = g2OfTerm[j * columns + c];
          double f = 0, fa = 0;
          // Both lengths must be within the limit: the in-plane one decides whether the term
          // exists, the one with l whether this harmonic adds to it.
          if (g2OfColumn[c] <= gmax2 && g2 <= gmax2) {
            // With computed absorption the thermal-diffuse factors replace the elastic one for a B
            // within their tables; where they cannot be evaluated the specimen's own factor is
            // used and the absorptive part is 0.
            bool evaluated = false;
            const char* symbol = ElementSymbol(kind.atomicNumber);
            if (computed && thermalDiffuse && symbol != nullptr && kind.thermal >= 0.001f && kind.thermal <= 2.0f) {
              double fr = 0, fi = 0;
              // The routine takes g / 2, and 0 as its result means success.
              evaluated = thermalDiffuse(symbol, kind.thermal, std::sqrt(g2) / 2, request.voltage, fr, fi) == 0;
              if (evaluated) f = fr, fa = fi;
            }
            if (!evaluated)
              f = factors.ScatteringFactor(static_cast<float>(g2), kind.type, kind.atomicNumber, kind.thermal);
          }
          factor[key * planes + j * columns + c] = f;
          if (computed) absorptiveFactor[key * planes + j * columns + c] = fa;
        }
    for (std::size_t j = 0; j < harmonicCount; ++j) {
      // Clearing up to used is enough, as nothing beyond it is read in this row.
      std::fill_n(sumRe.begin() + j * columns, used, 0.0);
      std::fill_n(sumIm.begin() + j * columns, used, 0.0);
      if (computed) {
        std::fill_n(sumARe.begin() + j * columns, used, 0.0);
        std::fill_n(sumAIm.begin() + j * columns, used, 0.0);
      }
    }
    for (std::size_t n = 0; n < taken.size() && used > 0; ++n) {
      const TPotentialAtom& atom = *taken[n];
      const double w = atom.occupancy;
      // The factor e^{-2 pi i y} by which the phase advances from one column to the next.
      const double sr = std::cos(twoPi * atom.y), si = -std::sin(twoPi * atom.y);
      for (std::size_t j = 0; j < harmonicCount; ++j) {
        const double* f = &factor[keyOfAtom[n] * planes + j * columns];
        const double* fa = computed ? &absorptiveFactor[keyOfAtom[n] * planes + j * columns] : nullptr;
        double* re = &sumRe[j * columns];
        double* im = &sumIm[j * columns];
        // e^{-2 pi i (h x + k y + l z)} by recurrence along k.
        const double start = twoPi * (h * atom.x + firstK * atom.y + harmonics[j].l * atom.z);
        double pr = std::cos(start), pi = -std::sin(start);
        for (std::size_t c = 0; c < used; ++c) {
          const double fw = f[c] * w;
          re[c] += fw * pr;
          im[c] += fw * pi;
          if (fa != nullptr) {
            sumARe[j * columns + c] += fa[c] * w * pr;
            sumAIm[j * columns + c] += fa[c] * w * pi;
          }
          // Complex product (pr + i pi)(sr + i si). t holds the new real part because the next
          // line still needs the old pr.
          const double t = pr * sr - pi * si;
          pi = pr * si + pi * sr;
          pr = t;
        }
      }
    }
    for (std::size_t c = 0; c < used; ++c) {
      if (g2OfColumn[c] > gmax2) continue;
      const long k = firstK + static_cast<long>(c);
      std::complex<double> e, a;
      for (std::size_t j = 0; j < harmonicCount; ++j) {
        const std::size_t at = j * columns + c;
        e += harmonics[j].weight * std::complex<double>(sumRe[at], sumIm[at]);
        if (computed) a += harmonics[j].weight * std::complex<double>(sumARe[at], sumAIm[at]);
      }
      e *= conversion;
      a *= conversion;
      const std::complex<double> in = (h == 0 && k == 0) ? inelasticZero : std::complex<double>();
      const std::complex<double> i(0, 1);
      // The mirror term belongs to (-h, -k). With absorption it is not the conjugate of value,
      // because the i in front of the absorptive part must keep its sign: e = 2 with 10 percent
      // gives 2 + 0.2i for both terms, where conjugating would give 2 - 0.2i.
      std::complex<double> value = e, mirror = std::conj(e);
      if (request.absorption == TAbsorptionKind::kComputed) {
        value = e + i * (a + in);
        mirror = std::conj(e) + i * (std::conj(a) + std::conj(in));
      } else if (request.absorption == TAbsorptionKind::kProportional) {
        value = e + i * (percent * e + in);
        mirror = std::conj(e) + i * (percent * std::conj(e) + std::conj(in));
      }
      // dropImaginary has an effect just without absorption, whose part would be lost with the
      // imaginary one.
      const bool keepImaginary = absorbing || !request.dropImaginary;
      store(h, k, value, keepImaginary);
      // k = 0 needs no mirror, since the loop over h reaches both h and -h.
      if (k > 0 && !request.allColumns) store(-h, -k, mirror, keepImaginary);
      // The threshold is compared with the elastic part alone. Mirror terms are not listed, and
      // once maxStrongTerms is reached further terms are dropped in loop order, not by strength.
      if (request.strongTerms != nullptr && std::abs(e) > request.strongThreshold &&
          request.strongTerms->size() < request.maxStrongTerms) {
        const std::complex<double> absorptive =
            request.absorption == TAbsorptionKind::kProportional ? percent * e : a;
        request.strongTerms->push_back({h, k, std::sqrt(g2OfColumn[c]), e, absorptive, in});
      }
    }
    ++row;
    if (request.reportProgress && progressStep > 0 && row % progressStep == 0) {
      char text[96];
      // For nx2 = 128 the step is 25, so row 25 reports 10 and row 250 reports 100.
      const long pct = (10 * row) / progressStep;
      if (request.sliceOfCellProgress)
        std::snprintf(text, sizeof text, "Potential(%d): %ld Perc. completed", request.progressSlice, pct);
      else if (request.progressSlices > 0)
        std::snprintf(text, sizeof text, "Potential [%d of %d]: %ld Perc. completed", request.progressSlice,
                      request.progressSlices, pct);
      else
        std::snprintf(text, sizeof text, "Potential: %ld Perc. completed", pct);
      WriteStatus(text);
    }
  }
  // Without the transform the coefficients stay as stored, and the mode must say so for later
  // users of the array.
  if (request.transform)
    potential.IFFT(true, false);
  else
    potential.mStorageMode = kReciprocalSpaceStorage;
  return true;
}
