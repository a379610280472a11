// Statistics of one array over the whole of it or a fractional rectangle, the dot product of two
// arrays and azimuthal (ring) averages.

#include "app/UserMessages.h"
#include "numeric/ArrayStatistics.h"
#include "numeric/ElementLoops.h"
#include "numeric/FloatBlock.h"
#include "numeric/Rounding.h"
#include "numeric/ShellSort.h"
#include "numeric/TArray.h"
#include "platform/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Start of every minimum search and the minimum of nothing; the maximum likewise.
constexpr float kNoMinimum = 1e20f;
constexpr float kNoMaximum = -1e20f;
// Mean gives this for a region without elements.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Half-open bounds of rows r0 .. r1 - 1 and columns c0 .. c1 - 1. The default is an empty region,
// and reversed bounds count as empty too, because ForEach tests for both.
struct Region {
  long r0 = 0, r1 = 0, c0 = 0, c1 = 0;
};

// trunc(dimension × fraction), the product in single precision, clipped to 0 .. dimension so that
// a fraction far outside [0, 1] (or a not-a-number) cannot overflow the conversion.
long Bound(long dimension, float fraction) {
  const float v = static_cast<float>(dimension) * fraction;
  // The negated test also catches a not-a-number, which fails any comparison and so ends here as
  // 0. For example, 10 × 0.25 = 2.5 passes both tests and is cut to 2.
  if (!(v > 0)) return 0;
  if (v >= static_cast<float>(dimension)) return dimension;
  return static_cast<long>(v);
}

Region RegionOf(const TArray& a, const FRect* r) {
  // An array without data gets an empty region whatever the rectangle, so the visitors run by
  // ForEach can index mData without testing it.
  if (r == nullptr || a.mData == nullptr) return {0, a.mData ? a.mHeight : 0, 0, a.mData ? a.mWidth : 0};
  // The end bounds are exclusive after truncation: with height 10, top 0.25 and bottom 0.75 give 2
  // and 7, that is rows 2 to 6.
  return {Bound(a.mHeight, r->top), Bound(a.mHeight, r->bottom), Bound(a.mWidth, r->left),
          Bound(a.mWidth, r->right)};
}

// f(n) for every element index n of the region, row by row. Returns the number visited.
template <typename F>
long ForEach(const TArray& a, const Region& g, F f) {
  // This guard protects the returned count as well as the loops: bounds reversed in both
  // directions, say 5 .. 3 and 4 .. 1, would visit nothing yet yield (-2) × (-3) = 6.
  if (g.r0 >= g.r1 || g.c0 >= g.c1) return 0;
  // The index passed to f counts elements, not floats. In a complex array element n occupies
  // floats 2n and 2n + 1, which ValueOf and PartsOf take care of.
  for (long k = g.r0; k < g.r1; ++k)
    for (long l = g.c0; l < g.c1; ++l) f(l + k * a.mWidth);
  return (g.r1 - g.r0) * (g.c1 - g.c0);
}

// The value of element n: itself, or the modulus of a complex element.
double ValueOf(const TArray& a, long n) {
  return a.mIsComplex ? ModulusOf(a.mData[2 * n], a.mData[2 * n + 1]) : a.mData[n];
}

// The parts of element n; a real element has imaginary part 0.
Cmplx PartsOf(const TArray& a, long n) {
  return a.mIsComplex ? Cmplx{a.mData[2 * n], a.mData[2 * n + 1]} : Cmplx{a.mData[n], 0};
}

// Running extreme over the region, where better(v, m) decides whether v replaces m. An empty
// region returns start unchanged.
template <typename Better>
float Search(const TArray& a, const Region& g, float start, Better better) {
  double m = start;
  ForEach(a, g, [&](long n) {
    const double v = ValueOf(a, n);
    if (better(v, m)) m = v;
  });
  return static_cast<float>(m);
}

// The whole-array extreme of a real array is the extreme of its values (there is no start value
// to beat); of a complex array the search from start.
template <typename Better>
float WholeArrayExtreme(const TArray& a, float start, Better better) {
  // Starting from the first element lets values beyond the limits count: a real array holding
  // nothing but 3e20 has the minimum 3e20, not kNoMinimum.
  if (!a.mIsComplex && a.mData != nullptr && a.mCount > 0) start = a.mData[0];
  return Search(a, RegionOf(a, nullptr), start, better);
}

