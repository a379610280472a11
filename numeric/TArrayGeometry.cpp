// Sub-arrays, resampling, tiling, shifting, flipping and reading values between elements. Arrays
// are periodic here: an index outside the array is taken modulo its dimension.

#include "app/UserMessages.h"
#include "numeric/FloatBlock.h"
#include "numeric/KeptWorkspaces.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/Rounding.h"
#include "numeric/SubArrays.h"
#include "numeric/TArray.h"
#include "numeric/VectorKernels.h"
#include "numeric/WrapIndex.h"
#include "platform/NumberText.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using numeric::WrapIndex;

namespace {

long PartsOf(const TArray& a) { return a.mIsComplex ? 2 : 1; }

void CopyFloats(float* to, const float* from, long n) {
  std::memcpy(to, from, static_cast<std::size_t>(n) * sizeof(float));
}

// Checked product of two non-negative sizes; throws when the block could not exist.
long SizeProduct(long a, long b) {
  if (a < 0 || b < 0 || (a > 0 && b > LONG_MAX / 2 / a)) throw TOutOfMemory();
  return a * b;
}

// The storage position of display position v (origin at the centre n/2) of a transform.
long DisplayToStorage(long v, long n) {
  v -= n / 2;
  return v < 0 ? v + n : v;
}

// x inside 0 .. n − 1 (false for a not-a-number).
bool Inside(float x, long n) { return x >= 0 && x <= static_cast<float>(n - 1); }

// Bilinear interpolation of value(column, row) at (x, y) inside the array, x snapped to a whole
// number within 0.001 of one. The neighbour beyond the last column or row has weight 0 (it is
// reached only when its weight is 0 or, for the row, within 0.001 of it) and reads as 0.
template <typename Value>
float Bilinear(const TArray& a, float x, float y, Value value) {
  IsInteger(&x);
  const auto c = static_cast<long>(x), r = static_cast<long>(y);
  const float f = x - static_cast<float>(c), g = y - static_cast<float>(r);
  const auto at = [&](long cc, long rr) { return cc < a.mWidth && rr < a.mHeight ? value(cc, rr) : 0.0f; };
  const float upper = (1 - f) * at(c, r) + f * at(c + 1, r);
  const float lower = (1 - f) * at(c, r + 1) + f * at(c + 1, r + 1);
  return static_cast<float>(static_cast<double>(upper) * (1 - g) + static_cast<double>(g) * lower);
}

float ModulusAt(const TArray& a, long c, long r) {
  const float re = *a.GetRealHK(c, r), im = *a.GetImagHK(c, r);
  return static_cast<float>(std::sqrt(static_cast<double>(re * re + im * im)));
}

}  // namespace

// ---- Rectangles and windows ---------------------------------------------------------------------

void SetSubArray(const TArray& source, const numeric::Rect& r, TArray& target) {
  const long width = static_cast<long>(r.right) - r.left;
  const long height = static_cast<long>(r.bottom) - r.top;
  if (height < 1) return;
  if (target.mWidth != width || target.mHeight != height || target.mIsComplex != source.mIsComplex) {
    PutMessage("Trying to copy a rectangle into an array of another size or type");
    return;
  }
  if (width == 0) return;
  if (source.mData == nullptr || source.mCount == 0 || target.mData == nullptr) {
    PutMessage("Trying to copy a rectangle out of an empty array");
    return;
  }
  const long parts = PartsOf(source);
  const long sw = source.mWidth, sh = source.mHeight;
  if (r.left >= 0 && r.right < sw && r.top >= 0 && r.bottom < sh) {
    for (long k = 0; k < height; ++k)
      CopyFloats(target.mData + k * width * parts, source.mData + ((r.top + k) * sw + r.left) * parts,
                 width * parts);
    return;
  }
  float* out = target.mData;
  for (long t = r.top; t < r.bottom; ++t) {
    const float* row = source.mData + WrapIndex(t, sh) * sw * parts;
    long s = WrapIndex(r.left, sw);
    for (long n = 0; n < width; ++n) {
      for (long p = 0; p < parts; ++p) *out++ = row[s * parts + p];
      if (++s == sw) s = 0;
    }
  }
}

