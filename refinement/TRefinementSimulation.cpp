/*
 * Evaluates refinement trials by keeping the projected potential as Fourier coefficients and
 * adding to them the change a trial makes, instead of summing over the whole structure again.
 * CalculateInitialPotential must come first, since it makes the saved copy that trials start from;
 * then CalculateNewPotential, an exit wave and CalculateNewImage follow for a trial. mChangedBands
 * and mAllChanged record where mPotential differs from mSavedPotential, so saving and restoring
 * are the same copy in opposite directions. mGratingStale and mPropagatorStale tell PrepareSlices
 * what to make again. A trial ends with AcceptTrial and SavePotential, or with RejectTrial.
 */
#include "refinement/TRefinementSimulation.h"

#include "app/UserMessages.h"
#include "image/TImage.h"
#include "multislice/MultisliceStep.h"
#include "numeric/CpuFeatures.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/Rounding.h"
#include "numeric/TArray.h"
#include "refinement/StructureTrials.h"
#include "specimen/ProjectedPotential.h"
#include "specimen/RefinementState.h"
#include "app/StopRequests.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <numbers>
#include <vector>

TSimulation* gSavedSimulation = nullptr;
TRefinementSimulation* gRefinementSimulation = nullptr;

namespace {

// Rows of a changed band handed out at a time when the band is restored or an atom added.
constexpr long kBandRowsPerBlock = 8;
constexpr std::size_t kBandCoefficientsPerThread = 1u << 17;

// Threads for work over a band of that many coefficients: waking a helper costs about as much as
// copying or adding some 10⁵ of them, so small bands stay on fewer threads (the results are the
// same on any number).
numeric::TParallelOptions BandThreads(std::size_t coefficients) {
  // Whole multiples of 131072 coefficients add a thread: a band of 300 by 300 (90000) stays on
  // one, one of 512 by 512 (262144) may use three.
  return numeric::ThreadLimit(1 + long(coefficients / kBandCoefficientsPerThread));
}

// One run of neighbouring columns of a band row: out = base + c (h0 a + h1 b), with c the
// atom's coefficients, h0 and h1 the two placements' column factors and a and b their row
// factors (weights included).
struct TBandRun {
  const float* c;   // interleaved complex
  // May be the same address as out, when the atom is added in place, or the matching cell of the
  // saved potential.
  const float* base;
  float* out;
  // One float per column, real and imaginary parts apart, so these are indexed by q where c, base
  // and out are indexed by 2q.
  const float *h0r, *h0i, *h1r, *h1i;
  float ar, ai, br, bi;
};

using BandFloats4 = float __attribute__((vector_size(16)));
using BandFloats8 = float __attribute__((vector_size(32)));

// Columns q … q + lanes − 1 of the run, in float vectors V of any width: the same operations in
// every lane as one column alone (no fused multiply-add), so every width gives the same bits.
template <class V>
[[gnu::always_inline]] inline void AddBandColumns(const TBandRun& run, long q) {
  constexpr long kLanes = sizeof(V) / sizeof(float);
  V h0re, h0im, h1re, h1im, c0, c1, b0, b1;
  // Copying through memcpy allows any alignment: a run starts at whatever column the band gives
  // it.
  std::memcpy(&h0re, run.h0r + q, sizeof h0re);
  std::memcpy(&h0im, run.h0i + q, sizeof h0im);
  std::memcpy(&h1re, run.h1r + q, sizeof h1re);
  std::memcpy(&h1im, run.h1i + q, sizeof h1im);
  // Two vectors together hold as many complex numbers as one vector has lanes.
  std::memcpy(&c0, run.c + 2 * q, sizeof c0);
  std::memcpy(&c1, run.c + 2 * q + kLanes, sizeof c1);
  std::memcpy(&b0, run.base + 2 * q, sizeof b0);
  std::memcpy(&b1, run.base + 2 * q + kLanes, sizeof b1);
  // Real and imaginary part of h0 a + h1 b, so both placements of a moved atom cost one
  // multiplication by c and one pass over memory.
  const V pr = h0re * run.ar - h0im * run.ai + h1re * run.br - h1im * run.bi;
  const V pi = h0re * run.ai + h0im * run.ar + h1re * run.bi + h1im * run.br;
  V cr, ci;
  if constexpr (kLanes == 4) {
    // Separates the pairs: from r0 i0 r1 i1 and r2 i2 r3 i3, the picks 0, 2, 4, 6 give r0 r1 r2 r3
    // and the odd ones the imaginary parts.
    cr = __builtin_shufflevector(c0, c1, 0, 2, 4, 6), ci = __builtin_shufflevector(c0, c1, 1, 3, 5, 7);
  } else {
    cr = __builtin_shufflevector(c0, c1, 0, 2, 4, 6, 8, 10, 12, 14);
    ci = __builtin_shufflevector(c0, c1, 1, 3, 5, 7, 9, 11, 13, 15);
  }
  const V dr = cr * pr - ci * pi, di = cr * pi + ci * pr;
  if constexpr (kLanes == 4) {
    // The reverse of the separation above: 0, 4, 1, 5 takes r0 i0 r1 i1 from dr and di, the order
    // in which the cells are stored.
    b0 += __builtin_shufflevector(dr, di, 0, 4, 1, 5);
    b1 += __builtin_shufflevector(dr, di, 2, 6, 3, 7);
  } else {
    b0 += __builtin_shufflevector(dr, di, 0, 8, 1, 9, 2, 10, 3, 11);
    b1 += __builtin_shufflevector(dr, di, 4, 12, 5, 13, 6, 14, 7, 15);
  }
  // The stores come after all loads of these columns, which is what lets out and base be the same
  // cells.
  std::memcpy(run.out + 2 * q, &b0, sizeof b0);
  std::memcpy(run.out + 2 * q + kLanes, &b1, sizeof b1);
}

// Columns from q to the end of the run: four at a time, then one by one. Answers nothing.
[[gnu::always_inline]] inline void AddBandTail(const TBandRun& run, long q, long length) {
  // After the eight-wide loop a run of 13 columns arrives here with q = 8: one step of four takes
  // 8 to 11 and the scalar loop takes 12.
  for (; q + 4 <= length; q += 4) AddBandColumns<BandFloats4>(run, q);
  for (; q < length; ++q) {
    const float pr = run.h0r[q] * run.ar - run.h0i[q] * run.ai + run.h1r[q] * run.br - run.h1i[q] * run.bi;
    const float pi = run.h0r[q] * run.ai + run.h0i[q] * run.ar + run.h1r[q] * run.bi + run.h1i[q] * run.br;
    const float cr = run.c[2 * q], ci = run.c[2 * q + 1];
    run.out[2 * q] = run.base[2 * q] + (cr * pr - ci * pi);
    run.out[2 * q + 1] = run.base[2 * q + 1] + (cr * pi + ci * pr);
  }
}

#if defined(__x86_64__)

// The target names avx2 and not fma: fused products would round differently from those of the
// tail, and the result would then depend on the processor. Call it only after the processor check
// in AddBandRun.
__attribute__((target("avx2"))) void AddBandRunAVX2(TBandRun run, long length) {
  long q = 0;
  for (; q + 8 <= length; q += 8) AddBandColumns<BandFloats8>(run, q);
  AddBandTail(run, q, length);
}
#endif

// (The run is taken by value: its fields then stay in registers across the stores.)
void AddBandRun(TBandRun run, long length) {
#if defined(__x86_64__)
  if (numeric::KernelCpuFeatures().avx2) return AddBandRunAVX2(run, length);
#endif
  AddBandTail(run, 0, length);
}

}  // namespace

