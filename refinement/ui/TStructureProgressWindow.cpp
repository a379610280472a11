#include "refinement/ui/TStructureProgressWindow.h"

#include "app/UserMessages.h"
#include "image/TImage.h"
#include "image/ui/DisplayImageInWindow.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"

#include <cstdio>

using platform::QrvsId;

TStructureProgressWindow::TStructureProgressWindow(const char* windowName, int energyItem)
    : TNibDialog("Quantitative", windowName), mEnergyItem(energyItem) {
  DisableControlByID(QrvsId(14));
  DisableControlByID(QrvsId(15));
}

void TStructureProgressWindow::DoKeyDown(const platform::TKeyEvent& key) {
  if (key.text == "." || key.charCode == '.') gAbort = true;
}

void TStructureProgressWindow::ShowImages(const TImage* calculated, const TImage* experimental) {
  if (PlatformWindow() == nullptr) return;
  platform::TPort& port = PlatformWindow()->Port();
  for (const auto& [image, item] : {std::pair{calculated, 2}, std::pair{experimental, 3}}) {
    const platform::Rect frame = PlatformWindow()->ControlBounds(QrvsId(item));
    if (image != nullptr && image->mWidth > 0 && image->mHeight > 0) {
      const platform::Rect inside{frame.top + 1, frame.left + 1, frame.bottom - 1, frame.right - 1};
      DisplayImageInWindow(const_cast<TImage*>(image), this, inside, true);
    }
    port.FrameRect(frame);
  }
  port.Flush();
}

void TStructureProgressWindow::ShowEnergy(float energy) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", static_cast<double>(energy));
  ShowEnergyText(text);
}

void TStructureProgressWindow::ShowEnergyText(const std::string& text) { SetDialogItemText(mEnergyItem, text); }

void TStructureProgressWindow::Finish(bool aborted) {
  SetDialogItemText(10, aborted ? "Canceled !" : "Finished !");
  SetDialogItemText(11, "");
  EnableControlByID(QrvsId(14));
  EnableControlByID(QrvsId(15));
}
