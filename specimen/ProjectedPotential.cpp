#include "specimen/ProjectedPotential.h"

#include <cmath>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <tuple>

#include "app/UserMessages.h"
#include "crystal/ElementData.h"
#include "specimen/BlochScatteringFactors.h"
#include "numeric/Rounding.h"
#include "numeric/FloatBlock.h"
#include "numeric/KeptWorkspaces.h"
#include "numeric/TFftPlan.h"
#include "numeric/TNonUniformFourier.h"
#include "numeric/TArray.h"
#include "app/StopRequests.h"

// The distinct (type, Z, B) combinations of the atoms taken, so that each scattering factor is
// evaluated once per coefficient however many atoms share it.
struct TPotentialFactorKey {
  short type;
  short atomicNumber;
  float thermal;
  bool operator==(const TPotentialFactorKey&) const = default;
};

// What a table of factors was made for, compared whole.
struct TFactorTableKey {
  long nx = 0, ny = 0;
  TPotentialCell cell;
  double gmax2 = -1;
  long firstK = 0;
  std::size_t columns = 0;
  std::vector<int> ls;
  bool operator==(const TFactorTableKey&) const = default;
};

struct TPotentialFactorCache::TData {
  TFactorTableKey madeFor;
  std::vector<TPotentialFactorKey> keys;
  // Per key the factors at |g|² = 0 and at a third of the cut-off, to notice other factors.
  std::vector<double> probes;
  // Row by row (h = 1 - nx/2 ... nx/2), key by key, the factors of every column and harmonic.
  std::vector<double> table;
  // Row by row, the in-plane |g|² of every column and the columns up to the last inside.
  std::vector<double> g2Rows;
  std::vector<std::size_t> usedRows;
  // The factors of halfKeys laid out as the half spectra: key by key, k = −halfK … halfK row by
  // row, h = 0 … halfH along each (made from the table on first use).
  std::vector<double> halfFactors;
  std::vector<TPotentialFactorKey> halfKeys;
  long halfH = -1, halfK = -1;
};

TPotentialFactorCache::TPotentialFactorCache() : mData(std::make_unique<TData>()) {}
TPotentialFactorCache::~TPotentialFactorCache() = default;
void TPotentialFactorCache::Clear() { *mData = TData(); }
std::size_t TPotentialFactorCache::KeptBytes() const {
  const TData& d = *mData;
  return sizeof(double) * (d.probes.capacity() + d.table.capacity() + d.g2Rows.capacity() + d.halfFactors.capacity()) +
         sizeof(std::size_t) * d.usedRows.capacity();
}

