// Pixel-wise arithmetic between images and the element-wise functions of an image.

#include "app/UserMessages.h"
#include "image/TImage.h"
#include "numeric/ArrayStatistics.h"
#include "numeric/Rounding.h"
#include "numeric/SphericalBessel.h"

#include <cmath>
#include <limits>

using numeric::Factorial;
using numeric::RoundHalfAway;

// ---- Arithmetic with another image --------------------------------------------------------------

template <typename Operation>
TImage& TImage::Combine(const TImage& other, Operation operation, const TRowBlocks* blocks) {
  // The pixel counts are compared before any conversion, so a refused operand leaves the storage
  // order, the element type and the display settings as they were.
  if (mData->mCount != other.mData->mCount) {
    operation(*mData, *other.mData);  // reports the size mismatch and changes nothing
    return *this;
  }
  // A real-space image meets a transform in Fourier order. The other image is read through a
  // converted copy: an operand is never changed.
  std::optional<TArray> converted;
  // The operand is the other image's own array until a converted copy replaces it. That copy is
  // declared outside the branch because this pointer is used until the end of the method.
  const TArray* operand = other.mData.get();
  if (mIsRealSpace != other.mIsRealSpace) {
    if (mIsRealSpace) {
      mData->ConvertToReciprocalSpaceStorage();
    } else {
      converted.emplace(*other.mData);
      converted->ConvertToReciprocalSpaceStorage();
      operand = &*converted;
    }
    // Whichever side was converted, the result is a transform. The image's flag and the array's
    // storage mode are separate fields and have to change together.
    mIsRealSpace = false;
    mData->mStorageMode = kReciprocalSpaceStorage;
  }
  // A real destination has no room for imaginary parts, so it is widened before the operation. The
  // opposite case needs nothing: a complex image stays complex when the operand is real.
  if (operand->mIsComplex && !mData->mIsComplex) {
    mData->MakeComplex();
    mIsComplex = true;
    mFixedLimits = false;
    mContrast = 1.0f;
    mBrightness = 0.5f;
  }
  if (operand->mIsComplex) mInverseIsReal = false;
  // Both operands now have this image's element type or a real operand is read by a complex
  // image: the rows of the two are worked on together.
  if (blocks != nullptr && *blocks && mData->mWidth > 0 && operand->mWidth == mData->mWidth) {
    (*blocks)(mData->mHeight, mData->mIsComplex ? 2 * mData->mWidth : mData->mWidth, [&](long first, long last) {
      // The block runner is given floats per row, not pixels: a complex row of 100 pixels counts
      // as 200. The view needs a name because the operations take their first operand by non-const
      // reference.
      TArray rows = mData->RowsView(first, last);
      operation(rows, operand->RowsView(first, last));
    });
  } else {
    // This path also serves images of equal count but different shape. A 4 × 6 and a 6 × 4 image
    // both hold 24 pixels, but their rows do not correspond, so they cannot be split by rows.
    operation(*mData, *operand);
  }
  mIsComplex = mData->mIsComplex;
  mModified = true;
  mData->ResetStatistics();
  return *this;
}

TImage& TImage::operator+=(const TImage& other) {
  return Combine(other, [](TArray& a, const TArray& b) { a += b; });
}

TImage& TImage::operator-=(const TImage& other) {
  return Combine(other, [](TArray& a, const TArray& b) { a -= b; });
}

TImage& TImage::operator*=(const TImage& other) {
  return Combine(other, [](TArray& a, const TArray& b) { a *= b; });
}

TImage& TImage::operator/=(const TImage& other) {
  return Combine(other, [](TArray& a, const TArray& b) { a /= b; });
}

