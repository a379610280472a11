// Construction, copying, element type, tiling, voxel access and statistics of TArray3D, and the
// axis rotation matrices.

#include "numeric/TArray3D.h"

#include "app/UserMessages.h"
#include "numeric/FloatBlock.h"
#include "numeric/Rounding.h"
#include "numeric/TMatrix.h"
#include "numeric/WrapIndex.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// n counts floats, not voxels, so callers pass FloatCount() or multiply by ValuesPerElement()
// first. The conversion to size_t comes before the multiplication, so the byte count is not formed
// in a long.
std::size_t FloatBytes(long n) { return static_cast<std::size_t>(n) * sizeof(float); }

// Product of non-negative a and b, or −1 when it would exceed limit.
long BoundedProduct(long a, long b, long limit) {
  // Negative input is refused here, which also lets a −1 from an earlier product pass through as
  // −1.
  if (a < 0 || b < 0) return -1;
  // The test divides instead of multiplying because a signed product that overflows is undefined.
  // With limit 100 and a = 7, 100 / 7 is 14, so b = 15 (product 105) is refused and b = 14 (98)
  // passes. A zero a skips the division.
  if (a != 0 && b > limit / a) return -1;
  return a * b;
}

}  // namespace

// Both corners are in voxels and the upper one is exclusive: the copying code takes x1 − x0 as the
// width, so x0 = 2, x1 = 6 covers columns 2 to 5.
void SetVolume(Volume* box, long x0, long y0, long z0, long x1, long y1, long z1) {
  *box = Volume{x0, y0, z0, x1, y1, z1};
}

// Gives nx·ny·nz, or −1 for a negative size or a product over the limit; 0 is a valid count. The
// limit also leaves room for the byte count of a complex block. Where long has 32 bits it is
// 268435455 voxels, so 1024 x 512 x 512 (268435456) is just refused.
long TArray3D::CheckedCount(long nx, long ny, long nz, bool report) {
  // Two floats per complex voxel must still be countable in a long.
  constexpr long kLimit = LONG_MAX / 2 / static_cast<long>(sizeof(float));
  long count = BoundedProduct(nx, ny, kLimit);
  if (count >= 0) count = BoundedProduct(count, nz, kLimit);
  if (count < 0 && report)
    PutMessage("A volume of " + std::to_string(nx) + " x " + std::to_string(ny) + " x " +
               std::to_string(nz) + " voxels cannot be made");
  return count;
}

// ---- Construction -----------------------------------------------------------------------------------

void TArray3D::Allocate(long nx, long ny, long nz, bool complex) {
  const long count = CheckedCount(nx, ny, nz);
  if (count < 0) throw TOutOfMemory();
  mData = AllocateFloats(complex ? 2 * count : count);
  mNx = nx;
  mNy = ny;
  mNz = nz;
  mCount = count;
  mIsComplex = complex;
}

// Takes ownership of block and frees the old one, leaving sizes and count alone. The block must
// hold mCount floats, or twice that when complex is true, unless the caller updates the count
// straight afterwards as Repeat does.
void TArray3D::AdoptBlock(float* block, bool complex) {
  FreeFloats(mData);
  mData = block;
  mIsComplex = complex;
}

TArray3D::TArray3D(long nx, long ny, long nz, ArrayDataType type, const float* source) {
  Allocate(nx, ny, nz, type == kComplexArray);
  if (source != nullptr)
    std::memcpy(mData, source, FloatBytes(FloatCount()));
  else
    std::fill_n(mData, FloatCount(), 0.0f);
}

std::unique_ptr<TArray3D> TArray3D::Unfilled(long nx, long ny, long nz, ArrayDataType type) {
  // Starts from an empty volume because the public constructor would fill every voxel with zeros.
  auto array = std::make_unique<TArray3D>(0, 0, 0, type);
  FreeFloats(array->mData);
  // Nulled before Allocate, which may throw: the destructor would otherwise free the same block a
  // second time.
  array->mData = nullptr;
  array->Allocate(nx, ny, nz, type == kComplexArray);
  return array;
}

