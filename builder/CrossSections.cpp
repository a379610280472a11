#include "builder/CrossSections.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <stop_token>
#include <vector>

#include "builder/CellGeometry.h"
#include "builder/CrystalView.h"
#include "builder/Layers.h"
#include "builder/OrientationRelation.h"
#include "builder/SectionGrid.h"
#include "builder/ScreenAtoms.h"
#include "builder/ShortestGVector.h"
#include "builder/TBuilderState.h"
#include "builder/ViewBoxes.h"
#include "builder/ZoneAxes.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/Rounding.h"

namespace qrvs::builder {

namespace {

// About this many candidate positions a block of cells.
constexpr long kCandidatesPerBlock = 4096;

struct TPlaced {
  float x = 0, y = 0, z = 0;
  std::int32_t atom = 0;
};

// Lattice to view frame: rows 0..2 of the first three columns, and the offset added.
struct TPlacement {
  float m[3][3] = {};
  float offset[3] = {};
};

TPlacement PlacementOf(const TMatrix& m, float ox, float oy, float oz) {
  TPlacement p;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) p.m[i][j] = m.m[i][j];
  p.offset[0] = ox, p.offset[1] = oy, p.offset[2] = oz;
  return p;
}

// Every unit-cell atom of every cell of the range placed and offered to keep(x, y, z), which may
// snap the coordinates and answers whether the atom stays. Blocks of cells run on all cores and
// are joined in loop order. False, out untouched, once `limit` atoms are kept.
template <class Keep>
bool PlaceCells(const Xtal& crystal, const TPlacement& place, const TCellRange& range, const Keep& keep, std::size_t limit,
                std::vector<TPlaced>& out) {
  const long ni = range.high[0] - range.low[0] + 1, nj = range.high[1] - range.low[1] + 1,
             nk = range.high[2] - range.low[2] + 1;
  const auto perCell = static_cast<long>(crystal.atoms.size());
  if (ni <= 0 || nj <= 0 || nk <= 0 || perCell == 0) return limit > 0;
  const long cells = ni * nj * nk;
  const long blockSize = std::max(1L, kCandidatesPerBlock / perCell);
  std::vector<std::vector<TPlaced>> parts(static_cast<std::size_t>(numeric::BlockCount(cells, blockSize)));
  std::atomic<std::size_t> kept{0};
  std::stop_source full;
  numeric::TParallelOptions options;
  options.stop = full.get_token();
  numeric::ForEachBlock(cells, blockSize, options, [&](long block, long first, long last) {
    std::vector<TPlaced>& part = parts[static_cast<std::size_t>(block)];
    for (long cell = first; cell < last; ++cell) {
      const float i = static_cast<float>(range.low[0] + cell / (nj * nk));
      const float j = static_cast<float>(range.low[1] + (cell / nk) % nj);
      const float k = static_cast<float>(range.low[2] + cell % nk);
      for (long n = 0; n < perCell; ++n) {
        const AtomRec& a = crystal.atoms[static_cast<std::size_t>(n)];
        const float p[3] = {i + a.x, j + a.y, k + a.z};
        float q[3];
        for (int r = 0; r < 3; ++r) q[r] = place.m[r][0] * p[0] + place.m[r][1] * p[1] + place.m[r][2] * p[2] + place.offset[r];
        if (keep(q[0], q[1], q[2])) part.push_back({q[0], q[1], q[2], static_cast<std::int32_t>(n)});
      }
    }
    if (kept.fetch_add(part.size()) + part.size() >= limit) full.request_stop();
  });
  if (kept.load() >= limit) return false;
  out.clear();
  out.reserve(kept.load());
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return true;
}

// Marks the B atoms within the duplicate distance of an A atom (true: keep).
std::vector<char> KeepAgainst(const std::vector<TPlaced>& a, const std::vector<TPlaced>& b) {
  std::vector<char> keep(b.size(), 1);
  if (a.empty() || b.empty()) return keep;
  std::array<float, 3> low{a[0].x, a[0].y, a[0].z}, high = low;
  for (const TPlaced& p : a) {
    low = {std::min(low[0], p.x), std::min(low[1], p.y), std::min(low[2], p.z)};
    high = {std::max(high[0], p.x), std::max(high[1], p.y), std::max(high[2], p.z)};
  }
  TSectionGrid grid(low, high, kDuplicateDistance, a.size());
  for (const TPlaced& p : a) grid.Add(p.x, p.y, p.z);
  const float limit = kDuplicateDistance - kDuplicateNoise;
  numeric::ForEachBlock(static_cast<long>(b.size()), kCandidatesPerBlock, [&](long, long first, long last) {
    for (long n = first; n < last; ++n) {
      const TPlaced& p = b[static_cast<std::size_t>(n)];
      if (grid.AnyCloser(p.x, p.y, p.z, limit * limit)) keep[static_cast<std::size_t>(n)] = 0;
    }
  });
  return keep;
}

// What a build leaves before it replaces the view's list.
struct TNewView {
  TXSection section;
  std::vector<ScreenAtomRec> atoms;
};

void AppendAtoms(const TBuilderState& state, TNewView& view, const Xtal& crystal, const std::vector<TPlaced>& placed,
                 float weight, const std::vector<char>* keep = nullptr) {
  for (std::size_t n = 0; n < placed.size(); ++n) {
    if (keep != nullptr && !(*keep)[n]) continue;
    const TPlaced& p = placed[n];
    view.atoms.push_back(
        SectionAtom(state, view.section, crystal, crystal.atoms[static_cast<std::size_t>(p.atom)], p.x, p.y, p.z, weight));
  }
}

// The new list becomes the view's: sorted, layered when asked.
void Install(TBuilderState& state, TNewView& view) {
  state.xSection = view.section;
  state.screenAtoms.swap(view.atoms);
  SortScreenAtoms(state, static_cast<std::int32_t>(state.screenAtoms.size()));
  if (state.view.resetLayers) CreateLayers(state);
}

std::size_t Capacity(const TBuilderState& state) {
  return 2 * static_cast<std::size_t>(std::max<std::int32_t>(state.maxAtoms, 0));
}

TSectionResult Full(const TBuilderState& state) {
  state.TooManyAtoms();
  return TSectionResult::kTooManyAtoms;
}

// The thinner slab's atoms weigh more.
std::pair<float, float> Weights(float cA, float cB) {
  if (cA >= cB) return {1.0f, cA / cB};
  return {cB / cA, 1.0f};
}

enum class TInterfaceKind { kPlane, kSegmented, kPenetrating };

bool InterfaceReady(const TBuilderState& state) {
  const TOrientation& o = state.orientation;
  if (!state.Slot(TCrystalId::A).xtal.defined || !state.Slot(TCrystalId::B).xtal.defined) {
    state.PutMessage("Crystals A and B must both be defined first");
    return false;
  }
  if (!o.orDefined || !o.zoneDefined || !o.ifDefined) {
    state.PutMessage("The orientation relation, the zone and the interface must be defined first");
    return false;
  }
  return true;
}

TSectionResult BuildInterface(TBuilderState& state, TInterfaceKind kind) {
  if (!InterfaceReady(state)) return TSectionResult::kNotBuilt;
  // The depths the boxes set are kept only when the view is replaced.
  const TViewState before = state.view;
  auto fail = [&](TSectionResult r) {
    const bool layers = state.view.resetLayers;
    state.view = before;
    state.view.resetLayers = layers;
    return r;
  };
  if (!SetInterfaceToB(state) || !SetInterfaceToA(state)) return fail(TSectionResult::kNotBuilt);
  const auto boxes = SetInterfaceAxes(state, kind != TInterfaceKind::kPlane);
  if (!boxes) return fail(TSectionResult::kNotBuilt);
  TMatrix toA, toB;
  if (!builder::InvertMatrix(boxes->boxToA, toA) || !builder::InvertMatrix(boxes->boxToB, toB))
    return fail(TSectionResult::kNotBuilt);

  const Xtal& a = state.Slot(TCrystalId::A).xtal;
  const Xtal& b = state.Slot(TCrystalId::B).xtal;
  const float w = state.interfaceSettings.width, h = state.interfaceSettings.height;
  const float cA = boxes->depthA, cB = boxes->depthB, t = state.view.proximityToUnity;
  const float topLow = state.interfaceSettings.lowerBoundTop, bottomHi = state.interfaceSettings.upperBoundBottom;
  // A value other than 0 (a damaged document) counts as A on top.
  const bool topIsA = state.view.topIsA != 0;
  const std::vector<TBoundarySegment>& segments = state.ifBoundary.segments;

  // The test of one grain: upper or lower, as deep as c.
  auto grain = [&](bool upper, float c) {
    return [=, &segments](float& x, float& y, float& z) {
      x = SnapToBound(x, w, t);
      z = SnapToBound(z, c, t);
      if (kind == TInterfaceKind::kPenetrating) {
        y = SnapToBound(SnapToBound(y, h / 2, t), -h / 2, t);
        return x >= 0 && x <= w && y >= -h / 2 && y <= h / 2 && z >= 0 && z < c;
      }
      y = SnapToBound(y, upper ? h / 2 : -h / 2, t);
      if (!(z >= 0 && z < c)) return false;
      if (kind == TInterfaceKind::kPlane) {
        if (!(x >= 0 && x <= w)) return false;
        return upper ? (y >= topLow && y <= h / 2) : (y >= -h / 2 && y <= -bottomHi);
      }
      if (!(x >= 0 && x < w)) return false;
      for (const TBoundarySegment& s : segments) {
        if (!(s.x0 <= x && x < s.x1)) continue;
        const float d = y - (s.slope * x + s.intercept);
        if (upper ? (d >= topLow && y <= h / 2) : (d <= -bottomHi && y >= -h / 2)) return true;
      }
      return false;
    };
  };

  const std::size_t cap = Capacity(state);
  std::vector<TPlaced> placedA, placedB;
  if (!PlaceCells(a, PlacementOf(toA, a.shift.x, a.shift.y, a.shift.z), boxes->rangeA, grain(topIsA, cA), cap, placedA))
    return fail(Full(state));
  const bool dropDuplicates = kind != TInterfaceKind::kPenetrating;
  const std::size_t limitB = dropDuplicates ? std::numeric_limits<std::size_t>::max() : cap - placedA.size();
  if (!PlaceCells(b, PlacementOf(toB, b.shift.x, b.shift.y, b.shift.z), boxes->rangeB, grain(!topIsA, cB), limitB,
                  placedB))
    return fail(Full(state));
  std::vector<char> keepB;
  std::size_t keptB = placedB.size();
  if (dropDuplicates) {
    keepB = KeepAgainst(placedA, placedB);
    keptB = static_cast<std::size_t>(std::count(keepB.begin(), keepB.end(), 1));
  }
  if (placedA.size() + keptB >= cap) return fail(Full(state));

  TNewView view;
  view.section = XSectionScale(w, h, state.geometry.xRes, state.geometry.yRes, state.view.magnification);
  view.atoms.reserve(placedA.size() + keptB);
  const auto [wA, wB] = Weights(cA, cB);
  AppendAtoms(state, view, a, placedA, wA);
  AppendAtoms(state, view, b, placedB, wB, dropDuplicates ? &keepB : nullptr);
  Install(state, view);
  state.view.currentView = 1;
  state.view.xtalView = kind == TInterfaceKind::kPenetrating ? 3 : 2;
  state.view.xSectionDrawn = true;
  return TSectionResult::kBuilt;
}

void CopyBondsOfAAndB(TBuilderState& state) {
  state.globalBondList.DeleteAllBonds();
  for (const TCrystalId id : {TCrystalId::A, TCrystalId::B})
    for (const TBondData& bond : state.Slot(id).xtal.bondList.Bonds()) state.globalBondList.AddBond(bond);
}

}  // namespace

