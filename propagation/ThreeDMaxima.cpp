#include "propagation/ThreeDMaxima.h"

#include "app/UserMessages.h"
#include "image/TImage.h"
#include "image/TImage3D.h"
#include "propagation/NeighbourhoodMaxima.h"
#include "propagation/VolumeAccess.h"
#include "numeric/Rounding.h"
#include "numeric/TArray.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/TArray3D.h"
#include "peaks/PeakCriteraRecord.h"
#include "peaks/PlateauPeakSearch.h"
#include "peaks/TPeakList.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <new>
#include <thread>
#include <vector>

namespace {

using PeakList3D = TListArray<TPeak3D>;

// trunc(R / s) as a 16-bit distance, or −1 when it does not fit.
long PixelDistance(float r, float s1, float s2) {
  const float d = std::min(r / s1, r / s2);
  if (!std::isfinite(d) || d > 32767.0f || d < 0) return -1;
  return static_cast<long>(d);
}

PeakCriteraRecord Criteria(float minValue, float maxValue, short border, long minDistance) {
  PeakCriteraRecord c;
  c.minValue = minValue;
  c.maxValue = maxValue;
  c.cmRadius = 0;
  c.border = border;
  c.minDistance = static_cast<std::int16_t>(minDistance);
  c.findMaxima = true;
  c.useCMRadius = false;
  c.showBinaryImage = false;
  c.savePeaks = false;
  return c;
}

std::unique_ptr<TPeakList> Search(const TImage& image, const PeakCriteraRecord& criteria) {
  try {
    return FindPeaks(image, criteria);
  } catch (const std::exception&) {
    return nullptr;
  }
}

bool Usable(float s) { return s > 0 && std::isfinite(s); }

}  // namespace

void VolumeSamplingsInAngstrom(const TImage3D& volume, float& sx, float& sy, float& sz) {
  const float k = volume.mCalibrationUnit == CalibrationUnit::kNanometre ? 10.0f : 1.0f;
  sx = volume.mXScale * k;
  sy = volume.mYScale * k;
  sz = volume.mZScale * k;
}

