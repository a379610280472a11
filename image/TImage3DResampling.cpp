// Shearing onto an orthogonal cell, resampling to equal sampling, and rotation of volumes.

#include "image/TImage3D.h"

#include "app/UserMessages.h"
#include "numeric/Rounding.h"
#include "numeric/TMatrix.h"
#include "numeric/TVector.h"
#include "numeric/WrapIndex.h"
#include "platform/FormatText.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Scales serve as divisors throughout the resampling, so NaN, infinity, 0 and negative values are
// refused up front.
bool ScaleUsable(float scale) { return std::isfinite(scale) && scale > 0; }

// The nearest whole size of an extent at a sampling; −1 when it cannot be a size.
long SizeForExtent(double extent, double scale) {
  const double n = std::round(extent / scale);
  // The range is tested before the cast, because converting a NaN or an out-of-range double to an
  // integer is undefined. An extent of 100 at a scale of 3 gives 33; a result of 0 passes here and
  // is turned down by the callers.
  if (!std::isfinite(n) || n < 0 || n > 1e15) return -1;
  return static_cast<long>(n);
}

// Bilinear interpolation, periodic, of element part p of section values (w × h elements of e
// floats) at (X, Y).
float PeriodicBilinear(const float* section, long w, long h, long e, long p, double X, double Y) {
  // floor, not a cast, so that a negative position also gets a fraction between 0 and 1. With w =
  // 4 and X = 3.25 the columns are 3 and, wrapped, 0, weighted 0.75 and 0.25.
  const auto x0 = static_cast<long>(std::floor(X));
  const auto y0 = static_cast<long>(std::floor(Y));
  const auto fx = static_cast<float>(X - static_cast<double>(x0));
  const auto fy = static_cast<float>(Y - static_cast<double>(y0));
  const long xa = numeric::WrapIndex(x0, w);
  const long xb = numeric::WrapIndex(x0 + 1, w);
  const long ya = numeric::WrapIndex(y0, h);
  const long yb = numeric::WrapIndex(y0 + 1, h);
  auto v = [&](long x, long y) { return section[(x + w * y) * e + p]; };
  return ((1 - fx) * v(xa, ya) + fx * v(xb, ya)) * (1 - fy) + ((1 - fx) * v(xa, yb) + fx * v(xb, yb)) * fy;
}

// Every section of a resampled bilinearly (periodic) onto w × h pixels: new pixel (i, j) is the
// old section at (i·sx, j·sy).
std::unique_ptr<TArray3D> ResampleSections(const TArray3D& a, long w, long h, double sx, double sy) {
  // Two floats per element for complex data, one for real; the parts are interpolated
  // independently.
  const long e = a.ValuesPerElement();
  auto result = std::make_unique<TArray3D>(w, h, a.mNz, a.mIsComplex ? kComplexArray : kRealArray);
  for (long z = 0; z < a.mNz; ++z)
    for (long j = 0; j < h; ++j)
      for (long i = 0; i < w; ++i)
        for (long p = 0; p < e; ++p)
          result->Section(z)[(i + w * j) * e + p] =
              PeriodicBilinear(a.Section(z), a.mNx, a.mNy, e, p, double(i) * sx, double(j) * sy);
  return result;
}

}  // namespace

// ---- Shear onto an orthogonal cell -----------------------------------------------------------------

