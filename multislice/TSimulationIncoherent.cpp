// Incoherently summed images: one tilt of the illumination per item of a parallel run.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "app/UserMessages.h"
#include "numeric/TArray.h"
#include "multislice/IncoherentSums.h"
#include "multislice/RandomDisplacement.h"
#include "multislice/RunInParallel.h"
#include "multislice/TSimulation.h"

// Averages images over a cone of illumination tilts and over random focus values, so that sampling
// stands in for the damping envelopes. IncoherentTiltSamples lists integer grid points in a disc,
// and SumIncoherentImages makes each point one item of a parallel run, in which a worker's own
// TSimulation copy images the shared spectrum through SetImageReflections and
// ApplyKinematicalLens. The finished items are added into one real image and divided by the number
// of samples. Of the two CalculateIncoherentlySummedImages, one needs mWave to hold a spectrum
// already, while the other loads and transforms the stored exit waves itself.
std::vector<std::pair<int, int>> IncoherentTiltSamples(long tiltSteps) {
  std::vector<std::pair<int, int>> samples;
  if (tiltSteps <= 1) return {{0, 0}};
  // The disc takes in its edge, so n = 2 gives 13 points and n = 7 gives 149. One step does not
  // reach this line: it gives the single untilted sample, not the 5 points of radius 1.
  const int n = int(std::min(tiltSteps, 1000L));
  for (int i = -n; i <= n; ++i)
    for (int j = -n; j <= n; ++j)
      if (i * i + j * j <= n * n) samples.emplace_back(i, j);
  return samples;
}

std::unique_ptr<TArray> TSimulation::SumIncoherentImages(const TArray& spectrum, float baseFocus,
                                                         const TIncoherentSettings& settings) {
  if (settings.tiltSteps < 1 || settings.focusSamples < 1) {
    PutMessage("The numbers of tilt steps and focus samples must be at least 1");
    return nullptr;
  }
  const auto tilts = IncoherentTiltSamples(settings.tiltSteps);
  const long focusSamples = settings.focusSamples;
  // The sums replace the envelopes they sample.
  TSimulationMicroscope microscope = mMicroscope;
  // An envelope is switched off only where its spread is really sampled. With one focus sample or
  // one tilt the analytical envelope stays in force.
  if (focusSamples > 1) microscope.focusSpread = 0;
  if (tilts.size() > 1) microscope.convergenceRad = 0;
  // Spacing of the tilts in reciprocal length: i = tiltSteps lies at convergence / wavelength, the
  // edge of the cone. It is read from mMicroscope because the local copy's convergence may just
  // have been set to zero.
  const double delta = double(mMicroscope.convergenceRad) / (double(settings.tiltSteps) * mMicroscope.wavelength);
  const double skew = (mSpecimen.gamma - std::numbers::pi / 2);
  const double c = std::cos(skew), t = std::tan(skew);
  const std::uint64_t plane = std::uint64_t(mNx) * std::uint64_t(mNy) * 4;

  TParallelRun run;
  run.items = long(tilts.size());
  run.maxWorkers = settings.maxThreads;
  // A seed other than 0 is passed on as it is, so a run can be repeated with it; 0 takes 31 bits
  // of the clock instead.
  run.seed = settings.seed ? settings.seed
                           : std::uint32_t(std::chrono::steady_clock::now().time_since_epoch().count() & 0x7fffffff);
  // Eight real planes per worker, among them the two complex arrays allocated below. For 1024 ×
  // 1024 points a plane is 4 MiB and a worker's share 32 MiB.
  run.bytesPerWorker = plane * (2 * 3 + 2);
  run.sharedBytes = plane;
  const int workers = ChooseParallelWorkers(run);
  if (workers == 0) return nullptr;
  run.maxWorkers = workers;
  std::vector<std::unique_ptr<TSimulation>> copies;
  try {
    // One copy per worker index, with its own wave and image, because work changes both. The run
    // is held to this number of workers, which keeps copies[worker] in range.
    for (int w = 0; w < workers; ++w) {
      copies.push_back(WorkerCopy());
      copies.back()->mMicroscope = microscope;
      copies.back()->mWave = std::make_unique<TArray>(mNx, mNy, kComplexArray);
      copies.back()->mImage = std::make_unique<TArray>(mNx, mNy, kComplexArray);
    }
  } catch (const TOutOfMemory&) {
    PutMessage("Out of Memory");
    return nullptr;
  }
  const bool plate = microscope.phasePlate && microscope.phasePlateActive;
  const float du = static_cast<float>(1.0 / (mSpecimen.a * std::sin(mSpecimen.beta)));
  const float dv = static_cast<float>(1.0 / (mSpecimen.b * std::sin(mSpecimen.alpha)));
  std::vector<std::unique_ptr<TArray>> pending(tilts.size());

  auto work = [&](long item, int worker, std::stop_token stop) -> bool {
    TSimulation& copy = *copies[std::size_t(worker)];
    const auto [i, j] = tilts[std::size_t(item)];
    // The sample lies at (delta·i, delta·j) in the image frame, x along a, and is resolved here
    // along a* and b*. On a cell with γ = 90° c is 1 and t is 0, which leaves u = delta·i and v =
    // delta·j.
    const double u = delta * i / c, v = delta * (j - i * t);
    copy.mMicroscope.opticAxisH = static_cast<float>(u / mSpecimen.aStar);
    copy.mMicroscope.opticAxisK = static_cast<float>(v / mSpecimen.bStar);
    *copy.mWave = spectrum;
    if (plate && tilts.size() == 1) {
      // The single untilted sample sees the plate as the coherent image does.
      copy.mPhasePlateTransfer = PhasePlateTransfer();
    } else if (plate) {
      copy.mPhasePlateTransfer = PhasePlate(mNx, mNy, du, dv, static_cast<float>(mSpecimen.GammaDegrees()), float(u),
                                            float(v), *microscope.phasePlate, nullptr);
      copy.mPhasePlateTransfer->ConvertToReciprocalSpaceStorage();
    }
    // This multiplies the plate into copy.mWave, so the plate must be set first and the wave
    // copied afresh from the spectrum for each item.
    if (!copy.SetImageReflections()) return false;
    auto out = std::make_unique<TArray>(mNx, mNy, kRealArray);
    *out = 0.0f;
    for (long k = 0; k < focusSamples; ++k) {
      if (stop.stop_requested()) return false;
      float x = 0, y = 0;
      // The first sample sits exactly at baseFocus; later ones are shifted by a Gaussian number
      // times the focus spread. The spread comes from mMicroscope, since the copy's own was
      // zeroed.
      if (k > 0) Create2DGaussianDisplacement(1.0f, &x, &y);
      copy.mCurrentFocus = baseFocus + float(mMicroscope.focusSpread) * x;
      copy.ApplyKinematicalLens(false);
      copy.mImage->IFFT(true, false);
      copy.mImage->Intensity(false);
      *out += *copy.mImage;
      copy.mImage->MakeComplex();
    }
    pending[std::size_t(item)] = std::move(out);
    return true;
  };
  auto sum = std::make_unique<TArray>(mNx, mNy, kRealArray);
  *sum = 0.0f;
  // The shared sum is changed here and not in work. Freeing the item at once keeps finished images
  // from piling up in memory.
  auto finish = [&](long item) -> bool {
    *sum += *pending[std::size_t(item)];
    pending[std::size_t(item)].reset();
    return true;
  };
  run.itemName = "tilt";
  if (!RunInParallel(run, work, finish).Done()) return nullptr;
  *sum /= float(double(tilts.size()) * double(focusSamples));
  sum->ResetStatistics();
  return sum;
}