float SnapToBound(float c, float bound, float tolerance) {
  const float q = c / bound;
  if (std::fabs(q) < tolerance) return 0.0f;
  if (std::fabs(q - 1.0f) < tolerance) return bound;
  return c;
}

ScreenAtomRec SectionAtom(const TBuilderState& state, const TXSection& section, const Xtal& crystal, const AtomRec& a,
                          float x, float y, float z, float weight) {
  const float p = 1.0f / section.angstromPerPixel;
  ScreenAtomRec s;
  s.sx = static_cast<std::int32_t>(numeric::near(p * x + static_cast<float>(section.leftColumn)));
  s.sy = static_cast<std::int32_t>(numeric::near(p * y + static_cast<float>(section.centreRow)));
  s.depth = static_cast<std::int32_t>(numeric::near(p * z));
  const int element = a.atomicNumber;
  s.radius = element >= 1 && element <= kNumRadii
                 ? static_cast<std::int32_t>(numeric::near(state.covRad[static_cast<std::size_t>(element - 1)] * 0.5f * p))
                 : 0;
  s.atomicNumber = a.atomicNumber;
  s.type = a.type;
  s.symbol = a.symbol;
  s.thermal = a.thermal;
  s.occupancy = weight * a.occupancy;
  s.rx = x, s.ry = y, s.rz = z;
  s.state = 0;
  s.crystal = &crystal;
  return s;
}