void TImage3D::AdjustAngle() {
  // Angles within 0.005° of 90° count as orthogonal, and an empty volume has nothing to shear;
  // neither is touched.
  if (std::fabs(mGamma - 90.0f) < 0.005f || mWidth == 0 || mHeight == 0) return;
  const float gamma = DegreeToRad(mGamma);
  // The shift in columns for each row. For 120° and equal scales −cos gives 0.5, so row 3 is read
  // 1.5 columns further on; angles below 90° give a negative shift.
  float o = mYScale * -std::cos(gamma) / mXScale;
  // Snapping to exactly 0.5 makes even rows of a hexagonal cell move by whole columns, without a
  // trace of interpolation from rounding.
  if (std::fabs(o - 0.5f) < 0.00001f) o = 0.5f;
  const long e = mData->ValuesPerElement();
  std::vector<float> row(static_cast<std::size_t>(mWidth * e));
  const auto w = static_cast<float>(mWidth);
  for (long z = 0; z < mDepth; ++z)
    for (long y = 0; y < mHeight; ++y) {
      float* line = mData->Section(z) + y * mWidth * e;
      // The row is overwritten in place while its old values are still being read at shifted
      // columns, so it is copied first.
      std::copy(line, line + mWidth * e, row.begin());
      const float s = o * static_cast<float>(y);
      for (long x = 0; x < mWidth; ++x) {
        float p = std::fmod(static_cast<float>(x) + s, w);
        // fmod keeps the sign of its argument, so a negative position is brought back into the
        // row. In float the sum can round up to w itself, which the test on l below catches.
        if (p < 0) p += w;
        auto l = static_cast<long>(p);
        const float f = p - static_cast<float>(l);
        if (l >= mWidth) l -= mWidth;
        const long next = l + 1 == mWidth ? 0 : l + 1;
        for (long k = 0; k < e; ++k) line[x * e + k] = (1 - f) * row[l * e + k] + f * row[next * e + k];
      }
    }
  const long width = mWidth;
  // New column x shows old column x + o·y, so a peak goes the opposite way, to x − o·y, and is
  // wrapped into the row like the voxels.
  MovePeaks([o, width](TPeak3D& p) {
    float x = std::fmod(p.x - o * p.y, static_cast<float>(width));
    if (x < 0) x += static_cast<float>(width);
    p.x = x;
  });
  mGamma = 90.0f;
  // The rows are now spaced by their perpendicular distance: at 120° the height shrinks by sin
  // 120° ≈ 0.866 while the number of rows stays. `gamma` still holds the old angle, in radians.
  mYScale = PhysicalHeight() * std::sin(gamma) / static_cast<float>(mHeight);
  ResetData();
}

// ---- Resampling in real space --------------------------------------------------------------------------

bool TImage3D::Adjust2DSampling(bool finer) {
  if (!ScaleUsable(mXScale) || !ScaleUsable(mYScale)) {
    PutMessage("The volume's sampling cannot be adjusted: its scales must be above 0");
    return false;
  }
  // Scales within 0.1% of each other, such as 1 and 1.0005, count as equal: the call succeeds and
  // changes nothing.
  if (std::fabs((mXScale - mYScale) / mXScale) < 0.001f) return true;
  // The finer sampling is the smaller scale and gives more pixels; the coarser one gives fewer.
  const float t = finer ? std::min(mXScale, mYScale) : std::max(mXScale, mYScale);
  const long w = SizeForExtent(PhysicalWidth(), t);
  const long h = SizeForExtent(PhysicalHeight(), t);
  if (w < 1 || h < 1 || TArray3D::CheckedCount(w, h, mDepth) < 0) {
    PutMessage("The resampled volume would have no voxels or too many");
    return false;
  }
  // The steps are in old pixels per new pixel. Scales of 1 and 2 taken to t = 1 give a vertical
  // step of 0.5 and twice the rows, and a peak at y = 10 moves to 20.
  auto result = ResampleSections(*mData, w, h, double(t) / mXScale, double(t) / mYScale);
  result->mStorageMode = mData->mStorageMode;
  const float rx = mXScale / t;
  const float ry = mYScale / t;
  MovePeaks([rx, ry](TPeak3D& peak) {
    peak.x *= rx;
    peak.y *= ry;
  });
  mXScale = mYScale = t;
  ReplaceData(std::move(result));
  return true;
}

