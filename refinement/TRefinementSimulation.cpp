#include "refinement/TRefinementSimulation.h"

#include "app/UserMessages.h"
#include "image/TImage.h"
#include "multislice/MultisliceStep.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/Rounding.h"
#include "numeric/TArray.h"
#include "refinement/StructureTrials.h"
#include "specimen/ProjectedPotential.h"
#include "specimen/RefinementState.h"

#include <algorithm>
#include <cmath>
#include <complex>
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
long BandThreads(std::size_t coefficients) { return 1 + long(coefficients / kBandCoefficientsPerThread); }

}  // namespace

TRefinementSimulation::TRefinementSimulation(const TSimulation& source, bool ownTransmission)
    : TSimulation(source.Settings(), source.mSpecimen, source.mMicroscope,
                  source.mFolder / (source.mBaseName + ".refinement")),
      mOwnTransmission(ownTransmission) {
  mCalculationState = source.mCalculationState;
  mNumPotentialSlices = 1;
  mStoreAmplitudes = false;
  m3DPotential = false;
  mCurrentThickness = mThicknessStart;
  mCurrentFocus = mFocusStart;
  mSavedMicroscope = mMicroscope;
  mSavedTilt = mCrystalTilt;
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
  mPotentialIsSaved = mOwnTransmission;
  mChangedBands.clear();
  mAllChanged = false;
  mGratingStale = true;
  return true;
}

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
      if (index < 0 || static_cast<std::size_t>(index) >= basis.size()) continue;
      const std::uint8_t f = n < step.flags.size() ? step.flags[n] : 0;
      TAtom& a = basis[static_cast<std::size_t>(index)];
      if (f & TRefinementStep::kMoveX) a.x += dx;
      if (f & TRefinementStep::kMoveY) a.y += dy;
      if (f & TRefinementStep::kMoveZ) a.z += dz;
      if (f & TRefinementStep::kChangeThermal) a.debyeWaller = std::max(0.0f, a.debyeWaller + ddw);
      if (f & TRefinementStep::kChangeOccupancy) a.occupancy = std::max(0.0f, a.occupancy + docc);
    }
    std::vector<TPotentialAtom> atoms = AtomsOfBasis(basis);
    std::swap(atoms, mSpecimen.atoms);
    mAllChanged = true;
    if (!StructurePotential(*mPotential)) {
      std::swap(atoms, mSpecimen.atoms);
      return false;
    }
    gBasis = std::move(basis);
    mPotentialIsSaved = false;
    mGratingStale = true;
    return true;
  }
  // The saved coefficients plus, for each moved atom, the atom at its new place (with its new
  // B and occupancy) less the atom as it is.
  if (!mOwnTransmission) mAllChanged = true;  // the grating was made in the potential array
  if (!mPotentialIsSaved || !mOwnTransmission) CopyChangedCells(*mSavedPotential, *mPotential);
  mPotentialIsSaved = false;
  for (std::size_t n = 0; n < step.atoms.size(); ++n) {
    const std::int16_t index = step.atoms[n];
    if (index < 0 || static_cast<std::size_t>(index) >= mSpecimen.atoms.size()) continue;
    const std::uint8_t f = n < step.flags.size() ? step.flags[n] : 0;
    const TPotentialAtom& before = mSpecimen.atoms[static_cast<std::size_t>(index)];
    TPotentialAtom after = before;
    if (f & TRefinementStep::kMoveX) after.x += dx;
    if (f & TRefinementStep::kMoveY) after.y += dy;
    if (f & TRefinementStep::kMoveZ) after.z += dz;
    if (f & TRefinementStep::kChangeThermal) after.thermal = std::max(0.0f, after.thermal + ddw);
    if (f & TRefinementStep::kChangeOccupancy) after.occupancy = std::max(0.0f, after.occupancy + docc);
    const TAtomCoefficients* old = CoefficientsOf(before);
    if (old == nullptr) return false;
    const TAtomCoefficients* moved = after.thermal == before.thermal ? old : CoefficientsOf(after);
    if (moved == nullptr) return false;
    if (moved == old) {
      AddAtom(*old, {{after.x, after.y, after.occupancy}, {before.x, before.y, -before.occupancy}});
    } else {
      AddAtom(*moved, {{after.x, after.y, after.occupancy}});
      AddAtom(*CoefficientsOf(before), {{before.x, before.y, -before.occupancy}});
    }
  }
  mGratingStale = true;
  return true;
}

