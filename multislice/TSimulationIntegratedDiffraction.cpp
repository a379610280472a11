// The integrated diffraction pattern: one multislice pass per tilt of the illumination cone, the
// tilts in parallel.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "app/UserMessages.h"
#include "numeric/Rounding.h"
#include "numeric/TArray.h"
#include "multislice/IntegratedDiffraction.h"
#include "multislice/RunInParallel.h"
#include "multislice/TSimulation.h"

// Adds up the diffraction patterns of a specimen over the tilts of a convergent illumination cone.
// CalculateIntegratedDiffractionPattern checks the request, sets the slice count, loads the
// gratings and supplies a multislice pass; IntegrateDiffractionOverTilts runs that pass once per
// tilt on worker copies and bins the intensities into the output pattern. The slice count and
// slice thickness must be set on the simulation before the integration starts, because the copies
// take them from there, and they are put back afterwards.
TIntegratedDiffractionPattern::TIntegratedDiffractionPattern() = default;
// Defaulted here, where TArray is a complete type, as destroying the pattern's array requires.
TIntegratedDiffractionPattern::~TIntegratedDiffractionPattern() = default;
TIntegratedDiffractionPattern::TIntegratedDiffractionPattern(TIntegratedDiffractionPattern&&) noexcept = default;
TIntegratedDiffractionPattern& TIntegratedDiffractionPattern::operator=(TIntegratedDiffractionPattern&&) noexcept = default;

// Radius of the cone in pattern pixels: alpha / wavelength divided by the pixel size 2·gMax /
// width. For width 512, alpha 0.005, gMax 2 and wavelength 0.025 this is 256 · 0.005 / 0.05 =
// 25.6, rounded to 26. The negated comparisons also send NaN to 0, which leaves the single
// untilted beam.
long DiffractionTiltRadius(long width, double alpha, double gMax, double wavelength) {
  if (!(gMax > 0) || !(wavelength > 0) || !(alpha > 0)) return 0;
  return std::lround(std::min(1e4, (double(width) / 2) * alpha / (gMax * wavelength)));
}

bool TSimulation::CalculateIntegratedDiffractionPattern(const TDiffractionPatternRecord& record,
                                                        TIntegratedDiffractionPattern& out) {
  out = TIntegratedDiffractionPattern();
  const double g = record.gMax;
  const long width = record.width;
  if (width < 2 || width > 16384 || !(g > 0)) {
    PutMessage("The pattern needs a width of 2 to 16384 pixels and a g-max above 0");
    return false;
  }
  // The pattern may not reach beyond the g range of the calculated potential.
  if (mGMax < g) {
    PutMessage("gmax is greater than gmax for the calculated potential. Set gmax in parameters to the desired value and "
               "rerun the potential calculation");
    return false;
  }
  const TVector keptTilt = mCrystalTilt;
  const std::int16_t keptSlices = mNumSlices;
  const float keptSliceThickness = mSliceThickness;
  // From the changes below onwards, each way out must call this, or the simulation would keep the
  // slice count and thickness of this pattern.
  auto restore = [&] {
    mCrystalTilt = keptTilt;
    mNumSlices = keptSlices;
    mSliceThickness = keptSliceThickness;
    FreeWorkArrays();
  };
  // The record's thickness in whole repeats of the distinct slices.
  mSliceThickness = float(mSpecimen.c / std::max<int>(1, mSlicesPerCell));
  const int block = (m3DPotential || mSpecimen.subSlicing) ? std::max<int>(1, mSpecimen.slicesPerCell) : 1;
  long slices = record.thickness > 0 ? numeric::near(record.thickness / mSliceThickness) : mNumSlices;
  // Rounds down to whole blocks but never below one. With a block of 4, 50 slices become 48, and a
  // single slice becomes 4. The next line caps the count at what the 16-bit mNumSlices can hold.
  slices = std::max<long>(block, slices - slices % block);
  mNumSlices = std::int16_t(std::min<long>(slices, 32767));

  // The gratings of the distinct slices, read once.
  if (!std::filesystem::exists(WorkFilePath(".pout")) && !CalculatePotential(true)) {
    PutMessage("Error calculating the Potential");
    restore();
    return false;
  }
  std::vector<std::unique_ptr<TArray>> gratings;
  if (!LoadDistinctGratings(gratings)) {
    restore();
    return false;
  }
  // The pass reads the loaded gratings, not mPotential, so this memory is given up before the
  // workers are counted.
  mPotential.reset();
  const std::uint64_t gratingBytes = std::uint64_t(mNx) * std::uint64_t(mNy) * 8 * gratings.size();
  auto pass = [&](TSimulation& copy, TArray& wave, std::stop_token stop) -> bool {
    // Done anew in each pass, because the caller has just given the copy another crystal tilt.
    copy.CalculatePropagator();
    wave = 1.0f;
    for (int s = 0; s < copy.mNumSlices; ++s) {
      if (stop.stop_requested()) return false;
      // The distinct gratings repeat in turn through the thickness: with 4 of them, slice 5 uses
      // grating 1.
      if (!MultisliceStep(wave, *gratings[std::size_t(s) % gratings.size()], *copy.mPropagator)) return false;
    }
    wave.FFT();
    return true;
  };
  const bool ok = IntegrateDiffractionOverTilts(record, out, pass, gratingBytes);
  restore();
  return ok;
}

