#pragma once
// The three-dimensional array of single-precision real or complex values under every volume: the
// volume image, the specimen's three-dimensional potential, tomographic reconstructions and the
// volume values of scripts.
//
// Layout: voxel (x, y, z) is element i = x + nx·(y + ny·z): x fastest, then y, then z; section z
// is the contiguous run of nx·ny elements from nx·ny·z. A real array holds count floats, a complex
// array 2·count floats of interleaved (real, imaginary) pairs. The block is 64-byte aligned.
//
// Storage modes, as for TArray: kRealSpaceStorage is the centred order, in which the voxel of
// centred coordinate c = i − n/2 (integer halves) sits at index i; kReciprocalSpaceStorage is the
// Fourier order, in which coordinate c sits at c mod n, so frequency 0 is voxel (0, 0, 0). The
// conversions between the two are full permutations and exact inverses of each other.
//
// Fourier conventions (those of TFftPlan): forward F(u, v, w) = Σ f exp(−2πi(ux/nx + vy/ny +
// wz/nz)), unscaled; inverse with exp(+2πi ...), scaled by 1/(nx·ny·nz) only when asked.
//
// Failures: an allocation that fails, or sizes whose product does not fit, throws TOutOfMemory
// and leaves the array as it was. Sizes that do not match, boxes and counts out of range are
// reported through PutMessage and leave the array unchanged.

#include "numeric/Cmplx.h"
#include "numeric/TArray.h"

#include <memory>

struct TMatrix;

// A box of voxels: x0, y0, z0 the first voxel (inclusive), x1, y1, z1 the end (exclusive).
struct Volume {
  long x0 = 0;
  long y0 = 0;
  long z0 = 0;
  long x1 = 0;
  long y1 = 0;
  long z1 = 0;
};

void SetVolume(Volume* box, long x0, long y0, long z0, long x1, long y1, long z1);

class TArray3D {
public:
  float* mData = nullptr;
  long mCount = 0;  // voxels, mNx · mNy · mNz (not floats)
  long mNx = 0;
  long mNy = 0;
  long mNz = 0;
  bool mIsComplex = false;
  StorageMode mStorageMode = kRealSpaceStorage;

  // The number of voxels of nx × ny × nz, or −1 (reported with the sizes when report is set)
  // when a size is negative or the number of floats of a complex array would not fit a long.
  static long CheckedCount(long nx, long ny, long nz, bool report = true);

  // ---- Construction and copying --------------------------------------------------------------
  // nx × ny × nz voxels of the type; with source, count floats (2·count when complex) copied
  // from it, else zeros. Storage mode 0.
  TArray3D(long nx, long ny, long nz, ArrayDataType type = kRealArray, const float* source = nullptr);
  // The same sizes with the values left unset, for a reader that writes every float at once.
  static std::unique_ptr<TArray3D> Unfilled(long nx, long ny, long nz, ArrayDataType type);
  // A whole copy (type, values, storage mode) when box is null. With a box: in the real-space
  // layout the voxels x0 .. x1 − 1 (likewise y, z); in the Fourier layout the box is read in
  // centred coordinates, so a box about the middle of the display frame cuts out the frequencies
  // around the origin, and the result is again in Fourier layout. A box that does not fit (see
  // BoxFits) is reported and gives an empty array (no voxels).
  TArray3D(const TArray3D& source, const Volume* box = nullptr);
  ~TArray3D();

  // True when the box can be cut from this array in its present layout; otherwise reported.
  bool BoxFits(const Volume& box) const;

