/*
 * Builds the version text, shows the about window and paints its panel by hand inside rectangles
 * taken from the layout's controls. The destructor clears gAboutWindow, but setting that pointer
 * is left to whoever creates the window.
 */
#include "app/ui/TAboutWindow.h"

#include <string_view>

#include "app/ui/VersionCheck.h"
#include "platform/ui/Port.h"

TAboutWindow* gAboutWindow = nullptr;

namespace {

constexpr platform::RGBColor kGrey{50000, 50000, 50000};

// A text 100 wide centred on 200 starts at 150.
void DrawCentred(platform::TPort& port, std::string_view text, int centre, int baseline) {
  port.MoveTo(centre - port.StringWidth(text) / 2, baseline);
  port.DrawString(text);
}

}  // namespace

TAboutWindow::TAboutWindow() : TWindow("main", "About") {
  const TVersionNumber version = RunningVersion();
  mVersionText = "QuorvalisX Version " + std::to_string(version.mMajor) + "." + std::to_string(version.mMinor) + "." +
                 std::to_string(version.mIncremental);
  // The version text is built before this test, so VersionText() answers even when the window
  // could not be made.
  if (PlatformWindow() == nullptr) return;
  PlatformWindow()->SetControlText(platform::ItemId(6), mVersionText);
  // The splash and the About box float above the other windows, centred, without a menu bar.
  PlatformWindow()->KeepInFront();
  Show();
}

TAboutWindow::~TAboutWindow() {
  // Deleting one about window must not clear the pointer to another.
  if (gAboutWindow == this) gAboutWindow = nullptr;
}

void TAboutWindow::Draw() {
  platform::TPlatformWindow* window = PlatformWindow();
  if (window == nullptr) return;
  SetArrowCursor();
  platform::TPort& port = window->Port();
  port.ForeColor(kGrey);
  port.FrameRect(window->ControlBounds(platform::ItemId(1)));
  const platform::Rect panel = window->ControlBounds(platform::ItemId(2));
  port.ForeColor(platform::kWhite);
  // The fill comes before the frame and the text, which it would otherwise paint over. Baselines
  // below are offsets from the panel's top, so the text moves with the layout.
  port.PaintRect(panel);
  port.ForeColor(kGrey);
  port.FrameRect(panel);

  const int top = panel.top;
  const int centre = (panel.left + panel.right) / 2;
  port.ForeColor(platform::kBlack);
  port.TextSize(24);
  DrawCentred(port, "QuorvalisX", centre, top + 28);
  port.TextSize(12);
  DrawCentred(port, "A Program for Simulating", centre, top + 48);
  DrawCentred(port, "HRTEM Images and Diffraction Patterns", centre, top + 62);
  port.TextSize(10);
  DrawCentred(port, "Multislice and Bloch-wave simulation,", centre, top + 86);
  DrawCentred(port, "and the analysis of recorded micrographs", centre, top + 102);
  // Leaves the port at size 12, not at the 10 of the credit lines.
  port.TextSize(12);
}

bool TAboutWindow::DoMouseDownInContent(const platform::TMouseEvent& event) {
  // A click on a window that is not in front only brings it forward; closing takes a further
  // click.
  if (!IsFrontDocumentWindow()) {
    Select();
    return false;
  }
  if (PlatformWindow() == nullptr || !PlatformWindow()->Port().Bounds().Contains(event.where))
    return false;
  // No member is used after this call, so the return holds even if closing deletes the window.
  CloseWindow();
  return true;
}
