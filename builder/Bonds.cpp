/*
 * Finds which kinds of bond a crystal contains and chooses the ones to draw. CreateBonds sorts the
 * atoms into a periodic TNeighbourGrid, collects pairs within bonding distance in parallel blocks,
 * and merges them serially into one TBondData per element pair and length. SortBonds then orders
 * that list and sets the draw flags, which CreateBonds leaves at 0. The radii passed in set both
 * the distance limits and part of the drawing choice. SetSameCrystal stands apart: it copies one
 * crystal of the interface over the other and refreshes what depends on it.
 */
#include "builder/Bonds.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "builder/FileCommands.h"
#include "builder/CellGeometry.h"
#include "builder/OrientationEntry.h"
#include "builder/OrientationRelation.h"
#include "builder/TBuilderState.h"
#include "crystal/ElementData.h"
#include "numeric/ParallelBlocks.h"

namespace qrvs::builder {

namespace {

// z has to lie in 1 to kNumBondElements; there is no check here, so callers filter out element 0
// and numbers beyond the table first.
float Radius(const TBondRadii& radii, int z) { return radii[static_cast<std::size_t>(z - 1)]; }

// The order of the two elements does not matter: a 14-8 bond matches 8 and 14.
bool SamePair(const TBondData& b, int z1, int z2) {
  return (b.atomicNumber1 == z1 && b.atomicNumber2 == z2) || (b.atomicNumber1 == z2 && b.atomicNumber2 == z1);
}

// A pair of atoms within bonding distance, with their elements, so that the pass over all pairs
// that picks out the bond kinds looks at nothing else.
struct TPair {
  std::int16_t zi, zj;
  float d;
};

}  // namespace

const TBondRadii& BondRadii() {
  // Built once, on the first call, and kept for the rest of the run. When RadiiSet(1) gives
  // nothing, the built-in gCovRad table fills in.
  static const TBondRadii radii = [] {
    if (const auto covalent = RadiiSet(1)) return *covalent;
    TBondRadii r{};
    for (int z = 1; z <= kNumBondElements; ++z) r[static_cast<std::size_t>(z - 1)] = gCovRad[z - 1];
    return r;
  }();
  return radii;
}

// Wraps every atom into the cell and sorts the atoms into bins, so that a neighbour search need
// not visit the whole cell. Atom i keeps its index throughout: mCartesian and mBin are indexed by
// atom, while mOrder lists the atoms bin by bin.
TNeighbourGrid::TNeighbourGrid(const TMatrix& cell, const std::vector<std::array<double, 3>>& fractional,
                               double cutoff) {
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k) mEdge[r][static_cast<std::size_t>(k)] = cell.m[r][k];
  mCutoff2 = cutoff * cutoff;
  // The height of the cell across each pair of edges bounds the bins along the third.
  auto cross = [](const std::array<double, 3>& u, const std::array<double, 3>& v) {
    return std::array<double, 3>{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  };
  auto norm = [](const std::array<double, 3>& u) { return std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]); };
  const auto bc = cross(mEdge[1], mEdge[2]);
  const double volume = std::abs(mEdge[0][0] * bc[0] + mEdge[0][1] * bc[1] + mEdge[0][2] * bc[2]);
  const std::array<double, 3> across[3] = {bc, cross(mEdge[2], mEdge[0]), cross(mEdge[0], mEdge[1])};
  const std::size_t n = fractional.size();
  // At most about one bin per atom.
  const double cap = std::max(1.0, std::cbrt(static_cast<double>(n)) * 2);
  for (int k = 0; k < 3; ++k) {
    // The height is the volume over the area of the opposite face, so it stays right for oblique
    // cells. Rounding down keeps each bin at least one cutoff thick where more than one fits: a
    // height of 10 Å and a cutoff of 3 Å give 3 bins of 3.33 Å. A cell thinner than the cutoff
    // gets a single bin. The 1e-30 avoids a division by zero for a flat cell.
    const double height = volume / std::max(norm(across[k]), 1e-30);
    const double bins = cutoff > 0 ? std::floor(height / cutoff) : 1.0;
    mBins[static_cast<std::size_t>(k)] = static_cast<int>(std::clamp(bins, 1.0, cap));
  }
  mCartesian.resize(n);
  mBin.resize(n);
  const std::size_t numBins = static_cast<std::size_t>(mBins[0]) * static_cast<std::size_t>(mBins[1]) *
                              static_cast<std::size_t>(mBins[2]);
  mStart.assign(numBins + 1, 0);
  std::vector<std::size_t> binOf(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::array<double, 3> f = fractional[i];
    for (int k = 0; k < 3; ++k) {
      double& v = f[static_cast<std::size_t>(k)];
      v -= std::floor(v);
      if (!(v >= 0 && v < 1)) v = 0;  // not finite, or 1 after rounding
      // A coordinate of -0.25 has become 0.75 by now, which falls in bin 3 of 4. The minimum
      // guards against a product that rounds up to the bin count.
      const int b = std::min(mBins[static_cast<std::size_t>(k)] - 1,
                             static_cast<int>(v * mBins[static_cast<std::size_t>(k)]));
      mBin[i][static_cast<std::size_t>(k)] = b;
    }
    for (int c = 0; c < 3; ++c)
      mCartesian[i][static_cast<std::size_t>(c)] =
          f[0] * mEdge[0][static_cast<std::size_t>(c)] + f[1] * mEdge[1][static_cast<std::size_t>(c)] +
          f[2] * mEdge[2][static_cast<std::size_t>(c)];
    // The third edge runs fastest: with 3 × 4 × 5 bins, bin (1, 2, 3) is number (1 × 4 + 2) × 5 +
    // 3 = 33.
    binOf[i] = (static_cast<std::size_t>(mBin[i][0]) * static_cast<std::size_t>(mBins[1]) +
                static_cast<std::size_t>(mBin[i][1])) *
                   static_cast<std::size_t>(mBins[2]) +
               static_cast<std::size_t>(mBin[i][2]);
    // Counted one place up, so that the running sum below turns counts into starts. Bins holding
    // 2, 0 and 3 atoms give mStart 0, 2, 2, 5, and bin b owns the places from mStart[b] up to
    // mStart[b + 1].
    ++mStart[binOf[i] + 1];
  }
  for (std::size_t b = 0; b < numBins; ++b) mStart[b + 1] += mStart[b];
  mOrder.resize(n);
  // A copy of the starts serves as write positions, leaving mStart intact. Atoms go in by rising
  // index, so each bin lists them in that order.
  std::vector<std::uint32_t> fill(mStart.begin(), mStart.end() - 1);
  for (std::size_t i = 0; i < n; ++i) mOrder[fill[binOf[i]]++] = static_cast<std::uint32_t>(i);
}