namespace {

// Two doubles processed together (the same operations on each, so each lane gives what the
// scalar code gives).
typedef double TPotentialDoublePair __attribute__((vector_size(16)));

// re[c] += f[c] w Re(r e[c]), im[c] += f[c] w Im(r e[c]) for c < used, with the row phase r and
// the column phases e (kr, ki).
void AccumulatePhaseTableTerms(double* re, double* im, const double* f, const double* kr, const double* ki, double rr,
                               double ri, double w, std::size_t used) {
  std::size_t c = 0;
  const TPotentialDoublePair vrr = {rr, rr}, vri = {ri, ri}, vw = {w, w};
  for (; c + 2 <= used; c += 2) {
    TPotentialDoublePair a, b, fv, r, i;
    std::memcpy(&a, kr + c, sizeof a);
    std::memcpy(&b, ki + c, sizeof b);
    std::memcpy(&fv, f + c, sizeof fv);
    std::memcpy(&r, re + c, sizeof r);
    std::memcpy(&i, im + c, sizeof i);
    const TPotentialDoublePair pr = vrr * a - vri * b, pi = vrr * b + vri * a, fw = fv * vw;
    r += fw * pr;
    i += fw * pi;
    std::memcpy(re + c, &r, sizeof r);
    std::memcpy(im + c, &i, sizeof i);
  }
  for (; c < used; ++c) {
    const double pr = rr * kr[c] - ri * ki[c], pi = rr * ki[c] + ri * kr[c], fw = f[c] * w;
    re[c] += fw * pr;
    im[c] += fw * pi;
  }
}

// Up to this many (atom, column) phases (16 bytes each) the column phases are tabulated once.
constexpr std::size_t kMaxPhaseTableEntries = 16384;

// Above this many factors (8 bytes each, 16 MB) a cache is not kept.
constexpr std::size_t kMaxCachedPotentialFactors = std::size_t(1) << 21;

double ProbeFactor(const TScatteringParameters& factors, const TPotentialFactorKey& key, double g2) {
  return factors.ScatteringFactor(static_cast<float>(g2), key.type, key.atomicNumber, key.thermal);
}

// The accuracy of the non-uniform sums, relative to the largest: well inside the single
// precision the potential is stored in.
constexpr double kNonUniformTolerance = 1e-7;

// Whether the sums of these atoms are formed by non-uniform transforms: when asked for, or, left
// to the choice, when the estimate of their cost is below that of the direct sum.
// The rows h = firstRow … firstRow + rowCount − 1 and columns c = firstColumn … firstColumn +
// columnCount − 1 (column c holds k = firstK + c) that hold every coefficient inside the cut-off:
// the disc |g| ≤ gmax reaches |h| ≤ gmax / (a* sin γ) and |k| ≤ gmax / (b* sin γ), one more for
// rounding. Outside them every factor is 0, so their sums are never formed.
struct TModeBox {
  long firstRow = 0, rowCount = 0;
  long firstColumn = 0, columnCount = 0;
};

TModeBox BandLimitedModes(const TPotentialCell& cell, double gmax, long nx2, long firstK, long columns) {
  TModeBox box{1 - nx2, 2 * nx2, 0, columns};
  const double sinGamma = std::abs(cell.sinGamma);
  if (!(sinGamma > 1e-6) || !std::isfinite(gmax)) return box;
  const double reachH = gmax / (cell.aStar * sinGamma), reachK = gmax / (cell.bStar * sinGamma);
  if (std::isfinite(reachH) && reachH + 1 < double(nx2)) {
    const long hmax = static_cast<long>(std::floor(reachH)) + 1;
    box.firstRow = -hmax, box.rowCount = 2 * hmax + 1;
  }
  if (std::isfinite(reachK)) {
    const long kmax = static_cast<long>(std::floor(std::min(reachK, 1e9))) + 1;
    const long low = std::max(firstK, -kmax), high = std::min(firstK + columns - 1, kmax);
    if (high >= low) box.firstColumn = low - firstK, box.columnCount = high - low + 1;
  }
  return box;
}

// Whether the sums of these atoms are formed by non-uniform transforms: when asked for, or, left
// to the choice, when the estimate of their cost is below that of the direct sum.
bool UseNonUniformSums(TStructureFactorSum asked, const TPotentialCell& cell, double gmax, const TModeBox& box,
                       std::size_t harmonics, std::size_t kinds, std::size_t atoms, bool allColumns) {
  if (asked != TStructureFactorSum::kChosen) return asked == TStructureFactorSum::kNonUniform;
  // The coefficients inside the cut-off: the disc's area over the reciprocal cell's, half of
  // them when each coefficient's Friedel mate is mirrored.
  const double all = double(box.rowCount) * double(box.columnCount);
  const double inside = std::numbers::pi * gmax * gmax / (cell.aStar * cell.bStar * cell.sinGamma) / (allColumns ? 1 : 2);
  const double direct = double(atoms) * double(harmonics) * std::min(all, inside);
  const double perKind = double(harmonics) * TNonUniformFourier::EstimatedCost(box.columnCount, box.rowCount,
                                                                               kNonUniformTolerance, atoms / kinds);
  return double(kinds) * perKind < direct;
}

// This thread's transform for the modes asked for, kept while they stay the same (and handed on
// to a later thread when this one ends).
struct TKeptNonUniform {
  std::unique_ptr<TNonUniformFourier> transform;
};

numeric::TKeptLease<TKeptNonUniform> NonUniformTransform(long firstH, long countH, long firstK, long countK) {
  numeric::TKeptLease<TKeptNonUniform> kept = numeric::KeptPerThread<TKeptNonUniform>();
  if (!kept->transform || !kept->transform->Fits(firstH, countH, firstK, countK, kNonUniformTolerance)) {
    kept->transform.reset();
    kept->transform = std::make_unique<TNonUniformFourier>(firstH, countH, firstK, countK, kNonUniformTolerance);
  }
  return kept;
}

// The inverse transform (not normalised) of a Hermitian spectrum, F(−u, −v) = F(u, v)*, into
// real space: the array stays complex with the real transform in its real parts and 0 in the
// imaginary ones. Only the elements u = 0 … W/2 of each row are read. About half the work of the
// complex transform; false (the array unchanged) when no plan could be made.
bool InverseTransformOfHermitian(TArray& spectrum) {
  const long width = spectrum.mWidth, rows = spectrum.mHeight, rowElements = width / 2 + 1;
  // The half spectrum and the real result, kept per thread for repeated transforms of a size.
  struct THermitianWork {
    TFloatBlock half, real;
    long halfFloats = 0, realFloats = 0;
    long KeptBytes() const { return long(sizeof(float)) * (halfFloats + realFloats); }
  };
  const numeric::TKeptLease<THermitianWork> work = numeric::KeptPerThread<THermitianWork>();
  TFloatBlock& half = work->half;
  TFloatBlock& real = work->real;
  if (work->halfFloats < 2 * rowElements * rows) {
    half.reset(), work->halfFloats = 0;
    half = MakeFloatBlock(2 * rowElements * rows), work->halfFloats = 2 * rowElements * rows;
  }
  if (work->realFloats < spectrum.mCount) {
    real.reset(), work->realFloats = 0;
    real = MakeFloatBlock(spectrum.mCount), work->realFloats = spectrum.mCount;
  }
  float* const data = spectrum.mData;
  for (long r = 0; r < rows; ++r)
    std::memcpy(half.get() + 2 * r * rowElements, data + 2 * r * width, sizeof(float) * std::size_t(2 * rowElements));
  if (!TFftPlan::HalfSpectrumToReal(half.get(), real.get(), {width, rows})) return false;
  const float* from = real.get();
  for (long i = 0; i < spectrum.mCount; ++i) data[2 * i] = from[i], data[2 * i + 1] = 0.0f;
  spectrum.mStorageMode = kRealSpaceStorage;
  return true;
}

// The potential of a real projection (no absorption, one plain harmonic l = 0, the cut-off inside
// the Nyquist row and column) through the non-uniform transforms of each kind's positions into
// the modes h = 0 … hmax, k = −kmax … kmax: V(h, k) = conversion Σ_kinds f(g) S(h, k), laid out as
// the half spectrum the real inverse transform reads, so that no coefficient is written twice
// (as itself and as its Friedel mate) and the rows are written in order. `factorTable` holds the
// factors key by key, k by k, h fastest, as the sums (0 outside the cut-off). With `transform`,
// the potential becomes the real-space potential (imaginary parts 0); otherwise it holds the
// coefficients, each with its mate. False (the potential untouched) when a transform cannot be
// made.
bool RealPotentialByTransforms(TArray& potential, const std::vector<const TPotentialAtom*>& taken,
                               const std::vector<std::size_t>& keyOfAtom, std::size_t keyCount, long hmax, long kmax,
                               const double* factorTable, double conversion, bool transform) {
  const long nx = potential.mWidth, ny = potential.mHeight, rowElements = nx / 2 + 1;
  const long countH = hmax + 1, countK = 2 * kmax + 1;
  const std::size_t modes = static_cast<std::size_t>(countH * countK);
  const numeric::TKeptLease<TKeptNonUniform> keptTransform = NonUniformTransform(0, countH, -kmax, countK);
  TNonUniformFourier& nonUniform = *keptTransform->transform;
  // The positions, the half spectrum and the sums, kept per thread for repeated potentials of a
  // size (and handed on to a later thread when this one ends).
  struct TRealPotentialWork {
    std::vector<double> xs, ys;
    std::vector<std::complex<double>> strengths;
    TFloatBlock half;
    long halfFloats = 0;
    // With several kinds, Σ f S over the kinds so far at every mode (real and imaginary parts).
    std::vector<double> sums;
    std::vector<std::complex<double>> uncorrected;
    std::size_t KeptBytes() const {
      return sizeof(double) * (xs.capacity() + ys.capacity() + sums.capacity()) +
             sizeof(std::complex<double>) * (strengths.capacity() + uncorrected.capacity()) +
             sizeof(float) * std::size_t(halfFloats);
    }
  };
  const numeric::TKeptLease<TRealPotentialWork> work = numeric::KeptPerThread<TRealPotentialWork>();
  std::vector<double>& xs = work->xs;
  std::vector<double>& ys = work->ys;
  std::vector<double>& sums = work->sums;
  std::vector<std::complex<double>>& strengths = work->strengths;
  std::vector<std::complex<double>>& uncorrected = work->uncorrected;
  const long halfFloats = 2 * rowElements * ny;
  if (work->halfFloats < halfFloats) {
    work->half.reset(), work->halfFloats = 0;
    work->half = MakeFloatBlock(halfFloats), work->halfFloats = halfFloats;
  }
  float* const half = work->half.get();
  if (keyCount > 1) sums.resize(2 * modes);
  // The transform's modes are not yet divided by the kernel's transform: each factor is taken
  // times that division and the conversion to volts, conversion ck ch f.
  const std::vector<double>& correctionH = nonUniform.CorrectionsH();
  const std::vector<double>& correctionK = nonUniform.CorrectionsK();
  for (std::size_t key = 0; key < keyCount; ++key) {
    xs.clear(), ys.clear(), strengths.clear();
    for (std::size_t n = 0; n < taken.size(); ++n)
      if (keyOfAtom[n] == key) {
        xs.push_back(taken[n]->x), ys.push_back(taken[n]->y);
        strengths.emplace_back(double(taken[n]->occupancy), 0.0);
      }
    if (!nonUniform.Transform(xs.data(), ys.data(), strengths.data(), xs.size(), uncorrected,
                              TNonUniformFourier::KernelCorrection::kLeftToCaller))
      return false;
    const bool lastKey = key + 1 == keyCount;
    for (long k = -kmax; k <= kmax; ++k) {
      const std::size_t first = static_cast<std::size_t>((k + kmax) * countH);
      const double* f = factorTable + key * modes + first;
      const std::complex<double>* g = uncorrected.data() + first;
      const double rowScale = conversion * correctionK[static_cast<std::size_t>(k + kmax)];
      double* sum = keyCount > 1 ? sums.data() + 2 * first : nullptr;
      float* line = half + 2 * (k >= 0 ? k : k + ny) * rowElements;
      for (long h = 0; h < countH; ++h) {
        const double scale = rowScale * correctionH[static_cast<std::size_t>(h)] * f[h];
        double re = scale * g[h].real(), im = scale * g[h].imag();
        if (sum != nullptr && key > 0) re += sum[2 * h], im += sum[2 * h + 1];
        if (lastKey) {
          line[2 * h] = static_cast<float>(re), line[2 * h + 1] = static_cast<float>(im);
        } else {
          sum[2 * h] = re, sum[2 * h + 1] = im;
        }
      }
    }
  }
  for (long row = 0; row < ny; ++row) {
    const long k = row <= ny / 2 ? row : row - ny;
    float* line = half + 2 * row * rowElements;
    if (k < -kmax || k > kmax) {
      std::memset(line, 0, sizeof(float) * static_cast<std::size_t>(2 * rowElements));
      continue;
    }
    // The column h = 0 exactly Hermitian, as the direct sums give it: (0, 0) real, (0, −k) the
    // conjugate of (0, k).
    if (k == 0) line[1] = 0.0f;
    if (k < 0) {
      const float* mate = half + 2 * (-k) * rowElements;
      line[0] = mate[0], line[1] = -mate[1];
    }
    std::memset(line + 2 * countH, 0, sizeof(float) * static_cast<std::size_t>(2 * (rowElements - countH)));
  }
  float* const data = potential.mData;
  const long count = potential.mCount;
  if (transform) {
    // The real transform into the upper half of the potential's block, then spread out in place
    // to (v, 0) from the front: element i is written at 2i and 2i + 1, never beyond the value
    // count + i it is read from, so no value is overwritten before it is read.
    if (!TFftPlan::HalfSpectrumToReal(half, data + count, {nx, ny})) return false;
    typedef float TFloats4 __attribute__((vector_size(16)));
    const TFloats4 zero = {0, 0, 0, 0};
    long i = 0;
    // Four at a time: the eight floats written end at 2i + 8 ≤ count + i + 4, before the next
    // values read.
    for (; i + 4 <= count; i += 4) {
      TFloats4 values;
      std::memcpy(&values, data + count + i, sizeof values);
      const TFloats4 low = __builtin_shufflevector(values, zero, 0, 4, 1, 5);
      const TFloats4 high = __builtin_shufflevector(values, zero, 2, 6, 3, 7);
      std::memcpy(data + 2 * i, &low, sizeof low);
      std::memcpy(data + 2 * i + 4, &high, sizeof high);
    }
    for (; i < count; ++i) {
      const float v = data[count + i];
      data[2 * i] = v, data[2 * i + 1] = 0.0f;
    }
    potential.mStorageMode = kRealSpaceStorage;
    return true;
  }
  // The coefficients, h ≥ 0 as computed and h < 0 as the mates of h > 0.
  std::memset(data, 0, sizeof(float) * static_cast<std::size_t>(2 * count));
  for (long row = 0; row < ny; ++row) {
    const float* line = half + 2 * row * rowElements;
    float* to = data + 2 * row * nx;
    float* mate = data + 2 * (row == 0 ? 0 : ny - row) * nx;
    for (long h = 0; h < countH; ++h) {
      to[2 * h] = line[2 * h], to[2 * h + 1] = line[2 * h + 1];
      if (h > 0) mate[2 * (nx - h)] = line[2 * h], mate[2 * (nx - h) + 1] = -line[2 * h + 1];
    }
  }
  potential.mStorageMode = kReciprocalSpaceStorage;
  return true;
}


constexpr double kTwoPi = 2.0 * std::numbers::pi;

// What the stages of one potential share: the request, the atoms taken and their kinds, the
// grid's columns, the factors of the row at hand (or the kept table) and that row's sums.
struct TPotentialStages {
  TPotentialStages(TArray& p, const TPotentialCell& c, const TScatteringParameters& f, const TPotentialRequest& r)
      : potential(p), cell(c), factors(f), request(r) {}
  TArray& potential;
  const TPotentialCell& cell;
  const TScatteringParameters& factors;
  const TPotentialRequest& request;