// Whole-array search that also reports the column in x and the row in y. Both are written in every
// case, so neither pointer may be null; they are 0, 0 when no element beats start.
template <typename Better>
float ExtremeWithPosition(const TArray& a, float start, Better better, long* x, long* y) {
  double m = start;
  long bestColumn = 0, bestRow = 0;
  ForEach(a, RegionOf(a, nullptr), [&](long n) {
    const double v = ValueOf(a, n);
    if (better(v, m)) {
      m = v;
      // Inverse of the index formula in ForEach: with width 5, element 7 is column 2 of row 1.
      bestColumn = n % a.mWidth;
      bestRow = n / a.mWidth;
    }
  });
  *x = bestColumn;
  *y = bestRow;
  return static_cast<float>(m);
}

// Strict comparisons keep the earlier element on a tie, so the position reported is the first in
// row order.
bool Less(double v, double m) { return v < m; }
bool Greater(double v, double m) { return v > m; }

template <typename Keep>
void CombineElementwise(TArray& a, const TArray* other, Keep keep) {
  // Only the element counts are compared, not the shapes, so a 2 x 6 array may be combined with a
  // 3 x 4 one, index by index. On a mismatch the array is left as it was.
  if (other == nullptr || other->mCount != a.mCount || (a.mCount > 0 && other->mData == nullptr)) {
    PutMessage("Trying to compare two arrays of unequal size");
    return;
  }
  for (long k = 0; k < a.mCount; ++k)
    if (keep(other->mData[k], a.mData[k])) a.mData[k] = other->mData[k];
}

// Sum of squares of the parts over the region, each part squared in single precision after
// subtracting its offset; divided by the number visited and rooted, (0, 0) for nothing.
Cmplx RootMeanSquareOfParts(const TArray& a, const FRect* r, Cmplx offset) {
  double sr = 0, si = 0;
  const long n = ForEach(a, RegionOf(a, r), [&](long i) {
    const Cmplx z = PartsOf(a, i);
    const float dr = z.re - offset.re, di = z.im - offset.im;
    sr += dr * dr;
    si += di * di;
  });
  // This return also serves CStdv, whose offset is a not-a-number when the region is empty.
  if (n == 0) return {0, 0};
  return {static_cast<float>(std::sqrt(sr / static_cast<double>(n))),
          static_cast<float>(std::sqrt(si / static_cast<double>(n)))};
}

}  // namespace

// ---- Extremes -----------------------------------------------------------------------------------

float TArray::Min(const FRect* r) {
  // The result for a rectangle is returned without being stored; mMin describes the whole array.
  if (r != nullptr) return Search(*this, RegionOf(*this, r), kNoMinimum, Less);
  mMin = WholeArrayExtreme(*this, kNoMinimum, Less);
  return mMin;
}

float TArray::Max(const FRect* r) {
  if (r != nullptr) return Search(*this, RegionOf(*this, r), kNoMaximum, Greater);
  // A stored maximum is returned without looking at the data. A new search takes place only while
  // mMax holds the sentinel, so whoever changes elements has to put it back first.
  if (mMax != static_cast<float>(kNotComputed)) return mMax;
  mMax = WholeArrayExtreme(*this, kNoMaximum, Greater);
  return mMax;
}

float TArray::Min(long* x, long* y) {
  mMin = ExtremeWithPosition(*this, kNoMinimum, Less, x, y);
  return mMin;
}

float TArray::Max(long* x, long* y) {
  mMax = ExtremeWithPosition(*this, kNoMaximum, Greater, x, y);
  return mMax;
}

void TArray::Min(const TArray* other) {
  CombineElementwise(*this, other, [](float o, float v) { return o < v; });
}

void TArray::Max(const TArray* other) {
  CombineElementwise(*this, other, [](float o, float v) { return o > v; });
}

// ---- Mean, deviation, sums ----------------------------------------------------------------------

double TArray::Mean(const FRect* r) {
  // The stored mean is for the whole array only; a rectangle is computed afresh each time.
  if (r == nullptr && mMean != kNotComputed) return mMean;
  double s = 0;
  const long n = ForEach(*this, RegionOf(*this, r), [&](long i) { s += ValueOf(*this, i); });
  const double mean = n > 0 ? s / static_cast<double>(n) : kNaN;
  if (r != nullptr) return mean;
  // The whole-array mean of real values is a single-precision result.
  mMean = mIsComplex ? mean : static_cast<float>(mean);
  return mMean;
}

