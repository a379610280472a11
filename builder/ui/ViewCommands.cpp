/*
 * Runs the crystal view's commands by changing the builder state, painting the window's offscreen
 * picture from it and copying the result to the window. Turns by keys, drag or resize go through
 * RedrawCrystalView and end in FinishTurn, which restores the bond strengths and the zone label
 * that a redraw leaves out. Commands that replace the crystal go through ShowBlockAlongC, which
 * resets the view state before painting. The layer commands keep the state, the pop-up menu and
 * the bar in agreement.
 */
#include "builder/ui/ViewCommands.h"

#include <string>
#include <vector>

#include "builder/BoundingVolume.h"
#include "builder/CellTool.h"
#include "builder/CloseAtoms.h"
#include "builder/CrystalDrawing.h"
#include "builder/CrystalView.h"
#include "builder/LayerBar.h"
#include "builder/Layers.h"
#include "builder/ScreenAtoms.h"
#include "builder/TBuilderState.h"
#include "builder/ViewRotation.h"
#include "builder/ZoneAxes.h"
#include "builder/ui/BondStrengthOverlay.h"
#include "builder/ui/ValueDialogs.h"
#include "builder/ui/RecipLatticeDrawing.h"
#include "builder/ui/ViewWindow.h"
#include "builder/ui/ScreenRedraw.h"
#include "builder/ui/ViewWindowPainter.h"
#include "platform/ui/Events.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Port.h"