  std::vector<const TPotentialAtom*> taken;
  long nx = 0, ny = 0, nx2 = 0, ny2 = 0;
  double conversion = 0, gmax = 0, gmax2 = 0, percent = 0;
  bool absorbing = false, projection = false, plainProjection = false, computed = false;
  std::vector<TPotentialHarmonic> harmonics;
  std::size_t harmonicCount = 0;
  std::vector<TPotentialFactorKey> keys;
  std::vector<std::size_t> keyOfAtom;
  std::complex<double> inelasticZero;
  // Column c holds k = firstK + c.
  long firstK = 0;
  std::size_t columns = 0, planes = 0;
  std::vector<double> factor, sumRe, sumIm;
  // Computed absorption: the absorptive factors of each key and their sums.
  std::vector<double> absorptiveFactor, sumARe, sumAIm;
  std::vector<double> g2OfColumn, g2OfTerm;
  TPotentialFactorCache::TData* cache = nullptr;
  std::vector<std::size_t> cacheSlot;
  // Per atom: its weight, the phase step e^{-2 pi i y} along k, and where its factors start in a
  // row's factors (padded to groups of four without computed absorption).
  std::size_t atomCount = 0, paddedCount = 0;
  std::vector<double> weightOf, stepRe, stepIm;
  std::vector<std::size_t> factorOffset, keyFactorOffset;
  TModeBox box;
  bool hermitian = false, realProjection = false;
  std::vector<std::vector<std::complex<double>>> spectra;
  bool nonUniform = false, phaseTable = false;
  std::vector<double> columnRe, columnIm;
  // The row phases of the table path, the row each was last computed for, and their steps.
  std::vector<double> rowRe, rowIm, rowStepRe, rowStepIm;
  std::vector<long> rowOfPhase;

  // Every path but that of real projections through transforms adds into a cleared array; an
  // error leaves it cleared.
  void Clear() const {
    std::memset(potential.mData, 0, sizeof(float) * static_cast<std::size_t>(potential.FloatCount()));
  }

