// The builder's reciprocal-lattice table of a 6 × 6 × 6 silicon supercell (1,728 atoms, g-max
// 2 1/Å: 133³ ≈ 2.35 million records, about half of them inside the radius) on one thread,
// against a bare loop that makes the same sines, cosines and multiply-adds for the same
// reflections and atoms; then the table on all cores. The table sums the first half of its
// records and mirrors them onto their Friedel mates, so the bare loop makes the sums of that
// half: "sums" counts them. One run of each (a single-thread table takes seconds). Counters:
// "vs_bare", table time over bare time on one thread (aim ≤ 1.3); "speedup", one thread over all
// cores.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <vector>

#include "builder/RecipLatticePattern.h"
#include "builder/TBuilderState.h"
#include "builder/TBuilderRecipLattice.h"
#include "builder/Xtal.h"
#include "crystal/ElementData.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/Rounding.h"

namespace {

using qrvs::builder::AtomRec;
using qrvs::builder::Xtal;

constexpr int kCells = 6;
constexpr float kSilicon = 5.4307f;  // [Å]
std::size_t gSums = 0;

Xtal Supercell() {
  static constexpr float kSites[8][3] = {{0, 0, 0},       {0.25f, 0.25f, 0.25f}, {0, 0.5f, 0.5f},
                                         {0.75f, 0.25f, 0.75f}, {0.25f, 0.75f, 0.75f}, {0.75f, 0.75f, 0.25f},
                                         {0.5f, 0, 0.5f}, {0.5f, 0.5f, 0}};
  Xtal x;
  x.a = x.b = x.c = kCells * kSilicon;
  x.alpha = x.beta = x.gamma = DegreeToRad(90.0f);
  x.defined = 1;
  for (int i = 0; i < kCells; ++i)
    for (int j = 0; j < kCells; ++j)
      for (int k = 0; k < kCells; ++k)
        for (const auto& s : kSites) {
          AtomRec atom;
          atom.type = 1, atom.atomicNumber = 14, atom.symbol = ElementSymbol(14);
          atom.thermal = 0.46f;
          atom.x = (i + s[0]) / kCells, atom.y = (j + s[1]) / kCells, atom.z = (k + s[2]) / kCells;
          x.atoms.push_back(atom);
        }
  x.basis = x.atoms;
  qrvs::builder::RebuildTypeList(&x);
  return x;
}

double Seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The same phase sums for every reflection inside the radius, without the table.
double BareSeconds(const Xtal& x, const qrvs::builder::TBuilderRecipLattice& table) {
  std::vector<float> px, py, pz, q;
  for (const AtomRec& a : x.atoms) px.push_back(a.x), py.push_back(a.y), pz.push_back(a.z), q.push_back(a.occupancy);
  const float gmax2 = table.gmax * table.gmax;
  std::vector<int> hkl;
  const std::size_t half = (table.reflections.size() - 1) / 2;
  for (std::size_t i = 0; i <= half; ++i) {
    const auto& r = table.reflections[i];
    if (gmax2 >= r.g2) hkl.insert(hkl.end(), {r.h, r.k, r.l});
  }
  gSums = hkl.size() / 3;
  double sink = 0;
  const auto t0 = std::chrono::steady_clock::now();
  for (std::size_t n = 0; n < hkl.size(); n += 3) {
    const float h = static_cast<float>(hkl[n]), k = static_cast<float>(hkl[n + 1]),
                l = static_cast<float>(hkl[n + 2]);
    float c = 0, s = 0;
    for (std::size_t i = 0; i < px.size(); ++i) {
      float t = h * px[i] + k * py[i] + l * pz[i];
      t -= static_cast<float>(static_cast<long>(t));
      const float phi = 2 * std::numbers::pi_v<float> * t;
      c += q[i] * std::cos(phi);
      s += q[i] * std::sin(phi);
    }
    sink += std::sqrt(c * c + s * s);
  }
  benchmark::DoNotOptimize(sink);
  return Seconds(t0);
}

void BM_RecipLatticeTable(benchmark::State& state) {
  qrvs::builder::TBuilderState program;
  const Xtal x = Supercell();
  double one = 0, all = 0, bare = 0;
  std::size_t records = 0, inside = 0;
  for (auto _ : state) {
    qrvs::builder::TBuilderRecipLattice single(program.matrixPrecipitate);
    auto t0 = std::chrono::steady_clock::now();
    single.CreateReciprocalLattice(x, program, 1);
    one = Seconds(t0);
    bare = BareSeconds(x, single);
    qrvs::builder::TBuilderRecipLattice parallel(program.matrixPrecipitate);
    t0 = std::chrono::steady_clock::now();
    parallel.CreateReciprocalLattice(x, program, 0);
    all = Seconds(t0);
    records = single.reflections.size();
    for (const auto& r : single.reflections) inside += single.gmax * single.gmax >= r.g2;
    state.SetIterationTime(one);
  }
  state.counters["atoms"] = double(x.atoms.size());
  state.counters["records"] = double(records);
  state.counters["inside"] = double(inside);
  state.counters["sums"] = double(gSums);
  state.counters["one_thread_s"] = one;
  state.counters["bare_s"] = bare;
  state.counters["all_cores_s"] = all;
  state.counters["cores"] = double(numeric::UsableCores());
  state.counters["vs_bare"] = one / bare;
  state.counters["speedup"] = one / all;
}

void BM_PatternDrawPass(benchmark::State& state) {
  constexpr int kPasses = 20;
  qrvs::builder::TBuilderState program;
  program.geometry.xRes = program.geometry.yRes = 800;
  const Xtal x = Supercell();
  qrvs::builder::TBuilderRecipLattice lattice(program.matrixPrecipitate);
  lattice.CreateReciprocalLattice(x, program, 0);
  qrvs::builder::TPatternFrame frame;
  frame.xRes = frame.yRes = 800;
  for (int i = 0; i < 3; ++i) frame.view.m[i][i] = x.a;  // along [0 0 1]
  const TMatrix M = qrvs::builder::PatternMatrix(frame.view, lattice);
  TPatternGeometry shapes;
  double pass = 0, bare = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    for (int n = 0; n < kPasses; ++n) {
      shapes.shapes.clear();
      qrvs::builder::DrawLatticePattern(lattice, x, program, frame, shapes);
    }
    pass = Seconds(t0) / kPasses;
    // The products stored, as the pass stores what it draws: a throughput-bound loop the
    // compiler may vectorise.
    std::vector<float> g(3 * lattice.reflections.size());
    t0 = std::chrono::steady_clock::now();
    for (int n = 0; n < kPasses; ++n) {
      float* out = g.data();
      for (const auto& r : lattice.reflections) {
        const float h = r.h, k = r.k, l = r.l;
        out[0] = M.m[0][0] * h + M.m[0][1] * k + M.m[0][2] * l;
        out[1] = M.m[1][0] * h + M.m[1][1] * k + M.m[1][2] * l;
        out[2] = M.m[2][0] * h + M.m[2][1] * k + M.m[2][2] * l;
        out += 3;
      }
      benchmark::DoNotOptimize(g.data());
      benchmark::ClobberMemory();
    }
    bare = Seconds(t0) / kPasses;
    state.SetIterationTime(pass);
  }
  state.counters["records"] = double(lattice.reflections.size());
  state.counters["shapes"] = double(shapes.shapes.size());
  state.counters["pass_ms"] = pass * 1e3;
  state.counters["bare_ms"] = bare * 1e3;
  state.counters["vs_bare"] = pass / bare;
}

}  // namespace

BENCHMARK(BM_PatternDrawPass)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecipLatticeTable)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
