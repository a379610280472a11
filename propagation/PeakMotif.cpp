/*
 * Averages the voxels around a list of peaks into a motif, and filters peak lists by how well each
 * peak's surroundings match such a motif. Peak positions are rounded to whole voxels, and both
 * steps skip peaks too near a side edge, so each block read lies inside the volume. One pair of
 * functions works on the list held by the volume and replaces it; the other takes a list from the
 * caller and hands back new objects. The 2-D filtering of both pairs runs through Threshold2D,
 * which expects a reference already prepared by its caller.
 */
#include "propagation/PeakMotif.h"

#include "image/TImage.h"
#include "image/TImage3D.h"
#include "propagation/VolumeAccess.h"
#include "numeric/Rounding.h"
#include "numeric/TArray.h"
#include "numeric/TArray3D.h"
#include "propagation/ThreeDMaxima.h"

#include <cmath>
#include <vector>

namespace {

using PeakList3D = TListArray<TPeak3D>;

// cc of the block (x0, y0, z0) of w × w × d voxels with the reference (length g).
float Correlation(const TImage3D& v, long x0, long y0, long z0, long w, long d, const float* r, double g) {
  float t = 0;
  double q = 0;
  long k = 0;
  for (long z = z0; z < z0 + d; ++z)
    for (long y = y0; y < y0 + w; ++y)
      for (long x = x0; x < x0 + w; ++x, ++k) {
        const float a = VoxelValue(v, x, y, z);
        t += a * r[k];
        q += double(a * a);
      }
  // A block or a reference of zeros gives 0 / 0 here; the callers' test with >= is then false and
  // the peak is dropped.
  return static_cast<float>(double(t) / (std::sqrt(q) * g));
}

double Length(const float* r, long n) {
  double s = 0;
  for (long i = 0; i < n; ++i) s += double(r[i]) * r[i];
  return std::sqrt(s);
}

// The kept list gets entries of its own, so it shares none with the list it was drawn from; the
// flag starts cleared.
TPeak3D* CopyOf(const TPeak3D& p) {
  auto* c = new TPeak3D(p);
  c->flag = false;
  return c;
}

// The 2-D test of a motif of b × b values (h = (b − 1) / 2): a copy of every passing peak, the
// list walked from its newest entry.
std::unique_ptr<PeakList3D> Threshold2D(const TImage3D& v, PeakList3D& peaks, const float* r, long b, float threshold) {
  const long h = (b - 1) / 2;
  const double g = Length(r, b * b);
  auto kept = std::make_unique<PeakList3D>();
  const std::vector<TPeak3D*> entries = PeakEntries(peaks);
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    const long x0 = numeric::near((*it)->x) - h, y0 = numeric::near((*it)->y) - h, z = numeric::near((*it)->z);
    // With 100 columns and b = 5, x0 may be at most 94: the block ends at column 98 and column 99
    // stays free.
    if (x0 < 0 || x0 + b > v.mWidth - 1 || y0 < 0 || y0 + b > v.mHeight - 1 || z < 0 || z >= v.mDepth) continue;
    if (Correlation(v, x0, y0, z, b, 1, r, g) >= threshold) kept->AddEntry(CopyOf(**it));
  }
  return kept;
}

}  // namespace

long MotifHalfWidth(float width, float s) {
  const float q = width / s;
  // Tested before rounding, since a sampling of 0 gives an infinite or undefined quotient; the
  // limit also bounds the motif's side at 4097 pixels.
  if (!std::isfinite(q) || std::fabs(q) > 4096.0f) return -1;
  const long b = numeric::near(q);
  // The callers use 2h + 1 pixels, so an even width grows by one: 10 Å at 2 Å per pixel gives 5
  // and h = 2, and 8 Å gives 4 and again h = 2, both a side of 5.
  return b < 0 ? -1 : b / 2;
}

std::unique_ptr<TImage> ExtractPeakMotif(const TImage3D* volume, float width) {
  if (volume == nullptr || !volume->mPeaks) return nullptr;
  float sx, sy, sz;
  VolumeSamplingsInAngstrom(*volume, sx, sy, sz);
  const long h = MotifHalfWidth(width, sx);
  if (h < 0) return nullptr;
  const long c = 2 * h + 1, nx = volume->mWidth, ny = volume->mHeight;
  auto motif = std::make_unique<TImage>(c, c);
  float* m = motif->mData->mData;
  long k = 0;
  const std::vector<TPeak3D*> entries = PeakEntries(*volume->mPeaks);
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    const long x = numeric::near((*it)->x), y = numeric::near((*it)->y), z = numeric::near((*it)->z);
    if (x - h < 0 || x - h + c > nx - 1 || y - h < 0 || y - h + c > ny - 1 || z < 0 || z >= volume->mDepth) continue;
    for (long j = 0; j < c; ++j)
      for (long i = 0; i < c; ++i) m[i + c * j] += VoxelValue(*volume, x - h + i, y - h + j, z);
    ++k;
  }
  // Without a contributing peak the division would turn the zeros into values that are not
  // numbers.
  if (k > 0)
    for (long i = 0; i < c * c; ++i) m[i] /= float(k);
  motif->mData->ResetStatistics();
  return motif;
}

