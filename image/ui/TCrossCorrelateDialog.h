#pragma once
// Picks the two images of a cross-correlation.

#include "image/ui/TTwoImageDialog.h"

class TCrossCorrelateDialog : public TTwoImageDialog {
public:
  TCrossCorrelateDialog(const TWindowList* windows, const TImageWindow* given);
  void GetImageChoices(TImageWindow** first, TImageWindow** second) const;

};
