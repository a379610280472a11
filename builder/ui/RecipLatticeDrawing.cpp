/*
 * Paints reciprocal lattice patterns on the canvas and carries out what the tools do when pressed
 * on them. A drawing clears recipTools.lastPattern, has the shapes built into it and paints them
 * into a port; the routines that are given a canvas paint into its offscreen picture and then copy
 * that to the window. The drag tools change the state or the lattice at each mouse step and call
 * the same drawing routines again. The matrix/precipitate view has its own path, which erases the
 * picture first, while the other views have their lattices painted over what is there. The colour
 * palette and swatches use the same colour table as the patterns.
 */
#include "builder/ui/RecipLatticeDrawing.h"

#include <memory>
#include <string>
#include <vector>

#include "app/ui/TDialog.h"
#include "builder/CrossSections.h"
#include "builder/RecipLatticePattern.h"
#include "builder/TBuilderState.h"
#include "builder/CanvasTool.h"
#include "builder/ui/BuilderColors.h"
#include "builder/ui/BuilderWindows.h"
#include "builder/ui/CanvasTools.h"
#include "builder/ui/OffscreenPort.h"
#include "builder/ui/ScreenRedraw.h"
#include "builder/ui/ViewCommands.h"
#include "builder/ui/ViewWindow.h"
#include "pattern/ui/PatternPainter.h"
#include "numeric/Rounding.h"
#include "platform/ui/Events.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"

namespace qrvs::builder {

namespace {

// The clip is opened before the erase, or parts outside an earlier clip would keep their old
// picture; the white background is set first because EraseRect fills with it.
void ErasePicture(platform::TPort& port) {
  port.PenNormal();
  port.ClipWideOpen();
  port.BackColor(platform::kWhite);
  port.ForeColor(platform::kBlack);
  port.EraseRect(port.Bounds());
}

// The pattern centre of the canvas: where 000 lies and about which the drags measure.
platform::Point PatternCentre(const TBuilderState& state) {
  // Vertically the half height is taken from the last row, not from the height: a canvas of 640 by
  // 480 has its centre at 320 across and 479 − 240 = 239 down.
  const std::int32_t x = state.geometry.xRes, y = state.geometry.yRes;
  return {static_cast<std::int32_t>(static_cast<float>(x) * 0.5f),
          static_cast<std::int32_t>(static_cast<float>(y - 1) - static_cast<float>(y) * 0.5f)};
}

// The view drawn again while a lattice tool drags: the matrix/precipitate view as it is, any
// other from its screen atoms with the lattices over them.
void RedrawForLattice(TBuilderState& state, TViewWindow& canvas) {
  if (state.view.currentView == TViewKind::kMatrixPrecipitate)
    DrawMatrixPrecipitateDiffractionPattern(state, canvas);
  else
    ReDrawScreenAtoms(state, canvas);
}

// The palette: 256 swatches (items 1 to 256, entry n − 1 in item n), the current one framed; a
// click on a swatch ends it.
class TColorPalette : public TDialog {
public:
  // kPicked is made the OK item, so that HitItem(kPicked) ends the dialog although the layout has
  // no such item.
  explicit TColorPalette(std::int16_t current) : TDialog(135), mChosen(current) {
    mOKItem = kPicked;
    mDefaultAllowed = false;
    mCancelAllowed = false;
  }

  std::int16_t Chosen() const { return mChosen; }

  void Draw() override {
    platform::TPlatformWindow* w = PlatformWindow();
    if (w == nullptr) return;
    platform::TPort& port = w->Port();
    const platform::ColorTable& colors = CanvasColorTable();
    for (int n = 1; n <= kBuilderColorEntries; ++n) {
      port.ForeColor(colors[static_cast<std::size_t>(n - 1)]);
      port.PaintRect(w->ControlBounds(platform::ItemId(n)));
    }
    // Entry and item differ by one: entry 0 sits in item 1. The frame is drawn after all the
    // swatches, since a neighbour painted later could cover it.
    const platform::Rect r = w->ControlBounds(platform::ItemId(mChosen + 1));
    port.ForeColor(colors[kForegroundColor]);
    port.PenSize(2, 2);
    port.FrameRect(platform::MakeRect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1));
    port.PenNormal();
  }

