#pragma once
// Fourier transforms of bare interleaved complex float blocks (width × height elements, rows of
// width), for code that keeps its own buffers, and the painting of radial profiles. The array
// transforms are TArray::FFT and TArray::IFFT; the conventions are those stated in TArray.h.
// Every transform here but fft2d runs through the kept plans of TFftPlan.

#include "numeric/FloatBlock.h"
#include "numeric/TFftPlan.h"

// The transform in place for power-of-two sizes. direction 1 is forward (unscaled), −1 inverse
// scaled by 1/(W·H). Returns 0, or −50 without touching the data when a size is below 2 or not
// a power of two, the block is not 16-byte aligned, the direction is neither 1 nor −1, or no
// plan can be made.
int FFT2DComplex(float* data, long width, long height, long direction);
// Forward and inverse transforms in place of any size, unscaled; a height of 1 is a
// one-dimensional transform. False when no plan can be made (reported; data unchanged) or the run
// was stopped between the passes of a large plane (data part transformed).
bool FFTW(float* data, long width, long height);
bool IFFTW(float* data, long width, long height);

// The transform of a block of the shape's elements, complex pairs or (complex false) real values
// taken as (v, 0), into a new complex block, the block given left as it was; null when no plan
// could be made or the run was stopped. For data that must come through a stop unchanged.
TFloatBlock TransformedBlock(const float* data, bool complex, const FftShape& shape, FftDirection direction);

// Paints a radial profile (at least width/2 + 1 values, linearly interpolated at radius
// r = distance from (width/2, height/2)) into a real width × height block: SetHalfPlane fills
// columns width/2 and up, SetBothPlanes every column. Beyond the radius width/2 − 1 elements get
// 0, or with extend the profile's value at that radius.
void SetHalfPlane(float* image, long width, long height, const float* profile);
void SetBothPlanes(float* image, long width, long height, const float* profile, bool extend);

// A self-contained radix-2 decimation-in-time transform (Cooley and Tukey) of a block whose
// sizes are powers of two; direction 1 forward, −1 inverse, no scaling. Other sizes are left
// untransformed.
void fft2d(float* data, long width, long height, long direction);
