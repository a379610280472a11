// Frozen-phonon images: configurations of displaced atoms run in parallel, one per worker.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>

#include "app/UserMessages.h"
#include "numeric/KeptWorkspaces.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/RandomNumbers.h"
#include "numeric/TArray.h"
#include "multislice/FrozenPhonons.h"
#include "multislice/RunInParallel.h"
#include "multislice/TSimulation.h"
#include "platform/NumberText.h"

TFrozenPhononResult::TFrozenPhononResult() = default;
TFrozenPhononResult::~TFrozenPhononResult() = default;
TFrozenPhononResult::TFrozenPhononResult(TFrozenPhononResult&&) noexcept = default;
TFrozenPhononResult& TFrozenPhononResult::operator=(TFrozenPhononResult&&) noexcept = default;

void FrozenPhononDisplacement(const TSimulationSpecimen& specimen, float thermal, double unitX, double unitY,
                              double& fractionX, double& fractionY) {
  const double b = thermal > 0 ? double(thermal) : 0.5;
  const double width = std::sqrt(b / (8 * std::numbers::pi * std::numbers::pi));
  const double dx = width * unitX, dy = width * unitY;
  // a lies along x, b at γ from it in the projection plane.
  const double sinGamma = specimen.potentialCell.sinGamma != 0 ? specimen.potentialCell.sinGamma : 1.0;
  fractionY = dy / (specimen.b * sinGamma);
  fractionX = (dx - fractionY * specimen.b * specimen.potentialCell.cosGamma) / specimen.a;
}

bool CalculateFrozenPhononPotential(TArray& potential, const TSimulationSpecimen& specimen, int slice, int slices,
                                    TStructureFactorSum sum) {
  slices = std::max(1, slices);
  TPotentialRequest request;
  request.structureFactorSum = sum;
  request.slabCount = slices;
  request.slab = std::clamp(slice, 0, slices - 1);
  const double cellHeight = CellHeightOf(specimen.potentialCell);
  // Every snapshot of a worker uses the same grid and factors; a run's fresh workers take over
  // the tables of the last run's.
  struct TSnapshotFactors {};
  const numeric::TKeptLease<TPotentialFactorCache> snapshotFactors =
      numeric::KeptPerThread<TPotentialFactorCache, TSnapshotFactors>();
  request.factorCache = &*snapshotFactors;
  std::vector<TPotentialAtom> displaced;
  displaced.reserve(specimen.atoms.size());
  for (const TPotentialAtom& atom : specimen.atoms) {
    if (SlabOfHeight(atom.z, slices, cellHeight) != request.slab) continue;
    TPotentialAtom moved = atom;
    const double ux = GuassianRandomNumber(), uy = GuassianRandomNumber();
    double fx = 0, fy = 0;
    FrozenPhononDisplacement(specimen, atom.thermal, ux, uy, fx, fy);
    moved.x = atom.x + fx;
    moved.y = atom.y + fy;
    moved.x -= std::floor(moved.x);
    moved.y -= std::floor(moved.y);
    moved.thermal = 0;  // the displacements replace the Debye-Waller damping
    displaced.push_back(moved);
  }
  return CalculateProjectedPotential(potential, specimen.potentialCell, displaced, specimen.scatteringFactors, request);
}

std::unique_ptr<TSimulation> TSimulation::WorkerCopy() const {
  return std::make_unique<TSimulation>(Settings(), mSpecimen, mMicroscope, mFolder / (mBaseName + ".worker"));
}

void TSimulation::FormSeriesImages(TArray& exitWave, std::vector<std::unique_ptr<TArray>>& sums, std::size_t first) {
  // The wave's spectrum into this simulation's mWave (the phase-plate transfer, when there is
  // one, is applied to that copy only).
  *mWave = exitWave;
  mWave->FFT();
  if (!SetImageReflections()) return;
  for (int f = 0; f < mNumFocus; ++f) {
    mCurrentFocus = mFocusStart + float(f) * mFocusStep;
    if (mLinearImaging) {
      ApplyKinematicalLens(false);
      mImage->IFFT(true, false);
      mImage->Intensity(false);
    } else {
      ApplyLens(false);
      mImage->IFFT(true, false);
      mImage->ConvertToFloat();
    }
    *sums[first + std::size_t(f)] += *mImage;
    mImage->MakeComplex();
  }
}

