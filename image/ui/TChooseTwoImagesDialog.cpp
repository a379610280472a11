/*
 * Offers all image windows for two picks under the caller's prompts. A null prompt keeps the text
 * already in the dialog, and GetImageChoices reports the picks held by TTwoImageDialog.
 */
#include "image/ui/TChooseTwoImagesDialog.h"

#include "image/ui/DialogFields.h"
#include "image/TImage.h"
#include "imagewindow/TImageWindow.h"

TChooseTwoImagesDialog::TChooseTwoImagesDialog(const char* firstPrompt, const char* secondPrompt)
    : TTwoImageDialog("Processing1", "ChooseTwoImages", nullptr, nullptr, true) {
  if (firstPrompt != nullptr) SetDialogItemText(5, firstPrompt);
  if (secondPrompt != nullptr) SetDialogItemText(6, secondPrompt);
}

void TChooseTwoImagesDialog::GetImageChoices(TImageWindow** first, TImageWindow** second) const {
  *first = WindowAt(mFirstChoice);
  *second = WindowAt(mSecondChoice);
}
