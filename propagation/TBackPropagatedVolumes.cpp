#include "propagation/TBackPropagatedVolumes.h"

#include "image/TImage.h"
#include "image/TImage3D.h"
#include "propagation/VolumeAccess.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/Rounding.h"
#include "numeric/TFftPlan.h"
#include "numeric/TArray.h"
#include "numeric/TArray3D.h"
#include "propagation/TPropagateWaveRecord.h"
#include "propagation/WaveFocus.h"
#include "specimen/TMicroscope.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>
#include <vector>

namespace {

// The centred coordinate of transform-order index u of a grid of n: u's frequency, with the
// Nyquist frequency on the negative side.
long CentredIndex(long u, long n) { return ((u + n / 2) % n) - n / 2; }

void Calibrate(TImage3D& volume, float dx, float dy, float dz) {
  volume.mXScale = dx;
  volume.mYScale = dy;
  volume.mZScale = dz;
  volume.mPhysicalWidth = float(volume.mWidth) * dx;
  volume.mPhysicalHeight = float(volume.mHeight) * dy;
  volume.mPhysicalDepth = float(volume.mDepth) * dz;
  volume.mCalibrationUnit = CalibrationUnit::kAngstrom;
  volume.UpdateCalibrationUnitString();
}

std::unique_ptr<TImage3D> NewVolume(long nx, long ny, long nz) {
  if (TArray3D::CheckedCount(nx, ny, nz, false) < 0) return nullptr;
  try {
    return std::make_unique<TImage3D>(nx, ny, nz, kRealArray);
  } catch (const std::bad_alloc&) {
    return nullptr;
  } catch (const std::exception&) {
    return nullptr;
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

  const float lambda = static_cast<float>(ElectronWavelength(mVoltage));
  const float df = (mF1 - mF0) / float(n);
  mDz = std::fabs(df);

  // The phase of the one-step kernel, in transform order: chi(g) = π λ Δf g².
  std::vector<float> chi(static_cast<std::size_t>(nx * ny));
  const float ex = float(nx) * mDx, ey = float(ny) * mDy;
  for (long r = 0; r < ny; ++r) {
    const float y = float(CentredIndex(r, ny));
    for (long c = 0; c < nx; ++c) {
      const float x = float(CentredIndex(c, nx));
      chi[std::size_t(c + r * nx)] = std::numbers::pi_v<float> * lambda * df * (x * x / (ex * ex) + y * y / (ey * ey));
    }
  }

  mModulus.reset();
  mPhase.reset();
  mModulusStrip.reset();
  mPhaseStrip.reset();
  mModulus = NewVolume(nx, ny, n);
  if (!mModulus) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "Out of Memory. Trying to allocate 3D Volume of size %ld by %ld by %ld for the Propagated Modulus", nx, ny, n);
    return text;
  }
  mPhase = NewVolume(nx, ny, n);
  if (!mPhase && phaseMessage) {
    char text[220];
    std::snprintf(text, sizeof text,
                  "Out of Memory. Trying to allocate 3D Volume of size %ld by %ld by %ld for the Propagated Phase. Will try to "
                  "continue without the phase",
                  nx, ny, n);
    *phaseMessage = text;
  }
  Calibrate(*mModulus, mDx, mDy, mDz);
  if (mPhase) Calibrate(*mPhase, mDx, mDy, mDz);

  TImage start(*mExitWave, TImage::TComplexPixels{});
  ShiftWaveFocus(&start, mF0, mVoltage, mDx, mDy);
  TArray work(*start.mData);
  work.FFT();