long CountNeighbourPairs(const TMatrix& cell, const std::vector<std::array<double, 3>>& fractional, double cutoff) {
  const TNeighbourGrid grid(cell, fractional, cutoff);
  constexpr long kBlock = 2048;
  const long n = static_cast<long>(fractional.size());
  std::vector<long> counts(static_cast<std::size_t>(numeric::BlockCount(n, kBlock)), 0);
  // Each block writes only its own slot of counts, so no lock is needed; the sum is taken after
  // all blocks are done.
  numeric::ForEachBlock(n, kBlock, [&](long block, long first, long last) {
    std::vector<std::pair<std::size_t, double>> scratch;
    long count = 0;
    for (long i = first; i < last; ++i)
      grid.ForNeighbours(static_cast<std::size_t>(i), [&](std::size_t, double) { ++count; }, scratch);
    counts[static_cast<std::size_t>(block)] = count;
  });
  long total = 0;
  for (long c : counts) total += c;
  return total;
}

void CreateBonds(Xtal& crystal, const TBondRadii& radii) {
  crystal.bondList.DeleteAllBonds();
  const std::size_t n = crystal.atoms.size();
  TMatrix T;
  if (!SetTMatrix(T, crystal) || n < 2) {
    crystal.minDistance = 100.0f;
    if (SetTMatrix(T, crystal)) crystal.transform = T;
    return;
  }
  crystal.transform = T;
  std::vector<std::array<double, 3>> fractional(n);
  // The elements side by side, 0 for those outside the bond tables.
  std::vector<std::int16_t> element(n);
  for (std::size_t i = 0; i < n; ++i) {
    const AtomRec& atom = crystal.atoms[i];
    fractional[i] = {atom.x, atom.y, atom.z};
    // Atoms without a tabulated radius stay in the arrays so that indices match the grid. They
    // make no bonds, but they still count in the nearest distance.
    element[i] = atom.atomicNumber >= 1 && atom.atomicNumber <= kNumBondElements
                     ? static_cast<std::int16_t>(atom.atomicNumber)
                     : std::int16_t{0};
  }

  // The longest bond any pair of the elements present may make.
  bool present[kNumBondElements] = {};
  for (const AtomRec& atom : crystal.atoms)
    if (atom.atomicNumber >= 1 && atom.atomicNumber <= kNumBondElements) present[atom.atomicNumber - 1] = true;
  float largest = 0;
  for (int z = 1; z <= kNumBondElements; ++z)
    if (present[z - 1]) largest = std::max(largest, Radius(radii, z));
  // The same formula as upper below, for two atoms of the largest radius present: 1.2 Å gives 1.15
  // × 2.4 + 0.45 = 3.21 Å.
  const double reach = 1.15 * (2 * largest) + 0.45;

  // The nearest distance: the first atom to each other one, shortest image. Within the reach of
  // the bonds the grid finds it; beyond, every atom is looked at.
  std::optional<TNeighbourGrid> grid;
  grid.emplace(T, fractional, reach);
  double nearest2 = 1e300;
  {
    std::vector<std::pair<std::size_t, double>> scratch;
    grid->ForNeighbours(0, [&](std::size_t, double d) { nearest2 = std::min(nearest2, d * d); }, scratch);
  }
  // The exact comparison is sound because 1e300 is only ever assigned, never computed: it survives
  // when the grid reported no neighbour.
  if (nearest2 == 1e300) {
    auto wrap = [](double v) { return v - std::floor(v); };
    for (std::size_t k = 1; k < n; ++k) {
      double f[3];
      // Both coordinates are wrapped first, so the difference lies between -1 and 1 and one cell
      // either way covers the images: 0.9 against 0.1 gives 0.8, and the shift of -1 makes it
      // -0.2.
      for (int a = 0; a < 3; ++a)
        f[a] = wrap(fractional[k][static_cast<std::size_t>(a)]) - wrap(fractional[0][static_cast<std::size_t>(a)]);
      for (int ix = -1; ix <= 1; ++ix)
        for (int iy = -1; iy <= 1; ++iy)
          for (int iz = -1; iz <= 1; ++iz) {
            const double g[3] = {f[0] + ix, f[1] + iy, f[2] + iz};
            double d2 = 0;
            for (int c = 0; c < 3; ++c) {
              const double v = g[0] * T.m[0][c] + g[1] * T.m[1][c] + g[2] * T.m[2][c];
              d2 += v * v;
            }
            nearest2 = std::min(nearest2, d2);
          }
    }
  }
  // Squared distances of 1e8 or more, and non-finite ones, become 10000 Å, which keeps the limits
  // below finite.
  const float nearest = std::isfinite(nearest2) && nearest2 < 1e8 ? static_cast<float>(std::sqrt(nearest2)) : 10000.0f;
  crystal.minDistance = nearest;
  // The limit never falls below the nearest distance, which lets sparse structures bond: a radius
  // sum of 2 Å gives 2.75 Å, but 4 Å if the nearest atom is that far away.
  auto upper = [&](float s) { return std::max(static_cast<float>(1.15 * s + 0.45), nearest); };
  const double cutoff = upper(2 * largest);
  // A nearest distance beyond the reach raises the limit above what the first grid was built for,
  // so a wider one replaces it before the pair search.
  if (cutoff > reach) grid.emplace(T, fractional, cutoff);

  constexpr long kBlock = 1024;
  const long count = static_cast<long>(n);
  // One list per block keeps the threads apart. Reading the lists in block order afterwards makes
  // the result independent of thread timing, which matters because the first pair met defines a
  // bond kind.
  std::vector<std::vector<TPair>> found(static_cast<std::size_t>(numeric::BlockCount(count, kBlock)));
  numeric::ForEachBlock(count, kBlock, [&](long block, long first, long last) {
    std::vector<std::pair<std::size_t, double>> scratch;
    std::vector<TPair>& pairs = found[static_cast<std::size_t>(block)];
    for (long i = first; i < last; ++i) {
      const int zi = element[static_cast<std::size_t>(i)];
      if (zi == 0) continue;
      const float ri = Radius(radii, zi);
      grid->ForNeighbours(
          static_cast<std::size_t>(i),
          [&](std::size_t j, double d) {
            const int zj = element[j];
            if (zj == 0) return;
            const float s = ri + Radius(radii, zj);
            // Pairs closer than half the radius sum are dropped as too close to be a bond: for a
            // sum of 2 Å, distances between 1 Å and 2.75 Å pass.
            if (0.5f * s < d && d < upper(s))
              pairs.push_back({static_cast<std::int16_t>(zi), static_cast<std::int16_t>(zj), static_cast<float>(d)});
          },
          scratch);
    }
  });

  std::vector<TBondData>& bonds = crystal.bondList.Bonds();
  // Most pairs are of the kind the pair before was found to be: that one is asked first.
  std::size_t lastKnown = 0;
  for (const auto& pairs : found)
    for (const TPair& p : pairs) {
      const int zi = p.zi, zj = p.zj;
      // A kind takes in lengths within 0.5 % of the pair that founded it, and is not widened by
      // later ones: a kind at 2.000 Å accepts 1.990 to 2.010 Å.
      const auto matches = [&](const TBondData& b) {
        return SamePair(b, zi, zj) && 0.995f * b.minLength < p.d && p.d < 1.005f * b.maxLength;
      };
      // This shortcut only saves time. Any match leads to the same outcome, a pair that adds
      // nothing to the list.
      if (lastKnown < bonds.size() && matches(bonds[lastKnown])) continue;
      const auto known = std::find_if(bonds.begin(), bonds.end(), matches);
      if (known != bonds.end()) {
        lastKnown = static_cast<std::size_t>(known - bonds.begin());
        continue;
      }
      TBondData bond;
      bond.draw = 0;
      bond.stickRadius = 0.175f;
      bond.atomicNumber1 = static_cast<std::int16_t>(zi);
      bond.atomicNumber2 = static_cast<std::int16_t>(zj);
      bond.minLength = bond.maxLength = p.d;
      bonds.push_back(bond);
    }
  SortBonds(crystal, radii);
}

