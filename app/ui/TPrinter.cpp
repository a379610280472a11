/*
 * Prints a window on one page, asking for the page setup first if that has not been done, and
 * offers helpers that fit a picture onto a page.
 */
#include "app/ui/TPrinter.h"

#include "app/ui/TWindow.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/Port.h"
#include "platform/ui/Printing.h"

#include <algorithm>
#include <cmath>

bool gHasPageSetup = false;

// Shrinks but never enlarges, with one scale for both sides. A 1000 by 500 picture on a 500 by 700
// page at (0, 0) gets scale 0.5 and lands at (0, 225), sized 500 by 250.
platform::Rect FitOnPage(int width, int height, const platform::Rect& page) {
  const int pw = page.Width(), ph = page.Height();
  const double sx = width > pw ? static_cast<double>(pw) / width : 1.0;
  const double sy = height > ph ? static_cast<double>(ph) / height : 1.0;
  const double s = std::min(sx, sy);
  const int w = std::min(pw, static_cast<int>(std::lround(width * s)));
  const int h = std::min(ph, static_cast<int>(std::lround(height * s)));
  const int left = (page.left + page.right) / 2 - w / 2, top = (page.top + page.bottom) / 2 - h / 2;
  return platform::MakeRect(left, top, left + w, top + h);
}

void PrintFitted(const platform::TPort& source, const platform::Rect& picture, platform::TPort& pagePort,
                 const platform::Rect& page) {
  platform::CopyBitsAveraged(source, pagePort, picture, FitOnPage(picture.Width(), picture.Height(), page));
}

bool TPrinter::Print(TWindow* window) {
  if (window == nullptr) return false;
  mWindow = window;
  if (!gHasPageSetup) {
    const bool accepted = platform::RunPageSetupDialog();
    // Set whatever the answer, so declining stops this print only and the next one goes ahead
    // without asking.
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
    // Restores the port's state after the window has drawn on it.
    platform::TPortSaver saver(&port);
    mWindow->Print(page, port);
  });
}
