#include "propagation/TBackPropagatedVolumes.h"

#include "app/UserMessages.h"
#include "image/TImage.h"
#include "image/TImage3D.h"
#include "numeric/ElectronConstants.h"
#include "propagation/VolumeAccess.h"
#include "numeric/KeptWorkspaces.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/Rounding.h"
#include "numeric/TFftPlan.h"
#include "numeric/TArray.h"
#include "numeric/TArray3D.h"
#include "propagation/TPropagateWaveRecord.h"
#include "propagation/WaveSectionKernels.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>
#include <stdexcept>
#include <numbers>
#include <optional>
#include <vector>

namespace {

// The centred coordinate of transform-order index u of a grid of n: u's frequency, with the
// Nyquist frequency on the negative side.
long CentredIndex(long u, long n) { return ((u + n / 2) % n) - n / 2; }

void Calibrate(TImage3D& volume, float dx, float dy, float dz) {
  volume.mXScale = dx;
  volume.mYScale = dy;
  volume.mZScale = dz;
  volume.mCalibrationUnit = CalibrationUnit::kAngstrom;
  volume.UpdateCalibrationUnitString();
}

std::unique_ptr<TImage3D> NewVolume(long nx, long ny, long nz) {
  if (TArray3D::CheckedCount(nx, ny, nz, false) < 0) return nullptr;
  try {
    return std::make_unique<TImage3D>(nx, ny, nz, kRealArray, TImage3D::TUnfilledVoxels{});
  } catch (const std::bad_alloc&) {
    return nullptr;  // the caller says "Out of Memory" with the volume's size
  }
}

// The wave's transform into w0 (interleaved), a real wave taken with zero imaginary parts; false
// when it could not be transformed.
bool TransformStartSpectrum(const TArray& wave, long nx, long ny, float* w0) {
  const long count = nx * ny;
  const float* from = wave.mData;
  const bool complex = wave.mIsComplex;
  numeric::ForEachBlock(count, 1L << 16, [&](long, long first, long last) {
    for (long i = first; i < last; ++i) {
      w0[2 * i] = complex ? from[2 * i] : from[i];
      w0[2 * i + 1] = complex ? from[2 * i + 1] : 0.0f;
    }
  });
  return TFftPlan::Transform(w0, FftShape{nx, ny, 1}, FftDirection::kForward);
}

// The propagation factors exp(iπλf u²/extent²) of one axis for focus f into out (interleaved),
// times the scale when given.
void FocusFactors(long size, double extent, double lambda, double f, double factorScale, float* out) {
  const double k = std::numbers::pi * lambda * f / (extent * extent);
  for (long u = 0; u <= size / 2; ++u) {
    const double angle = k * double(u) * double(u);
    const float c = float(std::cos(angle) * factorScale), s = float(std::sin(angle) * factorScale);
    for (const long at : {u, (size - u) % size}) {
      out[2 * at] = c;
      out[2 * at + 1] = s;
    }
  }
}

}  // namespace

TBackPropagatedVolumes::TBackPropagatedVolumes() {
  const TPropagateWaveRecord& r = gPropagateWaveRecord;
  mSections = r.sections;
  mDx = r.samplingX;
  mDy = r.samplingY;
  mVoltage = r.voltage;
  mF0 = r.startFocus;
  mF1 = r.endFocus;
  mModulusState = r.modulusState;
  mLowerThreshold = r.lowerThreshold;
  mUpperThreshold = r.upperThreshold;
}

TBackPropagatedVolumes::~TBackPropagatedVolumes() = default;