  // When nx is not 0 and the sizes differ, the array takes the new sizes (a new block of its
  // element type); then count floats (2·count when complex) are copied from source. nx = 0 keeps
  // the sizes.
  void SetData(const float* source, long nx, long ny, long nz);
  // Takes the other's element type, values and storage mode and keeps its own shape; arrays of
  // another voxel count are reported ("trying to equate two different size 3D Arrays").
  TArray3D& operator=(const TArray3D& other);
  // Every section becomes a copy of the two-dimensional array, whose element type and storage
  // mode the volume takes; another width or height is reported.
  TArray3D& operator=(const TArray& array);
  // A new array of section z (type and storage mode of the volume); null, reported, when z lies
  // outside 0 .. nz − 1.
  std::unique_ptr<TArray> GetArray(long z) const;

  long FloatCount() const { return mIsComplex ? 2 * mCount : mCount; }
  long ValuesPerElement() const { return mIsComplex ? 2 : 1; }
  long SectionCount() const { return mNx * mNy; }
  float* Section(long z) { return mData + z * SectionCount() * ValuesPerElement(); }
  const float* Section(long z) const { return mData + z * SectionCount() * ValuesPerElement(); }

  // ---- Element type ------------------------------------------------------------------------------
  void MakeComplex();     // (value, 0) in a new block; nothing for a complex array
  void MakeReal();        // the real parts in a new block; nothing for a real array
  void ConvertToFloat();  // the real parts packed into the first count floats, in place

  // ---- Shape -------------------------------------------------------------------------------------
  // Tiles the array rx, ry, rz times: new (x, y, z) = old (x mod nx, y mod ny, z mod nz). Counts
  // below 1, or tiles too large to address, are reported and change nothing (false).
  bool Repeat(long rx, long ry, long rz);

  // ---- Voxels at fractional positions ----------------------------------------------------------
  // Spreads the value over the four voxels about (x, y) in section ⌊z⌋ with bilinear weights,
  // overwriting them; neighbours that receive weight 0 (integral coordinates) and neighbours
  // beyond the last column or row are not written. Positions outside the array are ignored. The
  // real form writes (value, 0) into a complex array; the complex form writes the real part into
  // a real array.
  void SetVoxel(float x, float y, float z, float value);
  void SetVoxel(float x, float y, float z, const Cmplx& value);
  // Bilinear interpolation in x and y within section ⌊z⌋ of the values (moduli of complex
  // voxels); the last column and row pair with themselves. In the Fourier layout x and y are
  // display coordinates (origin at the middle) and z a stored section index. Positions outside
  // the array give 0.
  float GetVoxelAmplitude(float x, float y, float z) const;
  float GetVoxelIntensity(float x, float y, float z) const;  // the amplitude squared

  // ---- Statistics and clipping (real arrays; complex arrays give 0 and are not clipped) ---------
  float Min() const;   // never above 1e20
  float Max() const;   // never below −1e20
  float Mean() const;  // sum in double / count; 0 for no voxels
  void ceiling(float limit);
  void floor(float limit);

  // ---- Element-wise functions (TArray3DArithmetic.cpp) -------------------------------------------
  // The functions of TArray with the same names and the same rules, voxel by voxel: complex
  // voxels through their modulus and phase (principal branches; log2 and log10 scale the phase
  // too), the trigonometric and hyperbolic functions as complex functions.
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
  void abs();  // complex: |re| and |im| separately
  void exp();
  void log();
  void log2();
  void log10();
  void pow2();
  void pow10();
  void sq();
  void sqrt();
  void pow(float p);
  // Complex arrays become real atan2(re, im) (the real part is the first argument); real arrays
  // are left alone.
  void atan2();
  double VectorLength() const;  // sqrt of the sum of squares of every stored float
  // Complex parts; each makes the array real. On a real array: Intensity squares, Modulus takes
  // |v|, Phase gives 0, RealPart keeps the values, ImaginaryPart gives 0. Phase of (0, 0) is 0.
  void Intensity(bool unused = false);
  void Modulus(bool unused = false);
  void Phase(bool unused = false);
  void RealPart(bool unused = false);
  void ImaginaryPart(bool unused = false);