// Sets the draw flags from the point of view of each element in turn: its shortest bond is drawn,
// then longer ones to that same partner while the lengths stay close together. Flags are only ever
// set here, never cleared, so a bond chosen by either of its two elements is drawn.
void SortBonds(Xtal& crystal, const TBondRadii& radii) {
  TBondList& list = crystal.bondList;
  SortBondsByLength(list, 0, static_cast<int>(list.GetNumberOfBonds()), BondOrder::kShortestFirst);
  std::vector<int> elements;
  for (const TBondData& b : list.Bonds())
    for (const int z : {int(b.atomicNumber1), int(b.atomicNumber2)})
      if (std::find(elements.begin(), elements.end(), z) == elements.end()) elements.push_back(z);
  for (const int z : elements) {
    TBondList temporary;
    for (const TBondData& b : list.Bonds())
      if (b.atomicNumber1 == z || b.atomicNumber2 == z) {
        TBondData copy = b;
        // The copy is turned so that z comes first and atomicNumber2 is always the partner.
        if (copy.atomicNumber1 != z) std::swap(copy.atomicNumber1, copy.atomicNumber2);
        temporary.AddBond(copy);
      }
    // The loop below needs rising lengths, since it takes the first entry as the shortest and
    // compares each later one with the last accepted.
    SortBondsByLength(temporary, 0, static_cast<int>(temporary.GetNumberOfBonds()), BondOrder::kShortestFirst);
    std::vector<TBondData>& t = temporary.Bonds();
    if (t.empty()) continue;
    t[0].draw = 1;
    const int partner = t[0].atomicNumber2;
    float last = t[0].maxLength;
    for (std::size_t k = 1; k < t.size(); ++k) {
      if (t[k].atomicNumber2 != partner) continue;
      // Each accepted bond moves the limit on: after 2.0, a bond of 2.15 passes (below 2.2) and
      // then 2.3 (below 2.365), but 2.6 fails (above 2.53). A bond that fails is still drawn if
      // the two radii add up to more than its length, without moving the limit.
      if (t[k].minLength < 1.1f * last) {
        t[k].draw = 1;
        last = t[k].maxLength;
      } else if (z >= 1 && z <= kNumBondElements && partner >= 1 && partner <= kNumBondElements &&
                 Radius(radii, z) + Radius(radii, partner) > t[k].minLength) {
        t[k].draw = 1;
      }
    }
    // The temporary list holds turned copies, so the flags find their way back by element pair and
    // by lengths equal within 0.001 Å.
    for (const TBondData& tb : t)
      for (TBondData& b : list.Bonds())
        if (SamePair(b, tb.atomicNumber1, tb.atomicNumber2) && std::abs(b.minLength - tb.minLength) <= 0.001f &&
            std::abs(b.maxLength - tb.maxLength) <= 0.001f && tb.draw)
          b.draw = 1;
  }
  SortBondsByLength(list, 0, static_cast<int>(list.GetNumberOfBonds()), BondOrder::kShortestFirst);
}

