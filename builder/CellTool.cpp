#include "builder/CellTool.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <numbers>
#include <unordered_map>
#include <vector>

#include "builder/CellGeometry.h"
#include "builder/CrossSections.h"
#include "builder/ScreenAtoms.h"
#include "builder/TBuilderState.h"
#include "platform/NumberText.h"

namespace qrvs::builder {

namespace {

constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;

// Edges shorter than this are taken as no edge [Å]; positions are single precision.
constexpr double kNoLength = 1e-5;
// |sin γ| below this counts as corners on one line: the cell's atoms are found by dividing by
// sin² γ, which must stay well away from 0.
constexpr double kOnOneLine = 1e-4;

TViewPoint Difference(TViewPoint a, TViewPoint b) { return {a.x - b.x, a.y - b.y}; }

double Length(TViewPoint u) { return std::hypot(double(u.x), double(u.y)); }

// Positions of the same site in two places differ by float rounding only [Å].
constexpr double kSameSite = 0.02;
// Of the atoms whose shifted place lies on a column of their crystal, this many must find an
// atom of their element at their depth there: a true repeat misses only where atoms near an
// interface were removed, a shift that is none misses nearly everywhere.
constexpr double kRepeatShare = 0.9;

// The crystal a cell is picked in, with the depth its slab repeats by [Å]: the section's crystal,
// or in the interface the grain of the atom picked as the origin. Null when there is none to ask
// (a free point in an interface).
const Xtal* CellCrystal(const TBuilderState& state, const TToolPick& origin, float* depth) {
  const bool interface = state.view.currentView == TViewKind::kInterface;
  const Xtal* crystal = nullptr;
  for (const ScreenAtomRec& a : state.screenAtoms)
    if (a.crystal != nullptr && std::fabs(a.rx - origin.x) < kSameSite && std::fabs(a.ry - origin.y) < kSameSite &&
        std::fabs(a.rz - origin.z) < kSameSite) {
      crystal = a.crystal;
      break;
    }
  // A free point in a section: the section's one crystal.
  if (crystal == nullptr && !interface)
    for (const ScreenAtomRec& a : state.screenAtoms)
      if ((crystal = a.crystal) != nullptr) break;
  if (!interface)
    *depth = state.view.fieldOfViewZ;
  else
    *depth = crystal == &state.Slot(TCrystalId::B).xtal ? state.view.interfaceCB : state.view.interfaceCA;
  return crystal;
}

// Whether the crystal's atoms on the canvas, shifted by (dx, dy) in the view plane at their own
// depth, fall on atoms of their element, depths taken modulo the slab's depth: the section repeats
// by the shift, as a cell edge (which has no depth) must. Only atoms whose shifted place lies on a
// column of the crystal (an atom within kSameSite in the view plane) are asked, so the box's edges
// and an interface's other grain do not count against it; a shift that meets no column at all is
// none.
bool SectionRepeatsBy(const TBuilderState& state, const Xtal* crystal, double dx, double dy, double depth) {
  if (!(depth > 0)) return true;  // a slab of no depth has nothing to repeat
  // The crystal's atoms binned by view position, in bins a little wider than the tolerance.
  constexpr double kBin = 0.5;
  auto key = [](double x, double y) {
    return (static_cast<std::int64_t>(std::floor(x / kBin)) << 32) ^
           static_cast<std::int64_t>(static_cast<std::uint32_t>(static_cast<std::int32_t>(std::floor(y / kBin))));
  };
  std::unordered_map<std::int64_t, std::vector<std::size_t>> bins;
  const std::vector<ScreenAtomRec>& atoms = state.screenAtoms;
  for (std::size_t i = 0; i < atoms.size(); ++i)
    if (atoms[i].crystal == crystal && std::isfinite(atoms[i].rx) && std::isfinite(atoms[i].ry))
      bins[key(atoms[i].rx, atoms[i].ry)].push_back(i);
  std::size_t asked = 0, found = 0;
  for (const ScreenAtomRec& a : atoms) {
    if (a.crystal != crystal) continue;
    const double x = a.rx + dx, y = a.ry + dy;
    bool column = false, match = false;
    for (const double bx : {x - kSameSite, x + kSameSite})
      for (const double by : {y - kSameSite, y + kSameSite}) {
        const auto bin = bins.find(key(bx, by));
        if (bin == bins.end()) continue;
        for (const std::size_t j : bin->second) {
          const ScreenAtomRec& b = atoms[j];
          if (std::fabs(b.rx - x) > kSameSite || std::fabs(b.ry - y) > kSameSite) continue;
          column = true;
          const double dz = double(b.rz) - a.rz;
          if (b.atomicNumber == a.atomicNumber && std::fabs(dz - depth * std::nearbyint(dz / depth)) < kSameSite)
            match = true;
        }
      }
    if (!column) continue;
    ++asked;
    if (match) ++found;
  }
  return asked > 0 && static_cast<double>(found) >= kRepeatShare * static_cast<double>(asked);
}

// Refuses the edge from the origin to the pick when the crystal does not repeat along it; true
// when it was refused (and said why, with how far apart in depth the atoms it joins lie).
bool RefuseEdgeOfNoRepeat(TBuilderState& state, const TToolPick& origin, const TToolPick& end) {
  float depth = 0;
  const Xtal* crystal = CellCrystal(state, origin, &depth);
  if (crystal == nullptr || SectionRepeatsBy(state, crystal, double(end.x) - origin.x, double(end.y) - origin.y, depth))
    return false;
  // An alert shows 255 bytes: the whole reason must fit in them.
  char text[256];
  const double dz = double(end.z) - origin.z;
  platform::FormatInto(
      text, sizeof text,
      "The edge is no repeat of the crystal: the atoms it joins lie %.3f \u00c5 apart in depth (the view "
      "repeats every %.3f \u00c5). Pick an atom of a column at the same depth",
      std::fabs(dz - depth * std::nearbyint(dz / depth)), double(depth));
  state.PutMessage(text);
  return true;
}

}  // namespace

float CellGamma(TViewPoint u, TViewPoint w) {
  const double lu = Length(u), lw = Length(w);
  if (!(lu > 0) || !(lw > 0)) return 90;
  const double cosine = std::clamp((double(u.x) * w.x + double(u.y) * w.y) / (lu * lw), -1.0, 1.0);
  return static_cast<float>(std::acos(cosine) * kDegreesPerRadian);
}

TCellStepResult CellClick(TBuilderState& state, const TToolPick& pick) {
  TCellToolState& tool = state.cellTool;
  UCellRec& cell = state.uCell;
  const TViewPoint at{pick.x, pick.y};
  TCellStepResult result;
  switch (tool.whatDefined) {
    case 0:
      tool.origin = at;
      tool.originPt = pick.canvas;
      state.measure.lastMouseClick = pick.canvas;
      tool.firstPick = pick;
      tool.whatDefined = 1;
      result.step = TCellStep::kOrigin;
      return result;
    case 1:
      if (Length(Difference(at, tool.origin)) < kNoLength) {
        state.PutMessage(kTwoPointsCoincide);
        return result;
      }
      if (RefuseEdgeOfNoRepeat(state, tool.firstPick, pick)) return result;
      tool.aEnd = at;
      tool.aEndPt = pick.canvas;
      tool.secondPick = pick;
      tool.whatDefined = 2;
      result.step = TCellStep::kAEdge;
      return result;
    default:
      break;
  }
  const TViewPoint u = Difference(tool.aEnd, tool.origin), w = Difference(at, tool.origin);
  const double lu = Length(u), lw = Length(w);
  if (lw < kNoLength) {
    state.PutMessage(kTwoPointsCoincide);
    return result;
  }
  if (std::fabs(double(u.x) * w.y - double(u.y) * w.x) < kOnOneLine * lu * lw) {
    state.PutMessage(kCellOnOneLine);
    return result;
  }
  if (RefuseEdgeOfNoRepeat(state, tool.firstPick, pick)) return result;
  cell.origin = tool.origin;
  cell.aEnd = tool.aEnd;
  cell.bEnd = at;
  tool.bEndPt = pick.canvas;
  tool.secondPick = pick;
  state.view.ucellDefined = true;
  cell.aLength = static_cast<float>(lu);
  cell.bLength = static_cast<float>(lw);
  if (state.view.currentView == TViewKind::kInterface) {
    cell.cLength = state.view.interfaceC;
    result.depthsDiffer = std::fabs(state.view.interfaceCA - state.view.interfaceCB) > 0.1f;
  } else {
    cell.cLength = state.view.fieldOfViewZ;
  }
  cell.alpha = 90;
  cell.beta = 90;
  cell.gamma = CellGamma(u, w);
  SetUCellAtoms(state);
  tool.whatDefined = 0;
  result.step = TCellStep::kComplete;
  return result;
}

void EndPickedCell(TBuilderState& state) {
  state.view.ucellDefined = false;
  state.uCell.atoms.clear();
  state.uCell.numTypes = 0;
  state.cellTool.whatDefined = 0;
}

bool CellHoldsAtoms(TBuilderState& state) {
  if (!state.uCell.atoms.empty()) return true;
  state.PutMessage(kCellWithoutAtoms);
  return false;
}

std::optional<std::string> XtalDirectionText(const TBuilderState& state, float x, float y, float z) {
  if (state.view.currentView != TViewKind::kCrystal || state.view.xtalView != TXtalViewKind::kSection)
    return std::nullopt;
  // The section's matrix carries lattice components to the view frame; its inverse brings a
  // view-frame vector back.
  TMatrix toLattice;
  if (!InvertMatrix(state.Slot(state.current).xtal.transform, toLattice)) return std::nullopt;
  float d[3];
  for (int i = 0; i < 3; ++i) d[i] = toLattice.m[i][0] * x + toLattice.m[i][1] * y + toLattice.m[i][2] * z;
  const double length = std::sqrt(double(x) * x + double(y) * y + double(z) * z);
  char text[160];
  platform::FormatInto(text, sizeof text, "Direction:\n%.1f,%.1f,%.1f\nDistance:\n%.2f\u00c5", double(d[0]),
                       double(d[1]), double(d[2]), length);
  return std::string(text);
}

TBoundarySegment CreateSegment(TViewPoint p1, TViewPoint p2) {
  TBoundarySegment s;
  s.x0 = p1.x;
  s.y0 = p1.y;
  s.y1 = p2.y;
  s.x1 = p2.x == p1.x ? p2.x + 0.1f : p2.x;
  s.slope = (s.y1 - s.y0) / (s.x1 - s.x0);
  s.intercept = -(s.slope * s.x0 - s.y0);
  return s;
}

TBoundaryStep BoundaryClick(TBuilderState& state, const TToolPick& pick) {
  TCellToolState& tool = state.cellTool;
  const TViewPoint at{pick.x, pick.y};
  const bool reachesRight = pick.x >= state.interfaceSettings.width;
  TBoundaryStep step = TBoundaryStep::kAdded;
  if (tool.inputStep == 0) {
    tool.segments.clear();
    if (pick.x > 0) {
      state.PutMessage(kFirstPointLeft);
      return TBoundaryStep::kRefused;
    }
    try {
      // Room for the whole boundary now, so that no segment can fail to be stored later.
      tool.segments.reserve(kMaxBoundarySegments);
    } catch (const std::bad_alloc&) {
      state.PutMessage("There is not enough memory for a boundary");
      return TBoundaryStep::kRefused;
    }
    tool.lastPos = at;
    tool.inputStep = 1;
    state.measure.lastMouseClick = pick.canvas;
    tool.lastPt = pick.canvas;
    step = TBoundaryStep::kStarted;
  } else {
    if (pick.canvas.h < tool.lastPt.h) {
      state.PutMessage(kCannotBacktrack);
      return TBoundaryStep::kRefused;
    }
    // The last segment the record has room for must end the boundary.
    if (tool.segments.size() + 1 >= kMaxBoundarySegments && !reachesRight) {
      state.PutMessage(kTooManySegments);
      return TBoundaryStep::kRefused;
    }
    state.measure.lastMouseClick = pick.canvas;
    tool.segments.push_back(CreateSegment(tool.lastPos, at));
    tool.lastPt = pick.canvas;
    tool.lastPos = at;
  }
  if (!reachesRight) return step;
  tool.inputStep = 0;
  return TBoundaryStep::kComplete;
}

bool BuildDrawnBoundary(TBuilderState& state) {
  TCellToolState& tool = state.cellTool;
  TInterfaceBoundary previous = state.ifBoundary;
  state.ifBoundary.kind = 1;
  state.ifBoundary.segments = tool.segments;
  state.view.resetLayers = true;
  const bool built = DrawSegmentedCrossSection(state) == TSectionResult::kBuilt;
  state.view.resetLayers = false;
  if (built)
    state.view.coincidence = false;
  else
    state.ifBoundary = std::move(previous);
  return built;
}

TGrain GrainAt(const TBuilderState& state, float y) {
  const bool upper = y >= 0;
  return upper == state.view.topIsA ? TGrain::kA : TGrain::kB;
}

double GrainTurn(platform::Point p0, platform::Point q) {
  const double l0 = std::hypot(double(p0.h), double(p0.v)), lq = std::hypot(double(q.h), double(q.v));
  if (!(l0 > 0) || !(lq > 0)) return 0;
  const double cross = double(p0.h) * q.v - double(p0.v) * q.h;
  const double turn = std::fabs(std::asin(std::clamp(cross / (lq * l0), -1.0, 1.0))) * kDegreesPerRadian;
  return cross > 0 ? -turn : turn;
}

void TurnGrain(TBuilderState& state, TGrain grain, double turn) {
  if (grain == TGrain::kNone) return;
  float& angle = grain == TGrain::kA ? state.interfaceSettings.rotationA : state.interfaceSettings.rotationB;
  double a = double(angle) + turn;
  a -= 360.0 * std::trunc(a / 360.0);
  angle = static_cast<float>(a);
}

}  // namespace qrvs::builder
