// The builder's bond kinds of a silicon supercell in P1: 23 × 23 × 24 cells of diamond silicon
// (a = 5.431 Å, 101,568 atoms), against a bare neighbour count of the same atoms in the same
// cell grid within the longest bond the rules allow (1.15 · 2 r(Si) + 0.45 Å). Both run on all
// cores, timed alternately in one run, the fastest of 7 each. Counter "vs_bare": bond time over
// the bare count's time (aim ≤ 1.5).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "builder/Bonds.h"
#include "builder/CellGeometry.h"
#include "crystal/ElementData.h"
#include "numeric/Rounding.h"

namespace {

using qrvs::builder::AtomRec;
using qrvs::builder::Xtal;

Xtal Supercell(int na, int nb, int nc) {
  constexpr float kA = 5.431f;
  static const float kSites[8][3] = {{0, 0, 0},          {0, 0.5f, 0.5f},    {0.5f, 0, 0.5f},    {0.5f, 0.5f, 0},
                                     {0.25f, 0.25f, 0.25f}, {0.25f, 0.75f, 0.75f}, {0.75f, 0.25f, 0.75f},
                                     {0.75f, 0.75f, 0.25f}};
  Xtal x;
  x.a = kA * static_cast<float>(na), x.b = kA * static_cast<float>(nb), x.c = kA * static_cast<float>(nc);
  x.alpha = x.beta = x.gamma = DegreeToRad(90.0f);
  for (int i = 0; i < na; ++i)
    for (int j = 0; j < nb; ++j)
      for (int k = 0; k < nc; ++k)
        for (const auto& s : kSites) {
          AtomRec atom;
          atom.atomicNumber = 14;
          atom.type = 1;
          atom.symbol = ElementSymbol(14);
          atom.x = (s[0] + static_cast<float>(i)) / static_cast<float>(na);
          atom.y = (s[1] + static_cast<float>(j)) / static_cast<float>(nb);
          atom.z = (s[2] + static_cast<float>(k)) / static_cast<float>(nc);
          x.atoms.push_back(atom);
        }
  return x;
}

template <class F>
double Seconds(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_CreateBonds(benchmark::State& state) {
  Xtal x = Supercell(23, 23, 24);
  TMatrix T;
  qrvs::builder::SetTMatrix(T, x);
  const float r = qrvs::builder::BondRadii()[13];
  const double cutoff = 1.15 * (2 * r) + 0.45;
  double bonds = 1e9, bare = 1e9;
  long pairs = 0;
  for (auto _ : state) {
    for (int i = 0; i < 7; ++i) {
      bare = std::min(bare, Seconds([&] {
                        std::vector<std::array<double, 3>> fractional(x.atoms.size());
                        for (std::size_t k = 0; k < x.atoms.size(); ++k)
                          fractional[k] = {x.atoms[k].x, x.atoms[k].y, x.atoms[k].z};
                        pairs = qrvs::builder::CountNeighbourPairs(T, fractional, cutoff);
                      }));
      bonds = std::min(bonds, Seconds([&] { qrvs::builder::CreateBonds(x); }));
    }
    state.SetIterationTime(bonds);
  }
  state.counters["atoms"] = double(x.atoms.size());
  state.counters["pairs"] = double(pairs);
  state.counters["kinds"] = double(x.bondList.GetNumberOfBonds());
  state.counters["bare_ms"] = bare * 1e3;
  state.counters["vs_bare"] = bonds / bare;
}

}  // namespace

BENCHMARK(BM_CreateBonds)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
