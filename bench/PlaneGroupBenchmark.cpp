// The plane-group searches of crystallographic image processing on a 256² crystal image (8 × 8
// cells of a random p4m motif): the 16 phase-residual maps of its measured reflection list, and
// the phase-origin search of the image's transform, each on one worker and on all cores in one
// run. Counters: "efficiency" (one-worker time over cores × all-core time; aim ≥ 0.7) and
// "vs_bare" (one-worker time over a bare loop of as many sin and cos pairs; aim ≤ 1.5). The
// sin/cos count is the number of trial origins times the reflections that join the search.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <map>
#include <random>
#include <vector>

#include "numeric/ParallelBlocks.h"
#include "cip/OriginTrialGrid.h"
#include "cip/PhaseOrigin.h"
#include "cip/TDiffractionPeaks.h"
#include "numeric/TArray.h"
#include "peaks/LatticePeaks.h"

namespace {

constexpr long kSide = 256, kCell = 32;

// A random cell made symmetric under the eight operations of p4m about its origin.
TArray CrystalImage() {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> uniform(0, 1);
  std::vector<float> r(std::size_t(kCell * kCell));
  for (auto& v : r) v = uniform(random);
  const auto wrap = [](long v) { return ((v % kCell) + kCell) % kCell; };
  TArray image(kSide, kSide);
  for (long y = 0; y < kSide; ++y)
    for (long x = 0; x < kSide; ++x) {
      const long a = x % kCell, b = y % kCell;
      const long p[8][2] = {{a, b}, {-a, -b}, {-b, a}, {b, -a}, {-a, b}, {a, -b}, {b, a}, {-b, -a}};
      float s = 0;
      for (const auto& q : p) s += r[std::size_t(wrap(q[1]) * kCell + wrap(q[0]))];
      image.mData[y * kSide + x] = s;
    }
  return image;
}

const TArray& Transform() {
  static const TArray transform = [] {
    TArray t = CrystalImage();
    t.FFT();
    return t;
  }();
  return transform;
}

const TDiffractionPeaks& Reflections() {
  static const TDiffractionPeaks list = [] {
    TLattice l;
    l.origin = {float(kSide / 2), float(kSide / 2)}, l.u.x = float(kSide / kCell), l.v.y = float(kSide / kCell);
    gDiffractionAperture = float(kSide / 2 - 8);
    return TDiffractionPeaks(Transform(), l);
  }();
  return list;
}

// Reflections that join the residual maps (present, in the half plane, within 16 of the origin)
// times the maps made: the square cell suits groups 2 to 12, and 3 to 9 are tried in both
// settings, 18 maps in all.
double ResidualMapSincos() {
  const TDiffractionPeaks& list = Reflections();
  double n = 0;
  for (long h = -15; h <= 15; ++h)
    for (long k = 0; k <= 15; ++k)
      if (list.Amplitude(h, k) > 0) ++n;
  return 18 * n * double(kSide * kSide);
}

// Reflections that join the origin search: the half plane's of at least the mean modulus.
double OriginSearchSincos() {
  const TArray& t = Transform();
  double sum = 0;
  for (long i = 1; i < t.mCount; ++i) sum += std::hypot(double(t.mData[2 * i]), double(t.mData[2 * i + 1]));
  const double mean = sum / double(t.mCount);
  double n = 0;
  for (long h = 1 - kSide / 2; h <= kSide / 2 - 1; ++h)
    for (long k = 0; k <= kSide / 2 - 1; ++k) {
      if (k == 0 && h <= 0) continue;
      const float* p = t.GetRealHK(((h % kSide) + kSide) % kSide, k);
      if (std::hypot(double(p[0]), double(p[1])) >= mean) ++n;
    }
  return n * double(kSide * kSide);
}

double BareSincosSeconds(double count) {
  const auto t0 = std::chrono::steady_clock::now();
  double s = 0, c = 0, phase = 0.1;
  for (double i = 0; i < count; ++i) {
    s += std::sin(phase);
    c += std::cos(phase);
    phase += 0.7390851;
  }
  benchmark::DoNotOptimize(s + c);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

std::map<int, double> gOneWorkerSeconds;

double ResidualMapsSeconds(const numeric::TParallelOptions& parallel) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int group = 2; group <= 17; ++group) {
    TDiffractionPeaks copy(Reflections());
    float residual = 0;
    int x = 0, y = 0;
    benchmark::DoNotOptimize(copy.CalculatePhaseResidual(PlaneGroup(group), residual, x, y, parallel));
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double FindOriginSeconds(const numeric::TParallelOptions& parallel) {
  const auto t0 = std::chrono::steady_clock::now();
  long x = 0, y = 0;
  FindOrigin(Transform(), 90, PlaneGroup::kP4m, x, y, parallel);
  benchmark::DoNotOptimize(x + y);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void Measure(benchmark::State& state, int which, double (*run)(const numeric::TParallelOptions&), double sincos) {
  const int workers = int(state.range(0));
  double seconds = 0;
  for (auto _ : state) {
    seconds = run(numeric::ThreadLimit(workers));
    state.SetIterationTime(seconds);
  }
  const double cores = double(numeric::UsableCores());
  state.counters["threads"] = workers == 1 ? 1 : cores;
  if (workers == 1) {
    gOneWorkerSeconds[which] = seconds;
    state.counters["vs_bare"] = seconds / BareSincosSeconds(sincos);
  } else if (gOneWorkerSeconds.count(which)) {
    state.counters["efficiency"] = gOneWorkerSeconds[which] / (cores * seconds);
  }
}

void BM_ResidualMaps(benchmark::State& state) { Measure(state, 0, ResidualMapsSeconds, ResidualMapSincos()); }
void BM_FindOrigin(benchmark::State& state) { Measure(state, 1, FindOriginSeconds, OriginSearchSincos()); }

}  // namespace

BENCHMARK(BM_ResidualMaps)->Arg(1)->Arg(0)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindOrigin)->Arg(1)->Arg(0)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