TArray3D::TArray3D(const TArray3D& source, const Volume* box) {
  mStorageMode = source.mStorageMode;
  mIsComplex = source.mIsComplex;
  if (box == nullptr) {
    Allocate(source.mNx, source.mNy, source.mNz, source.mIsComplex);
    if (mCount > 0) std::memcpy(mData, source.mData, FloatBytes(FloatCount()));
    return;
  }
  // A box that does not fit has been reported by BoxFits, and the constructor ends without
  // allocating a block or setting sizes.
  if (!source.BoxFits(*box)) return;
  Allocate(box->x1 - box->x0, box->y1 - box->y0, box->z1 - box->z0, source.mIsComplex);
  CopyBox(source, *box);
}

TArray3D::~TArray3D() { FreeFloats(mData); }

// A box may be empty along an axis but not reversed. Real-space boxes are tested directly against
// the stored indices; reciprocal ones are given in centred order, with zero frequency at n/2, and
// tested by frequency.
bool TArray3D::BoxFits(const Volume& box) const {
  bool fits = box.x1 >= box.x0 && box.y1 >= box.y0 && box.z1 >= box.z0;
  if (fits && mStorageMode == kRealSpaceStorage) {
    fits = box.x0 >= 0 && box.y0 >= 0 && box.z0 >= 0 && box.x1 <= mNx && box.y1 <= mNy &&
           box.z1 <= mNz;
  } else if (fits) {
    // Every centred coordinate c of the box must be a frequency of the source (−n ≤ c < n) and
    // of the result (−m ≤ c < m).
    auto axisFits = [](long start, long end, long n) {
      const long m = end - start;
      // An empty axis copies nothing, and last would lie below first, so the frequency tests are
      // skipped.
      if (m == 0) return true;
      // For n = 8 and a box from 2 to 6, m is 4 and the frequencies run from −2 to 1, which fits.
      // A box from 5 to 8 has m = 3 and frequencies 1 to 3, and fails because 3 is not below m.
      const long first = start - n / 2;
      const long last = end - 1 - n / 2;
      return first >= -n && first >= -m && last < n && last < m;
    };
    fits = axisFits(box.x0, box.x1, mNx) && axisFits(box.y0, box.y1, mNy) &&
           axisFits(box.z0, box.z1, mNz);
  }
  if (!fits)
    PutMessage("The box (" + std::to_string(box.x0) + ", " + std::to_string(box.y0) + ", " +
               std::to_string(box.z0) + ") to (" + std::to_string(box.x1) + ", " +
               std::to_string(box.y1) + ", " + std::to_string(box.z1) +
               ") does not lie inside the volume");
  return fits;
}

