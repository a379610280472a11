// Fourier transforms of TArray3D through the kept plans of TFftPlan, and the moves between the
// centred and the Fourier storage order.

#include "numeric/TArray3D.h"

#include "numeric/FloatBlock.h"
#include "numeric/FourierTransforms.h"
#include "numeric/TFftPlan.h"
#include "numeric/VectorKernels.h"
#include "numeric/WrapIndex.h"

#include <algorithm>
#include <cstring>

namespace {

// Rows of a (x fastest) go to target with every index shifted: x → (x + sx) mod nx and likewise
// y, z; each row is moved as at most two block copies.
void CyclicShift3D(const float* source, float* target, long nx, long ny, long nz, long e, long sx,
                   long sy, long sz) {
  const long head = nx - sx;  // elements of a row that land at sx .. nx − 1
  const auto headBytes = static_cast<std::size_t>(head * e) * sizeof(float);
  const auto tailBytes = static_cast<std::size_t>(sx * e) * sizeof(float);
  for (long z = 0; z < nz; ++z) {
    const long tz = numeric::WrapIndex(z + sz, nz);
    for (long y = 0; y < ny; ++y) {
      const long ty = numeric::WrapIndex(y + sy, ny);
      const float* from = source + (y + ny * z) * nx * e;
      float* to = target + (ty + ny * tz) * nx * e;
      std::memcpy(to + sx * e, from, headBytes);
      if (sx > 0) std::memcpy(to, from + head * e, tailBytes);
    }
  }
}

// True when shifting by (sx, sy, sz) twice is no move at all (every shift 0 or half an even
// size): the shift then pairs voxels, and SwapShift3D does it in place.
bool ShiftIsInvolution(long nx, long ny, long nz, long sx, long sy, long sz) {
  return (2 * sx) % nx == 0 && (2 * sy) % ny == 0 && (2 * sz) % nz == 0;
}

// The shift of CyclicShift3D in place for an involutive shift: each row is swapped with the row
// it goes to, its two halves crossed. No second block is made, so a large volume costs one pass
// over its memory and no fresh pages.
void SwapShift3D(float* data, long nx, long ny, long nz, long e, long sx, long sy, long sz) {
  const long head = nx - sx;
  for (long z = 0; z < nz; ++z) {
    const long tz = numeric::WrapIndex(z + sz, nz);
    for (long y = 0; y < ny; ++y) {
      const long ty = numeric::WrapIndex(y + sy, ny);
      const long r = y + ny * z;
      const long t = ty + ny * tz;
      if (t < r) continue;  // the pair was swapped from its other row
      float* a = data + r * nx * e;
      float* b = data + t * nx * e;
      if (t == r) {
        if (sx > 0) std::swap_ranges(a, a + sx * e, a + sx * e);
      } else {
        std::swap_ranges(a, a + head * e, b + sx * e);
        std::swap_ranges(a + head * e, a + nx * e, b);
      }
    }
  }
}

// Moves the voxels of a by the shift, in place when the shift pairs them, else through a copy.
void ShiftVolume(TArray3D& a, long sx, long sy, long sz, float*& replacement) {
  replacement = nullptr;
  if (ShiftIsInvolution(a.mNx, a.mNy, a.mNz, sx, sy, sz)) {
    SwapShift3D(a.mData, a.mNx, a.mNy, a.mNz, a.ValuesPerElement(), sx, sy, sz);
    return;
  }
  TFloatBlock target = MakeFloatBlock(a.FloatCount());
  CyclicShift3D(a.mData, target.get(), a.mNx, a.mNy, a.mNz, a.ValuesPerElement(), sx, sy, sz);
  replacement = target.release();
}

FftShape VolumeShape(const TArray3D& a) { return {a.mNx, a.mNy, a.mNz}; }

}  // namespace

bool TArray3D::TransformValues(bool forward) {
  const FftShape shape = VolumeShape(*this);
  const FftDirection direction = forward ? FftDirection::kForward : FftDirection::kInverse;
  if (mCount == 0 || !TFftPlan::MayStopPartWay(shape)) {
    MakeComplex();
    return mCount == 0 || TFftPlan::Transform(mData, shape, direction);
  }
  TFloatBlock done = TransformedBlock(mData, mIsComplex, shape, direction);
  if (!done) return false;
  AdoptBlock(done.release(), true);
  return true;
}

bool TArray3D::FFTW() {
  if (!TransformValues(true)) return false;
  if (mCount > 0) mStorageMode = kReciprocalSpaceStorage;
  return true;
}

bool TArray3D::IFFTW(bool keepComplex, bool normalise) {
  if (!TransformValues(false)) return false;
  if (!keepComplex) MakeReal();
  if (normalise && mCount > 0) {
    const auto factor = static_cast<float>(1.0 / (static_cast<double>(mNx) * mNy * mNz));
    if (factor != 0) AV_vsmul(mData, factor, FloatCount(), mData);
  }
  mStorageMode = kRealSpaceStorage;
  return true;
}

void TArray3D::ConvertToReciprocalSpaceStorage() {
  if (mStorageMode == kReciprocalSpaceStorage) return;
  if (mCount > 0) {
    float* block;
    ShiftVolume(*this, numeric::WrapIndex(-(mNx / 2), mNx), numeric::WrapIndex(-(mNy / 2), mNy),
                numeric::WrapIndex(-(mNz / 2), mNz), block);
    if (block != nullptr) AdoptBlock(block, mIsComplex);
  }
  mStorageMode = kReciprocalSpaceStorage;
}

void TArray3D::ConvertToRealSpaceStorage() {
  if (mStorageMode == kRealSpaceStorage) return;
  if (mCount > 0) {
    float* block;
    ShiftVolume(*this, mNx / 2, mNy / 2, mNz / 2, block);
    if (block != nullptr) AdoptBlock(block, mIsComplex);
  }
  mStorageMode = kRealSpaceStorage;
}

void TArray3D::ConvertStorage(StorageMode mode) {
  const bool gather = mode == kReciprocalSpaceStorage;
  if (mCount == 0 || (!gather && mode != kRealSpaceStorage)) {
    mStorageMode = mode;
    return;
  }
  TFloatBlock target = MakeFloatBlock(FloatCount());
  const long e = ValuesPerElement();
  for (long z = 0; z < mNz; ++z) {
    const long mz = numeric::WrapIndex(mNz / 2 - z, mNz);
    for (long y = 0; y < mNy; ++y) {
      const long my = numeric::WrapIndex(mNy / 2 - y, mNy);
      for (long x = 0; x < mNx; ++x) {
        const long mx = numeric::WrapIndex(x - mNx / 2, mNx);
        const long p = x + mNx * (y + mNy * z);
        const long m = mx + mNx * (my + mNy * mz);
        const long to = gather ? p : m;
        const long from = gather ? m : p;
        for (long k = 0; k < e; ++k) target[to * e + k] = mData[from * e + k];
      }
    }
  }
  AdoptBlock(target.release(), mIsComplex);
  mStorageMode = mode;
}