// Running out of memory does not leave the constructor as an exception: mBuffersReady stays false,
// and the calculations that need the arrays return false at their first test. Ask BuffersReady()
// after construction.
TRefinementSimulation::TRefinementSimulation(const TSimulation& source, bool ownTransmission)
    : TSimulation(source.Settings(), source.mSpecimen, source.mMicroscope,
                  source.mFolder / (source.mBaseName + ".refinement")),
      mOwnTransmission(ownTransmission) {
  mCalculationState = source.mCalculationState;
  // One slab holds the projection of the whole cell, and RunSlices uses its grating for every
  // slice.
  mNumPotentialSlices = 1;
  mStoreAmplitudes = false;
  m3DPotential = false;
  mCurrentThickness = mThicknessStart;
  mCurrentFocus = mFocusStart;
  mSavedMicroscope = mMicroscope;
  mSavedTilt = mCrystalTilt;
  // Kept apart because TakeRefinementBasis and symmetry trials replace mSpecimen.atoms, while
  // AtomsOfBasis still needs the original types.
  mSourceAtoms = mSpecimen.atoms;
  try {
    mPotential = std::make_unique<TArray>(mNx, mNy, kComplexArray);
    if (mOwnTransmission) mTransmission = std::make_unique<TArray>(mNx, mNy, kComplexArray);
    mImage = std::make_unique<TArray>(mNx, mNy, kComplexArray);
    mWave = std::make_unique<TArray>(mNx, mNy, kComplexArray);
    mPropagator = std::make_unique<TArray>(mNx, mNy, kComplexArray);
  } catch (const TOutOfMemory&) {
    FreeWorkArrays();
    mTransmission.reset();
    return;
  }
  mBuffersReady = mNx > 0 && mNy > 0;
}

