/*
 * Stores a two-dimensional array as one block of floats, row after row, with complex elements as
 * adjacent real and imaginary parts. The block is either owned or borrowed from another holder,
 * and mBorrowed decides whether it may be freed. Some operations work in place; those that need a
 * new block build it completely and hand it to AdoptBlock, which settles ownership. The polar maps
 * share PolarGeometry for their coordinates, and the free functions at the end leave their
 * argument untouched and return a new array.
 */
#include "numeric/TArray.h"

#include "app/UserMessages.h"
#include "numeric/ElementLoops.h"
#include "numeric/FloatBlock.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/Rounding.h"
#include "numeric/VectorKernels.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <utility>

namespace {

// Empty rectangles pass as long as their edges lie within the array; reversed edges do not.
bool RectLiesInside(const numeric::Rect& r, const TArray& a) {
  return r.left >= 0 && r.top >= 0 && r.right <= a.mWidth && r.bottom <= a.mHeight && r.right >= r.left &&
         r.bottom >= r.top;
}

// width × height, refusing sizes whose float count (twice that for complex data) would overflow.
long ElementCount(long width, long height) {
  // Dividing LONG_MAX keeps the check itself from overflowing, and width > 0 is tested first so
  // that it never divides by zero.
  if (width < 0 || height < 0 || (width > 0 && height > LONG_MAX / 2 / width)) throw TOutOfMemory();
  return width * height;
}

// Rotates a negative phase by 2π into [0, 2π). A phase just below 0 can round to 2π itself in
// float; that is the same angle as 0.
float PositivePhase(float p) {
  if (p >= 0) return p;
  constexpr auto kTwoPiF = static_cast<float>(2 * std::numbers::pi);
  // The sum is formed in double and rounded to float once: −π/2 becomes 3π/2, while −1e-9 rounds
  // to 2π and is returned as 0.
  const auto wrapped = static_cast<float>(p + 2 * std::numbers::pi);
  return wrapped >= kTwoPiF ? 0.0f : wrapped;
}

}  // namespace

// ---- Construction -------------------------------------------------------------------------------

void TArray::Allocate(long width, long height, bool complex) {
  // ElementCount comes first, so a refused size throws before any member changes. A block already
  // held is not released here; the caller must have dealt with it.
  const long count = ElementCount(width, height);
  mData = AllocateFloats(complex ? 2 * count : count);
  mWidth = width;
  mHeight = height;
  mCount = count;
  mIsComplex = complex;
}

// Takes over block, which must hold mCount elements of the given type and must not be the current
// mData. Width, height and statistics stay as they are.
void TArray::AdoptBlock(float* block, bool complex) {
  if (mBorrowed) {
    if (complex == mIsComplex) {
      // Same size and type: the result goes into the lent block, which stays the lender's.
      std::memcpy(mData, block, static_cast<std::size_t>(FloatCount()) * sizeof(float));
      FreeFloats(block);
      return;
    }
    PutMessage("The pixels of a volume section cannot change their type; the volume is unchanged "
               "and the section holds a copy");
    // The lent pointer is dropped without being freed, since the lender still owns it. Clearing
    // the flag makes this array the owner of the new block.
    mBorrowed = false;
    mData = block;
    mIsComplex = complex;
    return;
  }
  FreeFloats(mData);
  mData = block;
  mIsComplex = complex;
}

// The result only points at block, so the block must outlive it and writes through the result
// reach the lender's data.
TArray TArray::Borrowing(float* block, long width, long height, bool complex) {
  TArray a(0, 0, kRealArray);
  FreeFloats(a.mData);
  a.mData = block;
  a.mWidth = width;
  a.mHeight = height;
  a.mCount = ElementCount(width, height);
  a.mIsComplex = complex;
  a.mBorrowed = true;
  return a;
}

// Covers rows first … last − 1 without copying. In a complex array 4 wide, row 2 starts at float 2
// · 8 = 16. Although the method is const, the view can write to this array's elements.
TArray TArray::RowsView(long first, long last) const {
  const long floats = mIsComplex ? 2 * mWidth : mWidth;
  return Borrowing(mData + first * floats, mWidth, last - first, mIsComplex);
}

// data, when given, must supply two floats per element for a complex array.
TArray::TArray(long width, long height, ArrayDataType type, const float* data) {
  Allocate(width, height, type == kComplexArray);
  if (data != nullptr)
    std::memcpy(mData, data, static_cast<std::size_t>(FloatCount()) * sizeof(float));
  else
    std::fill_n(mData, FloatCount(), 0.0f);
}

