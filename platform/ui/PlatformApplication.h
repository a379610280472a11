#pragma once
// The process-wide application of the platform layer: owns the toolkit's application object,
// watches every input event (for the modifier, space-bar and button state of Events.h, and so
// that a menu shortcut's item gets its UpdateStatus before it fires), and runs the event loop
// until Quit. Exactly one exists while windows, menus or ports are used.
//
// Typical start-up: construct it, LoadMenuBar() (Menus.h), SetApplicationTarget (Commands.h),
// make windows, Run().

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class TPlatformApplication {
public:
  // argc and argv must outlive the application (the toolkit keeps them).
  TPlatformApplication(int& argc, char** argv);
  ~TPlatformApplication();
  TPlatformApplication(const TPlatformApplication&) = delete;
  TPlatformApplication& operator=(const TPlatformApplication&) = delete;

  static TPlatformApplication* Instance();

  // The program's name (QuorvalisX unless set): the title of its alerts and the window class by
  // which task bars group its windows. Set before the first window opens.
  static void SetProgramName(const std::string& name);

  // The program's arguments after its own name, without those the toolkit took for itself
  // (files to open at start-up, for instance).
  static std::vector<std::string> Arguments();
  // The same as files, named from the current folder.
  static std::vector<std::filesystem::path> ArgumentFiles();

  // Runs the application loop until Quit; returns the exit status Quit gave.
  int Run();
  // Ends the loop that Run started (and so the program's main loop).
  static void Quit(int status = 0);

  // Whether another program is in front. Messages raised meanwhile wait for the next activation.
  static bool IsInBackground();
  // Called with true when the program comes to the front and false when it goes behind another
  // (served also during PollEvents). One handler; an empty function removes it.
  void SetActivationHandler(std::function<void(bool active)> handler);
  // Marks the program for the user's attention (the window system's notification of a
  // background program that wants to be brought forward).
  static void RequestAttention();

private:
  struct TImpl;
  std::unique_ptr<TImpl> mImpl;
};

}  // namespace platform
