// The measuring tools on the canvas: distances, angles, lattice planes through two atoms and the
// interface coordinates of an atom, each one click at a time, their progress kept in the state
// so that a measurement resumes where it stopped when its tool is chosen again.

#include "builder/ui/MeasureTools.h"

#include <string>

#include "builder/Measuring.h"
#include "builder/SectionEdits.h"
#include "builder/TBuilderState.h"
#include "builder/ui/BuilderWindows.h"
#include "builder/ui/CanvasTools.h"
#include "builder/ui/ViewWindow.h"
#include "platform/ui/Events.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/ui/SystemBeep.h"

namespace qrvs::builder {
namespace {

platform::Point WindowPoint(const TBuilderState& state, platform::Point canvas) {
  return {canvas.h, state.geometry.yRes - 1 - canvas.v};
}

// Draws into the window's port and the canvas's picture alike.
template <class Draw>
void OnWindowAndPicture(TViewWindow& canvas, Draw&& draw) {
  for (platform::TPort* port : {&canvas.Window().Port(), &canvas.OffscreenPort()}) {
    const auto saved = port->SaveState();
    port->PenNormal();
    port->ForeColor(platform::kBlack);
    draw(*port);
    port->RestoreState(*saved);
  }
}

// Keeps the text in the state and shows it in the program's info window.
void WriteToolInfo(TBuilderState& state, std::string_view text) {
  state.measure.info = std::string(text);
  state.Info(text);
}

// A straight line between two canvas points, in the window and in the canvas's picture, so it
// stays until the next repaint.
void DrawToolLine(TBuilderState& state, TViewWindow& canvas, platform::Point from, platform::Point to) {
  const platform::Point a = WindowPoint(state, from), b = WindowPoint(state, to);
  OnWindowAndPicture(canvas, [&](platform::TPort& port) {
    port.MoveTo(a.h, a.v);
    port.LineTo(b.h, b.v);
  });
}

}  // namespace

std::optional<TPick> ToolPick(TBuilderState& state, TViewWindow& canvas, platform::Point mouse, bool atomsOnly,
                              bool cross) {
  std::optional<TPick> pick;
  if (atomsOnly)
    pick = PickAtom(state, mouse);
  else
    pick = PickFreePoint(state, mouse, platform::ShiftKeyDown(), state.measure.lastMouseClick);
  if (!pick) {
    platform::Beep();
    return pick;
  }
  if (cross) {
    const platform::Point c = WindowPoint(state, pick->canvas);
    OnWindowAndPicture(canvas, [&](platform::TPort& port) {
      port.MoveTo(c.h - 2, c.v);
      port.LineTo(c.h + 2, c.v);
      port.MoveTo(c.h, c.v - 2);
      port.LineTo(c.h, c.v + 2);
    });
  }
  return pick;
}

void MeasureDistance(TBuilderState& state, TViewWindow& canvas, platform::Point p) {
  TMeasureState& m = state.measure;
  const bool option = platform::OptionKeyDown();
  const bool atomsOnly = state.view.constrainToAtoms && !option;
  const auto pick = ToolPick(state, canvas, p, atomsOnly, true);
  if (!pick) return;
  auto& own = m.distancePicks;
  if (m.wAtom == 0) {
    own[0] = *pick;
    m.lastMouseClick = pick->canvas;
    m.wAtom = 1;
    WriteToolInfo(state, atomsOnly ? PointReport(state, *pick) : FreePositionReport(state, *pick));
    return;
  }
  own[1] = *pick;
  m.wAtom = 0;
  // With Option and the constraint off the line is kept as an annotation (none when both ends
  // coincide); otherwise it stays until the next repaint.
  const bool keepLine = option && !state.view.constrainToAtoms;
  if (keepLine)
    KeepLineAnnotation(state, canvas, WindowPoint(state, own[0].canvas), WindowPoint(state, own[1].canvas));
  else
    DrawToolLine(state, canvas, own[0].canvas, own[1].canvas);
  WriteToolInfo(state, atomsOnly ? AtomDistanceReport(state, own[0], own[1])
                                 : FreeDistanceReport(state, own[0].canvas, own[1].canvas));
}

void MeasureAngle(TBuilderState& state, TViewWindow& canvas, platform::Point p) {
  TMeasureState& m = state.measure;
  const bool atomsOnly = state.view.constrainToAtoms && !platform::OptionKeyDown();
  const auto pick = ToolPick(state, canvas, p, atomsOnly, true);
  if (!pick) return;
  auto& own = m.anglePicks;
  if (m.anglePt == 0) {
    own[0] = *pick;
    m.lastMouseClick = pick->canvas;
    m.anglePt = 1;
    WriteToolInfo(state, PointReport(state, *pick));
  } else if (m.anglePt == 1) {
    own[1] = *pick;
    m.lastMouseClick = pick->canvas;
    m.anglePt = 2;
    DrawToolLine(state, canvas, own[0].canvas, own[1].canvas);
    WriteToolInfo(state, PointReport(state, *pick));
  } else {
    DrawToolLine(state, canvas, own[1].canvas, pick->canvas);
    m.anglePt = 0;
    WriteToolInfo(state, AngleReport(state, own[0], own[1], *pick));
  }
}

void MeasurePlane(TBuilderState& state, TViewWindow& canvas, platform::Point p) {
  if (!IsSectionView(state)) return;
  TMeasureState& m = state.measure;
  const auto pick = ToolPick(state, canvas, p, true, true);
  if (!pick) return;
  if (m.planePt == 0) {
    m.planePick = *pick;
    m.planePt = 1;
    WriteToolInfo(state, PointReport(state, *pick));
    return;
  }
  m.planePt = 0;
  DrawToolLine(state, canvas, m.planePick.canvas, pick->canvas);
  const TPlaneMeasure plane = PlaneThroughAtoms(state, m.planePick, *pick);
  if (!plane.report) {
    state.PutMessage(plane.refusal);
    return;
  }
  if (plane.switchCrystal) state.current = static_cast<TCrystalId>(plane.crystal);
  WriteToolInfo(state, *plane.report);
}

void DisplayIFCoordinates(TBuilderState& state, TViewWindow& canvas, platform::Point p) {
  const auto pick = ToolPick(state, canvas, p, true, true);
  if (pick) WriteToolInfo(state, InterfaceCoordinatesReport(*pick));
}

}  // namespace qrvs::builder