  bool DoMouseDownInContent(const platform::TMouseEvent& event) override {
    platform::TPlatformWindow* w = PlatformWindow();
    if (w == nullptr) return false;
    for (int n = 1; n <= kBuilderColorEntries; ++n)
      if (w->ControlBounds(platform::ItemId(n)).Contains(event.where)) {
        // The choice is stored before the redraw, which moves the frame by repainting every
        // swatch, and before HitItem, after which the caller reads Chosen.
        mChosen = static_cast<std::int16_t>(n - 1);
        Draw();
        HitItem(kPicked);
        return true;
      }
    return TDialog::DoMouseDownInContent(event);
  }

private:
  static constexpr short kPicked = 1000;  // no item of the layout: a swatch was clicked
  std::int16_t mChosen;
};

}  // namespace

const platform::ColorTable& CanvasColorTable() {
  // Built at the first call and kept until the program ends, so callers may hold the reference or
  // its address.
  static const platform::ColorTable table = MakeBuilderColorTable();
  return table;
}

void PaintLatticePattern(platform::TPort& port, const TPatternGeometry& geometry) {
  PaintPatternGeometry(port, geometry, &CanvasColorTable());
}

void DrawCanvasLattices(TBuilderState& state, platform::TPort& port) {
  TPatternGeometry& pattern = state.recipTools.lastPattern;
  if (state.view.currentView == TViewKind::kMatrixPrecipitate) {
    // The shapes of the previous drawing must go first, since the builders below are handed this
    // same object to fill.
    pattern = {};
    ErasePicture(port);
    DrawMatrixPrecipitateSuperposition(state, CanvasColorTable(), pattern);
    PaintLatticePattern(port, pattern);
    return;
  }
  // Nothing to add to the picture: the shapes kept from the last drawing also stay as they are.
  if (!state.view.drawRecLattice || state.view.currentView == TViewKind::kNothing) return;
  pattern = {};
  DrawShownLattices(state, pattern);
  PaintLatticePattern(port, pattern);
}

void DrawMatrixPrecipitateDiffractionPattern(TBuilderState& state, TViewWindow& canvas,
                                             const std::array<bool, 4>& reload) {
  // Comes before the drawing, because the superposition needs the lattices of the crystals to be
  // there.
  PrepareMatrixPrecipitateLattices(state, reload);
  TViewState& v = state.view;
  // The two switches are saved, set to reciprocal alone while the superposition is built, and put
  // back after the copy, so the user's choice for the other views survives. currentLayer is not
  // put back and stays at −1.
  const bool real = v.drawRealLattice, reciprocal = v.drawRecLattice;
  v.drawRealLattice = false;
  v.drawRecLattice = true;
  state.layers.currentLayer = -1;
  {
    // The block ends the switch to the offscreen port before CopyToWindow runs; the same pattern
    // is used in DrawRecipLattice.
    TOffscreenSwitch offscreen(canvas.OffscreenPort());
    TPatternGeometry& pattern = state.recipTools.lastPattern;
    pattern = {};
    ErasePicture(canvas.OffscreenPort());
    DrawMatrixPrecipitateSuperposition(state, CanvasColorTable(), pattern);
    PaintLatticePattern(canvas.OffscreenPort(), pattern);
  }
  canvas.CopyToWindow();
  v.drawRealLattice = real;
  v.drawRecLattice = reciprocal;
  // Takes the first defined of the four slots: with A empty and B defined, B becomes current. With
  // none defined the current crystal stays.
  for (int k = 0; k < 4; ++k)
    if (state.Slot(static_cast<TCrystalId>(k)).xtal.defined) {
      state.current = static_cast<TCrystalId>(k);
      break;
    }
  v.currentView = TViewKind::kMatrixPrecipitate;
}

void DrawMatrixAxisOutline(TBuilderState& state, TViewWindow& canvas, bool rescale) {
  // The matrix's transform is its display rotation times its place in the common frame: the
  // direction it looks along is the zone axis of the view, turned with the view.
  const Xtal& matrix = state.Slot(TCrystalId::A).xtal;
  if (matrix.defined) DrawAxisOutline(state, canvas, matrix.transform, rescale, true);
}