TSectionResult ViewXtalXSection(TBuilderState& state, const std::array<std::int16_t, 3>& zone) {
  TCrystalSlot& slot = state.CurrentSlot();
  Xtal& crystal = slot.xtal;
  if (!crystal.defined) return TSectionResult::kNotBuilt;
  // The current crystal's own matrices, whichever slot it is.
  if (!state.SetCellMatrices(state.current)) return TSectionResult::kNotBuilt;
  state.geometry.tMatrix = slot.T;
  state.geometry.sMatrix = slot.S;
  TVector u(zone[0], zone[1], zone[2], 0);
  if (crystal.reciprocalZone) u = CalculateRealZoneFromReciprocal(state, crystal, u);
  TVector g;
  TMatrix section;
  TVector e1, e2;
  if (!FindShortestGVector(crystal, u, g)) return TSectionResult::kNotBuilt;
  if (!SetXtalToXSection(slot.T, u, g, section, e1, e2)) {
    state.PutMessage("No cross-section can be cut along this zone");
    return TSectionResult::kNotBuilt;
  }
  const float l1 = LengthOfRealVector(e1, crystal), l2 = LengthOfRealVector(e2, crystal);
  const float w = state.view.fieldOfViewX, h = state.view.fieldOfViewY;
  const float start = w / 2 - l1 / 2;
  const float s = start - l1 * std::trunc(start / l1);

  const float depthBefore = state.view.fieldOfViewZ;
  const auto range = SetFieldOfViewAxes(state, u, section);
  if (!range) return TSectionResult::kNotBuilt;
  TMatrix inverse, toScreen;
  if (!builder::InvertMatrix(section, inverse)) {
    state.view.fieldOfViewZ = depthBefore;
    return TSectionResult::kNotBuilt;
  }
  builder::TransposeMatrix(inverse, toScreen);

  TNewView view;
  view.section = XSectionScale(w, h, state.geometry.xRes, state.geometry.yRes, state.view.magnification);
  if (state.view.drawRealLattice) {
    const float depth = state.view.fieldOfViewZ, t = state.view.proximityToUnity;
    auto keep = [=](float& x, float& y, float& z) {
      x = SnapToBound(x, w, t);
      y = SnapToBound(y, h / 2, t);
      z = SnapToBound(z, depth, t);
      return x >= 0 && x <= w && y >= -h / 2 && y <= h / 2 && z >= 0 && z <= depth;
    };
    std::vector<TPlaced> placed;
    if (!PlaceCells(crystal, PlacementOf(toScreen, s, -l2 / 2, 0), *range, keep, Capacity(state), placed)) {
      state.view.fieldOfViewZ = depthBefore;
      return Full(state);
    }
    AppendAtoms(state, view, crystal, placed, 1.0f);
    Install(state, view);
  }
  toScreen.m[0][3] = static_cast<float>(view.section.leftColumn);
  toScreen.m[1][3] = static_cast<float>(view.section.centreRow);
  state.geometry.xyzToScreen = toScreen;
  crystal.transform = toScreen;
  state.view.currentView = 2;
  state.view.xtalView = 2;
  state.view.viewZoneAxis = zone;
  if (state.orientation.ifDefined) ResetInterface(state);
  if (state.orientation.zoneDefined) {
    ResetZone(state);
    ResetORRelation(state);
  }
  return TSectionResult::kBuilt;
}

