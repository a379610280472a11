#pragma once
// The checked transform steps and the frequency addressing shared by the image's Fourier
// operations, filters, masks, correlations and noise filters.
//
// Conventions are those of TArray.h: the forward transform is unscaled, the inverse here always
// divides by W·H; a transform in Fourier order has its zero frequency at element (0, 0), one in
// centred order at (W div 2, H div 2).

#include "numeric/TArray.h"
#include "numeric/TReciprocalCell2D.h"

#include <cmath>

class TImage;

// cos γ of a cell angle γ [degrees]; exactly 0 where CellAngleSine (ImageTypes.h) is exactly 1.
double CellAngleCosine(float gammaDegrees);

// The reciprocal metric of the image's spectrum: a*, b* [reciprocal calibration units per pixel
// of the transform] and cos γ*. A real-space image of W × H pixels of xs × ys on axes at γ is
// sampled by a* = 1/(W xs sin γ) and b* = 1/(H ys sin γ) at γ* = 180° − γ; a transform carries
// its own scales and angle. |g|² of transform pixel (h, k) from the origin is G2(h, k).
TReciprocalCell2D<double> SpectrumMetric(const TImage& image);

// cos² x, the edge profile of the soft masks and filters.
inline float CosSquared(float x) {
  const float c = std::cos(x);
  return c * c;
}

// TArray::FFT, true when the array holds the transform afterwards. A transform that cannot be set
// up is reported by the transform code; the values are then unchanged (made complex).
bool TransformForward(TArray& a);
// TArray::IFFT(keepComplex, normalise true), true when it ran.
bool TransformBack(TArray& a, bool keepComplex);

// The same for bare interleaved complex blocks of any size, through the kept plans of the numeric
// core. The inverse divides both parts by W·H.
bool TransformBlockForward(float* data, long width, long height);
bool TransformBlockBack(float* data, long width, long height);

// The signed offset from the origin of element index along an axis of the size: in Fourier
// order index, or index − size above size div 2; in centred order index − size div 2.
inline long SignedFrequency(long index, long size, StorageMode mode) {
  if (mode == kReciprocalSpaceStorage) return index <= size / 2 ? index : index - size;
  return index - size / 2;
}

// Moves the content of a transform in Fourier order as TArray::ShiftOrigin(dx, dy) moves an image,
// new(x, y) = old(x + dx, y + dy) cyclically, by the phase ramp exp(2πi (u dx / W + v dy / H)): a
// whole-pixel shift moves it exactly, and a fraction of a pixel does not blur it as interpolation
// between pixels does.
void ShiftTransformContent(TArray& transform, float dx, float dy);

// Element number of the origin (zero frequency) of the array in its storage order.
inline long OriginElement(const TArray& a) {
  if (a.mStorageMode == kReciprocalSpaceStorage) return 0;
  return a.mWidth / 2 + (a.mHeight / 2) * a.mWidth;
}