namespace {

// Up to this many points a slice's loops (its potential, grating and step) last a few
// milliseconds: waking helpers for each of them costs more processor time than the little wall
// time it saves, so a configuration runs them on its worker's thread alone. The blocks are the
// same either way, and so are the results.
constexpr long kMostPointsOfSliceAlone = 512L * 512L;

// What one configuration hands to the ordered sum.
struct TFrozenPhononItem {
  std::vector<std::unique_ptr<TArray>> sums;
  std::unique_ptr<TArray> meanPotential;
  std::vector<std::unique_ptr<TArray>> slicePotentials;
  std::vector<std::unique_ptr<TArray>> exitWaves;
};

// A configuration's zeroed image sums, and its zeroed mean potential when it is kept.
TFrozenPhononItem NewFrozenPhononItem(long nx, long ny, std::size_t images, bool meanPotential) {
  TFrozenPhononItem out;
  for (std::size_t i = 0; i < images; ++i) {
    out.sums.push_back(std::make_unique<TArray>(nx, ny, kRealArray));
    *out.sums.back() = 0.0f;
  }
  if (meanPotential) {
    out.meanPotential = std::make_unique<TArray>(nx, ny, kComplexArray);
    *out.meanPotential = 0.0f;
  }
  return out;
}

}  // namespace

