/*
 * Makes the home folder the process's working folder and sets gTheScriptFileSpec to "untitled"
 * inside it only once that change has succeeded.
 */
#include "app/ui/StartupServices.h"

#include <system_error>

#include "platform/FilePaths.h"

std::filesystem::path gTheScriptFileSpec;

void InitializeWorkingDirectory() {
  const std::filesystem::path home = platform::HomeFolder();
  std::error_code error;
  if (home.empty() || !std::filesystem::is_directory(home, error)) return;
  std::filesystem::current_path(home, error);
  if (!error) gTheScriptFileSpec = home / "untitled";
}
