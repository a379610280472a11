/*
 * Draws a straight contrast line or a 32-bin histogram into a small floating window. Draw and
 * DrawHistogram each erase the whole port first, so the one called last is what shows, whereas
 * DrawContrastCurve adds its line to what is there. No histogram is stored, so a redraw through
 * Draw brings back the line alone.
 */
#include "image/ui/TContrastWindow.h"

#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"

#include <algorithm>

namespace {

platform::Rect Inset(const platform::Rect& r, int by) {
  return platform::MakeRect(r.left + by, r.top + by, r.right - by, r.bottom - by);
}

}  // namespace

TContrastWindow::TContrastWindow() : TWindow(FloatingWindowSpec("Contrast", 64, 64)) {
  SetWindowLayer(TWindowLayerKind::kFloating);
  if (PlatformWindow() != nullptr) {
    PlatformWindow()->SetTitle("Contrast");
    mCurveRect = Inset(PlatformWindow()->Port().Bounds(), 4);
    Draw();
    Show();
  }
}

void TContrastWindow::DrawLine(platform::TPort& port) {
  port.MoveTo(mCurveRect.left, mCurveRect.bottom);
  port.LineTo(mCurveRect.right, mCurveRect.top);
}

void TContrastWindow::Draw() {
  if (!mDrawEnabled || PlatformWindow() == nullptr) return;
  platform::TPort& port = PlatformWindow()->Port();
  port.EraseRect(port.Bounds());
  port.FrameRect(Inset(port.Bounds(), 4));
  DrawLine(port);
  port.Flush();
}

void TContrastWindow::DrawMonoLut() {
  if (platform::TPort* port = platform::CurrentPort()) DrawLine(*port);
}

void TContrastWindow::DrawContrastCurve(float, float) {
  if (PlatformWindow() == nullptr) return;
  // DrawMonoLut draws into the current port, so this window's port is made current first, and the
  // saver puts the previous one back on return.
  platform::TPortSaver saver(&PlatformWindow()->Port());
  DrawMonoLut();
}

void TContrastWindow::DrawHistogram(const std::int32_t* counts) {
  if (PlatformWindow() == nullptr || counts == nullptr) return;
  platform::TPort& port = PlatformWindow()->Port();
  platform::TPortSaver saver(&port);
  port.EraseRect(port.Bounds());
  const platform::Rect r = Inset(port.Bounds(), 4);
  port.FrameRect(r);
  // The caller must supply 32 counts. The floor of 0 together with the test below prevents a
  // division by zero.
  const std::int32_t largest = std::max(0, *std::max_element(counts, counts + 32));
  port.ForeColor({0, 0, 65535});
  if (largest > 0)
    for (int i = 0; i < 32; ++i) {
      // Dividing by 34 rather than 32 keeps the last bar inside the frame: at width 56 and left 4,
      // bar 31 stands at x = 56, short of the right edge at 60.
      const std::int32_t x = (i * r.Width()) / 34 + r.left + 1;
      const auto top = static_cast<std::int32_t>(
          static_cast<float>(r.bottom) - 0.8f * static_cast<float>(r.Height()) * counts[i] / largest);
      port.MoveTo(x, r.bottom - 2);
      port.LineTo(x, top - 2);
    }
  port.ForeColor(platform::kBlack);
}

bool TContrastWindow::DoMouseDownInContent(const platform::TMouseEvent&) { return false; }
