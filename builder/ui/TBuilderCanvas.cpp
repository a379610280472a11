/*
 * Hosts the crystal view in a document window and adds the grow box and the position line to its
 * bottom strip. Draw hands the port to the view, which calls back through drawStripAction to have
 * the strip painted; mouseDownAction likewise brings clicks back to the canvas tools. Keys and
 * clicks pass through TWindow first and then to the view, while mouse moves and the close box go
 * to the owner.
 */
#include "builder/ui/TBuilderCanvas.h"

#include <algorithm>

#include "builder/BackgroundMapping.h"
#include "builder/TBuilderState.h"
#include "builder/ui/BuilderWindows.h"
#include "builder/ui/CanvasMouse.h"
#include "builder/ui/CanvasTools.h"
#include "builder/ui/OffscreenPort.h"
#include "builder/ui/ViewWindow.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/Port.h"

namespace qrvs::builder {

namespace {

platform::TWindowSpec CanvasSpec(const platform::Rect& bounds) {
  platform::TWindowSpec spec;
  spec.title = "PrismolithX";
  spec.bounds = bounds;
  return spec;
}

// The grow box in the bottom-right corner: two overlapping squares.
void DrawGrow(platform::TPort& port, const platform::Rect& box) {
  if (box.IsEmpty()) return;
  const auto saved = port.SaveState();
  port.PenNormal();
  port.ClipRect(box);
  port.BackColor(platform::kWhite);
  port.ForeColor(platform::kBlack);
  port.EraseRect(box);
  port.FrameRect(box);
  // Neither square is erased inside, so their overlap shows. In a 15-pixel box at 0, 0 they run
  // from 3 to 9 and from 5 to 12.
  port.FrameRect(platform::MakeRect(box.left + 3, box.top + 3, box.left + 9, box.top + 9));
  port.FrameRect(platform::MakeRect(box.left + 5, box.top + 5, box.right - 3, box.bottom - 3));
  port.RestoreState(*saved);
}

}  // namespace

TBuilderCanvas::TBuilderCanvas(const platform::Rect& bounds, TBuilderState& state, TCanvasOwner& owner)
    : TWindow(CanvasSpec(bounds)), mOwner(owner), mState(state) {
  // The view comes first, since the actions are set on it. Both capture this, which holds because
  // the canvas owns the view.
  mView = std::make_unique<TViewWindow>(state, *PlatformWindow());
  mView->drawStripAction = [this](platform::TPort& port) { DrawStatus(port); };
  mView->mouseDownAction = [this](const platform::TMouseEvent& event) { DoMouseDownInCanvas(mState, *this, event); };
  const platform::Rect port = PlatformWindow()->Port().Bounds();
  mControls = CreateCanvasControls(port.Width(), port.Height());
  SetCanvasPort(&PlatformWindow()->Port());
}

// Withdraws the port that the constructor published. The platform window belongs to the base class
// and still exists here, so its port can be compared; afterwards neither the current port nor the
// canvas port may point to it.
TBuilderCanvas::~TBuilderCanvas() {
  if (PlatformWindow() != nullptr && platform::CurrentPort() == &PlatformWindow()->Port()) platform::SetCurrentPort(nullptr);
  SetCanvasPort(nullptr);
}

bool TBuilderCanvas::MakeWorlds(const platform::Rect& r) { return mView->MakeWorlds(r); }

platform::TOffscreenWorld* TBuilderCanvas::OverlayWorld() const { return mView->OverlayWorld(); }

platform::TOffscreenWorld* TBuilderCanvas::ClipBufferWorld() const { return mView->ClipBufferWorld(); }

platform::Rect TBuilderCanvas::GraphicsClip() const {
  // The qualified name is needed: inside the class the member GraphicsClip hides the free function
  // of that name.
  return qrvs::builder::GraphicsClip(PlatformWindow()->Port().Bounds(), mControls,
                                     mState.guideRuler.visible);
}

int TBuilderCanvas::DrawingWidth() const { return mView->DrawingArea().Width(); }

int TBuilderCanvas::DrawingHeight() const { return mView->DrawingArea().Height(); }

platform::Rect TBuilderCanvas::StatusArea() const {
  // From the layer bar to the grow box, the bottom-right 15-pixel square.
  const int top = DrawingHeight();
  const int left = mView->LayerBar().Bounds().right;
  // With a drawing area of 600 by 400 and a layer bar ending at 150 this is 150, 400 to 585, 416.
  // The std::max makes the area empty instead of inverted when the window is too narrow, and
  // DrawStatus then skips the text.
  return platform::MakeRect(left, top, std::max(left, DrawingWidth() - kStatusBarHeight), top + kStatusBarHeight + 1);
}

void TBuilderCanvas::Resized() {
  // The view is fitted first, because the drawing width and height used by the strip are read from
  // it.
  mView->FitToWindow();
  const platform::Rect port = PlatformWindow()->Port().Bounds();
  // However the size changed (the grow box or the window manager's frame), the line annotations
  // go and the background returns to its own frame, centred.
  const bool sizeChanged = mLastWidth >= 0 && (port.Width() != mLastWidth || port.Height() != mLastHeight);
  // Stored only after the comparison. The initial -1 makes the first call just record the size;
  // after 600 by 400, a second call at that size keeps the annotations, while 601 by 400 deletes
  // them.
  mLastWidth = port.Width(), mLastHeight = port.Height();
  if (sizeChanged) {
    TBuilderState& state = mView->State();
    DeleteLineAnnotations(state, *mView);
    if (state.background.present) PlaceBackground(state.background, state.background.frame, port.right, port.bottom);
  }
  mControls = SizeControls(mControls, port.Width(), port.Height());
  // The owner is told last, since it draws the view again and needs the new controls and
  // background in place.
  mOwner.CanvasResized();
  TWindow::Resized();
}

void TBuilderCanvas::Draw() {
  platform::TPlatformWindow* window = PlatformWindow();
  if (window == nullptr) return;
  // The picture, the layer bar and (through the strip action) the position line.
  mView->Draw(window->Port());
}

void TBuilderCanvas::DrawStatus(platform::TPort& port) {
  // Drawn before the test for an empty bar, so the grow box stays even when no room is left for
  // the text.
  DrawGrow(port, mControls.grow);
  const platform::Rect bar = StatusArea();
  if (bar.IsEmpty()) return;
  const auto saved = port.SaveState();
  // Framed, erased inside, the text 4 pixels in from the left and 3 up from the bottom.
  port.PenNormal();
  // The clip cuts off a status text longer than the bar, which would otherwise run into the grow
  // box.
  port.ClipRect(bar);
  port.ForeColor(platform::kBlack);
  port.BackColor(platform::kWhite);
  port.FrameRect(bar);
  const platform::Rect inside = platform::MakeRect(bar.left + 1, bar.top + 1, bar.right - 1, bar.bottom - 1);
  port.EraseRect(inside);
  port.TextSize(9);
  port.MoveTo(inside.left + 4, inside.bottom - 3);
  port.DrawString(mStatus);
  port.RestoreState(*saved);
}

// Only marks the strip as invalid; the text appears with the next Draw. The counter goes up even
// when the text is the same as before.
void TBuilderCanvas::SetStatusText(const std::string& text) {
  mStatus = text;
  ++mStatusWrites;
  if (PlatformWindow() != nullptr) PlatformWindow()->InvalidateRect(StatusArea());
}

bool TBuilderCanvas::DoMouseDownInContent(const platform::TMouseEvent& event) {
  // The base class sees the click too, but its answer is dropped: the view's decides.
  TWindow::DoMouseDownInContent(event);
  return mView->MouseDown(event);
}

void TBuilderCanvas::DoKeyDown(const platform::TKeyEvent& key) {
  TWindow::DoKeyDown(key);
  // Command combinations stop at the base class and never reach the view as drawing keys.
  if (!key.modifiers.command) mView->KeyDown(key, 0);
}

void TBuilderCanvas::DoMouseMoved(platform::Point where) { mOwner.CanvasMouseMoved(where); }

void TBuilderCanvas::DoGoAway() {
  // The canvas is the program: closing it is quitting, with the quit questions.
  mOwner.CanvasClosed();
}

}  // namespace qrvs::builder
