#pragma once
// The base of the program's one application object. It is the commander that the display
// window listens to, keeps the list of registered windows, takes the commands that no window
// took (the last stop of the command road) and runs the event loop.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "app/TCommander.h"

class TWindow;
class TWindowList;

class TApplication : public TCommander {
public:
  // Installs the application as the last stop of every command.
  TApplication();
  ~TApplication() override;

  // Runs the event loop until the quit command ends it, then CleanUp.
  virtual void MainLoop();
  // Registers a window (the list does not own it), or unregisters it.
  virtual void AddWindow(TWindow* window);
  virtual void RemoveWindow(TWindow* window);
  virtual void OpenFinderFile(const std::filesystem::path& file) { (void)file; }
  virtual int GetToolIndex() { return -1; }
  // 'abou' and 'quit'; true when taken.
  virtual bool HandleCommand(std::uint32_t id);
  // Enables 'abou'; true when the id is known here.
  virtual bool UpdateCommandStatus(std::uint32_t id);
  // After the event loop: forgets the window list (the windows stay with their owners).
  virtual void CleanUp();
  // The program has come to the front (true) or gone behind another program (false).
  virtual void DoActivate(bool active) { (void)active; }
  virtual void DoAbout() {}
  // Shows a message to the user. The program's messages refuse a request or tell of a failure,
  // so their alert carries the warning icon.
  virtual void ReportMessage(std::string_view text);

protected:
  // The message's alert, with the warning icon for a failure the user must act on.
  static void ShowMessageAlert(std::string_view text, bool warning);

public:
  // The request to open files given to the program (on its command line): one structure at a
  // time, so several files are refused with a message and none is opened.
  void OpenDocuments(const std::vector<std::filesystem::path>& files);

  TWindowList* WindowList() const { return mWindowList.get(); }
  bool QuitRequested() const { return mQuitRequested; }

protected:
  bool mQuitRequested = false;

private:
  class TCommandEvents;
  void CleanUpWindowList();
  std::unique_ptr<TCommandEvents> mCommandEvents;
  std::unique_ptr<TWindowList> mWindowList;
};