bool TSimulation::CalculateFrozenPhononImages(const TFrozenPhononSettings& settings, TFrozenPhononResult& result) {
  result = TFrozenPhononResult();
  if (settings.configurations < 1) {
    PutMessage("The number of configurations must be at least 1");
    return false;
  }
  mGMax = mSpecimen.gMax;
  if (!ChooseCalculationSize()) return false;
  if (mNumSlices < 1) {
    PutMessage("The specimen has no slices to calculate");
    return false;
  }
  const std::size_t images = std::size_t(mNumFocus) * std::size_t(mNumThickness);
  const std::uint64_t plane = std::uint64_t(mNx) * std::uint64_t(mNy) * 4;  // one real plane
  TParallelRun run;
  run.items = settings.configurations;
  run.maxWorkers = settings.maxThreads;
  run.seed = settings.seed ? settings.seed
                           : std::uint32_t(std::chrono::steady_clock::now().time_since_epoch().count() & 0x7fffffff);
  // A worker: potential, propagator, wave, image and the copy's wave (complex) and its sums; the
  // run: the image sums. Kept potentials and exit waves come on top.
  run.bytesPerWorker = plane * (2 * 5 + images) + (settings.slicePotentials ? plane * 2 * std::uint64_t(mNumSlices) : 0) +
                       (settings.exitWaves ? plane * 2 * std::uint64_t(mNumThickness) : 0);
  run.sharedBytes = plane * images;
  run.progressText = "Frozen phonons: configuration";
  run.itemName = "configuration";

  std::vector<std::unique_ptr<TArray>> totals;
  std::unique_ptr<TArray> propagator;
  try {
    for (std::size_t i = 0; i < images; ++i) {
      totals.push_back(std::make_unique<TArray>(mNx, mNy, kRealArray));
      *totals.back() = 0.0f;
    }
    propagator = std::make_unique<TArray>(mNx, mNy, kComplexArray);
  } catch (const TOutOfMemory&) {
    PutMessage("Out of Memory");
    return false;
  }
  KeptPropagator(*propagator, Metric(), PropagatorRequest());

  const int workers = ChooseParallelWorkers(run);
  if (workers == 0) return false;
  run.maxWorkers = workers;
  // Each worker's arrays are made once for the run and serve all its configurations: arrays made
  // anew for each would be fresh pages to fault in, on every worker at once.
  std::vector<std::unique_ptr<TSimulation>> copies;
  std::vector<TArray> potentials, waves;
  potentials.reserve(std::size_t(workers)), waves.reserve(std::size_t(workers));
  for (int w = 0; w < workers; ++w) {
    copies.push_back(WorkerCopy());
    try {
      copies.back()->mWave = std::make_unique<TArray>(mNx, mNy, kComplexArray);
      copies.back()->mImage = std::make_unique<TArray>(mNx, mNy, kComplexArray);
      potentials.emplace_back(mNx, mNy, kComplexArray);
      waves.emplace_back(mNx, mNy, kComplexArray);
    } catch (const TOutOfMemory&) {
      PutMessage("Out of Memory");
      return false;
    }
    copies.back()->mPhasePlateTransfer = PhasePlateTransfer();
  }
  std::vector<TFrozenPhononItem> pending(std::size_t(settings.configurations));
  const int slicesPerCell = std::max<int>(1, mSlicesPerCell);
  const double sliceScale = double(mSliceThickness) * mMicroscope.sigma;

  auto work = [&](long item, int worker, std::stop_token stop) -> bool {
    TSimulation& copy = *copies[std::size_t(worker)];
    std::optional<numeric::TBlocksOnThisThread> alone;
    if (long(mNx) * long(mNy) <= kMostPointsOfSliceAlone) alone.emplace();
    TFrozenPhononItem out = NewFrozenPhononItem(mNx, mNy, images, settings.meanPotential);
    TArray& potential = potentials[std::size_t(worker)];
    TArray& wave = waves[std::size_t(worker)];
    wave = 1.0f;
    int nextOutput = 0;
    for (int s = 0; s < mNumSlices; ++s) {
      if (stop.stop_requested()) return false;
      if (!CalculateFrozenPhononPotential(potential, mSpecimen, s % slicesPerCell, slicesPerCell,
                                          settings.structureFactorSum))
        return false;
      if (settings.slicePotentials) out.slicePotentials.push_back(std::make_unique<TArray>(potential));
      if (out.meanPotential) *out.meanPotential += potential;
      // The displaced atoms' potential has no absorptive part: without absorption the grating
      // takes the real potential alone.
      FillPhaseGrating(potential, mAbsorption, sliceScale, true);
      if (!MultisliceStep(wave, potential, *propagator)) return false;
      // Every thickness of the series is an output once, at the slice the series rule gives it;
      // the thicknesses not reached by then are taken at the last slice. Never more outputs
      // than there are image sums.
      int outputs = 0;
      while (nextOutput + outputs < mNumThickness &&
             (OutputSliceOfThickness(nextOutput + outputs) <= s + 1 || s + 1 == mNumSlices))
        ++outputs;
      for (int o = 0; o < outputs; ++o, ++nextOutput) {
        if (stop.stop_requested()) return false;
        if (settings.exitWaves) out.exitWaves.push_back(std::make_unique<TArray>(wave));
        copy.FormSeriesImages(wave, out.sums, std::size_t(nextOutput) * std::size_t(mNumFocus));
      }
    }
    if (out.meanPotential) {
      *out.meanPotential /= float(mNumSlices);
      out.meanPotential->Modulus();
      out.meanPotential->ResetStatistics();
    }
    pending[std::size_t(item)] = std::move(out);
    return true;
  };
  auto finish = [&](long item) -> bool {
    TFrozenPhononItem& done = pending[std::size_t(item)];
    for (std::size_t i = 0; i < images; ++i) *totals[i] += *done.sums[i];
    if (done.meanPotential) result.meanPotentials.push_back(std::move(done.meanPotential));
    if (settings.slicePotentials) result.slicePotentials.push_back(std::move(done.slicePotentials));
    if (settings.exitWaves) {
      result.exitWaves.resize(std::size_t(mNumThickness));
      for (std::size_t t = 0; t < done.exitWaves.size() && t < result.exitWaves.size(); ++t)
        result.exitWaves[t].push_back(std::move(done.exitWaves[t]));
    }
    done = TFrozenPhononItem();
    return true;
  };
  gThisImageNumber = 0;
  gNumImagesToCalculate = std::int32_t(images);
  const bool ok = RunInParallel(run, work, finish).Done();
  WriteStatus("IDLE");
  if (!ok) {
    // A stop stays asked for, so that the command or script that ran this sees it.
    result = TFrozenPhononResult();
    return false;
  }
  for (std::size_t i = 0; i < totals.size(); ++i) {
    *totals[i] /= float(settings.configurations);
    totals[i]->ResetStatistics();
    const long focusIndex = long(i) % mNumFocus, thicknessIndex = long(i) / mNumFocus;
    char name[96];
    platform::FormatInto(name, sizeof name, "Image # %ld F = %.0fA T = %.0fA", long(i) + 1,
                         double(float(focusIndex) * mFocusStep + mFocusStart),
                         double(float(thicknessIndex) * mThicknessStep + mThicknessStart));
    result.names.emplace_back(name);
  }
  result.images = std::move(totals);
  return true;
}
