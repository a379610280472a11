// Frozen-phonon images of silicon [110] (a 4 × 5 supercell sampled 256², 50 slices, one
// thickness), at least 16 configurations, as many for each worker (16 on four cores, 30 on
// fifteen: a last round of one configuration would leave all workers but one waiting), on one
// worker and on one worker per core in the same run. The parallel efficiency t₁ / (n tₙ) should
// be at least 0.8; the images of both runs must agree. `efficiency` is that of the two runs timed
// once each; `efficiency_in_turns`, the figure the aim is held to, is one over the workers and the
// median ratio of the two timed in turns (AlternatingRatio.h), which a busy machine moves far
// less; `processor_all_over_one` is the processor time of the run on all workers over that of the
// run on one in the same rounds (1 when sharing the configurations out costs no work).
//
// What the machine gives: one one-worker run per worker side by side (their own simulations,
// nothing shared but the machine), timed in turns with the run on all workers.
// `side_by_side_slowdown` is how much longer each of them takes than one run alone, and
// `machine_efficiency` their time over the workers' count times the time on all workers: at 1 the
// run on all workers does as well as the machine lets independent runs do, and an efficiency
// below the aim with `machine_efficiency` near 1 is the machine's (cores sharing their memory
// bandwidth and caches, or other work on the cores) rather than the program's.
//
// Then one configuration of an 8 × 10 supercell sampled 512², 100 slices, on one worker, with its
// structure factors summed directly, by non-uniform transforms, and as the cost estimate chooses,
// against the pure propagation of the same 100 slices (grating and propagator products and two
// kept transforms each). The chosen way should cost at most 3 times the propagation in processor
// time (the configuration's summing may use helper threads while the propagation runs on one, so
// wall times do not compare), the fastest of five alternating runs of each.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

#include "AlternatingRatio.h"
#include "SiliconSupercell.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/TArray.h"
#include "multislice/FrozenPhonons.h"
#include "multislice/MultisliceStep.h"
#include "specimen/ProjectedPotential.h"
#include "multislice/TSimulation.h"