TArray::TArray(long n, ArrayDataType type, const float* data) : TArray(n, 1, type, data) {}

// Skips the zero fill of the ordinary constructor, so the caller must write every element before
// reading any.
TArray TArray::Unfilled(long width, long height, ArrayDataType type) {
  TArray a(0, 0, kRealArray);
  FreeFloats(a.mData);
  // Cleared because Allocate may throw; the destructor would otherwise free the released block a
  // second time.
  a.mData = nullptr;
  a.Allocate(width, height, type == kComplexArray);
  return a;
}

TArray TArray::ComplexCopy(const TArray& source) {
  // Complex or empty sources take the ordinary copy. For the others the pairs are written straight
  // into the final block, avoiding an intermediate real copy.
  if (source.mIsComplex || source.mData == nullptr || source.mCount == 0) {
    TArray copy(source);
    copy.MakeComplex();
    return copy;
  }
  TArray copy = Unfilled(source.mWidth, source.mHeight, kComplexArray);
  // Unfilled knows nothing of the source, so the statistics and storage mode must be carried over
  // by hand, as the ordinary copy does.
  copy.mMean = source.mMean;
  copy.mMin = source.mMin;
  copy.mMax = source.mMax;
  copy.mStdDev = source.mStdDev;
  copy.mStorageMode = source.mStorageMode;
  const float* from = source.mData;
  float* to = copy.mData;
  // Blocks of 2^18 elements: the new pages are first touched, and filled, on several cores.
  numeric::ForEachBlock(source.mCount, 1L << 18, [from, to](long, long first, long last) {
    CopyRealsAsComplex(from + first, last - first, to + 2 * first);
  });
  return copy;
}

TArray TArray::ComplexCopy(const TArray& source, const numeric::Rect& r) {
  // The general constructor handles what the fast path cannot, and reports a rectangle that
  // reaches outside.
  if (source.mIsComplex || source.mData == nullptr || !RectLiesInside(r, source) || r.right == r.left ||
      r.bottom == r.top)
    return TArray(source, &r);
  TArray copy = Unfilled(r.right - r.left, r.bottom - r.top, kComplexArray);
  // Bands of about 2^16 elements on several cores: a cut the size of a live spectrum's is written
  // in a quarter of the time, and the transform that follows reads it from the shared cache.
  const long width = copy.mWidth;
  // The source is real here, so offsets into it count one float per element, while those into the
  // copy count two.
  const float* from = source.mData + r.top * source.mWidth + r.left;
  float* to = copy.mData;
  const long sourceWidth = source.mWidth;
  numeric::ForEachBlock(copy.mHeight, numeric::RowsPerBlock(width), [=](long, long first, long last) {
    for (long k = first; k < last; ++k) CopyRealsAsComplex(from + k * sourceWidth, width, to + 2 * k * width);
  });
  return copy;
}

TArray::TArray(const TArray& source, const numeric::Rect* r) : TArray(&source, r) {}

// A copy owns its own block even when the source merely borrows one, because mBorrowed is not
// copied.
TArray::TArray(const TArray* source, const numeric::Rect* r) {
  if (source == nullptr) return;
  // A whole copy takes the statistics along; a cut does not, since figures for the full array need
  // not hold for a part of it.
  if (r == nullptr) {
    mMean = source->mMean;
    mMin = source->mMin;
    mMax = source->mMax;
    mStdDev = source->mStdDev;
    mStorageMode = source->mStorageMode;
    mWidth = source->mWidth;
    mHeight = source->mHeight;
    mCount = source->mCount;
    mIsComplex = source->mIsComplex;
    // Size and type are already set at this point, so a source without data still passes on its
    // shape.
    if (mCount == 0 || source->mData == nullptr) return;
    mData = AllocateFloats(FloatCount());
    std::memcpy(mData, source->mData, static_cast<std::size_t>(FloatCount()) * sizeof(float));
    return;
  }
  if (!RectLiesInside(*r, *source) || source->mData == nullptr) {
    PutMessage("Trying to copy a rectangle that does not lie inside the array");
    return;
  }
  mIsComplex = source->mIsComplex;
  mWidth = r->right - r->left;
  mHeight = r->bottom - r->top;
  mCount = mWidth * mHeight;
  if (mCount == 0) return;
  mData = AllocateFloats(FloatCount());
  const long perElement = mIsComplex ? 2 : 1;
  const auto rowBytes = static_cast<std::size_t>(mWidth * perElement) * sizeof(float);
  // Rows of the cut are not adjacent in the source, so each is copied separately. In a complex
  // source 10 wide, a cut from row 1, column 2 starts at float (10 + 2) · 2 = 24.
  for (long k = 0; k < mHeight; ++k)
    std::memcpy(mData + k * mWidth * perElement,
                source->mData + ((r->top + k) * source->mWidth + r->left) * perElement, rowBytes);
}

