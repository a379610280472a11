/*
 * Uses the base's two window choosers on the Convolution layout and hands out the choices as image
 * and point-spread image, with check box 5 read at the moment of the call.
 */
#include "image/ui/TImageConvolutionDialog.h"

#include "image/ui/DialogFields.h"
#include "image/TImage.h"
#include "imagewindow/TImageWindow.h"

TImageConvolutionDialog::TImageConvolutionDialog(const TWindowList* windows, const TImageWindow* given)
    : TTwoImageDialog("Processing2", "Convolution", windows, given, true) {
}

void TImageConvolutionDialog::GetImageChoices(TImageWindow** image, TImageWindow** psf,
                                              bool& centre) const {
  *image = WindowAt(mFirstChoice);
  *psf = WindowAt(mSecondChoice);
  centre = GetControlValue(5) != 0;
}