void TBackPropagatedVolumes::TakeVolume(std::unique_ptr<TImage3D> volume) {
  if (!volume) return;
  volume->DeletePeaks();
  float scale = volume->mCalibrationUnit == CalibrationUnit::kNanometre ? 10.0f : 1.0f;
  mDx = volume->mXScale * scale;
  mDy = volume->mYScale * scale;
  mDz = volume->mZScale * scale;
  mPhase.reset();
  if (volume->mData->mIsComplex) {
    mPhase = Phase(*volume);
    mModulus = Modulus(*volume);
  } else {
    mModulus = std::move(volume);
  }
  if (mModulus->mCalibrationUnit == CalibrationUnit::kNanometre || mModulus->mCalibrationUnit == CalibrationUnit::kAngstrom ||
      mPhase) {
    Calibrate(*mModulus, mDx, mDy, mDz);
    if (mPhase) Calibrate(*mPhase, mDx, mDy, mDz);
  }
  mModulus->ResetData();
  if (mPhase) mPhase->ResetData();
  mSections = mModulus->mDepth;
  mF0 = 0;
  mF1 = float(mSections) * mDz;
  const TArray3D& a = *mModulus->mData;
  mMinimum = 0;
  mMaximum = 0;
  for (long i = 0; i < a.mCount; ++i) {
    const float v = a.mData[i];
    if (i == 0 || v < mMinimum) mMinimum = v;
    if (i == 0 || v > mMaximum) mMaximum = v;
  }
  SetThresholds();
  mCrossX = float(mModulus->mWidth) * 0.5f;
  mCrossY = float(mModulus->mHeight) * 0.5f;
  mModulusStrip.reset();
  mPhaseStrip.reset();
  CreateCrossSectionModulus(mCrossX, mCrossY);
}

void TBackPropagatedVolumes::SetThresholds() {
  mUpperThreshold = 1.01f * mMaximum;
  mLowerThreshold = mMinimum < 0 ? 0.05f * mMaximum : mMinimum + 0.05f * (mMaximum - mMinimum);
}

std::string TBackPropagatedVolumes::PropagateWave(bool maskNegativeImaginary, const std::function<void(double)>& progress,
                                                  std::string* phaseMessage) {
  if (!mExitWave) return "There is no exit wave to propagate.";
  if (mSections < 1) return "The number of sections must be 1 or more.";
  if (!(mDx > 0) || !(mDy > 0) || !std::isfinite(mDx) || !std::isfinite(mDy))
    return "The samplings must be larger than 0.";
  if (!(mVoltage > 0) || !std::isfinite(mVoltage)) return "The voltage must be larger than 0.";
  if (!std::isfinite(mF0) || !std::isfinite(mF1)) return "The start and end focus must be numbers.";
  const long nx = mExitWave->mWidth, ny = mExitWave->mHeight, n = mSections;
  if (nx < 1 || ny < 1) return "The exit wave has no pixels.";

  const double lambda = ElectronWavelength(mVoltage);
  const float df = (mF1 - mF0) / float(n);
  mDz = std::fabs(df);

  if (std::string refusal = PrepareVolumes(nx, ny, n, phaseMessage); !refusal.empty()) return refusal;

  // The start spectrum: the wave's transform, real waves taken with zero imaginary parts. It and
  // the workers' section blocks are work memory kept for the next run of this size (a new focus
  // range, the same wave again): no page of them is faulted in again.
  const long count = nx * ny;
  const numeric::TKeptWorkspace spectrumBlock("back-propagation spectrum", 2 * count);
  float* const w0 = spectrumBlock.get();
  if (!TransformStartSpectrum(*mExitWave->mData, nx, ny, w0)) {
    mModulus.reset();
    mPhase.reset();
    return "The sections could not be transformed.";
  }

  std::vector<float> lows(static_cast<std::size_t>(n)), highs(static_cast<std::size_t>(n));
  const TRunOutcome outcome = ComputeSections(w0, lambda, maskNegativeImaginary, progress, lows, highs);
  if (!outcome.Done()) {
    // Half-made volumes are not kept.
    mModulus.reset();
    mPhase.reset();
    return outcome.message;
  }
  const float low = *std::min_element(lows.begin(), lows.end()), high = *std::max_element(highs.begin(), highs.end());
  FinishPropagation(low, high);
  return {};
}