TArray TArray::operator[](const numeric::Rect& r) const {
  TArray part(std::max(0L, static_cast<long>(r.right) - r.left), std::max(0L, static_cast<long>(r.bottom) - r.top),
              mIsComplex ? kComplexArray : kRealArray);
  SetSubArray(*this, r, part);
  return part;
}

namespace {

// Fills target with source sampled bilinearly at (x0 + k, y0 + i); the caller has checked that
// every sample lies inside the source.
template <long kParts>
void InterpolateWindow(const TArray& source, float x0, float y0, TArray& target) {
  const long w = target.mWidth, h = target.mHeight;
  const long sw = source.mWidth, sh = source.mHeight;
  float* out = target.mData;
  for (long i = 0; i < h; ++i) {
    const float py = static_cast<float>(i) + y0;
    const auto r = static_cast<long>(py);
    const float g = py - static_cast<float>(r);
    const float* upper = source.mData + r * sw * kParts;
    const float* lower = source.mData + std::min(r + 1, sh - 1) * sw * kParts;
    for (long k = 0; k < w; ++k) {
      const float px = static_cast<float>(k) + x0;
      const auto c = static_cast<long>(px);
      const float f = px - static_cast<float>(c);
      const long left = c * kParts, right = std::min(c + 1, sw - 1) * kParts;
      for (long p = 0; p < kParts; ++p) {
        const float top = (1 - f) * upper[left + p] + f * upper[right + p];
        const float bottom = (1 - f) * lower[left + p] + f * lower[right + p];
        *out++ = (1 - g) * top + g * bottom;
      }
    }
  }
}

}  // namespace

bool ExtractSubArray(const TArray& source, float cx, float cy, TArray& target) {
  if (target.mIsComplex != source.mIsComplex || source.mData == nullptr || source.mCount == 0) {
    PutMessage("Trying to extract a window into an array of another type, or out of an empty array");
    return false;
  }
  const long w = target.mWidth, h = target.mHeight;
  const long sw = source.mWidth, sh = source.mHeight;
  if (IsInteger(cx) && IsInteger(cy)) {
    // The window wraps, so the centre counts only modulo the source's size (fmod is exact).
    const long left = WrapIndex(numeric::near(std::fmod(cx, static_cast<float>(sw))) - w / 2, sw);
    const long top = WrapIndex(numeric::near(std::fmod(cy, static_cast<float>(sh))) - h / 2, sh);
    const numeric::Rect r{static_cast<int32_t>(top), static_cast<int32_t>(left), static_cast<int32_t>(top + h),
                          static_cast<int32_t>(left + w)};
    SetSubArray(source, r, target);
    return true;
  }
  const float x0 = cx - static_cast<float>(w) * 0.5f, y0 = cy - static_cast<float>(h) * 0.5f;
  if (!(x0 >= 0 && cx + static_cast<float>(w) * 0.5f < static_cast<float>(sw) && y0 >= 0 &&
        cy + static_cast<float>(h) * 0.5f < static_cast<float>(sh)))
    return false;
  const long parts = PartsOf(source);
  // Bilinear interpolation between the four neighbours, with the element width known at compile
  // time (real 1, complex 2); a run-time width here crashes GCC 12's vectoriser at -O3.
  if (parts == 2)
    InterpolateWindow<2>(source, x0, y0, target);
  else
    InterpolateWindow<1>(source, x0, y0, target);
  return true;
}

// ---- A shifted window of a periodic array -------------------------------------------------------

namespace {

struct TShiftedWindow {
  long n, m;     // a's width and height
  long bw, bh;   // b's width and height
  long column0;  // b's column under a's column 0 in an unsheared row, before wrapping
  long row0;     // b's row under a's row 0, before wrapping
  float fx, fy;  // fractions of the shift, in [0, 1)
  bool sheared;
  double cotGamma;

