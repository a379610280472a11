#include "builder/ui/TBuilderCanvas.h"

#include <algorithm>

#include "builder/ui/TPrismolithApp.h"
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

TBuilderCanvas::TBuilderCanvas(const platform::Rect& bounds) : TWindow(CanvasSpec(bounds)) { MakeWorld(); }

TBuilderCanvas::~TBuilderCanvas() = default;

int TBuilderCanvas::DrawingWidth() const {
  const platform::Rect r = GetWindowRect();
  return std::max(1, r.right - r.left);
}

int TBuilderCanvas::DrawingHeight() const {
  const platform::Rect r = GetWindowRect();
  return std::max(1, r.bottom - r.top - kStatusBarHeight);
}

void TBuilderCanvas::MakeWorld() {
  const int width = DrawingWidth(), height = DrawingHeight();
  if (mWorld) {
    const platform::Rect b = mWorld->Bounds();
    if (b.right - b.left == width && b.bottom - b.top == height) return;
  }
  mWorld = std::make_unique<platform::TOffscreenWorld>(platform::MakeRect(0, 0, width, height), 32);
}

void TBuilderCanvas::Resized() {
  MakeWorld();
  if (gPrismolithApp != nullptr && gPrismolithApp->Canvas() == this) gPrismolithApp->RedrawView();
  TWindow::Resized();
}

void TBuilderCanvas::Draw() {
  platform::TPlatformWindow* window = PlatformWindow();
  if (window == nullptr || !mWorld) return;
  platform::TPort& port = window->Port();
  const platform::Rect world = mWorld->Bounds();
  platform::CopyBits(mWorld->Port(), port, world, world, platform::TransferMode::Copy);
  const int width = DrawingWidth(), top = DrawingHeight();
  const platform::Rect bar = platform::MakeRect(0, top, width, top + kStatusBarHeight);
  port.ForeColor({0, 0, 0});
  port.EraseRect(bar);
  port.FrameRect(bar);
  port.TextSize(9);
  port.MoveTo(4, bar.bottom - 4);
  port.DrawString(mStatus);
}

void TBuilderCanvas::SetStatusText(const std::string& text) {
  mStatus = text;
  ++mStatusWrites;
  if (PlatformWindow() != nullptr) {
    const int width = DrawingWidth(), top = DrawingHeight();
    PlatformWindow()->InvalidateRect(platform::MakeRect(0, top, width, top + kStatusBarHeight));
  }
}

void TBuilderCanvas::DoMouseMoved(platform::Point where) {
  if (gPrismolithApp != nullptr && gPrismolithApp->Canvas() == this) gPrismolithApp->SelectCursor(where.h, where.v);
}

void TBuilderCanvas::DoGoAway() {
  // The canvas is the program: closing it is quitting, with the quit questions.
  if (gPrismolithApp != nullptr && gPrismolithApp->Canvas() == this) gPrismolithApp->Quit();
}

void TCanvasPainter::Erase() {
  platform::TPort& port = mCanvas.World().Port();
  port.PenNormal();
  port.BackColor({0xFFFF, 0xFFFF, 0xFFFF});
  port.EraseRect(mCanvas.World().Bounds());
}

void TCanvasPainter::Face(const UCellFace& face, bool hidden) {
  platform::TPort& port = mCanvas.World().Port();
  const int height = mCanvas.DrawingHeight();
  port.ForeColor(hidden ? platform::RGBColor{0xA000, 0xA000, 0xA000} : platform::RGBColor{0, 0, 0});
  auto at = [&](int k) {
    return platform::Point{static_cast<int>(face.corner[std::size_t(k)][0]),
                           height - 1 - static_cast<int>(face.corner[std::size_t(k)][1])};
  };
  port.MoveTo(at(3).h, at(3).v);
  for (int k = 0; k < 4; ++k) port.LineTo(at(k).h, at(k).v);
  port.ForeColor({0, 0, 0});
}

void TCanvasPainter::Plane(const TPlaneOnScreen& plane) {
  platform::TPort& port = mCanvas.World().Port();
  const int height = mCanvas.DrawingHeight();
  std::vector<platform::Point> polygon;
  for (const auto& vertex : plane.vertices)
    polygon.push_back({static_cast<int>(vertex[0]), height - 1 - static_cast<int>(vertex[1])});
  if (polygon.size() >= 3) port.FramePoly(polygon);
}

void TCanvasPainter::Balls(const std::vector<ScreenAtomRec>& atoms, bool threeD, const std::array<float, 3>& plane) {
  (void)threeD;
  (void)plane;
  platform::TPort& port = mCanvas.World().Port();
  const int height = mCanvas.DrawingHeight();
  for (const ScreenAtomRec& atom : atoms) {
    if (!(atom.occupancy > 0)) continue;
    const int r = std::max(1, atom.radius), v = height - 1 - atom.sy;
    const platform::Rect disc = platform::MakeRect(atom.sx - r, v - r, atom.sx + r, v + r);
    port.ForeColor({0xC000, 0xC000, 0xE000});
    port.PaintOval(disc);
    port.ForeColor({0, 0, 0});
    port.FrameOval(disc);
  }
}

}  // namespace qrvs::builder