std::string TBackPropagatedVolumes::PrepareVolumes(long nx, long ny, long n, std::string* phaseMessage) {
  mModulusStrip.reset();
  mPhaseStrip.reset();
  // A new run of the same size writes over the volumes it had; otherwise new ones, whose pages
  // are first touched, and so cleared, by the sections on all cores.
  const auto reusable = [&](const std::unique_ptr<TImage3D>& v) {
    return v && !v->mData->mIsComplex && v->mWidth == nx && v->mHeight == ny && v->mDepth == n;
  };
  if (!reusable(mModulus)) {
    mModulus.reset();
    mModulus = NewVolume(nx, ny, n);
  }
  if (!mModulus) {
    mPhase.reset();
    char text[200];
    std::snprintf(text, sizeof text,
                  "Out of Memory. Trying to allocate 3D Volume of size %ld by %ld by %ld for the Propagated Modulus", nx, ny, n);
    return text;
  }
  if (!reusable(mPhase)) {
    mPhase.reset();
    mPhase = NewVolume(nx, ny, n);
  }
  if (!mPhase && phaseMessage) {
    char text[220];
    std::snprintf(text, sizeof text,
                  "Out of Memory. Trying to allocate 3D Volume of size %ld by %ld by %ld for the Propagated Phase. Will try to "
                  "continue without the phase",
                  nx, ny, n);
    *phaseMessage = text;
  }
  mModulus->DeletePeaks();
  Calibrate(*mModulus, mDx, mDy, mDz);
  if (mPhase) {
    mPhase->DeletePeaks();
    Calibrate(*mPhase, mDx, mDy, mDz);
  }
  return {};
}

TRunOutcome TBackPropagatedVolumes::ComputeSections(const float* w0, double lambda, bool maskNegativeImaginary,
                                                    const std::function<void(double)>& progress, std::vector<float>& lows,
                                                    std::vector<float>& highs) {
  const long nx = mExitWave->mWidth, ny = mExitWave->mHeight, n = mSections;
  const long count = nx * ny;
  // Section j is the wave at focus f = F0 + (j + 1)Δf: the start spectrum times the kernel
  // exp(iπλf q²) of that focus and 1/(nx·ny) for the unscaled inverse transform. The kernel is
  // separable, exp(iπλf u²/ex²) · exp(iπλf v²/ey²), so each section computes its own nx + ny factors
  // exactly, in double precision: every section is within rounding of the exact kernel, whatever
  // the number of sections, and never depends on another.
  const double scale = 1.0 / double(count);
  const double ex = double(nx) * mDx, ey = double(ny) * mDy;
  const double step = (double(mF1) - double(mF0)) / double(n);

  // The sections run on all cores, each thread with its own transform block, taking sections in
  // turn; a chunk of sections at a time leaves the progress to the calling thread. Every section
  // is computed alone, so the volumes are the same for any number of threads.
  constexpr long kSectionsPerChunk = 64;
  struct TWorkspace {
    float* block = nullptr;
    std::vector<float> columns, rows;
  };
  const long workers = std::min<long>(n, numeric::UsableCores());
  // One kept block holds a section for each thread, each starting on a cache line (so that all
  // take the same kept plan); a section is written whole before it is transformed.
  const long sectionStride = (2 * count + 15) / 16 * 16;
  std::optional<numeric::TKeptWorkspace> sectionBlocks;
  try {
    sectionBlocks.emplace("back-propagation sections", workers * sectionStride);
  } catch (const std::exception&) {
    return TRunOutcome{TRunOutcome::kFailed, -1, "Out of Memory. Trying to allocate the transforms of the sections.", {}};
  }
  // Each thread's workspace takes the next section of the kept block when it is made.
  std::atomic<long> slots{0};
  const auto section = [&](TWorkspace& w, long j) {
    if (w.columns.empty()) {
      const long slot = slots++;
      if (slot >= workers) throw std::logic_error("More section workspaces than threads.");
      w.block = sectionBlocks->get() + slot * sectionStride;
      w.columns.resize(static_cast<std::size_t>(2 * nx));
      w.rows.resize(static_cast<std::size_t>(2 * ny));
    }
    const double f = double(mF0) + double(j + 1) * step;
    FocusFactors(nx, ex, lambda, f, scale, w.columns.data());
    FocusFactors(ny, ey, lambda, f, 1.0, w.rows.data());
    float* psi = w.block;
    MultiplySeparableKernel(w0, w.columns.data(), w.rows.data(), nx, ny, psi);
    // A missing plan was reported when it failed.
    if (!TFftPlan::Transform(psi, FftShape{nx, ny, 1}, FftDirection::kInverse))
      throw std::runtime_error("The sections could not be transformed.");
    float low = 100000.0f, high = -100000.0f;
    ModulusAndPhaseOfWaveMinusOne(psi, count, maskNegativeImaginary, mModulus->mData->mData + j * count,
                                  mPhase ? mPhase->mData->mData + j * count : nullptr, low, high);
    lows[std::size_t(j)] = low;
    highs[std::size_t(j)] = high;
  };
  return CatchFailure([&] {
    for (long chunk = 0; chunk < n; chunk += kSectionsPerChunk) {
      const long end = std::min(n, chunk + kSectionsPerChunk);
      slots = 0;
      numeric::ForEachItem<TWorkspace>(end - chunk, numeric::ThreadLimit(workers),
                                       [&](TWorkspace& w, long i) { section(w, chunk + i); });
      if (progress) progress(double(end) * 100.0 / double(n));
    }
    return TRunOutcome{};
  });
}

