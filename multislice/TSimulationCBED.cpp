// The multislice convergent-beam pattern: one multislice pass per incident tilt of the disc, the
// tilts on worker threads, each beam's intensity placed in its disc at the pixel of the tilt.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "app/UserMessages.h"
#include "numeric/Rounding.h"
#include "numeric/TArray.h"
#include "multislice/CBEDPattern.h"
#include "diffraction/CBEDRecord.h"
#include "multislice/MultisliceStep.h"
#include "multislice/RunInParallel.h"
#include "multislice/TSimulation.h"

namespace {

struct TCBEDReflection {
  long h, k, column, row;
};

// The pattern's geometry: Δ per pixel and per tilt step (the disc of tilts has a radius of N
// steps), the pattern's size, and the reflections within it with the pixel of each at the
// untilted disc centre.
struct TCBEDLayout {
  double delta;
  long width, height;
  std::vector<TCBEDReflection> reflections;
};

// The pattern's frame is the image frame of the specimen's reciprocal cell turned by φ, and
// mirrored where the pattern's y takes the other sense: the dialog's orientation, under which
// reflection (h, k) lies at crystalToPattern × indexMatrix × (h, k, 0).
struct TPatternTurn {
  double cosine = 1, sine = 0, sense = 1;
  // The image-frame vector of the pattern's vector (x, y).
  std::array<double, 2> ToImageFrame(double x, double y) const {
    return {cosine * x + sine * y, sense * (cosine * y - sine * x)};
  }
};

TPatternTurn PatternTurnOf(const CBEDRecord& record, const TSimulationSpecimen& specimen) {
  const TMatrix m = record.crystalToPattern * specimen.indexMatrix;
  const TReciprocalMetric cell = specimen.Metric();
  // The pattern's images of the image frame's x and y.
  const auto toPattern = [&](double x, double y) {
    const auto [h, k] = cell.IndicesOf(x, y);
    return std::array<double, 2>{m.m[0][0] * h + m.m[0][1] * k, m.m[1][0] * h + m.m[1][1] * k};
  };
  const std::array<double, 2> x = toPattern(1, 0), y = toPattern(0, 1);
  const double length = std::hypot(x[0], x[1]);
  TPatternTurn turn;
  if (!(length > 0)) return turn;
  turn.cosine = x[0] / length, turn.sine = x[1] / length;
  turn.sense = x[0] * y[1] - x[1] * y[0] < 0 ? -1 : 1;
  return turn;
}

TCBEDLayout CBEDLayout(const CBEDRecord& record, const TSimulationSpecimen& specimen, const TPatternTurn& turn, long nx,
                       long ny) {
  TCBEDLayout layout;
  const double delta = record.discRadius / double(record.discSamples);
  const float* corner = record.imageCorners;
  const long width = std::max<long>(1, numeric::near(float(std::fabs(corner[0] - corner[2]) / delta)));
  const long height = std::max<long>(1, numeric::near(float(std::fabs(corner[1] - corner[5]) / delta)));
  // The indices reach their largest at a corner of the pattern, one more taken on each side.
  const TReciprocalMetric cell = specimen.Metric();
  long hmax = 0, kmax = 0;
  for (const double cx : {-1.0, 1.0})
    for (const double cy : {-1.0, 1.0}) {
      const auto [u, v] = turn.ToImageFrame(cx * delta * double(width / 2), cy * delta * double(height / 2));
      const auto [h, k] = cell.IndicesOf(u, v);
      hmax = std::max(hmax, long(std::fabs(h)) + 1);
      kmax = std::max(kmax, long(std::fabs(k)) + 1);
    }
  hmax = std::min<long>(hmax, nx / 2 - 1);
  kmax = std::min<long>(kmax, ny / 2 - 1);
  layout.delta = delta, layout.width = width, layout.height = height;
  for (long k = -kmax; k <= kmax; ++k)
    for (long h = -hmax; h <= hmax; ++h) {
      const TVector p = record.crystalToPattern * (specimen.indexMatrix * TVector(float(h), float(k), 0, 0));
      layout.reflections.push_back(
          {h, k, numeric::near(float((p.x - corner[0]) / delta)), numeric::near(float((corner[1] - p.y) / delta))});
    }
  return layout;
}

}  // namespace