// Expects this array to have been allocated with the box's size and the source's element type, and
// the box to have passed source.BoxFits; nothing is checked again here.
void TArray3D::CopyBox(const TArray3D& source, const Volume& box) {
  const long e = ValuesPerElement();
  if (mCount == 0) return;
  if (source.mStorageMode == kRealSpaceStorage) {
    // In real-space order the voxels of one box row are contiguous in both blocks, so each row is
    // a single copy.
    const auto rowBytes = FloatBytes(mNx * e);
    for (long z = 0; z < mNz; ++z)
      for (long y = 0; y < mNy; ++y)
        std::memcpy(mData + (y + mNy * z) * mNx * e,
                    source.mData + (box.x0 + source.mNx * ((y + box.y0) + source.mNy * (z + box.z0))) * e,
                    rowBytes);
    return;
  }
  // Centred coordinate c of each box index, read at c mod n, written at c mod m.
  auto fourierIndex = [](long i, long start, long n, long m, long& from, long& to) {
    // With n = 8, m = 4 and start = 2, i = 0 gives c = −2, read at 6 and written at 2, while i = 2
    // gives c = 0, read and written at 0. Zero frequency thus stays at index 0 although the size
    // changes.
    const long c = i + start - n / 2;
    from = numeric::WrapIndex(c, n);
    to = numeric::WrapIndex(c, m);
  };
  for (long k = 0; k < mNz; ++k) {
    long sz, tz;
    fourierIndex(k, box.z0, source.mNz, mNz, sz, tz);
    for (long j = 0; j < mNy; ++j) {
      long sy, ty;
      fourierIndex(j, box.y0, source.mNy, mNy, sy, ty);
      for (long i = 0; i < mNx; ++i) {
        long sx, tx;
        fourierIndex(i, box.x0, source.mNx, mNx, sx, tx);
        const float* from = source.mData + (sx + source.mNx * (sy + source.mNy * sz)) * e;
        float* to = mData + (tx + mNx * (ty + mNy * tz)) * e;
        for (long p = 0; p < e; ++p) to[p] = from[p];
      }
    }
  }
}

void TArray3D::SetData(const float* source, long nx, long ny, long nz) {
  // An nx of 0 means "keep the present size", whatever ny and nz are.
  if (nx != 0 && (nx != mNx || ny != mNy || nz != mNz)) {
    const long count = CheckedCount(nx, ny, nz);
    // Returning here also skips the copy, since source is laid out for the refused size and not
    // for the present one.
    if (count < 0) return;
    // The new block is obtained before the old one is freed, so a failed allocation leaves the
    // volume intact. When the size changes, source must not point into this volume's own block,
    // which is freed before the copy.
    float* block = AllocateFloats(mIsComplex ? 2 * count : count);
    FreeFloats(mData);
    mData = block;
    mNx = nx;
    mNy = ny;
    mNz = nz;
    mCount = count;
  }
  if (source != nullptr && mCount > 0) std::memcpy(mData, source, FloatBytes(FloatCount()));
}

// Only the voxel counts must agree: a 2 x 6 x 1 volume accepts the values of a 3 x 4 x 1 one and
// keeps its own dimensions.
TArray3D& TArray3D::operator=(const TArray3D& other) {
  if (this == &other) return *this;
  if (!CheckSameCount(other, "trying to equate two different size 3D Arrays")) return *this;
  // The argument is evaluated first, so if the allocation throws, the old block is still in place.
  if (mIsComplex != other.mIsComplex) AdoptBlock(AllocateFloats(other.FloatCount()), other.mIsComplex);
  if (mCount > 0) std::memcpy(mData, other.mData, FloatBytes(FloatCount()));
  mStorageMode = other.mStorageMode;
  return *this;
}

// Writes the same image into every section, after matching the element type to the image's. Width
// and height must both agree, not just their product.
TArray3D& TArray3D::operator=(const TArray& array) {
  if (array.mWidth != mNx || array.mHeight != mNy) {
    PutMessage("Trying to assign different size 3D images");
    return *this;
  }
  if (mIsComplex != array.mIsComplex)
    AdoptBlock(AllocateFloats(array.mIsComplex ? 2 * mCount : mCount), array.mIsComplex);
  for (long z = 0; z < mNz; ++z) std::memcpy(Section(z), array.mData, FloatBytes(array.FloatCount()));
  mStorageMode = array.mStorageMode;
  return *this;
}

std::unique_ptr<TArray> TArray3D::GetArray(long z) const {
  if (z < 0 || z >= mNz) {
    PutMessage("Section " + std::to_string(z) + " lies outside the volume of " +
               std::to_string(mNz) + " sections");
    return nullptr;
  }
  // The TArray constructor copies the section, so the caller owns the result and may change it
  // without affecting the volume.
  auto a = std::make_unique<TArray>(mNx, mNy, mIsComplex ? kComplexArray : kRealArray, Section(z));
  a->mStorageMode = mStorageMode;
  return a;
}

