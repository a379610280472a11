#include "builder/CrossSections.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <stop_token>
#include <vector>

#include "builder/CellGeometry.h"
#include "builder/CrystalView.h"
#include "builder/DepthPlaces.h"
#include "builder/Layers.h"
#include "builder/OrientationEntry.h"
#include "builder/OrientationRelation.h"
#include "builder/SectionGrid.h"
#include "builder/ScreenAtoms.h"
#include "crystal/ZoneVectors.h"
#include "builder/TBuilderState.h"
#include "builder/ViewBoxes.h"
#include "builder/ZoneAxes.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/Rounding.h"

namespace qrvs::builder {

namespace {

// About this many candidate positions a block of cell columns.
constexpr long kCandidatesPerBlock = 4096;
constexpr long kAtomsPerBlock = 16384;

struct TPlaced {
  float x = 0, y = 0, z = 0;
  std::int32_t atom = 0;
};

}  // namespace

// The builders' working memory, kept by the state between builds: a view rebuilt at the same
// size (a grain rotation step) then reuses pages it has already touched.
struct TSectionScratch {
  std::vector<std::vector<TPlaced>> parts;  // the atoms kept by each block of cells
  std::vector<TPlaced> placedA, placedB, kept;
  std::vector<std::size_t> offsets;
  std::vector<char> keep;
  std::vector<std::uint32_t> places;
  TPackedSectionGrid grid;
};

namespace {

numeric::TKeptObject<TSectionScratch>::TUse Scratch(TBuilderState& state) { return state.sectionScratch.Use(); }

// The parts laid end to end in out, copied on all cores; offsets is left with where each begins.
void JoinParts(const std::vector<std::vector<TPlaced>>& parts, std::vector<std::size_t>& offsets,
               std::vector<TPlaced>& out) {
  offsets.resize(parts.size());
  std::size_t n = 0;
  for (std::size_t k = 0; k < parts.size(); ++k) offsets[k] = n, n += parts[k].size();
  out.resize(n);
  numeric::ForEachBlock(static_cast<long>(parts.size()), 16, [&](long, long first, long last) {
    for (long k = first; k < last; ++k) {
      const std::vector<TPlaced>& part = parts[static_cast<std::size_t>(k)];
      std::copy(part.begin(), part.end(), out.begin() + static_cast<std::ptrdiff_t>(offsets[static_cast<std::size_t>(k)]));
    }
  });
}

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

// Where a builder keeps atoms, coordinate by coordinate (infinite for no bound), and the bound each
// coordinate snaps against: cells that cannot hold an atom within these bounds are skipped.
struct TKeptBox {
  double low[3], high[3], snap[3];
};
constexpr double kNoBound = std::numeric_limits<double>::infinity();

// The cells of one column (i, j) that may hold a kept atom: k from first to last. Conservative:
// the bounds are widened by the snapping tolerance and the rounding of single precision, and a
// cell more is taken at each end.
struct TColumn {
  long first = 0, last = -1;
};
TColumn ColumnCells(const TPlacement& place, const TKeptBox& box, double tolerance, const double offLow[3],
                    const double offHigh[3], long i, long j, long kLow, long kHigh) {
  double first = static_cast<double>(kLow), last = static_cast<double>(kHigh);
  for (int r = 0; r < 3; ++r) {
    if (!std::isfinite(box.low[r]) || !std::isfinite(box.high[r])) continue;
    const double margin = tolerance * std::fabs(box.snap[r]) + 1e-4 * (std::fabs(box.low[r]) + std::fabs(box.high[r])) + 0.01;
    const double base = static_cast<double>(place.m[r][0]) * static_cast<double>(i) +
                        static_cast<double>(place.m[r][1]) * static_cast<double>(j);
    const double lowNeed = box.low[r] - margin - base - offHigh[r];
    const double highNeed = box.high[r] + margin - base - offLow[r];
    const double a = place.m[r][2];
    if (std::fabs(a) < 1e-12) {
      if (lowNeed > 0 || highNeed < 0) return {};
      continue;
    }
    double k1 = lowNeed / a, k2 = highNeed / a;
    if (a < 0) std::swap(k1, k2);
    first = std::max(first, std::floor(k1) - 1);
    last = std::min(last, std::ceil(k2) + 1);
  }
  if (first > last) return {};
  return {static_cast<long>(first), static_cast<long>(last)};
}

// Every unit-cell atom of every cell of the range placed and offered to keep(x, y, z), which may
// snap the coordinates and answers whether the atom stays; cells that cannot hold an atom inside
// `box` are passed over. Columns of cells run in blocks on all cores and are joined in loop order
// (i, then j, then k, then the atoms). False, out emptied, once `limit` atoms are kept.
template <class Keep>
bool PlaceCells(const Xtal& crystal, const TPlacement& place, const TCellRange& range, const TKeptBox& box,
                double tolerance, const Keep& keep, std::size_t limit, TSectionScratch& scratch, std::vector<TPlaced>& out) {
  const long ni = range.high[0] - range.low[0] + 1, nj = range.high[1] - range.low[1] + 1,
             nk = range.high[2] - range.low[2] + 1;
  const auto perCell = static_cast<long>(crystal.atoms.size());
  out.clear();
  if (ni <= 0 || nj <= 0 || nk <= 0 || perCell == 0) return limit > 0;
  // The reach of the atoms within a cell, offsets included.
  double offLow[3], offHigh[3];
  for (int r = 0; r < 3; ++r) {
    offLow[r] = kNoBound, offHigh[r] = -kNoBound;
    for (const AtomRec& a : crystal.atoms) {
      const double v = static_cast<double>(place.m[r][0]) * a.x + static_cast<double>(place.m[r][1]) * a.y +
                       static_cast<double>(place.m[r][2]) * a.z + place.offset[r];
      offLow[r] = std::min(offLow[r], v), offHigh[r] = std::max(offHigh[r], v);
    }
  }
  const long columns = ni * nj;
  const long blockSize = std::max(1L, kCandidatesPerBlock / (perCell * std::min(nk, 8L)));
  std::vector<std::vector<TPlaced>>& parts = scratch.parts;
  parts.resize(static_cast<std::size_t>(numeric::BlockCount(columns, blockSize)));
  std::atomic<std::size_t> kept{0};
  std::stop_source full;
  numeric::TParallelOptions options;
  options.stop = full.get_token();
  numeric::ForEachBlock(columns, blockSize, options, [&](long block, long firstColumn, long lastColumn) {
    std::vector<TPlaced>& part = parts[static_cast<std::size_t>(block)];
    part.clear();
    for (long column = firstColumn; column < lastColumn; ++column) {
      const long ii = range.low[0] + column / nj, jj = range.low[1] + column % nj;
      const TColumn cells = ColumnCells(place, box, tolerance, offLow, offHigh, ii, jj, range.low[2], range.high[2]);
      const float i = static_cast<float>(ii), j = static_cast<float>(jj);
      for (long kk = cells.first; kk <= cells.last; ++kk) {
        const float k = static_cast<float>(kk);
        for (long n = 0; n < perCell; ++n) {
          const AtomRec& a = crystal.atoms[static_cast<std::size_t>(n)];
          const float p[3] = {i + a.x, j + a.y, k + a.z};
          float q[3];
          for (int r = 0; r < 3; ++r)
            q[r] = place.m[r][0] * p[0] + place.m[r][1] * p[1] + place.m[r][2] * p[2] + place.offset[r];
          if (keep(q[0], q[1], q[2])) part.push_back({q[0], q[1], q[2], static_cast<std::int32_t>(n)});
        }
      }
    }
    if (kept.fetch_add(part.size()) + part.size() >= limit) full.request_stop();
  });
  if (kept.load() >= limit) return false;
  JoinParts(parts, scratch.offsets, out);
  return true;
}

// Leaves in b only its atoms farther than the duplicate distance from every A atom, in their
// order.
void DropDuplicates(const std::vector<TPlaced>& a, std::vector<TPlaced>& b, TSectionScratch& scratch) {
  if (a.empty() || b.empty()) return;
  static_assert(sizeof(TPlaced) == 4 * sizeof(float));
  scratch.grid.Build(&a[0].x, 4, a.size(), kDuplicateDistance);
  const float limit = kDuplicateDistance - kDuplicateNoise;
  // Each block's atoms kept, then moved together in their order.
  std::vector<char>& keep = scratch.keep;
  keep.resize(b.size());
  const long blocks = numeric::BlockCount(static_cast<long>(b.size()), kAtomsPerBlock);
  std::vector<std::size_t> kept(static_cast<std::size_t>(blocks) + 1, 0);
  numeric::ForEachBlock(static_cast<long>(b.size()), kAtomsPerBlock, [&](long block, long first, long last) {
    std::size_t count = 0;
    for (long n = first; n < last; ++n) {
      const TPlaced& p = b[static_cast<std::size_t>(n)];
      const bool stays = !scratch.grid.AnyCloser(p.x, p.y, p.z, limit * limit);
      keep[static_cast<std::size_t>(n)] = stays;
      count += stays;
    }
    kept[static_cast<std::size_t>(block) + 1] = count;
  });
  for (std::size_t k = 1; k < kept.size(); ++k) kept[k] += kept[k - 1];
  if (kept.back() == b.size()) return;
  std::vector<TPlaced>& out = scratch.kept;
  out.resize(kept.back());
  numeric::ForEachBlock(static_cast<long>(b.size()), kAtomsPerBlock, [&](long block, long first, long last) {
    std::size_t to = kept[static_cast<std::size_t>(block)];
    for (long n = first; n < last; ++n)
      if (keep[static_cast<std::size_t>(n)]) out[to++] = b[static_cast<std::size_t>(n)];
  });
  b.swap(out);
}

// One crystal's placed atoms and the weight of their occupancy.
struct TPlacedSet {
  const Xtal* crystal = nullptr;
  const std::vector<TPlaced>* placed = nullptr;
  float weight = 1;
};

// Lists shorter than this are moved on the calling thread.
constexpr std::size_t kSerialMoving = 1 << 16;

// The screen atoms of the sets, sorted by pixel depth (equal depths in the order placed), made in
// the state's spare list, which then becomes the view's; the old list becomes the spare. The
// records are written straight into their sorted places, on all cores.
void InstallAtoms(TBuilderState& state, const TXSection& section, const std::vector<TPlacedSet>& sets) {
  const float p = 1.0f / section.angstromPerPixel;
  // The atoms of all sets by one running index.
  std::vector<std::pair<const TPlacedSet*, std::size_t>> starts;
  std::size_t n = 0;
  for (const TPlacedSet& set : sets) {
    starts.emplace_back(&set, n);
    n += set.placed->size();
  }
  auto atom = [&](std::size_t k) -> std::pair<const TPlacedSet*, const TPlaced*> {
    std::size_t s = starts.size() - 1;
    while (starts[s].second > k) --s;
    return {starts[s].first, &(*starts[s].first->placed)[k - starts[s].second]};
  };
  const auto scratch = Scratch(state);
  std::vector<std::uint32_t>& places = scratch->places;
  const bool counted = CountingPlaces(
      n, [&](std::size_t k) { return static_cast<std::int32_t>(numeric::near(p * atom(k).second->z)); }, places);
  if (!counted)
    for (std::size_t k = 0; k < n; ++k) places[k] = static_cast<std::uint32_t>(k);
  std::vector<ScreenAtomRec>& out = state.spareScreenAtoms;
  out.resize(n);
  numeric::ForEachBlock(static_cast<long>(n), kAtomsPerBlock, [&](long, long first, long last) {
    for (long k = first; k < last; ++k) {
      const auto [set, a] = atom(static_cast<std::size_t>(k));
      out[places[static_cast<std::size_t>(k)]] = SectionAtom(
          state, section, *set->crystal, set->crystal->atoms[static_cast<std::size_t>(a->atom)], a->x, a->y, a->z, set->weight);
    }
  });
  if (!counted) SortByDepth(out, state.spareScreenAtoms);
  state.xSection = section;
  state.screenAtoms.swap(out);
  state.ScreenAtomsChanged();
  if (state.view.resetLayers) CreateLayers(state);
  // The user's cell is a place in the view: it holds the atoms this view shows there, which a
  // save of the interface writes, not those of the view it was picked in.
  if (state.view.ucellDefined) SetUCellAtoms(state);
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
  if (!InvertMatrix(boxes->boxToA, toA) || !InvertMatrix(boxes->boxToB, toB)) return fail(TSectionResult::kNotBuilt);

  const Xtal& a = state.Slot(TCrystalId::A).xtal;
  const Xtal& b = state.Slot(TCrystalId::B).xtal;
  const float w = state.interfaceSettings.width, h = state.interfaceSettings.height;
  const float cA = boxes->depthA, cB = boxes->depthB, t = state.view.proximityToUnity;
  const float topLow = state.interfaceSettings.lowerBoundTop, bottomHi = state.interfaceSettings.upperBoundBottom;
  // A value other than 0 (a damaged document) counts as A on top.
  const bool topIsA = state.view.topIsA;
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

  // Where each grain can keep atoms: the band of the plane interface, the whole height for the
  // lattices, any height for segments (their boundary decides).
  auto keptBox = [&](bool upper, float c) {
    TKeptBox box{{0, -kNoBound, 0}, {w, kNoBound, c}, {w, h / 2, c}};
    if (kind == TInterfaceKind::kPenetrating) box.low[1] = -h / 2, box.high[1] = h / 2;
    if (kind == TInterfaceKind::kPlane) {
      box.low[1] = upper ? topLow : -h / 2;
      box.high[1] = upper ? h / 2 : -bottomHi;
    }
    return box;
  };
  const std::size_t cap = Capacity(state);
  const auto scratchUse = Scratch(state);
  TSectionScratch& scratch = *scratchUse;
  std::vector<TPlaced>& placedA = scratch.placedA;
  std::vector<TPlaced>& placedB = scratch.placedB;
  if (!PlaceCells(a, PlacementOf(toA, a.shift.x, a.shift.y, a.shift.z), boxes->rangeA, keptBox(topIsA, cA), t,
                  grain(topIsA, cA), cap, scratch, placedA))
    return fail(Full(state));
  const bool dropDuplicates = kind != TInterfaceKind::kPenetrating;
  const std::size_t limitB = dropDuplicates ? std::numeric_limits<std::size_t>::max() : cap - placedA.size();
  if (!PlaceCells(b, PlacementOf(toB, b.shift.x, b.shift.y, b.shift.z), boxes->rangeB, keptBox(!topIsA, cB), t,
                  grain(!topIsA, cB), limitB, scratch, placedB))
    return fail(Full(state));
  if (dropDuplicates) DropDuplicates(placedA, placedB, scratch);
  if (placedA.size() + placedB.size() >= cap) return fail(Full(state));

  const TXSection section = XSectionScale(w, h, state.geometry.xRes, state.geometry.yRes, state.view.magnification);
  const auto [wA, wB] = Weights(cA, cB);
  InstallAtoms(state, section, {{&a, &placedA, wA}, {&b, &placedB, wB}});
  state.view.currentView = TViewKind::kInterface;
  state.view.xtalView = kind == TInterfaceKind::kPenetrating ? TXtalViewKind::kLattices : TXtalViewKind::kSection;
  state.view.xSectionDrawn = true;
  return TSectionResult::kBuilt;
}

void CopyBondsOfAAndB(TBuilderState& state) {
  state.globalBondList.DeleteAllBonds();
  for (const TCrystalId id : {TCrystalId::A, TCrystalId::B})
    for (const TBondData& bond : state.Slot(id).xtal.bondList.Bonds()) state.globalBondList.AddBond(bond);
}

}  // namespace

void SortByDepth(std::vector<ScreenAtomRec>& atoms, std::vector<ScreenAtomRec>& scratch) {
  if (atoms.size() < 2) return;
  std::vector<std::uint32_t> places;
  if (!CountingPlaces(atoms.size(), [&](std::size_t k) { return atoms[k].depth; }, places)) {
    std::stable_sort(atoms.begin(), atoms.end(),
                     [](const ScreenAtomRec& a, const ScreenAtomRec& b) { return a.depth < b.depth; });
    return;
  }
  // The scratch list may be the atoms' own: then a list of its own is used.
  std::vector<ScreenAtomRec> own;
  std::vector<ScreenAtomRec>& sorted = &scratch == &atoms ? own : scratch;
  sorted.resize(atoms.size());
  // Moving the records costs more than the counting: they are moved on all cores sooner.
  const numeric::TParallelOptions threads = numeric::ThreadLimit(atoms.size() < kSerialMoving ? 1 : 0);
  numeric::ForEachBlock(static_cast<long>(atoms.size()), kAtomsPerBlock, threads, [&](long, long first, long last) {
    for (long k = first; k < last; ++k) sorted[places[static_cast<std::size_t>(k)]] = atoms[static_cast<std::size_t>(k)];
  });
  atoms.swap(sorted);
}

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
  if (!FindShortestGVector(ReciprocalCell(crystal), u, g)) return TSectionResult::kNotBuilt;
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
  if (!InvertMatrix(section, inverse)) {
    state.view.fieldOfViewZ = depthBefore;
    return TSectionResult::kNotBuilt;
  }
  TransposeMatrix(inverse, toScreen);

