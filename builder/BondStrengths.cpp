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
  if (view.ShowsCrystal(TXtalViewKind::kUnitCellBlock)) {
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
  if (view.currentView == TViewKind::kInterface) {
    box.width = state.interfaceSettings.width;
    box.heightY = state.interfaceSettings.height;
    box.depth = view.interfaceC;
  } else if (view.ShowsCrystal(TXtalViewKind::kSection)) {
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

constexpr double kQuerySlack = 1e-3;  // [Å] beyond the reach, against rounding
constexpr double kSameSite2 = 1e-6;   // [Å²] two positions closer than 1 mÅ are one site

// The bonds of one rule around one central atom while they are gathered: each bond's vector to
// the neighbour, so that one neighbour site reached twice (an atom on the front face and its copy
// on the back face of a slab) counts once.
struct TGatheredSum {
  TRuleSum sum;
  std::vector<D3> deltas;
};

// The evaluation of one central atom at a time, on a box made once.
class TValenceEvaluator {
public:
  TValenceEvaluator(const TBuilderState& state, const TValenceBox& box, double reach,
                    TBondStrengthCandidates candidates, std::int32_t atom)
      : mRules(state.bondStrengthData),
        mAtoms(state.screenAtoms),
        mBox(box),
        mReach(reach),
        mCandidates(candidates),
        mAtom(atom),
        mGrid(box.position, reach + kQuerySlack) {
    const TMatrix& rot = state.geometry.displayRot;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 2; ++c) mViewAxes[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)] = rot.m[r][c];
  }

  // Appends the atom's results to `found` when it is a central atom with a bond; `overfull` counts
  // the atoms of which a rule had more bonds than it keeps.
  void Evaluate(std::int32_t i, std::vector<std::int32_t>& scratch, std::vector<TCentralAtomValence>& found,
                int& overfull) const {
    if (!IsCandidate(i)) return;
    const auto ui = static_cast<std::size_t>(i);
    std::array<int, kNumBondStrengthRules> usedRules{};
    const std::size_t numUsed = RulesFor(mBox.element[ui], usedRules);
    if (numUsed == 0 || !NeighbourhoodInside(i, scratch)) return;
    const std::span<const int> used(usedRules.data(), numUsed);
    std::vector<TGatheredSum> sums(used.size());
    bool dropped = false;
    Gather(i, scratch);
    for (const std::int32_t j : scratch) {
      const auto uj = static_cast<std::size_t>(j);
      if (j == i || !(mAtoms[uj].occupancy > 0)) continue;
      for (std::size_t u = 0; u < used.size(); ++u) {
        const BondStrengthRec& rule = mRules[static_cast<std::size_t>(used[u])];
        if (rule.neighbourElement != mBox.element[uj] - 1) continue;
        if (mBox.block)
          BlockBonds(ui, uj, rule, sums[u], dropped);
        else
          SectionBonds(ui, uj, rule, sums[u], dropped);
      }
    }
    if (dropped) ++overfull;
    TCentralAtomValence result = Summed(i, used, sums);
    if (!result.rules.empty()) found.push_back(std::move(result));
  }

private:
  bool IsCandidate(std::int32_t i) const {
    const ScreenAtomRec& a = mAtoms[static_cast<std::size_t>(i)];
    if (mCandidates == TBondStrengthCandidates::kOne && i != mAtom) return false;
    if (mCandidates == TBondStrengthCandidates::kSelected && a.state != 1) return false;
    return a.occupancy >= 0;
  }

  std::size_t RulesFor(int z, std::array<int, kNumBondStrengthRules>& used) const {
    std::size_t n = 0;
    for (int k = 0; k < kNumBondStrengthRules; ++k)
      if (mRules[static_cast<std::size_t>(k)].InUse() && mRules[static_cast<std::size_t>(k)].centralElement == z - 1)
        used[n++] = k;
    return n;
  }

  // A section's atom gets a sum only when every neighbour it can have is on screen: it lies at
  // least the reach from the side, top and bottom edges, and it is not the back-face copy of an
  // atom on the front face (both have one neighbourhood, which is summed once).
  bool NeighbourhoodInside(std::int32_t i, std::vector<std::int32_t>& scratch) const {
    if (mBox.block) return true;
    const D3& p = mBox.position[static_cast<std::size_t>(i)];
    if (p[0] < mReach || mBox.width - p[0] < mReach || mBox.heightY / 2 - std::fabs(p[1]) < mReach) return false;
    if (!(mBox.depth > 0)) return true;
    scratch.clear();
    mGrid.Near({p[0], p[1], p[2] - mBox.depth}, kQuerySlack, scratch);
    for (const std::int32_t j : scratch) {
      const D3& q = mBox.position[static_cast<std::size_t>(j)];
      const D3 d{q[0] - p[0], q[1] - p[1], q[2] + mBox.depth - p[2]};
      if (j != i && mBox.element[static_cast<std::size_t>(j)] == mBox.element[static_cast<std::size_t>(i)] &&
          Dot(d, d) < kSameSite2 && mAtoms[static_cast<std::size_t>(j)].occupancy >= 0)
        return false;
    }
    return true;
  }

  // Image ranges of the block along each edge: only where the central atom lies within the reach
  // of a face.
  void ImageRange(std::size_t ui, int lo[3], int hi[3]) const {
    for (std::size_t a = 0; a < 3; ++a) {
      lo[a] = mBox.block && mBox.fraction[ui][a] * mBox.height[a] < mReach ? -1 : 0;
      hi[a] = mBox.block && (1 - mBox.fraction[ui][a]) * mBox.height[a] < mReach ? 1 : 0;
    }
  }

  // The atoms near the central atom or near one of its periodic images, in screen-atom order,
  // which decides the bonds kept when a rule reaches its cap.
  void Gather(std::int32_t i, std::vector<std::int32_t>& neighbours) const {
    const auto ui = static_cast<std::size_t>(i);
    const D3& p = mBox.position[ui];
    const double r = mReach + kQuerySlack;
    neighbours.clear();
    if (mBox.block) {
      int lo[3], hi[3];
      ImageRange(ui, lo, hi);
      for (int iz = lo[2]; iz <= hi[2]; ++iz)
        for (int iy = lo[1]; iy <= hi[1]; ++iy)
          for (int ix = lo[0]; ix <= hi[0]; ++ix) {
            D3 c;
            for (std::size_t k = 0; k < 3; ++k)
              c[k] = p[k] - ix * mBox.edge[0][k] - iy * mBox.edge[1][k] - iz * mBox.edge[2][k];
            mGrid.Near(c, r, neighbours);
          }
    } else {
      for (const double shift : {0.0, mBox.depth, -mBox.depth}) mGrid.Near({p[0], p[1], p[2] + shift}, r, neighbours);
    }
    std::sort(neighbours.begin(), neighbours.end());
    neighbours.erase(std::unique(neighbours.begin(), neighbours.end()), neighbours.end());
  }

  double InPlane(const D3& d) const {
    if (!mBox.block) return std::sqrt(d[0] * d[0] + d[1] * d[1]);
    const double x = Dot(d, mViewAxes[0]), y = Dot(d, mViewAxes[1]);  // turned into the view frame
    return std::sqrt(x * x + y * y);
  }

  void AddBond(TGatheredSum& gathered, const BondStrengthRec& rule, const D3& delta, std::size_t j, bool inside,
               bool& dropped) const {
    const double d2 = Dot(delta, delta);
    const double lo2 = static_cast<double>(rule.minLength) * rule.minLength;
    const double hi2 = static_cast<double>(rule.maxLength) * rule.maxLength;
    if (d2 < lo2 || d2 > hi2 || d2 < kSameSite2) return;
    for (std::size_t b = 0; b < gathered.deltas.size(); ++b) {
      const D3& o = gathered.deltas[b];
      const D3 e{o[0] - delta[0], o[1] - delta[1], o[2] - delta[2]};
      if (Dot(e, e) >= kSameSite2) continue;
      // The same neighbour site again: the copy on screen is the one drawn.
      TValenceBond& bond = gathered.sum.bonds[b];
      if (inside && !bond.inside) bond.inside = true, bond.neighbour = static_cast<std::int32_t>(j);
      return;
    }
    if (gathered.sum.bonds.size() >= static_cast<std::size_t>(kMaxBondStrengthBonds)) {
      dropped = true;
      return;
    }
    TValenceBond bond;
    bond.length = static_cast<float>(std::sqrt(d2));
    bond.valence = std::exp((rule.r0 - bond.length) / rule.bParameter);
    bond.inPlaneLength = static_cast<float>(InPlane(delta));
    bond.neighbour = static_cast<std::int32_t>(j);
    bond.inside = inside;
    gathered.sum.sum += bond.valence;
    gathered.sum.bonds.push_back(bond);
    gathered.deltas.push_back(delta);
  }

  // The block is periodic along its three edges; a neighbour on a face is not reached again
  // through the image of the opposite face.
  void BlockBonds(std::size_t ui, std::size_t uj, const BondStrengthRec& rule, TGatheredSum& sum, bool& dropped) const {
    const D3& p = mBox.position[ui];
    const D3& q = mBox.position[uj];
    const D3& f = mBox.fraction[uj];
    int lo[3], hi[3];
    ImageRange(ui, lo, hi);
    for (int iz = lo[2]; iz <= hi[2]; ++iz)
      for (int iy = lo[1]; iy <= hi[1]; ++iy)
        for (int ix = lo[0]; ix <= hi[0]; ++ix) {
          const int idx[3] = {ix, iy, iz};
          bool skip = false, inside = true;
          for (std::size_t a = 0; a < 3; ++a) {
            const double far = std::fabs(f[a] - 1) * mBox.height[a], near = std::fabs(f[a]) * mBox.height[a];
            if ((idx[a] != 0 && far < kOnFace) || (idx[a] == 1 && near < kOnFace)) skip = true;
            const double g = (f[a] + idx[a]) * mBox.height[a];
            if (g < -kInsideBox || g > mBox.height[a] + kInsideBox) inside = false;
          }
          if (skip) continue;
          D3 delta;
          for (std::size_t c = 0; c < 3; ++c)
            delta[c] = q[c] + ix * mBox.edge[0][c] + iy * mBox.edge[1][c] + iz * mBox.edge[2][c] - p[c];
          AddBond(sum, rule, delta, uj, inside, dropped);
        }
  }

  // A section is periodic along the viewing direction only: the neighbour as drawn, then its
  // images one depth behind and in front.
  void SectionBonds(std::size_t ui, std::size_t uj, const BondStrengthRec& rule, TGatheredSum& sum,
                    bool& dropped) const {
    const D3& p = mBox.position[ui];
    const D3& q = mBox.position[uj];
    const D3 delta{q[0] - p[0], q[1] - p[1], q[2] - p[2]};
    AddBond(sum, rule, delta, uj, true, dropped);
    if (!(mBox.depth > 0)) return;
    for (const double shift : {-mBox.depth, mBox.depth})
      AddBond(sum, rule, {delta[0], delta[1], delta[2] + shift}, uj, false, dropped);
  }

  TCentralAtomValence Summed(std::int32_t i, std::span<const int> used, std::vector<TGatheredSum>& sums) const {
    TCentralAtomValence result;
    result.atom = i;
    for (std::size_t u = 0; u < used.size(); ++u) {
      TRuleSum& sum = sums[u].sum;
      if (sum.bonds.empty()) continue;
      const BondStrengthRec& rule = mRules[static_cast<std::size_t>(used[u])];
      sum.rule = used[u];
      const float lowest = rule.expectedSum - rule.tolerance, highest = rule.expectedSum + rule.tolerance;
      sum.marked = highest != lowest && (sum.sum < lowest || sum.sum > highest);
      sum.writeSum = !rule.onlyDeviations || highest == lowest || sum.marked;
      result.marked = result.marked || sum.marked;
      result.rules.push_back(std::move(sum));
    }
    return result;
  }

  const TBondStrengthRules& mRules;
  const std::vector<ScreenAtomRec>& mAtoms;
  const TValenceBox& mBox;
  double mReach;
  TBondStrengthCandidates mCandidates;
  std::int32_t mAtom;
  TPointGrid mGrid;
  std::array<D3, 2> mViewAxes{};  // the view's x and y axes in the block's Cartesian frame
};

}  // namespace