const TRefinementSimulation::TAtomCoefficients* TRefinementSimulation::CoefficientsOf(const TPotentialAtom& atom) {
  for (const TAtomCoefficients& kept : mAtomCoefficients)
    if (kept.atomicNumber == atom.atomicNumber && kept.type == atom.type && kept.thermal == atom.thermal) return &kept;
  if (mAtomCoefficients.size() >= 32) mAtomCoefficients.clear();  // thermal trials make many kinds
  TAtomCoefficients made;
  made.atomicNumber = atom.atomicNumber, made.type = atom.type, made.thermal = atom.thermal;
  TPotentialAtom origin = atom;
  origin.x = origin.y = origin.z = 0;
  origin.occupancy = 1;
  TPotentialRequest request;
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
    std::size_t first = 0, second = made.columns.size();
    for (std::size_t q = 0; q < made.columns.size(); ++q) {
      const long n = 2 * (made.columns[q] + row * mNx);
      if (c[n] == 0 && c[n + 1] == 0) continue;
      if (made.h[q] >= 0) first = q + 1;
      else second = std::min(second, q);
    }
    made.runs.emplace_back(first, second);
  }
  mAtomCoefficients.push_back(std::move(made));
  return &mAtomCoefficients.back();
}

void TRefinementSimulation::CopyChangedCells(const TArray& from, TArray& to) {
  if (mAllChanged || from.mCount != to.mCount) {
    std::copy_n(from.mData, 2 * from.mCount, to.mData);
    to.mIsComplex = true;
    to.mStorageMode = from.mStorageMode;
  } else {
    for (const TBand& band : mChangedBands)
      numeric::ForEachBlock(long(band.rows.size()), kBandRowsPerBlock, BandThreads(band.rows.size() * band.columns.size()),
                            [&](long, long firstRow, long lastRow) {
        for (auto r = std::size_t(firstRow); r < std::size_t(lastRow); ++r) {
          const long row = band.rows[r] * mNx;
          // Each run is a stretch of neighbouring columns.
          auto copy = [&](std::size_t first, std::size_t last) {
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

void TRefinementSimulation::AddAtom(const TAtomCoefficients& atom, std::initializer_list<TPlacement> placements) {
  if (!mAllChanged) {
    const bool known = std::any_of(mChangedBands.begin(), mChangedBands.end(), [&atom](const TBand& band) {
      return band.rows == atom.rows && band.columns == atom.columns;
    });
    if (!known) mChangedBands.push_back({atom.rows, atom.columns, atom.runs});
  }
  constexpr double kTwoPi = 6.283185307179586;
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
      const std::complex<double> e = std::polar(1.0, -kTwoPi * double(atom.h[n]) * p.x);
      phR[count][n] = float(e.real()), phI[count][n] = float(e.imag());
    }
    for (std::size_t n = 0; n < rows; ++n) {
      const std::complex<double> e = p.weight * std::polar(1.0, -kTwoPi * double(atom.k[n]) * p.y);
      pkR[2 * n + std::size_t(count)] = float(e.real()), pkI[2 * n + std::size_t(count)] = float(e.imag());
    }
    ++count;
  }
  const float* c = atom.coefficients->mData;
  float* out = mPotential->mData;
  // Rows of the band on as many cores as its size is worth: each element is added to by one row's work alone, so the
  // result is the same for any number of threads.
  numeric::ForEachBlock(long(rows), kBandRowsPerBlock, BandThreads(rows * columns), [&](long, long firstRow, long lastRow) {
    // The row's summed phase factors, apart from the product with the coefficients, so that both
    // loops are vectorised (the same operations in the same order).
    std::vector<float> sumR(columns), sumI(columns);
    for (auto r = std::size_t(firstRow); r < std::size_t(lastRow); ++r) {
      const long row = atom.rows[r] * mNx;
      const float ar = pkR[2 * r], ai = pkI[2 * r];
      const float br = count == 2 ? pkR[2 * r + 1] : 0.0f, bi = count == 2 ? pkI[2 * r + 1] : 0.0f;
      const float* h0r = phR[0];
      const float* h0i = phI[0];
      const float* h1r = phR[count == 2 ? 1 : 0];
      const float* h1i = phI[count == 2 ? 1 : 0];
      // Each run is a stretch of neighbouring columns.
      auto run = [&](std::size_t from, std::size_t to) {
        if (from >= to) return;
        const float* cc = c + 2 * (atom.columns[from] + row);
        float* oo = out + 2 * (atom.columns[from] + row);
        const std::size_t length = to - from;
        const float* h0rr = h0r + from;
        const float* h0ii = h0i + from;
        const float* h1rr = h1r + from;
        const float* h1ii = h1i + from;
        float* pr = sumR.data();
        float* pi = sumI.data();
        // The sum of both placements' phase factors, then one product with the coefficient.
        for (std::size_t q = 0; q < length; ++q) {
          pr[q] = h0rr[q] * ar - h0ii[q] * ai + h1rr[q] * br - h1ii[q] * bi;
          pi[q] = h0rr[q] * ai + h0ii[q] * ar + h1rr[q] * bi + h1ii[q] * br;
        }
        for (std::size_t q = 0; q < length; ++q) {
          const float cr = cc[2 * q], ci = cc[2 * q + 1];
          oo[2 * q] += cr * pr[q] - ci * pi[q];
          oo[2 * q + 1] += cr * pi[q] + ci * pr[q];
        }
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
        type = s.type;
        if (s.thermal == b.debyeWaller) break;
      }
    return type;
  };
  auto sameSite = [](double u, double v) {
    const double d = std::fabs(u - v);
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
  mSpecimen.atoms = AtomsOfBasis(gBasis);
  mGratingStale = true;
  return true;
}

void TRefinementSimulation::RejectTrial() {
  RestorePotential();
  if (!gUseSymmetryElements) return;
  RestoreBasis();
  mSpecimen.atoms = AtomsOfBasis(gBasis);
}

void TRefinementSimulation::AcceptTrial(long group, const TTrialChange& trial) {
  if (gUseSymmetryElements) {
    SaveBasis();
    return;
  }
  if (group < 0 || static_cast<std::size_t>(group) >= gRefinementList.size()) return;
  ReplaceStructureWithNew(std::span<TPotentialAtom>(mSpecimen.atoms), gRefinementList[static_cast<std::size_t>(group)],
                          trial);
}

void TRefinementSimulation::SavePotential() {
  if (mSavedPotential && mPotential) CopyChangedCells(*mPotential, *mSavedPotential);
  mPotentialIsSaved = mOwnTransmission;
}

void TRefinementSimulation::RestorePotential() {
  if (mSavedPotential && mPotential) CopyChangedCells(*mSavedPotential, *mPotential);
  mPotentialIsSaved = mOwnTransmission;
  mGratingStale = true;
}

void TRefinementSimulation::SaveWavefunction() {
  if (!mWave) return;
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
  if (!(mCrystalTilt == mSavedTilt)) mPropagatorStale = true;
  mCrystalTilt = mSavedTilt;
  mCurrentThickness = mSavedThickness;
  mCurrentFocus = mSavedFocus;
  mMicroscope = mSavedMicroscope;
}

void TRefinementSimulation::PrepareSlices() {
  mNumSlices = static_cast<std::int16_t>(mSliceThickness > 0 ? numeric::near(mCurrentThickness / mSliceThickness) : 0);
  mWavelength = mMicroscope.wavelength;
  TArray* grating = mOwnTransmission ? mTransmission.get() : mPotential.get();
  if (mGratingStale) {
    // The potential is kept as its Fourier coefficients, so a trial only adds the change of its
    // atoms; the grating takes it to real space.
    if (mOwnTransmission) *mTransmission = *mPotential;
    else mAllChanged = true;  // the potential array becomes the grating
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
  const TArray& grating = mOwnTransmission ? *mTransmission : *mPotential;
  *mWave = 1.0f;
  for (int n = 0; n < mNumSlices; ++n) {
    ProcessEvents();
    if (gAbort) return false;
    if (!MultisliceStep(*mWave, grating, *mPropagator)) return false;
  }
  return true;
}

bool TRefinementSimulation::CalculateInitialExitWaveFunction() {
  if (!CalculateNewExitWaveFunction()) return false;
  if (!mSavedWave) SaveWavefunction();
  return mSavedWave != nullptr;
}

bool TRefinementSimulation::CalculateNewExitWaveFunction() {
  if (!mBuffersReady) return false;
  PrepareSlices();
  if (!RunSlices()) return false;
  mWave->FFT();
  return true;
}

bool TRefinementSimulation::CalculateNewExitWaveFunction(TImage* image, ComplexDataType type) {
  if (!mBuffersReady || image == nullptr) return false;
  PrepareSlices();
  if (!RunSlices()) return false;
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
  image->mGamma = static_cast<float>(mSpecimen.GammaDegrees());
  return true;
}

bool TRefinementSimulation::CalculateNewImage(TImage* image) {
  if (!mBuffersReady || image == nullptr) return false;
  if (!SetImageReflections()) return false;
  ProcessEvents();
  if (gAbort) return false;
  mWavelength = mMicroscope.wavelength;
  if (mLinearImaging) {
    ApplyKinematicalLens(false);
    if (gAbort) return false;
    mImage->IFFT(true, false);
    mImage->Intensity(false);
  } else {
    ApplyLens(false);
    if (gAbort) return false;
    mImage->IFFT(true, false);
    mImage->ConvertToFloat();
  }
  if (image->mWidth != mNx || image->mHeight != mNy || image->mData->mIsComplex) *image = TImage(mNx, mNy);
  image->SetData(mImage->mData, ImageDataType::kFloat32);
  image->mZeroMean = false;
  image->FlipVertical();
  image->mGamma = static_cast<float>(mSpecimen.GammaDegrees());
  mImage->MakeComplex();
  return true;
}
