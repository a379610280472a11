// Averaging a volume's planes into slices.

#include "multislice/AveragedSlices.h"

#include <cstdio>

#include "app/UserMessages.h"
#include "numeric/Rounding.h"
#include "numeric/TArray.h"
#include "numeric/TArray3D.h"

int AveragedSliceCount(int distinct) { return static_cast<int>(NearestPowerOf2(distinct)); }

bool AverageVolumeSlices(const TArray3D& volume, int count, std::vector<TArray>& slices) {
  const long nz = volume.mNz;
  // A count of zero or less gives m = 0 without dividing, and leaves by the same message as too
  // few planes.
  const long m = count > 0 ? nz / count : 0;
  if (m == 0) {
    char text[160];
    std::snprintf(text, sizeof text, "The volume has %ld planes along the beam, too few for %d averaged slices", nz,
                  count);
    PutMessage(text);
    return false;
  }
  const long plane = volume.mNx * volume.mNy;
  const long floats = plane * (volume.mIsComplex ? 2 : 1);
  // Cleared only after the check, so a refused call leaves the caller's slices as they were.
  slices.clear();
  for (int j = 0; j < count; ++j) {
    TArray slice(volume.mNx, volume.mNy, volume.mIsComplex ? kComplexArray : kRealArray);
    for (long p = 0; p <= m; ++p) {
      // The m + 1 weights add up to 1. With nz = 8 and count = 4, m is 2 and slice 3 takes planes
      // 6, 7 and 0 at 1/4, 1/2 and 1/4.
      const float weight = (p == 0 || p == m ? 0.5f : 1.0f) / static_cast<float>(m);
      const float* source = volume.mData + ((j * m + p) % nz) * floats;
      for (long i = 0; i < floats; ++i) slice.mData[i] += weight * source[i];
    }
    slices.push_back(std::move(slice));
  }
  return true;
}
