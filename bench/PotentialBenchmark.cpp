// Cost of a projected potential per (coefficient, atom) term: silicon [110] supercells, 192
// atoms on 512^2 and 1,536 atoms on 1024^2, against a bare double-precision loop that evaluates
// one sin and one cos per term over as many terms. The potential builds its phases by recurrence
// and should cost at most half the bare loop per term. Items processed = terms in all three:
// the bare potential, the specimen's whole-cell potential (with its table of coefficients) and
// the sin/cos loop.

#include "specimen/ProjectedPotential.h"
#include "crystal/TCrystal.h"
#include "numeric/TReciprocalCell2D.h"
#include "specimen/TQuorvalisDataRec.h"
#include "specimen/TSpecimen.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

#include "numeric/TArray.h"

namespace {

struct TSiliconSupercell {
  TPotentialCell cell;
  std::vector<TPotentialAtom> atoms;
  long grid = 0;
  double terms = 0;
};

// Silicon seen along [110] (origin choice 2): na x nb cells of 5.431 x 3.840 A, 8 atoms each.
TSiliconSupercell MakeSiliconSupercell(int na, int nb, long grid) {
  const double a = 5.431;
  TSiliconSupercell s;
  s.grid = grid;
  s.cell = {1 / (na * a), std::sqrt(2.0) / (nb * a), 0, 1, na * a * nb * a / std::sqrt(2.0) * a * std::sqrt(2.0)};
  const double base[8][2] = {{0.875, 0.0}, {0.125, 0.0}, {0.375, 0.5}, {0.625, 0.5},
                             {0.875, 0.5}, {0.125, 0.5}, {0.375, 0.0}, {0.625, 0.0}};
  for (int i = 0; i < na; ++i)
    for (int j = 0; j < nb; ++j)
      for (const auto& p : base) s.atoms.push_back({(p[0] + i) / na, (p[1] + j) / nb, 0.5, 1, 14, 0.5f, 1});
  const long half = grid / 2;
  const double gmax = std::min((half - 1) * s.cell.aStar, (half - 1) * s.cell.bStar);
  const TReciprocalCell2D<double> plane{s.cell.aStar, s.cell.bStar, -s.cell.cosGamma};
  long coefficients = 0;
  for (long h = 1 - half; h <= half; ++h)
    for (long k = 0; k <= half; ++k) {
      const double g2 = plane.G2<G2Order::kComponentSquares>(double(h), double(k));
      if (g2 <= gmax * gmax) ++coefficients;
    }
  s.terms = double(coefficients) * double(s.atoms.size());
  return s;
}

const TSiliconSupercell& Supercell(int which) {
  static const TSiliconSupercell small = MakeSiliconSupercell(4, 6, 512);
  static const TSiliconSupercell large = MakeSiliconSupercell(12, 16, 1024);
  return which == 0 ? small : large;
}

void BM_ProjectedPotential(benchmark::State& state) {
  const TSiliconSupercell& s = Supercell(int(state.range(0)));
  TScatteringParameters factors;
  factors.useElectronFits = true;
  factors.LoadScatteringFactors({{"Si", 14}});
  TArray v(s.grid, s.grid, kComplexArray);
  CalculateProjectedPotential(v, s.cell, s.atoms, factors, {});
  for (auto _ : state) {
    CalculateProjectedPotential(v, s.cell, s.atoms, factors, {});
    benchmark::DoNotOptimize(v.mData);
  }
  state.counters["atoms"] = double(s.atoms.size());
  state.SetItemsProcessed(int64_t(state.iterations() * s.terms));
}

// The same supercell as a P1 crystal seen along [001] (its own cell), through the specimen.
void BM_SpecimenPotential(benchmark::State& state) {
  const int which = int(state.range(0));
  const TSiliconSupercell& s = Supercell(which);
  const int na = which == 0 ? 4 : 12, nb = which == 0 ? 6 : 16;
  TCrystal crystal;
  crystal.mA = static_cast<float>(na * 5.431);
  crystal.mB = static_cast<float>(nb * 5.431 / std::sqrt(2.0));
  crystal.mC = static_cast<float>(5.431 * std::sqrt(2.0));
  crystal.UpdateUnitCellParameters();
  std::vector<TAtom> basis;
  for (const TPotentialAtom& p : s.atoms) {
    TAtom atom;
    atom.SetElement(14);
    atom.x = static_cast<float>(p.x), atom.y = static_cast<float>(p.y), atom.z = static_cast<float>(p.z);
    atom.debyeWaller = p.thermal;
    basis.push_back(atom);
  }
  crystal.mBasisAtoms = basis;
  crystal.mNumBasisAtoms = static_cast<std::int32_t>(basis.size());
  crystal.SetAtomTypes();
  crystal.ApplySymmops();
  TSpecimen specimen(&crystal, TQuorvalisDataRec());
  specimen.mFits.useElectronFits = true;
  specimen.LoadScatteringFactors();
  TArray v(s.grid, s.grid, kComplexArray);
  specimen.Calculate2DPotential(&v, false);
  for (auto _ : state) {
    specimen.Calculate2DPotential(&v, false);
    benchmark::DoNotOptimize(v.mData);
  }
  state.counters["atoms"] = double(specimen.mCellAtomCount);
  state.SetItemsProcessed(int64_t(state.iterations() * s.terms));
}

void BM_BareSinCosTerms(benchmark::State& state) {
  const TSiliconSupercell& s = Supercell(int(state.range(0)));
  const auto terms = static_cast<long>(s.terms);
  for (auto _ : state) {
    double re = 0, im = 0;
    for (long t = 0; t < terms; ++t) {
      const double phi = 2 * std::numbers::pi * (0.37 * double(t % 1021) + 0.11 * double(t % 131));
      re += std::cos(phi);
      im -= std::sin(phi);
    }
    benchmark::DoNotOptimize(re);
    benchmark::DoNotOptimize(im);
  }
  state.SetItemsProcessed(int64_t(state.iterations() * s.terms));
}

// One frozen-phonon configuration of the silicon [110] cell (8 atoms in 5.431 x 3.840 x 7.681 A,
// 256^2, four slices of two atoms): a new displaced snapshot per slice, each with its own
// transform. Items = in-plane coefficients times atoms summed, comparable with the other
// potentials' terms.
void BM_FrozenPhononConfiguration(benchmark::State& state) {
  TCrystal crystal;
  crystal.mA = crystal.mB = crystal.mC = 5.431f;
  crystal.UpdateUnitCellParameters();
  TCrystal* parent = &crystal;
  // Diamond structure written out in P1.
  const float fcc[4][3] = {{0, 0, 0}, {0, 0.5f, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0.5f, 0}};
  std::vector<TAtom> basis;
  for (const auto& f : fcc)
    for (float shift : {0.0f, 0.25f}) {
      TAtom atom;
      atom.SetElement(14);
      atom.x = f[0] + shift, atom.y = f[1] + shift, atom.z = f[2] + shift;
      atom.debyeWaller = 0.5f;
      basis.push_back(atom);
    }
  parent->mBasisAtoms = basis;
  parent->mNumBasisAtoms = static_cast<std::int32_t>(basis.size());
  parent->SetAtomTypes();
  parent->ApplySymmops();
  TQuorvalisDataRec record;
  record.mZoneAxis = record.mZoneAxis3 = TVector(1, 1, 0, 0);
  TSpecimen specimen(parent, record);
  specimen.mFits.useElectronFits = true;
  specimen.LoadScatteringFactors();
  specimen.mSlicesPerCell = 4;
  const long grid = 256;
  TArray v(grid, grid, kComplexArray);
  const double gmax = specimen.mSinRecipGamma * std::min((grid / 2 - 1) * specimen.mRecipA, (grid / 2 - 1) * specimen.mRecipB);
  const double coefficients = std::numbers::pi * gmax * gmax / (specimen.mRecipA * specimen.mRecipB * specimen.mSinRecipGamma) / 2;
  for (auto _ : state) {
    for (int slice = 0; slice < specimen.mSlicesPerCell; ++slice) specimen.CalculateFrozenPhonon2DPotential(&v, slice);
    benchmark::DoNotOptimize(v.mData);
  }
  state.counters["atoms"] = double(specimen.mCellAtomCount);
  state.SetItemsProcessed(int64_t(double(state.iterations()) * coefficients * double(specimen.mCellAtomCount)));
}

BENCHMARK(BM_ProjectedPotential)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpecimenPotential)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareSinCosTerms)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrozenPhononConfiguration)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
