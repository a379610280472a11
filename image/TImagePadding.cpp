// Padding to a larger frame, binning, extraction of a sub-pixel-centred piece, and smoothing.

#include "app/UserMessages.h"
#include "image/TImage.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/WrapIndex.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {


// Every element of old at its own signed frequency of target: the zero frequency stays at
// (0, 0) and the padding goes into the high frequencies.
void CopyByFrequency(const TArray& old, TArray& target) {
  const long parts = old.ValuesPerElement();
  for (long k = 0; k < old.mHeight; ++k)
    for (long l = 0; l < old.mWidth; ++l) {
      // Elements past the middle stand for negative frequencies. In width 8, l = 4 stays 4 and l =
      // 5 becomes −3, which WrapIndex places at column 13 of a target 16 wide.
      const long h = l <= old.mWidth / 2 ? l : l - old.mWidth;
      const long kk = k <= old.mHeight / 2 ? k : k - old.mHeight;
      const long to = numeric::WrapIndex(h, target.mWidth) +
                      numeric::WrapIndex(kk, target.mHeight) * target.mWidth;
      for (long p = 0; p < parts; ++p) target.mData[to * parts + p] = old.mData[(l + k * old.mWidth) * parts + p];
    }
}

// old with its element (0, 0) at (dx, dy) of target, whole rows at a time.
void CopyPlaced(const TArray& old, TArray& target, long dx, long dy) {
  // Offsets count elements, so they are multiplied by the floats per element: 2 for complex data,
  // 1 for real. Nothing is clipped, so old has to fit into target at (dx, dy).
  const long parts = old.ValuesPerElement();
  for (long k = 0; k < old.mHeight; ++k)
    for (long i = 0; i < old.mWidth * parts; ++i)
      target.mData[((k + dy) * target.mWidth + dx) * parts + i] = old.mData[k * old.mWidth * parts + i];
}

}  // namespace

// Fills a new array, copies the old values in and swaps it for the image's data. Sizes and
// placement are not checked here: callers must pass a frame no smaller than the image, as
// PadWithConstant ensures.
void TImage::Pad(long newWidth, long newHeight, long dx, long dy, Cmplx fill) {
  const TArray& old = *mData;
  TArray padded(newWidth, newHeight, old.mIsComplex ? kComplexArray : kRealArray);
  padded.mStorageMode = old.mStorageMode;
  if (old.mIsComplex)
    padded = fill;
  else
    padded = fill.re;
  // A transform in Fourier order keeps every coefficient at its frequency whatever the placement.
  if (old.mStorageMode == kReciprocalSpaceStorage)
    CopyByFrequency(old, padded);
  else
    CopyPlaced(old, padded, dx, dy);
  padded.ResetStatistics();
  // Has to be worked out before mWidth and mHeight take the new values.
  const bool changed = newWidth != mWidth || newHeight != mHeight;
  ReplaceData(std::move(padded));
  mWidth = newWidth;
  mHeight = newHeight;
  // The pixels keep their size, so the calibrated extent grows with the frame.
  SetObjectRect(platform::MakeRect(0, 0, static_cast<std::int32_t>(mWidth),
                                   static_cast<std::int32_t>(mHeight)));
  if (changed) mSizeChanged = true;
}

void TImage::PadToPowersOf2() {
  const long m = std::max(mWidth, mHeight);
  if (m < 1) return;
  const double exponent = std::log2(static_cast<double>(m));
  // For 300 pixels log2 is about 8.23: truncation gives 8 and the fraction raises it to 9, so p is
  // 512. For 256 there is no fraction and p stays 256.
  long e = static_cast<long>(exponent);
  if (exponent - static_cast<double>(e) > 1e-5) ++e;
  const long p = 1L << e;
  if (mWidth == p && mHeight == p) return;
  // A real image is framed by its own mean, so the frame adds no step at the edges.
  const Cmplx fill{mIsComplex ? 0.0f : static_cast<float>(mData->Mean()), 0.0f};
  // A 300 x 200 image lands at (106, 156) in 512 x 512; an odd remainder leaves the extra pixel on
  // the right or bottom.
  Pad(p, p, (p - mWidth) / 2, (p - mHeight) / 2, fill);
}

void TImage::PadWithConstant(long newWidth, long newHeight, PaddingOption option, float value,
                             float imaginary) {
  // Tested as an integer because the enum can hold a value outside its named placements, which the
  // switch would treat as top left.
  const auto code = static_cast<int>(option);
  if (newWidth < mWidth || newHeight < mHeight || code < 0 || code > 4) {
    PutMessage("Cannot pad a " + std::to_string(mWidth) + " x " + std::to_string(mHeight) +
               " image to " + std::to_string(newWidth) + " x " + std::to_string(newHeight) +
               " pixels with placement " + std::to_string(code));
    return;
  }
  const long right = newWidth - mWidth;
  const long bottom = newHeight - mHeight;
  long dx = 0;
  long dy = 0;
  switch (option) {
    case PaddingOption::kPadCentred: dx = right / 2, dy = bottom / 2; break;
    case PaddingOption::kPadTopLeft: break;
    case PaddingOption::kPadTopRight: dx = right; break;
    case PaddingOption::kPadBottomLeft: dy = bottom; break;
    case PaddingOption::kPadBottomRight: dx = right, dy = bottom; break;
  }
  // A transform in Fourier order ignores dx and dy, so the five placements give it the same
  // result.
  Pad(newWidth, newHeight, dx, dy, Cmplx{value, imaginary});
}

