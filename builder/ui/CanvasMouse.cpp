/*
 * Sends a mouse press on the canvas to whatever should take it and runs some of the resulting
 * drags itself. DoMouseDownInCanvas offers the press first to the existing selection, then to the
 * controls around the drawing area, and then to EmptyCanvas or ToolAction, depending on whether a
 * view is shown. Some branches end the press, while others do their work and let it fall through,
 * so the order of the tests decides what a click does. The drags run inside TrackMouse, changing
 * the shared TBuilderState at each step and redrawing from it. The builder state also carries the
 * time of the last tool press, which is used to drop quick repeats.
 */
#include "builder/ui/CanvasMouse.h"

#include <cmath>
#include <vector>

#include "builder/BackgroundMapping.h"
#include "builder/CanvasDrags.h"
#include "builder/Lighting.h"
#include "builder/PositionLine.h"
#include "builder/ScreenAtoms.h"
#include "builder/SectionEdits.h"
#include "builder/TBuilderState.h"
#include "builder/CanvasTool.h"
#include "builder/ui/BondStrengthOverlay.h"
#include "builder/ui/BuilderCursors.h"
#include "builder/ui/BuilderWindows.h"
#include "builder/ui/CanvasObjects.h"
#include "builder/ui/CanvasTools.h"
#include "builder/ui/OffscreenPort.h"
#include "builder/ui/ScreenRedraw.h"
#include "builder/ui/SectionCommands.h"
#include "builder/ui/TBuilderCanvas.h"
#include "builder/ui/ViewCommands.h"
#include "builder/ui/ViewWindow.h"
#include "platform/TickClock.h"
#include "platform/ui/Events.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/Port.h"
#include "platform/ui/Region.h"

