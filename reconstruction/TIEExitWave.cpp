#include "reconstruction/TIEExitWave.h"

#include "app/UserMessages.h"
#include "image/TImage.h"
#include "numeric/ParallelBlocks.h"
#include "reconstruction/ReconstructionHost.h"
#include "reconstruction/SeriesImages.h"
#include "reconstruction/TIELowResolutionPhase.h"
#include "reconstruction/TIERecord.h"
#include "reconstruction/TransferKernels.h"
#include "specimen/TMicroscope.h"
#include "platform/FormatText.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <numbers>

namespace tie_exit_wave {

using TeComplex = std::complex<float>;
TeComplex* TeValues(TArray& a) { return reinterpret_cast<TeComplex*>(a.mData); }
const TeComplex* TeValues(const TArray& a) { return reinterpret_cast<const TeComplex*>(a.mData); }

constexpr long kExitWavePixelBlock = 4096;

// The products a·b and conj(a)·b in real arithmetic, with the operations (and so the bits) of the
// library's complex product for finite values; unlike the library's, whose every element is
// checked for infinities, loops of these are vectorised.
inline TeComplex Times(TeComplex a, TeComplex b) {
  return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}
inline TeComplex ConjugateTimes(TeComplex a, TeComplex b) {
  return {a.real() * b.real() + a.imag() * b.imag(), a.real() * b.imag() - a.imag() * b.real()};
}

// The complex wave of modulus a and phase phi.
TArray TeWaveOf(const TArray& modulus, const TArray& phase) {
  TArray wave(modulus.mWidth, modulus.mHeight, kComplexArray);
  for (long i = 0; i < modulus.mWidth * modulus.mHeight; ++i)
    TeValues(wave)[i] = std::polar(modulus.mData[i], phase.mData[i]);
  return wave;
}

TArray TeSquareRoot(const TArray& intensity) {
  TArray a(intensity.mWidth, intensity.mHeight);
  for (long i = 0; i < a.mWidth * a.mHeight; ++i) a.mData[i] = std::sqrt(std::max(0.0f, intensity.mData[i]));
  return a;
}

TArray TePhaseOf(const TArray& wave) {
  TArray phase(wave.mWidth, wave.mHeight);
  for (long i = 0; i < phase.mWidth * phase.mHeight; ++i) phase.mData[i] = std::arg(TeValues(wave)[i]);
  return phase;
}

TArray TeAperture(const TArray& q2, const TTIEImaging& imaging) {
  TArray a(q2.mWidth, q2.mHeight);
  const double r0 = double(imaging.innerAperture) * imaging.innerAperture, r1 = double(imaging.aperture) * imaging.aperture;
  for (long i = 0; i < a.mWidth * a.mHeight; ++i) a.mData[i] = (r0 <= q2.mData[i] && q2.mData[i] <= r1) ? 1.0f : 0.0f;
  return a;
}

TArray TeTransform(const TArray& wave) {
  TArray t(wave);
  t.FFT();
  return t;
}

}  // namespace tie_exit_wave

std::vector<TArray> ComputeImagePlanePhases(const std::vector<TArray>& intensities, const std::vector<float>& focus,
                                            float wavelength, float sampling, float epsilon) {
  const std::size_t n = intensities.size();
  if (n < 3 || focus.size() < n) {
    PutMessage("The starting waves need a series of at least three images");
    return {};
  }
  std::vector<TArray> waves;
  for (std::size_t i = 0; i < n; ++i) waves.emplace_back(0L, 0L);
  for (std::size_t i = 1; i + 1 < n; ++i) {
    WriteStatus(platform::FormatText("Computing starting image #%ld", long(i)));
    const float dz = (focus[i + 1] - focus[i - 1]) / 2;
    TArray phase = TIEPhaseFromIntensities(intensities[i - 1], intensities[i], intensities[i + 1], dz, wavelength,
                                           sampling, epsilon);
    if (phase.IsEmpty()) return {};
    TArray wave = tie_exit_wave::TeWaveOf(tie_exit_wave::TeSquareRoot(intensities[i]), phase);
    waves[i].~TArray();
    new (&waves[i]) TArray(std::move(wave));
  }
  return waves;
}

