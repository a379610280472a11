#pragma once
// The two-dimensional array of single-precision real or complex values under every image,
// pattern, wave and simulation result.
//
// Layout: row-major, element (h, k) (column h, row k) is element h + k·width. A real array holds
// count floats; a complex array 2·count floats of interleaved (real, imaginary) pairs. The block
// is 64-byte aligned and owned by the array.
//
// Fourier conventions (FFT, IFFT and the bare-block transforms in FourierTransforms.h):
//   forward  F(u, v) = Σ f(x, y) exp(−2πi (u x / W + v y / H)), unscaled;
//   inverse  the same sum with exp(+2πi ...), scaled by 1/(W·H) only when asked to normalise.
// Transform output (kReciprocalSpaceStorage) holds frequency u at column u for u <= W/2 and u − W
// above, likewise v against H: zero frequency at (0, 0). kRealSpaceStorage puts zero frequency at
// (W/2, H/2) (integer halves). The storage mode is a label that the transforms set; only the
// Convert... operations move data between the two orders.
//
// Cached statistics: the four fields hold kNotComputed until the statistics are computed. No
// operation here updates them when it changes values: the owner of an array writes kNotComputed
// into them (ResetStatistics) before statistics are next asked for.
//
// Failures: an allocation that fails throws TOutOfMemory and leaves the array as it was. Sizes
// that do not match are reported through PutMessage and leave the array unchanged.

#include "numeric/Cmplx.h"
#include "numeric/FRect.h"
#include "numeric/Rect.h"

enum class ArrayDataType { kRealArray = 1, kComplexArray = 2 };
enum class StorageMode { kRealSpaceStorage = 0, kReciprocalSpaceStorage = 1 };

inline constexpr ArrayDataType kRealArray = ArrayDataType::kRealArray;
inline constexpr ArrayDataType kComplexArray = ArrayDataType::kComplexArray;
inline constexpr StorageMode kRealSpaceStorage = StorageMode::kRealSpaceStorage;
inline constexpr StorageMode kReciprocalSpaceStorage = StorageMode::kReciprocalSpaceStorage;

class TArray {
public:
  static constexpr double kNotComputed = -99999.0;

  float* mData = nullptr;
  double mMean = kNotComputed;
  float mMin = static_cast<float>(kNotComputed);
  float mMax = static_cast<float>(kNotComputed);
  double mStdDev = kNotComputed;
  long mCount = 0;   // mWidth × mHeight
  long mWidth = 0;   // columns, index h
  long mHeight = 0;  // rows, index k
  bool mIsComplex = false;
  StorageMode mStorageMode = kRealSpaceStorage;
  // The block is lent by another owner (the voxels of a volume's section): the array never frees
  // or replaces it. An operation that needs a block of another size or element type takes a
  // block of its own instead (reported), so the lender's block stays as it was.
  bool mBorrowed = false;

  // ---- Construction --------------------------------------------------------------------------
  // width × height elements; with data, count floats (2·count when complex) are copied from it,
  // otherwise every float is 0. Only kComplexArray makes a complex array.
  TArray(long width, long height, ArrayDataType type = kRealArray, const float* data = nullptr);
  // One row of n elements.
  TArray(long n, ArrayDataType type, const float* data = nullptr);
  // Whole copy (size, type, values, cached statistics, storage mode) when r is null. With r, the
  // rectangle's rows and columns (type kept, statistics not computed, storage mode 0); a
  // rectangle that does not lie inside source is reported and gives an empty array (no data).
  TArray(const TArray& source, const numeric::Rect* r = nullptr);
  TArray(const TArray* source, const numeric::Rect* r);
  // Complex array of re's size and storage mode: float n of re is the real part and float n of
  // im the imaginary part of element n. When im holds fewer floats than re has elements this is
  // reported and the result is an empty array.
  TArray(const TArray& re, const TArray& im);
  TArray(TArray&& other) noexcept;
  // Exchanges everything (blocks, sizes, types, statistics) with other, copying no values.
  void Swap(TArray& other) noexcept;
  // The same array as a whole copy made complex (MakeComplex), made in one pass over the source
  // (on several cores for large arrays).
  static TArray ComplexCopy(const TArray& source);
  // The rectangle's rows and columns of a real source (as TArray(source, &r) copies them) made
  // complex in the same pass; a complex source is copied as it is. A rectangle that does not lie
  // inside source is reported and gives an empty array.
  static TArray ComplexCopy(const TArray& source, const numeric::Rect& r);
  // width × height elements whose values are not set, for a caller that writes every one.
  static TArray Unfilled(long width, long height, ArrayDataType type);
  ~TArray();
  // A view of width × height elements on a block owned elsewhere (see mBorrowed).
  static TArray Borrowing(float* block, long width, long height, bool complex);
  // A view of the rows [first, last) of this array's block (as Borrowing); the view of an
  // operand that is only read goes on its block as well.
  TArray RowsView(long first, long last) const;

