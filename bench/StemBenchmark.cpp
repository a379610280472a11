// STEM and CBED costs. One probe·slice of a scan as the scan runs it (window of the grating ×,
// forward transform, propagator × with the detector sum in the same pass, inverse transform)
// against its two transforms executed bare, single thread, at 256², 400² and 512²: the step should
// cost at most 1.3 times the two transforms. The yardstick runs the program's own kept plans of the
// size (the very plans the step runs in this process, their making not timed) on a block allocated
// as the wave's is, so the ratio is what the step adds around its transforms, not which of two
// separately measured plans happened to run faster; the step also reports the ratio of the two
// timed in turns (AlternatingRatio.h), which holds steadier on a shared machine than the ratio of
// the two benchmarks' times. A 64 × 64 scan of silicon
// [110] on one worker and on all cores (parallel efficiency = time on one / (time on all ×
// workers)). Bloch-wave CBED tilts per second, and the CBED dialog's defaults on silicon [110]
// against the old defaults.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <unistd.h>

#include "AlternatingRatio.h"
#include "KeptPlanYardstick.h"
#include "numeric/ParallelBlocks.h"
#include "app/UserMessages.h"
#include "numeric/SubArrays.h"
#include "numeric/TArray.h"
#include "multislice/CBEDPattern.h"
#include "diffraction/CBEDRecord.h"
#include "multislice/MultisliceStep.h"
#include "multislice/STEMDetectors.h"
#include "multislice/STEMImage.h"
#include "multislice/STEMProbe.h"
#include "multislice/STEMRecord.h"
#include "multislice/TSimulation.h"