TRefinementSimulation::~TRefinementSimulation() = default;

// Takes the atoms from mSpecimen, so a caller that wants another structure must put it there
// first. Without the transform the result stays in Fourier space.
bool TRefinementSimulation::StructurePotential(TArray& out) const {
  TPotentialRequest request;
  request.slabCount = 1;
  request.slab = 0;
  request.transform = false;
  return CalculateProjectedPotential(out, mSpecimen.potentialCell, mSpecimen.atoms, mSpecimen.scatteringFactors,
                                     request);
}

bool TRefinementSimulation::CalculateInitialPotential() {
  if (!mBuffersReady) return false;
  if (!StructurePotential(*mPotential)) return false;
  try {
    mSavedPotential = std::make_unique<TArray>(*mPotential);
  } catch (const TOutOfMemory&) {
    return false;
  }
  // With a shared array PrepareSlices turns the potential into the grating in place, so the array
  // is not counted on to hold the saved coefficients.
  mPotentialIsSaved = mOwnTransmission;
  mChangedBands.clear();
  mAllChanged = false;
  mGratingStale = true;
  return true;
}

// Trials do not add up without symmetry elements: each starts from the saved potential and from
// mSpecimen.atoms, which stay as accepted. With symmetry elements the trial goes into gBasis and
// mSpecimen.atoms at once, so it must be accepted or rejected before the next one.
bool TRefinementSimulation::CalculateNewPotential(long group, float dx, float dy, float dz, float ddw, float docc) {
  if (!mBuffersReady || !mSavedPotential) return false;
  if (group < 0 || static_cast<std::size_t>(group) >= gRefinementList.size()) {
    PutMessage("The refinement step to move does not exist.");
    return false;
  }
  const TRefinementStep& step = gRefinementList[static_cast<std::size_t>(group)];
  gRefinementFlag = step.flags.empty() ? 0 : step.flags.front();
  if (gUseSymmetryElements) {
    // The group's basis atoms move; every equivalent follows, so the whole potential is made.
    std::vector<TAtom> basis = gBasis;
    for (std::size_t n = 0; n < step.atoms.size(); ++n) {
      const std::int16_t index = step.atoms[n];
      // An index outside the basis is passed over, and an atom without a flag byte gets 0, which
      // changes nothing.
      if (index < 0 || static_cast<std::size_t>(index) >= basis.size()) continue;
      const std::uint8_t f = n < step.flags.size() ? step.flags[n] : 0;
      TAtom& a = basis[static_cast<std::size_t>(index)];
      if (f & TRefinementStep::kMoveX) a.x += dx;
      if (f & TRefinementStep::kMoveY) a.y += dy;
      if (f & TRefinementStep::kMoveZ) a.z += dz;
      // Thermal parameter and occupancy stop at zero: 0.3 with a change of −0.5 becomes 0, not
      // −0.2.
      if (f & TRefinementStep::kChangeThermal) a.debyeWaller = std::max(0.0f, a.debyeWaller + ddw);
      if (f & TRefinementStep::kChangeOccupancy) a.occupancy = std::max(0.0f, a.occupancy + docc);
    }
    std::vector<TPotentialAtom> atoms = AtomsOfBasis(basis);
    // StructurePotential reads mSpecimen.atoms, so the trial's atoms go in before the call; the
    // local vector then holds the former ones for the way back on failure.
    std::swap(atoms, mSpecimen.atoms);
    // Set before the calculation, since a failed one may leave the array partly written; the next
    // restore then copies all of it.
    mAllChanged = true;
    if (!StructurePotential(*mPotential)) {
      std::swap(atoms, mSpecimen.atoms);
      return false;
    }
    // The global basis takes the trial only once the potential exists, so a failure leaves gBasis
    // as it was.
    gBasis = std::move(basis);
    mPotentialIsSaved = false;
    mGratingStale = true;
    return true;
  }
  // The saved coefficients plus, for each moved atom, the atom at its new place (with its new
  // B and occupancy) less the atom as it is. When the potential array differs from the saved one
  // just where the first atom's change goes, that change is added to the saved coefficients in
  // the same pass that puts them back.
  if (!mOwnTransmission) mAllChanged = true;  // the grating was made in the potential array
  bool restored = mPotentialIsSaved && mOwnTransmission;
  mPotentialIsSaved = false;
  // The first change: over the saved coefficients, or over the array after the cells were put back.
  const auto add = [&](const TAtomCoefficients& atom, std::initializer_list<TPlacement> placements) {
    const TArray* over = nullptr;
    if (!restored) {
      // AddAtom rewrites the cells of its own band from `over`, which wipes out the previous trial
      // only where the two bands are identical. With a different band, cells of the old trial
      // outside it would survive, hence the copy in the other branch.
      if (!mAllChanged && mChangedBands.size() == 1 && SameBand(mChangedBands.front(), atom)) {
        over = mSavedPotential.get();
        // AddAtom enters the band again, since these cells will differ from the saved ones by the
        // new change.
        mChangedBands.clear();
      } else {
        CopyChangedCells(*mSavedPotential, *mPotential);
      }
      restored = true;
    }
    AddAtom(atom, placements, over);
  };
  const auto failed = [&] {
    // If nothing was added yet, the array goes back to the accepted state here. Otherwise the
    // bands already added stay recorded, and RestorePotential can undo them.
    if (!restored) CopyChangedCells(*mSavedPotential, *mPotential);
    return false;
  };
  for (std::size_t n = 0; n < step.atoms.size(); ++n) {
    const std::int16_t index = step.atoms[n];
    if (index < 0 || static_cast<std::size_t>(index) >= mSpecimen.atoms.size()) continue;
    const std::uint8_t f = n < step.flags.size() ? step.flags[n] : 0;
    const TPotentialAtom& before = mSpecimen.atoms[static_cast<std::size_t>(index)];
    TPotentialAtom after = before;
    if (f & TRefinementStep::kMoveX) after.x += dx;
    if (f & TRefinementStep::kMoveY) after.y += dy;
    // The depth enters no placement below, because the potential is projected along z: a pure z
    // move adds and subtracts the same atom and cancels up to rounding.
    if (f & TRefinementStep::kMoveZ) after.z += dz;
    if (f & TRefinementStep::kChangeThermal) after.thermal = std::max(0.0f, after.thermal + ddw);
    if (f & TRefinementStep::kChangeOccupancy) after.occupancy = std::max(0.0f, after.occupancy + docc);
    const TAtomCoefficients* old = CoefficientsOf(before);
    if (old == nullptr) return failed();
    // Position and occupancy are applied as phases and weights, so they need no other
    // coefficients; the thermal parameter changes the coefficients themselves.
    const TAtomCoefficients* moved = after.thermal == before.thermal ? old : CoefficientsOf(after);
    if (moved == nullptr) return failed();
    if (moved == old) {
      // New place added, old place taken away: an atom of occupancy 0.5 going from x = 0.20 to
      // 0.21 gives weight 0.5 at 0.21 and −0.5 at 0.20.
      add(*old, {{after.x, after.y, after.occupancy}, {before.x, before.y, -before.occupancy}});
    } else {
      add(*moved, {{after.x, after.y, after.occupancy}});
      // Looked up again instead of using `old`, which may point to freed or reused storage once
      // making the other set has cleared or enlarged mAtomCoefficients.
      add(*CoefficientsOf(before), {{before.x, before.y, -before.occupancy}});
    }
  }
  // Reached without a restore when no atom of the group was usable; the array must still lose the
  // previous trial.
  if (!restored) CopyChangedCells(*mSavedPotential, *mPotential);
  mGratingStale = true;
  return true;
}