  // When width is not 0 and the size differs, the array takes the new size (new block); then
  // count floats (2·count when complex) are copied from values. Type, mode and cache stay.
  void SetData(const float* values, long width, long height);

  void ResetStatistics();
  // Frees the block and takes block (from AllocateFloats, holding count or 2·count floats as
  // complex says) in its place.
  void AdoptBlock(float* block, bool complex);
  bool IsEmpty() const { return mData == nullptr || mCount == 0; }
  // Floats in the block: count, or 2·count for complex data.
  long FloatCount() const { return mIsComplex ? 2 * mCount : mCount; }
  long ValuesPerElement() const { return mIsComplex ? 2 : 1; }

  // ---- Element addressing: no range checks; an index below 0 is wrapped once (−1 is the last).
  float* GetRealHK(long h, long k);
  float* GetImagHK(long h, long k);
  float* GetDataHK(long h, long k);
  const float* GetRealHK(long h, long k) const;
  const float* GetImagHK(long h, long k) const;
  const float* GetDataHK(long h, long k) const;

  // ---- Real and complex ----------------------------------------------------------------------
  void MakeComplex();  // (value, 0); a complex array is left alone
  void MakeReal();     // keeps the real parts in a new block
  void ConvertToFloat();  // as MakeReal, compacting in place without allocating
  void ComplexConjugate();
  // z → z·conj(z) = (|z|², 0); a real array's values are squared.
  void MultiplyComplexConjugate();
  // sqrt of the sum of squares of every float of the block.
  double VectorLength() const;

  // Each makes a complex array real. Phase: atan2 in (−π, π], or with positive in [0, 2π).
  // Phase of a real array sets every value to 0.
  void Phase(bool positive);
  void Modulus(bool unused = false);
  // |z|² (a real array is squared); then, with toRealSpace, ConvertToRealSpaceStorage().
  void Intensity(bool toRealSpace);
  // Real or imaginary parts; with centre, ShiftOrigin(width/2, height/2) afterwards. Real arrays
  // are left unchanged.
  void RealPart(bool centre);
  void ImaginaryPart(bool centre);

  // Remapping of a real array about its centre (width/2, height/2) onto radius (columns) against
  // angle (rows), linear or logarithmic in the radius, and back. Complex elements become
  // (modulus, phase) or (ln modulus, phase), and rect/log_rect turn those back.
  void polar();
  void rect();
  void log_polar();
  void log_rect();


  // ---- Assignment and arithmetic (element counts must agree; width and height need not) ------
  TArray& operator=(float x);
  TArray& operator=(const Cmplx& c);
  // Takes b's type, values, cached statistics and storage mode, keeps its own width and height.
  TArray& operator=(const TArray& b);

  // With a number: += and −= act on real parts only; a divisor of 0 (for %, one that truncates
  // to 0) leaves the array unchanged; % takes remainders of the truncated values.
  TArray& operator+=(float x);
  TArray& operator-=(float x);
  TArray& operator*=(float x);
  TArray& operator/=(float x);
  TArray& operator%=(float x);
  // With a complex number: a real array becomes complex.
  TArray& operator+=(const Cmplx& c);
  TArray& operator-=(const Cmplx& c);
  TArray& operator*=(const Cmplx& c);
  TArray& operator/=(const Cmplx& c);
  // With an array: a real array combined with a complex one becomes complex.
  TArray& operator+=(const TArray& b);
  TArray& operator-=(const TArray& b);
  TArray& operator*=(const TArray& b);
  TArray& operator/=(const TArray& b);
  // Remainder of truncated values by b's truncated (real) values; complex arrays take the
  // remainder of both parts; an element whose divisor truncates to 0 is left alone.
  TArray& operator%=(const TArray& b);
  // Element n to the power of b's element n (complex bases and exponents allowed).
  TArray& operator^=(const TArray& b);
  // Power with 0 staying 0 for real arrays; complex z^p = |z|^p (cos pθ, sin pθ).
  TArray& operator^=(float p);