namespace qrvs::builder {
namespace {

// What follows every turn: the label of the new view and, when active, the bond strengths.
void FinishTurn(TBuilderState& state, TViewWindow& window, bool rescale = false) {
  // The strengths come before the outline call, so the zone label is written last and ends up on
  // top.
  if (state.view.drawRealLattice && state.view.activeBondStrengths) ReportBondStrengths(state, window);
  DrawAxisOutline(state, window, state.CurrentXtal().transform, rescale, true);
}

// The outline area refreshed before a turn of the view.
void RefreshAxisOutline(TBuilderState& state, TViewWindow& window) {
  // No zone is written here, because the turn that follows would make the label out of date at
  // once.
  DrawAxisOutline(state, window, state.CurrentXtal().transform, false, false);
}

// Common end of the commands that replace the crystal. The view kind, zone, picked cell and layers
// are reset before painting, since ViewCrystalInWindow draws from that state.
void ShowBlockAlongC(TBuilderState& state, TViewWindow& window) {
  state.view.currentView = TViewKind::kCrystal;
  state.view.xtalView = TXtalViewKind::kUnitCellBlock;
  state.view.viewZoneAxis = {0, 0, 1};
  EndPickedCell(state);
  DeleteLayersInWindow(state, window);
  ViewCrystalInWindow(state, window, state.view.viewZoneAxis);
  window.Window().SetTitle("Unit Cell View of " + state.CurrentSlot().name);
}

// The zone label written over the top right corner of the picture and copied to the window.
void WriteZone(TBuilderState& state, TViewWindow& window, float u, float v, float w) {
  const auto label = ZoneLabel(u, v, w);
  if (!label) return;  // indices beyond ±1999: the old label stays
  TViewWindowPainter painter(window.OffscreenPort(), state, state.CurrentXtal());
  const int width = painter.TextWidth(*label, 12, platform::kBoldText);
  const std::int32_t right = state.geometry.xRes;
  // The box leaves 5 pixels on either side of the text. With xRes 600 and a label 80 wide it runs
  // from 510 to 600 and the text starts at 515.
  const platform::Rect area = platform::MakeRect(right - width - 10, 10, right, 30);
  window.OffscreenPort().EraseRect(area);
  painter.Text(*label, {right - width - 5, 25}, 12, platform::kBoldText, platform::kBlack, true);
  window.CopyToWindow(area);
}

}  // namespace

// Builds the view anew from a zone, unlike RedrawCrystalView, which keeps the current rotation. It
// also takes the outline scale anew through FinishTurn's rescale.
void ViewCrystalInWindow(TBuilderState& state, TViewWindow& window, const std::array<std::int16_t, 3>& zone) {
  window.Window().SetCursor(platform::CursorShape::Watch);
  for (ScreenAtomRec& atom : state.screenAtoms) atom.state = 0;
  Xtal& crystal = state.CurrentXtal();
  TViewWindowPainter painter(window.OffscreenPort(), state, crystal);
  // The overlay is drawn here, over the copied picture, rather than evaluated twice.
  const bool active = state.view.activeBondStrengths;
  state.view.activeBondStrengths = false;
  state.bondStrengthsVisible = false;  // a report after the turn draws the overlay again
  ViewCrystalFromZone(state, crystal, zone, painter);
  // Must be restored before FinishTurn, which tests this flag to decide whether to report the
  // strengths.
  state.view.activeBondStrengths = active;
  DrawCanvasLattices(state, window.OffscreenPort());
  window.CopyToWindow();
  FinishTurn(state, window, true);
  window.Window().SetCursor(platform::CursorShape::Arrow);
}

// Paints and copies the picture without the zone label or the strengths, so a caller that finishes
// a turn follows it with FinishTurn. With the real lattice off nothing has to fit, and the result
// is true.
bool RedrawCrystalView(TBuilderState& state, TViewWindow& window) {
  Xtal& crystal = state.CurrentXtal();
  TViewWindowPainter painter(window.OffscreenPort(), state, crystal);
  bool complete = true;
  // The picture is painted without the bond-strength overlay, which a report draws again.
  state.bondStrengthsVisible = false;
  if (state.view.drawRealLattice) {
    complete = RotateCrystal(state, crystal, painter);
  } else {
    // The reciprocal lattice alone still turns with the view.
    RebuildScreenMatrix(state, crystal);
    painter.Erase();
  }
  DrawCanvasLattices(state, window.OffscreenPort());
  window.CopyToWindow();
  return complete;
}

void DrawAxisOutline(TBuilderState& state, TViewWindow& window, const TMatrix& m, bool rescale, bool showZone) {
  const TViewGeometry& g = state.geometry;
  // The copy comes from the offscreen picture, so whatever was drawn directly on the window in
  // that area is replaced.
  window.CopyToWindow(AxisOutlineArea(m, rescale, state.geometry.axisOutlineScale, g.xRes, g.yRes));
  if (!showZone) return;
  const TVector zone = ViewZone(m);
  WriteZone(state, window, zone.x, zone.y, zone.z);
}

void RotateCrystalByKeys(TBuilderState& state, TViewWindow& window, int dx, int dy, bool aboutZ) {
  // Has to precede the turn, because the area is worked out from the transform as it stands now.
  RefreshAxisOutline(state, window);
  RotateByKeys(state, dx, dy, aboutZ);
  RedrawCrystalView(state, window);
  FinishTurn(state, window);
}

void DoRotateCrystal(TBuilderState& state, TViewWindow& window, platform::Point start) {
  // Turns about the centre of the drawing area, where the block's centre lies.
  const platform::Rect area = window.DrawingArea();
  const std::int32_t cx = (area.left + area.right) / 2, cy = (area.top + area.bottom) / 2;
  platform::Point previous = start;
  RefreshAxisOutline(state, window);
  auto follow = [&](platform::Point p) {
    if (p == previous) return;
    const bool turned = RotateByDrag(state, previous.h, previous.v, p.h, p.v, cx, cy, platform::ShiftKeyDown());
    // Advanced even when the move gave no turn, so the next step is measured from the latest point
    // and not from an older one.
    previous = p;
    if (!turned) return;
    if (state.view.realTimeRotate) RedrawCrystalView(state, window);
    // A live redraw of the real lattice already copies the whole picture. In the other cases the
    // outline's area is refreshed by itself.
    if (!state.view.realTimeRotate || !state.view.drawRealLattice) RefreshAxisOutline(state, window);
  };
  const std::vector<platform::Point> path = platform::TrackMouse(window.Window(), follow);
  // Makes sure the release point counts. If it was already followed, it equals the previous point
  // and nothing turns twice.
  if (!path.empty()) follow(path.back());
  // Needed when real-time turning is off, since until now the drag has changed the rotation
  // without repainting the crystal.
  RedrawCrystalView(state, window);
  FinishTurn(state, window);
}

void DoAnimateCrystal(TBuilderState& state, TViewWindow& window, const std::function<void(int)>& afterFrame) {
  // Waits for the button to come up, so the press that started the animation is over before clicks
  // are collected.
  while (platform::StillDown()) {
  }
  // Sets the click count to zero and makes the window's MouseDown count presses instead of acting
  // on them. The loop below relies on both.
  window.CollectClicks(true);
  int frame = 0;
  bool stop = false;
  while (!stop) {
    AnimationStep(state);
    RedrawCrystalView(state, window);
    if (afterFrame) afterFrame(++frame);
    // A click in the window ends the turning; so does Ctrl+period.
    stop = platform::PollEvents() || window.CollectedClicks() > 0;
  }
  // The clicks still waiting belong to the animation's end, not to the tools.
  platform::PollEvents();
  // Switched off after the last poll. Done earlier, a waiting click would reach MouseDown as an
  // ordinary press and could start a drag or change the layer.
  window.CollectClicks(false);
}

void UpdateRotatedCrystal(TBuilderState& state, TViewWindow& window) {
  RefreshAxisOutline(state, window);
  RedrawCrystalView(state, window);
  FinishTurn(state, window);
}

void ChangeBoundingVolumeInWindow(TBuilderState& state, TViewWindow& window, float f1, float f2, float f3) {
  // The crystal is replaced first, because the block view that follows is drawn from the current
  // crystal.
  ChangeBoundingVolume(state, state.CurrentXtal(), f1, f2, f3);
  ShowBlockAlongC(state, window);
}

void ExtendCrystalInWindow(TBuilderState& state, TViewWindow& window, std::int16_t na, std::int16_t nb,
                           std::int16_t nc) {
  ExtendCrystal(state, state.CurrentXtal(), na, nb, nc);
  ShowBlockAlongC(state, window);
}

int RemoveCloseAtoms(TBuilderState& state, TViewWindow& window) {
  bool accepted = false;
  const float distance = GetNearestApproximity(state, state.view.nearestApproximity, accepted);
  if (!accepted) return 0;
  // Kept in the state, so the dialog opens with this distance next time. Cancel leaves the former
  // value.
  state.view.nearestApproximity = distance;
  const auto hidden = RemoveCloseScreenAtoms(state.screenAtoms, distance);
  // With nothing hidden the picture is still right, so the cell's atoms and the drawing are left
  // alone.
  if (hidden.empty()) return 0;
  // The drawn cell holds only shown atoms.
  if (state.view.ucellDefined) SetUCellAtoms(state);
  ReDrawScreenAtoms(state, window);
  return static_cast<int>(hidden.size());
}

bool ChooseLayerFromBar(TBuilderState& state, TViewWindow& window, platform::Point where) {
  TLayerControl& bar = window.LayerBar();
  const TLayerBarPart part = bar.HitTest(where);
  if (part == TLayerBarPart::kNone) return false;
  // The bar is loaded from the state before tracking, so the press starts from the layer in force
  // and not from a value left in the control.
  bar.SetLayerMenu(&window.LayerMenu());
  bar.SetMaximum(state.layers.barMaximum);
  bar.SetValue(state.layers.barValue);
  if (!bar.Track(part, where)) return false;
  // Compared before the state takes the new value. Picking the layer already shown therefore gives
  // false and does not call layerChangedAction.
  const bool changed = bar.Value() != state.layers.barValue;
  state.layers.barValue = bar.Value();
  state.layers.currentLayer = LayerOfBarValue(bar.Value());
  window.DrawLayerBar();
  // Called last, when barValue and currentLayer already agree and the bar has been redrawn.
  if (changed && window.layerChangedAction) window.layerChangedAction();
  return changed;
}

void DeleteLayersInWindow(TBuilderState& state, TViewWindow& window) {
  // The layers go first, because the menu is rebuilt from the state. The rebuild also redraws the
  // bar.
  DeleteLayers(state);
  window.RebuildLayerMenu();
}

}  // namespace qrvs::builder