// Deviation about the mean, divided by the number of elements n and not n - 1. The values 1, 2, 3,
// 4 have mean 2.5 and squares adding up to 5, giving √(5 / 4) ≈ 1.118. For a complex array it is
// the deviation of the moduli.
double TArray::Stdv(const FRect* r) {
  if (r == nullptr && mStdDev != kNotComputed) return mStdDev;
  // The mean has to be known before the second pass. With no rectangle this call also fills mMean.
  // For an empty region it is a not-a-number, but no element uses it and the result is 0.
  const auto m = static_cast<float>(Mean(r));
  double s = 0;
  const long n = ForEach(*this, RegionOf(*this, r), [&](long i) {
    if (mIsComplex) {
      const double d = ValueOf(*this, i) - m;
      s += d * d;
    } else {
      const float d = mData[i] - m;
      s += static_cast<double>(d) * d;
    }
  });
  const double deviation = n > 0 ? std::sqrt(s / static_cast<double>(n)) : 0.0;
  if (r == nullptr) mStdDev = deviation;
  return deviation;
}

// For complex elements the squares of both parts are added before averaging, so the single element
// 3 + 4i gives 5. CRMS keeps the parts separate.
double TArray::RMS(const FRect* r) const {
  double s = 0;
  const long n = ForEach(*this, RegionOf(*this, r), [&](long i) {
    const Cmplx z = PartsOf(*this, i);
    s += static_cast<double>(z.re) * z.re + static_cast<double>(z.im) * z.im;
  });
  return n > 0 ? std::sqrt(s / static_cast<double>(n)) : 0.0;
}

// A complex array yields the sum of the moduli, not the modulus of the sum; CSum adds the parts.
// The sum of real values is rounded to single precision on return.
double TArray::Sum() const {
  double s = 0;
  ForEach(*this, RegionOf(*this, nullptr), [&](long i) { s += ValueOf(*this, i); });
  return mIsComplex ? s : static_cast<float>(s);
}

// ---- Complex statistics -------------------------------------------------------------------------

Cmplx TArray::CMin(const FRect* r) const {
  // Each part is searched on its own, so the result need not be an element: 1 + 5i and 3 + 2i give
  // 1 + 2i. An empty region returns the start values.
  Cmplx m{kNoMinimum, kNoMinimum};
  ForEach(*this, RegionOf(*this, r), [&](long i) {
    const Cmplx z = PartsOf(*this, i);
    if (z.re < m.re) m.re = z.re;
    if (z.im < m.im) m.im = z.im;
  });
  return m;
}

Cmplx TArray::CMax(const FRect* r) const {
  Cmplx m{kNoMaximum, kNoMaximum};
  ForEach(*this, RegionOf(*this, r), [&](long i) {
    const Cmplx z = PartsOf(*this, i);
    if (z.re > m.re) m.re = z.re;
    if (z.im > m.im) m.im = z.im;
  });
  return m;
}

Cmplx TArray::CMean(const FRect* r) const {
  double sr = 0, si = 0;
  const long n = ForEach(*this, RegionOf(*this, r), [&](long i) {
    const Cmplx z = PartsOf(*this, i);
    sr += z.re;
    si += z.im;
  });
  // With nothing visited both divisions are 0 / 0, so both parts become not-a-number.
  const auto count = static_cast<double>(n);
  return {static_cast<float>(sr / count), static_cast<float>(si / count)};
}

Cmplx TArray::CRMS(const FRect* r) const { return RootMeanSquareOfParts(*this, r, {0, 0}); }

Cmplx TArray::CStdv(const FRect* r) const { return RootMeanSquareOfParts(*this, r, CMean(r)); }

Cmplx TArray::CSum() const {
  double sr = 0, si = 0;
  ForEach(*this, RegionOf(*this, nullptr), [&](long i) {
    const Cmplx z = PartsOf(*this, i);
    sr += z.re;
    si += z.im;
  });
  return {static_cast<float>(sr), static_cast<float>(si)};
}

// ---- Sorting and the median ---------------------------------------------------------------------

void TArray::Sort() {
  // Reorders the array itself, so the positions of the values are lost. Median sorts a copy
  // instead.
  if (mData != nullptr) numeric::sort(mData, mCount);
}