  // ---- Element-wise functions, in place -----------------------------------------------------
  // Complex arrays: ceiling, floor and clip leave them unchanged; abs takes each part's absolute
  // value; the rest are the complex functions (principal branches).
  void ceiling(float c);
  void floor(float f);
  void clip(float lo, float hi);
  void abs();
  void sq();
  void sqrt();
  void pow(float p);  // real: v^p with no rule for 0
  void pow2();
  void pow10();
  void exp();
  void log();
  void log10();
  void log2();
  void atan2();  // complex: becomes real atan2(im, re); real: unchanged
  void sin();
  void cos();
  void tan();
  void asin();
  void acos();
  void atan();
  void sinh();
  void cosh();
  void tanh();
  void asinh();
  void acosh();
  void atanh();

  // ---- Fourier transforms ----------------------------------------------------------------------
  // Forward transform in place (the array becomes complex, storage mode 1), of any size, through
  // the kept plans of TFftPlan; a height of 1 is a one-dimensional transform. A transform that
  // cannot be set up is reported and leaves the values (made complex) and the storage mode as
  // they were; one stopped part way (a large plane, see TFftPlan::Transform) leaves the array as
  // it was, real or complex; an empty array is left alone. IFFT likewise.
  void FFT();
  void FFTW();  // the same as FFT (the older name)
  // Inverse transform in place, storage mode 0; keepComplex false keeps only the real parts;
  // normalise scales by 1/(W·H).
  void IFFT(bool keepComplex, bool normalise);
  void IFFTW(bool keepComplex, bool normalise);  // the same as IFFT
  // Normalised autocorrelation: a real array in transform order (zero shift at (0, 0), value 1
  // there), storage mode 0.
  void AutoCorrelation();
  // Moves data from transform order to centred order: element (u mod W, v mod H) goes to
  // (u + W/2, v + H/2) for every frequency, the Nyquist row and column included. Nothing when
  // already in mode 0. ConvertToReciprocalSpaceStorage is its exact inverse.
  void ConvertToRealSpaceStorage();
  void ConvertToReciprocalSpaceStorage();
  // Centres a correlation map with the row order mirrored: mode 0 sends (c, r) to
  // ((c − W/2) mod W, (H/2 − r) mod H), mode 1 to ((c + W/2) mod W, (H/2 − r) mod H); sets the
  // mode whatever it was. Real arrays; a complex array moves whole elements the same way.
  void ConvertStorage(StorageMode mode);

  // ---- Statistics (TArrayStatistics.cpp) -----------------------------------------------------
  // A region is an FRect of fractions; null means the whole array. Its rows run from
  // trunc(top·height) to trunc(bottom·height) − 1 and its columns from trunc(left·width) to
  // trunc(right·width) − 1 (products in single precision), clipped to the array. The value of a
  // complex element is its modulus. Only whole-array Min, Max, Mean and Stdv use the cached
  // statistics (see the top of this file): Min always recomputes and stores; Max, Mean and Stdv
  // return the cached value unless it is kNotComputed. Averages divide by the number of elements
  // visited. Nothing visited: Min 1e20, Max −1e20, Mean not-a-number, Stdv and RMS 0.
  float Min(const FRect* r = nullptr);
  float Max(const FRect* r = nullptr);
  // Extremes of the whole array with the column in *x and the row in *y; the first in row-major
  // order wins a tie. Always recomputed and stored in the cache.
  float Min(long* x, long* y);
  float Max(long* x, long* y);
  // Element-wise minimum or maximum with other, in place (real arrays; a not-a-number in other is
  // never taken). Arrays of unequal element count are reported and this array is left unchanged.
  void Min(const TArray* other);
  void Max(const TArray* other);
  double Mean(const FRect* r = nullptr);
  double Stdv(const FRect* r = nullptr);  // population standard deviation (divisor N)
  double RMS(const FRect* r = nullptr) const;
  double Sum() const;  // complex: sum of moduli
  // Real and imaginary parts taken separately (a real array has imaginary parts 0); the two
  // components may come from different elements. Nothing visited: CMin (1e20, 1e20), CMax
  // (−1e20, −1e20), CMean not-a-numbers, CRMS and CStdv (0, 0).
  Cmplx CMin(const FRect* r = nullptr) const;
  Cmplx CMax(const FRect* r = nullptr) const;
  Cmplx CMean(const FRect* r = nullptr) const;
  Cmplx CRMS(const FRect* r = nullptr) const;
  Cmplx CStdv(const FRect* r = nullptr) const;
  Cmplx CSum() const;
  // Sort and Median work on the first count floats (real arrays). Median with skipLeadingZeros
  // ignores the zeros that sort to the front; an array without (such) values gives 0.
  void Sort();
  float Median(bool skipLeadingZeros) const;
  // Replace every element by the average (sum) over the ring of its radius about the centre
  // (width/2, height/2) of the values greater than 0 (complex: of modulus greater than 0), with
  // rings in a pixel lattice whose axes make gamma degrees, linearly interpolated between ring
  // radii; 0 beyond the last full ring. An array too small to hold a ring is reported and left
  // unchanged (false).
  bool AzimuthalAverage(float gamma);
  bool AzimuthalSum(float gamma);

