#include "builder/BondStrengths.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>

#include "builder/PointGrid.h"
#include "builder/TBuilderState.h"
#include "numeric/ParallelBlocks.h"

namespace qrvs::builder {
namespace {

using D3 = std::array<double, 3>;

constexpr double kOnFace = 0.0001;   // [Å]
constexpr double kInsideBox = 0.00001;  // [Å]

double Dot(const D3& a, const D3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
D3 Cross(const D3& a, const D3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// What the evaluation needs of the view: positions and elements of the screen atoms, and the box.
struct TValenceBox {
  bool block = false;  // the periodic block of cells; otherwise a cross-section
  // Block: Cartesian edge vectors of the whole block, their perpendicular heights and its
  // fractional coordinates per screen atom (0..1 across the block).
  std::array<D3, 3> edge{};
  D3 height{};
  std::vector<D3> fraction;
  // Cross-section: width, height and depth [Å].
  double width = 0, heightY = 0, depth = 0;
  std::vector<D3> position;  // Cartesian (block) or view frame (cross-section) [Å]
  std::vector<int> element;  // atomic number
};

bool MakeBox(const TBuilderState& state, TValenceBox& box) {
  const auto& atoms = state.screenAtoms;
  box.position.resize(atoms.size());
  box.element.resize(atoms.size());
  const TViewState& view = state.view;
  if (view.currentView == 2 && view.xtalView == 1) {
    const TCrystalSlot& slot = state.Slot(state.current);
    const Xtal& x = slot.xtal;
    const TMatrix& t = slot.T;
    const double n[3] = {static_cast<double>(x.nx), static_cast<double>(x.ny), static_cast<double>(x.nz)};
    for (int r = 0; r < 3; ++r)
      box.edge[static_cast<std::size_t>(r)] = {n[r] * t.m[r][0], n[r] * t.m[r][1], n[r] * t.m[r][2]};
    const double volume = std::fabs(Dot(box.edge[0], Cross(box.edge[1], box.edge[2])));
    if (!(volume > 0)) return false;
    for (std::size_t a = 0; a < 3; ++a) {
      const D3 c = Cross(box.edge[(a + 1) % 3], box.edge[(a + 2) % 3]);
      box.height[a] = volume / std::sqrt(Dot(c, c));
    }
    box.block = true;
    box.fraction.resize(atoms.size());
    for (std::size_t i = 0; i < atoms.size(); ++i) {
      const ScreenAtomRec& s = atoms[i];
      box.fraction[i] = {s.fx / n[0], s.fy / n[1], s.fz / n[2]};
      for (std::size_t c = 0; c < 3; ++c)
        box.position[i][c] = s.fx * t.m[0][c] + s.fy * t.m[1][c] + s.fz * t.m[2][c];
      const auto index = static_cast<std::size_t>(s.atomicNumber);
      box.element[i] = index < x.atoms.size() ? x.atoms[index].atomicNumber : 0;
    }
    return true;
  }
  if (view.currentView == 1) {
    box.width = state.interfaceSettings.width;
    box.heightY = state.interfaceSettings.height;
    box.depth = view.interfaceC;
  } else if (view.currentView == 2 && view.xtalView == 2) {
    box.width = view.fieldOfViewX;
    box.heightY = view.fieldOfViewY;
    box.depth = view.fieldOfViewZ;
  } else {
    return false;
  }
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    box.position[i] = {atoms[i].rx, atoms[i].ry, atoms[i].rz};
    box.element[i] = atoms[i].atomicNumber;
  }
  return true;
}

}  // namespace

std::vector<TCentralAtomValence> EvaluateBondStrengths(TBuilderState& state, TBondStrengthCandidates candidates,
                                                       std::int32_t atom) {
  std::vector<TCentralAtomValence> results;
  state.bondStrengthsVisible = false;
  const TBondStrengthRules& rules = state.bondStrengthData;
  double reach = 0;
  for (const auto& r : rules) reach = std::max(reach, static_cast<double>(r.maxLength));
  if (std::none_of(rules.begin(), rules.end(), [](const BondStrengthRec& r) { return r.InUse(); })) return results;
  TValenceBox box;
  if (!MakeBox(state, box)) return results;
  auto& atoms = state.screenAtoms;
  if (candidates == TBondStrengthCandidates::kAll)
    for (auto& a : atoms) a.state = 0;
  const TMatrix& rot = state.geometry.displayRot;
  auto inPlane = [&](const D3& d) {
    if (!box.block) return std::sqrt(d[0] * d[0] + d[1] * d[1]);
    double x = 0, y = 0;  // the Cartesian difference turned into the view frame
    for (int c = 0; c < 3; ++c) x += d[static_cast<std::size_t>(c)] * rot.m[c][0], y += d[static_cast<std::size_t>(c)] * rot.m[c][1];
    return std::sqrt(x * x + y * y);
  };
  const auto count = static_cast<std::int32_t>(atoms.size());
  constexpr double kQuerySlack = 1e-3;  // [Å] beyond the reach, against rounding
  const TPointGrid grid(box.position, reach + kQuerySlack);
  // One central atom, its results appended to found; neighbours is scratch.
  auto evaluate = [&](std::int32_t i, std::vector<std::int32_t>& neighbours, std::vector<TCentralAtomValence>& found,
                      int& overfull) {
    const ScreenAtomRec& central = atoms[static_cast<std::size_t>(i)];
    if (candidates == TBondStrengthCandidates::kOne && i != atom) return;
    if (candidates == TBondStrengthCandidates::kSelected && central.state != 1) return;
    if (central.occupancy < 0) return;
    const auto ui = static_cast<std::size_t>(i);
    const int z = box.element[ui];
    std::array<int, kNumBondStrengthRules> usedRules{};
    std::size_t numUsed = 0;
    for (int k = 0; k < kNumBondStrengthRules; ++k)
      if (rules[static_cast<std::size_t>(k)].InUse() && rules[static_cast<std::size_t>(k)].centralElement == z - 1)
        usedRules[numUsed++] = k;
    if (numUsed == 0) return;
    const std::span<const int> used(usedRules.data(), numUsed);
    const D3& p = box.position[ui];
    if (!box.block && (p[0] < reach || box.width - p[0] < reach || box.heightY / 2 - std::fabs(p[1]) < reach))
      return;
    std::vector<TRuleSum> sums(used.size());
    for (TRuleSum& sum : sums) sum.bonds.reserve(kMaxBondStrengthBonds);
    bool dropped = false;
    auto addBond = [&](TRuleSum& sum, const BondStrengthRec& rule, double d2, const D3& delta, std::int32_t j,
                       bool inside) {
      if (sum.bonds.size() >= static_cast<std::size_t>(kMaxBondStrengthBonds)) {
        dropped = true;
        return;
      }
      TValenceBond bond;
      bond.length = static_cast<float>(std::sqrt(d2));
      bond.valence = std::exp((rule.r0 - bond.length) / rule.bParameter);
      bond.inPlaneLength = static_cast<float>(inPlane(delta));
      bond.neighbour = j;
      bond.inside = inside;
      sum.sum += bond.valence;
      sum.bonds.push_back(bond);
    };
    // Image ranges of the block along each edge: only where the central atom lies within the
    // reach of a face.
    int lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    if (box.block)
      for (std::size_t a = 0; a < 3; ++a) {
        lo[a] = box.fraction[ui][a] * box.height[a] < reach ? -1 : 0;
        hi[a] = (1 - box.fraction[ui][a]) * box.height[a] < reach ? 1 : 0;
      }
    // The atoms near the central atom or near one of its periodic images, in screen-atom order,
    // which decides the bonds kept when a rule reaches 12.
    neighbours.clear();
    if (box.block) {
      for (int iz = lo[2]; iz <= hi[2]; ++iz)
        for (int iy = lo[1]; iy <= hi[1]; ++iy)
          for (int ix = lo[0]; ix <= hi[0]; ++ix) {
            D3 c;
            for (std::size_t k = 0; k < 3; ++k) c[k] = p[k] - ix * box.edge[0][k] - iy * box.edge[1][k] - iz * box.edge[2][k];
            grid.Near(c, reach + kQuerySlack, neighbours);
          }
    } else {
      for (const double shift : {0.0, box.depth, -box.depth}) grid.Near({p[0], p[1], p[2] + shift}, reach + kQuerySlack, neighbours);
    }
    std::sort(neighbours.begin(), neighbours.end());
    neighbours.erase(std::unique(neighbours.begin(), neighbours.end()), neighbours.end());
    for (const std::int32_t j : neighbours) {
      if (j == i) continue;
      const auto uj = static_cast<std::size_t>(j);
      if (!(atoms[uj].occupancy > 0)) continue;
      const int zj = box.element[uj];
      for (std::size_t u = 0; u < used.size(); ++u) {
        const BondStrengthRec& rule = rules[static_cast<std::size_t>(used[u])];
        if (rule.neighbourElement != zj - 1) continue;
        const double lo2 = static_cast<double>(rule.minLength) * rule.minLength;
        const double hi2 = static_cast<double>(rule.maxLength) * rule.maxLength;
        const D3& q = box.position[uj];
        if (box.block) {
          const D3& f = box.fraction[uj];
          for (int iz = lo[2]; iz <= hi[2]; ++iz)
            for (int iy = lo[1]; iy <= hi[1]; ++iy)
              for (int ix = lo[0]; ix <= hi[0]; ++ix) {
                const int idx[3] = {ix, iy, iz};
                bool skip = false, inside = true;
                for (std::size_t a = 0; a < 3; ++a) {
                  const double far = std::fabs(f[a] - 1) * box.height[a], near = std::fabs(f[a]) * box.height[a];
                  if (idx[a] != 0 && far < kOnFace) skip = true;
                  if (idx[a] == 1 && near < kOnFace) skip = true;
                  const double g = (f[a] + idx[a]) * box.height[a];
                  if (g < -kInsideBox || g > box.height[a] + kInsideBox) inside = false;
                }
                if (skip) continue;
                D3 delta;
                for (std::size_t c = 0; c < 3; ++c)
                  delta[c] = q[c] + ix * box.edge[0][c] + iy * box.edge[1][c] + iz * box.edge[2][c] - p[c];
                const double d2 = Dot(delta, delta);
                if (d2 >= lo2 && d2 <= hi2) addBond(sums[u], rule, d2, delta, j, inside);
              }
        } else {
          D3 delta{q[0] - p[0], q[1] - p[1], q[2] - p[2]};
          auto imageZ = [&](D3 d) {
            d[2] = d[2] >= 0 ? d[2] - box.depth : d[2] + box.depth;
            return d;
          };
          const double d2 = Dot(delta, delta);
          if (d2 < lo2 || d2 > hi2) {
            if (std::fabs(delta[2]) > 0.001 && box.depth - std::fabs(delta[2]) < reach) {
              const D3 image = imageZ(delta);
              const double i2 = Dot(image, image);
              if (i2 >= lo2 && i2 <= hi2) addBond(sums[u], rule, i2, image, j, false);
            }
          } else {
            addBond(sums[u], rule, d2, delta, j, true);
            const double qz = std::fabs(q[2]);
            if (qz > 0.001 && qz < box.depth - 0.001) {
              const D3 image = imageZ(delta);
              const double i2 = Dot(image, image);
              if (i2 >= lo2 && i2 <= hi2) addBond(sums[u], rule, i2, image, j, false);
            }
          }
        }
      }
    }
    if (dropped) ++overfull;
    TCentralAtomValence result;
    result.atom = i;
    bool marked = false;
    for (std::size_t u = 0; u < used.size(); ++u) {
      TRuleSum& sum = sums[u];
      if (sum.bonds.empty()) continue;
      const BondStrengthRec& rule = rules[static_cast<std::size_t>(used[u])];
      sum.rule = used[u];
      const float lowest = rule.expectedSum - rule.tolerance, highest = rule.expectedSum + rule.tolerance;
      sum.marked = highest != lowest && (sum.sum < lowest || sum.sum > highest);
      sum.writeSum = !rule.onlyDeviations || highest == lowest || sum.marked;
      marked = marked || sum.marked;
      result.rules.push_back(std::move(sum));
    }
    result.marked = marked;
    if (!result.rules.empty()) found.push_back(std::move(result));
  };
  // Blocks of central atoms on all cores, joined in screen-atom order.
  constexpr long kBlock = 1024;
  const auto blocks = static_cast<std::size_t>(numeric::BlockCount(count, kBlock));
  std::vector<std::vector<TCentralAtomValence>> perBlock(blocks);
  std::vector<int> overfullPerBlock(blocks, 0);
  numeric::ForEachBlock(count, kBlock, [&](long block, long first, long last) {
    std::vector<std::int32_t> neighbours;
    for (long i = first; i < last; ++i)
      evaluate(static_cast<std::int32_t>(i), neighbours, perBlock[static_cast<std::size_t>(block)],
               overfullPerBlock[static_cast<std::size_t>(block)]);
  });
  int overfull = 0;
  for (std::size_t b = 0; b < blocks; ++b) {
    overfull += overfullPerBlock[b];
    for (TCentralAtomValence& r : perBlock[b]) {
      if (r.marked && candidates == TBondStrengthCandidates::kAll) atoms[static_cast<std::size_t>(r.atom)].state = 2;
      results.push_back(std::move(r));
    }
  }
  state.bondStrengthsVisible = !results.empty();
  if (overfull > 0)
    state.Report("Bond strengths: " + std::to_string(overfull) +
                 " atoms have more than 12 bonds of one rule; only the first 12 are counted");
  return results;
}

}  // namespace qrvs::builder
