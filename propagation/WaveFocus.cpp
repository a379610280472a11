#include "propagation/WaveFocus.h"

#include "app/UserMessages.h"
#include "specimen/TMicroscope.h"
#include "image/TImage.h"
#include "image/TImage3D.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/TArray.h"
#include "numeric/TFftPlan.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

// The kernel's rows are computed on all cores in blocks of this many.
constexpr long kRowsPerBlock = 16;

// The kernel of the focus change on the transform's frequencies (FFT order), interleaved.
std::vector<float> FocusKernel(long w, long h, double focus, double lambda, float sx, float sy) {
  std::vector<float> kernel(static_cast<std::size_t>(2 * w * h));
  const double d = std::numbers::pi * lambda * focus;
  const double du = 1.0 / (static_cast<double>(w) * sx), dv = 1.0 / (static_cast<double>(h) * sy);
  // Rows on all cores; every element is computed alone.
  numeric::ForEachBlock(h, kRowsPerBlock, [&](long, long first, long last) {
    for (long row = first; row < last; ++row) {
      const long k = row <= h / 2 ? row : row - h;
      const double qy = k * dv;
      for (long col = 0; col < w; ++col) {
        const long m = col <= w / 2 ? col : col - w;
        const double qx = m * du;
        const double theta = d * (qx * qx + qy * qy);
        kernel[static_cast<std::size_t>(2 * (col + row * w))] = static_cast<float>(std::cos(theta));
        kernel[static_cast<std::size_t>(2 * (col + row * w) + 1)] = static_cast<float>(std::sin(theta));
      }
    }
  });
  return kernel;
}

// v[i] ×= kernel[i] for the complex elements first … last − 1; copied to out[i], times outScale,
// when out is set.
void MultiplyKernelRange(float* v, const float* kernel, float* out, float outScale, long first, long last) {
  for (long i = first; i < last; ++i) {
    const float x = v[2 * i], y = v[2 * i + 1], c = kernel[2 * i], s = kernel[2 * i + 1];
    v[2 * i] = x * c - y * s;
    v[2 * i + 1] = x * s + y * c;
    if (out != nullptr) out[2 * i] = v[2 * i] * outScale, out[2 * i + 1] = v[2 * i + 1] * outScale;
  }
}

// Complex elements per block of the kernel products.
constexpr long kElementsPerBlock = 1L << 15;

// The same over whole arrays, in fixed blocks on all cores: a ×= kernel, then a copied to out
// (times outScale) when out is set. A new volume's section is first touched here, so its pages
// are also cleared on all cores.
void MultiplyKernel(TArray& a, const std::vector<float>& kernel, float* out = nullptr, float outScale = 1.0f) {
  float* const v = a.mData;
  const float* const k = kernel.data();
  numeric::ForEachBlock(a.mCount, kElementsPerBlock, [&](long, long first, long last) {
    MultiplyKernelRange(v, k, out, outScale, first, last);
  });
}

// Multiplies the transform (FFT order) by the kernel of the focus change.
void MultiplyFocusKernel(TArray& a, double focus, double lambda, float sx, float sy) {
  MultiplyKernel(a, FocusKernel(a.mWidth, a.mHeight, focus, lambda, sx, sy));
}

}  // namespace

bool ShiftWaveFocus(TImage* wave, float focus, float voltage, float sx, float sy) {
  if (wave == nullptr || !wave->mData->mIsComplex || !(sx > 0) || !(sy > 0) || !(voltage > 0)) return false;
  TArray& a = *wave->mData;
  a.FFT();
  MultiplyFocusKernel(a, focus, ElectronWavelength(voltage), sx, sy);
  a.IFFT(true, true);
  a.ResetStatistics();
  return true;
}

std::unique_ptr<TImage> ApplyFocusPlate(TImage* wave, TImage* plate, float voltage, float sx, float sy, bool) {
  if (wave == nullptr || plate == nullptr || !wave->mData->mIsComplex || plate->mData->mIsComplex) return nullptr;
  const TArray& shifts = *plate->mData;
  if (shifts.mWidth != wave->mData->mWidth || shifts.mHeight != wave->mData->mHeight) return nullptr;
  if (!(sx > 0) || !(sy > 0) || !(voltage > 0)) return nullptr;
  const long count = shifts.mCount;
  double low = 0, high = 0, sum = 0;
  long finite = 0;
  for (long i = 0; i < count; ++i) {
    const double f = shifts.mData[i];
    if (!std::isfinite(f)) continue;
    low = finite == 0 ? f : std::min(low, f);
    high = finite == 0 ? f : std::max(high, f);
    sum += f;
    ++finite;
  }
  const double mean = finite > 0 ? sum / double(finite) : 0.0;
  auto base = std::make_unique<TImage>(*wave);
  ShiftWaveFocus(base.get(), static_cast<float>(mean), voltage, sx, sy);
  if (!(high > low)) return base;
  // Levels close enough that exp(-i pi lambda df q^2) turns by at most pi/4 at the corner frequency.
  const double lambda = ElectronWavelength(voltage);
  const double q2 = 0.25 / (double(sx) * sx) + 0.25 / (double(sy) * sy);
  const double finest = 0.25 / (lambda * q2);
  const long levels = std::clamp<long>(static_cast<long>(std::ceil((high - low) / finest)), 1, 1000);
  const double step = (high - low) / double(levels);
  auto result = std::make_unique<TImage>(*base);
  for (long k = 0; k <= levels; ++k) {
    // Many levels of a large wave take a while: Command-period stops them.
    ProcessEvents();
    if (gAbort) return nullptr;
    const double level = low + double(k) * step;
    TImage shifted(*base);
    ShiftWaveFocus(&shifted, static_cast<float>(level - mean), voltage, sx, sy);
    for (long i = 0; i < count; ++i) {
      const double f = shifts.mData[i];
      const double at = std::isfinite(f) ? std::round((f - low) / step) : std::round((mean - low) / step);
      if (static_cast<long>(at) != k) continue;
      result->mData->mData[2 * i] = shifted.mData->mData[2 * i];
      result->mData->mData[2 * i + 1] = shifted.mData->mData[2 * i + 1];
    }
  }
  result->mData->ResetStatistics();
  return result;
}