// Takes its size from re. im is read linearly, so it needs at least as many floats as re has
// elements; its width and height are not compared.
TArray::TArray(const TArray& re, const TArray& im) {
  if (re.mCount > 0 &&
      (re.mData == nullptr || im.mData == nullptr || im.FloatCount() < re.mCount)) {
    PutMessage("Trying to combine real and imaginary arrays of unequal size");
    return;
  }
  Allocate(re.mWidth, re.mHeight, true);
  mStorageMode = re.mStorageMode;
  for (long n = 0; n < mCount; ++n) {
    mData[2 * n] = re.mData[n];
    mData[2 * n + 1] = im.mData[n];
  }
}

// The source is left with no block, zero size and no loan, so its destructor cannot free what now
// belongs here.
TArray::TArray(TArray&& other) noexcept
    : mData(std::exchange(other.mData, nullptr)),
      mMean(other.mMean),
      mMin(other.mMin),
      mMax(other.mMax),
      mStdDev(other.mStdDev),
      mCount(std::exchange(other.mCount, 0)),
      mWidth(std::exchange(other.mWidth, 0)),
      mHeight(std::exchange(other.mHeight, 0)),
      mIsComplex(other.mIsComplex),
      mStorageMode(other.mStorageMode),
      mBorrowed(std::exchange(other.mBorrowed, false)) {}

// mBorrowed has to travel with mData; otherwise one array would free a lent block and the other
// would leak its own.
void TArray::Swap(TArray& other) noexcept {
  std::swap(mData, other.mData);
  std::swap(mMean, other.mMean);
  std::swap(mMin, other.mMin);
  std::swap(mMax, other.mMax);
  std::swap(mStdDev, other.mStdDev);
  std::swap(mCount, other.mCount);
  std::swap(mWidth, other.mWidth);
  std::swap(mHeight, other.mHeight);
  std::swap(mIsComplex, other.mIsComplex);
  std::swap(mStorageMode, other.mStorageMode);
  std::swap(mBorrowed, other.mBorrowed);
}

TArray::~TArray() {
  if (!mBorrowed) FreeFloats(mData);
}

// A width of 0 keeps the present size. The element type never changes here, so values must hold
// FloatCount() floats for the type already set, and must not point into the old block when the
// size changes.
void TArray::SetData(const float* values, long width, long height) {
  if (width != 0 && (width != mWidth || height != mHeight)) {
    const long count = ElementCount(width, height);
    // The new block is obtained before the old one is released, so a size refused by ElementCount
    // leaves the array intact.
    float* block = AllocateFloats(mIsComplex ? 2 * count : count);
    if (mBorrowed)
      PutMessage("The pixels of a volume section cannot change their size; the volume is "
                 "unchanged and the section holds a copy");
    else
      FreeFloats(mData);
    mBorrowed = false;
    mData = block;
    mWidth = width;
    mHeight = height;
    mCount = count;
  }
  if (mData != nullptr && values != nullptr)
    std::memcpy(mData, values, static_cast<std::size_t>(FloatCount()) * sizeof(float));
}

void TArray::ResetStatistics() {
  mMean = kNotComputed;
  mMin = static_cast<float>(kNotComputed);
  mMax = static_cast<float>(kNotComputed);
  mStdDev = kNotComputed;
}

// ---- Element addressing -------------------------------------------------------------------------

float* TArray::GetRealHK(long h, long k) {
  // Borrows the const version's arithmetic; casting const away is sound because this object is not
  // const.
  return const_cast<float*>(std::as_const(*this).GetRealHK(h, k));
}

float* TArray::GetImagHK(long h, long k) { return GetRealHK(h, k) + 1; }

