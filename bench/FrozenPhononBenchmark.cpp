// Frozen-phonon images of silicon [110] (a 4 × 5 supercell sampled 256², 50 slices, one
// thickness), 16 configurations on one worker and on one worker per core in the same run. The
// parallel efficiency t₁ / (n tₙ) should be at least 0.8; the images of both runs must agree.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <unistd.h>

#include "SiliconSupercell.h"
#include "numeric/TArray.h"
#include "multislice/FrozenPhonons.h"
#include "multislice/TSimulation.h"

namespace {

void BM_FrozenPhonons(benchmark::State& state) {
  const auto folder = std::filesystem::temp_directory_path() / ("qrvs-phonon-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  TSimulationMicroscope m;
  m.SetVoltage(200);
  m.cs = 1.2e7f;
  m.outerAperture = 0.6f;
  m.focusStart = -600, m.focusEnd = -600, m.focusStep = 0;
  const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
  for (auto _ : state) {
    TSimulationSpecimen specimen = SiliconSupercell(4, 5, 2.2f, 50);
    specimen.thicknessRange = TVector(float(specimen.c * 25), float(specimen.c * 25), 0, 0);  // 50 slices
    TSimulation sim(specimen, m, folder / "si110.at");
    TFrozenPhononSettings settings;
    settings.configurations = 16;
    settings.seed = 2024;
    settings.maxThreads = 1;
    TFrozenPhononResult one, all;
    auto t0 = std::chrono::steady_clock::now();
    const bool okOne = sim.CalculateFrozenPhononImages(settings, one);
    const double tOne = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    settings.maxThreads = cores;
    t0 = std::chrono::steady_clock::now();
    const bool okAll = sim.CalculateFrozenPhononImages(settings, all);
    const double tAll = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    bool same = okOne && okAll && one.images.size() == all.images.size();
    for (std::size_t i = 0; same && i < one.images.size(); ++i)
      for (long p = 0; p < one.images[i]->mCount; ++p) same = same && one.images[i]->mData[p] == all.images[i]->mData[p];
    const int workers = std::min(cores, 16);
    state.counters["nx"] = double(sim.mNx);
    state.counters["ny"] = double(sim.mNy);
    state.counters["slices"] = sim.mNumSlices;
    state.counters["workers"] = workers;
    state.counters["one_worker_s"] = tOne;
    state.counters["all_workers_s"] = tAll;
    state.counters["efficiency"] = tOne / (workers * tAll);
    if (!same) state.SkipWithError("the runs failed or their images differ");
  }
  std::filesystem::remove_all(folder);
}

const bool gFrozenPhononRegistered = [] {
  benchmark::RegisterBenchmark("BM_FrozenPhonons", BM_FrozenPhonons)->Iterations(1)->Unit(benchmark::kSecond);
  return true;
}();

}  // namespace
