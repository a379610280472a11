/*
 * Keeps a point marker's box, handles and on-screen drawing in step. Since a second Draw in
 * exclusive-or mode erases the first, a move with the mouse runs as a Draw at the old place,
 * MoveTo, then a Draw at the new one. Pan and Zoom change only the stored geometry and draw
 * nothing themselves.
 */
#include "app/ui/CSelectionPoint.h"

#include "app/ui/CSelection.h"
#include "app/ui/TWindow.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"

namespace {

using platform::MakeRect;
using platform::Point;
using platform::Rect;

constexpr int kHalfBox = 8;
constexpr int kTick = 4;

}  // namespace

CSelectionPoint::CSelectionPoint(const Point& where, TWindow* window) : mWindow(window) {
  MoveTo(where);
  Draw(false);
}

CSelectionPoint::~CSelectionPoint() { Draw(false); }

platform::TPort* CSelectionPoint::DrawingPort() const {
  if (mWindow != nullptr && mWindow->PlatformWindow() != nullptr) return &mWindow->PlatformWindow()->Port();
  return platform::CurrentPort();
}

void CSelectionPoint::MoveTo(const Point& where) {
  mPoint = where;
  mPointBox = MakeRect(where.h - kHalfBox, where.v - kHalfBox, where.h + kHalfBox, where.v + kHalfBox);
  SetActiveHandles();
}

void CSelectionPoint::SetActiveHandles() {
  const Rect& b = mPointBox;
  if (b.IsEmpty()) {
    mHandleRects.fill(Rect{});
  } else {
    const int midH = (b.left + b.right) / 2, midV = (b.top + b.bottom) / 2;
    const Point centres[4] = {{midH, b.top}, {b.right, midV}, {midH, b.bottom}, {b.left, midV}};
    for (std::size_t i = 0; i < 4; ++i)
      mHandleRects[i] = MakeRect(centres[i].h - 3, centres[i].v - 3, centres[i].h + 3, centres[i].v + 3);
  }
  mOutline = platform::TRegion::FromRect(b);
}

void CSelectionPoint::DrawTicks(platform::TPort& port) {
  const Rect& b = mPointBox;
  const int midH = (b.left + b.right) / 2, midV = (b.top + b.bottom) / 2;
  port.PenSize(2, 2);
  port.MoveTo(midH, b.top);
  port.LineTo(midH, b.top + kTick);
  port.MoveTo(b.right, midV);
  port.LineTo(b.right - kTick, midV);
  port.MoveTo(midH, b.bottom);
  port.LineTo(midH, b.bottom - kTick);
  port.MoveTo(b.left, midV);
  port.LineTo(b.left + kTick, midV);
}

// The flag has no effect here. Clip, pen mode and pattern are changed for the ticks, so the port's
// state is saved first and put back after.
void CSelectionPoint::Draw(bool) {
  platform::TPort* port = DrawingPort();
  if (port == nullptr) return;
  const auto state = port->SaveState();
  if (mClipRegion) port->SetClip(*mClipRegion);
  port->PenMode(platform::TransferMode::Xor);
  port->PenPattern(platform::kGrayPattern);
  DrawTicks(*port);
  port->RestoreState(*state);
}

void CSelectionPoint::DrawSelection() {
  platform::TPort* port = DrawingPort();
  if (port == nullptr) return;
  const auto state = port->SaveState();
  port->PenNormal();
  port->ForeColor(RGBred);
  DrawTicks(*port);
  port->ForeColor(RGBblack);
  port->RestoreState(*state);
}

void CSelectionPoint::Update(const Rect& area) {
  const platform::TRegion inside =
      platform::TRegion::FromRect(MakeRect(area.left + 1, area.top + 1, area.right - 1, area.bottom - 1));
  // The drawing is clipped to the repainted area, because an unclipped Draw would erase the ticks
  // still standing outside it. The region held before is set aside and returned afterwards.
  std::unique_ptr<platform::TRegion> own = std::move(mClipRegion);
  mClipRegion = std::make_unique<platform::TRegion>(own ? own->Intersected(inside) : inside);
  Draw(false);
  mClipRegion = std::move(own);
}

void CSelectionPoint::DoMouseDown(const Point& where) {
  // Decided once, before anything moves: MoveTo centres the box on the mouse, so a later test
  // would find the mouse inside it.
  const bool inside = mPointBox.Contains(where);
  Draw(false);
  if (!inside) MoveTo(where);
  Draw(false);
  Point previous = where;
  TrackMouseMoves(mWindow, [&](Point mouse) {
    Draw(false);
    // Moving by the mouse's step keeps the grip: a point at 100 gripped at 105 goes to 110 when
    // the mouse reaches 115.
    if (inside)
      MoveTo({mPoint.h + mouse.h - previous.h, mPoint.v + mouse.v - previous.v});
    else
      MoveTo(mouse);
    previous = mouse;
    Draw(false);
  });
}

void CSelectionPoint::Modify(const Point& where) {
  if (mPointBox.Contains(where)) DoMouseDown(where);
}

void CSelectionPoint::Pan(int dh, int dv) { MoveTo({mPoint.h + dh, mPoint.v + dv}); }

void CSelectionPoint::Zoom(float factor, int dh, int dv) {
  const Rect& b = mPointBox;
  const int centreH = (b.left + b.right) / 2 + dh;
  const int centreV = (b.top + b.bottom) / 2 + dv;
  // Rounds to the nearest pixel: 16 at a factor of 1.4 gives 22.4 + 0.5, cut to 22.
  const int width = static_cast<int>(static_cast<float>(b.Width()) * factor + 0.5);
  const int height = static_cast<int>(static_cast<float>(b.Height()) * factor + 0.5);
  mPointBox = MakeRect(centreH - width / 2, centreV - height / 2, centreH - width / 2 + width,
                       centreV - height / 2 + height);
  mPoint = {centreH, centreV};
  // MoveTo would bring the box back to 16 pixels, so only the handles and outline are rebuilt.
  SetActiveHandles();
}
