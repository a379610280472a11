#pragma once

#include <memory>
#include <string>

namespace platform {

// The process-wide application of the platform layer: owns the toolkit's application object
// and runs the event loop until Quit.
class TPlatformApplication {
public:
  TPlatformApplication(int& argc, char** argv);
  ~TPlatformApplication();
  TPlatformApplication(const TPlatformApplication&) = delete;
  TPlatformApplication& operator=(const TPlatformApplication&) = delete;

  // Shows an empty document window carrying the menu bar.
  void ShowMainWindow(const std::string& title);
  int Run();
  static void Quit();

private:
  struct TImpl;
  std::unique_ptr<TImpl> mImpl;
};

}  // namespace platform