bool ThresholdPeaksUsingPeakMotif(TImage3D* volume, const TImage& motif, float threshold) {
  if (volume == nullptr || !volume->mPeaks) return false;
  const long b = motif.mWidth;
  if (b < 1 || motif.mHeight != b) return false;
  std::vector<float> r(static_cast<std::size_t>(b * b));
  double mean = 0;
  for (long i = 0; i < b * b; ++i) {
    // Complex values lie as pairs of floats, so 2 * i picks the real part; the imaginary part is
    // ignored.
    r[std::size_t(i)] = motif.mData->mIsComplex ? motif.mData->mData[2 * i] : motif.mData->mData[i];
    mean += r[std::size_t(i)];
  }
  mean /= double(b * b);
  // A constant added to a block now leaves Σ v·r unchanged, but it still enters through the
  // block's own length, whose mean is not removed.
  for (float& x : r) x = static_cast<float>(x - mean);
  // The new list is complete before it replaces the one it was read from.
  volume->SetPeakList(Threshold2D(*volume, *volume->mPeaks, r.data(), b, threshold));
  return true;
}

TPeakMotifs FindPeakMotif(const TImage3D& v, PeakList3D& peaks, float width, float sx, float sz, const TMotifArea& area) {
  TPeakMotifs out;
  const long h = MotifHalfWidth(width, sx), hz = MotifHalfWidth(3.0f, sz);
  if (h < 0 || hz < 0) return out;
  const long c = 2 * h + 1, cz = 2 * hz + 1, nx = v.mWidth, ny = v.mHeight, nz = v.mDepth;
  out.motif = std::make_unique<TImage>(c, c);
  out.volume = std::make_unique<TImage3D>(c, c, cz);
  float* m = out.motif->mData->mData;
  float* mv = out.volume->mData->mData;
  for (long n = 0; n < peaks.GetCount(); ++n) {
    const TPeak3D* p = peaks.GetEntry(n);
    const long x = numeric::near(p->x), y = numeric::near(p->y), z = numeric::near(p->z);
    if (area.restrict && !(x >= area.left && x < area.right && y >= area.top && y < area.bottom)) continue;
    if (x - h < 0 || x - h + c > nx - 1 || y - h < 0 || y - h + c > ny - 1 || z < 0 || z >= nz) continue;
    for (long j = 0; j < c; ++j)
      for (long i = 0; i < c; ++i) m[i + c * j] += VoxelValue(v, x - h + i, y - h + j, z);
    ++out.peaks2D;
    // Peaks too close to the first or last section still count for the 2-D motif, hence two
    // counters and two divisors.
    if (z - hz < 0 || z + hz > nz - 1) continue;
    for (long k = 0; k < cz; ++k)
      for (long j = 0; j < c; ++j)
        for (long i = 0; i < c; ++i) mv[i + c * (j + c * k)] += VoxelValue(v, x - h + i, y - h + j, z - hz + k);
    ++out.peaks3D;
  }
  if (out.peaks2D > 0)
    for (long i = 0; i < c * c; ++i) m[i] /= float(out.peaks2D);
  if (out.peaks3D > 0)
    for (long i = 0; i < c * c * cz; ++i) mv[i] /= float(out.peaks3D);
  out.motif->mData->ResetStatistics();
  out.volume->mXScale = out.volume->mYScale = sx;
  out.volume->mZScale = sz;
  out.volume->ResetData();
  return out;
}

std::unique_ptr<PeakList3D> ThresholdPeaksWithMotif(const TImage3D& v, PeakList3D& peaks, const TImage& motif,
                                                    const TImage3D* motifVolume, bool use3D, float width, float sz,
                                                    float threshold) {
  if (use3D && motifVolume != nullptr) {
    const long c = motifVolume->mWidth, h = (c - 1) / 2, mz = motifVolume->mDepth;
    // Serves only as a check that width / sz can be rounded; the depth itself comes from the next
    // line.
    const long q = MotifHalfWidth(width, sz);
    long S = q < 0 ? 0 : (numeric::near(width / sz) - 1) / 2;
    if (S < 0) S = 0;
    // The planes wanted are centred in the motif: width / sz = 5 gives S = 2 and d = 5, and of 9
    // planes those from U = 2 to 6 are used. A motif of 3 planes gives U = -1, so all 3 are taken
    // with S = 1.
    long d = 2 * S + 1, U = (mz - 1) / 2 - S;
    if (U < 0) {
      d = mz;
      U = 0;
      S = (mz - 1) / 2;
    }
    const float* r = motifVolume->mData->mData + U * c * c;
    // The length covers just the planes compared; that of the whole motif would lower cc whenever
    // planes are left out.
    const double g = Length(r, c * c * d);
    auto kept = std::make_unique<PeakList3D>();
    const std::vector<TPeak3D*> entries = PeakEntries(peaks);
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
      const long x0 = numeric::near((*it)->x) - h, y0 = numeric::near((*it)->y) - h, z0 = numeric::near((*it)->z) - S;
      if (x0 < 0 || x0 + c > v.mWidth - 1 || y0 < 0 || y0 + c > v.mHeight - 1 || z0 < 0 || z0 + d > v.mDepth - 1) continue;
      if (Correlation(v, x0, y0, z0, c, d, r, g) >= threshold) kept->AddEntry(CopyOf(**it));
    }
    return kept;
  }
  const long b = motif.mWidth;
  if (b < 1 || motif.mHeight != b) return std::make_unique<PeakList3D>();
  // The floats are read one per pixel, so the motif must be a real image here.
  return Threshold2D(v, peaks, motif.mData->mData, b, threshold);
}