bool TImage3D::AdjustSampling(bool finer) {
  if (!ScaleUsable(mXScale) || !ScaleUsable(mYScale) || !ScaleUsable(mZScale)) {
    PutMessage("The volume's sampling cannot be adjusted: its scales must be above 0");
    return false;
  }
  if (std::fabs((mXScale - mYScale) / mXScale) < 0.001f && std::fabs((mXScale - mZScale) / mXScale) < 0.001f)
    return true;
  const float t = finer ? std::min({mXScale, mYScale, mZScale}) : std::max({mXScale, mYScale, mZScale});
  const long w = SizeForExtent(PhysicalWidth(), t);
  const long h = SizeForExtent(PhysicalHeight(), t);
  const long d = SizeForExtent(PhysicalDepth(), t);
  if (w < 1 || h < 1 || d < 1 || TArray3D::CheckedCount(w, h, d) < 0) {
    PutMessage("The resampled volume would have no voxels or too many");
    return false;
  }
  // These ratios need the old scales, which are overwritten once the peaks have moved.
  const float rx = mXScale / t;
  const float ry = mYScale / t;
  const float rz = mZScale / t;
  std::unique_ptr<TArray3D> result;
  const long e = mData->ValuesPerElement();
  const long oldDepth = mDepth;
  // The in-plane pass comes first and is skipped when rounding leaves both sizes unchanged; the
  // depth pass then reads whichever array is current.
  if (w != mWidth || h != mHeight) result = ResampleSections(*mData, w, h, double(t) / mXScale, double(t) / mYScale);
  if (d != mDepth) {
    const TArray3D& source = result ? *result : *mData;
    auto deeper = std::make_unique<TArray3D>(w, h, d, mIsComplex ? kComplexArray : kRealArray);
    const long n = w * h * e;
    for (long k = 0; k < d; ++k) {
      // Position of the new section in old sections. With mZScale = 2 and t = 1, section 3 lies at
      // 1.5 and is the mean of old sections 1 and 2; past the last section the interpolation wraps
      // to the first.
      const double Z = double(k) * t / mZScale;
      const auto z0 = static_cast<long>(std::floor(Z));
      const auto fz = static_cast<float>(Z - static_cast<double>(z0));
      const float* a = source.Section(numeric::WrapIndex(z0, oldDepth));
      const float* b = source.Section(numeric::WrapIndex(z0 + 1, oldDepth));
      float* out = deeper->Section(k);
      for (long i = 0; i < n; ++i) out[i] = (1 - fz) * a[i] + fz * b[i];
    }
    result = std::move(deeper);
  }
  MovePeaks([rx, ry, rz](TPeak3D& peak) {
    peak.x *= rx;
    peak.y *= ry;
    peak.z *= rz;
  });
  // The scales become equal even when no size changed and no new array was made.
  mXScale = mYScale = mZScale = t;
  if (result) {
    result->mStorageMode = mData->mStorageMode;
    ReplaceData(std::move(result));
  }
  return true;
}

// ---- Resampling in Fourier space -----------------------------------------------------------------------

bool TImage3D::AdjustSampling(float scale) {
  if (!ScaleUsable(scale)) {
    PutMessage("The sampling " + platform::FormatText("%f", static_cast<double>(scale)) +
               " is not usable: it must be above 0");
    return false;
  }
  const long a = SizeForExtent(PhysicalWidth(), scale);
  const long b = SizeForExtent(PhysicalHeight(), scale);
  const long c = SizeForExtent(PhysicalDepth(), scale);
  std::unique_ptr<TArray3D> result;
  // The target is allocated before the transform, so a size that does not fit leaves the voxels
  // unchanged.
  if (a >= 1 && b >= 1 && c >= 1 && TArray3D::CheckedCount(a, b, c, false) >= 0) {
    try {
      result = std::make_unique<TArray3D>(a, b, c, kComplexArray);
    } catch (const TOutOfMemory&) {
      result.reset();  // said below
    }
  }
  if (!result) {
    PutMessage("Unable to allocate space for the new Image3D");
    return false;
  }
  // Remembered now, since the transform makes the array complex and the inverse has to know
  // whether to return real voxels.
  const bool wasComplex = mIsComplex;
  if (!mData->FFTW()) return false;
  result->mStorageMode = kReciprocalSpaceStorage;
  // The ratio of new to old voxel counts, 8 when each size doubles. The zero-frequency coefficient
  // is a sum over the voxels, so without this factor densities would change with the size once the
  // inverse divides by the new count.
  const float g = static_cast<float>((double(c) / double(mDepth)) * (double(a) / double(mWidth)) *
                                     (double(b) / double(mHeight)));
  auto frequency = [](long m, long n) { return m <= n / 2 ? m : m - n; };
  for (long z = 0; z < mDepth; ++z) {
    const long fz = frequency(z, mDepth);
    if (!(-c / 2 < fz && fz < c / 2)) continue;
    for (long y = 0; y < mHeight; ++y) {
      const long fy = frequency(y, mHeight);
      if (!(-b / 2 < fy && fy < b / 2 + 1)) continue;
      for (long x = 0; x < mWidth; ++x) {
        const long fx = frequency(x, mWidth);
        if (!(-a / 2 < fx && fx < a / 2 + 1)) continue;
        const long from = x + mWidth * (y + mHeight * z);
        // Negative frequencies go to the end of each new axis: with a = 8, fx = −1 lands on column
        // 7. Target voxels that receive no coefficient must already be 0, as they are not written
        // here.
        const long to = numeric::WrapIndex(fx, a) + a * (numeric::WrapIndex(fy, b) + b * numeric::WrapIndex(fz, c));
        result->mData[2 * to] = g * mData->mData[2 * from];
        result->mData[2 * to + 1] = g * mData->mData[2 * from + 1];
      }
    }
  }
  result->IFFTW(wasComplex, true);
  const float rx = mXScale / scale;
  const float ry = mYScale / scale;
  const float rz = mZScale / scale;
  MovePeaks([rx, ry, rz](TPeak3D& peak) {
    peak.x *= rx;
    peak.y *= ry;
    peak.z *= rz;
  });
  mXScale = mYScale = mZScale = scale;
  ReplaceData(std::move(result));
  return true;
}