// Overwrites the current crystal with the other one of the pair. Returns false, changing neither
// crystal, when the current one is not A or B or when the other is undefined; only the second case
// gives a message.
bool SetSameCrystal(TBuilderState& state) {
  TCrystalId target = state.current, other;
  if (target == TCrystalId::A)
    other = TCrystalId::B;
  else if (target == TCrystalId::B)
    other = TCrystalId::A;
  else
    return false;
  if (!state.Slot(other).xtal.defined) {
    state.PutMessage(other == TCrystalId::B ? "Crystal B is not defined " : "Crystal A is not defined ");
    return false;
  }
  CopyXtal(&state.Slot(target).xtal, &state.Slot(other).xtal);
  // Has to follow the copy, since the matrices belong to the cell that has just been replaced.
  state.SetCellMatrices(target);
  state.Slot(target).name = state.Slot(other).name;
  ResetInterfaceAfterCrystalChange(state);
  Xtal& x = state.Slot(target).xtal;
  // The target gets a newly made reciprocal lattice built on state.matrixPrecipitate, whichever of
  // the two crystals it is, in place of what it held after the copy.
  x.recipLattice = std::make_unique<TBuilderRecipLattice>(state.matrixPrecipitate);
  RebuildTypeList(&x);
  x.drawBonds = 0;
  return true;
}

}  // namespace qrvs::builder