bool TSimulation::IntegrateDiffractionOverTilts(
    const TDiffractionPatternRecord& record, TIntegratedDiffractionPattern& out,
    const std::function<bool(TSimulation& copy, TArray& spectrum, std::stop_token stop)>& pass, std::uint64_t sharedBytes) {
  const double g = record.gMax, alpha = double(record.convergenceMrad) * 0.001;
  const long width = record.width, height = record.width;
  const TVector keptTilt = mCrystalTilt;
  // Pixel size of the pattern, which spans 2g across its width: g = 2 and 512 pixels give
  // 0.0078125.
  const double p = 2 * g / double(width);
  const long r = DiffractionTiltRadius(width, alpha, g, mMicroscope.wavelength);
  std::vector<std::pair<long, long>> tilts;
  for (long i = -r; i <= r; ++i)
    for (long j = -r; j <= r; ++j)
      if (i * i + j * j <= r * r) tilts.emplace_back(i, j);
  // Tilts and spots in the image frame of the specimen's reciprocal cell, as the diffraction
  // pattern shows it: tilt (i, j) moves the Laue-circle centre by (j, i) pixels of p.
  const TReciprocalMetric cell = mSpecimen.Metric();

  const std::uint64_t plane = std::uint64_t(mNx) * std::uint64_t(mNy) * 4;
  TParallelRun run;
  run.items = long(tilts.size());
  run.maxWorkers = record.maxThreads;
  run.seed = 1;
  run.bytesPerWorker = plane * (2 * 2 + 1 + 1);
  // Memory held once for the whole run: the real output pattern plus what the caller shares among
  // the passes, such as its gratings.
  run.sharedBytes = std::uint64_t(width) * std::uint64_t(height) * 4 + sharedBytes;
  run.progressText = "Calculating Tilt #";
  const int workers = ChooseParallelWorkers(run);
  if (workers == 0) return false;
  run.maxWorkers = workers;
  std::vector<std::unique_ptr<TSimulation>> copies;
  try {
    for (int w = 0; w < workers; ++w) {
      copies.push_back(WorkerCopy());
      copies.back()->mNumSlices = mNumSlices;
      copies.back()->mSliceThickness = mSliceThickness;
      copies.back()->mPropagator = std::make_unique<TArray>(mNx, mNy, kComplexArray);
      if (mLayered) {
        // A layered pass reads its layers into the copy's own arrays.
        copies.back()->mPotential = std::make_unique<TArray>(mNx, mNy, kComplexArray);
        copies.back()->mWave = std::make_unique<TArray>(mNx, mNy, kComplexArray);
      }
    }
    out.pattern = std::make_unique<TArray>(width, height, kRealArray);
  } catch (const TOutOfMemory&) {
    PutMessage("Out of Memory");
    out = TIntegratedDiffractionPattern();
    return false;
  }
  *out.pattern = 0.0f;
  std::vector<std::unique_ptr<TArray>> pending(tilts.size());
  auto work = [&](long item, int worker, std::stop_token stop) -> bool {
    TSimulation& copy = *copies[std::size_t(worker)];
    const auto [i, j] = tilts[std::size_t(item)];
    copy.mCrystalTilt = keptTilt;
    // Turns the shift of (j, i) pixels into fractional indices of the reciprocal cell. They are
    // added to the kept tilt, not to the copy's last one, so that tilts do not accumulate over a
    // worker's items.
    const auto [dh, dk] = cell.IndicesOf(double(j) * p, double(i) * p);
    copy.mCrystalTilt.x = float(keptTilt.x + dh);
    copy.mCrystalTilt.y = float(keptTilt.y + dk);
    TArray wave(mNx, mNy, kComplexArray);
    if (!pass(copy, wave, stop)) return false;
    // Only the intensity is kept, so tilts add without interference between them.
    wave.Intensity(false);
    pending[std::size_t(item)] = std::make_unique<TArray>(std::move(wave));
    return true;
  };
  auto finish = [&](long item) -> bool {
    const auto [i, j] = tilts[std::size_t(item)];
    const TArray& intensity = *pending[std::size_t(item)];
    // The index range is symmetric and leaves out the Nyquist row and column: 256 points give −127
    // to 127.
    for (long h = 1 - mNx / 2; h <= mNx / 2 - 1; ++h)
      for (long k = 1 - mNy / 2; k <= mNy / 2 - 1; ++k) {
        const auto [gx, gy] = cell.ImageVector(double(h), double(k));
        // Takes the tilt's shift off again, so each spot spreads into a disc of the cone's shape.
        // With width 512, gx / p = 10.3 and j = 3 the column is 256 + 10 − 3 = 263. Rows count
        // downwards, hence the opposite signs in the next line.
        const long column = width / 2 + std::lround(gx / p) - j;
        const long row = height / 2 - std::lround(gy / p) + i;
        // Spots outside the pattern are dropped, not wrapped to the other side.
        if (column < 0 || column >= width || row < 0 || row >= height) continue;
        out.pattern->mData[row * width + column] += *intensity.GetRealHK(h, k);
      }
    pending[std::size_t(item)].reset();
    return true;
  };
  const TRunOutcome outcome = RunInParallel(run, work, finish);
  const bool ok = outcome.Done();
  const bool aborted = outcome.kind == TRunOutcome::kCancelled;
  if (!ok) {
    // A failed or cancelled run leaves an empty result, not a pattern summed over part of the
    // cone.
    out = TIntegratedDiffractionPattern();
    if (aborted) WriteStatus("Cancelled");
    return false;
  }
  out.pattern->ResetStatistics();
  out.tilts = long(tilts.size());
  WriteStatus("IDLE");
  return true;
}
