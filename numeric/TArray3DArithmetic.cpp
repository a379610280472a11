// Element-wise functions, complex parts and arithmetic of TArray3D. The functions that keep the
// element type run TArray's own on a view of the whole block, so volumes and images follow one
// set of rules; the rest work voxel by voxel here.

#include "numeric/TArray3D.h"

#include "app/UserMessages.h"
#include "numeric/FloatBlock.h"
#include "numeric/VectorKernels.h"

#include <algorithm>
#include <cmath>

namespace {

// The whole block as one row of a TArray that borrows it.
TArray BlockView(TArray3D& a) { return TArray::Borrowing(a.mData, a.mCount, 1, a.mIsComplex); }

// A new real block of f(re, im) for every voxel (im = 0 for real voxels) replaces the data.
template <typename F>
void MapToReal(TArray3D& a, F f) {
  // The results go into a second block, so both loops read untouched values and the old block
  // stays in place until every voxel is done.
  float* block = AllocateFloats(a.mCount);
  if (a.mIsComplex)
    for (long n = 0; n < a.mCount; ++n) block[n] = f(a.mData[2 * n], a.mData[2 * n + 1]);
  else
    for (long n = 0; n < a.mCount; ++n) block[n] = f(a.mData[n], 0.0f);
  FreeFloats(a.mData);
  a.mData = block;
  // From here FloatCount() is mCount instead of 2 · mCount, so the flag has to change together
  // with the block; the sizes and the storage mode stay, and a spectrum keeps its Fourier order.
  a.mIsComplex = false;
}

}  // namespace

// Fits only functions that keep the element type and size: the result must land in the borrowed
// block, since nothing is carried back from the view to the volume.
#define QRVS_VOLUME_FUNCTION(name) \
  void TArray3D::name() {          \
    TArray view = BlockView(*this); \
    view.name();                   \
  }

QRVS_VOLUME_FUNCTION(sin)
QRVS_VOLUME_FUNCTION(cos)
QRVS_VOLUME_FUNCTION(tan)
QRVS_VOLUME_FUNCTION(asin)
QRVS_VOLUME_FUNCTION(acos)
QRVS_VOLUME_FUNCTION(atan)
QRVS_VOLUME_FUNCTION(sinh)
QRVS_VOLUME_FUNCTION(cosh)
QRVS_VOLUME_FUNCTION(tanh)
QRVS_VOLUME_FUNCTION(asinh)
QRVS_VOLUME_FUNCTION(acosh)
QRVS_VOLUME_FUNCTION(atanh)
QRVS_VOLUME_FUNCTION(abs)
QRVS_VOLUME_FUNCTION(exp)
QRVS_VOLUME_FUNCTION(log)
QRVS_VOLUME_FUNCTION(log2)
QRVS_VOLUME_FUNCTION(log10)
QRVS_VOLUME_FUNCTION(pow2)
QRVS_VOLUME_FUNCTION(pow10)
QRVS_VOLUME_FUNCTION(sq)
QRVS_VOLUME_FUNCTION(sqrt)

#undef QRVS_VOLUME_FUNCTION

void TArray3D::pow(float p) {
  TArray view = BlockView(*this);
  view.pow(p);
}

// With the real part as first argument the angle is measured from the imaginary axis: voxel (1, 0)
// gives π/2 and (0, 1) gives 0.
void TArray3D::atan2() {
  if (!mIsComplex) return;
  MapToReal(*this, [](float re, float im) {
    return static_cast<float>(std::atan2(static_cast<double>(re), static_cast<double>(im)));
  });
}

// A complex voxel adds both its squares, so a single voxel (3, 4) gives sqrt(9 + 16) = 5; no
// voxels give 0.
double TArray3D::VectorLength() const {
  double s = 0;
  for (long i = 0; i < FloatCount(); ++i) s += static_cast<double>(mData[i]) * mData[i];
  // The std:: is needed, because inside the class a plain sqrt finds the member function without
  // arguments.
  return std::sqrt(s);
}

// Voxel (3, 4) becomes 25. A real array goes through a new block as well, with im = 0.
void TArray3D::Intensity(bool) {
  MapToReal(*this, [](float re, float im) { return re * re + im * im; });
}

void TArray3D::Modulus(bool) {
  MapToReal(*this, [](float re, float im) { return std::sqrt(re * re + im * im); });
}

// A real array is zeroed in place, negative values included, which therefore do not give π.
void TArray3D::Phase(bool) {
  if (mIsComplex)
    MapToReal(*this, PhaseOf);
  else
    std::fill_n(mData, mCount, 0.0f);
}

void TArray3D::RealPart(bool) { MakeReal(); }

void TArray3D::ImaginaryPart(bool) {
  MapToReal(*this, [](float, float im) { return im; });
}

// ---- With a real number -------------------------------------------------------------------------------

TArray3D& TArray3D::operator=(float x) {
  TArray view = BlockView(*this);
  view = x;
  return *this;
}

TArray3D& TArray3D::operator+=(float x) {
  TArray view = BlockView(*this);
  view += x;
  return *this;
}

// Going through += keeps the two operators under one rule for complex voxels.
TArray3D& TArray3D::operator-=(float x) { return *this += -x; }

