// Fourier transforms of TArray3D through the kept plans of TFftPlan, and the moves between the
// centred and the Fourier storage order.

#include "numeric/TArray3D.h"

#include "numeric/ColumnMoves.h"
#include "numeric/FloatBlock.h"
#include "numeric/FourierTransforms.h"
#include "numeric/KeptWorkspaces.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/TFftPlan.h"
#include "numeric/VectorKernels.h"
#include "numeric/WrapIndex.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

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

// Volumes of kVolumePassVoxels and more are transformed in two passes shared out over the pool:
// every plane's two-dimensional transform (one kept plan of the plane, itself in bands from 1024²
// on), then the transforms along z in bands of lines, each band gathered into rows of a block of
// its thread, transformed there by one kept plan of rows and put back. Each plane and each band
// goes through the same plan from the same values whatever the number of threads, so the bits do
// not depend on it; the road depends on the volume's size alone. From 256² × 128 on the passes
// took 0.40 to 0.74 of one core's time on four cores of the shared machine (0.45 to 0.69 at 256³)
// and, on one core, 0.68 to 1.06 of the whole volume's plan; below it they gained less and lost
// on one core (0.91 to 1.29 of the whole plan at 64³, 128² × 64 and 128³), and smaller volumes
// run their whole three-dimensional plan on the calling thread (bench/README.md).
constexpr long kVolumePassVoxels = 1L << 23;
// Lines a band: 64, fewer for long lines, so that a band's block stays within 2 MiB.
constexpr long kDepthBand = 64;
constexpr long kBandElements = 1L << 18;
// Bands of lines go to the pool's threads a few together, about this many elements a turn: short
// lines make bands of a few microseconds (64 lines of 16 elements), and a turn for each band
// (16,384 of them at 1024² × 16) left four cores hardly faster than one, the threads taking turns
// and reading columns scattered over the planes. Each band is still gathered, transformed by its
// own plan and put back by itself, so the bits are those of a band a turn.
constexpr long kElementsPerTurn = 1L << 14;
// Planes of this many elements and more are transformed in bands over the pool by TFftPlan.
constexpr long kBandedPlaneElements = 1L << 20;
long LinesPerBand(long depth) { return std::clamp(kBandElements / depth, 1L, kDepthBand); }

bool GoesInPasses(const FftShape& shape) {
  return shape.Rank() == 3 && shape.width * shape.height * shape.depth >= kVolumePassVoxels;
}