namespace {

void FillStemWave(float* data, long floats) {
  for (long i = 0; i < floats; ++i) data[i] = 1.0f + 0.01f * std::sin(0.001f * static_cast<float>(i));
}

// The step's two transforms executed bare, on a block filled as the wave is.
TKeptPlanRoundTrip BareTransforms(long n) {
  TKeptPlanRoundTrip bare({n, n}, false);
  FillStemWave(bare.Data(), bare.FloatCount());
  return bare;
}

// Also reports `vs_kept_plans`: the step's time over the bare transforms', the two timed in turns.
void BM_ProbeSlice(benchmark::State& state) {
  const long n = state.range(0);
  TArray wave(n, n, kComplexArray), grating(2 * n, 2 * n, kComplexArray), propagator(n, n, kComplexArray);
  FillStemWave(wave.mData, wave.FloatCount());
  FillStemWave(grating.mData, grating.FloatCount());
  FillPhaseGrating(grating, {}, 0.001);
  FillSTEMProbePropagator(propagator, double(n) * 0.05, 0.025, 2, 10, 90, false);
  const TSTEMDetector detector =
      MakeSTEMDetector(TProbeGridMetric(n, n, 0.05, 90), 0.025, 70, 200, 0, 0);
  auto step = [&] {
    MultiplyShiftedArrays(&wave, &grating, float(n / 2 + 7), float(n / 2 + 3), 90.0f, &wave);
    wave.FFT();
    benchmark::DoNotOptimize(detector.PropagateAndSum(wave, propagator, 1.0));
    wave.IFFT(true, false);
  };
  step();  // plans are made on first use, outside the timing
  for (auto _ : state) step();
  const TKeptPlanRoundTrip bare = BareTransforms(n);
  if (bare.Made()) state.counters["vs_kept_plans"] = AlternatingRatio(step, bare);
}

void BM_TwoKeptTransforms(benchmark::State& state) {
  TimeKeptPlanRoundTrip(state, BareTransforms(state.range(0)));
}

TSimulationSpecimen SiliconSpecimen110() {
  TSimulationSpecimen s;
  s.a = 5.43, s.b = 3.84, s.c = 3.84;
  s.alpha = s.beta = s.gamma = std::acos(0.0);
  s.aStar = 1 / s.a, s.bStar = 1 / s.b, s.cosGammaStar = 0;
  s.potentialCell = {s.aStar, s.bStar, 0, 1, s.a * s.b * s.c};
  s.zoneAxis = TVector(1, 1, 0, 0);
  s.gMax = 4;
  s.slicesPerCell = 2;
  s.thicknessRange = TVector(38.4f, 38.4f, 0, 0);
  for (const auto& p : {std::array<double, 3>{0, 0, 0}, {0.25, 0.5, 0.5}, {0.5, 0.5, 0.25}, {0.75, 0, 0.75}})
    s.atoms.push_back({p[0], p[1], p[2], 1, 14, 0.46f, 1});
  s.scatteringFactors.LoadScatteringFactors({{"Si", 14}});
  return s;
}

// A 64 × 64 scan over one cell of silicon [110], 20 slices, 128² probe.
void BM_Scan64(benchmark::State& state) {
  const int threads = int(state.range(0));
  TMessageSinks sinks;
  sinks.putMessage = sinks.writeStatus = sinks.report = [](std::string_view) {};
  sinks.processEvents = [] {};
  TMessageSinks previous = InstallMessageSinks(sinks);
  const auto folder = std::filesystem::temp_directory_path() / ("qrvs-stem-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  TSimulationMicroscope m;
  m.SetVoltage(200);
  TSimulation sim(SiliconSpecimen110(), m, folder / "si.at");
  STEMRecord r;
  // 0.06 Å pixels: a grid of 91 × 64 over the cell, of which 64 × 64 are scanned, one point each.
  r.probePixels = 128;
  r.probeExtent = 128 * 0.06f;
  r.microscope.wavelength = m.wavelength;
  r.apertureAngle = 20;
  r.keepRadialProfiles = false;
  r.sourceSize = 0;
  r.scanStep = 1;
  r.scanArea = {0, 0, 1, 64.0f / 91.0f};
  TSTEMRunOptions options;
  options.maxThreads = threads;
  long points = 0;
  {
    // Plans of every size are made on first use, outside the timing.
    TSTEMResult warm;
    sim.CalculateMultisliceSTEMImage(r, warm, options);
  }
  for (auto _ : state) {
    r.probeExtent = 128 * 0.06f;
    TSTEMResult result;
    sim.CalculateMultisliceSTEMImage(r, result, options);
    points = result.scanX * result.scanY;
    benchmark::DoNotOptimize(result.images.data());
  }
  state.counters["points"] = double(points);
  state.counters["workers"] = threads > 0 ? threads : double(numeric::UsableCores());
  InstallMessageSinks(std::move(previous));
  std::filesystem::remove_all(folder);
}

// Silicon as examples/Si110.at holds it: diamond, a = 5.431 Å, B = 0.46 Å².
TBlochCBEDCrystal DiamondSilicon() {
  TBlochCBEDCrystal crystal;
  crystal.cell.a = crystal.cell.b = crystal.cell.c = 5.431f;
  const double sites[8][3] = {{0, 0, 0}, {0.5, 0.5, 0}, {0.5, 0, 0.5}, {0, 0.5, 0.5},
                              {0.25, 0.25, 0.25}, {0.75, 0.75, 0.25}, {0.75, 0.25, 0.75}, {0.25, 0.75, 0.75}};
  for (const auto& p : sites) crystal.atoms.push_back({"Si", 14, 1, p[0], p[1], p[2], 0.46f, 1});
  crystal.typeZ = {14};
  crystal.factors.LoadScatteringFactors({{"Si", 14}});
  return crystal;
}

// A pattern of silicon along the zone with the pattern's x along referenceG and its image area
// of ±half 1/Å, at 200 kV, as the CBED dialog writes the record; the limits are the record's.
CBEDRecord SiliconPatternRecord(CBEDRecord r, const TVector& zone, const TVector& referenceG, float half) {
  r.zoneAxis = r.foilNormal = zone;
  r.referenceG = referenceG;
  r.voltage = 200;
  r.discRadius = 0.1f;
  const double a = 5.431;
  const double zl = std::sqrt(double(zone.x) * zone.x + zone.y * zone.y + zone.z * zone.z);
  const double gl =
      std::sqrt(double(referenceG.x) * referenceG.x + referenceG.y * referenceG.y + referenceG.z * referenceG.z);
  const double x[3] = {referenceG.x / gl, referenceG.y / gl, referenceG.z / gl};
  const double z[3] = {zone.x / zl, zone.y / zl, zone.z / zl};
  const double y[3] = {z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2], z[0] * x[1] - z[1] * x[0]};
  r.crystalToPattern = TMatrix(1.0f);
  r.crystalToDialog = TMatrix(1.0f);
  const float scale = 0.005f;  // 1/Å per dialog pixel
  for (int c = 0; c < 3; ++c) {
    r.crystalToPattern.m[0][c] = float(x[c] / a), r.crystalToPattern.m[1][c] = float(y[c] / a);
    r.crystalToDialog.m[0][c] = float(x[c] / a / scale), r.crystalToDialog.m[1][c] = float(-y[c] / a / scale);
  }
  r.crystalToPattern.m[2][2] = r.crystalToDialog.m[2][2] = 0;
  r.crystalToDialog.m[0][3] = r.crystalToDialog.m[1][3] = 1000;
  const float corners[8] = {-half, half, half, half, -half, -half, half, -half};
  std::copy(corners, corners + 8, r.imageCorners);
  r.dialogScale = scale;
  const auto edge = std::int32_t(half / scale);
  r.imageRect = {1000 - edge, 1000 - edge, 1000 + edge, 1000 + edge};
  r.includePartialDiscs = true;
  return r;
}

// The limits the CBED record had before its defaults converged: 69 to 73 beams on silicon.
CBEDRecord OldCBEDLimits() {
  CBEDRecord r;
  r.gMax = 3.5f, r.maxExcitation = 2.0f, r.minStrength = 0.1f, r.perturbationLimit = 0.3f, r.perturbationStrength = 20;
  r.maxBeams = 300, r.discSamples = 64;
  const float corners[8] = {-0.5f, 0.5f, 0.5f, 0.5f, -0.5f, -0.5f, 0.5f, -0.5f};
  std::copy(corners, corners + 8, r.imageCorners);
  return r;
}

TMessageSinks QuietSinks() {
  TMessageSinks sinks;
  sinks.putMessage = sinks.writeStatus = sinks.report = [](std::string_view) {};
  sinks.processEvents = [] {};
  return InstallMessageSinks(sinks);
}

// Tilts per second of silicon [111], 500 Å, at the old limits (g-max 2 1/Å), on one worker and on
// all: comparable with the figures before the defaults changed.
void BM_BlochCBEDTilts(benchmark::State& state) {
  TMessageSinks previous = QuietSinks();
  TBlochCBEDCrystal crystal = DiamondSilicon();
  crystal.g1 = TVector(2, -2, 0, 0);
  crystal.g2 = TVector(2, 2, -4, 0);
  CBEDRecord old = OldCBEDLimits();
  old.gMax = 2.0f;
  old.discSamples = int(state.range(0));
  CBEDRecord r = SiliconPatternRecord(old, TVector(1, 1, 1, 0), TVector(2, -2, 0, 0), 0.5f);
  r.thickness = 500;
  long tilts = 0, beams = 0;
  {
    TCBEDPattern warm;
    CalculateBlochWaveCBEDPattern(crystal, r, warm, int(state.range(1)));
  }
  for (auto _ : state) {
    TCBEDPattern p;
    CalculateBlochWaveCBEDPattern(crystal, r, p, int(state.range(1)));
    tilts = p.tilts, beams = p.beams;
  }
  state.counters["tilts/s"] = benchmark::Counter(double(tilts) * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["beams"] = double(beams);
  InstallMessageSinks(std::move(previous));
}

// The CBED dialog's defaults on silicon [110] (examples/Si110.at: 200 kV, 1500 Å, the dialog's
// x along 1-1-1 and disc of 0.1 1/Å) on four workers beside the same pattern at the old limits
// (73 beams at 64 samples per disc radius), run one after the other: the ratio of their times.
void BM_CBEDDialogDefaults(benchmark::State& state) {
  TMessageSinks previous = QuietSinks();
  TBlochCBEDCrystal crystal = DiamondSilicon();
  crystal.g1 = TVector(1, -1, -1, 0);
  crystal.g2 = TVector(1, -1, 1, 0);
  const TVector zone(1, 1, 0, 0), x(1, -1, -1, 0);
  const CBEDRecord defaults = SiliconPatternRecord(CBEDRecord(), zone, x, 0.8f);
  const CBEDRecord old = SiliconPatternRecord(OldCBEDLimits(), zone, x, 0.5f);
  double seconds = 0, oldSeconds = 0;
  long beams = 0, oldBeams = 0, tilts = 0, oldTilts = 0;
  for (auto _ : state) {
    for (const bool atDefaults : {true, false}) {
      TCBEDPattern p;
      const auto start = std::chrono::steady_clock::now();
      CalculateBlochWaveCBEDPattern(crystal, atDefaults ? defaults : old, p, 4);
      const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      (atDefaults ? seconds : oldSeconds) = took;
      (atDefaults ? beams : oldBeams) = p.beams;
      (atDefaults ? tilts : oldTilts) = p.tilts;
    }
  }
  state.counters["defaults_s"] = seconds;
  state.counters["old_s"] = oldSeconds;
  state.counters["ratio"] = oldSeconds > 0 ? seconds / oldSeconds : 0;
  state.counters["beams"] = double(beams);
  state.counters["old_beams"] = double(oldBeams);
  state.counters["tilts"] = double(tilts);
  state.counters["old_tilts"] = double(oldTilts);
  InstallMessageSinks(std::move(previous));
}

}  // namespace

BENCHMARK(BM_ProbeSlice)->Arg(256)->Arg(400)->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TwoKeptTransforms)->Arg(256)->Arg(400)->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Scan64)->Arg(1)->Arg(2)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_BlochCBEDTilts)->Args({16, 1})->Args({16, 0})->Args({64, 0})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_CBEDDialogDefaults)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
