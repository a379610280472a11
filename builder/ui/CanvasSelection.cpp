#include "builder/ui/CanvasSelection.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "builder/AtomClipboard.h"
#include "builder/ScreenAtomOperations.h"
#include "builder/Selection.h"
#include "builder/TBuilderState.h"
#include "builder/CanvasTool.h"
#include "builder/ui/BuilderColors.h"
#include "builder/ui/CanvasObjects.h"
#include "builder/ui/CanvasTools.h"
#include "builder/ui/ClipboardCommands.h"
#include "builder/ui/OffscreenPort.h"
#include "builder/ui/ScreenRedraw.h"
#include "builder/ui/ViewWindow.h"
#include "platform/TickClock.h"
#include "platform/ui/Events.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/ui/Region.h"
#include "platform/ui/TickTimer.h"

namespace qrvs::builder {

using platform::Point;
using platform::Rect;
using platform::TPort;
using platform::TRegion;

// The window side of the canvas's marquee: its pixels as a region (kept in step with the state's
// area), the overlay picture the outline is drawn over, and the clock that marches the outline
// while a marquee exists.
class TCanvasMarquee {
public:
  TCanvasMarquee(TBuilderState& state, TViewWindow& view) : mState(state), mView(view) {}
  TCanvasMarquee(const TCanvasMarquee&) = delete;
  TCanvasMarquee& operator=(const TCanvasMarquee&) = delete;

  const TRegion& Region() {
    const TSelectionState& selection = mState.selection;
    if (mVersion != selection.areaVersion) {
      TRegion region;
      for (const Rect& r : selection.area.Rects()) region = region.United(TRegion::FromRect(r));
      Keep(std::move(region));
    }
    return mRegion;
  }
  // The state's area was just made from this region.
  void Keep(TRegion region) {
    mRegion = std::move(region);
    mVersion = mState.selection.areaVersion;
  }

  // The view's overlay, which the outline is drawn over before it goes to the window; null only
  // when the view could never have one.
  TPort* Overlay() {
    platform::TOffscreenWorld* overlay = mView.OverlayWorld();
    return overlay != nullptr ? &overlay->Port() : nullptr;
  }

  // The view's clip buffer: the floating picture's source.
  const TPort* ClipBuffer() const {
    const platform::TOffscreenWorld* clipBuffer = mView.ClipBufferWorld();
    return clipBuffer != nullptr ? &clipBuffer->Port() : nullptr;
  }

  // The outline marches once a tick from now on, until the marquee goes.
  void March() {
    if (mMarching) return;
    mMarching = true;
    Arm(0);
  }
  // While a drag repaints the marquee itself.
  bool paused = false;

private:
  // Two timers taking turns, so that none is replaced while its own action runs.
  void Arm(int slot) {
    mAnts[slot] = std::make_unique<platform::TTickTimer>(platform::TickCount() + 1, [this, slot] {
      if (!mState.selection.roiSet) {
        mMarching = false;
        return;
      }
      if (!paused) ShowRoi(mState, mView);
      Arm(1 - slot);
    });
  }

