/*
 * Draws the line annotations and guides over the picture in the canvas window and runs the mouse
 * drags that create, move and remove them. During a drag the object is `tracked`: the solid
 * painting skips it and an inverted image stands in for it, which a second inverted painting
 * removes. `mShown` records whether that image is on the window, so DrawCanvasObjects can put it
 * back after the picture is copied over it. A drag therefore sets `tracked` first, repaints,
 * inverts at each move, and ends by removing the feedback and clearing `tracked`. TObjectList owns
 * the finished objects; an object being created belongs to the function running its drag until it
 * is added.
 */
#include "builder/ui/CanvasObjects.h"

#include <new>

#include "builder/CanvasLayout.h"
#include "builder/TBuilderState.h"
#include "builder/ui/BuilderColors.h"
#include "builder/ui/BuilderCursors.h"
#include "builder/ui/BuilderWindows.h"
#include "builder/ui/CanvasMouse.h"
#include "builder/ui/CanvasTools.h"
#include "builder/ui/ScreenRedraw.h"
#include "builder/ui/ViewWindow.h"
#include "platform/ui/Events.h"
#include "platform/ui/PlatformWindow.h"

namespace qrvs::builder {
namespace {

// Large enough that intersecting with `kEverywhere` leaves any real window rectangle as it was, so
// it serves as "no limit" for `within`.
constexpr std::int32_t kWideOpen = 1 << 24;
const platform::Rect kEverywhere = platform::MakeRect(-kWideOpen, -kWideOpen, kWideOpen, kWideOpen);

// A selected annotation is drawn with a 50 % grey pen.
constexpr platform::TPattern kSelectedLinePattern = platform::kGrayPattern;
// The ruler strips' ground.
constexpr platform::TPattern kRulerPattern{{0x88, 0x00, 0x33, 0x00, 0x88, 0x00, 0x33, 0x00}};
// The cursors shown while a guide moves: up and down arrows (horizontal guide), left and right.
constexpr int kHorizontalGuideCursor = 128, kVerticalGuideCursor = 129;

platform::Rect PortBounds(TViewWindow& canvas) { return canvas.Window().Port().Bounds(); }

// Draws with the canvas window's port clipped to the drawing area within `within`; the port's
// pen, colours and clip are restored afterwards.
template <class Draw>
void OnCanvas(TViewWindow& canvas, const platform::Rect& within, Draw draw) {
  // The state must be saved before ClipRect, since the clip is part of what RestoreState puts
  // back.
  platform::TPort& port = canvas.Window().Port();
  const auto saved = port.SaveState();
  port.ClipRect(platform::SectRect(CanvasDrawingClip(canvas), within));
  draw(port);
  port.RestoreState(*saved);
}

void ShowGuideCursor(TViewWindow& canvas, GuideOrientation orientation) {
  ShowCursor(canvas.Window(), BuilderCursor(orientation == GuideOrientation::kVerticalGuide ? kVerticalGuideCursor
                                                                                            : kHorizontalGuideCursor));
}

void ShowArrowCursor(TViewWindow& canvas) { canvas.Window().SetCursor(platform::CursorShape::Arrow); }

// The line annotations but the one being dragged, solid.
void PaintLines(platform::TPort& port, const TCanvasObjects& objects) {
  // The dragged line is skipped because its old solid image would otherwise stay behind while the
  // inverted one moves.
  for (std::int32_t i = 0; i < objects.lines.Count(); ++i)
    if (objects.lines.Object(i) != objects.tracked) objects.lines.Object(i)->Paint(port, false);
}

// The window's picture in the rectangle copied again from the offscreen picture, with what lies
// over it there (except the object being dragged).
void RepaintRect(TViewWindow& canvas, const platform::Rect& r) {
  // The copy wipes everything laid over the picture in `r`, so the overlay has to be drawn again
  // straight after it. A drag calls this with `tracked` already set, which is how the object's
  // solid image disappears from the window.
  canvas.CopyToWindow(r);
  DrawCanvasObjects(canvas.State(), canvas, r);
}

}  // namespace

// ---- TObject and its list ---------------------------------------------------------------------

TObject::TObject(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
    : mBounds(platform::MakeRect(x, y, x + width, y + height)) {}

void TObject::PaintOnCanvas(TViewWindow& canvas, bool inverted) {
  OnCanvas(canvas, kEverywhere, [&](platform::TPort& port) { Paint(port, inverted); });
  // Inverted painting cancels itself, so the flag is a parity: one call makes it true, a second
  // makes it false again. Solid painting leaves it alone. Code that inverts through Paint directly
  // does not change it.
  if (inverted) mShown = !mShown;
}

bool TObjectList::AddObject(std::unique_ptr<TObject> object) {
  if (!object) return false;
  mObjects.push_back(std::move(object));
  return true;
}

// Ownership passes to the caller, so ignoring the result deletes the object. The pointer is moved
// out before the erase, which then destroys only an empty slot.
std::unique_ptr<TObject> TObjectList::RemoveObject(TObject* object) {
  for (auto it = mObjects.begin(); it != mObjects.end(); ++it)
    if (it->get() == object) {
      std::unique_ptr<TObject> taken = std::move(*it);
      mObjects.erase(it);
      return taken;
    }
  return nullptr;
}

// Only the flag changes and the line is painted again on top of itself; the picture is not copied
// back first.
void SelectObject(TObject* o) {
  o->SetSelected(true);
  o->Draw();
}

void DeselectObject(TObject* o) {
  o->SetSelected(false);
  o->Draw();
}

// ---- TLine ------------------------------------------------------------------------------------

TLine::TLine(TViewWindow& canvas, platform::Point p) : TObject(p.h, p.v, 0, 0), mCanvas(canvas) {
  mShape.start = mShape.end = p;
}

TLine::TLine(TViewWindow& canvas, platform::Point p1, platform::Point p2) : TObject(p1.h, p1.v, 0, 0), mCanvas(canvas) {
  mShape.start = p1;
  mShape.end = p2;
  // The shape is classified again whenever its ends have settled: here, and at the end of Create
  // and Drag. The one-point constructor leaves that to Create.
  ClassifyLine(mShape);
}

void TLine::Paint(platform::TPort& port, bool inverted) const {
  port.PenNormal();
  port.ForeColor(platform::kBlack);
  port.BackColor(platform::kWhite);
  // Inversion takes precedence over selection, so a selected line is dragged with the normal pen
  // pattern and gets its grey one back when drawn solid.
  if (inverted)
    port.PenMode(platform::TransferMode::Xor);
  else if (mSelected)
    port.PenPattern(kSelectedLinePattern);
  port.MoveTo(mShape.start.h, mShape.start.v);
  port.LineTo(mShape.end.h, mShape.end.v);
  port.PenNormal();
}

void TLine::Draw() { PaintOnCanvas(mCanvas, false); }

void TLine::Show() { PaintOnCanvas(mCanvas, true); }

// The line is not in the list yet, so `tracked` is the only way a repaint during the drag can find
// its feedback.
void TLine::Create(platform::Point p) {
  mShape.start = mShape.end = p;
  TCanvasObjects& objects = mCanvas.Objects();
  objects.tracked = this;
  Show();
  platform::TrackMouse(mCanvas.Window(), [this](platform::Point m) {
    // The first Show must run while the shape still holds the old end, since it removes the image
    // by inverting the same pixels; the second draws it at the new end.
    Show();
    mShape.end = m;
    Show();
  });
  Show();
  objects.tracked = nullptr;
  ClassifyLine(mShape);
  if (mShape.start != mShape.end) Draw();
}

// Leaves `*p` unchanged, so dragging a line never asks for its removal.
void TLine::Drag(platform::Point* p) {
  TCanvasObjects& objects = mCanvas.Objects();
  objects.tracked = this;
  RepaintRect(mCanvas, LineRect(mShape));
  Show();
  platform::Point last = *p;
  platform::TrackMouse(mCanvas.Window(), [&](platform::Point m) {
    Show();
    // Each move is measured from the previous point, not from the press: from (10, 10) to (13, 8)
    // gives dh = 3 and dv = -2, and both ends shift by that much. This is why `last` must be
    // updated every time.
    const std::int32_t dh = m.h - last.h, dv = m.v - last.v;
    OffsetLine(mShape, dh, dv);
    mBounds = platform::MakeRect(mBounds.left + dh, mBounds.top + dv, mBounds.right + dh, mBounds.bottom + dv);
    Show();
    last = m;
  });
  // The feedback has to go before the solid line is drawn; inverting afterwards would damage the
  // finished line.
  Show();
  objects.tracked = nullptr;
  ClassifyLine(mShape);
  Draw();
}

// ---- TGuide -----------------------------------------------------------------------------------

TGuide::TGuide(GuideOrientation orientation, TViewWindow& canvas)
    : TObject(0, 0, orientation == GuideOrientation::kVerticalGuide ? 1 : PortBounds(canvas).Width(),
              orientation == GuideOrientation::kVerticalGuide ? PortBounds(canvas).Height() : 1),
      mCanvas(canvas),
      mOrientation(orientation) {
  // Integer halves of the bounds: a vertical guide in a port 600 high is 1 × 600, giving mH = 0
  // and mV = 300. Only the coordinate across the guide matters to Paint.
  mH = mBounds.Width() / 2;
  mV = mBounds.Height() / 2;
}

void TGuide::Move(std::int32_t h, std::int32_t v) {
  mH = h;
  mV = v;
  mBounds = GuideLineRect(mOrientation, h, v,
                          platform::MakeRect(0, 0, PortBounds(mCanvas).right, PortBounds(mCanvas).bottom));
}

// Hits are tested against a rectangle derived from the current mH and mV, not against `mBounds`.
bool TGuide::IsPtInObject(platform::Point p) const {
  return GuideHitRect(mOrientation, mH, mV, PortBounds(mCanvas)).Contains(p);
}

void TGuide::Paint(platform::TPort& port, bool inverted) const {
  // Built on the first call and shared by all guides from then on.
  static const platform::ColorTable colors = MakeBuilderColorTable();
  port.PenNormal();
  port.ForeColor(colors[static_cast<std::size_t>(mColorIndex)]);
  port.BackColor(platform::kWhite);
  port.PenPattern(mPattern);
  if (inverted) port.PenMode(platform::TransferMode::Xor);
  const platform::Rect bounds = port.Bounds();
  if (mOrientation == GuideOrientation::kVerticalGuide) {
    port.MoveTo(mH, 0);
    port.LineTo(mH, bounds.bottom);
  } else {
    port.MoveTo(0, mV);
    port.LineTo(bounds.right, mV);
  }
  port.PenNormal();
  port.ForeColor(platform::kBlack);
}

void TGuide::Draw() { PaintOnCanvas(mCanvas, false); }

void TGuide::Show() { PaintOnCanvas(mCanvas, true); }

// Expects the caller to have shown the feedback already, because `visible` starts from `mShown`.
// Returns only after the button is released, with the feedback removed and `tracked` cleared.
bool TGuide::Track(platform::Point p) {
  TBuilderState& state = mCanvas.State();
  TCanvasObjects& objects = mCanvas.Objects();
  objects.tracked = this;
  const platform::Rect allowed = CanvasDrawingClip(mCanvas);
  ShowGuideCursor(mCanvas, mOrientation);
  bool visible = mShown;
  platform::Point last = p;
  platform::TrackMouse(mCanvas.Window(), [&](platform::Point m) {
    const bool inside = allowed.Contains(m);
    // Besides every change of the coordinate that moves the guide, a crossing of the drawing
    // area's edge counts, so that what is shown always follows the pointer's side of it.
    if (GuideCoordinate(mOrientation, m) != GuideCoordinate(mOrientation, last) || inside != visible) {
      // Inside, a visible guide is erased at its old place before Move, while one coming back from
      // outside has nothing to erase and only needs its cursor again. Outside, it is erased once
      // and then left alone until the pointer returns.
      if (inside) {
        if (visible)
          Show();
        else
          ShowGuideCursor(mCanvas, mOrientation);
        Move(m.h, m.v);
        Show();
        visible = true;
      } else if (visible) {
        Show();
        ShowArrowCursor(mCanvas);
        visible = false;
      }
    }
    if (m != last) ShowPositionText(state, m);
    last = m;
  });
  ShowArrowCursor(mCanvas);
  // Show turns `mShown` off here, so the separate `visible` is what still knows whether the guide
  // was let go inside.
  if (mShown) Show();
  // Cleared before returning, because the caller may delete the guide next and later repaints
  // would follow a dangling pointer.
  objects.tracked = nullptr;
  if (visible) Draw();
  return visible;
}

void TGuide::Drag(platform::Point* p) {
  mCanvas.Objects().tracked = this;
  RepaintRect(mCanvas, GuideLineRect(mOrientation, mH, mV, PortBounds(mCanvas)));
  Show();
  // The point (-1, -1) is the signal by which DragGuideUnder knows to delete the guide.
  if (!Track(*p)) *p = platform::Point{-1, -1};
}

// ---- TGuideControl ----------------------------------------------------------------------------

TGuideControl::TGuideControl(TViewWindow& canvas, const platform::Rect& bounds) : mCanvas(canvas), mBounds(bounds) {}

void TGuideControl::DrawGuideControl(std::int16_t part, const platform::Rect& within) {
  if (!mVisible || !GuideControlPartDrawn(part)) return;
  platform::TPort& port = mCanvas.Window().Port();
  const auto saved = port.SaveState();
  // The strip has its own clip instead of going through OnCanvas, whose drawing area excludes the
  // strips while the ruler shows.
  port.ClipRect(platform::SectRect(mBounds, within));
  port.PenNormal();
  port.ForeColor(platform::kBlack);
  port.BackColor(platform::kWhite);
  port.EraseRect(mBounds);
  port.FillRect(mBounds, kRulerPattern);
  port.FrameRect(mBounds);
  port.RestoreState(*saved);
}

// ---- The canvas's objects ---------------------------------------------------------------------

TCanvasObjects::TCanvasObjects(TViewWindow& canvas)
    : horizontalRuler(canvas, platform::Rect{}), verticalRuler(canvas, platform::Rect{}) {}

// Worked out afresh at each call, so it follows the window's size and the ruler's visibility.
platform::Rect CanvasDrawingClip(TViewWindow& canvas) {
  const platform::Rect port = PortBounds(canvas);
  return GraphicsClip(port, CreateCanvasControls(port.Width(), port.Height()), canvas.State().guideRuler.visible);
}

void DrawLineAnnotations(TViewWindow& canvas) {
  OnCanvas(canvas, kEverywhere, [&](platform::TPort& port) { PaintLines(port, canvas.Objects()); });
}

void DrawCanvasObjects(TBuilderState& state, TViewWindow& canvas) { DrawCanvasObjects(state, canvas, kEverywhere); }

// Call this only when the picture has just been copied into `within`: the ruler's lines and the
// drag feedback are inverted, so painting them over an earlier drawing would remove them.
void DrawCanvasObjects(TBuilderState& state, TViewWindow& canvas, const platform::Rect& within) {
  TCanvasObjects& objects = canvas.Objects();
  const bool ruler = state.guideRuler.visible;
  OnCanvas(canvas, within, [&](platform::TPort& port) { PaintLines(port, objects); });
  const platform::Rect port = PortBounds(canvas);
  const TCanvasControls controls = CreateCanvasControls(port.Width(), port.Height());
  // The strips start with empty bounds and hidden; each drawing gives them their current place and
  // visibility.
  objects.horizontalRuler.SetBounds(controls.hGuide);
  objects.verticalRuler.SetBounds(controls.vGuide);
  objects.horizontalRuler.Show(ruler);
  objects.verticalRuler.Show(ruler);
  objects.horizontalRuler.DrawGuideControl(0, within);
  objects.verticalRuler.DrawGuideControl(0, within);
  if (ruler && state.view.currentView != TViewKind::kNothing) {
    // The ruler's own lines are inverted within the drawing area, as the ruler's drag inverts
    // them (and, as there, only while the view shows something): drawn twice they are gone.
    platform::TPort& windowPort = canvas.Window().Port();
    const auto saved = windowPort.SaveState();
    windowPort.ClipRect(platform::SectRect(within, CanvasDrawingClip(canvas)));
    DrawGuide(windowPort, canvas.DrawingArea(), state.guideRuler);
    windowPort.RestoreState(*saved);
  }
  OnCanvas(canvas, within, [&](platform::TPort& p) {
    if (ruler)
      for (std::int32_t i = 0; i < objects.guides.Count(); ++i)
        if (objects.guides.Object(i) != objects.tracked) objects.guides.Object(i)->Paint(p, false);
    // Painted through Paint rather than Show, since the copy only wiped the pixels and `mShown`
    // must stay true. This comes after the solid objects, so none of them covers the feedback.
    if (objects.tracked != nullptr && objects.tracked->FeedbackShown()) objects.tracked->Paint(p, true);
  });
  if (canvas.drawToolAction) canvas.drawToolAction(canvas.Window().Port(), within);
}

void ToggleGuideRuler(TBuilderState& state, TViewWindow& canvas) {
  // Flipped first because both the clip and the drawing below read it. Hidden guides stay in their
  // list and reappear with the ruler.
  state.guideRuler.visible = !state.guideRuler.visible;
  canvas.CopyToWindow();
  DrawCanvasObjects(state, canvas);
  canvas.Window().InvalidateAll();
}

// ---- The canvas operations --------------------------------------------------------------------

bool InLineAnnotation(TBuilderState&, TViewWindow& canvas, platform::Point p) {
  TObjectList& lines = canvas.Objects().lines;
  // All hits are collected before any selection changes, because whether some line was hit decides
  // what happens to the others.
  std::vector<bool> hit(static_cast<std::size_t>(lines.Count()));
  bool any = false;
  for (std::int32_t i = 0; i < lines.Count(); ++i) {
    hit[static_cast<std::size_t>(i)] = lines.Object(i)->IsPtInObject(p);
    any = any || hit[static_cast<std::size_t>(i)];
  }
  const bool toggle = platform::ShiftKeyDown();
  for (std::int32_t i = 0; i < lines.Count(); ++i) {
    TObject* line = lines.Object(i);
    const bool at = hit[static_cast<std::size_t>(i)];
    // With A and B selected, a plain click on B deselects A and leaves B; a Shift-click on B
    // deselects only B. A click that hits no line clears the selection, with Shift or without.
    if (toggle && any) {
      if (at) line->IsSelected() ? DeselectObject(line) : SelectObject(line);
    } else if (at && !toggle) {
      if (!line->IsSelected()) SelectObject(line);
    } else if (line->IsSelected()) {
      DeselectObject(line);
    }
  }
  return any;
}

void DeleteSelectedLineAnnotations(TBuilderState& state, TViewWindow& canvas) {
  if (canvas.Objects().lines.RemoveObjectsIf([](const TObject& o) { return o.IsSelected(); }) > 0)
    ReDrawScreenAtoms(state, canvas);
}

// Repaints nothing, so the deleted lines remain visible until the picture is next copied to the
// window.
void DeleteLineAnnotations(TBuilderState&, TViewWindow& canvas) { canvas.Objects().lines.RemoveAllObjects(); }

bool KeepLineAnnotation(TBuilderState& state, TViewWindow& canvas, platform::Point p1, platform::Point p2) {
  if (p1 == p2) return false;
  std::unique_ptr<TLine> line;
  try {
    line = std::make_unique<TLine>(canvas, p1, p2);
  } catch (const std::bad_alloc&) {
    state.PutMessage("Failed to Allocate memory");
    return false;
  }
  line->Draw();
  return canvas.Objects().lines.AddObject(std::move(line));
}

void CreateLineAnnotation(TBuilderState& state, TViewWindow& canvas, platform::Point p) {
  std::unique_ptr<TLine> line;
  try {
    line = std::make_unique<TLine>(canvas, p);
  } catch (const std::bad_alloc&) {
    state.PutMessage("Failed to Allocate memory");
    return;
  }
  // Blocks until the button is released. Create has cleared `tracked` by then, so the line can be
  // dropped below without leaving a pointer to it.
  line->Create(p);
  // A line of no length is no annotation.
  if (line->Shape().start == line->Shape().end) return;
  canvas.Objects().lines.AddObject(std::move(line));
}

bool DragGuideUnder(TBuilderState& state, TViewWindow& canvas, platform::Point p) {
  if (!state.guideRuler.visible) return false;
  TObjectList& guides = canvas.Objects().guides;
  // Where guides overlap, the one added first is taken, and one press moves only one guide.
  for (std::int32_t i = 0; i < guides.Count(); ++i) {
    TObject* guide = guides.Object(i);
    if (!guide->IsPtInObject(p)) continue;
    platform::Point q = p;
    guide->Drag(&q);
    // The returned owner is discarded, which deletes the guide; Track has already taken it off the
    // window. The loop ends here, so the shortened list is not walked further.
    if (q == platform::Point{-1, -1}) guides.RemoveObject(guide);
    return true;
  }
  return false;
}

void DragOutNewGuide(TBuilderState& state, TViewWindow& canvas, bool horizontal, platform::Point p) {
  std::unique_ptr<TGuide> guide;
  try {
    guide = std::make_unique<TGuide>(horizontal ? GuideOrientation::kHorizontalGuide : GuideOrientation::kVerticalGuide,
                                     canvas);
  } catch (const std::bad_alloc&) {
    state.PutMessage("Failed to Allocate memory");
    return;
  }
  // The new guide is in no list, so repaints reach it only through `tracked`. Show then sets
  // `mShown`, from which Track takes its starting state.
  canvas.Objects().tracked = guide.get();
  guide->Show();
  // Let go outside the drawing area, the new guide is dropped.
  if (guide->Track(p)) canvas.Objects().guides.AddObject(std::move(guide));
}

}  // namespace qrvs::builder
