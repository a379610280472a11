// Structure refinement trials. One trial (the potential change of one moved atom, the slices and
// the image) of silicon [110] sampled 256², 20 slices, against the same slices through
// MultisliceStep plus the one image in the same run: at most 1.25 times (`vs_slices`, the two
// timed in turns: timed apart, either side moved by a quarter from run to run on a virtual
// machine). And the potential change
// of one group (made while the last trial's change still stands, and made and undone) against
// the full potential of a 200-atom cell: at most 0.1 times.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <unistd.h>

#include "AlternatingRatio.h"
#include "SiliconSupercell.h"
#include "image/TImage.h"
#include "multislice/MultisliceStep.h"
#include "multislice/TSimulation.h"
#include "numeric/TArray.h"
#include "refinement/TRefinementSimulation.h"
#include "specimen/ProjectedPotential.h"
#include "specimen/RefinementState.h"

namespace {

constexpr int kSlices = 20;

std::filesystem::path Folder() {
  return std::filesystem::temp_directory_path() / ("qrvs-refinement-bench-" + std::to_string(getpid()));
}

TSimulationMicroscope Microscope() {
  TSimulationMicroscope m;
  m.SetVoltage(200);
  m.aberrations.csA = 1.2e7f;
  m.focusSpread = 30;
  m.convergenceRad = 0.0003f;
  m.outerAperture = 0.6f;
  m.focusStart = -400, m.focusEnd = -400, m.focusStep = 0;
  return m;
}

// Silicon [110], 7 × 5 cells (26.9 × 27.2 Å), sampled 256², at the thickness of 20 slices.
std::unique_ptr<TRefinementSimulation> Refinement(TSimulation*& keep) {
  keep = new TSimulation(SiliconSupercell(7, 5, 1.2f, kSlices), Microscope(), Folder() / "si110.at");
  auto refinement = std::make_unique<TRefinementSimulation>(*keep, true);
  refinement->mCurrentThickness = refinement->mSliceThickness * kSlices;
  gRefinementList = {TRefinementStep{{3}, {TRefinementStep::kMoveX | TRefinementStep::kMoveY}}};
  refinement->CalculateInitialPotential();
  refinement->CalculateInitialExitWaveFunction();
  return refinement;
}

// One trial: the potential change of a moved atom, the slices, the image, and the change undone;
// the next trial moves the atom back.
void Trial(TRefinementSimulation& refinement, TImage& image, float& step) {
  refinement.CalculateNewPotential(0, step, -step, 0, 0, 0);
  refinement.CalculateNewExitWaveFunction();
  refinement.CalculateNewImage(&image);
  refinement.RestorePotential();
  step = -step;
}

// The phase grating of the refinement's potential.
TArray Grating(TRefinementSimulation& refinement) {
  TArray grating(*refinement.mPotential);
  grating.IFFT(true, false);
  refinement.CalculatePhaseGrating(&grating);
  return grating;
}

// The yardstick: the same slices through MultisliceStep, and the image.
void SlicesAndImage(TRefinementSimulation& refinement, const TArray& grating, TImage& image) {
  *refinement.mWave = 1.0f;
  for (int n = 0; n < kSlices; ++n) MultisliceStep(*refinement.mWave, grating, *refinement.mPropagator);
  refinement.mWave->FFT();
  refinement.CalculateNewImage(&image);
}

void BM_StructureTrial(benchmark::State& state) {
  TSimulation* document = nullptr;
  auto refinement = Refinement(document);
  TImage image(1, 1);
  state.counters["nx"] = static_cast<double>(refinement->mNx);
  state.counters["slices"] = static_cast<double>(std::lround(refinement->mCurrentThickness / refinement->mSliceThickness));
  float step = 0.001f;
  for (auto _ : state) Trial(*refinement, image, step);
  delete document;
}

void BM_SlicesAndImage(benchmark::State& state) {
  TSimulation* document = nullptr;
  auto refinement = Refinement(document);
  TImage image(1, 1);
  const TArray grating = Grating(*refinement);
  for (auto _ : state) SlicesAndImage(*refinement, grating, image);
  delete document;
}

// The trial against the slices and image, timed in turns on one refinement. Counter "vs_slices":
// the median round's ratio.
void BM_StructureTrialVsSlices(benchmark::State& state) {
  TSimulation* document = nullptr;
  auto refinement = Refinement(document);
  TImage image(1, 1);
  const TArray grating = Grating(*refinement);
  float step = 0.001f;
  double ratio = 0;
  for (auto _ : state)
    ratio = AlternatingRatio([&] { Trial(*refinement, image, step); },
                             [&] { SlicesAndImage(*refinement, grating, image); });
  state.counters["vs_slices"] = ratio;
  delete document;
}

// 25 cells of 8 atoms.
TSimulationSpecimen Cell200() { return SiliconSupercell(5, 5, 3.0f, 2); }

void BM_GroupPotentialChange(benchmark::State& state) {
  TSimulation* document = new TSimulation(Cell200(), Microscope(), Folder() / "si200.at");
  TRefinementSimulation refinement(*document, true);
  refinement.CalculateInitialPotential();
  gRefinementList = {TRefinementStep{{7}, {TRefinementStep::kMoveX | TRefinementStep::kMoveY}}};
  state.counters["atoms"] = static_cast<double>(refinement.mSpecimen.atoms.size());
  state.counters["nx"] = static_cast<double>(refinement.mNx);
  for (auto _ : state) refinement.CalculateNewPotential(0, 0.001f, 0.001f, 0, 0, 0);
  delete document;
}

// The same change undone after each trial, as the annealing does with a rejected trial: the
// change added to the restored potential, then the changed cells put back.
void BM_GroupPotentialChangeAndUndo(benchmark::State& state) {
  TSimulation* document = new TSimulation(Cell200(), Microscope(), Folder() / "si200.at");
  TRefinementSimulation refinement(*document, true);
  refinement.CalculateInitialPotential();
  gRefinementList = {TRefinementStep{{7}, {TRefinementStep::kMoveX | TRefinementStep::kMoveY}}};
  for (auto _ : state) {
    refinement.CalculateNewPotential(0, 0.001f, 0.001f, 0, 0, 0);
    refinement.RestorePotential();
  }
  delete document;
}

void BM_FullPotential(benchmark::State& state) {
  const TSimulationSpecimen s = Cell200();
  TSimulation* document = new TSimulation(s, Microscope(), Folder() / "si200.at");
  TArray potential(document->mNx, document->mNy, kComplexArray);
  TPotentialRequest request;
  request.slabCount = 1;
  request.slab = 0;
  for (auto _ : state) CalculateProjectedPotential(potential, s.potentialCell, s.atoms, s.scatteringFactors, request);
  delete document;
}

}  // namespace

BENCHMARK(BM_StructureTrial)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SlicesAndImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StructureTrialVsSlices)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_GroupPotentialChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupPotentialChangeAndUndo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullPotential)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