std::unique_ptr<PeakList3D> PlaneMaximaSearch(const TImage3D& volume, const TPlaneMaximaSettings& s, std::string* error) {
  auto fail = [&](const char* why) -> std::unique_ptr<PeakList3D> {
    if (error) *error = why;
    return nullptr;
  };
  if (error) error->clear();
  const long nx = volume.mWidth, ny = volume.mHeight, nz = volume.mDepth;
  if (nx < 1 || ny < 1 || nz < 1) return fail("The volume has no voxels.");
  if (!Usable(s.sx) || !Usable(s.sy) || !Usable(s.sz)) return fail("The samplings must be larger than 0.");
  if (!(s.radius >= 0) || !std::isfinite(s.radius)) return fail("The radius must be 0 or more.");
  const long dXY = PixelDistance(s.radius, s.sx, s.sy), dXZ = PixelDistance(s.radius, s.sx, s.sz),
             dYZ = PixelDistance(s.radius, s.sy, s.sz);
  const float rxf = s.radius / s.sx, ryf = s.radius / s.sy, rzf = s.radius / s.sz;
  if (dXY < 0 || dXZ < 0 || dYZ < 0 || rxf > 32767.0f || ryf > 32767.0f || rzf > 32767.0f)
    return fail("The radius is too large for the samplings.");
  const float r2 = s.radius * s.radius;
  const TArray3D& v = *volume.mData;
  const long plane = nx * ny;

  // How many orientations found each voxel (0 to 3), cleared where a stronger peak is near.
  std::vector<std::uint8_t> count;
  try {
    count.assign(static_cast<std::size_t>(plane * nz), 0);
  } catch (const std::bad_alloc&) {
    return fail("Failed to allocate 3D Peak array");
  }
  auto at = [&](long x, long y, long z) -> std::uint8_t& { return count[static_cast<std::size_t>(x + nx * (y + ny * z))]; };
  auto poll = [&](double p, const char* message) { return !s.poll || s.poll(p, message); };
  auto log = [&](const std::string& line) {
    if (s.log) s.log(line);
  };

  const double total = double(nx + ny + nz);
  long step = 0;
  if (!poll(0, "Finding peaks...")) return nullptr;

  // The planes of each orientation are searched on all cores, a chunk at a time so that the
  // progress and the abort are seen between chunks; each plane's list is kept by its index and
  // the lists are read in plane order, so the result never depends on the number of threads.
  const long chunk = s.threads == 1 ? 1 : 4L * long(std::max(1u, std::thread::hardware_concurrency()));
  auto searchPlanes = [&](long planes, long width, long height, const PeakCriteraRecord& c,
                          const std::function<void(long, float*)>& fill, std::vector<std::unique_ptr<TPeakList>>& lists,
                          const std::function<void(long)>& before) {
    lists.clear();
    lists.resize(static_cast<std::size_t>(planes));
    std::vector<std::unique_ptr<TImage>> images;
    for (long k = 0; k < std::min(chunk, planes); ++k) images.push_back(std::make_unique<TImage>(width, height));
    for (long first = 0; first < planes; first += chunk) {
      const long inChunk = std::min(chunk, planes - first);
      for (long q = first; q < first + inChunk; ++q) before(q);
      if (!poll(double(step) * 100.0 / total, nullptr)) return false;
      auto one = [&](long k) {
        TImage& image = *images[std::size_t(k)];
        fill(first + k, image.mData->mData);
        image.mData->ResetStatistics();
        lists[std::size_t(first + k)] = Search(image, c);
      };
      if (s.threads == 1) {
        for (long k = 0; k < inChunk; ++k) one(k);
      } else {
        numeric::ForEachBlock(inChunk, 1, [&](long k, long, long) { one(k); });
      }
      step += inChunk;
    }
    return true;
  };

  // XY sections.
  {
    const PeakCriteraRecord c = Criteria(s.minValue, s.maxValue, s.xyBorder, dXY);
    std::vector<std::unique_ptr<TPeakList>> lists;
    const bool done = searchPlanes(
        nz, nx, ny, c,
        [&](long z, float* p) {
          for (long i = 0; i < plane; ++i) p[i] = VoxelValue(v, z * plane + i);
        },
        lists, [](long) {});
    if (!done) return nullptr;
    log("Finding peaks in the XY planes...\n");
    for (long z = 0; z < nz; ++z) {
      char line[96];
      std::snprintf(line, sizeof line, "Processing plane number %ld of %ld...\n", z + 1, nz);
      log(line);
      const TPeakList* list = lists[std::size_t(z)].get();
      if (!list) continue;
      for (long k = 0; k < list->Count(); ++k) {
        const TPeak* p = list->GetPeak(k);
        const long x = numeric::near(p->x), y = numeric::near(p->y);
        if (x < 0 || x >= nx || y < 0 || y >= ny) continue;
        if (s.restrictXY && !(x >= s.left && x < s.right && y >= s.top && y < s.bottom)) continue;
        at(x, y, z) = 1;
      }
    }
  }
  // XZ planes, then YZ planes: an image of columns × nz rows each.
  for (int orientation = 0; orientation < 2; ++orientation) {
    const bool xz = orientation == 0;
    const long columns = xz ? nx : ny, planes = xz ? ny : nx;
    const PeakCriteraRecord c = Criteria(s.minValue, s.maxValue, 0, xz ? dXZ : dYZ);
    log(xz ? "Finding peaks in the XZ planes...\n" : "Finding peaks in the YZ planes...\n");
    std::vector<std::unique_ptr<TPeakList>> lists;
    const bool done = searchPlanes(
        planes, columns, nz, c,
        [&](long q, float* p) {
          for (long z = 0; z < nz; ++z)
            for (long k = 0; k < columns; ++k)
              p[k + columns * z] = xz ? VoxelValue(v, k + nx * (q + ny * z)) : VoxelValue(v, q + nx * (k + ny * z));
        },
        lists,
        [&](long q) {
          char line[96];
          std::snprintf(line, sizeof line, "Processing plane number %ld of %ld...\n", q + 1, planes);
          log(line);
        });
    if (!done) return nullptr;
    if (!xz && !poll(0, "Processing Peaks...")) return nullptr;
    for (long q = 0; q < planes; ++q) {
      const TPeakList* list = lists[std::size_t(q)].get();
      if (!list) continue;
      for (long k = 0; k < list->Count(); ++k) {
        const TPeak* p = list->GetPeak(k);
        const long a = numeric::near(p->x), z = numeric::near(p->y);
        if (a < 0 || a >= columns || z < 0 || z >= nz) continue;
        if (xz) at(a, q, z) += 1;
        else at(q, a, z) += 1;
      }
    }
  }

  // Candidates: every voxel found in all three orientations.
  if (!poll(20, "Processing Peaks: Setting...")) return nullptr;
  log("Creating peak list from the values of the peakImage3D...\n");
  PeakList3D candidates;
  for (long z = 0; z < nz; ++z)
    for (long y = 0; y < ny; ++y)
      for (long x = 0; x < nx; ++x)
        if (at(x, y, z) == 3) candidates.AddEntry(new TPeak3D{float(x), float(y), float(z), VoxelValue(v, x + nx * (y + ny * z))});
  if (!poll(30, "Processing Peaks: Sorting...")) return nullptr;
  log("Sorting the peaks...\n");
  SortPeaks(&candidates);

  // Close-peak removal, strongest first.
  if (!poll(70, "Processing Peaks: Removing Close Peaks...")) return nullptr;
  log("Removing close peaks....\n");
  const long rx = numeric::near(rxf), ry = numeric::near(ryf), rz = numeric::near(rzf);
  const std::vector<TPeak3D*> sorted = PeakEntries(candidates);
  long visited = 0;
  for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) {
    if (visited++ % 64 == 0 && !poll(70, nullptr)) return nullptr;
    const long x = long((*it)->x), y = long((*it)->y), z = long((*it)->z);
    if (at(x, y, z) != 3) continue;
    for (long dz = -rz; dz <= rz; ++dz) {
      if (z + dz < 0 || z + dz > nz - 1) continue;
      const float ez = float(dz) * s.sz;
      if (ez * ez > r2) continue;
      for (long dy = -ry; dy <= ry; ++dy) {
        if (y + dy < 0 || y + dy > ny - 1) continue;
        const float ey = float(dy) * s.sy;
        const float eyz = ey * ey + ez * ez;
        if (eyz > r2) continue;
        for (long dx = -rx; dx <= rx; ++dx) {
          if (x + dx < 0 || x + dx > nx - 1) continue;
          const float ex = float(dx) * s.sx;
          if (ex * ex + eyz > r2) continue;
          if (dx == 0 && dy == 0 && dz == 0) continue;
          at(x + dx, y + dy, z + dz) = 0;
        }
      }
    }
  }

  if (!poll(0, "Setting Final Peaks...")) return nullptr;
  log("Setting final peaks....\n");
  const bool withPhase = s.phase != nullptr && s.phase->mData->mCount == v.mCount;
  auto result = std::make_unique<PeakList3D>();
  for (long z = 0; z < nz; ++z) {
    for (long y = 0; y < ny; ++y)
      for (long x = 0; x < nx; ++x) {
        if (at(x, y, z) != 3) continue;
        const long i = x + nx * (y + ny * z);
        auto* p = new TPeak3D{float(x), float(y), float(z), VoxelValue(v, i)};
        p->phase = withPhase ? VoxelValue(*s.phase->mData, i) : 0.0f;
        result->AddEntry(p);
        char line[96];
        std::snprintf(line, sizeof line, "Found peak at %ld , %ld, %ld \n", x, y, z);
        log(line);
      }
    if (s.poll && !s.poll(double(z + 1) * 100.0 / double(nz), nullptr)) return nullptr;
  }
  log("Finished finding peaks\n");
  return result;
}

