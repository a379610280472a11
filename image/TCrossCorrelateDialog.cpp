/*
 * Sets up the shared two-image dialog for cross-correlation and, when asked, turns the two stored
 * choices into image windows through WindowAt.
 */
#include "image/TCrossCorrelateDialog.h"

#include "image/DialogFields.h"
#include "image/TImage.h"
#include "image/TImageWindow.h"

TCrossCorrelateDialog::TCrossCorrelateDialog(const TWindowList* windows, const TImageWindow* given)
    : TTwoImageDialog("Processing1", "Crosscorrelate", windows, given, true) {
}

void TCrossCorrelateDialog::GetImageChoices(TImageWindow** first, TImageWindow** second) const {
  *first = WindowAt(mFirstChoice);
  *second = WindowAt(mSecondChoice);
}
