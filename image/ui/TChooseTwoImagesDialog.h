#pragma once
// Picks two images among all image windows, with the two prompts of the script that asks.

#include "image/ui/TTwoImageDialog.h"

class TChooseTwoImagesDialog : public TTwoImageDialog {
public:
  TChooseTwoImagesDialog(const char* firstPrompt, const char* secondPrompt);
  void GetImageChoices(TImageWindow** first, TImageWindow** second) const;

};