bool TRefinementSimulation::SameBand(const TBand& band, const TAtomCoefficients& atom) {
  return band.rows == atom.rows && band.columns == atom.columns && band.runs == atom.runs;
}

// The pointer is good until the next call that makes a new set, because the vector may then move
// or be emptied. A failure returns null and keeps nothing, so a later call tries again.
const TRefinementSimulation::TAtomCoefficients* TRefinementSimulation::CoefficientsOf(const TPotentialAtom& atom) {
  for (const TAtomCoefficients& kept : mAtomCoefficients)
    if (kept.atomicNumber == atom.atomicNumber && kept.type == atom.type && kept.thermal == atom.thermal) return &kept;
  if (mAtomCoefficients.size() >= 32) mAtomCoefficients.clear();  // thermal trials make many kinds
  TAtomCoefficients made;
  made.atomicNumber = atom.atomicNumber, made.type = atom.type, made.thermal = atom.thermal;
  TPotentialAtom origin = atom;
  // At the origin with occupancy 1 the coefficients carry no position phase and no weight; AddAtom
  // supplies both.
  origin.x = origin.y = origin.z = 0;
  origin.occupancy = 1;
  TPotentialRequest request;
  // Bounds this wide leave no depth of the cell out.
  request.zLow = -1e30, request.zHigh = 1e30;
  request.transform = false;
  try {
    made.coefficients = std::make_unique<TArray>(mNx, mNy, kComplexArray);
  } catch (const TOutOfMemory&) {
    return nullptr;
  }
  if (!CalculateProjectedPotential(*made.coefficients, mSpecimen.potentialCell, {origin}, mSpecimen.scatteringFactors,
                                   request))
    return nullptr;
  // The band of rows and columns that holds the non-zero coefficients.
  const float* c = made.coefficients->mData;
  long columnBand = 0, rowBand = 0;
  for (long j = 0; j < mNy; ++j)
    for (long i = 0; i < mNx; ++i) {
      const long n = 2 * (i + j * mNx);
      if (c[n] == 0 && c[n + 1] == 0) continue;
      // Index i stands for frequency i or i − mNx, so min(i, mNx − i) is its distance from zero.
      // With mNx = 8 and the outermost non-zero column at i = 7, the distance is 1, the band is 2
      // wide and columns 0, 1 and 7 are kept, with h = 0, 1 and −1.
      columnBand = std::max(columnBand, std::min(i, mNx - i) + 1);
      rowBand = std::max(rowBand, std::min(j, mNy - j) + 1);
    }
  for (long i = 0; i < mNx; ++i)
    if (std::min(i, mNx - i) < columnBand) {
      made.columns.push_back(i);
      made.h.push_back(i <= mNx / 2 ? i : i - mNx);
    }
  for (long j = 0; j < mNy; ++j)
    if (std::min(j, mNy - j) < rowBand) {
      made.rows.push_back(j);
      made.k.push_back(j <= mNy / 2 ? j : j - mNy);
    }
  // Within a row the non-zero coefficients lie around h = 0: from the start of `columns` (h ≥ 0)
  // and from its end (h < 0).
  for (long row : made.rows) {
    // These starting values describe two empty runs, which is what a row of zeros keeps.
    std::size_t first = 0, second = made.columns.size();
    for (std::size_t q = 0; q < made.columns.size(); ++q) {
      const long n = 2 * (made.columns[q] + row * mNx);
      if (c[n] == 0 && c[n + 1] == 0) continue;
      // For columns with h = 0, 1, −1 and non-zero values at h = 0 and −1, first becomes 1 and
      // second becomes 2: the runs are positions [0, 1) and [2, 3).
      if (made.h[q] >= 0) first = q + 1;
      else second = std::min(second, q);
    }
    made.runs.emplace_back(first, second);
  }
  mAtomCoefficients.push_back(std::move(made));
  return &mAtomCoefficients.back();
}

