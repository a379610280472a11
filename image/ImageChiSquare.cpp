/*
 * Both entry points check their arguments, wrap the pixels in non-owning strided views and hand
 * these to one routine, which first takes the moments of both views and then sums the scaled
 * residuals. Whole images go in as one long row, a rectangle as rows inside its parent array. No
 * state is kept between calls, and the inputs are only read.
 */
#include "image/ImageChiSquare.h"

#include "app/UserMessages.h"
#include "image/TImage.h"
#include "numeric/Rect.h"
#include "numeric/TArray.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {

struct TMoments {
  double mean = 0;
  double deviation = 0;
};

// Values read row after row: `rows` rows of `columns` values `step` floats apart, rows `pitch`
// floats apart; value i is the i-th in that order.
struct TValues {
  // Borrowed pointer: the pixels must outlive the view.
  const float* base;
  long columns, rows, pitch, step;

  long Count() const { return columns * rows; }
  template <class F>
  void ForEach(F f) const {
    long i = 0;
    for (long r = 0; r < rows; ++r) {
      const float* row = base + r * pitch;
      for (long c = 0; c < columns; ++c, ++i) f(i, row[c * step]);
    }
  }
};

// n values read with a stride.
TValues Strided(const float* v, long n, long stride) { return {v, n, 1, 0, stride}; }

// Population mean and standard deviation.
TMoments MomentsOf(const TValues& v) {
  // A count of 0 would divide by zero below; both public functions turn empty input away first.
  const long n = v.Count();
  double sum = 0;
  v.ForEach([&](long, float x) { sum += x; });
  TMoments m;
  m.mean = sum / static_cast<double>(n);
  // The second pass needs the finished mean, so the two sums can't share a loop.
  double squares = 0;
  v.ForEach([&](long, float x) {
    const double d = x - m.mean;
    squares += d * d;
  });
  m.deviation = std::sqrt(squares / static_cast<double>(n));
  return m;
}

// The loop bounds come from b alone, so a must have the same rows and columns. Example: a = {0,
// 2}, b = {10, 14} give scale 2 and offset 12 − 1·2 = 10, so both residuals are 0.
double ChiSquareOfParts(const TValues& a, const TValues& b, const TArray* error) {
  const long n = b.Count();
  const TMoments ma = MomentsOf(a);
  const TMoments mb = MomentsOf(b);
  const double scale = ma.deviation > 0 ? mb.deviation / ma.deviation : 0.0;
  const double offset = mb.mean - ma.mean * scale;
  // With a constant b the scale is 0 and the residuals vanish; the 1.0 avoids 0/0. With a constant
  // a and a varying b the result is about 100, as σb² / (0.1·σb)².
  const double plainError = mb.deviation > 0 ? 0.1 * mb.deviation : 1.0;
  // Both are read in the same order, row by row.
  double sum = 0;
  long done = 0;
  for (long r = 0; r < b.rows; ++r) {
    const float* ar = a.base + r * a.pitch;
    const float* br = b.base + r * b.pitch;
    for (long c = 0; c < b.columns; ++c, ++done) {
      double x = br[c * b.step] - scale * ar[c * a.step] - offset;
      if (error != nullptr) {
        // `done` counts pixels without regard to pitch, which matches the error array because
        // views that come with one are a single row spanning the whole image.
        const float e = error->mIsComplex ? error->mData[2 * done] : error->mData[done];
        // Negative and NaN errors also fail this test and divide by 1.
        x /= e > 0.01f ? e : 1.0f;
      } else {
        x /= plainError;
      }
      sum += x * x;
    }
  }
  return sum / static_cast<double>(n);
}

double ChiSquareOfParts(const float* a, const float* b, long n, long stride, const TArray* error) {
  return ChiSquareOfParts(Strided(a, n, stride), Strided(b, n, stride), error);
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
  // mCount counts pixels, not floats: stride 2 from mData visits the real parts, from mData + 1
  // the imaginary ones. Each part gets its own scale and offset.
  if (x.mIsComplex && y.mIsComplex)
    return ChiSquareOfParts(x.mData, y.mData, y.mCount, 2, e) + ChiSquareOfParts(x.mData + 1, y.mData + 1, y.mCount, 2, e);
  // A complex image beside a real one takes part with its real parts.
  const auto realParts = [&](const TArray& v) {
    std::vector<float> re(static_cast<std::size_t>(v.mCount));
    for (long i = 0; i < v.mCount; ++i) re[static_cast<std::size_t>(i)] = v.mIsComplex ? v.mData[2 * i] : v.mData[i];
    return re;
  };
  // These vectors own the copies that the views point into, so they must live until the call
  // returns.
  const std::vector<float> ra = realParts(x), rb = realParts(y);
  return ChiSquareOfParts(ra.data(), rb.data(), y.mCount, 1, e);
}

double ComputeArrayChiSquare(const TArray& a, const TArray& b, const numeric::Rect& r) {
  // right and bottom are exclusive, so they may equal the width and height.
  if (!SameSize(a, b) || a.mIsComplex || b.mIsComplex || a.mData == nullptr || b.mData == nullptr || r.left < 0 ||
      r.top < 0 || r.right > a.mWidth || r.bottom > a.mHeight || r.right <= r.left || r.bottom <= r.top) {
    PutMessage("The images of the chi-square differ in size");
    return std::numeric_limits<double>::quiet_NaN();
  }
  // Index of the rectangle's first pixel: width 100, top 2, left 5 give 205.
  const long offset = r.top * a.mWidth + r.left;
  const TValues va{a.mData + offset, r.right - r.left, r.bottom - r.top, a.mWidth, 1};
  const TValues vb{b.mData + offset, r.right - r.left, r.bottom - r.top, b.mWidth, 1};
  return ChiSquareOfParts(va, vb, nullptr);
}