std::unique_ptr<PeakList3D> ExperimentalFindMaxima(TImage3D* volume, float minValue, float maxValue, float radius) {
  if (volume == nullptr) return nullptr;
  TPlaneMaximaSettings s;
  s.minValue = minValue;
  s.maxValue = maxValue;
  s.radius = radius;
  s.sx = volume->mXScale;
  s.sy = volume->mYScale;
  s.sz = volume->mZScale;
  s.xyBorder = 1;
  s.log = [](const std::string& line) { Report(line); };
  s.poll = [](double, const char*) {
    ProcessEvents();
    return true;
  };
  volume->DeletePeaks();
  std::string error;
  auto list = PlaneMaximaSearch(*volume, s, &error);
  if (!list && !error.empty()) PutMessage(error);
  return list;
}

std::unique_ptr<PeakList3D> FindMaxima(TImage3D* volume, float minValue, float maxValue, float radius) {
  if (volume == nullptr) return nullptr;
  const float sx = volume->mXScale, sy = volume->mYScale, sz = volume->mZScale;
  if (!Usable(sx) || !Usable(sy) || !Usable(sz) || !std::isfinite(radius)) return nullptr;
  const float rxs = radius / sx, rzs = radius / sz;
  if (std::fabs(rxs) > 32767.0f || std::fabs(rzs) > 32767.0f || std::fabs(radius / sy) > 32767.0f) return nullptr;
  volume->DeletePeaks();
  const long nx = volume->mWidth, ny = volume->mHeight, nz = volume->mDepth;
  const TArray3D& v = *volume->mData;
  const long plane = nx * ny;
  auto value = [&](long x, long y, long z) { return VoxelValue(v, x + nx * (y + ny * z)); };

  // XY peaks into a mask.
  std::vector<unsigned char> mask(static_cast<std::size_t>(plane), 0);
  {
    const PeakCriteraRecord c = Criteria(minValue, maxValue, 1, radius > 0 ? long(rxs) : 0);
    TImage section(nx, ny);
    for (long z = 0; z < nz; ++z) {
      float* p = section.mData->mData;
      for (long i = 0; i < plane; ++i) p[i] = VoxelValue(v, z * plane + i);
      section.mData->ResetStatistics();
      auto list = Search(section, c);
      if (!list) continue;
      for (long k = 0; k < list->Count(); ++k) {
        const long x = numeric::near(list->GetPeak(k)->x), y = numeric::near(list->GetPeak(k)->y);
        if (x >= 0 && x < nx && y >= 0 && y < ny) mask[std::size_t(x + nx * y)] = 1;
      }
    }
  }
  // 1-D peaks along z below every masked pixel.
  std::vector<float> peaks(static_cast<std::size_t>(plane * nz), 0.0f);
  {
    const PeakCriteraRecord c = Criteria(minValue, maxValue, 1, radius > 0 ? long(rzs) : 0);
    TImage line(nz, 1);
    for (long y = 0; y < ny; ++y)
      for (long x = 0; x < nx; ++x) {
        if (!mask[std::size_t(x + nx * y)]) continue;
        for (long z = 0; z < nz; ++z) line.mData->mData[z] = value(x, y, z);
        line.mData->ResetStatistics();
        auto list = Search(line, c);
        if (!list) continue;
        for (long k = 0; k < list->Count(); ++k) {
          const long z = long(list->GetPeak(k)->x);
          if (z >= 0 && z < nz) peaks[std::size_t(x + nx * (y + ny * z))] = value(x, y, z);
        }
      }
  }
  auto pv = [&](long x, long y, long z) -> float& { return peaks[std::size_t(x + nx * (y + ny * z))]; };
  if (radius > 0) {
    const long rx = numeric::near(rxs), ry = numeric::near(radius / sy), rz = numeric::near(rzs);
    KeepNeighbourhoodMaxima(peaks, nx, ny, nz, rx, ry, rz, sx, sy, sz, radius * radius);
  }
  auto result = std::make_unique<PeakList3D>();
  for (long z = 0; z < nz; ++z)
    for (long y = 0; y < ny; ++y)
      for (long x = 0; x < nx; ++x)
        if (pv(x, y, z) > 0) result->AddEntry(new TPeak3D{float(x), float(y), float(z), pv(x, y, z)});
  return result;
}

void SortPeaks(PeakList3D* list) {
  if (list == nullptr) return;
  const std::vector<TPeak3D*> entries = PeakEntries(*list);
  const long n = static_cast<long>(entries.size());
  if (n < 2) return;
  // a[0] is the newest entry.
  std::vector<TPeak3D> a;
  a.reserve(entries.size());
  for (long i = n - 1; i >= 0; --i) a.push_back(*entries[std::size_t(i)]);
  for (long g = n / 2; g > 0; g /= 2)
    for (long i = 0; i < n - g; ++i)
      for (long j = i; j >= 0 && a[std::size_t(j)].value < a[std::size_t(j + g)].value; j -= g)
        std::swap(a[std::size_t(j)], a[std::size_t(j + g)]);
  for (long i = 0; i < n; ++i) {
    TPeak3D* target = entries[std::size_t(n - 1 - i)];
    const bool flag = target->flag;
    const std::int32_t extra = target->extra;
    *target = a[std::size_t(i)];
    target->flag = flag;
    target->extra = extra;
  }
}