namespace {

// 200 kV, Cs 1.2 mm, a 0.6 Å⁻¹ aperture, one focus of −600 Å.
TSimulationMicroscope BenchMicroscope() {
  TSimulationMicroscope m;
  m.SetVoltage(200);
  m.aberrations.csA = 1.2e7f;
  m.outerAperture = 0.6f;
  m.focusStart = -600, m.focusEnd = -600, m.focusStep = 0;
  return m;
}

// The processor time of all the process's threads [s].
double ProcessSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// A new folder for the run's work files.
std::filesystem::path WorkFolder(const std::string& prefix) {
  const auto folder = std::filesystem::temp_directory_path() / (prefix + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  return folder;
}

// The 256² silicon cell of the efficiency runs, its work files in `folder`.
std::unique_ptr<TSimulation> EfficiencySimulation(const TSimulationMicroscope& m, const std::filesystem::path& folder) {
  TSimulationSpecimen specimen = SiliconSupercell(4, 5, 2.2f, 50);
  specimen.thicknessRange = TVector(float(specimen.c * 25), float(specimen.c * 25), 0, 0);  // 50 slices
  return std::make_unique<TSimulation>(specimen, m, folder / "si110.at");
}

bool SameImages(const TFrozenPhononResult& a, const TFrozenPhononResult& b) {
  if (a.images.size() != b.images.size()) return false;
  for (std::size_t i = 0; i < a.images.size(); ++i)
    for (long p = 0; p < a.images[i]->mCount; ++p)
      if (a.images[i]->mData[p] != b.images[i]->mData[p]) return false;
  return true;
}

void BM_FrozenPhonons(benchmark::State& state) {
  const auto folder = WorkFolder("qrvs-phonon-bench-");
  const TSimulationMicroscope m = BenchMicroscope();
  const int cores = int(numeric::UsableCores());  // the cores the process may use
  const int rounds = (16 + cores - 1) / cores;
  for (auto _ : state) {
    const std::unique_ptr<TSimulation> simulation = EfficiencySimulation(m, folder);
    TSimulation& sim = *simulation;
    TFrozenPhononSettings settings;
    settings.configurations = long(rounds) * cores;
    settings.seed = 2024;
    settings.maxThreads = cores;
    TFrozenPhononResult one, all;
    {
      // Untimed: the first run of the process makes the transform plans and the tables.
      TFrozenPhononSettings warm = settings;
      warm.configurations = cores;
      sim.CalculateFrozenPhononImages(warm, one);
    }
    settings.maxThreads = 1;
    auto t0 = std::chrono::steady_clock::now();
    const bool okOne = sim.CalculateFrozenPhononImages(settings, one);
    const double tOne = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    settings.maxThreads = cores;
    t0 = std::chrono::steady_clock::now();
    const bool okAll = sim.CalculateFrozenPhononImages(settings, all);
    const double tAll = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    bool same = okOne && okAll && SameImages(one, all);
    const int workers = cores;
    state.counters["nx"] = double(sim.mNx);
    state.counters["ny"] = double(sim.mNy);
    state.counters["slices"] = sim.mNumSlices;
    state.counters["configurations"] = double(settings.configurations);
    state.counters["workers"] = workers;
    state.counters["one_worker_s"] = tOne;
    state.counters["all_workers_s"] = tAll;
    state.counters["efficiency"] = tOne / (workers * tAll);
    // In turns: the run on all workers against one worker, each side's processor time kept in
    // the order the rounds run them (both sides once for each round, and as often before them).
    std::vector<double> processorAll, processorOne;
    TFrozenPhononResult again;
    const auto runOn = [&](int threads, std::vector<double>* processor) {
      settings.maxThreads = threads;
      const double c0 = ProcessSeconds();
      same = sim.CalculateFrozenPhononImages(settings, again) && same;
      if (processor != nullptr) processor->push_back(ProcessSeconds() - c0);
    };
    const double allOverOne =
        AlternatingRatio([&] { runOn(cores, &processorAll); }, [&] { runOn(1, &processorOne); }, 0.0);
    state.counters["efficiency_in_turns"] = 1.0 / (workers * allOverOne);
    std::vector<double> processorRatios;
    for (std::size_t k = 0; k < processorAll.size() && k < processorOne.size(); ++k)
      processorRatios.push_back(processorAll[k] / processorOne[k]);
    std::nth_element(processorRatios.begin(), processorRatios.begin() + long(processorRatios.size() / 2),
                     processorRatios.end());
    if (!processorRatios.empty())
      state.counters["processor_all_over_one"] = processorRatios[processorRatios.size() / 2];

    // Side by side: a simulation of its own for each worker, each run on one worker of the pool
    // from a thread of its own; their images must be those of the run on one worker.
    std::vector<std::filesystem::path> folders;
    std::vector<std::unique_ptr<TSimulation>> alone;
    for (int w = 0; w < workers; ++w) {
      folders.push_back(folder / ("side" + std::to_string(w)));
      std::filesystem::create_directories(folders.back());
      alone.push_back(EfficiencySimulation(m, folders.back()));
    }
    std::vector<TFrozenPhononResult> sideResults(static_cast<std::size_t>(workers));
    TFrozenPhononSettings oneWorker = settings;
    oneWorker.maxThreads = 1;
    std::atomic<bool> sideOk{true};
    const auto sideBySide = [&] {
      std::vector<std::thread> threads;
      for (int w = 0; w < workers; ++w)
        threads.emplace_back([&, w] {
          if (!alone[std::size_t(w)]->CalculateFrozenPhononImages(oneWorker, sideResults[std::size_t(w)]))
            sideOk = false;
        });
      for (std::thread& thread : threads) thread.join();
    };
    const double allOverSideBySide = AlternatingRatio([&] { runOn(cores, nullptr); }, sideBySide, 0.0);
    state.counters["machine_efficiency"] = 1.0 / (workers * allOverSideBySide);
    state.counters["side_by_side_slowdown"] = allOverOne / allOverSideBySide;
    for (const TFrozenPhononResult& result : sideResults) same = same && sideOk && SameImages(one, result);
    if (!same) state.SkipWithError("the runs failed or their images differ");
  }
  std::filesystem::remove_all(folder);
}

void BM_FrozenPhononConfiguration(benchmark::State& state) {
  const auto folder = WorkFolder("qrvs-phonon-one-");
  const TSimulationMicroscope m = BenchMicroscope();
  for (auto _ : state) {
    TSimulationSpecimen specimen = SiliconSupercell(8, 10, 2.2f, 100);
    specimen.thicknessRange = TVector(float(specimen.c * 50), float(specimen.c * 50), 0, 0);  // 100 slices
    TSimulation sim(specimen, m, folder / "si110.at");
    TFrozenPhononSettings settings;
    settings.configurations = 1;
    settings.seed = 7;
    settings.maxThreads = 1;
    // Wall time, and the processor time of all the process's threads, which a loaded machine
    // disturbs far less.
    double cpu = 0;
    auto run = [&](TStructureFactorSum sum, TFrozenPhononResult& result) {
      settings.structureFactorSum = sum;
      const auto t0 = std::chrono::steady_clock::now();
      const double c0 = ProcessSeconds();
      const bool ok = sim.CalculateFrozenPhononImages(settings, result);
      cpu = ProcessSeconds() - c0;
      const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      return ok ? t : -1.0;
    };
    TFrozenPhononResult warm, direct, fast, chosen;
    run(TStructureFactorSum::kNonUniform, warm);  // plans are made on first use, outside the timing
    const double tDirect = run(TStructureFactorSum::kDirect, direct);
    const double cpuDirect = cpu;
    const double tFast = run(TStructureFactorSum::kNonUniform, fast);
    const double cpuFast = cpu;
    // The chosen way and the pure propagation of as many slices on the same grid, five times each,
    // alternating: the fastest of each is the figure least disturbed by the rest of the machine.
    TArray wave(sim.mNx, sim.mNy, kComplexArray), grating(sim.mNx, sim.mNy, kComplexArray),
        propagator(sim.mNx, sim.mNy, kComplexArray);
    wave = 1.0f, grating = 1.0f, propagator = 1.0f / float(sim.mNx * sim.mNy);
    MultisliceStep(wave, grating, propagator);
    // The propagation runs on the pool's first free thread, the one the configuration's worker
    // ran on: the cores of a shared or virtual machine run at different speeds, and a figure and
    // its yardstick timed on different threads would carry that difference.
    auto propagate = [&] {
      for (int n = 0; n < sim.mNumSlices; ++n) MultisliceStep(wave, grating, propagator);
    };
    double tChosen = 1e30, cpuChosen = 1e30, tPropagation = 1e30, cpuPropagation = 1e30;
    for (int repeat = 0; repeat < 5; ++repeat) {
      const double t = run(TStructureFactorSum::kChosen, chosen);
      if (t < 0) tChosen = -1;
      if (tChosen > 0) tChosen = std::min(tChosen, t), cpuChosen = std::min(cpuChosen, cpu);
      const auto t0 = std::chrono::steady_clock::now();
      const double c0 = ProcessSeconds();
      {
        // Waited for before the workers end: a worker not yet started when they do is withdrawn.
        std::atomic<bool> done{false};
        const numeric::TPoolWorkers onPool(1, [&](long) {
          propagate();
          done = true;
          done.notify_all();
        });
        if (onPool.Count() == 0) propagate();
        else done.wait(false);
      }
      cpuPropagation = std::min(cpuPropagation, ProcessSeconds() - c0);
      tPropagation = std::min(tPropagation, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    double difference = 0, largest = 0;
    const bool ok = tDirect > 0 && tFast > 0 && tChosen > 0 && !direct.images.empty() && !fast.images.empty();
    for (long p = 0; ok && p < direct.images[0]->mCount; ++p) {
      difference = std::max(difference, double(std::abs(direct.images[0]->mData[p] - fast.images[0]->mData[p])));
      largest = std::max(largest, double(std::abs(direct.images[0]->mData[p])));
    }
    state.counters["nx"] = double(sim.mNx);
    state.counters["ny"] = double(sim.mNy);
    state.counters["slices"] = sim.mNumSlices;
    state.counters["atoms"] = double(specimen.atoms.size());
    state.counters["direct_s"] = tDirect;
    state.counters["nonuniform_s"] = tFast;
    state.counters["chosen_s"] = tChosen;
    state.counters["propagation_s"] = tPropagation;
    // The target is judged on processor time; the wall-time ratios are shown beside it.
    state.counters["chosen_over_propagation"] = cpuChosen / cpuPropagation;
    state.counters["nonuniform_over_propagation"] = cpuFast / cpuPropagation;
    state.counters["direct_over_propagation"] = cpuDirect / cpuPropagation;
    state.counters["wall_chosen_over_propagation"] = tChosen / tPropagation;
    state.counters["wall_direct_over_propagation"] = tDirect / tPropagation;
    state.counters["image_difference"] = largest > 0 ? difference / largest : -1;
    // Over the target is said beside the figures rather than as an error, which would hide them.
    if (!ok) state.SkipWithError("a run failed");
    else if (cpuChosen > 3 * cpuPropagation) state.SetLabel("more than 3 propagations of processor time");
  }
  std::filesystem::remove_all(folder);
}

const bool gFrozenPhononRegistered = [] {
  benchmark::RegisterBenchmark("BM_FrozenPhonons", BM_FrozenPhonons)->Iterations(1)->Unit(benchmark::kSecond);
  benchmark::RegisterBenchmark("BM_FrozenPhononConfiguration", BM_FrozenPhononConfiguration)
      ->Iterations(1)
      ->Unit(benchmark::kSecond);
  return true;
}();

}  // namespace