float TArray::Median(bool skipLeadingZeros) const {
  if (mData == nullptr || mCount == 0) return 0;
  TFloatBlock sorted = MakeFloatBlock(mCount);
  std::memcpy(sorted.get(), mData, static_cast<std::size_t>(mCount) * sizeof(float));
  const float* v = sorted.get();
  numeric::sort(sorted.get(), mCount);
  long first = 0;
  // The zeros are skipped after sorting, so what counts is their place in sorted order, not in the
  // array. Sorted values 0, 0, 1, 4, 9 give first = 2, n = 3 and middle = 3, hence the median 4.
  if (skipLeadingZeros)
    while (first < mCount && v[first] == 0) ++first;
  const long n = mCount - first;
  if (n == 0) return 0;
  const long middle = first + n / 2;
  // An even number has two middle values and their mean is taken: 1, 2, 3, 4 give middle = 2 and
  // (2 + 3) × 0.5 = 2.5.
  return n % 2 == 1 ? v[middle] : (v[middle - 1] + v[middle]) * 0.5f;
}

// ---- Two arrays ---------------------------------------------------------------------------------

double DotProduct(const TArray* a, const TArray* b) {
  if (a == nullptr || b == nullptr || a->mCount != b->mCount ||
      (a->mCount > 0 && (a->mData == nullptr || b->mData == nullptr))) {
    PutMessage("Trying to take the dot product of two arrays of unequal size");
    return 0;
  }
  // A real and a complex array of equal count give 0 without a message.
  if (a->mIsComplex != b->mIsComplex) return 0;
  if (!a->mIsComplex) {
    double s = 0;
    for (long k = 0; k < a->mCount; ++k) s += a->mData[k] * b->mData[k];
    return s;
  }
  // Complex case: accumulates a times the conjugate of b and returns the modulus of the total. The
  // result is therefore never negative: the single elements 1 and -1 give 1 here, but -1 as real
  // arrays.
  float sr = 0, si = 0;
  for (long k = 0; k < a->mCount; ++k) {
    const float ar = a->mData[2 * k], ai = a->mData[2 * k + 1];
    const float br = b->mData[2 * k], bi = b->mData[2 * k + 1];
    sr += ar * br + ai * bi;
    si += ai * br - ar * bi;
  }
  return std::sqrt(static_cast<double>(sr) * sr + static_cast<double>(si) * si);
}

// ---- Azimuthal averages -------------------------------------------------------------------------

