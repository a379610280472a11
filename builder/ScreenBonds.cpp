#include "builder/ScreenBonds.h"

#include <algorithm>

#include "builder/PointGrid.h"
#include "builder/TBuilderState.h"

namespace qrvs::builder {

struct TScreenBonds::TGrid {
  TPointGrid grid;
  double reach;
};

namespace {

// The grid's cells are a little wider than the window so that float rounding never drops a pair.
constexpr double kGridSlack = 1e-3;  // [Å]

}  // namespace

TScreenBondRange ScreenBondRange(const TBuilderState& state, std::int32_t count) {
  const auto& layers = state.layers;
  if (layers.currentLayer < 0 || layers.currentLayer >= static_cast<std::int32_t>(layers.layers.size()))
    return {0, count, true};
  if (state.view.drawBondsOutOfLayer) return {0, count, false};
  const TLayer& layer = layers.layers[static_cast<std::size_t>(layers.currentLayer)];
  return {std::clamp(layer.firstAtom, 0, count), std::clamp(layer.lastAtom, 0, count), false};
}

TScreenBonds::TScreenBonds(const std::vector<ScreenAtomRec>& atoms, const std::vector<std::int16_t>& elements,
                           const TBondList& rules, TScreenBondRange range)
    : mAtoms(atoms), mElements(elements), mNamed(kNumRadii + 1, false), mRange(range) {
  float dmin = 10000, dmax = 0;
  for (std::size_t k = 0; k < rules.Bonds().size(); ++k) {
    const TBondKind& rule = rules.Bonds()[k];
    for (const int z : {int{rule.element1}, int{rule.element2}})
      if (z >= 1 && z <= kNumRadii) mNamed[static_cast<std::size_t>(z)] = true;
    if (!rule.draw) continue;
    mDrawn.push_back(rule);
    mDrawnIndex.push_back(static_cast<std::int32_t>(k));
    dmin = std::min(dmin, rule.minLength);
    dmax = std::max(dmax, rule.maxLength);
  }
  mLow2 = (0.98f * dmin) * (0.98f * dmin);
  mHigh2 = (1.02f * dmax) * (1.02f * dmax);
  if (mDrawn.empty() || !(dmax > 0)) return;
  std::vector<TPoint3> points(atoms.size());
  for (std::size_t i = 0; i < atoms.size(); ++i) points[i] = {atoms[i].rx, atoms[i].ry, atoms[i].rz};
  const double reach = 1.02 * static_cast<double>(dmax) + kGridSlack;
  mGrid = std::make_unique<TGrid>(TGrid{TPointGrid(points, reach), reach});
}

TScreenBonds::~TScreenBonds() = default;

bool TScreenBonds::NamesElement(int Z) const { return Z >= 1 && Z <= kNumRadii && mNamed[static_cast<std::size_t>(Z)]; }

bool TScreenBonds::Accept(std::int32_t i, std::int32_t j, TScreenBondPartner& partner) const {
  if (j == i || j < mRange.from || j >= mRange.to || (mRange.earlier && j >= i)) return false;
  const ScreenAtomRec& a = mAtoms[static_cast<std::size_t>(i)];
  const ScreenAtomRec& b = mAtoms[static_cast<std::size_t>(j)];
  if (!(b.occupancy > 0)) return false;
  const float dx = a.rx - b.rx, dy = a.ry - b.ry, dz = a.rz - b.rz;
  const float d2 = dx * dx + dy * dy + dz * dz;
  if (!(d2 >= mLow2 && d2 <= mHigh2)) return false;
  const int zi = mElements[static_cast<std::size_t>(i)], zj = mElements[static_cast<std::size_t>(j)];
  for (std::size_t k = 0; k < mDrawn.size(); ++k) {
    const TBondKind& rule = mDrawn[k];
    const bool pair = (rule.element1 == zi && rule.element2 == zj) || (rule.element1 == zj && rule.element2 == zi);
    if (!pair) continue;
    if (d2 >= 0.99f * (rule.minLength * rule.minLength) && d2 <= 1.01f * (rule.maxLength * rule.maxLength)) {
      partner = {j, mDrawnIndex[k], d2};
      return true;
    }
  }
  return false;
}

void TScreenBonds::Partners(std::int32_t i, std::vector<TScreenBondPartner>& out,
                            std::vector<std::int32_t>& scratch) const {
  out.clear();
  if (!mGrid || !NamesElement(mElements[static_cast<std::size_t>(i)])) return;
  const ScreenAtomRec& a = mAtoms[static_cast<std::size_t>(i)];
  scratch.clear();
  mGrid->grid.Near({a.rx, a.ry, a.rz}, mGrid->reach, scratch);
  TScreenBondPartner partner;
  for (const std::int32_t j : scratch)
    if (Accept(i, j, partner)) out.push_back(partner);
  // Each atom stands in one cell only, so the partners come once each; in index order they draw
  // as the scan would.
  std::sort(out.begin(), out.end(),
            [](const TScreenBondPartner& x, const TScreenBondPartner& y) { return x.atom < y.atom; });
}

}  // namespace qrvs::builder
