#pragma once
// The linear imaging of an exit wave at any focus: the wave's transform times the lens transfer
// TF(q) = AP(q) ET(q) ES(q) exp(−i χ(q)), with
//   χ  the round aberration phase (Δf, Cs, C5) of specimen/Aberrations.h,
//   ET = exp(−½ π² λ² D² q⁴)                                  (focus spread D),
//   ES = exp(−π² α² (Δf² q² + 2 Δf Cs λ² q⁴ + Cs² λ⁴ q⁶))      (divergence semi-angle α),
// and AP the objective aperture r_in² ≤ q² ≤ r_out² (both bounds pass) times an optional phase
// plate. Everything that depends only on the frequency is made once; a new focus costs one
// cosine, sine and exponential per element and one transform pair.
//
// Units: the sampling in Å per pixel, the voltage in kV, D in Å, Cs and C5 in mm, the divergence
// in mrad (as the window's fields give them), the aperture radii in 1/Å.

#include "numeric/TArray.h"

#include <memory>

class TImage;

struct TImagingParameters {
  float sampling = 0;       // Å per pixel, in x and y
  float voltage = 0;        // kV
  float focusSpread = 0;    // D, Å
  float csMm = 0;
  float c5Mm = 0;
  float divergenceMrad = 0;  // semi-angle
  float innerAperture = 0;  // 1/Å
  float outerAperture = 0;  // 1/Å
};

class TPropagatedImageFormation {
public:
  // For images of width × height. The phase plate, when given, is a complex width × height
  // transmission in centred order that multiplies the aperture. Check Valid(): a size or a
  // sampling or voltage that is not positive, or a plate of another size, leaves the model
  // invalid.
  TPropagatedImageFormation(long width, long height, const TImagingParameters& parameters,
                            const TArray* phasePlate = nullptr);

  bool Valid() const { return mValid; }
  // The transfer function at the defocus [Å], complex, in transform order.
  const TArray& ComputeCTF(float defocus);
  // The image amplitude |IFFT(FFT(ψ) · TF)| of the complex wave at the defocus: a new real
  // image with the wave's name and calibration; null for a wave that is not complex or not of
  // the model's size, or an invalid model.
  std::unique_ptr<TImage> CalculateNewPropagatedImage(const TImage& wave, float defocus);

private:
  long mWidth, mHeight;
  bool mValid = false;
  // Centred order, one value per frequency.
  TArray mQ2, mP1, mPA, mET, mE1, mE2, mE3;
  TArray mAP;  // complex
  TArray mTF;  // complex, transform order
};

// The cross-correlation coefficient of the two real images, over the whole images or, with a
// rectangle, over that rectangle of each (clamped to the images). 0 when either is uniform
// there or the sizes differ.
float ComputeCrossCorrelationCoefficient(const TImage* a, const TImage* b, const numeric::Rect* rect);
