#include "app/ui/TPrinter.h"

#include "app/ui/TWindow.h"
#include "platform/ui/Port.h"
#include "platform/ui/Printing.h"

bool gHasPageSetup = false;

bool TPrinter::Print(TWindow* window) {
  if (window == nullptr) return false;
  mWindow = window;
  if (!gHasPageSetup) {
    const bool accepted = platform::RunPageSetupDialog();
    gHasPageSetup = true;
    if (!accepted) return false;
  }
  return DoPrintLoop();
}

void TPrinter::SetupPage() {
  platform::RunPageSetupDialog();
  gHasPageSetup = true;
}

bool TPrinter::DoPrintLoop() {
  const std::string title =
      mWindow->PlatformWindow() != nullptr ? mWindow->PlatformWindow()->Title() : std::string();
  return platform::PrintPage(title, [this](platform::TPort& port, const platform::Rect& page) {
    platform::TPortSaver saver(&port);
    mWindow->Print(page, port);
  });
}