namespace {

// Rings about the centre (width/2, height/2) of an oblique pixel lattice: an element (j, i) lies
// at u = x + y cos γ, v = y sin γ with x = j − width/2, y = i − height/2, and belongs to ring
// round(√(u² + v²)). Only rings wholly inside the array (fewer than the ring count) are averaged.
bool ReplaceByRings(TArray& a, float gamma, bool average) {
  float c, s;
  // Taking exactly 0 and 1 avoids the small nonzero cosine that a rounded π/2 produces, which
  // would shift the positions slightly.
  if (!average && gamma == 90.0f) {
    c = 0;
    s = 1;
  } else {
    const float radians = DegreeToRad(gamma);
    c = std::cos(radians);
    s = std::sin(radians);
  }
  // A 64 x 64 array at 90 degrees gives 32 - 1 = 31, so rings 0 to 30 are kept.
  const float ringsInside =
      std::min(static_cast<float>(a.mHeight / 2) * s, static_cast<float>(a.mWidth / 2) * s) - 1;
  // The negated test also refuses a not-a-number from the angle. Passing it guarantees at least
  // one ring, and a refusal comes before any element is changed.
  if (a.mData == nullptr || !(ringsInside >= 1)) {
    char text[160];
    platform::FormatInto(text, sizeof text,
                         "Cannot take the azimuthal %s of a %ld x %ld array at %g degrees: it holds no "
                         "complete ring",
                         average ? "average" : "sum", a.mWidth, a.mHeight, static_cast<double>(gamma));
    PutMessage(text);
    return false;
  }
  const auto d = static_cast<long>(ringsInside);
  const long parts = a.mIsComplex ? 2 : 1;
  // Part p of a ring lies at ring × parts + p, the same interleaving as in the array.
  std::vector<double> sums(static_cast<std::size_t>(d * parts), 0.0);
  std::vector<long> counts(static_cast<std::size_t>(d), 0);

  // Both passes use this one mapping, so elements are read back at the radius at which they were
  // collected.
  const auto position = [&](long j, long i, float* u, float* v) {
    const auto y = static_cast<float>(i - a.mHeight / 2);
    *u = static_cast<float>(j - a.mWidth / 2) + y * c;
    *v = y * s;
  };
  for (long i = 0; i < a.mHeight; ++i)
    for (long j = 0; j < a.mWidth; ++j) {
      float u, v;
      position(j, i, &u, &v);
      const auto ring = static_cast<long>(std::sqrt(static_cast<double>(u * u + v * v)) + 0.5);
      const long n = j + i * a.mWidth;
      // Leaves out elements beyond the last ring and those whose value is not above 0. The latter
      // do not enter the count either, so an average is taken over the positive elements of its
      // ring; for complex data the modulus decides.
      if (ring >= d || !(ValueOf(a, n) > 0)) continue;
      ++counts[ring];
      for (long p = 0; p < parts; ++p) sums[ring * parts + p] += a.mData[n * parts + p];
    }

  // The rings must be complete before the second pass, because that pass overwrites the elements
  // they were summed from.
  std::vector<float> rings(sums.size());
  for (long ring = 0; ring < d; ++ring)
    for (long p = 0; p < parts; ++p) {
      const double total = sums[ring * parts + p];
      const long n = counts[ring];
      rings[ring * parts + p] = static_cast<float>(average ? (n > 0 ? total / static_cast<double>(n) : 0.0) : total);
    }

  const auto lastRadius = static_cast<float>(d - 1);
  for (long i = 0; i < a.mHeight; ++i)
    for (long j = 0; j < a.mWidth; ++j) {
      float u, v;
      position(j, i, &u, &v);
      const float r = std::sqrt(u * u + v * v);
      float* out = a.mData + (j + i * a.mWidth) * parts;
      // Elements beyond the last ring, such as the corners, are cleared.
      if (r > lastRadius) {
        for (long p = 0; p < parts; ++p) out[p] = 0;
        continue;
      }
      const auto inner = static_cast<long>(r);
      const float f = r - static_cast<float>(inner);
      // At the last radius itself there is no outer ring to blend with (and its weight is 0).
      const long outer = std::min(inner + 1, d - 1);
      // Linear blend of the two neighbouring rings: r = 2.25 gives inner = 2 and f = 0.25, so 0.75
      // of ring 2 plus 0.25 of ring 3.
      for (long p = 0; p < parts; ++p)
        out[p] = (1 - f) * rings[inner * parts + p] + f * rings[outer * parts + p];
    }
  return true;
}

}  // namespace

// Overwrites the array with its ring averages, interpolated by radius. False means that it was
// refused and the elements are unchanged.
bool TArray::AzimuthalAverage(float gamma) { return ReplaceByRings(*this, gamma, true); }

bool TArray::AzimuthalSum(float gamma) { return ReplaceByRings(*this, gamma, false); }

// Radial profile for square pixels that leaves values untouched. The caller provides room in
// profile for half the smaller dimension, for example 24 floats for 64 x 48; when that half is 0
// nothing is written.
void CalculateAzimuthalAverage(const float* values, long width, long height, float* profile) {
  const long bins = width < height ? width / 2 : height / 2;
  if (bins <= 0) return;
  std::vector<double> sums(static_cast<std::size_t>(bins), 0.0);
  std::vector<long> counts(static_cast<std::size_t>(bins), 0);
  for (long i = 0; i < height; ++i)
    for (long j = 0; j < width; ++j) {
      const long x = j - width / 2, y = i - height / 2;
      const float r2 = static_cast<float>(x * x) + static_cast<float>(y * y);
      // Adding 0.5 before truncation rounds to the nearest bin: a radius of 2.4 goes to bin 2, one
      // of 2.5 to bin 3.
      const auto bin = static_cast<long>(std::sqrt(static_cast<double>(r2)) + 0.5);
      const float value = values[j + i * width];
      // Exact zeros count as absent and do not pull the average down. Negative values do take part
      // here, unlike in ReplaceByRings.
      if (bin >= bins || value == 0) continue;
      ++counts[bin];
      sums[bin] += value;
    }
  // A bin that received nothing becomes 0 instead of a division by zero.
  for (long b = 0; b < bins; ++b)
    profile[b] = counts[b] > 0 ? static_cast<float>(sums[b] / static_cast<double>(counts[b])) : 0.0f;
}