TSectionResult DrawIFCrossSection(TBuilderState& state) { return BuildInterface(state, TInterfaceKind::kPlane); }

TSectionResult DrawSegmentedCrossSection(TBuilderState& state) {
  return BuildInterface(state, TInterfaceKind::kSegmented);
}

TSectionResult DrawPenetratingLattices(TBuilderState& state) {
  return BuildInterface(state, TInterfaceKind::kPenetrating);
}

TSectionResult DrawXSection(TBuilderState& state, std::int32_t kind) {
  state.ifBoundary.kind = static_cast<std::int16_t>(kind);
  CopyBondsOfAAndB(state);
  state.view.resetLayers = true;
  const TSectionResult r = kind == 0 ? DrawIFCrossSection(state) : DrawSegmentedCrossSection(state);
  state.view.resetLayers = false;
  if (r == TSectionResult::kBuilt) state.view.coincidence = false;
  return r;
}

TSectionResult DrawCoincidenceLattice(TBuilderState& state) {
  CopyBondsOfAAndB(state);
  state.view.resetLayers = true;
  const TSectionResult r = DrawPenetratingLattices(state);
  state.view.resetLayers = false;
  if (r == TSectionResult::kBuilt) state.view.coincidence = true;
  return r;
}

TSectionResult RedrawInterfaceView(TBuilderState& state) {
  if (state.view.coincidence) return DrawPenetratingLattices(state);
  return state.ifBoundary.kind != 0 ? DrawSegmentedCrossSection(state) : DrawIFCrossSection(state);
}

}  // namespace qrvs::builder