// Negative indices wrap once, so h may run from −mWidth to mWidth − 1, and k likewise with
// mHeight. With width 8, h = −1 and k = 2 give element 7 + 16 = 23, which is float 46 in a complex
// array.
const float* TArray::GetRealHK(long h, long k) const {
  if (h < 0) h += mWidth;
  if (k < 0) k += mHeight;
  const long n = h + k * mWidth;
  return mData + (mIsComplex ? 2 * n : n);
}

const float* TArray::GetImagHK(long h, long k) const { return GetRealHK(h, k) + 1; }

float* TArray::GetDataHK(long h, long k) {
  return const_cast<float*>(std::as_const(*this).GetDataHK(h, k));
}

// Counts one float per element whatever the type, unlike GetRealHK, which doubles the offset for
// complex data.
const float* TArray::GetDataHK(long h, long k) const {
  if (h < 0) h += mWidth;
  if (k < 0) k += mHeight;
  return mData + h + k * mWidth;
}

// ---- Real and complex ---------------------------------------------------------------------------

void TArray::MakeComplex() {
  if (!mIsComplex) AdoptBlock(ComplexBlockOfReals(mData, mCount), true);
}

void TArray::MakeReal() {
  if (mIsComplex) AdoptBlock(RealBlockOfComplex(mData, mCount), false);
}

void TArray::ConvertToFloat() {
  if (!mIsComplex) return;
  // Compacts in place. Ascending order is essential: element n is read from 2n, which no earlier
  // write has reached. The block keeps its original length, and a borrowed array stays borrowed,
  // whereas MakeReal goes through AdoptBlock.
  for (long n = 0; n < mCount; ++n) mData[n] = mData[2 * n];
  mIsComplex = false;
}

void TArray::ComplexConjugate() {
  if (!mIsComplex) return;
  for (long n = 0; n < mCount; ++n) mData[2 * n + 1] = -mData[2 * n + 1];
}

// Replaces each element by its squared modulus but leaves mIsComplex alone, whereas Intensity
// turns a complex array real.
void TArray::MultiplyComplexConjugate() {
  if (mIsComplex)
    AV_vmulvconjugate(mData, mCount, mData);
  else
    AV_vsq(mData, mCount, mData);
}

double TArray::VectorLength() const {
  double s = 0;
  // Runs over floats, so both parts of a complex element count: a single 3 + 4i gives 5. Summing
  // in double limits rounding error on large arrays.
  for (long i = 0; i < FloatCount(); ++i) s += static_cast<double>(mData[i]) * mData[i];
  return std::sqrt(s);
}

void TArray::Phase(bool positive) {
  if (!mIsComplex) {
    // Real data gets phase 0 throughout, negative values included.
    std::fill_n(mData, mCount, 0.0f);
    return;
  }
  if (positive)
    MapComplexToReal(*this, [](float re, float im) { return PositivePhase(PhaseOf(re, im)); });
  else
    MapComplexToReal(*this, PhaseOf);
}

void TArray::Modulus(bool) {
  // Real values pass through with their sign, so a negative one is not made positive.
  if (!mIsComplex) return;
  MapComplexToReal(*this, [](float re, float im) { return std::sqrt(re * re + im * im); });
}

void TArray::Intensity(bool toRealSpace) {
  if (mIsComplex)
    MapComplexToReal(*this, [](float re, float im) { return re * re + im * im; });
  else
    AV_vsq(mData, mCount, mData);
  if (toRealSpace) ConvertToRealSpaceStorage();
}

void TArray::RealPart(bool centre) {
  if (!mIsComplex) return;
  MakeReal();
  // The halves are integer divisions: a width of 5 shifts by 2.
  if (centre) ShiftOrigin(static_cast<float>(mWidth / 2), static_cast<float>(mHeight / 2));
}

void TArray::ImaginaryPart(bool centre) {
  if (!mIsComplex) return;
  MapComplexToReal(*this, [](float, float im) { return im; });
  if (centre) ShiftOrigin(static_cast<float>(mWidth / 2), static_cast<float>(mHeight / 2));
}

// ---- Polar remapping ------------------------------------------------------------------------------