bool TSimulation::LoadDistinctGratings(std::vector<std::unique_ptr<TArray>>& gratings) {
  try {
    mPotential = std::make_unique<TArray>(mNx, mNy, kComplexArray);
    if (!OpenPotentialFile(FileCode::kRead)) {
      PutMessage("Unable to Open the Potential File. Please calculate the projected potential");
      return false;
    }
    for (int i = 0; i < std::max<int>(1, mNumPotentialSlices); ++i) {
      if (!LoadPotential(i)) {
        PutMessage("Unable to read the Potential File. Please calculate the projected potential");
        ClosePotentialFile();
        return false;
      }
      CalculatePhaseGrating();
      gratings.push_back(std::make_unique<TArray>(*mPotential));
    }
    ClosePotentialFile();
  } catch (const TOutOfMemory&) {
    PutMessage("Out of Memory");
    ClosePotentialFile();
    return false;
  }
  mPotential.reset();
  return true;
}

bool TSimulation::CalculateMultisliceCBEDPattern(const CBEDRecord& record, TCBEDPattern& out, int maxThreads) {
  out = TCBEDPattern();
  const long n = record.discSamples;
  if (!CBEDPatternSizeFits(record)) return false;
  if (n < 1 || !(record.gMax > 0) || !(record.thickness > 0) || !(record.discRadius > 0) || !(record.voltage > 10)) {
    PutMessage("The CBED pattern needs disc samples of at least 1, a voltage above 10 kV and a g-max, thickness and "
               "disc radius above 0");
    return false;
  }
  // Everything the run changes is put back on every exit.
  const std::string keptBase = mBaseName;
  const TSimulationMicroscope keptMicroscope = mMicroscope;
  const float keptSpecimenGMax = mSpecimen.gMax, keptGMax = mGMax;
  const long keptNx = mNx, keptNy = mNy, keptNz = mNz;
  const TVector keptTilt = mCrystalTilt;
  const std::int16_t keptSlices = mNumSlices;
  const float keptSliceThickness = mSliceThickness;
  auto restore = [&] {
    mBaseName = keptBase;
    mMicroscope = keptMicroscope;
    mSpecimen.gMax = keptSpecimenGMax, mGMax = keptGMax;
    mNx = keptNx, mNy = keptNy, mNz = keptNz;
    mCrystalTilt = keptTilt;
    mNumSlices = keptSlices;
    mSliceThickness = keptSliceThickness;
    FreeWorkArrays();
    WriteStatus("IDLE");
  };
  mBaseName += "_CBED";
  mMicroscope.SetVoltage(record.voltage);
  mSpecimen.gMax = record.gMax;
  mSliceThickness = float(mSpecimen.c / std::max<int>(1, mSlicesPerCell));
  mNumSlices = std::int16_t(std::clamp<long>(numeric::near(record.thickness / mSliceThickness), 1, 32767));

  std::vector<std::unique_ptr<TArray>> gratings;
  if (!CalculatePotential(true)) {
    PutMessage("Error in calculating the potential");
    restore();
    return false;
  }
  if (!LoadDistinctGratings(gratings)) {
    restore();
    return false;
  }
  mPotential.reset();

  const TReciprocalMetric cell = mSpecimen.Metric();
  const TPatternTurn turn = PatternTurnOf(record, mSpecimen);
  const TCBEDLayout layout = CBEDLayout(record, mSpecimen, turn, mNx, mNy);
  const double delta = layout.delta;
  const long width = layout.width, height = layout.height;
  const std::vector<TCBEDReflection>& reflections = layout.reflections;
  // The Laue-circle centre in pattern coordinates (1/Å).
  const TVector laue = record.crystalToPattern * record.laueCentre;
  const auto tilts = CBEDDiscTilts(n);

  const std::uint64_t plane = std::uint64_t(mNx) * std::uint64_t(mNy) * 8;
  TParallelRun run;
  run.items = long(tilts.size());
  run.maxWorkers = maxThreads;
  run.bytesPerWorker = 3 * plane;
  run.sharedBytes = plane * gratings.size() + std::uint64_t(width) * std::uint64_t(height) * 4;
  run.progressText = "Calculating CBED tilt";
  run.itemName = "tilt";
  run.showTimeLeft = true;
  const int workers = ChooseParallelWorkers(run);
  if (workers == 0) {
    restore();
    return false;
  }
  run.maxWorkers = workers;
  std::vector<std::unique_ptr<TSimulation>> copies;
  std::vector<std::unique_ptr<TArray>> waves;
  try {
    for (int w = 0; w < workers; ++w) {
      copies.push_back(WorkerCopy());
      copies.back()->mNumSlices = mNumSlices;
      copies.back()->mSliceThickness = mSliceThickness;
      copies.back()->mPropagator = std::make_unique<TArray>(mNx, mNy, kComplexArray);
      waves.push_back(std::make_unique<TArray>(mNx, mNy, kComplexArray));
    }
    out.pattern = std::make_unique<TArray>(width, height, kRealArray);
  } catch (const TOutOfMemory&) {
    PutMessage("Out of Memory");
    out = TCBEDPattern();
    restore();
    return false;
  }
  std::vector<std::vector<float>> intensities(tilts.size());
  auto work = [&](long item, int worker, std::stop_token stop) -> bool {
    TSimulation& copy = *copies[std::size_t(worker)];
    TArray& wave = *waves[std::size_t(worker)];
    const auto [j, i] = tilts[std::size_t(item)];
    // The Laue-circle centre of this tilt in the pattern, turned into the image frame and there
    // into components of the specimen's reciprocal cell.
    const double tx = laue.x + delta * double(j), ty = laue.y + delta * double(i);
    const std::array<double, 2> frame = turn.ToImageFrame(tx, ty);
    const auto [h, k] = cell.IndicesOf(frame[0], frame[1]);
    copy.mCrystalTilt = keptTilt;
    copy.mCrystalTilt.x = float(h);
    copy.mCrystalTilt.y = float(k);
    copy.CalculatePropagator();
    wave = 1.0f;
    for (int s = 0; s < copy.mNumSlices; ++s) {
      if (stop.stop_requested()) return false;
      if (!MultisliceStep(wave, *gratings[std::size_t(s) % gratings.size()], *copy.mPropagator)) return false;
    }
    wave.FFT();
    std::vector<float>& v = intensities[std::size_t(item)];
    v.resize(reflections.size());
    for (std::size_t r = 0; r < reflections.size(); ++r) {
      const float re = *wave.GetRealHK(reflections[r].h, reflections[r].k), im = *wave.GetImagHK(reflections[r].h, reflections[r].k);
      // The unscaled transform of a unit wave: amplitudes are divided by nx ny.
      v[r] = float((double(re) * re + double(im) * im) / std::pow(double(mNx) * double(mNy), 2));
    }
    return true;
  };
  // A tilt whose Laue centre moves by +Δ moves the incident wave vector by −Δ: its sample lands
  // one pixel left of (below) the disc centre, as in the Bloch-wave pattern.
  auto finish = [&](long item) -> bool {
    const auto [j, i] = tilts[std::size_t(item)];
    if (j * j + i * i < n * n) {
      const std::vector<float>& v = intensities[std::size_t(item)];
      for (std::size_t r = 0; r < reflections.size(); ++r) {
        const long column = reflections[r].column - j, row = reflections[r].row + i;
        if (column < 0 || column >= width || row < 0 || row >= height) continue;
        out.pattern->mData[row * width + column] = v[r];
      }
    }
    intensities[std::size_t(item)] = {};
    return true;
  };
  const TRunOutcome outcome = RunInParallel(run, work, finish);
  const bool ok = outcome.Done();
  const bool aborted = outcome.kind == TRunOutcome::kCancelled;
  restore();
  if (!ok) {
    out = TCBEDPattern();
    if (aborted) WriteStatus("Cancelled");
    return false;
  }
  out.pattern->ResetStatistics();
  out.name = "Calculated CBED Pattern";
  out.tilts = long(tilts.size());
  return true;
}