// A large volume's transform in place in the two passes above, its values multiplied by `scale`
// in the second (a normalisation done while each band is in the cache: the bits of the product
// taken afterwards). The plans and the bands' blocks are had before any value changes: false,
// with the values as they were, when one cannot be; false with the values part transformed when
// a plane's transform was stopped.
bool TransformVolumeInPasses(float* data, const FftShape& shape, FftDirection direction, float scale) {
  const long nx = shape.width, ny = shape.height, nz = shape.depth;
  const long plane = nx * ny;
  const long band = std::min(plane, LinesPerBand(nz));
  const long bands = (plane + band - 1) / band;
  const long bandsPerTurn = std::max(1L, kElementsPerTurn / (band * nz));
  const long turns = (bands + bandsPerTurn - 1) / bandsPerTurn;
  const numeric::TParallelOptions options;
  std::vector<std::unique_ptr<numeric::TKeptWorkspace>> blocks;
  try {
    for (long t = numeric::ThreadsFor(turns, options); t > 0; --t)
      blocks.push_back(std::make_unique<numeric::TKeptWorkspace>("Fourier transform of volume lines", 2 * nz * band));
    // The plans, tried on blocks of their own: a plane, and a full and the last band of lines.
    TFloatBlock trial = MakeFloatBlock(2 * plane);
    std::fill(trial.get(), trial.get() + 2 * plane, 0.0f);
    if (!TFftPlan::Transform(trial.get(), {nx, ny}, direction)) return false;
  } catch (const TOutOfMemory& refusal) {
    ReportOutOfMemory(refusal);
    return false;
  }
  float* const first = blocks.front()->get();
  std::fill(first, first + 2 * nz * band, 0.0f);
  for (const long n : {band, plane - (bands - 1) * band})
    if (!TFftPlan::TransformRows(first, nz, n, nz, direction)) return false;
  std::atomic<bool> failed{false};
  const auto transformPlanes = [&](long, long z0, long z1) {
    for (long z = z0; z < z1; ++z)
      if (!TFftPlan::Transform(data + 2 * z * plane, {nx, ny}, direction)) failed = true;
  };
  // Planes that are themselves transformed in bands over the pool (1024² and more) go a plane to
  // a thread when there are at least two for every thread, each plane's bands then running one
  // after the other on its thread through the same plans (the same bits; at 1024² × 16 the planes
  // took 0.7 of the time they took one after the other, each over every core, whose passes of 16
  // bands left threads waiting), and else one after the other; smaller planes are shared out a
  // few at a time.
  if (plane < kBandedPlaneElements)
    numeric::ForEachBlock(nz, std::max(1L, kBandElements / plane), transformPlanes);
  else if (nz >= 2 * numeric::ThreadsFor(nz, options))
    numeric::ForEachBlock(nz, 1, transformPlanes);
  else
    transformPlanes(0, 0, nz);
  if (failed) return false;
  numeric::RunBlocksOnThreads(turns, options, [&](long turn, long thread) {
    float* const rows = blocks[static_cast<std::size_t>(thread)]->get();
    for (long b = turn * bandsPerTurn; b < std::min(bands, (turn + 1) * bandsPerTurn); ++b) {
      const long c0 = b * band, n = std::min(band, plane - c0);
      // Line c is element c of every plane: a column of nz rows of `plane` elements.
      numeric::MoveColumns(data, plane, nz, c0, n, rows, true);
      if (!TFftPlan::TransformRows(rows, nz, n, nz, direction)) failed = true;
      if (scale != 1) VectorScalarMultiply(rows, scale, rows, 2 * nz * n);
      numeric::MoveColumns(data, plane, nz, c0, n, rows, false);
    }
  });
  return !failed;
}

}  // namespace

bool TArray3D::TransformValues(bool forward, float scale) {
  const FftShape shape = VolumeShape(*this);
  const FftDirection direction = forward ? FftDirection::kForward : FftDirection::kInverse;
  if (mCount > 0 && GoesInPasses(shape)) {
    // A plane that may be stopped part way is transformed in a block of its own, kept once done.
    if (!TFftPlan::MayStopPartWay({mNx, mNy})) {
      MakeComplex();
      return TransformVolumeInPasses(mData, shape, direction, scale);
    }
    TFloatBlock work = MakeFloatBlock(2 * mCount);
    for (long i = 0; i < mCount; ++i) {
      work[2 * i] = mIsComplex ? mData[2 * i] : mData[i];
      work[2 * i + 1] = mIsComplex ? mData[2 * i + 1] : 0.0f;
    }
    if (!TransformVolumeInPasses(work.get(), shape, direction, scale)) return false;
    AdoptBlock(work.release(), true);
    return true;
  }
  if (mCount == 0 || !TFftPlan::MayStopPartWay(shape)) {
    MakeComplex();
    if (mCount > 0 && !TFftPlan::Transform(mData, shape, direction)) return false;
  } else {
    TFloatBlock done = TransformedBlock(mData, mIsComplex, shape, direction);
    if (!done) return false;
    AdoptBlock(done.release(), true);
  }
  if (scale != 1 && mCount > 0) AV_vsmul(mData, scale, FloatCount(), mData);
  return true;
}

bool TArray3D::FFTW() {
  if (!TransformValues(true, 1)) return false;
  if (mCount > 0) mStorageMode = kReciprocalSpaceStorage;
  return true;
}

bool TArray3D::IFFTW(bool keepComplex, bool normalise) {
  const auto factor = static_cast<float>(1.0 / (static_cast<double>(mNx) * mNy * mNz));
  // The real parts kept are those scaled: the same values as scaling after the complex ones go.
  if (!TransformValues(false, normalise && factor != 0 ? factor : 1)) return false;
  if (!keepComplex) MakeReal();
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