  // The shear of row i, modulo b's width.
  long Shear(long i) const {
    if (!sheared) return 0;
    const auto product = static_cast<float>(static_cast<double>(i - m / 2) * cotGamma);
    return static_cast<long>(std::fmod(static_cast<double>(std::trunc(product)), static_cast<double>(bw)));
  }
};

// The sample of b at columns K, K1 of rows row, row1, part p. The y blend of real data is formed
// in double precision, every other blend in single.
template <bool kComplexB, bool kFractionX, bool kFractionY>
float Sample(const float* row, const float* row1, long K, long K1, long p, float fx, float fy) {
  constexpr long parts = kComplexB ? 2 : 1;
  const float v = row[K * parts + p];
  if constexpr (!kFractionX && !kFractionY) {
    return v;
  } else if constexpr (kFractionX && !kFractionY) {
    return (1 - fx) * v + fx * row[K1 * parts + p];
  } else {
    float upper = v, lower = row1[K * parts + p];
    if constexpr (kFractionX) {
      upper = (1 - fx) * v + fx * row[K1 * parts + p];
      lower = (1 - fx) * lower + fx * row1[K1 * parts + p];
    }
    if constexpr (kComplexB) return upper * (1 - fy) + lower * fy;
    return static_cast<float>(static_cast<double>(upper) * (1 - fy) + static_cast<double>(lower) * fy);
  }
}

// One loop per combination of element types and shift kinds, so that nothing is tested per
// element but the wrap of b's column.
template <bool kComplexA, bool kComplexB, bool kFractionX, bool kFractionY>
void MultiplyRows(const TShiftedWindow& w, const float* a, const float* b, float* c) {
  constexpr long partsA = kComplexA ? 2 : 1, partsB = kComplexB ? 2 : 1;
  constexpr long partsC = kComplexA || kComplexB ? 2 : 1;
  if constexpr (kComplexA && kComplexB && !kFractionX && !kFractionY) {
    // Whole-pixel shifts of complex arrays: each row of a meets runs of b's row that do not wrap.
    for (long i = 0; i < w.m; ++i) {
      const float* row = b + WrapIndex(w.row0 + i, w.bh) * w.bw * 2;
      long K = WrapIndex(w.column0 - w.Shear(i), w.bw);
      for (long j = 0; j < w.n;) {
        const long run = std::min(w.n - j, w.bw - K);
        CVectorCVectorMultiply(a + 2 * (j + i * w.n), row + 2 * K, c + 2 * (j + i * w.n), run);
        j += run;
        K = 0;
      }
    }
    return;
  }
  for (long i = 0; i < w.m; ++i) {
    const long R = WrapIndex(w.row0 + i, w.bh), R1 = R + 1 == w.bh ? 0 : R + 1;
    const float* row = b + R * w.bw * partsB;
    const float* row1 = b + R1 * w.bw * partsB;
    long K = WrapIndex(w.column0 - w.Shear(i), w.bw);
    for (long j = 0; j < w.n; ++j) {
      const long K1 = K + 1 == w.bw ? 0 : K + 1;
      const long n = j + i * w.n;
      const float sr = Sample<kComplexB, kFractionX, kFractionY>(row, row1, K, K1, 0, w.fx, w.fy);
      if constexpr (kComplexB) {
        const float si = Sample<kComplexB, kFractionX, kFractionY>(row, row1, K, K1, 1, w.fx, w.fy);
        const float ar = a[n * partsA];
        if constexpr (kComplexA) {
          const float ai = a[n * partsA + 1];
          c[n * partsC] = ar * sr - ai * si;
          c[n * partsC + 1] = ar * si + ai * sr;
        } else {
          c[n * partsC] = ar * sr;
          c[n * partsC + 1] = ar * si;
        }
      } else if constexpr (kComplexA) {
        c[n * partsC] = a[n * partsA] * sr;
        c[n * partsC + 1] = a[n * partsA + 1] * sr;
      } else {
        c[n] = a[n] * sr;
      }
      if (++K == w.bw) K = 0;
    }
  }
}

// Calls f with std::true_type or std::false_type for a run-time flag.
template <typename F>
void WithFlag(bool flag, F f) {
  if (flag)
    f(std::true_type{});
  else
    f(std::false_type{});
}

// A shift of a period n: the whole-number part and the fraction in [0, 1). Within 0.1 of a whole
// number the shift is that number. fmod is exact, so the reduction keeps the fraction.
void SplitShift(float x, long n, long* whole, float* fraction) {
  const float reduced = std::fmod(x, static_cast<float>(n));
  const long nearest = numeric::near(reduced);
  if (std::fabs(static_cast<double>(reduced) - static_cast<double>(nearest)) < 0.1) {
    *whole = nearest;
    *fraction = 0;
    return;
  }
  *whole = static_cast<long>(std::floor(reduced));
  *fraction = reduced - static_cast<float>(*whole);
}

}  // namespace

