/*
 * Finds peaks in a volume in three dimensions, and follows given peak positions through its depth.
 * The first function searches each z section, then searches along z only in the columns where a
 * section had a peak, and last thins the candidates by neighbourhood. The second reads the
 * amplitude at each listed position in each section, and puts the values both into an image and
 * into a model that the caller may take.
 */
#include "propagation/BackPropagatedAnalysis.h"

#include "image/TImage.h"
#include "image/TImage3D.h"
#include "numeric/Rounding.h"
#include "numeric/TArray.h"
#include "numeric/TArray3D.h"
#include "peaks/PeakCriteraRecord.h"
#include "peaks/PlateauPeakSearch.h"
#include "peaks/TPeakList.h"
#include "propagation/NeighbourhoodMaxima.h"
#include "propagation/TBigBangObject.h"
#include "propagation/VolumeAccess.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A plane or line refused for memory ends the analysis with TOutOfMemory, rather than being
// taken as one without peaks.
std::unique_ptr<TPeakList> SearchPlane(const TImage& image, const PeakCriteraRecord& criteria) {
  return FindPeaks(image, criteria);
}

}  // namespace

std::unique_ptr<TListArray<TPeak3D>> AnalyzeBackPropagatedExitWave(const TImage3D& volume, float lo, float hi) {
  auto result = std::make_unique<TListArray<TPeak3D>>();
  const long nx = volume.mWidth, ny = volume.mHeight, nz = volume.mDepth;
  if (nx < 1 || ny < 1 || nz < 1) return result;
  PeakCriteraRecord c;
  c.minValue = lo;
  c.maxValue = hi;
  c.cmRadius = 0;
  c.border = 1;
  c.minDistance = 10;
  c.findMaxima = true;
  const long plane = nx * ny;
  // One mark for each column, whatever the section: peaks at x 5, y 7 in sections 3 and 40 lead to
  // a single search of that column.
  std::vector<unsigned char> mask(static_cast<std::size_t>(plane), 0);
  TImage section(nx, ny);
  for (long z = 0; z < nz; ++z) {
    for (long i = 0; i < plane; ++i) section.mData->mData[i] = VoxelValue(*volume.mData, z * plane + i);
    // The same image serves for each section and its pixels are written directly, so statistics
    // from the section before must not reach the search.
    section.mData->ResetStatistics();
    auto list = SearchPlane(section, c);
    if (!list) continue;
    for (long k = 0; k < list->Count(); ++k) {
      const long x = long(list->GetPeak(k)->x), y = long(list->GetPeak(k)->y);
      if (x >= 0 && x < nx && y >= 0 && y < ny) mask[std::size_t(x + nx * y)] = 1;
    }
  }
  std::vector<float> r(static_cast<std::size_t>(plane * nz), 0.0f);
  auto R = [&](long x, long y, long z) -> float& { return r[std::size_t(x + nx * (y + ny * z))]; };
  // A column is laid out as an image one pixel high, so that the plane search can serve for it
  // too; the x of a peak found there is its z in the volume.
  TImage line(nz, 1);
  for (long y = 0; y < ny; ++y)
    for (long x = 0; x < nx; ++x) {
      if (!mask[std::size_t(x + nx * y)]) continue;
      for (long z = 0; z < nz; ++z) line.mData->mData[z] = VoxelValue(volume, x, y, z);
      line.mData->ResetStatistics();
      auto list = SearchPlane(line, c);
      if (!list) continue;
      for (long k = 0; k < list->Count(); ++k) {
        const long z0 = long(list->GetPeak(k)->x);
        if (z0 < 0 || z0 >= nz) continue;
        const float v = VoxelValue(volume, x, y, z0);
        bool larger = false;
        // The window is cut off at the ends of the column: with z0 3 and nz 8 it runs from 0 to 7.
        // Only a strictly larger value rejects the candidate, so two equal maxima both go on to
        // the neighbourhood step.
        for (long s = std::max(0L, z0 - 10); s <= std::min(nz - 1, z0 + 10) && !larger; ++s)
          if (s != z0 && VoxelValue(volume, x, y, s) > v) larger = true;
        if (!larger) R(x, y, z0) = v;
      }
    }
  // Neighbourhoods: 1 Å for volumes in Å or nm, 10 voxels otherwise.
  float sx = volume.mXScale, sy = volume.mYScale, sz = volume.mZScale;
  long hx = 10, hy = 10, hz = 10;
  float r2 = 100;
  const bool metric = volume.mCalibrationUnit == CalibrationUnit::kAngstrom || volume.mCalibrationUnit == CalibrationUnit::kNanometre;
  if (volume.mCalibrationUnit == CalibrationUnit::kNanometre) sx *= 10, sy *= 10, sz *= 10;
  if (metric && sx > 0 && sy > 0 && sz > 0) {
    // The reach in voxels along each axis: 0.05 nm has become 0.5 Å above, which gives 2 voxels.
    // The cap bounds the reach for very fine scales.
    hx = std::min(numeric::near(1.0f / sx), 1000L);
    hy = std::min(numeric::near(1.0f / sy), 1000L);
    hz = std::min(numeric::near(1.0f / sz), 1000L);
    r2 = 1;
  }
  KeepNeighbourhoodMaxima(r, nx, ny, nz, hx, hy, hz, sx, sy, sz, r2);
  // Zero marks a voxel without a peak, so only values above zero are listed, ordered by z, then y,
  // then x.
  for (long z = 0; z < nz; ++z)
    for (long y = 0; y < ny; ++y)
      for (long x = 0; x < nx; ++x)
        if (R(x, y, z) > 0) result->AddEntry(new TPeak3D{float(x), float(y), float(z), R(x, y, z)});
  return result;
}

// A volume without depth gives null and leaves the caller's model as it was.
std::unique_ptr<TImage> AnalyzeBackPropagatedExitWave(const TImage3D& volume, const TPeakList& peaks,
                                                      std::unique_ptr<TBigBangObject>* model) {
  const long n = peaks.Count(), nz = volume.mDepth;
  if (nz < 1) return nullptr;
  auto made = std::make_unique<TBigBangObject>(int(n), volume.mWidth, volume.mHeight, nz);
  TArray amplitudes(std::max(n, 0L), nz, kComplexArray);
  for (long i = 0; i < nz; ++i) {
    std::unique_ptr<TImage> section = volume.GetImage(i);
    if (!section) continue;
    for (long k = 0; k < n; ++k) {
      const TPeak* p = peaks.GetPeak(k);
      const float a = section->mData->GetPixelAmplitude(p->x, p->y);
      // One column for each peak and one row for each section, as pairs of real and imaginary
      // parts: with 4 peaks, peak 1 in section 2 has index 9 and fills places 18 and 19.
      amplitudes.mData[2 * (k + n * i)] = a;
      amplitudes.mData[2 * (k + n * i) + 1] = 0;
      made->AddSlice(int(k), p->x, p->y, {a, 0});
    }
  }
  made->SetColors(volume, 0.1f, 0.2f);
  if (model) *model = std::move(made);
  return std::make_unique<TImage>(&amplitudes, 90.0f);
}
