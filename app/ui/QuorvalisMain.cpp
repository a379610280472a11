#include "app/ui/QuorvalisMain.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/TQuorvalisApp.h"
#include "platform/ui/PlatformApplication.h"

int QuorvalisMain(int argc, char** argv) {
  platform::TPlatformApplication platformApplication(argc, argv);
  std::vector<std::filesystem::path> files;
  for (const std::string& argument : platform::TPlatformApplication::Arguments())
    files.emplace_back(argument);

  auto application = std::make_unique<TQuorvalisApp>();
  // Only a finished start-up makes the application reachable: until now messages, polling and
  // window registration through it were inert.
  gTheApp = application.get();
  application->OpenDocuments(files);
  application->MainLoop();
  application.reset();
  return 0;
}
