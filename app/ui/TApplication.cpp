/*
 * Connects the platform's commands and event loop to the application object. A command arrives at
 * TCommandEvents, which turns it into HandleCommand or UpdateCommandStatus, both virtual so that a
 * derived application can take more. Registered windows and the window list point at each other,
 * and cleaning up cuts both links.
 */
#include "app/ui/TApplication.h"

#include <string>

#include "app/ui/EventDispatch.h"
#include "platform/Geometry.h"
#include "app/ui/TWindow.h"
#include "app/ui/TWindowList.h"
#include "platform/ui/Commands.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformApplication.h"
#include "platform/Str255.h"

class TApplication::TCommandEvents : public platform::TCommandTarget {
public:
  explicit TCommandEvents(TApplication& application) : mApplication(application) {}
  bool HandleCommandEvent(platform::FourCharCode id, platform::CommandKind kind) override {
    return RunEventHandler([&]() -> bool {
      // Every kind other than Process is treated as a request for the command's status.
      return kind == platform::CommandKind::Process ? mApplication.HandleCommand(id)
                                                    : mApplication.UpdateCommandStatus(id);
    });
  }

private:
  TApplication& mApplication;
};

TApplication::TApplication()
    : mCommandEvents(std::make_unique<TCommandEvents>(*this)),
      mWindowList(std::make_unique<TWindowList>()) {
  // Comes last, when the adapter and the window list both exist.
  platform::SetApplicationTarget(mCommandEvents.get());
}

TApplication::~TApplication() {
  // The adapter dies with this object, so the platform must not keep its address; a target
  // installed since by someone else is left in place.
  if (platform::ApplicationTarget() == mCommandEvents.get())
    platform::SetApplicationTarget(nullptr);
  // Does nothing if CleanUp has already dropped the list.
  CleanUpWindowList();
}

void TApplication::MainLoop() {
  // Without a platform application there is no loop to run, and CleanUp follows at once.
  if (platform::TPlatformApplication* platformApp = platform::TPlatformApplication::Instance())
    platformApp->Run();
  CleanUp();
}

void TApplication::AddWindow(TWindow* window) {
  // After CleanUp the list is gone, and late registrations are ignored.
  if (!mWindowList || window == nullptr) return;
  mWindowList->AddTWindow(window);
  window->SetOwningList(mWindowList.get());
}

void TApplication::RemoveWindow(TWindow* window) {
  if (!mWindowList || window == nullptr) return;
  mWindowList->RemoveTWindow(window);
  // A window that has meanwhile joined another list keeps its link to that one.
  if (window->OwningList() == mWindowList.get()) window->SetOwningList(nullptr);
}

bool TApplication::HandleCommand(std::uint32_t id) {
  switch (id) {
    case platform::FourChar("abou"):
      DoAbout();
      return true;
    case platform::FourChar("quit"):
      // Set before the loop is told to end, so QuitRequested() is already true while it winds
      // down.
      mQuitRequested = true;
      platform::TPlatformApplication::Quit();
      return true;
    default:
      return false;
  }
}

bool TApplication::UpdateCommandStatus(std::uint32_t id) {
  if (id != platform::FourChar("abou")) return false;
  platform::EnableMenuCommand(id, true);
  return true;
}

void TApplication::CleanUp() { CleanUpWindowList(); }

void TApplication::CleanUpWindowList() {
  if (!mWindowList) return;
  // The windows outlive the list; they must not reach it when they are deleted later.
  for (int i = 0; i < mWindowList->Count(); ++i)
    if (TWindow* window = mWindowList->GetTWindow(i)) window->SetOwningList(nullptr);
  mWindowList.reset();
}

void TApplication::ReportMessage(std::string_view text) { ShowMessageAlert(text, true); }

void TApplication::ShowMessageAlert(std::string_view text, bool warning) {
  platform::TAlert alert;
  alert.kind = warning ? platform::AlertKind::Caution : platform::AlertKind::Note;
  // A Str255 holds at most 255 bytes, so longer messages are shortened.
  alert.text = platform::CutToStr255(text);
  platform::ShowAlert(alert);
}

void TApplication::OpenDocuments(const std::vector<std::filesystem::path>& files) {
  if (files.empty()) return;
  if (files.size() > 1) {
    ReportMessage("QuorvalisX can only have one structure open at one time");
    return;
  }
  // Reached with exactly one file; the base OpenFinderFile ignores it, so opening is up to a
  // derived class.
  OpenFinderFile(files.front());
}