TArray ComputeReconstructedExitWaveFunction(const std::vector<TArray>& waves, const std::vector<float>& focus,
                                            const TTIEImaging& imaging,
                                            const std::function<void(float z, const TArray& transfer)>& showTransfer) {
  using namespace tie_exit_wave;
  if (waves.empty() || focus.size() < waves.size()) return TArray(0L, 0L);
  const long w = waves[0].mWidth, h = waves[0].mHeight, count = w * h;
  const TArray q2 = QSquaredImage(w, h, imaging.sampling);
  const TArray aperture = TeAperture(q2, imaging);
  TArray p1(1, 1), p0(1, 1), e(1, 1), b2(1, 1), b1(1, 1), b0(1, 1);
  FillTransferCoefficients(q2, imaging.wavelength, float(imaging.aberrations.csA), 0, imaging.focusSpread,
                           imaging.convergenceRad, p1, p0, e,
                           b2, b1, b0);
  const TTransferCoefficients c{&p1, &p0, &e, &b2, &b1, &b0, &aperture};
  const long n = long(waves.size());
  std::vector<TArray> transfers, transforms;
  for (long k = 0; k < n; ++k) transfers.emplace_back(1, 1), transforms.emplace_back(1, 1);
  numeric::ForEachBlock(n, 1, [&](long, long k, long) {
    ComputeTIECTF(c, focus[std::size_t(k)], transfers[std::size_t(k)]);
    TArray t = TeTransform(waves[std::size_t(k)]);
    transforms[std::size_t(k)].~TArray();
    new (&transforms[std::size_t(k)]) TArray(std::move(t));
  });
  if (showTransfer)
    for (long k = 0; k < n; ++k) showTransfer(focus[std::size_t(k)], transfers[std::size_t(k)]);
  TArray sum(w, h, kComplexArray);
  numeric::ForEachBlock(count, kExitWavePixelBlock, [&](long, long first, long last) {
    for (long i = first; i < last; ++i) {
      float d = 0;
      TeComplex u(0, 0);
      for (long k = 0; k < n; ++k) {
        const TeComplex hk = TeValues(transfers[std::size_t(k)])[i];
        d += std::norm(hk);
        u += std::conj(hk) * TeValues(transforms[std::size_t(k)])[i];
      }
      TeValues(sum)[i] = u / (d + imaging.epsilon);
    }
  });
  sum.mStorageMode = kReciprocalSpaceStorage;
  sum.IFFT(true, true);
  return sum;
}

