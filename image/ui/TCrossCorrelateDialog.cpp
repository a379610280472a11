/*
 * Runs the base's two window choosers on a layout of its own and turns the two kept choices into
 * windows through WindowAt.
 */
#include "image/ui/TCrossCorrelateDialog.h"

#include "image/ui/DialogFields.h"
#include "image/TImage.h"
#include "imagewindow/TImageWindow.h"

TCrossCorrelateDialog::TCrossCorrelateDialog(const TWindowList* windows, const TImageWindow* given)
    : TTwoImageDialog("Processing1", "Crosscorrelate", windows, given, true) {
}

void TCrossCorrelateDialog::GetImageChoices(TImageWindow** first, TImageWindow** second) const {
  *first = WindowAt(mFirstChoice);
  *second = WindowAt(mSecondChoice);
}