void TBackPropagatedVolumes::FinishPropagation(float low, float high) {
  mModulus->ResetData();
  mModulus->SetCurrentPosition(0);
  if (mPhase) {
    mPhase->ResetData();
    mPhase->SetCurrentPosition(0);
  }
  mMinimum = low;
  mMaximum = high;
  SetThresholds();
  mFiltered = false;
  mCrossX = float(mExitWave->mWidth) * 0.5f;
  mCrossY = float(mExitWave->mHeight) * 0.5f;
  CreateCrossSectionModulus(mCrossX, mCrossY);
  CreateCrossSectionPhase(mCrossX, mCrossY);
}

void TBackPropagatedVolumes::CreateGSquareFilter() {
  long nx = 0, ny = 0;
  if (mModulus) {
    nx = mModulus->mWidth;
    ny = mModulus->mHeight;
  } else if (mExitWave) {
    nx = mExitWave->mWidth;
    ny = mExitWave->mHeight;
  }
  if (nx < 1 || ny < 1) return;
  if (!mFilter || mFilter->mWidth != nx || mFilter->mHeight != ny) mFilter = std::make_unique<TImage>(nx, ny);
  float* f = mFilter->mData->mData;
  const float g2max = mGMax * mGMax;
  for (long r = 0; r < ny; ++r) {
    const float gy = float(r - long(float(ny) * 0.5f)) / (float(ny) * mDy);
    for (long c = 0; c < nx; ++c) {
      const float gx = float(c - long(float(nx) * 0.5f)) / (float(nx) * mDx);
      const float g2 = gx * gx + gy * gy;
      f[c + r * nx] = g2 <= g2max ? g2 : 0.0f;
    }
  }
  mFilter->mData->ResetStatistics();
  mFilterMade = true;
}

bool TBackPropagatedVolumes::ApplyGSquareFilter(float gMax) {
  if (!mModulus) return false;
  if (!mFilter || gMax != mGMax || mFilter->mWidth != mModulus->mWidth || mFilter->mHeight != mModulus->mHeight) {
    mGMax = gMax;
    CreateGSquareFilter();
  }
  if (!mFilter) return false;
  const long nx = mModulus->mWidth, ny = mModulus->mHeight, count = nx * ny;
  // The filter in transform order.
  std::vector<float> order(static_cast<std::size_t>(count));
  const float* f = mFilter->mData->mData;
  for (long r = 0; r < ny; ++r) {
    const long rc = CentredIndex(r, ny) + ny / 2;
    for (long c = 0; c < nx; ++c) {
      const long cc = CentredIndex(c, nx) + nx / 2;
      order[std::size_t(c + r * nx)] = f[cc + rc * nx];
    }
  }
  // Each section is filtered in one complex block, kept for the next filtering of this size: its
  // transform, the filter, the inverse transform and 1/(nx·ny), as an array's FFT and IFFT do.
  const TFftPlan* const forward = TFftPlan::Get({nx, ny}, FftDirection::kForward, true);
  const TFftPlan* const inverse = TFftPlan::Get({nx, ny}, FftDirection::kInverse, true);
  if (forward == nullptr || inverse == nullptr) return false;  // the plan's message was given
  const numeric::TKeptWorkspace block("g-square filter", 2 * count);
  float* const v = block.get();
  const float norm = static_cast<float>(1.0 / (static_cast<double>(nx) * static_cast<double>(ny)));
  float low = 0, high = 0;
  for (long k = 0; k < mModulus->mDepth; ++k) {
    float* section = mModulus->mData->mData + k * count;
    for (long i = 0; i < count; ++i) {
      v[2 * i] = section[i];
      v[2 * i + 1] = 0;
    }
    forward->Execute(v);
    for (long i = 0; i < count; ++i) {
      v[2 * i] *= order[std::size_t(i)];
      v[2 * i + 1] *= order[std::size_t(i)];
    }
    inverse->Execute(v);
    for (long i = 0; i < count; ++i) {
      const float x = v[2 * i] * norm;
      section[i] = x;
      if ((k == 0 && i == 0) || x < low) low = x;
      if ((k == 0 && i == 0) || x > high) high = x;
    }
  }
  mMinimum = low;
  mMaximum = high;
  mFiltered = true;
  SetThresholds();
  mModulus->ResetData();
  CreateCrossSectionModulus(mCrossX, mCrossY);
  if (mPhase) CreateCrossSectionPhase(mCrossX, mCrossY);
  return true;
}