  // ---- Arithmetic ----------------------------------------------------------------------------------
  // With a number: += and −= act on real parts; 0 and a divisor of 0 change nothing.
  TArray3D& operator=(float x);
  TArray3D& operator+=(float x);
  TArray3D& operator-=(float x);
  TArray3D& operator*=(float x);
  TArray3D& operator/=(float x);
  // With a complex number: a real array becomes complex.
  TArray3D& operator=(const Cmplx& c);
  TArray3D& operator+=(const Cmplx& c);
  TArray3D& operator-=(const Cmplx& c);
  TArray3D& operator*=(const Cmplx& c);
  TArray3D& operator/=(const Cmplx& c);
  // With another array of the same voxel count (shapes need not agree): a real array combined
  // with a complex one becomes complex; another count is reported and changes nothing.
  TArray3D& operator+=(const TArray3D& o);
  TArray3D& operator-=(const TArray3D& o);
  TArray3D& operator*=(const TArray3D& o);
  TArray3D& operator/=(const TArray3D& o);

  // ---- Fourier transforms and layouts (TArray3DFourier.cpp) ------------------------------------------
  // Forward transform in place (made complex first) through the kept plans: a one-dimensional
  // transform for nx × 1 × 1, two-dimensional for nz = 1, else three-dimensional (ny = 1 with
  // nz > 1 included). Storage mode 1. False, reported, when no plan can be made (the values are
  // then complex and unchanged), or when a run was stopped between the passes of a large plane
  // (the values are then as they were, real or complex).
  bool FFTW();
  bool FFT() { return FFTW(); }
  // Inverse transform in place, storage mode 0; only the real parts stay unless keepComplex;
  // normalise scales by 1/(nx·ny·nz).
  bool IFFTW(bool keepComplex, bool normalise);
  bool IFFT(bool keepComplex, bool normalise) { return IFFTW(keepComplex, normalise); }
  // Centred to Fourier order: voxel (x, y, z) goes to ((x − nx/2) mod nx, ...). Nothing when
  // already in mode 1.
  void ConvertToReciprocalSpaceStorage();
  // The exact inverse: (x, y, z) goes to ((x + nx/2) mod nx, ...). Nothing when already in mode 0.
  void ConvertToRealSpaceStorage();
  // The mirrored centring of correlation maps: M(x, y, z) = ((x − nx/2) mod nx, (ny/2 − y) mod ny,
  // (nz/2 − z) mod nz); mode 1 gathers (p ← M(p)), mode 0 scatters (M(p) ← p), whole elements.
  // The mode is set whatever it was.
  void ConvertStorage(StorageMode mode);

private:
  void Allocate(long nx, long ny, long nz, bool complex);
  void AdoptBlock(float* block, bool complex);
  // Makes the values complex, transforms them in place (forward or inverse, unscaled) and
  // multiplies them by scale (1: left as they are); a plane whose transform may be stopped part
  // way goes into a block of its own that replaces the values only once it is done.
  bool TransformValues(bool forward, float scale);
  bool CheckSameCount(const TArray3D& o, const char* message) const;
  void CopyBox(const TArray3D& source, const Volume& box);
};

// Rotation matrices about the x, y and z axes by angle [degrees], in the upper-left 3 × 3 block
// (all other elements 0, [3][3] included); exact at 0, ±90, ±180 and 270:
//   x: (1,1) = c, (1,2) = s, (2,1) = −s, (2,2) = c, (0,0) = 1
//   y: (0,0) = c, (0,2) = −s, (2,0) = s, (2,2) = c, (1,1) = 1
//   z: (0,0) = c, (0,1) = s, (1,0) = −s, (1,1) = c, (2,2) = 1
void RotateXAxisMatrix(float angle, TMatrix& m);
void RotateYAxisMatrix(float angle, TMatrix& m);
void RotateZAxisMatrix(float angle, TMatrix& m);
// Sine and cosine of an angle [degrees], exact at 0, ±90, ±180 and 270, else in single precision.
void SnappedSinCos(float angle, float& s, float& c);