bool TArray3D::CheckSameCount(const TArray3D& o, const char* message) const {
  if (mCount == o.mCount) return true;
  PutMessage(message);
  return false;
}

// ---- Element type --------------------------------------------------------------------------------------

void TArray3D::MakeComplex() {
  // The converted block is built from mData before AdoptBlock frees mData.
  if (!mIsComplex) AdoptBlock(ComplexBlockOfReals(mData, mCount), true);
}

void TArray3D::MakeReal() {
  if (mIsComplex) AdoptBlock(RealBlockOfComplex(mData, mCount), false);
}

void TArray3D::ConvertToFloat() {
  if (!mIsComplex) return;
  // Ascending order makes this work in place: the read position 2n is never behind the write
  // position n, so no real part is overwritten before it is read. The block keeps its allocated
  // length.
  for (long n = 0; n < mCount; ++n) mData[n] = mData[2 * n];
  mIsComplex = false;
}

// ---- Tiling ---------------------------------------------------------------------------------------------

bool TArray3D::Repeat(long rx, long ry, long rz) {
  if (rx < 1 || ry < 1 || rz < 1) {
    PutMessage("Repeat counts must be at least 1, not " + std::to_string(rx) + ", " +
               std::to_string(ry) + ", " + std::to_string(rz));
    return false;
  }
  if (rx == 1 && ry == 1 && rz == 1) return true;
  // The new dimensions are bounded one by one first, because CheckedCount could not detect a
  // product that had already overflowed in its arguments.
  const long nx = BoundedProduct(rx, mNx, LONG_MAX);
  const long ny = BoundedProduct(ry, mNy, LONG_MAX);
  const long nz = BoundedProduct(rz, mNz, LONG_MAX);
  if (nx < 0 || ny < 0 || nz < 0) {
    PutMessage("The repeated volume would be too large");
    return false;
  }
  const long count = CheckedCount(nx, ny, nz);
  if (count < 0) return false;
  const long e = ValuesPerElement();
  float* block = AllocateFloats(count * e);
  const long oldRow = mNx * e;
  const long newRow = nx * e;
  const long newSection = newRow * ny;
  for (long z = 0; z < mNz; ++z) {
    float* section = block + z * newSection;
    // Each old row copied rx times side by side, then that band of rows copied below itself.
    for (long y = 0; y < mNy; ++y)
      for (long r = 0; r < rx; ++r)
        std::memcpy(section + y * newRow + r * oldRow, mData + (y + mNy * z) * oldRow, FloatBytes(oldRow));
    for (long r = 1; r < ry; ++r)
      std::memcpy(section + r * mNy * newRow, section, FloatBytes(mNy * newRow));
  }
  // The first mNz sections are complete by now, so whole slabs can be copied behind them.
  for (long r = 1; r < rz; ++r)
    std::memcpy(block + r * mNz * newSection, block, FloatBytes(mNz * newSection));
  // The old block is the source of the copies above and is freed only here; the old sizes are
  // needed until then too.
  AdoptBlock(block, mIsComplex);
  mNx = nx;
  mNy = ny;
  mNz = nz;
  mCount = count;
  return true;
}

// ---- Voxels at fractional positions ----------------------------------------------------------------------