  TBuilderState& mState;
  TViewWindow& mView;
  TRegion mRegion;
  std::uint64_t mVersion = ~std::uint64_t{0};
  std::unique_ptr<platform::TTickTimer> mAnts[2];
  bool mMarching = false;
};

namespace {

TCanvasMarquee& Marquee(TBuilderState& state, TViewWindow& canvas) {
  if (!canvas.marquee) canvas.marquee = std::make_shared<TCanvasMarquee>(state, canvas);
  return *canvas.marquee;
}

const std::array<platform::TPattern, 8>& Patterns() {
  static const std::array<platform::TPattern, 8> patterns = MakePatterns();
  return patterns;
}

bool RotatedCrystalShown(const TBuilderState& state) { return state.view.ShowsCrystal(TXtalViewKind::kUnitCellBlock); }

// The rounded rectangle's pixels, its corners quarters of a 15 × 15 oval (smaller in a smaller
// rectangle).
TRegion RoundRectRegion(const Rect& r) {
  const std::int32_t w = std::min(15, r.Width()), h = std::min(15, r.Height());
  const std::int32_t ch = w / 2, cv = h / 2;
  TRegion region = TRegion::FromRect(platform::MakeRect(r.left + ch, r.top, r.right - ch, r.bottom))
                       .United(TRegion::FromRect(platform::MakeRect(r.left, r.top + cv, r.right, r.bottom - cv)));
  for (const Rect& corner : {platform::MakeRect(r.left, r.top, r.left + w, r.top + h),
                             platform::MakeRect(r.right - w, r.top, r.right, r.top + h),
                             platform::MakeRect(r.left, r.bottom - h, r.left + w, r.bottom),
                             platform::MakeRect(r.right - w, r.bottom - h, r.right, r.bottom)})
    region = region.United(TRegion::FromOval(corner));
  return region;
}

// The marquee's outline in the pattern in use, by its shape; a rounded rectangle has none.
void FrameMarquee(TPort& port, const TSelectionState& selection, const TRegion& region) {
  switch (selection.typeOfRoi) {
    case kRoiRect: port.FrameRect(selection.roiRect); break;
    case kRoiOval: port.FrameOval(selection.roiRect); break;
    case kRoiPolygon: port.FrameRegion(region); break;
    case kRoiRoundRect: break;
  }
}

// The clip buffer's picture onto the marquee's pixels, scaled from where it lies to the marquee's
// bounds: plainly for a screen picture; for an atoms picture with the OR transfer, so that its
// white leaves what lies below. Nothing when nothing floats.
void DrawFloatingPicture(TPort& port, const TBuilderState& state, const TRegion& region, const TPort* clipBuffer) {
  const TAtomClipboard& clip = state.clipboard;
  if (clip.floating == TFloating::kNothing || clipBuffer == nullptr || clip.pictureArea.IsEmpty() ||
      state.selection.area.IsEmpty())
    return;
  const auto saved = port.SaveState();
  port.ForeColor(platform::kBlack);
  port.BackColor(platform::kWhite);
  const platform::TransferMode mode =
      clip.floating == TFloating::kAtomsPicture ? platform::TransferMode::Or : platform::TransferMode::Copy;
  platform::CopyBits(*clipBuffer, port, clip.pictureArea.Bounds(), state.selection.area.Bounds(), mode, &region);
  port.RestoreState(*saved);
}

// The picture's rectangle copied to the overlay, the floating picture and the marquee's outline
// drawn over it, the outline in the next marching pattern or in the one in use.
void OutlineOver(TPort& overlay, const TPort& picture, const Rect& r, TBuilderState& state, const TRegion& region,
                 const TPort* clipBuffer, bool advance = true) {
  TSelectionState& selection = state.selection;
  const auto saved = overlay.SaveState();
  UpdateFromOffscreenRect(overlay, picture, r);
  DrawFloatingPicture(overlay, state, region, clipBuffer);
  overlay.PenNormal();
  overlay.PenPattern(Patterns()[static_cast<std::size_t>(advance ? AdvancePattern(selection) : selection.patIndex)]);
  FrameMarquee(overlay, selection, region);
  overlay.RestoreState(*saved);
}

// A copy of the rectangle from a picture onto the window, never beyond the drawing area (the
// overlay is larger, and the layer bar lies below); then what lies over the picture there (the
// line annotations, the guide ruler and the guides), which the copy took away.
void CopyToCanvas(TBuilderState& state, TViewWindow& canvas, const TPort& from, const Rect& r) {
  const Rect area = platform::SectRect(r, canvas.DrawingArea());
  if (area.IsEmpty()) return;
  UpdateFromOffscreenRect(canvas.Window().Port(), from, area);
  DrawCanvasObjects(state, canvas, area);
}

Rect PixelAt(Point p) { return platform::MakeRect(p.h, p.v, p.h + 1, p.v + 1); }

// Calls the action once a tick while it lives: a drag repaints also while the mouse rests.
class TEveryTick {
public:
  explicit TEveryTick(std::function<void()> action) : mAction(std::move(action)) { Arm(0); }
  TEveryTick(const TEveryTick&) = delete;
  TEveryTick& operator=(const TEveryTick&) = delete;

private:
  void Arm(int slot) {
    mTimers[slot] = std::make_unique<platform::TTickTimer>(platform::TickCount() + 1, [this, slot] {
      Arm(1 - slot);
      mAction();
    });
  }
  std::function<void()> mAction;
  std::unique_ptr<platform::TTickTimer> mTimers[2];
};

// The rubber band of a kind in the rectangle (or from p0 to p for the lines).
void FrameRubberBand(TPort& port, std::int32_t kind, const Rect& r, Point p0, Point p) {
  switch (kind) {
    case kOvalSelection:
    case kOvalObject: port.FrameOval(r); break;
    case kRectSelection:
    case kRectObject: port.FrameRect(r); break;
    case kRoundRectSelection: port.FrameRegion(RoundRectRegion(r)); break;
    case kLineObject:
    case kOptionLineObject:
      port.MoveTo(p0.h, p0.v);
      port.LineTo(p.h, p.v);
      break;
    default: break;
  }
}

// A finished rubber band of a shape kind (0, 1, 3, 4, 6) drawn into the window and its picture.
void DrawObject(TViewWindow& canvas, std::int32_t kind, Point p1, Point p2) {
  if (kind == kOptionLineObject && !platform::OptionKeyDown()) return;
  const Rect r = SpannedRect(p1, p2);
  for (TPort* port : {&canvas.Window().Port(), &canvas.OffscreenPort()}) {
    const auto saved = port->SaveState();
    port->PenNormal();
    FrameRubberBand(*port, kind, r, p1, p2);
    port->RestoreState(*saved);
  }
}

}  // namespace

const TRegion& SelectionRegion(TBuilderState& state, TViewWindow& canvas) { return Marquee(state, canvas).Region(); }

bool HasSelection(const TBuilderState& state) { return state.selection.roiSet; }

bool PointInSelection(const TBuilderState& state, Point p) { return SelectionContains(state.selection, p); }

void DoSelection(TBuilderState& state, TViewWindow& canvas, std::int32_t kind, Point p1, Point p2) {
  TSelectionState& selection = state.selection;
  // A new marquee has nothing floating under it.
  selection.roiSet = false;
  state.clipboard.floating = TFloating::kNothing;
  if (p1.h == p2.h || p1.v == p2.v) return;
  const Rect r = SpannedRect(p1, p2);
  TRegion region;
  RoiType type = kRoiRect;
  switch (kind) {
    case kRoundRectSelection: region = RoundRectRegion(r), type = kRoiRoundRect; break;
    case kRectSelection: region = TRegion::FromRect(r), type = kRoiRect; break;
    case kOvalSelection: region = TRegion::FromOval(r), type = kRoiOval; break;
    default: return;  // the drawn shapes make no marquee
  }
  TCanvasMarquee& marquee = Marquee(state, canvas);
  SetSelection(selection, type, r, TSelectionArea(region.Rects()));
  marquee.Keep(std::move(region));
  if (!RotatedCrystalShown(state) && platform::OptionKeyDown()) {
    selection.roiSet = false;
    SelectAtomsInRegion(state, selection.area, platform::ShiftKeyDown());
    ReDrawScreenAtoms(state, canvas);
    return;
  }
  ShowSelection(state, canvas);
}

void ShowSelection(TBuilderState& state, TViewWindow& canvas) {
  if (!state.selection.roiSet) return;
  ShowRoi(state, canvas);
  Marquee(state, canvas).March();
}

namespace {

// The marquee's outline over the picture on the window: in the next pattern for a step of the
// march, in the pattern in use after a repaint of the window (which then draws what lies over
// the picture itself).
void PaintMarquee(TBuilderState& state, TViewWindow& canvas, bool step) {
  TSelectionState& selection = state.selection;
  if (!selection.roiSet) return;
  TCanvasMarquee& marquee = Marquee(state, canvas);
  TPort* overlay = marquee.Overlay();
  if (overlay == nullptr) return;
  OutlineOver(*overlay, canvas.OffscreenPort(), selection.roiRect, state, marquee.Region(), marquee.ClipBuffer(), step);
  if (step) {
    CopyToCanvas(state, canvas, *overlay, selection.roiRect);
    return;
  }
  const Rect area = platform::SectRect(selection.roiRect, canvas.DrawingArea());
  if (!area.IsEmpty()) UpdateFromOffscreenRect(canvas.Window().Port(), *overlay, area);
}

}  // namespace

void ShowRoi(TBuilderState& state, TViewWindow& canvas) { PaintMarquee(state, canvas, true); }

void RepaintSelection(TBuilderState& state, TViewWindow& canvas) { PaintMarquee(state, canvas, false); }

void EraseRoi(TBuilderState& state, TViewWindow& canvas) {
  TSelectionState& selection = state.selection;
  if (!selection.roiSet) return;
  // A floating picture becomes part of the canvas where the marquee lies.
  TCanvasMarquee& marquee = Marquee(state, canvas);
  DrawFloatingPicture(canvas.OffscreenPort(), state, marquee.Region(), marquee.ClipBuffer());
  CopyToCanvas(state, canvas, canvas.OffscreenPort(), selection.roiRect);
  // Atoms floating under the marquee land where it lies.
  CommitAtomPasteInWindow(state, canvas);
  state.clipboard.floating = TFloating::kNothing;
  ClearSelection(selection);
}

void DropMarquee(TBuilderState& state, TViewWindow& canvas) {
  state.clipboard.floating = TFloating::kNothing;
  EraseRoi(state, canvas);
}

void MoveRoi(TBuilderState& state, TViewWindow& canvas, Point start) {
  TSelectionState& selection = state.selection;
  if (!selection.roiSet) return;
  TCanvasMarquee& marquee = Marquee(state, canvas);
  TPort* overlay = marquee.Overlay();
  if (overlay == nullptr) return;
  selection.oldRoiRect = selection.roiRect;
  TRegion oldRegion = marquee.Region();
  const TPort* clipBuffer = marquee.ClipBuffer();
  Point last = start;
  // Each pass repaints the old and new places, moved or not, so the outline keeps marching.
  const auto pass = [&](Point m) {
    const std::int32_t dh = m.h - last.h, dv = m.v - last.v;
    MoveSelection(selection, dh, dv);
    marquee.Keep(oldRegion.Translated(dh, dv));
    const TRegion& region = marquee.Region();
    const Rect u = platform::UnionRect(selection.oldRoiRect, selection.roiRect);
    OutlineOver(*overlay, canvas.OffscreenPort(), u, state, region, clipBuffer);
    CopyToCanvas(state, canvas, *overlay, u);
    selection.oldRoiRect = selection.roiRect;
    oldRegion = region;
    last = m;
    if (state.view.showLocationInfo && (dh != 0 || dv != 0)) {
      state.Status(MarqueeMoveText(start, m));
      state.canvasMouse.cursorPos = m;
    }
  };
  marquee.paused = true;
  {
    TEveryTick ticks([&] { pass(last); });
    platform::TrackMouse(canvas.Window(), pass);
  }
  marquee.paused = false;
  selection.mouseDownLoc = start;
  marquee.March();
}

void DoObject(TBuilderState& state, TViewWindow& canvas, std::int32_t objectType, const platform::TMouseEvent& event) {
  const Point p0 = event.where;
  TPort* overlay = Marquee(state, canvas).Overlay();
  if (overlay == nullptr) return;
  const std::int32_t width = state.geometry.xRes, height = state.geometry.yRes;
  const auto corner = [&p0](Point p) {
    const platform::TModifiers keys = platform::ModifiersNow();
    return keys.shift && !keys.option ? SquareCorner(p0, p) : p;
  };
  Rect previous = platform::MakeRect(p0.h, p0.v, p0.h, p0.v);
  Point last = p0;
  const auto step = [&](Point pointer) {
    last = pointer;
    const Point p = corner(ClampToCanvas(pointer, width, height));
    if (state.view.showLocationInfo && state.canvasMouse.cursorPos != p) {
      state.Status(RubberBandText(p0, p));
      state.canvasMouse.cursorPos = p;
    }
    const Rect r = SpannedRect(p0, p);
    // A line's pen hangs right and down of its last point, one pixel past the rectangle.
    const Rect drawn = platform::MakeRect(r.left, r.top, r.right + 1, r.bottom + 1);
    const Rect damaged = platform::UnionRect(drawn, previous);
    {
      const auto saved = overlay->SaveState();
      UpdateFromOffscreenRect(*overlay, canvas.OffscreenPort(), damaged);
      overlay->PenNormal();
      overlay->PenMode(platform::TransferMode::Xor);
      overlay->PenPattern(Patterns()[static_cast<std::size_t>(AdvancePattern(state.selection))]);
      FrameRubberBand(*overlay, objectType, r, p0, p);
      overlay->RestoreState(*saved);
    }
    CopyToCanvas(state, canvas, *overlay, damaged);
    previous = drawn;
  };
  std::vector<Point> path;
  {
    TEveryTick ticks([&] { step(last); });
    path = platform::TrackMouse(canvas.Window(), step);
  }
  // The band goes; what it became is drawn next.
  CopyToCanvas(state, canvas, canvas.OffscreenPort(), previous);
  // The far corner where the button came up, also beyond the canvas.
  const Point far = corner(path.empty() ? p0 : path.back());
  if (objectType == kOvalSelection || objectType == kRectSelection || objectType == kRoundRectSelection)
    DoSelection(state, canvas, objectType, p0, far);
  else
    DrawObject(canvas, objectType, p0, far);
}

void DoPolygon(TBuilderState& state, TViewWindow& canvas, const platform::TMouseEvent& event) {
  platform::TPlatformWindow& window = canvas.Window();
  TSelectionState& selection = state.selection;
  TPolygonSelection& polygon = selection.polygon;
  const Point p0 = event.where;
  const Rect startBox = PolygonStartBox(p0);
  platform::TrackMouse(window);
  StartPolygon(polygon, p0);
  const std::int32_t width = state.geometry.xRes, height = state.geometry.yRes;
  Point pointer = p0;        // where the rubber line ends
  bool rubberShown = false;  // the line from the last corner to the pointer is drawn
  // The start box, the sides and the rubber line, inverted over the picture. They are drawn
  // whenever the picture is put back on the window, and the pixels they cover are repainted
  // from the picture before each change: inverting twice where the window was repainted in
  // between would take them away.
  const auto drawPolygon = [&](platform::TPort& port, const Rect& within) {
    const auto saved = port.SaveState();
    port.PenNormal();
    port.PenMode(platform::TransferMode::Xor);
    // A corner on the bottom edge leaves the layer bar alone.
    port.ClipRect(platform::SectRect(within, canvas.DrawingArea()));
    port.FrameRect(startBox);
    for (std::size_t k = 1; k < polygon.points.size(); ++k) {
      port.MoveTo(polygon.points[k - 1].h, polygon.points[k - 1].v);
      port.LineTo(polygon.points[k].h, polygon.points[k].v);
    }
    if (rubberShown) {
      port.MoveTo(polygon.points.back().h, polygon.points.back().v);
      port.LineTo(pointer.h, pointer.v);
    }
    port.RestoreState(*saved);
  };
  // What the drawing covers: a line's pen hangs right and down of its points.
  const auto drawnArea = [&] {
    Rect r = startBox;
    for (const Point& p : polygon.points) r = platform::UnionRect(r, PixelAt(p));
    return rubberShown ? platform::UnionRect(r, PixelAt(pointer)) : r;
  };
  // Repaints what was drawn before and what is drawn now from the picture, with the drawing.
  const auto redraw = [&](const Rect& before) {
    CopyToCanvas(state, canvas, canvas.OffscreenPort(), platform::UnionRect(before, drawnArea()));
  };
  struct TDrawingShown {
    TViewWindow& canvas;
    ~TDrawingShown() { canvas.drawToolAction = nullptr; }
  } shown{canvas};
  canvas.drawToolAction = drawPolygon;
  redraw(startBox);
  const auto follow = [&](Point raw) {
    Point p = ClampToCanvas(raw, width, height);
    const platform::TModifiers keys = platform::ModifiersNow();
    if (keys.shift && !keys.option) p = ConstrainSegment(polygon.points.back(), p);
    if (rubberShown && p == pointer) return;
    const Rect before = drawnArea();
    pointer = p;
    rubberShown = true;
    redraw(before);
  };
  bool abandoned = false;
  const Rect area = platform::SectRect(canvas.DrawingArea(), platform::MakeRect(0, 0, width, height));
  while (!polygon.closed && !abandoned) {
    const platform::TClickTrack click = platform::TrackClicks(window, area, follow);
    switch (click.end) {
      case platform::ClickTrackEnd::Click: {
        follow(click.where);
        // The rubber line becomes the new side.
        const Rect before = drawnArea();
        rubberShown = false;
        AddPolygonPoint(polygon, pointer);
        redraw(before);
        break;
      }
      case platform::ClickTrackEnd::DoubleClick:  // its first click made the last corner
      case platform::ClickTrackEnd::Return:
        ClosePolygon(polygon);
        abandoned = !polygon.closed;
        break;
      // Escape, a click elsewhere (served next: the menu opens), or no more clicks can come (a run
      // without a display): nothing is kept.
      case platform::ClickTrackEnd::Escape:
      case platform::ClickTrackEnd::Elsewhere:
      case platform::ClickTrackEnd::NoMore: abandoned = true; break;
    }
  }
  // The start box, the sides and the rubber line go: the picture holds none of them.
  const Rect drawn = platform::UnionRect(drawnArea(), PixelAt(pointer));
  canvas.drawToolAction = nullptr;
  CopyToCanvas(state, canvas, canvas.OffscreenPort(), drawn);
  if (abandoned || !FinishPolygon(polygon)) {
    // Closed by its first click, or never closed: no selection.
    polygon.closed = false;
    selection.roiSet = false;
    return;
  }
  const std::vector<Point> outline(polygon.points.begin(), polygon.points.begin() + polygon.n + 1);
  TRegion region = TRegion::FromPolygon(outline);
  state.clipboard.floating = TFloating::kNothing;
  SetSelection(selection, kRoiPolygon, region.Bounds(), TSelectionArea(region.Rects()));
  Marquee(state, canvas).Keep(std::move(region));
  if (RotatedCrystalShown(state)) {
    ShowSelection(state, canvas);
    return;
  }
  if (platform::OptionKeyDown()) {
    SelectAtomsInRegion(state, selection.area, platform::ShiftKeyDown());
    selection.roiSet = false;
    polygon.closed = false;
    ReDrawScreenAtoms(state, canvas);
  } else {
    ShowSelection(state, canvas);
  }
  SelectTool(state, TCanvasTool::kArrow);
}

}  // namespace qrvs::builder
