// The builder's symmetry expansion: 20,000 random basis atoms in P2₁2₁2₁ (a 60 × 70 × 80 Å
// cell), 80,000 unit-cell atoms with the site tests on, against a bare loop that applies the
// same four operators to the same atoms and reduces the coordinates into the cell. Both are
// timed alternately in one run, the fastest of 21 each (the machine may be busy). Counter
// "vs_bare": expansion time over bare time (aim ≤ 3).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

#include "builder/SpaceGroupCoding.h"
#include "builder/SymmetryExpansion.h"
#include "builder/TBuilderState.h"
#include "crystal/ElementData.h"
#include "numeric/Rounding.h"

namespace {

using qrvs::builder::AtomRec;
using qrvs::builder::Xtal;

constexpr int kBasisAtoms = 20000;

Xtal Crystal(const qrvs::builder::TBuilderState& state) {
  Xtal x;
  x.a = 60, x.b = 70, x.c = 80;
  x.alpha = x.beta = x.gamma = DegreeToRad(90.0f);
  qrvs::builder::AssembleSpacegroup(state, x, 19);
  std::mt19937 random(3);
  std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
  for (int i = 0; i < kBasisAtoms; ++i) {
    AtomRec atom;
    atom.atomicNumber = i % 3 == 0 ? 8 : 14;
    atom.type = static_cast<std::int16_t>(atom.atomicNumber);
    atom.symbol = ElementSymbol(atom.atomicNumber);
    atom.x = uniform(random), atom.y = uniform(random), atom.z = uniform(random);
    x.basis.push_back(atom);
  }
  return x;
}

double ExpansionSeconds(const qrvs::builder::TBuilderState& state, Xtal& x) {
  const auto t0 = std::chrono::steady_clock::now();
  qrvs::builder::ApplySymops(state, x);
  benchmark::DoNotOptimize(x.atoms.data());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double BareSeconds(const Xtal& x, std::vector<float>& out) {
  const auto t0 = std::chrono::steady_clock::now();
  std::size_t n = 0;
  for (const AtomRec& atom : x.basis)
    for (const TMatrix& m : x.symop)
      for (int r = 0; r < 3; ++r)
        out[n++] = numeric::one(m.m[r][0] * atom.x + m.m[r][1] * atom.y + m.m[r][2] * atom.z + m.m[r][3]);
  benchmark::DoNotOptimize(out.data());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_ApplySymops(benchmark::State& state) {
  qrvs::builder::TBuilderState program;
  program.maxAtoms = 100000;
  std::size_t alerts = 0, messages = 0;
  program.hooks.alertMultipleSite = [&alerts](std::string_view) { return ++alerts, true; };
  program.hooks.putMessage = [&messages](std::string_view) { ++messages; };
  Xtal x = Crystal(program);
  std::vector<float> out(x.basis.size() * x.symop.size() * 3);
  double expansion = 1e9, bare = 1e9;
  constexpr int kRuns = 21;
  for (auto _ : state) {
    for (int i = 0; i < kRuns; ++i) {
      bare = std::min(bare, BareSeconds(x, out));
      expansion = std::min(expansion, ExpansionSeconds(program, x));
    }
    state.SetIterationTime(expansion);
  }
  state.counters["atoms"] = double(x.atoms.size());
  state.counters["site_alerts"] = double(alerts) / kRuns;  // random positions that coincide
  state.counters["bare_ms"] = bare * 1e3;
  state.counters["vs_bare"] = expansion / bare;
}

}  // namespace

BENCHMARK(BM_ApplySymops)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
