/*
 * Offers one pop-up of image windows and hands back the chosen window.
 */
#include "image/ui/TTemplateMatchingDialog.h"

#include "image/ui/DialogFields.h"
#include "image/TImage.h"
#include "imagewindow/TImageWindow.h"

TTemplateMatchingDialog::TTemplateMatchingDialog(const TWindowList* windows, const TImageWindow* given)
    : TTwoImageDialog("Processing1", "ChooseTemplate", windows, given, false) {
}

void TTemplateMatchingDialog::GetImageChoices(TImageWindow** templateWindow, bool* option) const {
  *templateWindow = WindowAt(mFirstChoice);
  if (option != nullptr) *option = GetControlValue(7) != 0;
}
