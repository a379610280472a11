/*
 * Builds an ideal pattern by adding one weighted spot shape at lattice positions, and finds the
 * side of the square that fits about an origin.
 */
#include "cip/DiffractionPatternSynthesis.h"

#include <algorithm>
#include <cmath>

#include "cip/TDiffractionPeaks.h"
#include "peaks/TLattice.h"
#include "app/UserMessages.h"

TArray SymmetrizedPattern(long width, long height, const TLattice& lattice, const TDiffractionPeaks& reflections,
                          const TArray& shape, bool centreOrigin) {
  TArray pattern(width, height);
  const long mw = shape.mWidth, mh = shape.mHeight;
  if (mw < 1 || mh < 1 || shape.mIsComplex) return pattern;
  // With the minimum taken off, the shape's lowest pixels add nothing, so its rectangle leaves no
  // raised block around a spot.
  float minimum = shape.mData[0];
  for (long i = 1; i < shape.mCount; ++i) minimum = std::min(minimum, shape.mData[i]);
  const float ox = centreOrigin ? float(width / 2) : lattice.origin.x, oy = centreOrigin ? float(height / 2) : lattice.origin.y;
  const long nh = reflections.mReflections->mWidth / 2 - 1, nk = reflections.mReflections->mHeight / 2 - 1;
  for (long k = -nk; k <= nk - 1; ++k)
    for (long h = -nh; h <= nh - 1; ++h) {
      const float weight = reflections.Amplitude(h, k);
      if (weight == 0) continue;
      // x and y are the shape's top left corner: a spot at 50.3 with a shape 8 wide starts at 46.
      const long x = std::lround(float(h) * lattice.u.x + ox + float(k) * lattice.v.x - float(mw) / 2);
      const long y = std::lround(float(h) * lattice.u.y + oy + float(k) * lattice.v.y - float(mh) / 2);
      // For width 100 and a shape 10 wide, x runs from 1 to 88, which keeps the sums below inside
      // the array.
      if (!(0 < x && x < width - mw - 1 && 0 < y && y < height - mh - 1)) continue;
      for (long j = 0; j < mh; ++j)
        for (long i = 0; i < mw; ++i)
          pattern.mData[(y + j) * width + (x + i)] += weight * (shape.mData[j * mw + i] - minimum);
    }
  return pattern;
}

std::optional<long> CenteredImageSide(float ox, float oy, long width, long height) {
  const long x = std::lround(ox), y = std::lround(oy);
  const long s = std::min({x, width - x, y, height - y});
  // Origin (100.4, 90) in 256 × 200 gives s = 90 and side 178; s = 1 gives 0 and is refused.
  if (2 * s - 2 <= 0) {
    PutMessage("The lattice origin lies too near the edge of the image to cut a centered image");
    return std::nullopt;
  }
  return 2 * s - 2;
}