// Serves both saving and restoring, since the recorded cells are the same either way. Afterwards
// the arrays agree and the record is emptied, so call it only when the whole difference is meant
// to go.
void TRefinementSimulation::CopyChangedCells(const TArray& from, TArray& to) {
  if (mAllChanged || from.mCount != to.mCount) {
    std::copy_n(from.mData, 2 * from.mCount, to.mData);
    to.mIsComplex = true;
    // The target may have become a real-space grating in the meantime, so its storage mode has to
    // return together with its values.
    to.mStorageMode = from.mStorageMode;
  } else {
    for (const TBand& band : mChangedBands)
      numeric::ForEachBlock(long(band.rows.size()), kBandRowsPerBlock, BandThreads(band.rows.size() * band.columns.size()),
                            [&](long, long firstRow, long lastRow) {
        for (auto r = std::size_t(firstRow); r < std::size_t(lastRow); ++r) {
          const long row = band.rows[r] * mNx;
          // Each run is a stretch of neighbouring columns.
          auto copy = [&](std::size_t first, std::size_t last) {
            // For an empty second run `first` may equal the number of columns, and columns[first]
            // would be read past the end.
            if (first >= last) return;
            const long n = 2 * (band.columns[first] + row);
            std::copy_n(from.mData + n, 2 * (last - first), to.mData + n);
          };
          copy(0, band.runs[r].first);
          copy(band.runs[r].second, band.columns.size());
        }
      });
  }
  mChangedBands.clear();
  mAllChanged = false;
}