// Scaling every stored float is right for both types, as a real factor multiplies the real and the
// imaginary part alike.
TArray3D& TArray3D::operator*=(float x) {
  AV_vsmul(mData, x, FloatCount(), mData);
  return *this;
}

TArray3D& TArray3D::operator/=(float x) {
  // A division by 0 gives the infinities and not-a-number, as for the images.
  AV_vsmul(mData, 1.0f / x, FloatCount(), mData);
  return *this;
}

// ---- With a complex number ----------------------------------------------------------------------------

TArray3D& TArray3D::operator=(const Cmplx& c) {
  // Copied first because c may refer to a voxel of this very array, whose block MakeComplex can
  // replace and the loop overwrites.
  const Cmplx value = c;
  MakeComplex();
  for (long n = 0; n < mCount; ++n) {
    mData[2 * n] = value.re;
    mData[2 * n + 1] = value.im;
  }
  return *this;
}

TArray3D& TArray3D::operator+=(const Cmplx& c) {
  const Cmplx value = c;
  MakeComplex();
  CVectorCScalarAdd(mData, value, mData, mCount);
  return *this;
}

TArray3D& TArray3D::operator-=(const Cmplx& c) { return *this += Cmplx{-c.re, -c.im}; }

// A real array has to be widened first: v times (0, 1) is (0, v), which has no place in a real
// block.
TArray3D& TArray3D::operator*=(const Cmplx& c) {
  const Cmplx value = c;
  MakeComplex();
  CVectorCScalarMultiply(mData, value, mData, mCount);
  return *this;
}

TArray3D& TArray3D::operator/=(const Cmplx& c) {
  const Cmplx value = c;
  MakeComplex();
  // The quotient is the voxel times the conjugate of the divisor over its squared modulus: (4, 2)
  // / (1, 1) has d = 2 and gives (6 / 2, −2 / 2) = (3, −1).
  const float d = value.re * value.re + value.im * value.im;
  for (long n = 0; n < mCount; ++n) {
    // Both parts are read before either is written, since the new imaginary part still needs the
    // old real one.
    const float re = mData[2 * n];
    const float im = mData[2 * n + 1];
    mData[2 * n] = (re * value.re + im * value.im) / d;
    mData[2 * n + 1] = (im * value.re - re * value.im) / d;
  }
  return *this;
}

// ---- With another array ---------------------------------------------------------------------------------
// The other array is only read, so this array may be the other one as well.

TArray3D& TArray3D::operator+=(const TArray3D& o) {
  // Checked before any conversion, so a refused operand leaves the element type as it was too.
  if (!CheckSameCount(o, "Trying to add two different size 3D Arrays")) return *this;
  // After this line a real array never meets a complex operand, so three cases are enough. When o
  // is this array, a complex one needs no conversion and a real one gets none, so o.mData stays
  // valid.
  if (o.mIsComplex) MakeComplex();
  if (mIsComplex && o.mIsComplex)
    CVectorCVectorAdd(mData, o.mData, mData, mCount);
  else if (mIsComplex)
    CVectorRVectorAdd(mData, o.mData, mData, mCount);
  else
    VectorVectorAdd(mData, o.mData, mData, mCount);
  return *this;
}

TArray3D& TArray3D::operator-=(const TArray3D& o) {
  if (!CheckSameCount(o, "Trying to subtract two different size 3D Arrays")) return *this;
  if (o.mIsComplex) MakeComplex();
  if (mIsComplex && o.mIsComplex)
    CVectorCVectorSubtract(mData, o.mData, mData, mCount);
  else if (mIsComplex)
    CVectorRVectorSubtract(mData, o.mData, mData, mCount);
  else
    VectorVectorSubtract(mData, o.mData, mData, mCount);
  return *this;
}

TArray3D& TArray3D::operator*=(const TArray3D& o) {
  if (!CheckSameCount(o, "Trying to multiply two different size 3D Arrays")) return *this;
  // Only a complex operand forces the conversion; a real one, such as a mask of weights, scales
  // both parts of a complex voxel: (2, 3) times 2 is (4, 6).
  if (o.mIsComplex) MakeComplex();
  if (mIsComplex && o.mIsComplex)
    CVectorCVectorMultiply(mData, o.mData, mData, mCount);
  else if (mIsComplex)
    CVectorRVectorMultiply(mData, o.mData, mData, mCount);
  else
    VectorVectorMultiply(mData, o.mData, mData, mCount);
  return *this;
}

TArray3D& TArray3D::operator/=(const TArray3D& o) {
  if (!CheckSameCount(o, "Trying to divide two different size 3D Arrays")) return *this;
  // A real dividend is widened to (v, 0) first, as its quotient is complex in general: 2 / (0, 1)
  // is (0, −2).
  if (o.mIsComplex) MakeComplex();
  if (mIsComplex && o.mIsComplex)
    CVectorCVectorDivide(mData, o.mData, mData, mCount);
  else if (mIsComplex)
    CVectorRVectorDivide(mData, o.mData, mData, mCount);
  else
    VectorVectorDivide(mData, o.mData, mData, mCount);
  return *this;
}
