// The builder's bond-valence sums over a block of rutile (a = 4.594 Å, c = 2.959 Å, u = 0.3048)
// on screen: 24 x 24 x 28 cells, about 100,000 screen atoms with the face copies, one rule Ti–O
// up to 2.2 Å, against a bare count of the neighbour pairs within 2.2 Å of the same positions in
// the program's uniform grid. Both single-threaded, timed alternately in one run, the fastest of
// 5 each. Counter "vs_bare": evaluation time over the bare count's time (aim ≤ 3).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "builder/BondStrengths.h"
#include "builder/Bonds.h"
#include "builder/CrystalView.h"
#include "crystal/ElementData.h"
#include "numeric/Rounding.h"

namespace {

using namespace qrvs::builder;

AtomRec Atom(int z, float x, float y, float w) {
  AtomRec a;
  a.atomicNumber = z;
  a.type = static_cast<std::int16_t>(z);
  a.symbol = ElementSymbol(z);
  a.x = x, a.y = y, a.z = w;
  return a;
}

template <class F>
double Seconds(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_BondValence(benchmark::State& bm) {
  TBuilderState state;
  state.maxAtoms = 200000;
  Xtal& x = state.Slot(TCrystalId::A).xtal;
  x.a = x.b = 4.594f, x.c = 2.959f;
  x.alpha = x.beta = x.gamma = DegreeToRad(90.0f);
  const float u = 0.3048f;
  x.atoms = {Atom(22, 0, 0, 0), Atom(22, 0.5f, 0.5f, 0.5f), Atom(8, u, u, 0), Atom(8, 1 - u, 1 - u, 0),
             Atom(8, 0.5f + u, 0.5f - u, 0.5f), Atom(8, 0.5f - u, 0.5f + u, 0.5f)};
  x.nx = 24, x.ny = 24, x.nz = 28;
  state.SetCellMatrices(TCrystalId::A);
  state.view.currentView = TViewKind::kCrystal, state.view.xtalView = TXtalViewKind::kUnitCellBlock;
  state.geometry.xRes = state.geometry.yRes = 800;
  OrientAlongZone(state, x, TVector(0, 0, 1, 0));
  FitMagnification(state, x);
  RebuildScreenMatrix(state, x);
  EnumerateBlock(state, x);
  BondStrengthRec& rule = state.bondStrengthData[0];
  rule.configured = rule.enabled = true;
  rule.centralElement = 21, rule.neighbourElement = 7;
  rule.minLength = 0, rule.maxLength = 2.2f;
  TMatrix block = state.Slot(TCrystalId::A).T;
  const float n[3] = {24, 24, 28};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) block.m[r][c] *= n[r];
  std::vector<std::array<double, 3>> fractional;
  for (const auto& a : state.screenAtoms) fractional.push_back({a.fx / n[0], a.fy / n[1], a.fz / n[2]});
  double evaluation = 1e9, bare = 1e9;
  long pairs = 0;
  std::size_t centres = 0;
  for (auto _ : bm) {
    for (int i = 0; i < 5; ++i) {
      bare = std::min(bare, Seconds([&] { pairs = CountNeighbourPairs(block, fractional, 2.2); }));
      evaluation = std::min(evaluation, Seconds([&] {
                              centres = EvaluateBondStrengths(state, TBondStrengthCandidates::kAll).size();
                            }));
    }
    bm.SetIterationTime(evaluation);
  }
  bm.counters["atoms"] = double(state.screenAtoms.size());
  bm.counters["centres"] = double(centres);
  bm.counters["pairs"] = double(pairs);
  bm.counters["bare_ms"] = bare * 1e3;
  bm.counters["vs_bare"] = evaluation / bare;
}

}  // namespace

BENCHMARK(BM_BondValence)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
