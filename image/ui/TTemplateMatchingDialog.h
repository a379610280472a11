#pragma once
// Picks the template image of a template matching.

#include "image/ui/TTwoImageDialog.h"

class TTemplateMatchingDialog : public TTwoImageDialog {
public:
  TTemplateMatchingDialog(const TWindowList* windows, const TImageWindow* given);
  // The template's window and check box 7.
  void GetImageChoices(TImageWindow** templateWindow, bool* option) const;

};
