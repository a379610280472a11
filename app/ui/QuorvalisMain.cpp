#include "app/ui/QuorvalisMain.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/TQuorvalisApp.h"
#include "platform/ui/PlatformApplication.h"

int QuorvalisMain(int argc, char** argv, const std::function<void()>& atStart) {
  platform::TPlatformApplication platformApplication(argc, argv);
  // Named from the folder the program was started in, which start-up leaves for the home folder.
  const std::vector<std::filesystem::path> files = platform::TPlatformApplication::ArgumentFiles();

  auto application = std::make_unique<TQuorvalisApp>();
  // Only a finished start-up makes the application reachable: until now messages, polling and
  // window registration through it were inert.
  gTheApp = application.get();
  application->ShowStartUpMessages();
  if (atStart) atStart();
  application->OpenDocuments(files);
  application->MainLoop();
  application.reset();
  return 0;
}