bool TBackPropagatedVolumes::ToggleModulusIntensity() {
  if (!mModulus || mFiltered) return false;
  TArray3D& a = *mModulus->mData;
  if (mModulusState == 2) {
    a.sq();
    mMinimum *= mMinimum;
    mMaximum *= mMaximum;
    mModulusState = 1;
  } else {
    a.sqrt();
    mMinimum = std::sqrt(std::max(0.0f, mMinimum));
    mMaximum = std::sqrt(std::max(0.0f, mMaximum));
    mModulusState = 2;
  }
  mModulus->ResetData();
  return true;
}

bool TBackPropagatedVolumes::SetModulusToZeroForNegativePhase() {
  if (!mModulus || !mPhase || mPhase->mData->mCount != mModulus->mData->mCount || mPhase->mData->mIsComplex) return false;
  float* m = mModulus->mData->mData;
  const float* p = mPhase->mData->mData;
  const bool complex = mModulus->mData->mIsComplex;
  for (long i = 0; i < mModulus->mData->mCount; ++i) {
    if (p[i] < -0.00001f) {
      if (complex) m[2 * i] = m[2 * i + 1] = 0;
      else m[i] = 0;
    }
  }
  mModulus->ResetData();
  return true;
}

void TBackPropagatedVolumes::SetWaveToZeroForNegativePhase(TImage* wave) {
  if (wave == nullptr || !wave->mData->mIsComplex) return;
  float* v = wave->mData->mData;
  for (long i = 0; i < wave->mData->mCount; ++i)
    if (v[2 * i + 1] < -0.00001f) v[2 * i] = v[2 * i + 1] = 0;
  wave->mData->ResetStatistics();
}

namespace {

void CutStrip(const TImage3D* volume, std::unique_ptr<TImage>& strip, float px, float py) {
  if (volume == nullptr) return;
  const long x0 = numeric::near(px), y = numeric::near(py);
  if (y < 0 || y >= volume->mHeight) return;
  const long n = volume->mDepth;
  if (!strip || strip->mWidth != 21 || strip->mHeight != n) strip = std::make_unique<TImage>(21, n);
  float* s = strip->mData->mData;
  for (long k = 0; k < n; ++k)
    for (long c = 0; c <= 20; ++c) {
      const long x = x0 - 10 + c;
      if (x >= 0 && x < volume->mWidth) s[c + 21 * k] = VoxelValue(*volume, x, y, k);
    }
  strip->mData->ResetStatistics();
}

}  // namespace

void TBackPropagatedVolumes::CreateCrossSectionModulus(float x, float y) { CutStrip(mModulus.get(), mModulusStrip, x, y); }

void TBackPropagatedVolumes::CreateCrossSectionPhase(float x, float y) { CutStrip(mPhase.get(), mPhaseStrip, x, y); }