void TRefinementSimulation::AddAtom(const TAtomCoefficients& atom, std::initializer_list<TPlacement> placements,
                                    const TArray* over) {
  if (!mAllChanged) {
    // Atoms of one kind share a band, so it is entered once; with mAllChanged set the whole array
    // is copied anyway and no band is needed. The entry holds its own copy, because the
    // coefficient set may be dropped before the next restore.
    const bool known = std::any_of(mChangedBands.begin(), mChangedBands.end(),
                                   [&atom](const TBand& band) { return SameBand(band, atom); });
    if (!known) mChangedBands.push_back({atom.rows, atom.columns, atom.runs});
  }
  constexpr double kTwoPi = 2 * std::numbers::pi;
  const std::size_t columns = atom.columns.size(), rows = atom.rows.size();
  // e^(−2πi (h x + k y)) by columns and rows of the band, two placements at most; the weight
  // goes with the row factor. Real arithmetic throughout: the library's complex product checks
  // for infinities element by element.
  float hr[2][1024], hi[2][1024];
  std::vector<float> wideR, wideI;
  float* phR[2];
  float* phI[2];
  if (columns <= 1024) {
    phR[0] = hr[0], phR[1] = hr[1], phI[0] = hi[0], phI[1] = hi[1];
  } else {
    wideR.resize(2 * columns), wideI.resize(2 * columns);
    phR[0] = wideR.data(), phR[1] = wideR.data() + columns, phI[0] = wideI.data(), phI[1] = wideI.data() + columns;
  }
  std::vector<float> pkR(2 * rows), pkI(2 * rows);
  int count = 0;
  for (const TPlacement& p : placements) {
    if (count == 2) break;
    for (std::size_t n = 0; n < columns; ++n) {
      // A shift in space is a phase in Fourier space: h = 1 and x = 0.25 give e^(−iπ/2), stored as
      // 0 and −1. The angle is worked out in double and rounded to float afterwards.
      const std::complex<double> e = std::polar(1.0, -kTwoPi * double(atom.h[n]) * p.x);
      phR[count][n] = float(e.real()), phI[count][n] = float(e.imag());
    }
    for (std::size_t n = 0; n < rows; ++n) {
      const std::complex<double> e = p.weight * std::polar(1.0, -kTwoPi * double(atom.k[n]) * p.y);
      // Both placements of a row lie side by side: row n has the first at 2n and the second at 2n
      // + 1.
      pkR[2 * n + std::size_t(count)] = float(e.real()), pkI[2 * n + std::size_t(count)] = float(e.imag());
    }
    ++count;
  }
  const float* c = atom.coefficients->mData;
  float* out = mPotential->mData;
  // Without `over` the band is added to in place.
  const float* base = over != nullptr ? over->mData : out;
  // Rows of the band on as many cores as its size is worth: each element is added to by one row's work alone, so the
  // result is the same for any number of threads.
  numeric::ForEachBlock(long(rows), kBandRowsPerBlock, BandThreads(rows * columns), [&](long, long firstRow, long lastRow) {
    for (auto r = std::size_t(firstRow); r < std::size_t(lastRow); ++r) {
      const long row = atom.rows[r] * mNx;
      const float ar = pkR[2 * r], ai = pkI[2 * r];
      // With one placement the second row factor is zero, so its term adds nothing.
      const float br = count == 2 ? pkR[2 * r + 1] : 0.0f, bi = count == 2 ? pkI[2 * r + 1] : 0.0f;
      // Each run is a stretch of neighbouring columns.
      auto run = [&](std::size_t from, std::size_t to) {
        if (from >= to) return;
        // Counted in floats: column 7 of row 2 in an array 8 wide starts at 2 (7 + 16) = 46.
        const long offset = 2 * (atom.columns[from] + row);
        // With one placement the second pointer goes to the first placement's factors, because the
        // second buffer was never filled.
        const std::size_t h1 = count == 2 ? 1 : 0;
        AddBandRun({c + offset, base + offset, out + offset, phR[0] + from, phI[0] + from, phR[h1] + from, phI[h1] + from,
                    ar, ai, br, bi},
                   long(to - from));
      };
      run(0, atom.runs[r].first);
      run(atom.runs[r].second, columns);
    }
  });
}

std::vector<TPotentialAtom> TRefinementSimulation::AtomsOfBasis(const std::vector<TAtom>& basis) const {
  auto kindOf = [this](const TAtom& b) {
    short type = b.type;
    for (const TPotentialAtom& s : mSourceAtoms)
      if (s.atomicNumber == b.atomicNumber) {
        // An exact thermal match ends the search; failing that, the last source atom of the
        // element decides. With oxygen atoms of type 1 at 0.5 and then type 2 at 0.7, a basis atom
        // at 0.5 gets type 1 and one at 0.6 type 2. An element not found keeps the basis atom's
        // own type.
        type = s.type;
        if (s.thermal == b.debyeWaller) break;
      }
    return type;
  };
  auto sameSite = [](double u, double v) {
    const double d = std::fabs(u - v);
    // Measured around the cell edge: 0.99996 and 0.00002 differ by 0.99994, but 1 − d is 0.00006,
    // so they are one site.
    return std::min(d, 1 - d) < 1e-4;
  };
  std::vector<TPotentialAtom> atoms;
  atoms.reserve(basis.size() * gSymOps.size());
  for (const TAtom& b : basis) {
    const short type = kindOf(b);
    for (const TMatrix& m : gSymOps) {
      const auto& r = m.m;
      TPotentialAtom atom;
      atom.x = numeric::one(r[0][0] * b.x + r[0][1] * b.y + r[0][2] * b.z + r[0][3]);
      atom.y = numeric::one(r[1][0] * b.x + r[1][1] * b.y + r[1][2] * b.z + r[1][3]);
      atom.z = numeric::one(r[2][0] * b.x + r[2][1] * b.y + r[2][2] * b.z + r[2][3]);
      atom.type = type;
      atom.atomicNumber = b.atomicNumber;
      atom.thermal = b.debyeWaller;
      atom.occupancy = b.occupancy;
      // On a special position several operators lead to the same site, and counting it again would
      // multiply its scattering. Atoms that differ in element or thermal parameter are kept side
      // by side, as on a mixed site.
      const bool made = std::any_of(atoms.begin(), atoms.end(), [&](const TPotentialAtom& o) {
        return o.atomicNumber == atom.atomicNumber && o.thermal == atom.thermal && sameSite(o.x, atom.x) &&
               sameSite(o.y, atom.y) && sameSite(o.z, atom.z);
      });
      if (!made) atoms.push_back(atom);
    }
  }
  return atoms;
}

