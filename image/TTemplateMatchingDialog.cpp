/*
 * Reports what the user picked in the two-image base dialog: the template's window and, if the
 * caller passes a non-null option, whether control 7 is set.
 */
#include "image/TTemplateMatchingDialog.h"

#include "image/DialogFields.h"
#include "image/TImage.h"
#include "image/TImageWindow.h"

TTemplateMatchingDialog::TTemplateMatchingDialog(const TWindowList* windows, const TImageWindow* given)
    : TTwoImageDialog("Processing1", "ChooseTemplate", windows, given, false) {
}

void TTemplateMatchingDialog::GetImageChoices(TImageWindow** templateWindow, bool* option) const {
  *templateWindow = WindowAt(mFirstChoice);
  if (option != nullptr) *option = GetControlValue(7) != 0;
}
