/*
 * Runs the two-image commands: a modal dialog yields two windows, their images go to the
 * correlation or convolution routine, and Show puts the result in a window of its own. Dismissing
 * the dialog with anything but 1, or a choice without an image, ends the command silently.
 */
#include "image/TwoImageCommands.h"

#include "image/ImageCorrelation.h"
#include "image/TCrossCorrelateDialog.h"
#include "image/TImage.h"
#include "image/TImageConvolutionDialog.h"
#include "image/TImageWindow.h"
#include "app/UserMessages.h"

#include <memory>
#include <stdexcept>

namespace {

// Shows a result image in its own window, which then owns it.
void Show(std::unique_ptr<TImage> result) {
  if (!result) return;
  try {
    result->Display(nullptr, nullptr);
  } catch (const std::exception& e) {
    PutMessage(e.what());
    return;
  }
  // Ownership passes to the window only once one is attached; otherwise the unique_ptr still holds
  // the image and deletes it on return.
  if (result->GetWindow() != nullptr) (void)result.release();
}

const TImage* ImageOf(const TImageWindow* window) {
  return window != nullptr ? window->Image() : nullptr;
}

}  // namespace

void CrossCorrelateImages(const TWindowList* windows, TImageWindow* given) {
  TImageWindow* first = nullptr;
  TImageWindow* second = nullptr;
  {
    // The inner block destroys the dialog before the calculation starts; only the chosen window
    // pointers outlast it.
    TCrossCorrelateDialog dialog(windows, given);
    if (dialog.DoModal() != 1) return;
    dialog.GetImageChoices(&first, &second);
  }
  if (ImageOf(first) == nullptr || ImageOf(second) == nullptr) return;
  Show(Correlate(ImageOf(first), ImageOf(second)));
}

void ConvolveImages(const TWindowList* windows, TImageWindow* given, bool deconvolve) {
  TImageWindow* image = nullptr;
  TImageWindow* psf = nullptr;
  bool centre = false;
  {
    TImageConvolutionDialog dialog(windows, given);
    if (dialog.DoModal() != 1) return;
    dialog.GetImageChoices(&image, &psf, centre);
  }
  if (ImageOf(image) == nullptr || ImageOf(psf) == nullptr) return;
  Show(deconvolve ? DeConvolve(ImageOf(image), ImageOf(psf), centre)
                  : Convolve(ImageOf(image), ImageOf(psf), centre));
}