void MultiplyShiftedArrays(const TArray* a, const TArray* b, float x, float y, float gamma, TArray* c) {
  if (a == nullptr || b == nullptr || c == nullptr) return;
  if (a->mData == nullptr || b->mData == nullptr || b->mCount == 0) {
    PutMessage("Trying to multiply by a window of an empty array");
    return;
  }
  TShiftedWindow w{a->mWidth, a->mHeight, b->mWidth, b->mHeight, 0, 0, 0, 0, gamma != 90.0f, 0};
  if (w.sheared) {
    const auto radians = static_cast<double>(DegreeToRad(gamma));
    w.cotGamma = std::cos(radians) / std::sin(radians);
  }
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w.cotGamma)) {
    char text[160];
    platform::FormatInto(text, sizeof text, "Cannot place a window at (%g, %g) in a lattice of angle %g degrees",
                         static_cast<double>(x), static_cast<double>(y), static_cast<double>(gamma));
    PutMessage(text);
    return;
  }
  long X, Y;
  SplitShift(x, w.bw, &X, &w.fx);
  SplitShift(y, w.bh, &Y, &w.fy);
  w.column0 = X - w.n / 2;
  w.row0 = Y - w.m / 2;

  // c is made complex before a is read; a real a that is also c is read from a copy then.
  const bool complexResult = a->mIsComplex || b->mIsComplex;
  std::optional<TArray> copyOfA;
  const TArray* source = a;
  if (c == a && complexResult && !a->mIsComplex) source = &copyOfA.emplace(*a);
  if (c->mWidth != a->mWidth || c->mHeight != a->mHeight || c->mIsComplex != complexResult ||
      c->mData == nullptr) {
    const long count = SizeProduct(a->mWidth, a->mHeight);
    c->AdoptBlock(AllocateFloats(complexResult ? 2 * count : count), complexResult);
    c->mWidth = a->mWidth;
    c->mHeight = a->mHeight;
    c->mCount = count;
  }
  WithFlag(source->mIsComplex, [&](auto complexA) {
    WithFlag(b->mIsComplex, [&](auto complexB) {
      WithFlag(w.fx != 0, [&](auto fractionX) {
        WithFlag(w.fy != 0, [&](auto fractionY) {
          MultiplyRows<complexA(), complexB(), fractionX(), fractionY()>(w, source->mData, b->mData, c->mData);
        });
      });
    });
  });
}

// ---- Resampling, tiling, shifting, flipping -----------------------------------------------------