bool TRefinementSimulation::TakeRefinementBasis() {
  if (gBasis.empty() || gSymOps.empty()) {
    PutMessage("There are no symmetry-independent atoms to refine");
    return false;
  }
  // Replaces the atom list alone; the potential arrays follow it at the next
  // CalculateInitialPotential.
  mSpecimen.atoms = AtomsOfBasis(gBasis);
  mGratingStale = true;
  return true;
}

// Leaves the wave and the parameters alone; they have their own restoring methods. Without
// symmetry elements the atoms never took the trial, so the potential is all there is to undo. With
// them, the basis must come back before AtomsOfBasis reads it.
void TRefinementSimulation::RejectTrial() {
  RestorePotential();
  if (!gUseSymmetryElements) return;
  RestoreBasis();
  mSpecimen.atoms = AtomsOfBasis(gBasis);
}

// Must go together with SavePotential: otherwise the next trial would subtract atoms at their new
// places from a potential that still has them at the old ones.
void TRefinementSimulation::AcceptTrial(long group, const TTrialChange& trial) {
  if (gUseSymmetryElements) {
    SaveBasis();
    return;
  }
  if (group < 0 || static_cast<std::size_t>(group) >= gRefinementList.size()) return;
  ReplaceStructureWithNew(std::span<TPotentialAtom>(mSpecimen.atoms), gRefinementList[static_cast<std::size_t>(group)],
                          trial);
}

// With a shared array, call it only while mPotential still holds coefficients: after PrepareSlices
// it holds the grating, which would be saved as the accepted potential.
void TRefinementSimulation::SavePotential() {
  if (mSavedPotential && mPotential) CopyChangedCells(*mPotential, *mSavedPotential);
  mPotentialIsSaved = mOwnTransmission;
}

void TRefinementSimulation::RestorePotential() {
  if (mSavedPotential && mPotential) CopyChangedCells(*mSavedPotential, *mPotential);
  mPotentialIsSaved = mOwnTransmission;
  // The grating still belongs to the rejected trial, even when it has an array of its own.
  mGratingStale = true;
}

void TRefinementSimulation::SaveWavefunction() {
  if (!mWave) return;
  // An existing copy is overwritten, which spares an allocation at every accepted trial.
  if (mSavedWave) *mSavedWave = *mWave;
  else mSavedWave = std::make_unique<TArray>(*mWave);
}

void TRefinementSimulation::RestoreExitWavefunction() {
  if (mSavedWave && mWave) *mWave = *mSavedWave;
}

void TRefinementSimulation::SaveParameters() {
  mSavedTilt = mCrystalTilt;
  mSavedThickness = mCurrentThickness;
  mSavedFocus = mCurrentFocus;
  mSavedMicroscope = mMicroscope;
}

void TRefinementSimulation::RestoreParameters() {
  // Compared before the tilt is overwritten; an unchanged tilt keeps the propagator.
  if (!(mCrystalTilt == mSavedTilt)) mPropagatorStale = true;
  mCrystalTilt = mSavedTilt;
  mCurrentThickness = mSavedThickness;
  mCurrentFocus = mSavedFocus;
  mMicroscope = mSavedMicroscope;
}

