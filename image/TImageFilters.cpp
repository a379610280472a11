// Kernel convolution of an image, and the real-space filters: Sobel edges, CCD defect removal
// and mean subtraction.

#include "image/FixedKernels.h"
#include "image/TImage.h"
#include "image/TKernel.h"
#include "numeric/ParallelBlocks.h"

#include <algorithm>
#include <cmath>
#include <vector>

// ---- Convolution kernels -------------------------------------------------------------------------

TImage& TImage::operator*=(const TKernel& kernel) {
  *mData *= kernel;  // correlates against a copy of the values taken first
  // Summed in single precision, row by row, as the weights are stored.
  float sum = 0;
  for (short i = 0; i < kernel.rows; ++i)
    for (short j = 0; j < kernel.columns; ++j) sum += kernel.weights[i][j];
  // Smoothing and sharpening kernels keep the mean level; Laplacians (sum 0) give raw sums.
  if (sum > 0) *mData /= sum;
  mData->ResetStatistics();
  mModified = true;
  return *this;
}

TImage operator*(const TImage& image, const TKernel& kernel) {
  TImage result(&image, nullptr);
  result *= kernel;
  return result;
}

TImage operator*(const TKernel& kernel, const TImage& image) { return image * kernel; }

void TImage::Laplacian() {
  if (mHeight == 1)
    *this *= TLaplacianKernel3X1();
  else
    *this *= TLaplacianKernel3X3();
}

void TImage::Sharpen() {
  if (mHeight == 1)
    *this *= THighPassKernel3X1Light();
  else
    *this *= THighPassKernel3X3Heavy();
}

// ---- Real-space filters ------------------------------------------------------------------------

void TImage::Sobel() {
  TKernel kx(3, 3);
  TKernel ky(3, 3);
  const float dx[3][3] = {{-1, 0, 1}, {-2, 0, 2}, {-1, 0, 1}};
  for (short i = 0; i < 3; ++i)
    for (short j = 0; j < 3; ++j) {
      kx.weights[i][j] = dx[i][j];
      ky.weights[i][j] = dx[j][i];  // row below minus row above
    }
  const TArray gx = *mData * kx;
  const TArray gy = *mData * ky;
  // The gradient magnitude over every part: for a complex image sqrt(|Gx|² + |Gy|²).
  TArray magnitude(mWidth, mHeight, kRealArray);
  magnitude.mStorageMode = mData->mStorageMode;
  const long parts = mData->mIsComplex ? 2 : 1;
  numeric::ForEachBlock(mHeight, numeric::RowsPerBlock(mWidth), [&](long, long firstRow, long lastRow) {
    for (long n = firstRow * mWidth; n < lastRow * mWidth; ++n) {
      float sum = 0;
      for (long q = 0; q < parts; ++q) {
        const float a = gx.mData[n * parts + q];
        const float b = gy.mData[n * parts + q];
        sum += a * a + b * b;
      }
      magnitude.mData[n] = std::sqrt(sum);
    }
  });
  ReplaceData(std::move(magnitude));
  mData->ResetStatistics();
}

void TImage::RemoveCCDDefects(float n) {
  if (mData->mIsComplex || mData->IsEmpty()) return;
  const double m = mData->Mean(nullptr);
  const double s = mData->Stdv(nullptr);
  mMean = m;
  mStandardDeviation = s;
  const auto t = static_cast<float>(static_cast<double>(n) * s + m);
  const auto good = [t](float u) { return u < t && u >= 0; };
  float* p = Pixels();
  const long w = mWidth, h = mHeight;
  // Beyond this distance every direction has left the image.
  const long reach = std::max(w, h);
  // The defects, found in blocks of rows on the machine's cores (only a defect's value changes,
  // and only at its turn, so the values tested are the image's own), then replaced in the order
  // of the scan.
  const long rowsPerBlock = numeric::RowsPerBlock(w);
  std::vector<std::vector<long>> defects(static_cast<std::size_t>(numeric::BlockCount(h, rowsPerBlock)));
  numeric::ForEachBlock(h, rowsPerBlock, [&](long block, long firstRow, long lastRow) {
    std::vector<long>& found = defects[static_cast<std::size_t>(block)];
    for (long i = firstRow * w; i < lastRow * w; ++i)
      if (!good(p[i])) found.push_back(i);
  });
  for (const std::vector<long>& found : defects)
    for (const long i : found) {
      const long x = i % w, y = i / w;
      float& v = p[i];
      // Values are read as they are now: defects earlier in the scan are already replaced.
      float sum = 0;
      int count = 0;
      const auto take = [&](long cx, long cy) {
        const float u = p[cx + cy * w];
        if (good(u)) {
          sum += u;
          ++count;
        }
      };
      for (long d = 1; d <= reach && count < 2; ++d) {
        if (x - d >= 0) take(x - d, y);
        if (x + d < w) take(x + d, y);
        if (y - d >= 0) take(x, y - d);
        if (y + d < h) take(x, y + d);
      }
      // A pixel whose row and column hold no good value keeps its own.
      if (count > 0) v = sum / static_cast<float>(count);
    }
  mData->ResetStatistics();
}

void TImage::ZeroMean(const FRect* rect) {
  TArray& a = *mData;
  if (a.IsEmpty()) return;
  const long parts = a.mIsComplex ? 2 : 1;
  float* p = Pixels();
  if (rect != nullptr) {
    const auto w = static_cast<float>(mWidth);
    const auto h = static_cast<float>(mHeight);
    const long y0 = std::max(0L, static_cast<long>(h * rect->top));
    const long y1 = std::min(mHeight, static_cast<long>(h * rect->bottom));
    const long x0 = std::max(0L, static_cast<long>(w * rect->left));
    const long x1 = std::min(mWidth, static_cast<long>(w * rect->right));
    // A complex image subtracts the mean of both parts, not the mean modulus.
    const Cmplx mean = a.mIsComplex ? a.CMean(rect) : Cmplx{static_cast<float>(a.Mean(rect)), 0};
    mMean = a.mIsComplex ? std::hypot(mean.re, mean.im) : mean.re;
    if (std::isnan(mean.re)) return;  // an empty rectangle
    numeric::ForEachBlock(y1 - y0, numeric::RowsPerBlock(x1 - x0), [&](long, long first, long last) {
      for (long y = y0 + first; y < y0 + last; ++y)
        for (long x = x0; x < x1; ++x) {
          float* e = p + (x + y * mWidth) * parts;
          e[0] = static_cast<float>(static_cast<double>(e[0]) - static_cast<double>(mean.re));
          if (parts == 2) e[1] = static_cast<float>(static_cast<double>(e[1]) - static_cast<double>(mean.im));
        }
    });
  } else {
    if (mZeroMean) return;
    // The sums in the order of the elements, as ever; the subtraction in blocks of rows.
    double sum[2] = {0, 0};
    for (long n = 0; n < a.mCount; ++n)
      for (long q = 0; q < parts; ++q) sum[q] += p[n * parts + q];
    const double count = static_cast<double>(a.mCount);
    numeric::ForEachBlock(mHeight, numeric::RowsPerBlock(mWidth), [&](long, long firstRow, long lastRow) {
      for (long n = firstRow * mWidth; n < lastRow * mWidth; ++n)
        for (long q = 0; q < parts; ++q)
          p[n * parts + q] = static_cast<float>(static_cast<double>(p[n * parts + q]) - sum[q] / count);
    });
    mZeroMean = true;
    mMean = 0;
  }
  a.ResetStatistics();
}
