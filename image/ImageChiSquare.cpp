#include "image/ImageChiSquare.h"

#include "app/UserMessages.h"
#include "image/TImage.h"
#include "numeric/TArray.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {

struct TMoments {
  double mean = 0;
  double deviation = 0;
};

// Population mean and standard deviation of n values read with a stride.
TMoments MomentsOf(const float* v, long n, long stride) {
  double sum = 0;
  for (long i = 0; i < n; ++i) sum += v[i * stride];
  TMoments m;
  m.mean = sum / static_cast<double>(n);
  double squares = 0;
  for (long i = 0; i < n; ++i) {
    const double d = v[i * stride] - m.mean;
    squares += d * d;
  }
  m.deviation = std::sqrt(squares / static_cast<double>(n));
  return m;
}

double ChiSquareOfParts(const float* a, const float* b, long n, long stride, const TArray* error) {
  const TMoments ma = MomentsOf(a, n, stride);
  const TMoments mb = MomentsOf(b, n, stride);
  const double scale = ma.deviation > 0 ? mb.deviation / ma.deviation : 0.0;
  const double offset = mb.mean - ma.mean * scale;
  const double plainError = mb.deviation > 0 ? 0.1 * mb.deviation : 1.0;
  double sum = 0;
  for (long i = 0; i < n; ++i) {
    double r = b[i * stride] - scale * a[i * stride] - offset;
    if (error != nullptr) {
      const float e = error->mIsComplex ? error->mData[2 * i] : error->mData[i];
      r /= e > 0.01f ? e : 1.0f;
    } else {
      r /= plainError;
    }
    sum += r * r;
  }
  return sum / static_cast<double>(n);
}

bool SameSize(const TArray& a, const TArray& b) { return a.mWidth == b.mWidth && a.mHeight == b.mHeight; }

}  // namespace

double ComputeImageChiSquare(const TImage& a, const TImage& b, const TImage* error) {
  const TArray& x = *a.mData;
  const TArray& y = *b.mData;
  if (!SameSize(x, y) || (error != nullptr && !SameSize(*error->mData, y)) || y.mCount == 0) {
    PutMessage("The images of the chi-square differ in size");
    return std::numeric_limits<double>::quiet_NaN();
  }
  const TArray* e = error != nullptr ? error->mData.get() : nullptr;
  if (x.mIsComplex && y.mIsComplex)
    return ChiSquareOfParts(x.mData, y.mData, y.mCount, 2, e) + ChiSquareOfParts(x.mData + 1, y.mData + 1, y.mCount, 2, e);
  // A complex image beside a real one takes part with its real parts.
  const auto realParts = [&](const TArray& v) {
    std::vector<float> re(static_cast<std::size_t>(v.mCount));
    for (long i = 0; i < v.mCount; ++i) re[static_cast<std::size_t>(i)] = v.mIsComplex ? v.mData[2 * i] : v.mData[i];
    return re;
  };
  const std::vector<float> ra = realParts(x), rb = realParts(y);
  return ChiSquareOfParts(ra.data(), rb.data(), y.mCount, 1, e);
}