bool TArray::ReSize(long width, long height) {
  if (width == mWidth && height == mHeight) return true;
  if (width < 1 || height < 1 || mData == nullptr || mCount == 0) return false;
  const long parts = PartsOf(*this);
  long count;
  TFloatBlock block;
  try {
    count = SizeProduct(width, height);
    block = MakeFloatBlock(count * parts);
  } catch (const TOutOfMemory&) {
    return false;
  }
  const float px = static_cast<float>(mWidth) / static_cast<float>(width);
  const float py = static_cast<float>(mHeight) / static_cast<float>(height);
  for (long k = 0; k < height; ++k) {
    const float yk = static_cast<float>(k) * py;
    const long r = std::min(static_cast<long>(yk), mHeight - 1), r1 = r + 1 == mHeight ? 0 : r + 1;
    const float g = yk - static_cast<float>(r);
    for (long l = 0; l < width; ++l) {
      const float xl = static_cast<float>(l) * px;
      const long c = std::min(static_cast<long>(xl), mWidth - 1), c1 = c + 1 == mWidth ? 0 : c + 1;
      const float f = xl - static_cast<float>(c);
      for (long p = 0; p < parts; ++p) {
        const auto old = [&](long col, long row) { return mData[(col + row * mWidth) * parts + p]; };
        const float upper = (1 - f) * old(c, r) + f * old(c1, r);
        const float lower = (1 - f) * old(c, r1) + f * old(c1, r1);
        block[(l + k * width) * parts + p] =
            mIsComplex ? upper * (1 - g) + lower * g
                       : static_cast<float>(static_cast<double>(upper) * (1 - g) + static_cast<double>(lower) * g);
      }
    }
  }
  AdoptBlock(block.release(), mIsComplex);
  mWidth = width;
  mHeight = height;
  mCount = count;
  return true;
}

void TArray::Repeat(int across, int down) {
  if (across == 1 && down == 1) return;
  if (across < 1 || down < 1) {
    char text[120];
    std::snprintf(text, sizeof text, "Cannot tile an array %d times across and %d times down", across, down);
    PutMessage(text);
    return;
  }
  if (mData == nullptr) return;
  const long parts = PartsOf(*this);
  const long width = SizeProduct(mWidth, across), height = SizeProduct(mHeight, down);
  const long count = SizeProduct(width, height);
  TFloatBlock block = MakeFloatBlock(count * parts);
  for (long k = 0; k < mHeight; ++k)
    for (long t = 0; t < across; ++t)
      CopyFloats(block.get() + (k * width + t * mWidth) * parts, mData + k * mWidth * parts, mWidth * parts);
  const long band = mHeight * width * parts;
  for (long d = 1; d < down; ++d) CopyFloats(block.get() + d * band, block.get(), band);
  AdoptBlock(block.release(), mIsComplex);
  mWidth = width;
  mHeight = height;
  mCount = count;
}

namespace {

// An index of a shifted element brought into 0 … n − 1: it lies within one period either side.
inline long WrapOnce(long i, long n) { return i < 0 ? i + n : i >= n ? i - n : i; }

// The columns a fractional shift reads for new columns l0 … l1 − 1: left neighbour c, right c1 and
// weight f of the right one, the same for every row; and the stretches [first, last) of new
// columns that read old columns side by side in order (c[j] = c[first] + j − first, c1 = c + 1),
// which are interpolated four at a time.
struct TShiftColumns {
  std::vector<long> c, c1;
  std::vector<float> f;
  std::vector<std::pair<long, long>> runs;