namespace {

// The bilinear spread of one value over the four voxels about (x, y) in section ⌊z⌋; write(i, w)
// receives the element index and the weight of each voxel that is written.
template <typename Write>
void SpreadVoxel(const TArray3D& a, float x, float y, float z, Write write) {
  // Written as a negated test so that a not-a-number coordinate is rejected as well. The upper
  // limit is the last voxel itself, so x = mNx − 1 is accepted and x = mNx − 0.5 writes nothing.
  if (!(x >= 0 && y >= 0 && z >= 0) || x > static_cast<float>(a.mNx - 1) ||
      y > static_cast<float>(a.mNy - 1) || z > static_cast<float>(a.mNz - 1))
    return;
  const auto ix = static_cast<long>(x);
  const auto iy = static_cast<long>(y);
  const auto iz = static_cast<long>(z);
  const float fx = x - static_cast<float>(ix);
  const float fy = y - static_cast<float>(iy);
  const long base = ix + a.mNx * (iy + a.mNy * iz);
  // A neighbour of weight 0 is skipped rather than written, since SetVoxel stores the weighted
  // value and would erase that voxel. At x = 2.25, y = 1 only columns 2 (weight 0.75) and 3
  // (weight 0.25) of row 1 are written.
  const bool nextColumn = ix < a.mNx - 1 && fx != 0;
  const bool nextRow = iy < a.mNy - 1 && fy != 0;
  write(base, (1 - fx) * (1 - fy));
  if (nextColumn) write(base + 1, fx * (1 - fy));
  if (nextRow) write(base + a.mNx, (1 - fx) * fy);
  if (nextColumn && nextRow) write(base + a.mNx + 1, fx * fy);
}

}  // namespace

void TArray3D::SetVoxel(float x, float y, float z, float value) {
  SetVoxel(x, y, z, Cmplx{value, 0});
}

// The weighted value replaces what the voxels held; it is not added. A real volume takes only the
// real part of value.
void TArray3D::SetVoxel(float x, float y, float z, const Cmplx& value) {
  if (mIsComplex)
    SpreadVoxel(*this, x, y, z, [this, value](long i, float w) {
      mData[2 * i] = w * value.re;
      mData[2 * i + 1] = w * value.im;
    });
  else
    SpreadVoxel(*this, x, y, z, [this, value](long i, float w) { mData[i] = w * value.re; });
}

float TArray3D::GetVoxelAmplitude(float x, float y, float z) const {
  // Unlike SetVoxel, positions up to but not including mNx and mNy are accepted, the last column
  // and row repeating themselves: with mNx = 8, x = 7.5 reads column 7 twice. A not-a-number
  // coordinate gives 0.
  if (!(x >= 0 && y >= 0 && z >= 0) || x >= static_cast<float>(mNx) || y >= static_cast<float>(mNy) ||
      z >= static_cast<float>(mNz))
    return 0;
  long ix = static_cast<long>(x);
  long iy = static_cast<long>(y);
  const long iz = static_cast<long>(z);
  const float fx = x - static_cast<float>(ix);
  const float fy = y - static_cast<float>(iy);
  // The neighbour is limited to the edge in display coordinates, before the mapping below. Done
  // afterwards, it would pair the wrong voxels, as neighbours on the display need not be
  // neighbours in the block.
  long ix1 = ix + 1 == mNx ? ix : ix + 1;
  long iy1 = iy + 1 == mNy ? iy : iy + 1;
  if (mStorageMode == kReciprocalSpaceStorage) {
    // Display column mNx/2 maps to stored column 0, the zero frequency. With mNx = 8, display
    // column 3 gives −1, stored at 7.
    ix = numeric::WrapIndex(ix - mNx / 2, mNx);
    ix1 = numeric::WrapIndex(ix1 - mNx / 2, mNx);
    iy = numeric::WrapIndex(iy - mNy / 2, mNy);
    iy1 = numeric::WrapIndex(iy1 - mNy / 2, mNy);
  }
  auto v = [this, iz](long i, long j) {
    const long n = i + mNx * (j + mNy * iz);
    if (!mIsComplex) return mData[n];
    const float re = mData[2 * n];
    const float im = mData[2 * n + 1];
    // The modulus is taken per corner and then interpolated, so opposite phases do not cancel:
    // halfway between 1 and −1 a complex volume gives 1. A real volume returns signed values and
    // gives 0 there.
    return std::sqrt(re * re + im * im);
  };
  return (1 - fy) * (v(ix, iy) * (1 - fx) + v(ix1, iy) * fx) +
         fy * (v(ix, iy1) * (1 - fx) + v(ix1, iy1) * fx);
}