void TRefinementSimulation::PrepareSlices() {
  // The thickness counts in whole slices: 40 with slices of 4 gives 10. A slice thickness of zero
  // or less gives no slices, and RunSlices then leaves the incident wave of 1.
  mNumSlices = static_cast<std::int16_t>(mSliceThickness > 0 ? numeric::near(mCurrentThickness / mSliceThickness) : 0);
  mWavelength = mMicroscope.wavelength;
  TArray* grating = mOwnTransmission ? mTransmission.get() : mPotential.get();
  if (mGratingStale) {
    // The potential is kept as its Fourier coefficients, so a trial only adds the change of its
    // atoms; the grating takes it to real space.
    if (mOwnTransmission) *mTransmission = *mPotential;
    else mAllChanged = true;  // the potential array becomes the grating
    // The transform works in place, so with an own array it runs on the copy and mPotential keeps
    // the coefficients the next trial needs.
    grating->IFFT(true, false);
    grating->mStorageMode = kRealSpaceStorage;
    CalculatePhaseGrating(grating);
    mGratingStale = false;
  }
  if (mPropagatorStale) {
    CalculatePropagator();
    mPropagatorStale = false;
  }
}

bool TRefinementSimulation::RunSlices() {
  const std::stop_token runStop = CurrentStop();
  const TArray& grating = mOwnTransmission ? *mTransmission : *mPotential;
  *mWave = 1.0f;
  for (int n = 0; n < mNumSlices; ++n) {
    // Events are handled before the test, so a stop they bring ends the run before another slice
    // is calculated. The wave array is then left unfinished.
    ProcessEvents();
    if (runStop.stop_requested()) return false;
    if (!MultisliceStep(*mWave, grating, *mPropagator)) return false;
  }
  return true;
}

bool TRefinementSimulation::CalculateInitialExitWaveFunction() {
  if (!CalculateNewExitWaveFunction()) return false;
  // Saves the first time alone; a later call does not replace an accepted wave.
  if (!mSavedWave) SaveWavefunction();
  return mSavedWave != nullptr;
}

bool TRefinementSimulation::CalculateNewExitWaveFunction() {
  if (!mBuffersReady) return false;
  PrepareSlices();
  if (!RunSlices()) return false;
  // CalculateNewImage starts from the wave in Fourier space.
  mWave->FFT();
  return true;
}

// Unlike the overload without arguments, this one leaves mWave in real space, so calculate a new
// exit wave before asking for an image.
bool TRefinementSimulation::CalculateNewExitWaveFunction(TImage* image, ComplexDataType type) {
  if (!mBuffersReady || image == nullptr) return false;
  PrepareSlices();
  if (!RunSlices()) return false;
  // Amplitude and phase are taken in a copy, which keeps the complex wave in mWave.
  TArray wave(*mWave);
  if (type == ComplexDataType::kAmplitude) wave.Modulus();
  else if (type == ComplexDataType::kPhase) wave.Phase(true);
  const bool complex = type == ComplexDataType::kComplex;
  if (image->mWidth != mNx || image->mHeight != mNy || image->mData->mIsComplex != complex) {
    *image = TImage(mNx, mNy);
  }
  image->SetData(wave.mData, complex ? ImageDataType::kComplex32 : ImageDataType::kFloat32);
  image->mZeroMean = false;
  image->mGamma = static_cast<float>(mSpecimen.GammaDegrees());
  image->FlipVertical();
  // Set again so that the result has the cell's angle whatever the mirroring did to it.
  image->mGamma = static_cast<float>(mSpecimen.GammaDegrees());
  return true;
}

bool TRefinementSimulation::CalculateNewImage(TImage* image) {
  const std::stop_token runStop = CurrentStop();
  if (!mBuffersReady || image == nullptr) return false;
  if (!SetImageReflections()) return false;
  ProcessEvents();
  if (runStop.stop_requested()) return false;
  mWavelength = mMicroscope.wavelength;
  // The linear path transforms a wave and takes its intensity afterwards; the other transforms
  // straight to the image and just drops the imaginary part's storage.
  if (mLinearImaging) {
    ApplyKinematicalLens(false);
    // Stopping here, before the conversion to real values, leaves mImage complex for the next
    // call.
    if (runStop.stop_requested()) return false;
    mImage->IFFT(true, false);
    mImage->Intensity(false);
  } else {
    ApplyLens(false);
    if (runStop.stop_requested()) return false;
    mImage->IFFT(true, false);
    mImage->ConvertToFloat();
  }
  if (image->mWidth != mNx || image->mHeight != mNy || image->mData->mIsComplex) *image = TImage(mNx, mNy);
  image->SetData(mImage->mData, ImageDataType::kFloat32);
  image->mZeroMean = false;
  image->FlipVertical();
  image->mGamma = static_cast<float>(mSpecimen.GammaDegrees());
  // mImage became real for the hand-over above; the next image needs it complex again.
  mImage->MakeComplex();
  return true;
}