  // ---- Sub-arrays, resampling and readers (TArrayGeometry.cpp) -----------------------------------
  // Periodic: an index outside the array is taken modulo its dimension. None of these touches the
  // cached statistics or the storage mode.

  // A new zero-based array of the rectangle's size and this array's type, copied as by
  // SetSubArray (wrapping).
  TArray operator[](const numeric::Rect& r) const;
  // Bilinear resampling to the new size, periodic at the right and bottom edges. The new block is
  // made first: when it cannot be had, or a size is below 1, the result is false and the array
  // is unchanged.
  bool ReSize(long width, long height);
  // Tiles the array across × down times (counts below 1 are reported and change nothing).
  void Repeat(int across, int down);
  // New element (l, k) is old element (l + dx, k + dy), periodic for shifts of any size;
  // fractional shifts interpolate bilinearly.
  void ShiftOrigin(float dx, float dy);
  // The elements of rectangle r (inside the array, not empty) after ShiftOrigin(dx, dy), row after
  // row to out (complex elements interleaved; with asComplex, real ones as (value, 0) pairs too),
  // the array unchanged; false, nothing written, for another rectangle.
  bool ShiftedRegion(float dx, float dy, const numeric::Rect& r, float* out, bool asComplex = false) const;
  void FlipVertical();  // reverses the row order
  // Values at a position (x column, y row): 0 outside 0 .. width − 1, 0 .. height − 1. Within 0.001
  // of whole numbers the element itself, else bilinear interpolation.
  float GetComplexPixelReal(float x, float y) const;
  float GetComplexPixelImag(float x, float y) const;  // 0 for a real array
  // Phase in radians and amplitude. At whole-number positions these read a complex array (and the
  // amplitude a real array of storage mode 1) at display coordinates, whose origin is the centre
  // (width/2, height/2); between them at storage coordinates.
  float GetPixelPhase(float x, float y) const;
  float GetPixelAmplitude(float x, float y) const;
  // Bilinear interpolation of moduli (real: values), every corner read through the display
  // mapping when the storage mode is 1; the last column and row repeat themselves.
  float GetPixelIntensity(float x, float y) const;

private:
  void Allocate(long width, long height, bool complex);
  bool CheckSameCount(const TArray& b, const char* message) const;
  void ScaleBlock(float factor);
};

// Copies of parts of an array; the argument is unchanged. New arrays have storage mode 0 and no
// computed statistics (Real of a real array is a whole copy).
TArray Modulus(const TArray& a);
TArray Intensity(const TArray& a);
TArray Phase(const TArray& a);
TArray Real(const TArray& a);
TArray Imag(const TArray& a);

// False when *p is null or (deleting it and nulling *p) an array without data.
bool AssertArray(TArray** p);
// Reports "Memory Failure: Failed to allocate <4n> bytes" when ok is false; n counts floats.
void MemAssert(bool ok, long n);