// ---- Rotation ----------------------------------------------------------------------------------------------

bool TImage3D::RotateAboutX(float angle) { return RotateAboutAxis(0, angle); }
bool TImage3D::RotateAboutY(float angle) { return RotateAboutAxis(1, angle); }
bool TImage3D::RotateAboutZ(float angle) { return RotateAboutAxis(2, angle); }

// Turns the volume about one axis and enlarges the box to hold it. Real-space voxels are
// interpolated backwards from new to old positions; coefficients in reciprocal-space order are
// moved forwards to the nearest voxel.
bool TImage3D::RotateAboutAxis(int axis, float angle) {
  TMatrix r;
  if (axis == 0)
    RotateXAxisMatrix(angle, r);
  else if (axis == 1)
    RotateYAxisMatrix(angle, r);
  else
    RotateZAxisMatrix(angle, r);
  TMatrix inverse;
  InvertMatrix(r, inverse);
  // Sizes and extents from the sine and cosine in double precision.
  const double theta = DegreeToRad(static_cast<double>(angle));
  // Absolute values, because the box of the turned volume has the same size for either direction
  // of rotation.
  const double s = std::fabs(std::sin(theta));
  const double c = std::fabs(std::cos(theta));
  const double size[3] = {double(mWidth), double(mHeight), double(mDepth)};
  const double extent[3] = {PhysicalWidth(), PhysicalHeight(), PhysicalDepth()};
  // Axis 0 turns y and z, axis 1 turns x and z, axis 2 turns x and y; the size along the axis
  // itself is kept.
  const int a = axis == 0 ? 1 : 0;  // the two axes of the turned plane
  const int b = axis == 2 ? 1 : 2;
  double newSize[3] = {size[0], size[1], size[2]};
  double newExtent[3] = {extent[0], extent[1], extent[2]};
  // The bounding box of the turned rectangle. Sizes of 100 and 50 at 30° give 50·0.5 + 100·0.866 ≈
  // 112 and 100·0.5 + 50·0.866 ≈ 93; at 90° they simply swap.
  newSize[a] = std::round(size[b] * s + size[a] * c);
  newSize[b] = std::round(size[a] * s + size[b] * c);
  newExtent[a] = extent[b] * s + extent[a] * c;
  newExtent[b] = extent[a] * s + extent[b] * c;
  const auto w = static_cast<long>(newSize[0]);
  const auto h = static_cast<long>(newSize[1]);
  const auto d = static_cast<long>(newSize[2]);
  if (TArray3D::CheckedCount(w, h, d) < 0) return false;
  auto result = std::make_unique<TArray3D>(w, h, d, mIsComplex ? kComplexArray : kRealArray);
  const long e = mData->ValuesPerElement();
  const float* old = mData->mData;
  auto oldAt = [&](long x, long y, long z) { return old + (x + mWidth * (y + mHeight * z)) * e; };
  if (mData->mStorageMode == kRealSpaceStorage) {
    // The middle of the voxel grid, 1.5 for a width of 4, is the centre of rotation, and the old
    // centre is carried onto the new one.
    const float oc[3] = {float(mWidth - 1) / 2, float(mHeight - 1) / 2, float(mDepth - 1) / 2};
    const float nc[3] = {float(w - 1) / 2, float(h - 1) / 2, float(d - 1) / 2};
    float* out = result->mData;
    // `out` advances in the innermost loop's header, so a voxel skipped by `continue` still uses
    // up its place in the output.
    for (long k = 0; k < d; ++k)
      for (long j = 0; j < h; ++j)
        for (long i = 0; i < w; ++i, out += e) {
          // Starting from the new voxel gives each one exactly one source position, which leaves
          // no holes between turned voxels.
          const TVector p = inverse * TVector(float(i) - nc[0], float(j) - nc[1], float(k) - nc[2], 0);
          const float P[3] = {p.x + oc[0], p.y + oc[1], p.z + oc[2]};
          const auto x0 = static_cast<long>(std::floor(P[0]));
          const auto y0 = static_cast<long>(std::floor(P[1]));
          const auto z0 = static_cast<long>(std::floor(P[2]));
          if (x0 < 0 || x0 > mWidth - 1 || y0 < 0 || y0 > mHeight - 1 || z0 < 0 || z0 > mDepth - 1) continue;
          const float fx = P[0] - float(x0);
          const float fy = P[1] - float(y0);
          const float fz = P[2] - float(z0);
          for (long q = 0; q < e; ++q) {
            // Neighbours beyond the last column or row count as 0.
            auto plane = [&](long z) {
              auto v = [&](long x, long y) { return x < mWidth && y < mHeight ? oldAt(x, y, z)[q] : 0.0f; };
              return ((1 - fx) * v(x0, y0) + fx * v(x0 + 1, y0)) * (1 - fy) +
                     ((1 - fx) * v(x0, y0 + 1) + fx * v(x0 + 1, y0 + 1)) * fy;
            };
            // The last section is taken at full weight, as there is no section after it to read; a
            // volume of one section turned about z therefore keeps its values.
            out[q] = z0 <= mDepth - 2 ? (1 - fz) * plane(z0) + fz * plane(z0 + 1) : plane(z0);
          }
        }
  } else {
    // Indices in the upper half are negative frequencies, and here an even size's Nyquist index is
    // negative as well: with n = 8, 4 becomes −4.
    auto signedIndex = [](long i, long n) { return i > (n - 1) / 2 ? i - n : i; };
    for (long z = 0; z < mDepth; ++z)
      for (long y = 0; y < mHeight; ++y)
        for (long x = 0; x < mWidth; ++x) {
          const TVector p = r * TVector(float(signedIndex(x, mWidth)), float(signedIndex(y, mHeight)),
                                        float(signedIndex(z, mDepth)), 0);
          long X = numeric::near(p.x), Y = numeric::near(p.y), Z = numeric::near(p.z);
          // Negative frequencies wrap by the new sizes, not the old ones. What is still outside
          // afterwards is dropped, and where two coefficients reach the same voxel the later one
          // stays.
          if (X < 0) X += w;
          if (Y < 0) Y += h;
          if (Z < 0) Z += d;
          if (X < 0 || X >= w || Y < 0 || Y >= h || Z < 0 || Z >= d) continue;
          const float* from = oldAt(x, y, z);
          float* to = result->mData + (X + w * (Y + h * Z)) * e;
          for (long q = 0; q < e; ++q) to[q] = from[q];
        }
    result->mStorageMode = kReciprocalSpaceStorage;
  }
  // Computed while mWidth, mHeight and mDepth still describe the old voxels, before ReplaceData
  // takes the new array.
  const float oc[3] = {float(mWidth - 1) / 2, float(mHeight - 1) / 2, float(mDepth - 1) / 2};
  const float nc[3] = {float(w - 1) / 2, float(h - 1) / 2, float(d - 1) / 2};
  MovePeaks([&](TPeak3D& peak) {
    // Peaks move with r itself, the opposite direction to the inverse used for looking up
    // real-space voxels, so they stay on the features they mark.
    const TVector q = r * TVector(peak.x - oc[0], peak.y - oc[1], peak.z - oc[2], 0);
    peak.x = q.x + nc[0];
    peak.y = q.y + nc[1];
    peak.z = q.z + nc[2];
  });
  // The depth may have shrunk, so the current section goes back to 0, an index that does not
  // depend on the old depth.
  mCurrentSection = 0;
  ReplaceData(std::move(result));
  // Set after the new voxels are in place. The extents come from the unrounded formula, while the
  // sizes were rounded to whole voxels.
  SetExtent(static_cast<float>(newExtent[0]), static_cast<float>(newExtent[1]), static_cast<float>(newExtent[2]));
  return true;
}