// Sums blocks of n x n pixels, real and imaginary parts separately, without dividing, so values
// grow with n². Columns and rows that do not fill a block are dropped: width 10 in blocks of 3
// gives 3 and leaves out the last column.
std::unique_ptr<TImage> TImage::bin(int n) const {
  if (n < 1 || n > mWidth || n > mHeight) {
    PutMessage("Cannot bin a " + std::to_string(mWidth) + " x " + std::to_string(mHeight) +
               " image in blocks of " + std::to_string(n));
    return nullptr;
  }
  const long w = mWidth / n;
  const long h = mHeight / n;
  auto result = std::make_unique<TImage>(
      w, h, nullptr, 90.0f, mIsComplex ? ImageDataType::kComplex32 : ImageDataType::kFloat32);
  const long parts = mData->ValuesPerElement();
  const float* p = Pixels();
  float* q = result->Pixels();
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x)
      for (long part = 0; part < parts; ++part) {
        float sum = 0;
        for (long j = 0; j < n; ++j)
          for (long i = 0; i < n; ++i) sum += p[((x * n + i) + (y * n + j) * mWidth) * parts + part];
        q[(x + y * w) * parts + part] = sum;
      }
  result->mCalibrationUnit = mCalibrationUnit;
  result->UpdateCalibrationUnitString();
  result->mSignedMap = mSignedMap;
  result->mXScale = static_cast<float>(n) * mXScale;
  result->mYScale = static_cast<float>(n) * mYScale;
  return result;
}

// Samples a w x h piece by bilinear interpolation. Null comes with a message for an empty size or
// a centre that is not finite, and silently for a piece that reaches outside, so callers must test
// for it.
std::unique_ptr<TImage> TImage::Extract(float cx, float cy, long w, long h) const {
  if (w < 1 || h < 1 || !std::isfinite(cx) || !std::isfinite(cy)) {
    PutMessage("Cannot extract a " + std::to_string(w) + " x " + std::to_string(h) +
               " piece of the image");
    return nullptr;
  }
  const float halfW = static_cast<float>(w) * 0.5f;
  const float halfH = static_cast<float>(h) * 0.5f;
  // The first sample lies half the size before the centre: cx = 10.25 with w = 4 starts at 8.25
  // and reads columns 8 and 9 with weights 0.75 and 0.25.
  const float x0 = cx - halfW;
  const float y0 = cy - halfH;
  // Every bilinear neighbour must lie inside the image; pieces around lattice points near the
  // edge are skipped by their callers, so this is no error.
  if (x0 < 0 || cx + halfW > static_cast<float>(mWidth - 1) || y0 < 0 ||
      cy + halfH > static_cast<float>(mHeight - 1))
    return nullptr;
  auto result = std::make_unique<TImage>(
      w, h, nullptr, 90.0f, mIsComplex ? ImageDataType::kComplex32 : ImageDataType::kFloat32);
  const long parts = mData->ValuesPerElement();
  const float* p = Pixels();
  float* q = result->Pixels();
  for (long k = 0; k < h; ++k) {
    const float sy = y0 + static_cast<float>(k);
    // Truncation equals the floor here because the check above keeps the coordinates from being
    // negative.
    const auto s = static_cast<long>(sy);
    const float fy = sy - static_cast<float>(s);
    for (long l = 0; l < w; ++l) {
      const float sx = x0 + static_cast<float>(l);
      const auto r = static_cast<long>(sx);
      const float fx = sx - static_cast<float>(r);
      for (long part = 0; part < parts; ++part) {
        const auto at = [&](long c, long row) { return p[(c + row * mWidth) * parts + part]; };
        // The largest sx is cx + halfW − 1, at most mWidth − 2, so r + 1 stays inside the row;
        // rows work the same way.
        q[(l + k * w) * parts + part] = (1 - fy) * ((1 - fx) * at(r, s) + fx * at(r + 1, s)) +
                                        fy * ((1 - fx) * at(r, s + 1) + fx * at(r + 1, s + 1));
      }
    }
  }
  return result;
}

// Averages a pixel with its diagonal neighbours, the pixel itself counting twice, into a separate
// array.
void TImage::Smooth() {
  const TArray& old = *mData;
  TArray smoothed(mWidth, mHeight, old.mIsComplex ? kComplexArray : kRealArray);
  smoothed.mStorageMode = old.mStorageMode;
  const long parts = old.ValuesPerElement();
  // Each value from the old ones alone: blocks of rows on the machine's cores.
  numeric::ForEachBlock(mHeight, numeric::RowsPerBlock(mWidth), [&](long, long firstRow, long lastRow) {
    for (long y = firstRow; y < lastRow; ++y)
      for (long x = 0; x < mWidth; ++x)
        for (long part = 0; part < parts; ++part) {
          const auto at = [&](long c, long r) { return old.mData[(c + r * mWidth) * parts + part]; };
          float sum = 2 * at(x, y);
          int used = 0;
          for (const long dy : {-1L, 1L})
            for (const long dx : {-1L, 1L})
              if (x + dx >= 0 && x + dx < mWidth && y + dy >= 0 && y + dy < mHeight) {
                sum += at(x + dx, y + dy);
                ++used;
              }
          // The divisor follows the neighbours that exist: 6 inside, 4 along an edge, 3 in a
          // corner. A constant area therefore keeps its value up to the border.
          smoothed.mData[(x + y * mWidth) * parts + part] = sum / static_cast<float>(2 + used);
        }
  });
  // Blocks read rows belonging to their neighbours, so the old values must stay until the loop has
  // finished.
  ReplaceData(std::move(smoothed));
}
