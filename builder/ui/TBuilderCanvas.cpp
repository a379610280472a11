#include "builder/ui/TBuilderCanvas.h"

#include <algorithm>

#include "builder/ui/TPrismolithApp.h"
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

}  // namespace

TBuilderCanvas::TBuilderCanvas(const platform::Rect& bounds, TBuilderState& state) : TWindow(CanvasSpec(bounds)) {
  mView = std::make_unique<TViewWindow>(state, *PlatformWindow());
  mView->drawStripAction = [this](platform::TPort& port) { DrawStatus(port); };
}

TBuilderCanvas::~TBuilderCanvas() = default;

platform::TOffscreenWorld& TBuilderCanvas::World() { return mView->World(); }

int TBuilderCanvas::DrawingWidth() const { return mView->DrawingArea().Width(); }

int TBuilderCanvas::DrawingHeight() const { return mView->DrawingArea().Height(); }

platform::Rect TBuilderCanvas::StatusArea() const {
  // From the layer bar to the grow box, the bottom-right 15-pixel square.
  const int top = DrawingHeight();
  const int left = mView->LayerBar().Bounds().right;
  return platform::MakeRect(left, top, std::max(left, DrawingWidth() - kStatusBarHeight), top + kStatusBarHeight + 1);
}

void TBuilderCanvas::Resized() {
  mView->FitToWindow();
  if (gPrismolithApp != nullptr && gPrismolithApp->Canvas() == this) gPrismolithApp->RedrawView();
  TWindow::Resized();
}

void TBuilderCanvas::Draw() {
  platform::TPlatformWindow* window = PlatformWindow();
  if (window == nullptr) return;
  // The picture, the layer bar and (through the strip action) the position line.
  mView->Draw(window->Port());
}

void TBuilderCanvas::DrawStatus(platform::TPort& port) {
  const platform::Rect bar = StatusArea();
  if (bar.IsEmpty()) return;
  const auto saved = port.SaveState();
  port.PenNormal();
  port.ForeColor({0, 0, 0});
  port.BackColor({0xFFFF, 0xFFFF, 0xFFFF});
  port.EraseRect(bar);
  port.TextSize(9);
  port.MoveTo(bar.left + 4, bar.bottom - 5);
  port.DrawString(mStatus);
  port.RestoreState(*saved);
}

void TBuilderCanvas::SetStatusText(const std::string& text) {
  mStatus = text;
  ++mStatusWrites;
  if (PlatformWindow() != nullptr) PlatformWindow()->InvalidateRect(StatusArea());
}

bool TBuilderCanvas::DoMouseDownInContent(const platform::TMouseEvent& event) {
  TWindow::DoMouseDownInContent(event);
  return mView->MouseDown(event);
}

void TBuilderCanvas::DoKeyDown(const platform::TKeyEvent& key) {
  TWindow::DoKeyDown(key);
  if (!key.modifiers.command) mView->KeyDown(key, 0);
}

void TBuilderCanvas::DoMouseMoved(platform::Point where) {
  if (gPrismolithApp != nullptr && gPrismolithApp->Canvas() == this) gPrismolithApp->SelectCursor(where.h, where.v);
}

void TBuilderCanvas::DoGoAway() {
  // The canvas is the program: closing it is quitting, with the quit questions.
  if (gPrismolithApp != nullptr && gPrismolithApp->Canvas() == this) gPrismolithApp->Quit();
}

}  // namespace qrvs::builder
