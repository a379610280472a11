#include "app/ui/TDisplayWindow.h"

#include "app/UserMessages.h"
#include "platform/ui/Port.h"

TDisplayWindow* gDisplayWindow = nullptr;

namespace {

platform::TWindowSpec DisplayWindowSpec(const platform::Rect& bounds) {
  platform::TWindowSpec spec;
  spec.title = "Display";
  spec.bounds = bounds;
  spec.closeBox = false;
  return spec;
}

}  // namespace

TDisplayWindow::TDisplayWindow(const platform::Rect& bounds, TCommander* commander)
    : TWindow(DisplayWindowSpec(bounds), commander) {
  Show();
}

TDisplayWindow::~TDisplayWindow() {
  if (gDisplayWindow == this) gDisplayWindow = nullptr;
}

bool TDisplayWindow::HandleCommand(std::uint32_t id) {
  gAbort = false;
  SetArrowCursor();
  BroadCastMessage(static_cast<long>(id));
  if (MessageHandled()) return true;
  return TWindow::HandleCommand(id);
}

bool TDisplayWindow::GetCommandStatus(long id, bool* enabled, bool* checked) {
  if (GetListenerCommandStatus(id, enabled, checked)) return true;
  return TWindow::GetCommandStatus(id, enabled, checked);
}

void TDisplayWindow::Erase() {
  if (PlatformWindow() == nullptr) return;
  platform::TPort& port = PlatformWindow()->Port();
  port.EraseRect(port.Bounds());
}