long FocalSeriesSections(float start, float end, float step) {
  if (!std::isfinite(start) || !std::isfinite(end) || !std::isfinite(step)) return 0;
  if (start == end) return 1;
  if (step == 0) return 0;
  const double n = std::round((double(end) - double(start)) / double(step));
  if (n < 0 || n > 1.0e9) return 0;
  return static_cast<long>(n) + 1;
}

namespace {

std::unique_ptr<TImage3D> FocalSeries(const TImage& wave, float start, float end, float step, float voltage,
                                      float sx, float sy, bool modulusSquare) {
  if (!wave.mData->mIsComplex || !(sx > 0) || !(sy > 0) || !(voltage > 0)) return nullptr;
  const long sections = FocalSeriesSections(start, end, step);
  if (sections == 0) return nullptr;
  const long w = wave.mData->mWidth, h = wave.mData->mHeight;
  const double lambda = ElectronWavelength(voltage);
  const double d = sections > 1 ? (double(end) - double(start)) / double(sections - 1) : 0.0;
  // Every section is written below, first touching its pages there.
  auto volume = std::make_unique<TImage3D>(w, h, sections, modulusSquare ? kRealArray : kComplexArray,
                                           TImage3D::TUnfilledVoxels{});
  volume->mXScale = sx;
  volume->mYScale = sy;
  volume->mZScale = step;
  volume->mPhysicalWidth = float(w) * sx;
  volume->mPhysicalHeight = float(h) * sy;
  volume->mPhysicalDepth = float(sections) * step;
  volume->mCalibrationUnit = CalibrationUnit::kAngstrom;
  volume->UpdateCalibrationUnitString();
  TArray transform(*wave.mData);
  transform.FFT();
  MultiplyFocusKernel(transform, start, lambda, sx, sy);
  const std::vector<float> stepKernel = sections > 1 ? FocusKernel(w, h, d, lambda, sx, sy) : std::vector<float>();
  // Each section is made where it ends: the stepped transform, scaled by 1/N as the inverse
  // transform of a copy would be, is written into the volume's section (or a scratch wave for the
  // intensities) as the step is applied and transformed there in place; no array per section and
  // no pass after the transform but the intensities'.
  const long count = w * h;
  const float scale = static_cast<float>(1.0 / (static_cast<double>(w) * static_cast<double>(h)));
  // A section not aligned as an array's block (odd sizes) goes through the scratch wave too, so
  // that every section is transformed by the same plan.
  TArray scratch(w, h, kComplexArray);
  for (long k = 0; k < sections; ++k) {
    float* const section = volume->mData->Section(k);
    const bool inPlace = !modulusSquare && reinterpret_cast<std::uintptr_t>(section) % 64 == 0;
    float* const wave = inPlace ? section : scratch.mData;
    if (k > 0) {
      MultiplyKernel(transform, stepKernel, wave, scale);
    } else {
      const float* const from = transform.mData;
      numeric::ForEachBlock(count, kElementsPerBlock, [&](long, long first, long last) {
        for (long i = 2 * first; i < 2 * last; ++i) wave[i] = from[i] * scale;
      });
    }
    if (!TFftPlan::Transform(wave, {w, h}, FftDirection::kInverse)) return nullptr;  // the plan's message was given
    if (modulusSquare) {
      numeric::ForEachBlock(count, kElementsPerBlock, [&](long, long first, long last) {
        for (long i = first; i < last; ++i) {
          const double x = double(wave[2 * i]) - 1.0, y = wave[2 * i + 1];
          section[i] = static_cast<float>(x * x + y * y);
        }
      });
    } else if (!inPlace) {
      std::copy_n(wave, 2 * count, section);
    }
  }
  volume->ResetData();
  return volume;
}

}  // namespace

std::unique_ptr<TImage3D> PropagateExitWave(const TImage& wave, float start, float end, float step, float voltage,
                                            float sx, float sy) {
  return FocalSeries(wave, start, end, step, voltage, sx, sy, false);
}

std::unique_ptr<TImage3D> PropagateSWaveModulusSquare(const TImage& wave, float start, float end, float step,
                                                      float voltage, float sx, float sy) {
  return FocalSeries(wave, start, end, step, voltage, sx, sy, true);
}