void PaintColorSwatch(platform::TPlatformWindow& window, short item, std::int16_t entry) {
  constexpr std::size_t kShadowEntry = 250;
  const platform::ColorTable& colors = CanvasColorTable();
  platform::TPort& port = window.Port();
  // The pen and colours of the dialog's port are saved here and restored at the end, so the
  // controls drawn next are not affected.
  const auto saved = port.SaveState();
  port.PenNormal();
  const platform::Rect r = window.ControlBounds(platform::ItemId(item));
  port.ForeColor(colors[kShadowEntry]);
  port.PaintRect(platform::MakeRect(r.left + 2, r.top + 2, r.right + 2, r.bottom + 2));
  // An entry outside the table is painted black instead of being used as an index; −1 is one such
  // case.
  const bool known = entry >= 0 && entry < kBuilderColorEntries;
  port.ForeColor(known ? colors[static_cast<std::size_t>(entry)] : platform::kBlack);
  port.PaintRect(r);
  port.RestoreState(*saved);
}

std::int16_t GetColorIndex(const TBuilderState& state, std::int16_t current) {
  TColorPalette palette(current);
  if (palette.PlatformWindow() == nullptr) {
    state.PutMessage(kNoResourceText);
    return current;
  }
  // The result of DoDialog is not needed: Chosen starts as the current entry and changes with a
  // click on a swatch, so without a click the old entry comes back.
  palette.DoDialog();
  return palette.Chosen();
}

void WriteLatticeInfo(TBuilderState& state, std::string_view text) {
  // The text is copied, because a string_view does not keep the characters it points to alive.
  state.recipTools.info = std::string(text);
  state.Info(text);
}

// ---- The canvas tools on a drawn lattice ------------------------------------------------------

bool RecipLatticeMouseDown(TBuilderState& state, TViewWindow& canvas, TCrystalId which, platform::Point p,
                           TCanvasTool tool) {
  // Returns true when the press was used by the lattice, which includes a press on a spot that
  // then has nothing to drag, and false when the lattice has no use for it.
  Xtal& crystal = state.Slot(which).xtal;
  if (!crystal.defined || !crystal.recipLattice) return false;
  TBuilderRecipLattice& lattice = *crystal.recipLattice;
  const Reflection* hit = lattice.FindReflection(p);
  switch (tool) {
    case TCanvasTool::kInfo:
      if (!hit) return false;
      WriteLatticeInfo(state, ReflectionInfoText(*hit));
      return true;
    case TCanvasTool::kAngle: {
      // The angle step is the angle tool's own: a measurement resumes wherever it was begun.
      std::int32_t& step = state.measure.anglePt;
      // Steps other than 0 and 1 are not part of a measurement between two reflections, so the
      // press is declined and the step left alone.
      if (!hit || (step != 0 && step != 1)) return false;
      if (step == 0) {
        WriteLatticeInfo(state, ReflectionInfoText(*hit));
        // The pick is stored by value, so the second press can measure from it even if the table
        // that the hit points into has been rebuilt meanwhile.
        lattice.firstPick = *hit;
        step = 1;
        return true;
      }
      lattice.secondPick = *hit;
      WriteLatticeInfo(state, ReflectionAngleText(lattice.firstPick, lattice.secondPick,
                                                  ReflectionAngle(crystal, lattice.firstPick, lattice.secondPick)));
      // Back to 0, so the next press begins a new measurement.
      step = 0;
      return true;
    }
    case TCanvasTool::kArrow: {
      if (!hit) return false;
      // A copy, since a redraw during the drag may replace the lattice and leave the pointer
      // dangling.
      const Reflection grabbed = *hit;
      const bool beam = grabbed.h == 0 && grabbed.k == 0 && grabbed.l == 0;
      // The central spot of a ring pattern takes the press without starting a drag.
      if (beam && lattice.ringPattern) return true;
      // Guards the division below: a spot without a drawn radius gives no ratio.
      if (grabbed.radius <= 0) return true;
      // The ratio is taken once at the press and holds for the whole drag: a spotSize of 10 on a
      // spot of radius 5 gives 2.
      const float f = lattice.spotSize / static_cast<float>(grabbed.radius);
      const platform::Point c = PatternCentre(state);
      platform::TrackMouse(canvas.Window(), [&](platform::Point q) {
        // The lattice may have been replaced by a redraw; the crystal's is the one dragged.
        if (!crystal.recipLattice) return;
        // Redraws when the step reports a change, which spares the drawing for mouse moves that
        // alter nothing.
        if (ArrowDragStep(*crystal.recipLattice, grabbed, f, c, q, state.view.currentView))
          RedrawForLattice(state, canvas);
      });
      return true;
    }
    case TCanvasTool::kRotate: {
      if (lattice.ringPattern || !hit) return false;
      const platform::Point c = PatternCentre(state);
      // Crystals A and B keep their angle in the interface settings; for any other slot there is
      // no place to store it and the count starts at 0.
      float* stored = which == TCrystalId::A   ? &state.interfaceSettings.rotationA
                      : which == TCrystalId::B ? &state.interfaceSettings.rotationB
                                               : nullptr;
      float angle = stored ? *stored : 0.0f;
      platform::Point p0 = p;
      platform::TrackMouse(canvas.Window(), [&](platform::Point q) {
        // Each step adds the turn since the last mouse point, not since the press, which is why p0
        // moves along: from 30 degrees, two steps of 5 give 40. The sum is folded at each step so
        // that it cannot grow with repeated turns.
        angle = FoldDegrees(angle + RadToDegree(InPlaneAngle(c, p0, q)));
        if (stored) *stored = angle;
        p0 = q;
        // The interface view is redrawn before the lattices, so that they end up on top of the
        // atoms in their new position.
        if (state.view.drawRealLattice && state.view.currentView == TViewKind::kInterface) RedrawInterfaceView(state);
        RedrawForLattice(state, canvas);
      });
      return true;
    }
    default: return false;
  }
}

