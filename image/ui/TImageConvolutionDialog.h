#pragma once
// Picks an image and the point-spread image to convolve or deconvolve it with.

#include "image/ui/TTwoImageDialog.h"

class TImageConvolutionDialog : public TTwoImageDialog {
public:
  TImageConvolutionDialog(const TWindowList* windows, const TImageWindow* given);
  // The third result: centre the point-spread image (check box 5).
  void GetImageChoices(TImageWindow** image, TImageWindow** psf, bool& centre) const;

};
