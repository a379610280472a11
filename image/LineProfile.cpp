/*
 * Reads pixel values as displayed and averages them along a line. SampleLineProfile walks the line
 * in unit steps, takes rounded positions across it at each step and gets their values from
 * ShownPixelValue. GridPointOfFraction converts a display position into the grid coordinates that
 * the line's ends are given in.
 */
#include "image/LineProfile.h"

#include "image/TImage.h"
#include "numeric/Rounding.h"
#include "numeric/TArray.h"

#include <algorithm>
#include <cmath>

namespace {

// The cell angle as the display uses it: acute (180 − γ for an obtuse cell), and square within
// 0.01° of 90.
void CellFactors(const TImage& image, float& c, float& s) {
  float gamma = image.mGamma > 90.0f ? 180.0f - image.mGamma : image.mGamma;
  // Setting the factors directly keeps the rounding of cos 90° from adding a small shear to a
  // square cell.
  if (std::abs(image.mGamma - 90.0f) < 0.01f) {
    c = 0;
    s = 1;
    return;
  }
  gamma = DegreeToRad(gamma);
  c = std::cos(gamma);
  s = std::sin(gamma);
}

}  // namespace

float ShownPixelValue(const TImage& image, long x, long y) {
  const TArray& a = *image.mData;
  const long w = a.mWidth, h = a.mHeight;
  if (a.mIsComplex) {
    // A transform is addressed by its offset from the centre, so (w / 2, h / 2) reads the zero
    // frequency.
    const float* z = image.mIsRealSpace ? a.mData + 2 * (x + y * w) : a.GetRealHK(x - w / 2, y - h / 2);
    const float re = z[0], im = z[1];
    switch (image.mComplexDisplay) {
      case ComplexDisplay::kPhase: return std::atan2(im, re);
      case ComplexDisplay::kIntensity: return re * re + im * im;
      case ComplexDisplay::kRealPart: return re;
      case ComplexDisplay::kImaginaryPart: return im;
      default: return std::sqrt(re * re + im * im);
    }
  }
  // A real array in centred order already lies as it is shown and is indexed directly.
  const bool fourierOrder = !image.mIsRealSpace && a.mStorageMode == kReciprocalSpaceStorage;
  const float v = fourierOrder ? *a.GetDataHK(x - w / 2, y - h / 2) : a.mData[x + y * w];
  switch (image.mComplexDisplay) {
    case ComplexDisplay::kPhase:
    case ComplexDisplay::kImaginaryPart: return 0.0f;
    case ComplexDisplay::kIntensity: return v * v;
    default: return v;
  }
}

void GridPointOfFraction(const TImage& image, float fx, float fy, float& x, float& y) {
  float c = 0, s = 1;
  CellFactors(image, c, s);
  const auto nx = static_cast<float>(image.mData->mWidth), ny = static_cast<float>(image.mData->mHeight);
  const auto W = static_cast<float>(numeric::near(nx + c * ny));
  const auto H = static_cast<float>(numeric::near(ny * s));
  // Solves y·s = H·fy and x + c·y = W·fx. For 100 × 100 at 60°, W × H is 150 × 87, and the
  // fractions (0.5, 0.5) give about (49.9, 50.2).
  y = H * fy / s;
  x = W * fx - c * H * fy / s;
}

std::vector<float> SampleLineProfile(const TImage& image, float x1, float y1, float x2, float y2, int width) {
  std::vector<float> profile;
  const float dx = x2 - x1, dy = y2 - y1;
  if (dx == 0 && dy == 0) return profile;
  float vx = 1, vy = 0;
  // The unit vector across the line: dx = 4, dy = 3 gives (0.6, −0.8). Vertical and nearly
  // vertical lines keep (1, 0), which avoids dividing by zero.
  if (dx != 0 && std::abs(dy / dx) < 1000) {
    const float k = dy / dx;
    const float norm = std::sqrt(k * k + 1);
    vx = k / norm;
    vy = -1 / norm;
  }
  const float length = std::sqrt(dx * dx + dy * dy);
  // A length of 5 gives columns at distances 0 to 4, without the far end; below half a pixel the
  // profile is empty.
  const auto n = static_cast<long>(length + 0.5f);
  const float tx = dx / length, ty = dy / length;
  // Widths 4 and 5 both give m = 2, five samples across; a width of 1 or less samples the line
  // alone.
  const long m = static_cast<long>(static_cast<float>(std::max(width, 1)) * 0.5f);
  const long nx = image.mData->mWidth, ny = image.mData->mHeight;
  profile.resize(static_cast<std::size_t>(std::max(n, 0L)), 0.0f);
  for (long i = 0; i < n; ++i) {
    const float bx = x1 + static_cast<float>(i) * tx, by = y1 + static_cast<float>(i) * ty;
    double sum = 0;
    long count = 0;
    for (long k = -m; k <= m; ++k) {
      const long px = numeric::near(bx + static_cast<float>(k) * vx);
      const long py = numeric::near(by + static_cast<float>(k) * vy);
      // Outside samples are left out of the count too, so they do not pull the mean near an edge
      // towards 0.
      if (px < 0 || px >= nx || py < 0 || py >= ny) continue;
      sum += ShownPixelValue(image, px, py);
      ++count;
    }
    // A column none of whose samples lies inside the image (an end on the far edge) reads 0.
    profile[static_cast<std::size_t>(i)] = count > 0 ? static_cast<float>(sum / static_cast<double>(count)) : 0.0f;
  }
  return profile;
}