bool TSimulation::CalculateIncoherentlySummedImages(long nTilt, long nFocus) {
  if (!mWave) return false;
  TIncoherentSettings settings;
  settings.tiltSteps = nTilt;
  settings.focusSamples = nFocus;
  auto sum = SumIncoherentImages(*mWave, mCurrentFocus, settings);
  const bool ok = sum != nullptr;
  // The old mImage is replaced only on success; after a failure it is still there.
  if (ok) mImage = std::move(sum);
  WriteStatus("IDLE");
  return ok;
}

bool TSimulation::CalculateIncoherentlySummedImages(const TIncoherentSettings& settings,
                                                    std::vector<std::unique_ptr<TArray>>& images) {
  images.clear();
  if (settings.tiltSteps < 1 || settings.focusSamples < 1) {
    PutMessage("The numbers of tilt steps and focus samples must be at least 1");
    return false;
  }
  if (!std::filesystem::exists(WorkFilePath(".mout")) || !OpenExitWaveFunctionFile(FileCode::kRead)) {
    PutMessage("The exit waves are missing: calculate them first");
    return false;
  }
  gThisImageNumber = 0;
  gNumImagesToCalculate = mNumThickness * mNumFocus;
  bool ok = true;
  try {
    mWave = std::make_unique<TArray>(mNx, mNy, kComplexArray);
  } catch (const TOutOfMemory&) {
    CloseExitWaveFunctionFile();
    PutMessage("Out of Memory");
    return false;
  }
  for (int k = 0; ok && k < mNumThickness; ++k) {
    WriteStatus("Reading File...");
    if (!LoadExitWaveFunction(k)) {
      char text[128];
      std::snprintf(text, sizeof text, "The exit wave of thickness %d could not be read", k + 1);
      PutMessage(text);
      ok = false;
      break;
    }
    mWave->FFT();
    for (int d = 0; ok && d < mNumFocus; ++d) {
      ++gThisImageNumber;
      char text[96];
      std::snprintf(text, sizeof text, "IMAGE: image #%ld of %ld", long(gThisImageNumber), long(gNumImagesToCalculate));
      WriteStatus(text);
      // Images are appended with focus running fastest: with 3 focus values, the third focus of
      // the second thickness has index 5. A failure empties the whole list, so the caller gets no
      // partial series.
      auto sum = SumIncoherentImages(*mWave, mFocusStart + float(d) * mFocusStep, settings);
      ok = sum != nullptr;
      if (ok) images.push_back(std::move(sum));
    }
  }
  CloseExitWaveFunctionFile();
  mWave.reset();
  WriteStatus("IDLE");
  if (!ok) images.clear();
  return ok;
}