bool ComputeOptimumImageWaves(const std::vector<TArray>& intensities, std::vector<TArray>& waves,
                              const std::vector<float>& focus, const TTIEImaging& imaging, int iterations,
                              const std::function<bool()>& cancel,
                              const std::function<void(int sweep, const std::vector<TArray>& waves)>& afterSweep) {
  using namespace tie_exit_wave;
  const long n = long(waves.size());
  if (n < 2 || long(intensities.size()) < n || long(focus.size()) < n) {
    PutMessage("The refinement needs a series of at least two images");
    return false;
  }
  const long w = intensities[0].mWidth, h = intensities[0].mHeight, count = w * h;
  const TArray q2 = QSquaredImage(w, h, imaging.sampling);
  const TArray aperture = TeAperture(q2, imaging);
  const auto propagated = [&](const TArray& transform, float dz) {
    TArray p(1, 1);
    PropagateImageWave(dz, imaging.wavelength, q2, aperture, p);
    TArray t(transform);
    for (long i = 0; i < count; ++i) TeValues(t)[i] *= TeValues(p)[i];
    t.IFFT(true, true);
    return t;
  };
  const auto replace = [](TArray& target, TArray&& source) {
    target.~TArray();
    new (&target) TArray(std::move(source));
  };
  // The outer waves from their neighbours.
  if (waves[1].IsEmpty() || waves[std::size_t(n - 2)].IsEmpty()) {
    PutMessage("The refinement needs the inner starting waves");
    return false;
  }
  replace(waves[0], TeWaveOf(TeSquareRoot(intensities[0]),
                           TePhaseOf(propagated(TeTransform(waves[1]), focus[0] - focus[1]))));
  replace(waves[std::size_t(n - 1)],
          TeWaveOf(TeSquareRoot(intensities[std::size_t(n - 1)]),
                 TePhaseOf(propagated(TeTransform(waves[std::size_t(n - 2)]), focus[std::size_t(n - 1)] - focus[std::size_t(n - 2)]))));
  // P(z_m − z_k) = A exp(−iπλ z_m q²) exp(+iπλ z_k q²): each wave's transform is kept carried
  // back to focus 0 inside the aperture, G_k = A exp(+iπλ z_k q²) FFT(ψ_k) (A is 0 or 1, so
  // A² = A), and renewed when the wave changes, and so is their total Σ_k G_k (by the change of
  // G_m; summed afresh per pixel in image order at the start of each sweep, so that rounding
  // does not build up); the average at z_m is conj(A exp(+iπλ z_m q²)) Σ_k G_k / N.
  std::vector<TArray> back, carried;
  for (long k = 0; k < n; ++k) {
    back.emplace_back(1, 1);
    carried.push_back(TArray::Unfilled(w, h, kComplexArray));
  }
  numeric::ForEachBlock(n, 1, [&](long, long k, long) {
    PropagateImageWave(-focus[std::size_t(k)], imaging.wavelength, q2, aperture, back[std::size_t(k)]);
  });
  // Work arrays kept for the whole call: the transform of a changed wave, the average, the total.
  TArray scratch = TArray::Unfilled(w, h, kComplexArray), average = TArray::Unfilled(w, h, kComplexArray);
  TArray total = TArray::Unfilled(w, h, kComplexArray);
  TeComplex* sum = TeValues(total);
  TeComplex* mean = TeValues(average);
  TeComplex* next = TeValues(scratch);
  numeric::ForEachBlock(n, 1, [&](long, long k, long) {
    TArray& work = carried[std::size_t(k)];
    std::copy(waves[std::size_t(k)].mData, waves[std::size_t(k)].mData + 2 * count, work.mData);
    work.mStorageMode = kRealSpaceStorage;
    work.FFT();
    const TeComplex* b = TeValues(back[std::size_t(k)]);
    TeComplex* c = TeValues(work);
    for (long i = 0; i < count; ++i) c[i] *= b[i];
  });
  // The wave whose new transform waits in `scratch` to be carried; it is taken in the pass that
  // forms the next average.
  long pending = -1;
  const auto carryPending = [&](long first, long last) {
    const TeComplex* bp = TeValues(back[std::size_t(pending)]);
    TeComplex* cp = TeValues(carried[std::size_t(pending)]);
    for (long i = first; i < last; ++i) {
      const TeComplex renewed = Times(next[i], bp[i]);
      sum[i] += renewed - cp[i];
      cp[i] = renewed;
    }
  };
  for (int it = 1; it <= iterations; ++it) {
    numeric::ForEachBlock(count, kExitWavePixelBlock, [&](long, long first, long last) {
      for (long i = first; i < last; ++i) {
        TeComplex s(0, 0);
        for (long k = 0; k < n; ++k) s += TeValues(carried[std::size_t(k)])[i];
        sum[i] = s;
      }
    });
    for (long j = 0; j < 2 * (n - 1); ++j) {
      const long m = j <= n - 1 ? j : 2 * (n - 1) - j;
      WriteStatus(platform::FormatText(
          j <= n - 1 ? "Iteration #%d (+) for wave #%ld" : "Iteration #%d (-) for wave #%ld", it, m + 1));
      if (cancel && cancel()) return false;
      const TeComplex* bm = TeValues(back[std::size_t(m)]);
      // The scale of the average is left out (neither 1/N nor the transform's): only its phase
      // is taken.
      numeric::ForEachBlock(count, kExitWavePixelBlock, [&](long, long first, long last) {
        if (pending >= 0) carryPending(first, last);
        for (long i = first; i < last; ++i) mean[i] = ConjugateTimes(bm[i], sum[i]);
      });
      pending = -1;
      average.mStorageMode = kReciprocalSpaceStorage;
      average.IFFT(true, false);
      // The wave keeps its modulus and takes the average's phase; its copy goes to be transformed.
      TeComplex* wave = TeValues(waves[std::size_t(m)]);
      numeric::ForEachBlock(count, kExitWavePixelBlock, [&](long, long first, long last) {
        for (long i = first; i < last; ++i) {
          const float modulus = std::sqrt(std::norm(wave[i])), r = std::sqrt(std::norm(mean[i]));
          wave[i] = r > 0 ? mean[i] * (modulus / r) : TeComplex(modulus, 0);
          next[i] = wave[i];
        }
      });
      scratch.mStorageMode = kRealSpaceStorage;
      scratch.FFT();
      pending = m;
    }
    if (pending >= 0) numeric::ForEachBlock(count, kExitWavePixelBlock, [&](long, long first, long last) { carryPending(first, last); });
    pending = -1;
    if (afterSweep) afterSweep(it, waves);
  }
  return true;
}

