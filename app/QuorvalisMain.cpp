#include "app/QuorvalisMain.h"

#include "platform/Commands.h"
#include "platform/Menus.h"
#include "platform/PlatformApplication.h"
#include "platform/PlatformWindow.h"

namespace {

// Until the application object takes over the command road, the program only knows Quit.
class TStartupTarget : public platform::TCommandTarget {
public:
  bool HandleCommandEvent(platform::FourCharCode id, platform::CommandKind kind) override {
    if (id != platform::FourChar("quit")) return false;
    if (kind == platform::CommandKind::Process)
      platform::TPlatformApplication::Quit();
    else
      platform::EnableMenuCommand(id, true);
    return true;
  }
};

}  // namespace

int QuorvalisMain(int argc, char** argv) {
  platform::TPlatformApplication application(argc, argv);
  platform::LoadMenuBar();
  TStartupTarget target;
  platform::SetApplicationTarget(&target);
  platform::TWindowSpec spec;
  spec.title = "QuorvalisX";
  spec.bounds = platform::MakeRect(40, 60, 680, 540);
  platform::TPlatformWindow window(spec);
  window.Show();
  const int status = application.Run();
  platform::SetApplicationTarget(nullptr);
  return status;
}