TImage& TImage::CombineByRowBlocks(const TImage& other, PixelOperation operation, const TRowBlocks& blocks) {
  // Each lambda has its own type, so Combine is instantiated once per operation and the choice is
  // made here, outside the pixel loops.
  const auto combine = [&](auto arithmetic) -> TImage& { return Combine(other, arithmetic, &blocks); };
  switch (operation) {
    case PixelOperation::kAdd: return combine([](TArray& a, const TArray& b) { a += b; });
    case PixelOperation::kSubtract: return combine([](TArray& a, const TArray& b) { a -= b; });
    case PixelOperation::kMultiply: return combine([](TArray& a, const TArray& b) { a *= b; });
    case PixelOperation::kDivide: return combine([](TArray& a, const TArray& b) { a /= b; });
  }
  // A value outside the four operations leaves the image unchanged.
  return *this;
}

namespace {

// A copy of a where b's value wins when better(b, a); null for unequal sizes or complex images.
template <typename Better>
std::unique_ptr<TImage> Select(const TImage& a, const TImage& b, Better better) {
  if (a.mWidth != b.mWidth || a.mHeight != b.mHeight) return nullptr;
  if (a.mIsComplex || b.mIsComplex) {
    PutMessage("Images need to be real");
    return nullptr;
  }
  // The result starts as a copy of a, so it also takes over what the copy constructor carries
  // along, and b contributes pixel values only.
  auto result = std::make_unique<TImage>(&a, nullptr);
  float* r = result->Pixels();
  const float* q = b.Pixels();
  const long n = a.mWidth * a.mHeight;
  for (long i = 0; i < n; ++i)
    if (better(q[i], r[i])) r[i] = q[i];
  result->mData->ResetStatistics();
  return result;
}

}  // namespace

// Equal values keep a's pixel. Comparisons with NaN are false, so a NaN in b is never taken while
// a NaN in a stays, and swapping the arguments can then change the result.
std::unique_ptr<TImage> Min(const TImage& a, const TImage& b) {
  return Select(a, b, [](float candidate, float current) { return candidate < current; });
}

std::unique_ptr<TImage> Max(const TImage& a, const TImage& b) {
  return Select(a, b, [](float candidate, float current) { return candidate > current; });
}

// Both refusals return 0 after a message, which a caller cannot tell from a true product of zero.
// With means subtracted, {1, 3} and {2, 6} become {-1, 1} and {-2, 2} and give 4, where the plain
// product is 20.
double DotProduct(const TImage& a, const TImage& b, bool subtractMeans) {
  if (a.mWidth != b.mWidth || a.mHeight != b.mHeight) {
    PutMessage("Images need to have the same dimensions");
    return 0;
  }
  if (!a.mIsRealSpace || !b.mIsRealSpace) {
    PutMessage("Images need to be real");
    return 0;
  }
  if (!subtractMeans) return DotProduct(a.mData.get(), b.mData.get());
  // Each copy's own mean, computed afresh rather than taken from a cache that callers who write
  // pixels directly may have left behind.
  const auto centred = [](const TArray& source) {
    TArray copy(source);
    copy.ResetStatistics();
    copy -= static_cast<float>(copy.Mean());
    return copy;
  };
  const TArray ca = centred(*a.mData);
  const TArray cb = centred(*b.mData);
  return DotProduct(&ca, &cb);
}

// ---- Element-wise functions ---------------------------------------------------------------------

void TImage::trunc() {
  if (mIsComplex) return;
  float* p = Pixels();
  // The std:: prefix is required: inside this class the bare name finds the member function, which
  // takes no argument. Fractions are dropped towards zero, so -2.7 becomes -2.
  for (long i = 0; i < mWidth * mHeight; ++i) p[i] = std::trunc(p[i]);
  mData->ResetStatistics();
}

void TImage::round() {
  if (mIsComplex) return;
  float* p = Pixels();
  for (long i = 0; i < mWidth * mHeight; ++i) p[i] = RoundHalfAway(p[i]);
  mData->ResetStatistics();
}

