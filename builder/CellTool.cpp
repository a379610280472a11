#include "builder/CellTool.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <numbers>

#include "builder/CellGeometry.h"
#include "builder/CrossSections.h"
#include "builder/ScreenAtoms.h"
#include "builder/TBuilderState.h"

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
  std::snprintf(text, sizeof text, "Direction:\n%.1f,%.1f,%.1f\nDistance:\n%.2f\u00c5", double(d[0]), double(d[1]),
                double(d[2]), length);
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