  TShiftColumns(long width, float dx, long l0, long l1) {
    for (long l = l0; l < l1; ++l) {
      const float t = static_cast<float>(l) + dx;
      const float ft = std::floor(t);
      const long left = WrapOnce(static_cast<long>(ft), width);
      c.push_back(left);
      c1.push_back(left + 1 == width ? 0 : left + 1);
      f.push_back(t - ft);
    }
    const long n = l1 - l0;
    for (long j = 0; j < n;) {
      long last = j;
      while (last < n && c1[static_cast<std::size_t>(last)] == c[static_cast<std::size_t>(last)] + 1 &&
             (last == j || c[static_cast<std::size_t>(last)] == c[static_cast<std::size_t>(last - 1)] + 1))
        ++last;
      if (last - j >= 8) runs.emplace_back(j, last);
      j = last > j ? last : j + 1;
    }
  }
};

// Elements first … last − 1 of a row interpolated between old rows upper and lower (weight g of
// the lower) from the old columns c[first] + j − first and the one after, with the weights f: the
// same operations in the same order as element by element, four elements at a time.
void InterpolatedRun(const float* upper, const float* lower, const float* f, long c, long count, float g,
                     float* out) {
  long j = 0;
#if defined(__SSE2__)
  const __m128 one = _mm_set1_ps(1.0f), lowerWeight = _mm_set1_ps(g), upperWeight = _mm_set1_ps(1 - g);
  for (; j + 4 <= count; j += 4) {
    const __m128 right = _mm_loadu_ps(f + j), left = _mm_sub_ps(one, right);
    const __m128 top = _mm_add_ps(_mm_mul_ps(left, _mm_loadu_ps(upper + c + j)),
                                  _mm_mul_ps(right, _mm_loadu_ps(upper + c + j + 1)));
    const __m128 bottom = _mm_add_ps(_mm_mul_ps(left, _mm_loadu_ps(lower + c + j)),
                                     _mm_mul_ps(right, _mm_loadu_ps(lower + c + j + 1)));
    _mm_storeu_ps(out + j, _mm_add_ps(_mm_mul_ps(top, upperWeight), _mm_mul_ps(bottom, lowerWeight)));
  }
#endif
  for (; j < count; ++j)
    out[j] = ((1 - f[j]) * upper[c + j] + f[j] * upper[c + j + 1]) * (1 - g) +
             ((1 - f[j]) * lower[c + j] + f[j] * lower[c + j + 1]) * g;
}

// Elements l0 … l1 − 1 of row k of an array moved by (dx, dy) (already reduced to within one
// period), written one after the other to out: new element (l, k) is old element (l + dx, k + dy),
// copied for whole shifts, interpolated bilinearly with periodic neighbours for fractional ones
// (columns: the table of those elements, made when the shift is fractional).
template <long Parts>
void ShiftedRow(const float* old, long width, long height, float dx, float dy, long k, long l0, long l1,
                const TShiftColumns* columns, float* out) {
  if (columns == nullptr) {
    const auto sx = static_cast<long>(dx), sy = static_cast<long>(dy);
    const float* row = old + WrapIndex(sy + k, height) * width * Parts;
    long s = WrapIndex(sx + l0, width);
    for (long l = l0; l < l1; ++l) {
      for (long p = 0; p < Parts; ++p) *out++ = row[s * Parts + p];
      if (++s == width) s = 0;
    }
    return;
  }
  const float u = static_cast<float>(k) + dy;
  const float fu = std::floor(u);
  const float g = u - fu;
  const long r = WrapOnce(static_cast<long>(fu), height), r1 = r + 1 == height ? 0 : r + 1;
  const float* upper = old + r * width * Parts;
  const float* lower = old + r1 * width * Parts;
  const long* cs = columns->c.data();
  const long* c1s = columns->c1.data();
  const float* fs = columns->f.data();
  const auto gathered = [&](long from, long to) {
    for (long j = from; j < to; ++j) {
      const long c = cs[j] * Parts, c1 = c1s[j] * Parts;
      const float f = fs[j];
      for (long p = 0; p < Parts; ++p)
        out[j * Parts + p] =
            ((1 - f) * upper[c + p] + f * upper[c1 + p]) * (1 - g) + ((1 - f) * lower[c + p] + f * lower[c1 + p]) * g;
    }
  };
  if constexpr (Parts != 1) {
    gathered(0, l1 - l0);
  } else {
    long j = 0;
    for (const auto& [first, last] : columns->runs) {
      gathered(j, first);
      InterpolatedRun(upper, lower, fs + first, cs[first], last - first, g, out + first);
      j = last;
    }
    gathered(j, l1 - l0);
  }
}

void ShiftedRow(const float* old, long width, long height, long parts, float dx, float dy, long k, long l0, long l1,
                const TShiftColumns* columns, float* out) {
  if (parts == 2)
    ShiftedRow<2>(old, width, height, dx, dy, k, l0, l1, columns, out);
  else
    ShiftedRow<1>(old, width, height, dx, dy, k, l0, l1, columns, out);
}

// The column table of a shift, or none for a whole shift (copied without interpolation).
std::optional<TShiftColumns> ColumnsOfShift(long width, float dx, float dy, long l0, long l1) {
  if (dx == std::trunc(dx) && dy == std::trunc(dy)) return std::nullopt;
  return TShiftColumns(width, dx, l0, l1);
}

// A block of n floats: the one the calling thread keeps for such copies (grown when needed) when n
// is at most kKeptScratch floats, else temporary, allocated for this call.
constexpr long kKeptScratch = long{1} << 24;

struct TKeptScratch {
  TFloatBlock block;
  long floats = 0;
  long KeptBytes() const { return long(sizeof(float)) * floats; }
};

float* KeptScratch(long n, std::optional<numeric::TKeptLease<TKeptScratch>>& kept, TFloatBlock& temporary) {
  if (n > kKeptScratch) {
    temporary = MakeFloatBlock(n);
    return temporary.get();
  }
  kept.emplace(numeric::KeptPerThread<TKeptScratch>());
  TKeptScratch& scratch = **kept;
  if (scratch.floats < n) {
    scratch.block.reset(), scratch.floats = 0;
    scratch.block = MakeFloatBlock(n);
    scratch.floats = n;
  }
  return scratch.block.get();
}

// Rows per block of the shifts: fixed, the rows being independent.
constexpr long kShiftRows = 16;

}  // namespace

