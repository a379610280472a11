/*
 * Opens a single start-up window and runs the event loop until the program quits, returning the
 * loop's status.
 */
#include "app/QuorvalisMain.h"

#include "platform/Commands.h"
#include "platform/Menus.h"
#include "platform/PlatformApplication.h"
#include "platform/PlatformWindow.h"

namespace {

// Until the application object takes over the command road, the program knows only Quit, and
// closing its one window quits too.
class TStartupWindow : public platform::TWindowHandler {
public:
  // Serves both running and status requests: Process quits, while another kind only enables the
  // menu item. False leaves other commands unhandled.
  bool HandleCommandEvent(platform::FourCharCode id, platform::CommandKind kind) override {
    if (id != platform::FourChar("quit")) return false;
    if (kind == platform::CommandKind::Process)
      platform::TPlatformApplication::Quit();
    else
      platform::EnableMenuCommand(id, true);
    return true;
  }
  void CloseRequested(platform::TPlatformWindow&) override { platform::TPlatformApplication::Quit(); }
};

}  // namespace

int QuorvalisMain(int argc, char** argv) {
  platform::TPlatformApplication application(argc, argv);
  platform::LoadMenuBar();
  // Declared before the window so that it is destroyed after it, as the window is given its
  // address.
  TStartupWindow startup;
  platform::SetApplicationTarget(&startup);
  platform::TWindowSpec spec;
  spec.title = "QuorvalisX";
  // The order is left, top, right, bottom, giving 640 by 480.
  spec.bounds = platform::MakeRect(40, 60, 680, 540);
  platform::TPlatformWindow window(spec, &startup);
  window.Show();
  const int status = application.Run();
  // Withdraws the pointer before startup goes out of scope.
  platform::SetApplicationTarget(nullptr);
  return status;
}
