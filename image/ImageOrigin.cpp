/*
 * Moves the pixels of an array by a cyclic whole-pixel shift, reading from a copy because source
 * and target overlap.
 */
#include "image/ImageOrigin.h"

#include "image/TImage.h"
#include "numeric/TArray.h"

#include <algorithm>
#include <vector>

void ShiftImageOrigin(TImage& image, long dx, long dy) {
  TArray& a = *image.mData;
  const long w = a.mWidth, h = a.mHeight;
  if (a.IsEmpty() || w <= 0 || h <= 0) return;
  const long parts = a.mIsComplex ? 2 : 1;
  // Adding w before the second remainder makes a negative shift positive: dx = −3 with w = 8 gives
  // 5.
  const long sx = ((dx % w) + w) % w, sy = ((dy % h) + h) % h;
  if (sx == 0 && sy == 0) return;
  const std::vector<float> old(a.mData, a.mData + w * h * parts);
  for (long y = 0; y < h; ++y) {
    const long ty = (y + sy) % h;
    for (long x = 0; x < w; ++x) {
      const long tx = (x + sx) % w;
      std::copy_n(&old[static_cast<std::size_t>((x + y * w) * parts)], parts, a.mData + (tx + ty * w) * parts);
    }
  }
}