bool AnyRuleInUse(const TBondStrengthRules& rules) {
  return std::any_of(rules.begin(), rules.end(), [](const BondStrengthRec& r) { return r.InUse(); });
}

std::vector<TCentralAtomValence> EvaluateBondStrengths(TBuilderState& state, TBondStrengthCandidates candidates,
                                                       std::int32_t atom) {
  std::vector<TCentralAtomValence> results;
  state.bondStrengthsVisible = false;
  const TBondStrengthRules& rules = state.bondStrengthData;
  double reach = 0;
  for (const auto& r : rules) reach = std::max(reach, static_cast<double>(r.maxLength));
  if (!AnyRuleInUse(rules)) return results;
  TValenceBox box;
  if (!MakeBox(state, box)) return results;
  auto& atoms = state.screenAtoms;
  if (candidates == TBondStrengthCandidates::kAll)
    for (auto& a : atoms) a.state = 0;
  const TValenceEvaluator evaluator(state, box, reach, candidates, atom);
  // Blocks of central atoms on all cores, joined in screen-atom order.
  constexpr long kBlock = 1024;
  const auto count = static_cast<long>(atoms.size());
  const auto blocks = static_cast<std::size_t>(numeric::BlockCount(count, kBlock));
  std::vector<std::vector<TCentralAtomValence>> perBlock(blocks);
  std::vector<int> overfullPerBlock(blocks, 0);
  numeric::ForEachBlock(count, kBlock, [&](long block, long first, long last) {
    std::vector<std::int32_t> scratch;
    const auto b = static_cast<std::size_t>(block);
    for (long i = first; i < last; ++i)
      evaluator.Evaluate(static_cast<std::int32_t>(i), scratch, perBlock[b], overfullPerBlock[b]);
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
