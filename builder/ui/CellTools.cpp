// The cell, boundary and grain tools on the canvas: their picks with the cross, the lines they
// draw in the window and its offscreen picture, the info text, the warnings, and the grain
// rotation's drag. The steps and the maths are in builder/CellTool.

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "builder/CellTool.h"
#include "builder/CrossSections.h"
#include "builder/ScreenAtoms.h"
#include "builder/TBuilderState.h"
#include "builder/ui/BuilderWindows.h"
#include "builder/ui/CanvasTools.h"
#include "builder/ui/ScreenRedraw.h"
#include "builder/ui/SectionCommands.h"
#include "builder/ui/ValueDialogs.h"
#include "builder/ui/ViewWindow.h"
#include "builder/ui/ViewWindowPainter.h"
#include "platform/ui/Events.h"
#include "platform/ui/Port.h"
#include "platform/ui/SystemBeep.h"

namespace qrvs::builder {

namespace {

// Lines between canvas points (v upward) with the black pen, in the offscreen picture and then,
// by a copy of the rectangle they cover, in the window.
void DrawCanvasLines(TBuilderState& state, TViewWindow& canvas, const std::vector<platform::Point>& ends) {
  platform::TPort& world = canvas.OffscreenPort();
  world.PenNormal();
  world.ForeColor(platform::kBlack);
  TViewWindowPainter painter(world, state, state.CurrentXtal());
  std::int32_t left = ends.front().h, right = left, low = ends.front().v, high = low;
  for (std::size_t k = 0; k + 1 < ends.size(); k += 2) {
    painter.Line(ends[k].h, ends[k].v, ends[k + 1].h, ends[k + 1].v);
    for (const platform::Point& e : {ends[k], ends[k + 1]}) {
      left = std::min(left, e.h), right = std::max(right, e.h);
      low = std::min(low, e.v), high = std::max(high, e.v);
    }
  }
  const std::int32_t rows = state.geometry.yRes;
  canvas.CopyToWindow(platform::MakeRect(left, rows - high - 1, right + 1, rows - low));
}

void DrawCross(TBuilderState& state, TViewWindow& canvas, platform::Point c) {
  DrawCanvasLines(state, canvas, {{c.h - 2, c.v}, {c.h + 2, c.v}, {c.h, c.v + 2}, {c.h, c.v - 2}});
}

// The pick of a tool at the window point: the front-most atom under it, or (not atomsOnly) the
// free point, locked with Shift to the row or column of lastClick. A found pick is marked with a
// cross.
std::optional<TToolPick> Pick(TBuilderState& state, TViewWindow& canvas, platform::Point where, bool atomsOnly,
                              platform::Point lastClick) {
  TToolPick pick;
  if (atomsOnly) {
    const TAtomHit hit = HitScreenAtoms(state, where);
    if (hit.index < 0) return std::nullopt;
    const ScreenAtomRec& a = state.screenAtoms[static_cast<std::size_t>(hit.index)];
    pick.canvas = {a.sx, a.sy};
    pick.x = a.rx, pick.y = a.ry, pick.z = a.rz;
  } else {
    const TFreePoint free = FreePointAt(state, where, platform::ShiftKeyDown(), lastClick);
    pick.canvas = free.canvas;
    pick.x = free.x, pick.y = free.y;
  }
  DrawCross(state, canvas, pick.canvas);
  return pick;
}

// The reciprocal lattices of A and B over the interface view, when they are shown.
void DrawInterfaceRecipLattices(TBuilderState& state, TViewWindow& canvas) {
  if (!state.view.drawRecLattice) return;
  DrawRecipLattice(state, canvas, TCrystalId::A);
  DrawRecipLattice(state, canvas, TCrystalId::B);
  canvas.CopyToWindow();
}

void WriteEdgeDirection(const TBuilderState& state) {
  const TToolPick& a = state.cellTool.firstPick;
  const TToolPick& b = state.cellTool.secondPick;
  if (const auto text = XtalDirectionText(state, b.x - a.x, b.y - a.y, b.z - a.z)) state.Info(*text);
}

}  // namespace

void DefineCell(TBuilderState& state, TViewWindow& canvas, platform::Point p) {
  const bool atomsOnly = state.view.constrainToAtoms && !platform::OptionKeyDown();
  const auto pick = Pick(state, canvas, p, atomsOnly, state.measure.lastMouseClick);
  if (!pick) {
    platform::Beep();
    return;
  }
  const TCellStepResult result = CellClick(state, *pick);
  const TCellToolState& tool = state.cellTool;
  if (result.step == TCellStep::kAEdge) {
    DrawCanvasLines(state, canvas, {tool.originPt, tool.aEndPt});
    WriteEdgeDirection(state);
  } else if (result.step == TCellStep::kComplete) {
    DrawCanvasLines(state, canvas, {tool.originPt, tool.bEndPt});
    WriteEdgeDirection(state);
    const platform::Point far{tool.aEndPt.h + tool.bEndPt.h - tool.originPt.h,
                              tool.aEndPt.v + tool.bEndPt.v - tool.originPt.v};
    DrawCanvasLines(state, canvas,
                    {tool.originPt, tool.aEndPt, tool.aEndPt, far, far, tool.bEndPt, tool.bEndPt, tool.originPt});
    if (result.depthsDiffer) AlertDifferentDepth(state, state.view.interfaceCA, state.view.interfaceCB);
  }
}

void DefineBoundary(TBuilderState& state, TViewWindow& canvas, platform::Point p) {
  if (!state.view.xSectionDrawn) {
    state.PutMessage(kDrawCrossSectionFirst);
    return;
  }
  const auto pick = Pick(state, canvas, p, false, state.measure.lastMouseClick);
  const platform::Point from = state.cellTool.lastPt;
  const TBoundaryStep step = BoundaryClick(state, *pick);
  if (step == TBoundaryStep::kAdded || (step == TBoundaryStep::kComplete && !state.cellTool.segments.empty()))
    DrawCanvasLines(state, canvas, {from, state.cellTool.lastPt});
  if (step != TBoundaryStep::kComplete) return;
  state.Busy();
  if (!BuildDrawnBoundary(state)) return;
  RepaintSectionView(state, canvas);
  DrawInterfaceRecipLattices(state, canvas);
}

void RotateInterfaceGrains(TBuilderState& state, TViewWindow& canvas, platform::Point p, TCanvasTool) {
  if (state.view.currentView != TViewKind::kInterface) return;
  const auto pick = Pick(state, canvas, p, true, {});
  if (!pick) return;
  const TGrain grain = GrainAt(state, pick->y);
  // The pivot: the window's left edge at half its height.
  const platform::Rect bounds = canvas.Window().Port().Bounds();
  const platform::Point pivot{0, (bounds.top + bounds.bottom) / 2};
  auto relative = [&](platform::Point q) { return platform::Point{q.h - pivot.h, q.v - pivot.v}; };
  platform::Point p0 = relative(platform::GetMouse(canvas.Window()));
  // A view that cannot be built (the atom tables full, said once) ends the turning: the angle
  // goes back to the view's and the rest of the drag is let go.
  bool stopped = false;
  auto follow = [&](platform::Point where) {
    const platform::Point q = relative(where);
    if (stopped || q == p0) return;
    const double turn = GrainTurn(p0, q);
    if (turn == 0) {
      // Along the line through the pivot, or through the pivot itself: nothing turns.
      p0 = q;
      return;
    }
    const TInterfaceSettings before = state.interfaceSettings;
    TurnGrain(state, grain, turn);
    if (state.view.drawRealLattice) {
      if (RedrawInterfaceView(state) != TSectionResult::kBuilt) {
        state.interfaceSettings = before;
        stopped = true;
        return;
      }
      ReDrawScreenAtoms(state, canvas);
    }
    DrawInterfaceRecipLattices(state, canvas);
    p0 = q;
  };
  const std::vector<platform::Point> path = platform::TrackMouse(canvas.Window(), follow);
  if (!path.empty()) follow(path.back());
}

}  // namespace qrvs::builder