float CalculateNonLinearAmplitude(int n, float a, float b, const TArray& q, const TArray& measuredAmplitude,
                                  TArray& wave) {
  using namespace tie_exit_wave;
  n = std::clamp(n, 0, 12);
  const long count = wave.mWidth * wave.mHeight;
  if (measuredAmplitude.mWidth * measuredAmplitude.mHeight != count || q.mWidth * q.mHeight != count ||
      !wave.mIsComplex) {
    PutMessage("Trying to multiply two arrays of unequal size");
    return 0;
  }
  const float k = float(std::numbers::pi * double(a) * double(b));
  std::vector<double> acc(std::size_t(count), 0.0);
  long factorial = 1;
  for (int t = 1; t <= n; ++t) {
    factorial *= t;
    TArray term = TeTransform(wave);
    for (long i = 0; i < count; ++i) TeValues(term)[i] *= float(std::pow(double(q.mData[i]), 2 * t));
    term.IFFT(false, true);
    const float c = float(std::pow(double(k), 2 * t) / double(factorial));
    for (long i = 0; i < count; ++i) acc[std::size_t(i)] += double(c) * double(term.mData[i]) * term.mData[i];
  }
  double residual = 0;
  for (long i = 0; i < count; ++i) {
    const double intensity = double(measuredAmplitude.mData[i]) * measuredAmplitude.mData[i];
    TeComplex& z = TeValues(wave)[i];
    residual += intensity - (std::norm(z) + acc[std::size_t(i)]);
    const float modulus = float(std::sqrt(std::max(0.0, intensity - acc[std::size_t(i)])));
    const float old = std::abs(z);
    z = old > 0 ? z * (modulus / old) : TeComplex(modulus, 0);
  }
  return float(residual / double(count));
}