  // The sections run on all cores in fixed blocks of a few: a block starts from the start
  // transform with the kernel of its first section's focus, (j + 1)Δf, and steps on by the
  // one-step kernel. The blocks never depend on the number of threads, so neither does the
  // result; a chunk of blocks at a time leaves the progress to the calling thread.
  const long count = nx * ny;
  const float inverseCount = 1.0f / float(count);
  constexpr long kSectionsPerBlock = 4, kSectionsPerChunk = 64;
  std::vector<float> step(static_cast<std::size_t>(2 * count));
  for (long i = 0; i < count; ++i) {
    step[std::size_t(2 * i)] = std::cos(chi[std::size_t(i)]);
    step[std::size_t(2 * i + 1)] = std::sin(chi[std::size_t(i)]);
  }
  const long blocks = (n + kSectionsPerBlock - 1) / kSectionsPerBlock;
  std::vector<float> lows(static_cast<std::size_t>(blocks), 100000.0f), highs(static_cast<std::size_t>(blocks), -100000.0f);
  const float* w0 = work.mData;
  auto section = [&](long block, long first, long last) {
    std::vector<float> spectrum(static_cast<std::size_t>(2 * count)), psi(static_cast<std::size_t>(2 * count));
    const double steps = double(first + 1);
    for (long i = 0; i < count; ++i) {
      const double angle = double(chi[std::size_t(i)]) * steps;
      const float c = float(std::cos(angle)), sn = float(std::sin(angle)), a = w0[2 * i], b = w0[2 * i + 1];
      spectrum[std::size_t(2 * i)] = a * c - b * sn;
      spectrum[std::size_t(2 * i + 1)] = a * sn + b * c;
    }
    float low = 100000.0f, high = -100000.0f;
    for (long j = first; j < last; ++j) {
      if (j > first)
        for (long i = 0; i < count; ++i) {
          const float a = spectrum[std::size_t(2 * i)], b = spectrum[std::size_t(2 * i + 1)];
          const float c = step[std::size_t(2 * i)], sn = step[std::size_t(2 * i + 1)];
          spectrum[std::size_t(2 * i)] = a * c - b * sn;
          spectrum[std::size_t(2 * i + 1)] = a * sn + b * c;
        }
      std::copy(spectrum.begin(), spectrum.end(), psi.begin());
      TFftPlan::Transform(psi.data(), FftShape{nx, ny, 1}, FftDirection::kInverse);
      float* mod = mModulus->mData->mData + j * count;
      float* phs = mPhase ? mPhase->mData->mData + j * count : nullptr;
      for (long i = 0; i < count; ++i) {
        float re = psi[std::size_t(2 * i)] * inverseCount - 1.0f, im = psi[std::size_t(2 * i + 1)] * inverseCount;
        if (maskNegativeImaginary && im < -0.00001f) re = im = 0;
        if (phs) phs[i] = std::atan2(im, re);
        const float m = std::sqrt(re * re + im * im);
        mod[i] = m;
        low = std::min(low, m);
        high = std::max(high, m);
      }
    }
    lows[std::size_t(block)] = low;
    highs[std::size_t(block)] = high;
  };
  for (long chunk = 0; chunk < n; chunk += kSectionsPerChunk) {
    const long end = std::min(n, chunk + kSectionsPerChunk);
    numeric::ForEachBlock(end - chunk, kSectionsPerBlock, [&](long block, long first, long last) {
      section(chunk / kSectionsPerBlock + block, chunk + first, chunk + last);
    });
    if (progress) progress(double(end) * 100.0 / double(n));
  }
  const float low = *std::min_element(lows.begin(), lows.end()), high = *std::max_element(highs.begin(), highs.end());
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
  mCrossX = float(nx) * 0.5f;
  mCrossY = float(ny) * 0.5f;
  CreateCrossSectionModulus(mCrossX, mCrossY);
  CreateCrossSectionPhase(mCrossX, mCrossY);
  return {};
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
  float low = 0, high = 0;
  for (long k = 0; k < mModulus->mDepth; ++k) {
    float* section = mModulus->mData->mData + k * count;
    TArray a(nx, ny, kRealArray, section);
    a.FFT();
    float* v = a.mData;
    for (long i = 0; i < count; ++i) {
      v[2 * i] *= order[std::size_t(i)];
      v[2 * i + 1] *= order[std::size_t(i)];
    }
    a.IFFT(false, true);
    const bool complex = a.mIsComplex;
    for (long i = 0; i < count; ++i) {
      const float x = complex ? a.mData[2 * i] : a.mData[i];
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