namespace {

constexpr auto kTwoPiF = static_cast<float>(2 * std::numbers::pi);

// Columns of the linear table divide the inscribed circle's radius into w steps, and rows divide
// the full turn into h. A 256 × 256 array has radialStep 128 / 256 = 0.5 and logScale ln 256 ≈
// 5.545.
struct PolarGeometry {
  explicit PolarGeometry(long width, long height)
      : w(width),
        h(height),
        radialStep(static_cast<float>(std::min(width / 2, height / 2)) / static_cast<float>(width)),
        angularStep(kTwoPiF / static_cast<float>(height)),
        logScale(std::log(static_cast<float>(width) * 0.5f < static_cast<float>(height)
                              ? static_cast<float>(width)
                              : static_cast<float>(height))) {}

  // Radius and angle in [0, 2π) of element (j, k) about the centre.
  void Position(long j, long k, float* r, float* theta) const {
    // The centre is element w / 2, so a width of 4 gives x from −2 to 1.
    const auto x = static_cast<float>(j - w / 2);
    const auto y = static_cast<float>(k - h / 2);
    *r = std::sqrt(x * x + y * y);
    *theta = static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
    if (*theta < 0) *theta += kTwoPiF;
  }

  // The element index of a column and row computed from the centre, or −1 outside the array.
  long Target(float column, float row) const {
    // Rounding happens after the centre is added, so a coordinate of −0.4 still lands in column 0.
    // The range check must follow it, because rounding can also carry a value past the last
    // column.
    const long c = numeric::near(column + static_cast<float>(w / 2));
    const long k = numeric::near(row + static_cast<float>(h / 2));
    return c >= 0 && c < w && k >= 0 && k < h ? c + k * w : -1;
  }

  long w, h;
  float radialStep, angularStep, logScale;
};

}  // namespace

namespace {

// Complex elements to (f(modulus), phase) in place.
template <typename F>
void ToModulusAndPhase(TArray& a, F f) {
  // The array stays complex, with f(modulus) in the real slot and the phase in the imaginary one.
  // FromModulusAndPhase needs the inverse of the same f to undo it.
  MapComplex(a, [f](float re, float im) { return Cmplx{f(std::sqrt(re * re + im * im)), PhaseOf(re, im)}; });
}

// Complex elements from (f⁻¹ applied to the first part, phase) back to (re, im).
template <typename F>
void FromModulusAndPhase(TArray& a, F f) {
  MapComplex(a, [f](float m, float theta) {
    const float modulus = f(m);
    return Cmplx{modulus * std::cos(theta), modulus * std::sin(theta)};
  });
}

// Sends every element of a real array to row (angle index), column radiusIndex(r); indices equal
// to the width or height are taken as the last, larger radius indices (the corners outside the
// inscribed circle) are dropped. Values are added, or stored with the later one winning.
template <typename F>
void ScatterToPolar(TArray& a, const PolarGeometry& g, F radiusIndex, bool accumulate) {
  // A separate block is needed because targets lie anywhere in the array and would overwrite
  // elements not yet read. The holder frees it if anything throws before release().
  TFloatBlock result = MakeFloatBlock(a.mCount);
  std::fill_n(result.get(), a.mCount, 0.0f);
  for (long k = 0; k < a.mHeight; ++k)
    for (long j = 0; j < a.mWidth; ++j) {
      float r, theta;
      g.Position(j, k, &r, &theta);
      long ri = radiusIndex(r);
      // With 256 columns of 0.5, radius 128 gives index 256 and is kept in column 255, while
      // radius 129 gives 258 and is dropped.
      if (ri > a.mWidth) continue;
      ri = std::min(ri, a.mWidth - 1);
      // Angles in the last half step round to the height itself; they go to the last row, not
      // round to row 0.
      const long ti = std::min(numeric::near(theta / g.angularStep), a.mHeight - 1);
      float& target = result[ti * a.mWidth + ri];
      target = accumulate ? target + a.mData[j + k * a.mWidth] : a.mData[j + k * a.mWidth];
    }
  a.AdoptBlock(result.release(), false);
}

// The inverse: element (column l, row k) of the polar table goes back to radius radiusOf(l) and
// angle k·step about the centre, when that lies inside the array.
template <typename F>
void GatherFromPolar(TArray& a, const PolarGeometry& g, F radiusOf) {
  TFloatBlock result = MakeFloatBlock(a.mCount);
  // Elements that no table entry lands on keep this 0; where several entries land on one element,
  // the last row and column visited wins.
  std::fill_n(result.get(), a.mCount, 0.0f);
  for (long k = 0; k < a.mHeight; ++k) {
    const float theta = g.angularStep * static_cast<float>(k);
    for (long l = 0; l < a.mWidth; ++l) {
      const float radius = radiusOf(l);
      const long t = g.Target(radius * std::cos(theta), radius * std::sin(theta));
      if (t >= 0) result[t] = a.mData[l + k * a.mWidth];
    }
  }
  a.AdoptBlock(result.release(), false);
}

}  // namespace