void TImage::factorial() {
  if (mIsComplex) return;
  float* p = Pixels();
  // Rounding first lets a pixel of 3.9999 count as 4 and give 24. The largest factorial within the
  // range of a float is 34!.
  for (long i = 0; i < mWidth * mHeight; ++i)
    p[i] = static_cast<float>(Factorial(RoundHalfAway(p[i])));
  mData->ResetStatistics();
}

void TImage::Inverse() {
  float* p = Pixels();
  const long n = mWidth * mHeight;
  if (mIsComplex) {
    for (long i = 0; i < n; ++i) {
      // Both parts are read before either is overwritten, since each result needs both. For 3 + 4i
      // the squared modulus is 25 and the inverse 0.12 - 0.16i. A complex zero gives NaN in both
      // parts, whereas a real zero gives an infinity.
      const float a = p[2 * i];
      const float b = p[2 * i + 1];
      const float m = a * a + b * b;
      p[2 * i] = a / m;
      p[2 * i + 1] = -b / m;
    }
  } else {
    for (long i = 0; i < n; ++i) p[i] = 1.0f / p[i];
  }
  mData->ResetStatistics();
}

void TImage::Negate() {
  float* p = Pixels();
  // The float count covers the real and imaginary parts alike, so complex images need no branch.
  for (long i = 0; i < mData->FloatCount(); ++i) p[i] = -p[i];
  mData->ResetStatistics();
}

void TImage::Invert() {
  float* p = Pixels();
  // Subtracting from zero differs from the sign change in Negate only for zeros: 0 - 0 is +0,
  // while negating +0 gives -0.
  for (long i = 0; i < mData->FloatCount(); ++i) p[i] = 0.0f - p[i];
  mData->ResetStatistics();
}

namespace {

// Fills the real part of every pixel with f(r), r = rStart + distance from the centre pixel.
template <typename F>
void FillRadial(TImage& image, float rStart, float rEnd, F f) {
  // The span from rStart to rEnd is spread over the full width and the same step serves both axes.
  // With width 100 and a range of 0 to 10 the step is 0.1, so a pixel 30 columns right of the
  // centre has r = 3 and the left edge of the centre row has r = 5.
  const float g = (rEnd - rStart) / static_cast<float>(image.mWidth);
  float* p = image.Pixels();
  const long step = image.mIsComplex ? 2 : 1;
  for (long y = 0; y < image.mHeight; ++y)
    for (long x = 0; x < image.mWidth; ++x) {
      const auto i = static_cast<float>(x - image.mWidth / 2) * g;
      const auto j = static_cast<float>(y - image.mHeight / 2) * g;
      p[(x + y * image.mWidth) * step] = f(std::sqrt(i * i + j * j) + rStart);
    }
  image.mData->ResetStatistics();
}

}  // namespace

void TImage::BesselJ(int order, float rStart, float rEnd) {
  // Orders outside 0 to 3 leave the image untouched.
  if (order < 0 || order > 3) return;
  FillRadial(*this, rStart, rEnd, [order](float r) { return sphericaljn(order, r); });
}

void TImage::BesselY(int order, float rStart, float rEnd) {
  if (order < 0 || order > 3) return;
  FillRadial(*this, rStart, rEnd, [order](float r) { return sphericalyn(order, r); });
}

