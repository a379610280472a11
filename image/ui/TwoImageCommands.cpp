/*
 * Runs the modal dialog, then correlates the two chosen images and shows the result; any dialog
 * result but 1, or a choice without an image, ends the command quietly.
 */
#include "image/ui/TwoImageCommands.h"

#include "image/ImageCorrelation.h"
#include "image/ImageDisplayHooks.h"
#include "image/ui/TCrossCorrelateDialog.h"
#include "image/TImage.h"
#include "imagewindow/TImageWindow.h"

#include <memory>

namespace {

const TImage* ImageOf(const TImageWindow* window) {
  return window != nullptr ? window->Image() : nullptr;
}

}  // namespace

void CrossCorrelateImages(const TWindowList* windows, TImageWindow* given) {
  TImageWindow* first = nullptr;
  TImageWindow* second = nullptr;
  {
    // The inner scope destroys the dialog before the correlation starts.
    TCrossCorrelateDialog dialog(windows, given);
    if (dialog.DoModal() != 1) return;
    dialog.GetImageChoices(&first, &second);
  }
  if (ImageOf(first) == nullptr || ImageOf(second) == nullptr) return;
  DisplayInNewWindow(Correlate(ImageOf(first), ImageOf(second)));
}