void TArray::polar() {
  if (mIsComplex) return ToModulusAndPhase(*this, [](float m) { return m; });
  const PolarGeometry g(mWidth, mHeight);
  // Several pixels can share one cell, and their values are summed there.
  ScatterToPolar(*this, g, [&g](float r) { return numeric::near(r / g.radialStep); }, true);
}

void TArray::rect() {
  if (mIsComplex) return FromModulusAndPhase(*this, [](float m) { return m; });
  const PolarGeometry g(mWidth, mHeight);
  GatherFromPolar(*this, g, [&g](long m) { return static_cast<float>(m) * g.radialStep; });
}

void TArray::log_polar() {
  // A zero modulus becomes −∞ here, which std::exp in log_rect turns back into 0.
  if (mIsComplex)
    return ToModulusAndPhase(*this, [](float m) { return static_cast<float>(std::log(static_cast<double>(m))); });
  const PolarGeometry g(mWidth, mHeight);
  const float logStep = g.logScale / static_cast<float>(mWidth);
  // Distances on the pixel grid are 0 or at least 1, so the logarithm is never negative. The
  // centre itself shares column 0 with radius 1.
  ScatterToPolar(*this, g, [logStep](float r) { return numeric::near((r > 0 ? std::log(r) : 0.0f) / logStep); },
                 false);
}

void TArray::log_rect() {
  if (mIsComplex) return FromModulusAndPhase(*this, [](float m) { return std::exp(m); });
  const PolarGeometry g(mWidth, mHeight);
  const float logStep = g.logScale / static_cast<float>(mWidth);
  // Column 0 stands for radius exp(0) = 1, not 0, and each further column multiplies the radius by
  // the same factor.
  GatherFromPolar(*this, g, [logStep](long l) { return std::exp(logStep * static_cast<float>(l)); });
}

// ---- Free functions -------------------------------------------------------------------------------

namespace {

TArray RealResult(const TArray& a) { return TArray(a.mWidth, a.mHeight, kRealArray); }

template <typename F>
TArray PerElement(const TArray& a, F complexValue, bool realGivesZero) {
  // The result starts zero-filled, so a real source with realGivesZero set needs no loop at all.
  TArray r = RealResult(a);
  if (a.mIsComplex)
    for (long n = 0; n < a.mCount; ++n) r.mData[n] = complexValue(a.mData[2 * n], a.mData[2 * n + 1]);
  else if (!realGivesZero)
    for (long n = 0; n < a.mCount; ++n) r.mData[n] = complexValue(a.mData[n], 0.0f);
  return r;
}

}  // namespace

TArray Modulus(const TArray& a) {
  // Real values are copied with their sign; the square root form would return their magnitude.
  if (!a.mIsComplex) return PerElement(a, [](float value, float) { return value; }, false);
  return PerElement(a, [](float re, float im) { return std::sqrt(re * re + im * im); }, false);
}

TArray Intensity(const TArray& a) {
  return PerElement(a, [](float re, float im) { return re * re + im * im; }, false);
}

TArray Phase(const TArray& a) { return PerElement(a, PhaseOf, true); }

TArray Real(const TArray& a) {
  // This path is a full copy, statistics included, whereas PerElement carries over only the size.
  if (!a.mIsComplex) return TArray(a);
  return PerElement(a, [](float re, float) { return re; }, false);
}

TArray Imag(const TArray& a) {
  return PerElement(a, [](float, float im) { return im; }, true);
}

// p itself must not be null. An array without data is deleted and the caller's pointer cleared, so
// *p must come from new and no other pointer to it may be used after a false result.
bool AssertArray(TArray** p) {
  if (*p == nullptr) return false;
  if ((*p)->mData != nullptr) return true;
  delete *p;
  *p = nullptr;
  return false;
}

// n counts floats of 4 bytes, so n = 1000 reports 4000 bytes. It only tells the user; control
// returns to the caller, who must still handle the failure.
void MemAssert(bool ok, long n) {
  if (!ok) PutMessage("Memory Failure: Failed to allocate " + std::to_string(4 * n) + " bytes");
}