void TArray::ShiftOrigin(float dx, float dy) {
  if (IsEmpty()) return;
  const long parts = PartsOf(*this);
  // The old values are read from a copy the thread keeps, the new ones written in place: new
  // memory would be faulted in page by page on every shift, which costs more than the shift.
  TFloatBlock temporary;
  std::optional<numeric::TKeptLease<TKeptScratch>> kept;
  float* old = KeptScratch(FloatCount(), kept, temporary);
  CopyFloats(old, mData, FloatCount());
  // fmod is exact, so a shift of many periods keeps its fraction.
  dx = std::fmod(dx, static_cast<float>(mWidth));
  dy = std::fmod(dy, static_cast<float>(mHeight));
  const std::optional<TShiftColumns> columns = ColumnsOfShift(mWidth, dx, dy, 0, mWidth);
  const TShiftColumns* table = columns ? &*columns : nullptr;
  numeric::ForEachBlock(mHeight, kShiftRows, [&](long, long first, long last) {
    for (long k = first; k < last; ++k)
      ShiftedRow(old, mWidth, mHeight, parts, dx, dy, k, 0, mWidth, table, mData + k * mWidth * parts);
  });
}

bool TArray::ShiftedRegion(float dx, float dy, const numeric::Rect& r, float* out, bool asComplex) const {
  if (IsEmpty() || r.left < 0 || r.top < 0 || r.right > mWidth || r.bottom > mHeight || r.right <= r.left ||
      r.bottom <= r.top)
    return false;
  const long parts = PartsOf(*this);
  dx = std::fmod(dx, static_cast<float>(mWidth));
  dy = std::fmod(dy, static_cast<float>(mHeight));
  const long columns = r.right - r.left;
  const bool spread = asComplex && parts == 1;
  const long rowFloats = columns * (spread ? 2 : parts);
  const std::optional<TShiftColumns> shiftColumns = ColumnsOfShift(mWidth, dx, dy, r.left, r.right);
  const TShiftColumns* table = shiftColumns ? &*shiftColumns : nullptr;
  numeric::ForEachBlock(r.bottom - r.top, kShiftRows, [&](long, long first, long last) {
    for (long k = first; k < last; ++k) {
      float* row = out + k * rowFloats;
      ShiftedRow(mData, mWidth, mHeight, parts, dx, dy, r.top + k, r.left, r.right, table, row);
      if (spread)
        for (long l = columns - 1; l >= 0; --l) {  // from the end, so no value is overwritten unread
          row[2 * l] = row[l];
          row[2 * l + 1] = 0;
        }
    }
  });
  return true;
}