namespace qrvs::builder {

namespace {

// Numbers passed to BuilderCursor. MoveGuideRuler picks one by the line that was grabbed.
constexpr int kHorizontalGuideCursor = 128, kVerticalGuideCursor = 129;

// Divides the views in two for this code: the model that turns is redrawn through
// UpdateRotatedCrystal or RedrawCrystalView, the others through their screen atoms.
bool RotatableModel(const TBuilderState& state) { return state.view.ShowsCrystal(TXtalViewKind::kUnitCellBlock); }

// Right and bottom edges are outside: a rectangle from 0 to 16 holds 15 but not 16. Rectangles
// that share an edge therefore never both claim a point, and an empty one holds none.
bool Contains(const platform::Rect& r, platform::Point p) {
  return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom;
}

// ReportBondStrengths after a move, a turn or a magnification, while the bond strengths are active.
void ReportIfActive(TBuilderState& state, TViewWindow& view) {
  if (state.view.activeBondStrengths) ReportBondStrengths(state, view);
}

// The press on the atoms of a section with the arrow: the atom (or its stack) selected, or, on no
// atom, the selection cleared. True when an atom was hit.
bool SelectAtomUnder(TBuilderState& state, TViewWindow& view, platform::Point p, bool shift) {
  // A negative index means that no atom lies under the point.
  const TAtomHit hit = HitScreenAtoms(state, p);
  if (hit.index >= 0) {
    // The redraw is skipped when the call hands back nothing, yet the press still counts as a hit,
    // so the caller goes no further with it.
    if (!SelectScreenAtoms(state, hit, shift).empty()) ReDrawScreenAtoms(state, view);
    return true;
  }
  // A miss clears the selection but answers false, so the same press can still reach a reciprocal
  // lattice or the background picture.
  if (!DeselectAllScreenAtoms(state).empty()) ReDrawScreenAtoms(state, view);
  return false;
}

// The reciprocal lattices in the order a press reaches them; true when one took it.
bool ArrowOnRecipLattices(TBuilderState& state, TViewWindow& view, platform::Point p) {
  const TViewState& v = state.view;
  // The rotatable crystal has one lattice to ask, that of the current crystal, and its answer is
  // final.
  if (RotatableModel(state) && v.drawRecLattice)
    return RecipLatticeMouseDown(state, view, state.current, p, TCanvasTool::kArrow);
  if (v.currentView == TViewKind::kMatrixPrecipitate) {
    // Asked from D down to A, and the first lattice that takes the press ends the loop, so where
    // two could take it the later letter wins. Slots without a defined crystal are passed over.
    for (TCrystalId id : {TCrystalId::D, TCrystalId::C, TCrystalId::B, TCrystalId::A})
      if (state.Slot(id).xtal.defined && RecipLatticeMouseDown(state, view, id, p, TCanvasTool::kArrow)) return true;
    return false;
  }
  // The || stops at the first taker: B is asked only when A refuses the press.
  if (v.currentView == TViewKind::kInterface && v.drawRecLattice)
    return RecipLatticeMouseDown(state, view, TCrystalId::A, p, TCanvasTool::kArrow) ||
           RecipLatticeMouseDown(state, view, TCrystalId::B, p, TCanvasTool::kArrow);
  return false;
}

// The stored rectangle counts only while a picture is present.
bool OnBackgroundPicture(const TBuilderState& state, platform::Point p) {
  return state.background.present && Contains(state.background.rect, p);
}

// Tries the arrow's targets in a fixed order: guide line, new line annotation with Option, atoms,
// reciprocal lattices, background picture. The picture comes last because it can lie under all the
// others and would otherwise take their presses.
void ArrowSequence(TBuilderState& state, TViewWindow& view, const platform::TMouseEvent& event, platform::Point p) {
  if (InGuideRuler(state.guideRuler, view.DrawingArea(), p)) {
    MoveGuideRuler(state, view, p);
    return;
  }
  // Unlike a grab of the ruler's line above, this does not end the press: the tests below still
  // run after it.
  if (state.guideRuler.visible) DragGuideUnder(state, view, p);
  if (event.modifiers.option) {
    CreateLineAnnotation(state, view, p);
    return;
  }
  const TViewState& v = state.view;
  // The tests run left to right and SelectAtomUnder comes last because it has side effects: it may
  // change or clear the selection. A press on a line annotation skips it, so the selected atoms
  // stay as they are, but the press still goes on to the lattices and the picture.
  if (!InLineAnnotation(state, view, p) && v.currentView != TViewKind::kMatrixPrecipitate && v.drawRealLattice &&
      !RotatableModel(state) && SelectAtomUnder(state, view, p, event.modifiers.shift))
    return;
  if (ArrowOnRecipLattices(state, view, p)) return;
  if (OnBackgroundPicture(state, p)) DragBackgroundPicture(state, view, p);
}

// Chooses what turns by the view: the unit cell block, the diffraction pattern or the interface
// grains. A crystal view of another kind, or a view not named here, gets alert 4002.
void RotateRules(TBuilderState& state, TBuilderCanvas& canvas, const platform::TMouseEvent& event, platform::Point p) {
  TViewWindow& view = canvas.View();
  const TViewState& v = state.view;
  if (v.currentView == TViewKind::kCrystal) {
    if (v.xtalView != TXtalViewKind::kUnitCellBlock) {
      ShowCanvasAlert(canvas, 4002);
      return;
    }
    DoRotateCrystal(state, view, p);  // its bond strengths reported at the end of the turn
  } else if (v.currentView == TViewKind::kMatrixPrecipitate) {
    RotateMatrixPrecipitateDiffractionPattern(state, view, p, event.modifiers);
  } else if (v.currentView == TViewKind::kInterface) {
    // The reciprocal lattices have first claim on the press. The grains turn only when neither
    // took it, so one drag never turns both.
    bool taken = false;
    if (v.drawRecLattice)
      taken = RecipLatticeMouseDown(state, view, TCrystalId::A, p, TCanvasTool::kRotate) ||
              RecipLatticeMouseDown(state, view, TCrystalId::B, p, TCanvasTool::kRotate);
    if (v.drawRealLattice && !taken) RotateInterfaceGrains(state, view, p, TCanvasTool::kRotate);
  } else {
    ShowCanvasAlert(canvas, 4002);
  }
}

// Magnifies by two routes. The rotatable model has its magnification and scale changed here, while
// a section or the interface hands the new magnification to DoZoomCrystal.
void MagnifyRules(TBuilderState& state, TViewWindow& view, const platform::TMouseEvent& event) {
  const double factor = MagnifyFactor(event.modifiers.shift, event.modifiers.option);
  TViewState& v = state.view;
  if (RotatableModel(state)) {
    // The scale follows the magnification, both kept within the range the sections have.
    const float m = static_cast<float>(
        std::clamp(double(v.magnification) * factor, double(kLeastMagnification), double(kGreatestMagnification)));
    // The division below needs a finite magnification above zero, so any other value leaves the
    // view untouched.
    if (!(v.magnification > 0) || !std::isfinite(v.magnification)) return;
    // The factor really applied after the clamp, not the one asked for. Going from 2 to 4 gives 2,
    // and the scale is halved. At the upper limit m equals the old value, the factor is 1 and the
    // scale stays, so the two cannot drift apart.
    const double applied = double(m) / v.magnification;
    v.magnification = m;
    state.geometry.scale = static_cast<float>(state.geometry.scale / applied);
    RedrawCrystalView(state, view);  // the reciprocal lattice too, when it is drawn
    ReportIfActive(state, view);
    DrawAxisOutline(state, view, state.CurrentXtal().transform, false, true);
    return;
  }
  if (!IsSectionView(state)) return;
  v.magnification = static_cast<float>(v.magnification * factor);
  // The zoom is handed a callback that deletes the line annotations. When it answers false,
  // nothing is repainted or reported.
  if (!DoZoomCrystal(state, [&] { DeleteLineAnnotations(state, view); })) return;
  RepaintSectionView(state, view);
  ReportIfActive(state, view);
}

// Runs the current tool on the press. Most cases first test that the real lattice is drawn, and do
// nothing, without an alert, when it is not. The alerts are kept for a tool that does not fit the
// view shown.
void ToolAction(TBuilderState& state, TBuilderCanvas& canvas, const platform::TMouseEvent& event, platform::Point p) {
  TViewWindow& view = canvas.View();
  const TViewState& v = state.view;
  const bool real = v.drawRealLattice;
  const bool section = IsSectionView(state);
  switch (v.currentTool) {
    case TCanvasTool::kArrow: ArrowSequence(state, view, event, p); break;
    case TCanvasTool::kInfo:
      if (real) {
        // Option matters only in the interface view, where it switches from the coordinates to the
        // atom statistics. A crystal view gives the statistics either way.
        if (!event.modifiers.option && v.currentView == TViewKind::kInterface)
          DisplayIFCoordinates(state, view, p);
        else if (v.currentView == TViewKind::kInterface || v.currentView == TViewKind::kCrystal)
          DisplayAtomStatistics(state, view, p);
      } else if (v.drawRecLattice) {
        if (v.currentView == TViewKind::kCrystal) {
          RecipLatticeMouseDown(state, view, state.current, p, TCanvasTool::kInfo);
        } else if (v.currentView == TViewKind::kInterface) {
          // Both lattices get the press here, whatever the first answers, unlike the arrow and the
          // rotation, which stop at the first taker.
          RecipLatticeMouseDown(state, view, TCrystalId::A, p, TCanvasTool::kInfo);
          RecipLatticeMouseDown(state, view, TCrystalId::B, p, TCanvasTool::kInfo);
        }
      }
      break;
    case TCanvasTool::kMoveAtom:
      if (real) {
        if (section)
          MoveAtom(state, view, p);
        else
          ShowCanvasAlert(canvas, 4004);
      }
      ReportIfActive(state, view);
      break;
    case TCanvasTool::kAddAtom:
    // The two tools share the tests for lattice and view and part only at the last step. The cell
    // and plane tools below are built the same way.
    case TCanvasTool::kDeleteAtom:
      if (!real) break;
      if (!section)
        ShowCanvasAlert(canvas, 4004);
      else if (v.currentTool == TCanvasTool::kAddAtom)
        AddAtom(state, view, p);
      else
        DeleteAtom(state, view, p);
      break;
    case TCanvasTool::kBoundary:
      if (!real) break;
      if (v.currentView == TViewKind::kInterface)
        DefineBoundary(state, view, p);
      else
        ShowCanvasAlert(canvas, 4003);
      break;
    case TCanvasTool::kRectSelect: DoObject(state, view, 7, event); break;
    case TCanvasTool::kOvalSelect: DoObject(state, view, 2, event); break;
    case TCanvasTool::kPolygonSelect: DoPolygon(state, view, event); break;
    case TCanvasTool::kDistance:
      if (real && (v.currentView == TViewKind::kInterface || v.currentView == TViewKind::kCrystal))
        MeasureDistance(state, view, p);
      break;
    case TCanvasTool::kCell:
    case TCanvasTool::kPlane:
      if (!real) break;
      if (!section)
        ShowCanvasAlert(canvas, 4000);
      else if (v.currentTool == TCanvasTool::kCell)
        DefineCell(state, view, p);
      else
        MeasurePlane(state, view, p);
      break;
    case TCanvasTool::kRotate: RotateRules(state, canvas, event, p); break;
    case TCanvasTool::kLighting:
      if (!real) break;
      if (v.threeDBalls)
        DoSetLighting(state, canvas, p);
      else
        ShowCanvasAlert(canvas, 4001);
      break;
    case TCanvasTool::kAnimate:
      if (RotatableModel(state))
        DoAnimateCrystal(state, view);
      else
        ShowCanvasAlert(canvas, 4005);
      break;
    case TCanvasTool::kAngle:
      if (real) {
        // With the real lattice drawn, the angle is measured between atoms or not at all: the
        // reciprocal lattice is asked only when the real one is hidden.
        if (v.currentView == TViewKind::kInterface || v.currentView == TViewKind::kCrystal)
          MeasureAngle(state, view, p);
      } else if (v.drawRecLattice && v.currentView == TViewKind::kCrystal) {
        RecipLatticeMouseDown(state, view, state.current, p, TCanvasTool::kAngle);
      }
      break;
    case TCanvasTool::kMagnify: MagnifyRules(state, view, event); break;
    default: break;  // the picker, and no tool
  }
}

// The press on the empty canvas: only the arrow acts, on the ruler, the guides and the picture.
void EmptyCanvas(TBuilderState& state, TViewWindow& view, platform::Point p) {
  if (state.view.currentTool != TCanvasTool::kArrow) return;
  if (InGuideRuler(state.guideRuler, view.DrawingArea(), p)) {
    MoveGuideRuler(state, view, p);
    return;
  }
  if (state.guideRuler.visible) DragGuideUnder(state, view, p);
  if (OnBackgroundPicture(state, p)) DragBackgroundPicture(state, view, p);
}

// The layer bar, the grow box and the ruler strips; true when the press was theirs.
bool CanvasControls(TBuilderState& state, TBuilderCanvas& canvas, platform::Point p) {
  TViewWindow& view = canvas.View();
  const TCanvasControls& controls = canvas.Controls();
  // The bar's press is used up even when no layer changes. The rotatable model is left out of this
  // redraw, as it is not painted from the screen atoms.
  if (view.LayerBar().HitTest(p) != TLayerBarPart::kNone) {
    if (ChooseLayerFromBar(state, view, p) && !RotatableModel(state)) ReDrawScreenAtoms(state, view);
    return true;
  }
  // Has to come before the test on the bottom edge, which would swallow a press on any part of the
  // grow box lying below the drawing area.
  if (Contains(controls.grow, p)) {
    DoGrowWindow(state, canvas, p);
    return true;
  }
  if (p.v >= view.DrawingArea().bottom) return true;  // the position line
  const bool horizontal = Contains(controls.hGuide, p);
  // A press on a strip is used up even while the guides are hidden. Where both strips hold the
  // point, the horizontal one wins.
  if (horizontal || Contains(controls.vGuide, p)) {
    if (state.guideRuler.visible) DragOutNewGuide(state, view, horizontal, p);
    return true;
  }
  return false;
}

}  // namespace

std::string CanvasAlertText(int alert) {
  switch (alert) {
    case 4000: return "This tool works on a cross-section or the interface view only.";
    case 4001: return "The light can be set only while the atoms are drawn as shaded balls.";
    case 4002: return "This view cannot be rotated.";
    case 4003: return "The boundary can be drawn in the interface view only.";
    case 4004: return "Atoms can be moved, added or deleted in a cross-section or the interface view only.";
    case 4005: return "The animation needs the rotatable crystal on the canvas.";
    // Any other number gives an empty text, and ShowCanvasAlert would still open its box with it.
    default: return {};
  }
}

void ShowCanvasAlert(TBuilderCanvas& canvas, int alert) {
  // Without a platform window only the cursor change is left out, and the alert still appears.
  if (platform::TPlatformWindow* window = canvas.PlatformWindow()) window->SetCursor(platform::CursorShape::Arrow);
  platform::TAlert box;
  box.kind = platform::AlertKind::Stop;
  box.text = CanvasAlertText(alert);
  platform::ShowAlert(box);
}

void DoMouseDownInCanvas(TBuilderState& state, TBuilderCanvas& canvas, const platform::TMouseEvent& event) {
  const platform::Point p = event.where;
  TViewWindow& view = canvas.View();
  TCanvasMouseState& mouse = state.canvasMouse;
  // The canvas is the current port while the press is handled, and the port before it afterwards.
  const platform::TPortSaver saver(&view.Window().Port());
  if (HasSelection(state)) {
    // Recorded only when there is a selection, so without one the field keeps its earlier value.
    mouse.stateOfMouse = PointInSelection(state, p) ? 1 : 0;
    if (mouse.stateOfMouse != 0) {
      MoveRoi(state, view, p);
      return;
    }
    // A press outside drops the selection and then goes on as an ordinary press: one click both
    // clears it and starts the current tool.
    EraseRoi(state, view);
  }
  // Comes before the test for an empty canvas, so the layer bar, grow box and strips work there
  // too. These presses return before the timing below and do not count as tool presses.
  if (CanvasControls(state, canvas, p)) return;
  if (state.view.currentView == TViewKind::kNothing) {
    EmptyCanvas(state, view, p);
    return;
  }
  // The timed flag keeps the first tool press from being compared with a time that was never set.
  // A dropped press also renews the time, so in a fast series each press is measured against the
  // one just before it, not against the last one that ran a tool.
  if (mouse.timed && IsQuickRepeat(event.ticks, mouse.canvasTime, platform::DoubleClickTicks())) {
    mouse.canvasTime = event.ticks;
    return;
  }
  ToolAction(state, canvas, event, p);
  // Stores the time of the press, not of its end: the time spent in a long drag counts towards the
  // interval before the next press.
  mouse.canvasTime = event.ticks;
  mouse.timed = true;
}

void ShowPositionText(TBuilderState& state, platform::Point p) {
  TPositionInputs in = PositionInputsAt(state, p);
  in.tool = TCanvasTool::kArrow;  // the plain line, whatever the tool
  // Without a line to show, the old status text stays, but the position is stored all the same.
  if (const auto text = PositionLine(in)) state.Status(*text);
  state.canvasMouse.cursorPos = p;
}

// Relies on InGuideRuler having just recorded the grabbed line in lastGrabbed: 0 moves the
// vertical line through ruler.h, any other value the horizontal one through ruler.v.
void MoveGuideRuler(TBuilderState& state, TViewWindow& view, platform::Point p) {
  platform::TPlatformWindow& window = view.Window();
  TGuideRuler& ruler = state.guideRuler;
  const bool vertical = ruler.lastGrabbed == 0;
  ShowCursor(window, BuilderCursor(vertical ? kVerticalGuideCursor : kHorizontalGuideCursor));
  // The lines are drawn over the view only while it shows something.
  const bool drawn = state.view.currentView != TViewKind::kNothing;
  platform::Point previous = p;
  // The inverted lines stay off the ruler strips and the status strip.
  const platform::Rect clip = CanvasDrawingClip(view);
  // Inverts the lines at the ruler's present position, so calls must come in pairs around a
  // change: one to remove the old lines, one to draw the new. The port's state is restored to keep
  // the clip from leaking into later drawing.
  const auto invert = [&] {
    platform::TPort& port = window.Port();
    const auto saved = port.SaveState();
    port.ClipRect(clip);
    DrawGuide(port, view.DrawingArea(), ruler);
    port.RestoreState(*saved);
  };
  auto follow = [&](platform::Point q) {
    // Only movement across the line counts. For the vertical line, a pointer going from h 100 to
    // 107 adds 7 to ruler.h, while a purely vertical move gives 0 and redraws nothing, though the
    // position text still follows.
    const std::int32_t step = vertical ? q.h - previous.h : q.v - previous.v;
    if (step != 0) {
      if (drawn) invert();
      (vertical ? ruler.h : ruler.v) += step;
      if (drawn) invert();
      window.Port().Flush();
    }
    if (!(q == previous)) ShowPositionText(state, q);
    previous = q;
  };
  platform::TrackMouse(window, follow);
  window.SetCursor(platform::CursorShape::Arrow);
}

void DoSetLighting(TBuilderState& state, TBuilderCanvas& canvas, platform::Point p) {
  TViewWindow& view = canvas.View();
  platform::TOffscreenWorld* overlay = canvas.OverlayWorld();
  // Without the overlay picture, or without a widget below, the function returns before the tool
  // is changed, so the lighting tool stays current.
  if (overlay == nullptr) return;
  TViewState& v = state.view;
  const std::optional<TLightWidget> widget =
      LightWidgetAt(TLight{v.lightX, v.lightY, v.lightZ}, p, state.geometry.xRes, state.geometry.yRes);
  if (!widget) return;
  platform::TPlatformWindow& window = view.Window();
  const platform::Point c = widget->centre;
  const platform::Rect disk = platform::MakeRect(c.h - kLightDiskRadius, c.v - kLightDiskRadius, c.h + kLightDiskRadius,
                                                 c.v + kLightDiskRadius);
  // Limits the copy to the round disk, so the corners of its square do not cover the view around
  // it.
  const platform::TRegion mask = platform::TRegion::FromOval(disk);
  // Builds the black disk with its white spot offscreen and copies it to the window in one go, so
  // the half-drawn stages are not seen on screen.
  auto draw = [&](const TLightWidget& shown) {
    platform::TPort& port = overlay->Port();
    {
      TOffscreenSwitch into(port);
      const auto saved = port.SaveState();
      port.PenNormal();
      port.ForeColor(platform::kBlack);
      port.BackColor(platform::kWhite);
      port.ClipRect(disk);
      port.PaintOval(disk);
      const TLightSpot spot = LightSpot(shown);
      const auto h = static_cast<std::int32_t>(std::lround(spot.h)),
                 vv = static_cast<std::int32_t>(std::lround(spot.v));
      port.EraseOval(platform::MakeRect(h - spot.radius, vv - spot.radius, h + spot.radius, vv + spot.radius));
      port.FrameOval(disk);
      port.RestoreState(*saved);
    }
    UpdateFromOffscreenRect(window.Port(), overlay->Port(), disk, &mask);
    window.Port().Flush();
  };
  // Shows the widget at once, before the pointer has moved.
  draw(*widget);
  // Each step works from the widget of the press, not from the one last drawn, so errors do not
  // add up along the drag. The light goes straight into the view state, but the atoms are
  // repainted only after the release.
  platform::TrackMouse(window, [&](platform::Point m) {
    const TLight light = LightFromHandle(*widget, m);
    v.lightX = light.x;
    v.lightY = light.y;
    v.lightZ = light.z;
    draw(WidgetFor(*widget, light));
  });
  SelectTool(state, TCanvasTool::kArrow);
  // The light changes only the shading: the view is painted again from its atoms (built anew, a
  // section would lose the atoms edited in it).
  if (RotatableModel(state))
    UpdateRotatedCrystal(state, view);
  else
    ReDrawScreenAtoms(state, view);
  window.Port().Flush();
}

void DoGrowWindow(TBuilderState& state, TBuilderCanvas& canvas, platform::Point p) {
  platform::TPlatformWindow* window = canvas.PlatformWindow();
  if (window == nullptr) return;
  const std::vector<platform::Point> path = platform::TrackMouse(*window);
  // The last tracked point is where the drag ended. With no points recorded, the press itself is
  // used and both differences are 0.
  const platform::Point end = path.empty() ? p : path.back();
  const platform::Rect port = window->Port().Bounds();
  const platform::Point size =
      GrownCanvasSize(port.Width(), port.Height(), end.h - p.h, end.v - p.v, platform::MainScreenBounds());
  // An unchanged size ends here, before the line annotations are deleted or the picture is moved
  // back.
  if (size.h == port.Width() && size.v == port.Height()) return;
  window->SetContentSize(size.h, size.v);
  TViewWindow& view = canvas.View();
  // From here on the window already has its new size, and the steps follow from it: the view is
  // fitted first, and the bounds are read again before the picture is centred in them.
  view.FitToWindow();
  DeleteLineAnnotations(state, view);
  // The picture at its own size, centred on the port as on loading.
  const platform::Rect grown = window->Port().Bounds();
  if (state.background.present)
    PlaceBackground(state.background, state.background.frame, grown.right, grown.bottom);
  // The controls laid out anew, the pictures grown when needed and the view projected again.
  canvas.Resized();
  window->InvalidateAll();
  window->SetCursor(platform::CursorShape::Arrow);
  window->Port().Flush();
}

// The point passed in is not used. The drag starts from the pointer's position at this moment,
// which also decides the grip.
void DragBackgroundPicture(TBuilderState& state, TViewWindow& view, platform::Point) {
  platform::TPlatformWindow& window = view.Window();
  TBackgroundPlacement& picture = state.background;
  platform::Point previous = platform::GetMouse(window);
  const TPictureGrip grip = PictureGripAt(picture.rect, previous);
  // Centre and aspect are taken once, before the drag changes the rectangle, so rounding in the
  // steps cannot shift them. Edges at 100 and 301 give a centre of 200.
  const std::int32_t cx = (picture.rect.left + picture.rect.right) / 2;
  // The image's own proportions are preferred: 640 by 480 gives about 1.33. Without an image
  // height the placed rectangle serves, its height taken as at least 1 to avoid dividing by zero.
  const double aspect = picture.imageHeight > 0 ? double(picture.imageWidth) / picture.imageHeight
                                                : double(picture.rect.Width()) / std::max(1, picture.rect.Height());
  platform::TrackMouse(window, [&](platform::Point q) {
    const bool changed = DragPictureStep(picture, grip, cx, aspect, q.h - previous.h, q.v - previous.v);
    // Moved on even when the step changed nothing, so a step without effect is not added to the
    // next one.
    previous = q;
    if (!changed) return;
    ReDrawScreenAtoms(state, view);
    window.Port().Flush();
  });
}

}  // namespace qrvs::builder
