#pragma once
// The base of the interactive Fourier masks drawn on an image window (line, spot, circle,
// lattice and wedge masks). An image multiplies itself by the masks drawn on another image's
// window (TImage::ApplyMasksFromImage).

#include "app/TObject.h"

#include <memory>

class TArray;
class TImage;

class TMask : public TObject {
public:
  static constexpr platform::FourCharCode kMaskType = platform::FourChar("mask");

  TMask() { mObjectType = kMaskType; }

  // A new real array of the image's pixel size holding the mask's factors for it; null from
  // this base, which describes no mask.
  virtual std::unique_ptr<TArray> GetMask(const TImage& image) const;
  // Closes the mask's options window, when it has one open; the window that holds the mask
  // calls it for every mask when it closes.
  virtual void CloseOptionsWindow() {}
  // Lets the user change the mask's parameters in its options window; this base has none.
  virtual void EditMaskParameters() {}
};