void TArray::FlipVertical() {
  if (IsEmpty()) return;
  const long rowFloats = mWidth * PartsOf(*this);
  TFloatBlock buffer = MakeFloatBlock(rowFloats);
  for (long k = 0; k < mHeight / 2; ++k) {
    float* upper = mData + k * rowFloats;
    float* lower = mData + (mHeight - 1 - k) * rowFloats;
    CopyFloats(buffer.get(), upper, rowFloats);
    CopyFloats(upper, lower, rowFloats);
    CopyFloats(lower, buffer.get(), rowFloats);
  }
}

// ---- Values at a position -----------------------------------------------------------------------

float TArray::GetComplexPixelReal(float x, float y) const {
  if (IsEmpty() || !Inside(x, mWidth) || !Inside(y, mHeight)) return 0;
  if (IsInteger(x) && IsInteger(y)) return *GetRealHK(numeric::near(x), numeric::near(y));
  return Bilinear(*this, x, y, [this](long c, long r) { return *GetRealHK(c, r); });
}

float TArray::GetComplexPixelImag(float x, float y) const {
  if (!mIsComplex || IsEmpty() || !Inside(x, mWidth) || !Inside(y, mHeight)) return 0;
  if (IsInteger(x) && IsInteger(y)) return *GetImagHK(numeric::near(x), numeric::near(y));
  return Bilinear(*this, x, y, [this](long c, long r) { return *GetImagHK(c, r); });
}

float TArray::GetPixelPhase(float x, float y) const {
  if (!mIsComplex || IsEmpty() || !Inside(x, mWidth) || !Inside(y, mHeight)) return 0;
  if (IsInteger(x) && IsInteger(y)) {
    const long c = DisplayToStorage(numeric::near(x), mWidth), r = DisplayToStorage(numeric::near(y), mHeight);
    return static_cast<float>(std::atan2(static_cast<double>(*GetImagHK(c, r)), static_cast<double>(*GetRealHK(c, r))));
  }
  return static_cast<float>(
      std::atan2(static_cast<double>(GetComplexPixelImag(x, y)), static_cast<double>(GetComplexPixelReal(x, y))));
}

float TArray::GetPixelAmplitude(float x, float y) const {
  if (IsEmpty() || !Inside(x, mWidth) || !Inside(y, mHeight)) return 0;
  if (IsInteger(x) && IsInteger(y)) {
    long c = numeric::near(x), r = numeric::near(y);
    if (mIsComplex || mStorageMode != kRealSpaceStorage) {
      c = DisplayToStorage(c, mWidth);
      r = DisplayToStorage(r, mHeight);
    }
    return mIsComplex ? ModulusAt(*this, c, r) : *GetRealHK(c, r);
  }
  if (!mIsComplex) return GetComplexPixelReal(x, y);
  const float re = GetComplexPixelReal(x, y), im = GetComplexPixelImag(x, y);
  return static_cast<float>(std::sqrt(static_cast<double>(re * re + im * im)));
}

float TArray::GetPixelIntensity(float x, float y) const {
  // Callers keep inside the array; outside, 0 rather than a read beyond the block.
  if (IsEmpty() || !Inside(x, mWidth) || !Inside(y, mHeight)) return 0;
  const auto c = static_cast<long>(x), r = static_cast<long>(y);
  const long c1 = c + 1 < mWidth ? c + 1 : c, r1 = r + 1 < mHeight ? r + 1 : r;
  const bool mapped = mStorageMode != kRealSpaceStorage;
  const auto v = [&](long col, long row) -> double {
    if (mapped) {
      col = DisplayToStorage(col, mWidth);
      row = DisplayToStorage(row, mHeight);
    }
    return mIsComplex ? ModulusAt(*this, col, row) : *GetRealHK(col, row);
  };
  const double f = x - std::trunc(x), g = y - std::trunc(y);
  return static_cast<float>((1 - g) * ((1 - f) * v(c, r) + f * v(c1, r)) + g * ((1 - f) * v(c, r1) + f * v(c1, r1)));
}