float TArray3D::GetVoxelIntensity(float x, float y, float z) const {
  // Squares the interpolated amplitude instead of interpolating squares: halfway between
  // amplitudes 1 and 3 the result is 4, not 5.
  const float a = GetVoxelAmplitude(x, y, z);
  return a * a;
}

// ---- Statistics and clipping --------------------------------------------------------------------------

float TArray3D::Min() const {
  if (mIsComplex) return 0;
  float m = 1e20f;
  // The running value is the first argument, so a not-a-number voxel compares false and is passed
  // over. A volume without voxels gives the starting value 1e20.
  for (long n = 0; n < mCount; ++n) m = std::min(m, mData[n]);
  return m;
}

float TArray3D::Max() const {
  if (mIsComplex) return 0;
  float m = -1e20f;
  for (long n = 0; n < mCount; ++n) m = std::max(m, mData[n]);
  return m;
}

float TArray3D::Mean() const {
  if (mIsComplex || mCount == 0) return 0;
  // Summed in double so that small values are not lost against a large running total.
  double s = 0;
  for (long n = 0; n < mCount; ++n) s += mData[n];
  return static_cast<float>(s / static_cast<double>(mCount));
}

// Sets an upper limit rather than rounding: with limit 5, 7 becomes 5 and 3 stays. A not-a-number
// voxel is kept, as it also is in floor.
void TArray3D::ceiling(float limit) {
  if (mIsComplex) return;
  for (long n = 0; n < mCount; ++n) mData[n] = std::min(mData[n], limit);
}

void TArray3D::floor(float limit) {
  if (mIsComplex) return;
  for (long n = 0; n < mCount; ++n) mData[n] = std::max(mData[n], limit);
}

// ---- Rotation matrices -----------------------------------------------------------------------------------

void SnappedSinCos(float angle, float& s, float& c) {
  // The quarter turns are given exactly because the radian value is rounded, and sin or cos of it
  // would leave a tiny residue where 0 belongs. The comparisons are exact, so 89.999 degrees takes
  // the general branch.
  if (angle == 0) {
    s = 0;
    c = 1;
  } else if (angle == 180 || angle == -180) {
    s = 0;
    c = -1;
  } else if (angle == 90) {
    s = 1;
    c = 0;
  } else if (angle == -90 || angle == 270) {
    s = -1;
    c = 0;
  } else {
    const float r = DegreeToRad(angle);
    s = std::sin(r);
    c = std::cos(r);
  }
}

// The three matrices share one sense of rotation: +s stands at (y, z) here, at (z, x) for the Y
// axis and at (x, y) for the Z axis, with −s in the mirrored place. Negating the angle therefore
// gives the transpose.
void RotateXAxisMatrix(float angle, TMatrix& m) {
  float s, c;
  SnappedSinCos(angle, s, c);
  m = TMatrix();
  m.m[0][0] = 1;
  m.m[1][1] = c;
  m.m[1][2] = s;
  m.m[2][1] = -s;
  m.m[2][2] = c;
}

void RotateYAxisMatrix(float angle, TMatrix& m) {
  float s, c;
  SnappedSinCos(angle, s, c);
  // Whatever m held before is discarded; it is purely an output.
  m = TMatrix();
  m.m[0][0] = c;
  m.m[0][2] = -s;
  m.m[1][1] = 1;
  m.m[2][0] = s;
  m.m[2][2] = c;
}

void RotateZAxisMatrix(float angle, TMatrix& m) {
  float s, c;
  SnappedSinCos(angle, s, c);
  m = TMatrix();
  m.m[0][0] = c;
  m.m[0][1] = s;
  m.m[1][0] = -s;
  m.m[1][1] = c;
  m.m[2][2] = 1;
}