void TIEReconstructExitWaveFunction(TIERecord& record) {
  using namespace tie_exit_wave;
  const int n = record.numberOfImages;
  std::vector<std::unique_ptr<TImage>> images = PrepareTransportSeries(record);
  if (images.empty()) return;
  const long width = images[0]->mWidth, height = images[0]->mHeight;
  const float lambda = float(ElectronWavelength(record.microscope.mVoltage));
  if (record.alignImages) {
    std::vector<TImage*> pointers;
    for (auto& image : images) pointers.push_back(image.get());
    AlignImages(pointers, record.alignmentMethod, record.maxAlignmentFrequency, record.microscope.mFocusStep, lambda,
                nullptr);
  }
  if (RunCancelled()) return;
  CutToArea(images, RunArea(record.reconstructionRect, width, height));
  std::vector<TArray> intensities;
  std::vector<float> focus;
  for (int k = 0; k < n; ++k) {
    TArray a = *images[std::size_t(k)]->mData;
    double mean = 0;
    for (long i = 0; i < a.mWidth * a.mHeight; ++i) mean += a.mData[i];
    mean /= double(a.mWidth * a.mHeight);
    if (mean != 0)
      for (long i = 0; i < a.mWidth * a.mHeight; ++i) a.mData[i] = float(a.mData[i] / mean);
    intensities.push_back(std::move(a));
    focus.push_back(std::size_t(k) < record.perImage.size() ? record.perImage[std::size_t(k)].foundFocus
                                                            : record.DefaultFocus(k));
  }
  images.clear();
  std::vector<TArray> waves = ComputeImagePlanePhases(intensities, focus, lambda, record.sampling, record.intensityEpsilon);
  if (waves.empty()) {
    WriteStatus("IDLE");
    return;
  }
  const TReconstructionHost& host = ReconstructionHost();
  const float d = record.sampling;
  // A copy of the array as an image of the run's calibration, named and shown in a new window.
  const auto show = [&host, d](const TArray& values, const std::string& name) {
    if (!host.showImage) return;
    auto image = std::make_unique<TImage>(values);
    CalibrateInAngstrom(*image, d);
    image->SetName(name);
    host.showImage(std::move(image));
  };
  if (record.showIntermediateImages)
    for (int k = 1; k + 1 < n; ++k) show(waves[std::size_t(k)], platform::FormatText("StartIW%ld", long(k)));
  if (RunCancelled()) return;
  if (record.numberOfIterations == 0) {
    WriteStatus("Finished");
    return;
  }
  const TMicroscope& m = record.microscope;
  TTIEImaging imaging{lambda, Spherical(m.mCs), m.mFocusSpread, m.mConvergence, m.mInnerAperture, m.mAperture, record.sampling,
                      record.regularizationConstant};
  // After each sweep, the amplitude and phase of the exit wave so far, side by side.
  std::function<void(int, const std::vector<TArray>&)> afterSweep;
  if (record.showIterationImages && host.showIterationImage) {
    host.showIterationImage(-1, nullptr, "", 0, 0, 1);
    afterSweep = [&](int sweep, const std::vector<TArray>& current) {
      const TArray exit = ComputeReconstructedExitWaveFunction(current, focus, imaging);
      const long w = exit.mWidth;
      const float zoom = float(std::min(1.0, 384.0 / double(w)));
      TArray amplitude(w, exit.mHeight), phase(w, exit.mHeight);
      for (long i = 0; i < w * exit.mHeight; ++i) {
        amplitude.mData[i] = std::abs(TeValues(exit)[i]);
        phase.mData[i] = std::arg(TeValues(exit)[i]);
      }
      auto a = std::make_unique<TImage>(amplitude), p = std::make_unique<TImage>(phase);
      CalibrateInAngstrom(*a, d);
      CalibrateInAngstrom(*p, d);
      host.showIterationImage(0, std::move(a), platform::FormatText("Amplitude Iteration #%d", sweep), 130, 90, zoom);
      host.showIterationImage(1, std::move(p), platform::FormatText("Phase Iteration #%d", sweep),
                              int(float(w) * zoom + 10 + 130), 90, zoom);
    };
  }
  bool cancelled = false;
  ComputeOptimumImageWaves(
      intensities, waves, focus, imaging, record.numberOfIterations,
      [&cancelled] {
        cancelled = RunCancelled();
        return cancelled;
      },
      afterSweep);
  if (cancelled) return;
  if (record.showIntermediateImages)
    for (int k = 0; k < n; ++k) show(waves[std::size_t(k)], platform::FormatText("OptimumIW%ld", long(k)));
  WriteStatus("Calculating Exit Wave");
  std::function<void(float, const TArray&)> showTransfer;
  if (record.showCTFImages)
    showTransfer = [&show](float z, const TArray& transfer) {
      // −Im H = E sin χ, the phase-contrast transfer of that focus, in transform order.
      TArray contrast(transfer.mWidth, transfer.mHeight);
      for (long i = 0; i < contrast.mWidth * contrast.mHeight; ++i) contrast.mData[i] = -TeValues(transfer)[i].imag();
      show(contrast, platform::FormatText("CTF %.0fÅ", double(z)));
    };
  TArray exit = ComputeReconstructedExitWaveFunction(waves, focus, imaging, showTransfer);
  show(exit, "Exit Wave");
  WriteStatus("Finished");
}