  const TXSection frame = XSectionScale(w, h, state.geometry.xRes, state.geometry.yRes, state.view.magnification);
  if (state.view.drawRealLattice) {
    const float depth = state.view.fieldOfViewZ, t = state.view.proximityToUnity;
    auto keep = [=](float& x, float& y, float& z) {
      x = SnapToBound(x, w, t);
      y = SnapToBound(y, h / 2, t);
      z = SnapToBound(z, depth, t);
      return x >= 0 && x <= w && y >= -h / 2 && y <= h / 2 && z >= 0 && z <= depth;
    };
    const auto scratchUse = Scratch(state);
    TSectionScratch& scratch = *scratchUse;
    std::vector<TPlaced>& placed = scratch.placedA;
    const TKeptBox box{{0, -h / 2, 0}, {w, h / 2, depth}, {w, h / 2, depth}};
    if (!PlaceCells(crystal, PlacementOf(toScreen, s, -l2 / 2, 0), *range, box, t, keep, Capacity(state), scratch,
                    placed)) {
      state.view.fieldOfViewZ = depthBefore;
      return Full(state);
    }
    InstallAtoms(state, frame, {{&crystal, &placed, 1.0f}});
  }
  toScreen.m[0][3] = static_cast<float>(frame.leftColumn);
  toScreen.m[1][3] = static_cast<float>(frame.centreRow);
  state.geometry.xyzToScreen = toScreen;
  crystal.transform = toScreen;
  state.view.currentView = TViewKind::kCrystal;
  state.view.xtalView = TXtalViewKind::kSection;
  state.view.viewZoneAxis = zone;
  ResetInterfaceAfterCrystalChange(state);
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

bool SetXSectionRotationMatrices(TBuilderState& state) {
  return InterfaceReady(state) && SetInterfaceToB(state) && SetInterfaceToA(state);
}

TSectionResult RedrawInterfaceView(TBuilderState& state) {
  if (state.view.coincidence) return DrawPenetratingLattices(state);
  return state.ifBoundary.kind != 0 ? DrawSegmentedCrossSection(state) : DrawIFCrossSection(state);
}

}  // namespace qrvs::builder
