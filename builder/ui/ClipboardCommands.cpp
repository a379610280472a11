#include "builder/ui/ClipboardCommands.h"

#include <optional>
#include <utility>

#include "builder/AtomClipboard.h"
#include "builder/SectionEdits.h"
#include "builder/Selection.h"
#include "builder/TBuilderState.h"
#include "builder/ui/CanvasSelection.h"
#include "builder/ui/CanvasTools.h"
#include "builder/ui/ScreenRedraw.h"
#include "builder/ui/SystemClipboard.h"
#include "builder/ui/TBuilderCanvas.h"
#include "builder/ui/ViewWindow.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"

namespace qrvs::builder {

namespace {

constexpr std::int32_t kViewerWidth = 300, kViewerHeight = 200;

// The canvas's picture inside the marquee into the clip buffer, masked by the marquee's pixels,
// with where it lies and its shape. False without a clip buffer.
bool TakePicture(TBuilderState& state, TViewWindow& canvas, platform::TOffscreenWorld* clipBuffer) {
  if (clipBuffer == nullptr) return false;
  platform::TPort& port = clipBuffer->Port();
  const auto saved = port.SaveState();
  port.BackColor(platform::kWhite);
  port.ForeColor(platform::kBlack);
  port.EraseRect(port.Bounds());
  const platform::Rect& r = state.selection.roiRect;
  platform::CopyBits(canvas.OffscreenPort(), port, r, r, platform::TransferMode::Copy,
                     &SelectionRegion(state, canvas));
  port.RestoreState(*saved);
  state.clipboard.pictureArea = state.selection.area;
  state.clipboard.holdsContent = true;
  return true;
}

bool RotatedCrystal(const TBuilderState& state) { return state.view.ShowsCrystal(TXtalViewKind::kUnitCellBlock); }

// The marquee committed (a floating paste lands) while the marquee itself is kept for the
// command that follows.
void CommitKeepingMarquee(TBuilderState& state, TViewWindow& canvas) {
  const TSelectionState kept = state.selection;
  EraseRoi(state, canvas);
  SetSelection(state.selection, kept.typeOfRoi, kept.roiRect, kept.area);
}

// The region commands' checks, then the commit: false when the command must stop.
bool TakeMarquee(TBuilderState& state, TViewWindow& canvas) {
  if (NoSelection(state) || NotInBounds(state)) return false;
  CommitKeepingMarquee(state, canvas);
  return true;
}

// A cut while a screen picture floats takes the picture away, marquee and all, and no more: it
// never was part of the canvas. True when there was one.
bool CutFloatingPicture(TBuilderState& state, TViewWindow& canvas) {
  if (state.clipboard.floating != TFloating::kScreenPicture) return false;
  DropMarquee(state, canvas);
  return true;
}

void DoCopyScreen(TBuilderState& state, TViewWindow& canvas, platform::TOffscreenWorld* clipBuffer) {
  if (!TakeMarquee(state, canvas) || !TakePicture(state, canvas, clipBuffer)) return;
  // The copy floats where it was taken: dragging the marquee moves a copy and leaves the original.
  state.clipboard.floating = TFloating::kScreenPicture;
  state.clipboard.pictureExported = false;
  ShowSelection(state, canvas);
}

void DoCutScreen(TBuilderState& state, TViewWindow& canvas, platform::TOffscreenWorld* clipBuffer) {
  if (NoSelection(state) || NotInBounds(state) || clipBuffer == nullptr) return;
  if (CutFloatingPicture(state, canvas)) return;
  // Floating atoms are dropped by a cut, not pasted.
  state.clipboard.floating = TFloating::kNothing;
  CommitKeepingMarquee(state, canvas);
  TakePicture(state, canvas, clipBuffer);
  platform::TPort& world = canvas.OffscreenPort();
  const auto saved = world.SaveState();
  world.BackColor(platform::kWhite);
  world.EraseRegion(SelectionRegion(state, canvas));
  world.RestoreState(*saved);
  state.clipboard.pictureExported = false;
  // The emptied area shows under the marquee, which stays; nothing floats.
  ShowSelection(state, canvas);
}

// The marquee a paste without one gets: the picture's shape centred in the drawing area (halves
// truncated), outlined as a rectangle when it is one.
void CentrePictureMarquee(TBuilderState& state, const platform::Rect& drawingArea) {
  const TSelectionArea& picture = state.clipboard.pictureArea;
  const platform::Rect b = picture.Bounds();
  const std::int32_t dh = (drawingArea.Width() - b.Width()) / 2 - b.left;
  const std::int32_t dv = (drawingArea.Height() - b.Height()) / 2 - b.top;
  TSelectionArea area = picture;
  area.Translate(dh, dv);
  const RoiType type = area.Rects().size() == 1 ? kRoiRect : kRoiPolygon;
  const platform::Rect r = area.Bounds();
  SetSelection(state.selection, type, r, std::move(area));
}

void DoPasteScreen(TBuilderState& state, TBuilderCanvas& canvas) {
  TViewWindow& view = canvas.View();
  if (canvas.ClipBufferWorld() == nullptr) return;
  TAtomClipboard& clip = state.clipboard;
  if (!clip.holdsContent && !WriteScrapToClip(state, canvas)) return;
  if (clip.pictureArea.IsEmpty()) return;
  // Without a marquee the picture lands centred; in one it takes the marquee's place and shape,
  // scaled to it.
  if (!state.selection.roiSet) CentrePictureMarquee(state, view.DrawingArea());
  clip.floating = TFloating::kScreenPicture;
  ShowSelection(state, view);
}

void DoCutAtoms(TBuilderState& state, TViewWindow& canvas, platform::TOffscreenWorld* clipBuffer) {
  if (!AtomClipboardView(state) && !RotatedCrystal(state)) return;
  if (NoSelection(state) || NotInBounds(state)) return;
  if (CutFloatingPicture(state, canvas)) return;
  // Floating atoms are dropped by a cut, not pasted.
  state.clipboard.floating = TFloating::kNothing;
  CommitKeepingMarquee(state, canvas);
  TakePicture(state, canvas, clipBuffer);
  if (CutAtoms(state)) ReDrawScreenAtoms(state, canvas);
}

void DoCopyAtoms(TBuilderState& state, TViewWindow& canvas, platform::TOffscreenWorld* clipBuffer) {
  if (!AtomClipboardView(state) || !TakeMarquee(state, canvas)) return;
  TakePicture(state, canvas, clipBuffer);
  if (CopyAtoms(state)) ShowSelection(state, canvas);
}

void DoPasteAtoms(TBuilderState& state, TViewWindow& canvas) {
  if (!AtomClipboardView(state) || !state.clipboard.holdsContent) return;
  // The paste replaces what floats: the marquee in place goes without pasting it.
  DropMarquee(state, canvas);
  if (PasteAtoms(state)) ShowSelection(state, canvas);
}

}  // namespace

void DoCut(TBuilderState& state, TBuilderCanvas& canvas, bool optionDown) {
  if (EditActsOnPicture(state, optionDown))
    DoCutScreen(state, canvas.View(), canvas.ClipBufferWorld());
  else
    DoCutAtoms(state, canvas.View(), canvas.ClipBufferWorld());
}

void DoCopy(TBuilderState& state, TBuilderCanvas& canvas, bool optionDown) {
  if (EditActsOnPicture(state, optionDown))
    DoCopyScreen(state, canvas.View(), canvas.ClipBufferWorld());
  else
    DoCopyAtoms(state, canvas.View(), canvas.ClipBufferWorld());
}

void DoPaste(TBuilderState& state, TBuilderCanvas& canvas, bool optionDown) {
  if (EditActsOnPicture(state, optionDown))
    DoPasteScreen(state, canvas);
  else
    DoPasteAtoms(state, canvas.View());
}

void DoSelectAll(TBuilderState& state, TViewWindow& canvas) {
  SelectWholeArea(state);
  ShowSelection(state, canvas);
}

void DoPrecipitate(TBuilderState& state, TViewWindow& canvas, bool ofA) {
  state.precipitateA = ofA;
  const std::optional<TCanvasRegion> region = SelectionCanvasRegion(state);
  const TPrecipitateResult result = CreatePrecipitate(state, region ? &*region : nullptr);
  if (!result.done) return;
  KeepRemovedAtoms(state, result.precipitateRemoved);
  ReDrawScreenAtoms(state, canvas);
  ShowSelection(state, canvas);
}

void CommitAtomPasteInWindow(TBuilderState& state, TViewWindow& canvas) {
  if (state.clipboard.floating != TFloating::kAtomsPicture) return;
  // Drawn again whether or not atoms were added: the stamped picture gives way to the atoms.
  CommitFloatingAtoms(state);
  ReDrawScreenAtoms(state, canvas);
}

TViewerPlacement ViewerPlacement(const platform::Rect& picture, std::int32_t width, std::int32_t height) {
  TViewerPlacement p;
  const auto axis = [](std::int32_t start, std::int32_t size, std::int32_t room, std::int32_t& from, std::int32_t& to,
                       std::int32_t& at) {
    if (size < room) {
      from = start, to = start + size, at = (room - size) / 2;
    } else {
      from = start + (size - room) / 2, to = from + room, at = 0;
    }
  };
  std::int32_t h0 = 0, h1 = 0, dh = 0, v0 = 0, v1 = 0, dv = 0;
  axis(picture.left, picture.Width(), width, h0, h1, dh);
  axis(picture.top, picture.Height(), height, v0, v1, dv);
  p.source = platform::MakeRect(h0, v0, h1, v1);
  p.destination = platform::MakeRect(dh, dv, dh + (h1 - h0), dv + (v1 - v0));
  return p;
}

namespace {

platform::TWindowSpec ViewerSpec() {
  platform::TWindowSpec spec = FloatingWindowSpec("Clipboard", kViewerWidth, kViewerHeight);
  spec.closeBox = true;
  return spec;
}

}  // namespace

TClipboardWindow::TClipboardWindow(std::function<void()> closed) : TWindow(ViewerSpec()), mClosed(std::move(closed)) {}

void TClipboardWindow::PlaceBeside(const platform::Rect& canvasFrame, const platform::Rect& screen) {
  // Room for the viewer's own frame: its borders beside it, its title bar above it.
  constexpr std::int32_t kGap = 12, kTitleBar = 40;
  const platform::Rect size = GetWindowRect();
  std::int32_t left = canvasFrame.right + kGap, top = canvasFrame.top + kTitleBar;
  if (left + size.Width() + kGap > screen.right) {
    left = std::max(screen.left + kGap, canvasFrame.right - size.Width());
    top = canvasFrame.bottom + kTitleBar;
    if (top + size.Height() + kGap > screen.bottom) {
      left = std::max(screen.left, screen.right - size.Width() - kGap);
      top = canvasFrame.top + kTitleBar;
    }
  }
  MoveTopLeftOfContentTo(left, top);
}

void TClipboardWindow::ShowPicture(const platform::TPort* clipBuffer, const platform::Rect& picture) {
  mClip = clipBuffer;
  mPicture = picture;
  Draw();
}

void TClipboardWindow::Draw() {
  if (PlatformWindow() == nullptr) return;
  platform::TPort& port = PlatformWindow()->Port();
  const auto saved = port.SaveState();
  port.BackColor(platform::kWhite);
  port.ForeColor(platform::kBlack);
  port.EraseRect(port.Bounds());
  if (mClip != nullptr && !mPicture.IsEmpty()) {
    const platform::Rect room = port.Bounds();
    const TViewerPlacement p = ViewerPlacement(mPicture, room.Width(), room.Height());
    platform::CopyBits(*mClip, port, p.source, p.destination, platform::TransferMode::Copy);
  }
  port.RestoreState(*saved);
}

void TClipboardWindow::DoGoAway() {
  if (PlatformWindow() != nullptr) PlatformWindow()->Hide();
  if (mClosed) mClosed();
}

}  // namespace qrvs::builder