void DrawRecipLattice(TBuilderState& state, TViewWindow& canvas, TCrystalId which) {
  if (state.view.currentView == TViewKind::kMatrixPrecipitate) {
    DrawMatrixPrecipitateDiffractionPattern(state, canvas);
    return;
  }
  Xtal& crystal = state.Slot(which).xtal;
  if (!crystal.defined || !crystal.recipLattice) return;
  {
    TOffscreenSwitch offscreen(canvas.OffscreenPort());
    TPatternGeometry& pattern = state.recipTools.lastPattern;
    pattern = {};
    // No erase comes before this, so the pattern lies over the atoms or lattices already in the
    // picture.
    DrawLatticePattern(*crystal.recipLattice, crystal, state, LatticeFrame(state, which), pattern);
    PaintLatticePattern(canvas.OffscreenPort(), pattern);
  }
  canvas.CopyToWindow();
}

void RotateMatrixPrecipitateDiffractionPattern(TBuilderState& state, TViewWindow& canvas, platform::Point p,
                                               const platform::TModifiers& modifiers) {
  const platform::Point c = PatternCentre(state);
  platform::Point p0 = p;
  if (!modifiers.option) {
    // The pattern is chosen once at the press and stays the one turned, even when the pointer
    // passes over another. A negative result means none was hit, and no drag starts.
    const int k = PatternUnder(state, p);
    if (k >= 0)
      platform::TrackMouse(canvas.Window(), [&](platform::Point q) {
        TurnPattern(state, k, InPlaneAngle(c, p0, q));
        DrawMatrixPrecipitateDiffractionPattern(state, canvas);
        p0 = q;
      });
  } else {
    DrawMatrixAxisOutline(state, canvas, false);
    platform::TrackMouse(canvas.Window(), [&](platform::Point q) {
      // Shift counts as it was at the press; pressing or releasing it during the drag has no
      // effect.
      TurnAllPatterns(state, c, p0, q, modifiers.shift);
      DrawMatrixPrecipitateDiffractionPattern(state, canvas);
      // The outline must be drawn again after each redraw, which has erased the picture and copied
      // it over the window.
      DrawMatrixAxisOutline(state, canvas, false);
      p0 = q;
    });
    DrawMatrixPrecipitateDiffractionPattern(state, canvas);
    DrawMatrixAxisOutline(state, canvas, false);
  }
  // Drawn last and straight into the window's port: the guide is not part of the offscreen
  // picture, so the copies made above cover it.
  if (state.guideRuler.visible) DrawGuide(canvas.Window().Port(), canvas.DrawingArea(), state.guideRuler);
}

}  // namespace qrvs::builder