  // The squared lengths of row h's coefficients and harmonics; answers the columns inside the
  // cut-off (those up to the last one inside).
  std::size_t RowGeometry(long h) {
    long lastColumn = -1;
    for (std::size_t c = 0; c < columns; ++c) {
      const long k = firstK + static_cast<long>(c);
      g2OfColumn[c] = cell.G2(h, k, 0);
      for (std::size_t j = 0; j < harmonicCount; ++j)
        g2OfTerm[j * columns + c] = harmonics[j].l == 0 ? g2OfColumn[c] : cell.G2(h, k, harmonics[j].l);
      if (g2OfColumn[c] <= gmax2) lastColumn = static_cast<long>(c);
    }
    return static_cast<std::size_t>(lastColumn + 1);
  }

  // The factors of the row whose geometry was set last, for the keys given, into out (and the
  // absorptive ones into outA with computed absorption).
  void EvaluateRow(std::size_t used, const std::vector<TPotentialFactorKey>& forKeys, double* out, double* outA) const {
    for (std::size_t key = 0; key < forKeys.size(); ++key)
      for (std::size_t j = 0; j < harmonicCount; ++j)
        for (std::size_t c = 0; c < used; ++c) {
          const TPotentialFactorKey& kind = forKeys[key];
          const double g2 = g2OfTerm[j * columns + c];
          double f = 0, fa = 0;
          if (g2OfColumn[c] <= gmax2 && g2 <= gmax2) {
            // With computed absorption the thermal-diffuse factors replace the elastic one for a B
            // within their tables; where they cannot be evaluated the specimen's own factor is
            // used and the absorptive part is 0.
            bool evaluated = false;
            const char* symbol = ElementSymbol(kind.atomicNumber);
            if (computed && symbol != nullptr && kind.thermal >= 0.001f && kind.thermal <= 2.0f) {
              double fr = 0, fi = 0;
              evaluated = bloch::atom(symbol, kind.thermal, std::sqrt(g2) / 2, request.voltage, fr, fi) == 0;
              if (evaluated) f = fr, fa = fi;
            }
            if (!evaluated)
              f = factors.ScatteringFactor(static_cast<float>(g2), kind.type, kind.atomicNumber, kind.thermal);
          }
          out[key * planes + j * columns + c] = f;
          if (outA != nullptr) outA[key * planes + j * columns + c] = fa;
        }
  }
};

// One row h of coefficients: the columns up to the last inside the cut-off, their factors (key
// by key, from the kept table or evaluated) and their in-plane |g|².
struct TPotentialRow {
  long h = 0;
  std::size_t used = 0;
  const double* factors = nullptr;
  const double* g2 = nullptr;
};

// The atoms of the height range or slab asked for.
void SelectAtoms(TPotentialStages& s, const std::vector<TPotentialAtom>& atoms) {
  const double cellHeight = CellHeightOf(s.cell);
  for (const auto& atom : atoms) {
    const bool inside = s.request.slab >= 0
                            ? SlabOfHeight(atom.z, s.request.slabCount, cellHeight) == s.request.slab
                            : atom.z >= s.request.zLow && atom.z < s.request.zHigh;
    if (inside) s.taken.push_back(&atom);
  }
}

// The grid, the cut-off, the harmonics and the kinds of atom; the message when the grid or the
// cell cannot be used, else null.
const char* PlanCoefficients(TPotentialStages& s) {
  const TPotentialCell& cell = s.cell;
  const TPotentialRequest& request = s.request;
  s.nx = s.potential.mWidth, s.ny = s.potential.mHeight;
  s.nx2 = s.nx / 2, s.ny2 = s.ny / 2;
  if (s.nx2 == 0) return "Error: Width of calculation is zero";
  if (s.ny2 == 0) return "Error: Height of calculation is zero";
  if (!(cell.aStar > 0) || !std::isfinite(cell.aStar)) return "Error: A* is zero";
  if (!(cell.bStar > 0) || !std::isfinite(cell.bStar)) return "Error: B* is zero";
  if (!(cell.volume > 0) || !std::isfinite(cell.volume) || request.slabCount < 1)
    return "Error: the cell volume is zero";

  s.conversion = kPotentialConversion * request.slabCount / cell.volume;
  s.gmax = request.gMax > 0 ? request.gMax
                            : cell.sinGamma * std::min((s.nx2 - 1) * cell.aStar, (s.ny2 - 1) * cell.bStar);
  s.gmax2 = s.gmax * s.gmax;
  s.absorbing = request.absorption != TAbsorptionKind::kNone;
  s.percent = request.absorptionPercent / 100.0;
  s.harmonics = request.harmonics;
  if (s.harmonics.empty()) s.harmonics.push_back({});
  s.harmonicCount = s.harmonics.size();
  s.projection = s.harmonicCount == 1 && s.harmonics[0].l == 0;
  // One harmonic of weight 1: its sums are the coefficients.
  s.plainProjection = s.harmonicCount == 1 && s.harmonics[0].weight == std::complex<double>(1.0, 0.0);

  s.keyOfAtom.resize(s.taken.size());
  for (std::size_t n = 0; n < s.taken.size(); ++n) {
    const TPotentialFactorKey key{s.taken[n]->type, s.taken[n]->atomicNumber, s.taken[n]->thermal};
    std::size_t k = 0;
    while (k < s.keys.size() && !(s.keys[k] == key)) ++k;
    if (k == s.keys.size()) s.keys.push_back(key);
    s.keyOfAtom[n] = k;
  }

  // The inelastic absorption reaches the zero beam only, with the amplitude that removes the
  // Lenz model's whole inelastic cross-section from the beam. (The differential amplitude at
  // zero angle would put ~160 V of absorption into silicon, absorbing the beam within a few nm.)
  if (s.absorbing && request.inelastic && s.projection)
    for (const TPotentialAtom* atom : s.taken)
      s.inelasticZero += s.conversion * atom->occupancy *
                         InelasticAbsorptionAmplitude(atom->atomicNumber, static_cast<float>(request.voltage),
                                                      static_cast<float>(request.wavelength));

  s.firstK = request.allColumns ? 1 - s.ny2 : 0;
  s.columns = static_cast<std::size_t>(request.allColumns ? 2 * s.ny2 : s.ny2 + 1);
  s.planes = s.harmonicCount * s.columns;
  s.factor.resize(s.keys.size() * s.planes), s.sumRe.resize(s.planes), s.sumIm.resize(s.planes);
  s.computed = request.absorption == TAbsorptionKind::kComputed;
  if (s.computed) s.absorptiveFactor.assign(s.keys.size() * s.planes, 0.0), s.sumARe.resize(s.planes), s.sumAIm.resize(s.planes);
  s.g2OfColumn.resize(s.columns), s.g2OfTerm.resize(s.planes);
  return nullptr;
}

// The factors of every row from the cache when it holds this grid and these factors; else it is
// filled first (with the keys it held for this grid, so that slices of other kinds share it).
// Without a cache (or with computed absorption) each row's factors are evaluated as it is summed.
void FactorTable(TPotentialStages& s) {
  s.cache = s.computed || s.request.factorCache == nullptr ? nullptr : &s.request.factorCache->Data();
  s.cacheSlot.resize(s.keys.size());
  TPotentialFactorCache::TData* const cache = s.cache;
  if (cache == nullptr) return;
  std::vector<int> ls(s.harmonicCount);
  for (std::size_t j = 0; j < s.harmonicCount; ++j) ls[j] = s.harmonics[j].l;
  const double probeG2 = s.gmax2 / 3;
  const TFactorTableKey wantedFor{s.nx, s.ny, s.cell, s.gmax2, s.firstK, s.columns, ls};
  bool same = cache->madeFor == wantedFor;
  for (std::size_t k = 0; same && k < cache->keys.size(); ++k)
    same = cache->probes[2 * k] == ProbeFactor(s.factors, cache->keys[k], 0) &&
           cache->probes[2 * k + 1] == ProbeFactor(s.factors, cache->keys[k], probeG2);
  std::vector<TPotentialFactorKey> wanted = same ? cache->keys : std::vector<TPotentialFactorKey>();
  bool missing = false;
  for (const TPotentialFactorKey& key : s.keys)
    if (std::find(wanted.begin(), wanted.end(), key) == wanted.end()) wanted.push_back(key), missing = true;
  if (!same || missing) {
    const std::size_t size = static_cast<std::size_t>(2 * s.nx2) * wanted.size() * s.planes;
    if (size > kMaxCachedPotentialFactors) {
      s.cache = nullptr;
      return;
    }
    s.request.factorCache->Clear();
    std::vector<double> table(size, 0.0), g2Rows(static_cast<std::size_t>(2 * s.nx2) * s.columns);
    std::vector<std::size_t> usedRows(static_cast<std::size_t>(2 * s.nx2));
    for (long h = 1 - s.nx2; h <= s.nx2; ++h) {
      const std::size_t r = static_cast<std::size_t>(h - (1 - s.nx2));
      const std::size_t used = s.RowGeometry(h);
      s.EvaluateRow(used, wanted, &table[r * wanted.size() * s.planes], nullptr);
      std::copy(s.g2OfColumn.begin(), s.g2OfColumn.end(), g2Rows.begin() + static_cast<std::ptrdiff_t>(r * s.columns));
      usedRows[r] = used;
    }
    cache->g2Rows = std::move(g2Rows);
    cache->usedRows = std::move(usedRows);
    cache->madeFor = wantedFor;
    cache->keys = wanted;
    for (const TPotentialFactorKey& key : wanted) {
      cache->probes.push_back(ProbeFactor(s.factors, key, 0));
      cache->probes.push_back(ProbeFactor(s.factors, key, probeG2));
    }
    cache->table = std::move(table);
  }
  for (std::size_t k = 0; k < s.keys.size(); ++k)
    s.cacheSlot[k] =
        static_cast<std::size_t>(std::find(cache->keys.begin(), cache->keys.end(), s.keys[k]) - cache->keys.begin());
}

// Each atom's weight, phase step and factor offset; the box of the cut-off; whether the potential
// is real. Without computed absorption the atoms go through the columns four at a time; the last
// group is filled up with atoms of weight 0 at the origin, whose terms add nothing.
void PlanAtomTerms(TPotentialStages& s) {
  s.atomCount = s.taken.size();
  s.paddedCount = s.computed ? s.atomCount : (s.atomCount + 3) / 4 * 4;
  s.weightOf.assign(s.paddedCount, 0.0), s.stepRe.assign(s.paddedCount, 1.0), s.stepIm.assign(s.paddedCount, 0.0);
  s.factorOffset.resize(s.paddedCount);
  for (std::size_t n = 0; n < s.atomCount; ++n) {
    s.weightOf[n] = s.taken[n]->occupancy;
    s.stepRe[n] = std::cos(kTwoPi * s.taken[n]->y);
    s.stepIm[n] = -std::sin(kTwoPi * s.taken[n]->y);
    s.factorOffset[n] = (s.cache != nullptr ? s.cacheSlot[s.keyOfAtom[n]] : s.keyOfAtom[n]) * s.planes;
  }
  for (std::size_t n = s.atomCount; n < s.paddedCount; ++n) s.factorOffset[n] = s.factorOffset[0];
  s.keyFactorOffset.resize(s.keys.size());
  for (std::size_t k = 0; k < s.keys.size(); ++k) s.keyFactorOffset[k] = (s.cache != nullptr ? s.cacheSlot[k] : k) * s.planes;
  s.box = BandLimitedModes(s.cell, s.gmax, s.nx2, s.firstK, static_cast<long>(s.columns));
  // Without absorption every coefficient's mate (−h, −k) is its conjugate, and with the cut-off
  // inside the Nyquist row and column none is left without its mate: the potential is real, and
  // only half its coefficients need transforming. Every coefficient inside the cut-off then has
  // |h| < nx/2 and |k| < ny/2 (|g| ≥ |h| a* sin γ and |k| b* sin γ).
  s.hermitian = !s.absorbing && !s.request.allColumns &&
                s.gmax < std::abs(s.cell.sinGamma) * std::min(double(s.nx2) * s.cell.aStar, double(s.ny2) * s.cell.bStar);
  s.realProjection = s.hermitian && s.plainProjection && s.projection && !s.request.dropImaginary &&
                     s.request.strongTerms == nullptr && !s.request.reportProgress;
}

// Strategy for a real projection: the sums of each kind through non-uniform transforms laid out
// as the half spectrum, its real inverse transform written straight into the array. False when
// it does not apply or could not be used; the array is then to be cleared and summed otherwise.
bool SumsByHalfSpectrumTransforms(TPotentialStages& s) {
  if (!s.realProjection || !UseNonUniformSums(s.request.structureFactorSum, s.cell, s.gmax, s.box, s.harmonicCount,
                                              s.keys.size(), s.atomCount, s.request.allColumns))
    return false;
  TPotentialFactorCache::TData* const cache = s.cache;
  const long nx2 = s.nx2;
  const long hmax = std::min(nx2 - 1, s.box.firstRow + s.box.rowCount - 1);
  const long kmax = std::min(s.ny2 - 1, s.firstK + s.box.firstColumn + s.box.columnCount - 1);
  const long countH = hmax + 1, countK = 2 * kmax + 1;
  const std::size_t modes = static_cast<std::size_t>(countH * countK);
  // The factors as the sums lay them out: from the cache's table (kept there), or evaluated.
  struct TEvaluatedFactors {
    std::vector<double> values;
    std::size_t KeptBytes() const { return sizeof(double) * values.capacity(); }
  };
  const numeric::TKeptLease<TEvaluatedFactors> keptFactors = numeric::KeptPerThread<TEvaluatedFactors>();
  std::vector<double>& evaluated = keptFactors->values;
  const std::vector<double>* table = &evaluated;
  const std::vector<TPotentialFactorKey>& keys = s.keys;
  if (cache != nullptr && cache->halfH == hmax && cache->halfK == kmax && cache->halfKeys == keys) {
    table = &cache->halfFactors;
  } else {
    std::vector<double>& out = cache != nullptr ? cache->halfFactors : evaluated;
    out.resize(keys.size() * modes);
    for (std::size_t key = 0; key < keys.size(); ++key)
      for (long k = -kmax; k <= kmax; ++k)
        for (long h = 0; h < countH; ++h) {
          // (h, k) with k < 0 has the factor of its mate (−h, −k) in the table's columns k ≥ 0.
          const long hh = k >= 0 ? h : -h, kk = std::abs(k);
          double f = 0;
          if (cache != nullptr) {
            f = cache->table[static_cast<std::size_t>(hh - (1 - nx2)) * cache->keys.size() * s.planes +
                             s.cacheSlot[key] * s.planes + static_cast<std::size_t>(kk)];
          } else {
            const double g2 = s.cell.G2(double(hh), double(kk), 0);
            if (g2 <= s.gmax2)
              f = s.factors.ScatteringFactor(static_cast<float>(g2), keys[key].type, keys[key].atomicNumber,
                                             keys[key].thermal);
          }
          out[key * modes + static_cast<std::size_t>((k + kmax) * countH + h)] = f;
        }
    if (cache != nullptr) cache->halfH = hmax, cache->halfK = kmax, cache->halfKeys = keys, table = &out;
  }
  return RealPotentialByTransforms(s.potential, s.taken, s.keyOfAtom, keys.size(), hmax, kmax, table->data(),
                                   s.conversion, s.request.transform);
}

// Strategy for many atoms and coefficients: each kind's structure factor S(h, k) = Σ occupancy
// e^(−2πi (h x + k y + l z)) over its atoms through one non-uniform transform per kind and
// harmonic (the rows' sums Σ f S over the kinds then in NonUniformRowSums).
void NonUniformSpectra(TPotentialStages& s) {
  if (!UseNonUniformSums(s.request.structureFactorSum, s.cell, s.gmax, s.box, s.harmonicCount, s.keys.size(),
                         s.atomCount, s.request.allColumns))
    return;
  const numeric::TKeptLease<TKeptNonUniform> keptTransform =
      NonUniformTransform(s.firstK + s.box.firstColumn, s.box.columnCount, s.box.firstRow, s.box.rowCount);
  TNonUniformFourier& transform = *keptTransform->transform;
  s.spectra.resize(s.keys.size() * s.harmonicCount);
  std::vector<double> xs, ys;
  std::vector<std::complex<double>> strengths;
  for (std::size_t key = 0; key < s.keys.size(); ++key)
    for (std::size_t j = 0; j < s.harmonicCount; ++j) {
      xs.clear(), ys.clear(), strengths.clear();
      for (std::size_t n = 0; n < s.atomCount; ++n) {
        if (s.keyOfAtom[n] != key) continue;
        // The transform's fast axis runs along k, as the rows below read it.
        xs.push_back(s.taken[n]->y);
        ys.push_back(s.taken[n]->x);
        const double angle = kTwoPi * s.harmonics[j].l * s.taken[n]->z;
        strengths.push_back(double(s.taken[n]->occupancy) * std::complex<double>(std::cos(angle), -std::sin(angle)));
      }
      if (!transform.Transform(xs.data(), ys.data(), strengths.data(), xs.size(), s.spectra[key * s.harmonicCount + j])) {
        s.spectra.clear();
        return;
      }
    }
}

// Row sums of the non-uniform strategy: Σ f S over the kinds, within the cut-off's box (outside
// it the factors are 0).
void NonUniformRowSums(TPotentialStages& s, const TPotentialRow& row) {
  const TModeBox& box = s.box;
  if (!(row.h >= box.firstRow && row.h < box.firstRow + box.rowCount)) return;
  const std::size_t columns = s.columns;
  const std::size_t boxBegin = static_cast<std::size_t>(box.firstColumn);
  const std::size_t boxEnd = std::min(row.used, static_cast<std::size_t>(box.firstColumn + box.columnCount));
  for (std::size_t j = 0; j < s.harmonicCount; ++j) {
    double* re = &s.sumRe[j * columns];
    double* im = &s.sumIm[j * columns];
    for (std::size_t key = 0; key < s.keys.size(); ++key) {
      const double* f = row.factors + s.keyFactorOffset[key] + j * columns;
      const double* fa = s.computed ? &s.absorptiveFactor[key * s.planes + j * columns] : nullptr;
      // Column c of this row at structure[c − boxBegin].
      const std::complex<double>* structure = s.spectra[key * s.harmonicCount + j].data() +
                                              static_cast<std::ptrdiff_t>((row.h - box.firstRow) * box.columnCount);
      for (std::size_t c = boxBegin; c < boxEnd; ++c) {
        const std::complex<double> sc = structure[c - boxBegin];
        re[c] += f[c] * sc.real();
        im[c] += f[c] * sc.imag();
        if (fa != nullptr) {
          s.sumARe[j * columns + c] += fa[c] * sc.real();
          s.sumAIm[j * columns + c] += fa[c] * sc.imag();
        }
      }
    }
  }
}

// Strategy for few atoms (a slice of a small cell): e^{-2 pi i k y} of every column tabulated
// once per atom, each term the product of it and the row's e^{-2 pi i (h x + l z)}.
void PhaseTableColumns(TPotentialStages& s) {
  s.phaseTable = !s.nonUniform && !s.computed && s.atomCount * s.columns <= kMaxPhaseTableEntries;
  if (!s.phaseTable) return;
  const std::size_t atomCount = s.atomCount, columns = s.columns;
  s.rowRe.assign(s.harmonicCount * atomCount, 0.0), s.rowIm.assign(s.harmonicCount * atomCount, 0.0);
  s.rowOfPhase.assign(s.harmonicCount * atomCount, -s.nx - 2);
  s.rowStepRe.resize(atomCount), s.rowStepIm.resize(atomCount);
  for (std::size_t n = 0; n < atomCount; ++n)
    s.rowStepRe[n] = std::cos(kTwoPi * s.taken[n]->x), s.rowStepIm[n] = -std::sin(kTwoPi * s.taken[n]->x);
  s.columnRe.resize(atomCount * columns), s.columnIm.resize(atomCount * columns);
  for (std::size_t n = 0; n < atomCount; ++n) {
    double pr = std::cos(kTwoPi * s.firstK * s.taken[n]->y), pi = -std::sin(kTwoPi * s.firstK * s.taken[n]->y);
    for (std::size_t c = 0; c < columns; ++c) {
      s.columnRe[n * columns + c] = pr, s.columnIm[n * columns + c] = pi;
      const double t = pr * s.stepRe[n] - pi * s.stepIm[n];
      pi = pr * s.stepIm[n] + pi * s.stepRe[n];
      pr = t;
    }
  }
}

// Row sums of the phase-table strategy, two columns at a time.
void PhaseTableRowSums(TPotentialStages& s, const TPotentialRow& row) {
  const long h = row.h;
  const std::size_t atomCount = s.atomCount, columns = s.columns;
  for (std::size_t j = 0; j < s.harmonicCount; ++j)
    for (std::size_t n = 0; n < atomCount; ++n) {
      // e^{-2 pi i (h x + l z)}: computed at the first row that has terms, then stepped by
      // e^{-2 pi i x} from row to row.
      double& rr = s.rowRe[j * atomCount + n];
      double& ri = s.rowIm[j * atomCount + n];
      if (s.rowOfPhase[j * atomCount + n] != h - 1) {
        const double angle = kTwoPi * (h * s.taken[n]->x + s.harmonics[j].l * s.taken[n]->z);
        rr = std::cos(angle), ri = -std::sin(angle);
      } else {
        const double t = rr * s.rowStepRe[n] - ri * s.rowStepIm[n];
        ri = rr * s.rowStepIm[n] + ri * s.rowStepRe[n];
        rr = t;
      }
      s.rowOfPhase[j * atomCount + n] = h;
      AccumulatePhaseTableTerms(&s.sumRe[j * columns], &s.sumIm[j * columns], row.factors + s.factorOffset[n] + j * columns,
                                &s.columnRe[n * columns], &s.columnIm[n * columns], rr, ri, s.weightOf[n], row.used);
    }
}

// Row sums of the direct strategy: e^{-2 pi i (h x + k y + l z)} by recurrence along k, each
// atom's terms added in atom order. Four atoms go through a column together: their recurrences
// are independent, and each sum still receives its terms in the same order.
void RecurrenceRowSums(TPotentialStages& s, const TPotentialRow& row) {
  const std::size_t atomCount = s.atomCount, columns = s.columns, used = row.used;
  auto startPhase = [&](std::size_t n, std::size_t j, double& pr, double& pi) {
    if (n >= atomCount) {
      pr = 1, pi = 0;
      return;
    }
    const TPotentialAtom& atom = *s.taken[n];
    const double start = kTwoPi * (row.h * atom.x + s.firstK * atom.y + s.harmonics[j].l * atom.z);
    pr = std::cos(start), pi = -std::sin(start);
  };
  const double* const rowFactors = row.factors;
  const std::vector<double>& weightOf = s.weightOf;
  const std::vector<double>& stepRe = s.stepRe;
  const std::vector<double>& stepIm = s.stepIm;
  const std::vector<std::size_t>& factorOffset = s.factorOffset;
  for (std::size_t j = 0; j < s.harmonicCount; ++j) {
    double* re = &s.sumRe[j * columns];
    double* im = &s.sumIm[j * columns];
    std::size_t n = 0;
    if (!s.computed)
      for (; n + 4 <= s.paddedCount; n += 4) {
        double pr0, pi0, pr1, pi1, pr2, pi2, pr3, pi3;
        startPhase(n, j, pr0, pi0);
        startPhase(n + 1, j, pr1, pi1);
        startPhase(n + 2, j, pr2, pi2);
        startPhase(n + 3, j, pr3, pi3);
        const double* f0 = rowFactors + factorOffset[n] + j * columns;
        const double* f1 = rowFactors + factorOffset[n + 1] + j * columns;
        const double* f2 = rowFactors + factorOffset[n + 2] + j * columns;
        const double* f3 = rowFactors + factorOffset[n + 3] + j * columns;
        const double w0 = weightOf[n], w1 = weightOf[n + 1], w2 = weightOf[n + 2], w3 = weightOf[n + 3];
        const double sr0 = stepRe[n], sr1 = stepRe[n + 1], sr2 = stepRe[n + 2], sr3 = stepRe[n + 3];
        const double si0 = stepIm[n], si1 = stepIm[n + 1], si2 = stepIm[n + 2], si3 = stepIm[n + 3];
        for (std::size_t c = 0; c < used; ++c) {
          const double fw0 = f0[c] * w0, fw1 = f1[c] * w1, fw2 = f2[c] * w2, fw3 = f3[c] * w3;
          double r = re[c], i = im[c];
          r += fw0 * pr0, i += fw0 * pi0;
          r += fw1 * pr1, i += fw1 * pi1;
          r += fw2 * pr2, i += fw2 * pi2;
          r += fw3 * pr3, i += fw3 * pi3;
          re[c] = r, im[c] = i;
          const double t0 = pr0 * sr0 - pi0 * si0, t1 = pr1 * sr1 - pi1 * si1;
          const double t2 = pr2 * sr2 - pi2 * si2, t3 = pr3 * sr3 - pi3 * si3;
          pi0 = pr0 * si0 + pi0 * sr0, pi1 = pr1 * si1 + pi1 * sr1;
          pi2 = pr2 * si2 + pi2 * sr2, pi3 = pr3 * si3 + pi3 * sr3;
          pr0 = t0, pr1 = t1, pr2 = t2, pr3 = t3;
        }
      }
    for (; n < atomCount; ++n) {
      const double w = weightOf[n], sr = stepRe[n], si = stepIm[n];
      const double* f = rowFactors + factorOffset[n] + j * columns;
      const double* fa = s.computed ? &s.absorptiveFactor[s.keyOfAtom[n] * s.planes + j * columns] : nullptr;
      double pr, pi;
      startPhase(n, j, pr, pi);
      for (std::size_t c = 0; c < used; ++c) {
        const double fw = f[c] * w;
        re[c] += fw * pr;
        im[c] += fw * pi;
        if (fa != nullptr) {
          s.sumARe[j * columns + c] += fa[c] * w * pr;
          s.sumAIm[j * columns + c] += fa[c] * w * pi;
        }
        const double t = pr * sr - pi * si;
        pi = pr * si + pi * sr;
        pr = t;
      }
    }
  }
}

// The structure-factor sums of one row, cleared first, by the strategy chosen for the run.
void StructureFactorSums(TPotentialStages& s, const TPotentialRow& row) {
  for (std::size_t j = 0; j < s.harmonicCount; ++j) {
    std::fill_n(s.sumRe.begin() + j * s.columns, row.used, 0.0);
    std::fill_n(s.sumIm.begin() + j * s.columns, row.used, 0.0);
    if (s.computed) {
      std::fill_n(s.sumARe.begin() + j * s.columns, row.used, 0.0);
      std::fill_n(s.sumAIm.begin() + j * s.columns, row.used, 0.0);
    }
  }
  if (row.used == 0) return;
  if (s.nonUniform)
    NonUniformRowSums(s, row);
  else if (s.phaseTable)
    PhaseTableRowSums(s, row);
  else
    RecurrenceRowSums(s, row);
}

// The row's factors: from the kept table, or evaluated now.
TPotentialRow RowFactors(TPotentialStages& s, long h) {
  TPotentialRow row;
  row.h = h;
  const std::size_t rowIndex = static_cast<std::size_t>(h - (1 - s.nx2));
  if (s.cache != nullptr) {
    row.used = s.cache->usedRows[rowIndex];
    row.factors = &s.cache->table[rowIndex * s.cache->keys.size() * s.planes];
    row.g2 = &s.cache->g2Rows[rowIndex * s.columns];
  } else {
    row.used = s.RowGeometry(h);
    s.EvaluateRow(row.used, s.keys, s.factor.data(), s.computed ? s.absorptiveFactor.data() : nullptr);
    row.factors = s.factor.data();
    row.g2 = s.g2OfColumn.data();
  }
  return row;
}

// "Potential: n Perc. completed" on the status line after `row` rows.
void ReportPotentialProgress(const TPotentialRequest& request, long row, long progressStep) {
  char text[96];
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

// Row by row: the sums, then the coefficients in volts (harmonics weighted, absorption and the
// inelastic zero beam added) written with their Friedel mates, and the strong terms listed.
// False when stopped.
bool AssembleCoefficients(TPotentialStages& s, std::stop_token runStop) {
  const TPotentialRequest& request = s.request;
  const long nx = s.nx, ny = s.ny, nx2 = s.nx2;
  const double conversion = s.conversion, gmax2 = s.gmax2;
  float* const data = s.potential.mData;
  // No absorption, no table of strong terms and one plain harmonic: each sum is written as it is.
  const bool plainOutput = !s.absorbing && request.strongTerms == nullptr && s.plainProjection &&
                           !request.allColumns && !request.reportProgress;
  const bool keepElasticImaginary = !request.dropImaginary;
  auto store = [&](long h, long k, std::complex<double> v, bool keepImaginary) {
    const long hh = h < 0 ? h + nx : h, kk = k < 0 ? k + ny : k;
    float* at = data + 2 * (hh + kk * nx);
    at[0] = static_cast<float>(v.real());
    at[1] = keepImaginary ? static_cast<float>(v.imag()) : 0.0f;
  };
  const long progressStep = nx2 / 5;
  long rowCount = 0;

  for (long h = 1 - nx2; h <= nx2; ++h) {
    ProcessEvents();
    if (runStop.stop_requested()) return false;
    const TPotentialRow row = RowFactors(s, h);
    StructureFactorSums(s, row);
    const std::size_t used = row.used;
    const double* const g2Row = row.g2;
    if (plainOutput) {
      // The elastic coefficients as they are, each with its Friedel mate.
      for (std::size_t c = 0; c < used; ++c) {
        if (g2Row[c] > gmax2) continue;
        const long k = static_cast<long>(c);
        const double re = s.sumRe[c] * conversion, im = s.sumIm[c] * conversion;
        float* at = data + 2 * ((h < 0 ? h + nx : h) + k * nx);
        at[0] = static_cast<float>(re);
        at[1] = keepElasticImaginary ? static_cast<float>(im) : 0.0f;
        if (k > 0) {
          float* mate = data + 2 * ((h > 0 ? nx - h : -h) + (ny - k) * nx);
          mate[0] = static_cast<float>(re);
          mate[1] = keepElasticImaginary ? static_cast<float>(-im) : 0.0f;
        }
      }
      continue;
    }
    for (std::size_t c = 0; c < used; ++c) {
      if (g2Row[c] > gmax2) continue;
      const long k = s.firstK + static_cast<long>(c);
      std::complex<double> e, a;
      if (s.plainProjection) {
        e = {s.sumRe[c], s.sumIm[c]};
        if (s.computed) a = {s.sumARe[c], s.sumAIm[c]};
      } else {
        for (std::size_t j = 0; j < s.harmonicCount; ++j) {
          const std::size_t at = j * s.columns + c;
          e += s.harmonics[j].weight * std::complex<double>(s.sumRe[at], s.sumIm[at]);
          if (s.computed) a += s.harmonics[j].weight * std::complex<double>(s.sumARe[at], s.sumAIm[at]);
        }
      }
      e *= conversion;
      a *= conversion;
      const std::complex<double> in = (h == 0 && k == 0) ? s.inelasticZero : std::complex<double>();
      const std::complex<double> i(0, 1);
      std::complex<double> value = e, mirror = std::conj(e);
      if (request.absorption == TAbsorptionKind::kComputed) {
        value = e + i * (a + in);
        mirror = std::conj(e) + i * (std::conj(a) + std::conj(in));
      } else if (request.absorption == TAbsorptionKind::kProportional) {
        value = e + i * (s.percent * e + in);
        mirror = std::conj(e) + i * (s.percent * std::conj(e) + std::conj(in));
      }
      const bool keepImaginary = s.absorbing || !request.dropImaginary;
      store(h, k, value, keepImaginary);
      if (k > 0 && !request.allColumns) store(-h, -k, mirror, keepImaginary);
      if (request.strongTerms != nullptr && std::abs(e) > request.strongThreshold &&
          request.strongTerms->size() < request.maxStrongTerms) {
        const std::complex<double> absorptive =
            request.absorption == TAbsorptionKind::kProportional ? s.percent * e : a;
        request.strongTerms->push_back({h, k, std::sqrt(g2Row[c]), e, absorptive, in});
      }
    }
    ++rowCount;
    if (request.reportProgress && progressStep > 0 && rowCount % progressStep == 0)
      ReportPotentialProgress(request, rowCount, progressStep);
  }
  return true;
}

// The coefficients back to volts at the sample points (a real potential through the half
// spectrum's transform), or left as they are when no transform was asked for.
bool TransformToPotential(TPotentialStages& s) {
  if (s.request.transform && s.hermitian && InverseTransformOfHermitian(s.potential)) return true;
  if (s.request.transform)
    s.potential.IFFT(true, false);
  else
    s.potential.mStorageMode = kReciprocalSpaceStorage;
  return true;
}

}  // namespace

double DepthBelowTopFace(double height) { return numeric::one(static_cast<float>(1.0 - height)); }

int SlabOfHeight(double height, int slabs, double cellHeight) {
  if (slabs <= 1) return 0;
  const double shift = cellHeight > 0 ? kSlabBoundaryTolerance / cellHeight : 0.0;
  const double slab = std::floor((DepthBelowTopFace(height) + shift) * slabs);
  return static_cast<int>(std::clamp(slab, 0.0, double(slabs - 1)));
}

double CellHeightOf(const TPotentialCell& cell) {
  const double h = cell.volume * cell.aStar * cell.bStar * cell.sinGamma;
  return std::isfinite(h) && h > 0 ? h : 0.0;
}

bool CalculateProjectedPotential(TArray& potential, const TPotentialCell& cell, const std::vector<TPotentialAtom>& atoms,
                                 const TScatteringParameters& factors, const TPotentialRequest& request, std::stop_token runStop) {
  if (!potential.mIsComplex) potential.MakeComplex();
  TPotentialStages s(potential, cell, factors, request);
  SelectAtoms(s, atoms);
  if (s.taken.empty()) return s.Clear(), true;
  if (const char* error = PlanCoefficients(s)) {
    s.Clear();
    PutMessage(error);
    return false;
  }
  FactorTable(s);
  PlanAtomTerms(s);
  if (SumsByHalfSpectrumTransforms(s)) return true;
  s.Clear();
  NonUniformSpectra(s);
  s.nonUniform = !s.spectra.empty();
  PhaseTableColumns(s);
  if (!AssembleCoefficients(s, runStop)) return false;
  return TransformToPotential(s);
}
