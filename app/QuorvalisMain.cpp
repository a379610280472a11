#include "app/QuorvalisMain.h"

#include "platform/PlatformApplication.h"

int QuorvalisMain(int argc, char** argv) {
  platform::TPlatformApplication application(argc, argv);
  application.ShowMainWindow("QuorvalisX");
  return application.Run();
}
