#pragma once
// The base of the interactive Fourier masks drawn on an image window (spot, circle, lattice,
// line and wedge masks). A mask describes what it marks in the display pixels of its image
// (origin at (centerX, centerY) = (W div 2, H div 2), where the zero frequency of a centred
// transform lies) and turns that into a factor array of the image's size (GetMask). The window
// multiplies a transform by the maximum of its masks' arrays; an image multiplies itself by the
// sum of the masks drawn on another image's window (TImage::ApplyMasksFromImage).
//
// A mask is a commander: its window listens for 'cMsk', which a mask sends when it was created,
// changed or destroyed, so that the window redraws and refilters its live transform.

#include "app/TCommander.h"
#include "app/TObject.h"
#include "image/ImageTypes.h"

#include <cstdint>
#include <memory>
#include <string>

class TArray;
class TImage;
class TObjectList;

class TMask : public TObject, public TCommander {
public:
  static constexpr platform::FourCharCode kMaskType = platform::FourChar("mask");
  static constexpr long kMasksChanged = static_cast<long>(platform::FourChar("cMsk"));

  TMask() { mObjectType = kMaskType; }
  // Leaves its list first, so that the window's answer to the last 'cMsk' no longer finds it.
  ~TMask() override;

  // A new real array of the image's pixel size holding the mask's factors for it; null from
  // this base, which describes no mask. A pure query: the mask does not change.
  virtual std::unique_ptr<TArray> GetMask(const TImage& image) const;
  // Multiplies the image's pixels by the mask's factors; a mask that keeps the inverse
  // transform complex clears the image's real-inverse flag on a transform in FFT order.
  virtual void Apply(TImage& image) const;
  // True when the masked transform no longer belongs to a real image (a one-sided spot).
  virtual bool KeepsInverseComplex() const { return false; }
  // Closes the mask's options window, when it has one open; the window that holds the mask
  // calls it for every mask when it closes.
  virtual void CloseOptionsWindow() {}
  // Lets the user change the mask's parameters in its options window; this base has none.
  virtual void EditMaskParameters() {}

  // The element-wise maximum of the arrays of the masks in the list for the image (so several
  // pass masks pass the union of their regions); null when no mask there describes one.
  // `keepsComplex`, when given, tells whether one of them keeps the inverse complex.
  static std::unique_ptr<TArray> CombinedMasks(const TObjectList& objects, const TImage& image,
                                               bool* keepsComplex = nullptr);
  // Multiplies the image by the combined masks of the list; false, and the image unchanged,
  // when there is none. A one-sided mask on a transform in FFT order leaves its inverse complex.
  static bool ApplyCombinedMasks(const TObjectList& objects, TImage& image);

  // Closes the option windows of every mask in the list.
  static void CloseOptionsWindows(const TObjectList& objects);

  // Tells the listeners that the mask changed ('cMsk', no data).
  void SendMaskChanged();

  // The number of decimals an info text gives a value: max(0, 3 − trunc(log10 v)), 0 for
  // values that are 0, negative or not finite.
  static int InfoDecimals(double value);
  // The unit of an info text for a calibration code 0 to 5 ("Px", "Å", "nm", "1/Px", "1/Å",
  // "1/nm"); empty for other codes, whose texts stay as they were. `compact` gives the lattice
  // mask's reciprocal forms "Px-1", "Å-1", "nm-1".
  static std::string InfoUnit(CalibrationUnit unit, bool compact = false);
  // Formats a value with the given number of decimals ("%.*f").
  static std::string Fixed(double value, int decimals);

  float centerX = 0;
  float centerY = 0;
  std::int32_t maskType = 0;     // 0 pass, 1 stop
  std::int16_t edgeWidth = 0;    // soft edge [pixels]; 0 or less: hard
  mutable std::int16_t hitPart = 0;

protected:
  // Copies the common fields into a copy of this mask (hit part 0).
  void CopyMaskFieldsTo(TMask& copy) const;
};