void TImage::Fill(const TImage& projection, float angle) {
  float c = 1;
  float s = 0;
  // Exact values are set for 90 degrees because the cosine of a float π/2 is a small residue
  // rather than zero.
  if (angle == 90.0f) {
    c = 0;
    s = 1;
  } else if (angle != 0.0f) {
    float a = angle;
    DegreeToRad(&a);
    c = std::cos(a);
    s = std::sin(a);
  }
  if (mIsRealSpace != projection.mIsRealSpace) {
    mIsRealSpace = projection.mIsRealSpace;
    mData->mStorageMode = mIsRealSpace ? kRealSpaceStorage : kReciprocalSpaceStorage;
  }
  if (projection.mIsComplex && !mIsComplex) {
    mData->MakeComplex();
    mIsComplex = true;
    mFixedLimits = false;
    mContrast = 1.0f;
    mBrightness = 0.5f;
  }
  if (projection.mHeight > 1 || mHeight <= 1) return;
  const long length = projection.mWidth;
  const float* q = projection.Pixels();
  if (mIsComplex) {
    // A central section of the transform (projection-slice theorem).
    if (!projection.mIsComplex || (mIsRealSpace && projection.mIsRealSpace)) return;
    for (long k = 0; k < length; ++k) {
      // Indices past the middle stand for negative frequencies: with length 8, k = 4 stays 4 and k
      // = 5 becomes -3.
      const auto w = static_cast<float>(k <= length / 2 ? k : k - length);
      const long h = numeric::near(w * c);
      const long kk = numeric::near(w * s);
      // The bounds follow the same convention as the wrapped index: a width of 8 admits h from -3
      // to 4. Samples outside are dropped.
      if (h > -mWidth / 2 && h <= mWidth / 2 && kk > -mHeight / 2 && kk <= mHeight / 2) {
        float* z = mData->GetRealHK(h, kk);
        z[0] += q[2 * k];
        z[1] += q[2 * k + 1];
      }
    }
  } else {
    if (projection.mIsComplex) return;
    float* p = Pixels();
    for (long k = 0; k < length; ++k) {
      const auto t = static_cast<float>(k - length / 2);
      // Samples are placed about the centre pixel and rounded to the nearest one. At 45 degrees t
      // = 1 and t = 2 give offsets of 0.71 and 1.41, which both round to 1, so two samples can add
      // into one pixel. Repeated calls accumulate on what the image already holds.
      const long x = numeric::near(t * c + static_cast<float>(mWidth / 2));
      const long y = numeric::near(t * s + static_cast<float>(mHeight / 2));
      if (x >= 0 && x < mWidth && y >= 0 && y < mHeight) p[x + y * mWidth] += q[k];
    }
  }
  mData->ResetStatistics();
}

void TImage::SetAmplitude(const TImage& amplitude) {
  if (!mIsComplex || amplitude.mIsComplex || amplitude.mWidth != mWidth ||
      amplitude.mHeight != mHeight) {
    PutMessage("The amplitude image must be real and of the size of the complex image");
    return;
  }
  float* p = Pixels();
  const float* a = amplitude.Pixels();
  for (long i = 0; i < mWidth * mHeight; ++i) {
    // Only the phase of the old pixel survives: 3 + 4i with amplitude 10 becomes 6 + 8i. A pixel
    // of 0 + 0i has phase 0, so its amplitude goes wholly into the real part.
    const float phase = std::atan2(p[2 * i + 1], p[2 * i]);
    p[2 * i] = a[i] * std::cos(phase);
    p[2 * i + 1] = a[i] * std::sin(phase);
  }
  mData->ResetStatistics();
}

void TImage::CenterOfMass(float& x, float& y) const {
  const float* p = Pixels();
  const long step = mIsComplex ? 2 : 1;
  double sum = 0;
  double sx = 0;
  double sy = 0;
  for (long row = 0; row < mHeight; ++row)
    for (long column = 0; column < mWidth; ++column) {
      // A complex pixel is weighted by its real part alone. The sums are kept in double so that
      // large images do not lose small contributions.
      const double v = p[(column + row * mWidth) * step];
      sum += v;
      sx += static_cast<double>(column) * v;
      sy += static_cast<double>(row) * v;
    }
  if (mWidth == 0 || mHeight == 0) {
    x = y = std::numeric_limits<float>::quiet_NaN();
    return;
  }
  // The result is in zero-based pixel indices, not calibrated units: weights 1 at column 0 and 3
  // at column 4 give 12 / 4 = 3. A zero total weight yields no finite position.
  x = static_cast<float>(sx / sum);
  y = static_cast<float>(sy / sum);
}
