#include "propagation/ThreeDMaxima.h"

#include "numeric/ShellSort.h"

#include "app/UserMessages.h"
#include "image/TImage.h"
#include "image/TImage3D.h"
#include "propagation/NeighbourhoodMaxima.h"
#include "propagation/VolumeAccess.h"
#include "numeric/Rounding.h"
#include "numeric/TArray.h"
#include "numeric/FloatBlock.h"
#include "numeric/KeptWorkspaces.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/TArray3D.h"
#include "peaks/PeakCriteraRecord.h"
#include "peaks/PlateauPeakSearch.h"
#include "peaks/TPeakList.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <cstdio>
#include <limits>
#include <mutex>
#include <new>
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

bool Usable(float s) { return s > 0 && std::isfinite(s); }

}  // namespace

void VolumeSamplingsInAngstrom(const TImage3D& volume, float& sx, float& sy, float& sz) {
  const float k = volume.mCalibrationUnit == CalibrationUnit::kNanometre ? 10.0f : 1.0f;
  sx = volume.mXScale * k;
  sy = volume.mYScale * k;
  sz = volume.mZScale * k;
}

namespace {

enum Orientation { kXY, kXZ, kYZ };
// YZ planes are gathered in groups of this many, which read the volume a cache line at a time.
constexpr long kYZGroup = 16;

// What the stages of one plane search share: the settings, the volume, its sizes, the least
// distances of the plane searches and R in voxels.
struct TPlaneSearch {
  const TPlaneMaximaSettings& s;
  const TArray3D& v;
  std::string* error;
  long nx = 0, ny = 0, nz = 0, plane = 0;
  long dXY = 0, dXZ = 0, dYZ = 0;
  float rxf = 0, ryf = 0, rzf = 0;
  long workers = 1;

  bool Poll(double p, const char* message) const { return !s.poll || s.poll(p, message); }
  void Log(const std::string& line) const {
    if (s.log) s.log(line);
  }
  std::unique_ptr<PeakList3D> Fail(const char* why) const {
    if (error) *error = why;
    return nullptr;
  }
};

// The sizes, distances and radii of the search; the refusal's message, or null.
const char* PlanPlaneSearch(TPlaneSearch& p, const TImage3D& volume) {
  const TPlaneMaximaSettings& s = p.s;
  p.nx = volume.mWidth, p.ny = volume.mHeight, p.nz = volume.mDepth;
  if (p.nx < 1 || p.ny < 1 || p.nz < 1) return "The volume has no voxels.";
  if (!Usable(s.sx) || !Usable(s.sy) || !Usable(s.sz)) return "The samplings must be larger than 0.";
  if (!(s.radius >= 0) || !std::isfinite(s.radius)) return "The radius must be 0 or more.";
  p.dXY = PixelDistance(s.radius, s.sx, s.sy), p.dXZ = PixelDistance(s.radius, s.sx, s.sz),
  p.dYZ = PixelDistance(s.radius, s.sy, s.sz);
  p.rxf = s.radius / s.sx, p.ryf = s.radius / s.sy, p.rzf = s.radius / s.sz;
  if (p.dXY < 0 || p.dXZ < 0 || p.dYZ < 0 || p.rxf > 32767.0f || p.ryf > 32767.0f || p.rzf > 32767.0f)
    return "The radius is too large for the samplings.";
  p.plane = p.nx * p.ny;
  p.workers = s.threads > 0 ? long(s.threads) : numeric::UsableCores();
  return nullptr;
}

// The scratch of the plane searches, in one block made once for the search and kept for the
// next search of this size (new thresholds, a new radius): new memory costs a fault per page,
// and faults taken on all cores at once contend in the kernel. Each worker has an image of each
// orientation: those of XY and XZ planes on the block (one for both when the planes have the same
// size), and that of YZ planes a view of the plane searched in one of the block's slots, which a
// YZ group takes to gather its planes into. Pixels are written before they are read (not cleared).
struct TPlaneScratch {
  // Worker w's image of orientation o at 3·w + o, made when the worker first needs it.
  std::vector<std::unique_ptr<TImage>> images;
  // Worker w's pixels of XY or XZ planes begin at imageBlock + w·perWorker + offset[o].
  long imageBlock = 0, perWorker = 0, offset[3] = {};
  // The group's planes begin on cache lines, a cache line more than a plane apart, so that the
  // rows written together do not compete for one cache set.
  long yzStride = 0;
  // The gathering slots first, then the workers' images.
  std::optional<numeric::TKeptWorkspace> block;
  // The slots of the gathering block that no YZ group holds: one for each group running at once.
  std::mutex slotsLock;
  std::vector<long> freeSlots;
};

// Plane `first` of the orientation into image, or the group first … last − 1 of YZ planes into
// planesOut (plane k at k·stride; image unused) from the volume: an XY plane is a section of the
// volume and an XZ plane a row of each section.
void GatherPlanes(const TPlaneSearch& p, Orientation o, long first, long last, float* image, float* planesOut,
                  long planeStride) {
  const TArray3D& v = p.v;
  const long nx = p.nx, ny = p.ny, nz = p.nz;
  const long stride = v.mIsComplex ? 2 : 1;
  // The voxels from + k·stride, k = 0 … n − 1, to out.
  const auto copyRun = [&](const float* from, long n, float* out) {
    if (stride == 1)
      std::copy_n(from, n, out);
    else
      for (long k = 0; k < n; ++k) out[k] = from[2 * k];
  };
  if (o == kXY) {
    copyRun(v.mData + stride * first * p.plane, p.plane, image);
    return;
  }
  if (o == kXZ) {
    for (long z = 0; z < nz; ++z) copyRun(v.mData + stride * nx * (first + ny * z), nx, image + nx * z);
    return;
  }
  // Each volume row gives its run of x to the planes: a cache line's worth. A full group of real
  // voxels goes through a tile of 16 rows, so that each plane is written a whole cache line at a
  // time.
  const long n = last - first;
  for (long z = 0; z < nz; ++z) {
    long y = 0;
    if (n == kYZGroup && stride == 1)
      for (; y + kYZGroup <= ny; y += kYZGroup) {
        alignas(64) float tile[kYZGroup][kYZGroup];
        // The rows two tiles on (the next section's first rows at the end of one) are asked for
        // ahead: rows a kilobyte apart are not seen by the hardware's own prefetch.
        for (long r = 0; r < kYZGroup; ++r)
          __builtin_prefetch(v.mData + std::min(v.mCount - 1, first + nx * (y + 2 * kYZGroup + r + ny * z)));
        for (long r = 0; r < kYZGroup; ++r) {
          const float* row = v.mData + first + nx * (y + r + ny * z);
          for (long x = 0; x < kYZGroup; ++x) tile[x][r] = row[x];
        }
        for (long x = 0; x < kYZGroup; ++x) std::copy_n(tile[x], kYZGroup, planesOut + x * planeStride + y + ny * z);
      }
    for (; y < ny; ++y) {
      const float* row = v.mData + stride * (first + nx * (y + ny * z));
      for (long x = 0; x < n; ++x) planesOut[x * planeStride + y + ny * z] = row[stride * x];
    }
  }
}

// The voxel indices of the 2-D peaks of plane q of the orientation (its pixels in the image),
// ascending; an XY peak outside the restricted area is left out, and one voxel is listed once.
void PlanePeakVoxels(const TPlaneSearch& p, Orientation o, long q, const TImage& image, const PeakCriteraRecord& c,
                     std::vector<long>& mine) {
  const long width = image.mData->mWidth, height = image.mData->mHeight;
  const std::unique_ptr<TPeakList> list = FindPeaks(image, c);
  if (!list) return;
  const TPlaneMaximaSettings& s = p.s;
  mine.reserve(static_cast<std::size_t>(list->Count()));
  for (long k = 0; k < list->Count(); ++k) {
    const TPeak* peak = list->GetPeak(k);
    const long a = numeric::near(peak->x), b = numeric::near(peak->y);
    if (a < 0 || a >= width || b < 0 || b >= height) continue;
    if (o == kXY) {
      if (s.restrictXY && !(a >= s.left && a < s.right && b >= s.top && b < s.bottom)) continue;
      mine.push_back(a + p.nx * b + p.plane * q);
    } else {
      mine.push_back(o == kXZ ? a + p.nx * (q + p.ny * b) : q + p.nx * (a + p.ny * b));
    }
  }
  std::sort(mine.begin(), mine.end());
  if (o == kXY) mine.erase(std::unique(mine.begin(), mine.end()), mine.end());
}

// One piece of the plane searches: the planes first … last − 1 of an orientation (one plane, or a
// group of YZ planes).
struct TPlaneItem {
  Orientation o;
  long first, last;
};

// The peaks of every plane of the three orientations, each plane searched alone, into lists (one
// per plane). The pieces are logged in the order XY, XZ, YZ and run a chunk at a time, so that
// the progress and the stop are seen between chunks; a chunk may hold planes of two or three
// orientations, its YZ groups (the largest pieces) handed out first so that the single planes
// fill in behind them. Inside a chunk the threads take pieces in turn, each with its own plane
// images. False when stopped or failed (the error then set).
bool SearchAllPlanes(const TPlaneSearch& p, TPlaneScratch& scratch, std::vector<std::vector<long>> (&hits)[3]) {
  const TPlaneMaximaSettings& s = p.s;
  const long planes[3] = {p.nz, p.ny, p.nx};
  const long widths[3] = {p.nx, p.nx, p.ny}, heights[3] = {p.ny, p.nz, p.nz};
  const PeakCriteraRecord criteria[3] = {Criteria(s.minValue, s.maxValue, s.xyBorder, p.dXY),
                                         Criteria(s.minValue, s.maxValue, 0, p.dXZ),
                                         Criteria(s.minValue, s.maxValue, 0, p.dYZ)};
  static const char* const kHeadings[3] = {"Finding peaks in the XY planes...\n", "Finding peaks in the XZ planes...\n",
                                           "Finding peaks in the YZ planes...\n"};
  std::vector<TPlaneItem> items;
  for (const Orientation o : {kXY, kXZ, kYZ}) {
    hits[o].assign(static_cast<std::size_t>(planes[o]), {});
    const long group = o == kYZ ? kYZGroup : 1;
    for (long q = 0; q < planes[o]; q += group) items.push_back({o, q, std::min(planes[o], q + group)});
  }
  const long planeStride = scratch.yzStride;
  // The search of one piece by the worker.
  const auto search = [&](const TPlaneItem& item, long worker) {
    const Orientation o = item.o;
    std::unique_ptr<TImage>& own = scratch.images[std::size_t(3 * worker + o)];
    if (!own) {
      own = std::make_unique<TImage>(1, 1, TImage::TUnfilledPixels{});
      if (o != kYZ) {
        float* const on = scratch.block->get() + scratch.imageBlock + worker * scratch.perWorker + scratch.offset[o];
        own->mData = std::make_unique<TArray>(TArray::Borrowing(on, widths[o], heights[o], false));
      }
    }
    long slot = -1;
    if (o == kYZ) {
      const std::lock_guard<std::mutex> hold(scratch.slotsLock);
      slot = scratch.freeSlots.back();
      scratch.freeSlots.pop_back();
    }
    struct TGiveBack {
      TPlaneScratch& scratch;
      long slot;
      ~TGiveBack() {
        if (slot < 0) return;
        const std::lock_guard<std::mutex> hold(scratch.slotsLock);
        scratch.freeSlots.push_back(slot);
      }
    } giveBack{scratch, slot};
    float* const planesOut = slot < 0 ? nullptr : scratch.block->get() + slot * kYZGroup * planeStride;
    GatherPlanes(p, o, item.first, item.last, planesOut ? nullptr : own->mData->mData, planesOut, planeStride);
    for (long q = item.first; q < item.last; ++q) {
      // A YZ plane is searched where it was gathered.
      if (planesOut)
        own->mData = std::make_unique<TArray>(
            TArray::Borrowing(planesOut + (q - item.first) * planeStride, widths[o], heights[o], false));
      own->mData->ResetStatistics();
      PlanePeakVoxels(p, o, q, *own, criteria[o], hits[o][std::size_t(q)]);
    }
  };
  // A chunk holds 32 planes a worker, or as many as 96 planes of 256² a worker when the planes
  // are smaller (all three orientations of a 256³ volume in one chunk).
  const long meanPlane = std::max(1L, (p.nx * p.ny + p.nx * p.nz + p.ny * p.nz) / 3);
  const long chunkPlanes = p.workers * std::max(32L, 96 * 65536 / meanPlane);
  const double total = double(p.nx + p.ny + p.nz);
  long step = 0;
  std::vector<std::size_t> order;
  for (std::size_t begin = 0; begin < items.size();) {
    std::size_t end = begin;
    long inChunk = 0;
    while (end < items.size() && (end == begin || inChunk + items[end].last - items[end].first <= chunkPlanes))
      inChunk += items[end].last - items[end].first, ++end;
    for (std::size_t k = begin; k < end; ++k) {
      const TPlaneItem& item = items[k];
      if (item.first == 0) p.Log(kHeadings[item.o]);
      for (long q = item.first; q < item.last; ++q) {
        char line[96];
        std::snprintf(line, sizeof line, "Processing plane number %ld of %ld...\n", q + 1, planes[item.o]);
        p.Log(line);
      }
    }
    if (!p.Poll(double(step) * 100.0 / total, nullptr)) return false;
    order.clear();
    for (const Orientation o : {kYZ, kXZ, kXY})
      for (std::size_t k = begin; k < end; ++k)
        if (items[k].o == o) order.push_back(k);
    const TRunOutcome outcome = CatchFailure([&] {
      return numeric::RunBlocksOnThreads(long(order.size()), numeric::ThreadLimit(p.workers),
                                         [&](long k, long thread) { search(items[order[std::size_t(k)]], thread); });
    });
    if (!outcome.Done()) {
      p.Fail(outcome.message == "Out of Memory" ? "Failed to allocate 3D Peak array" : outcome.message.c_str());
      return false;
    }
    step += inChunk;
    begin = end;
  }
  return true;
}

}  // namespace

std::vector<long> VoxelsFoundThrice(const std::vector<std::vector<long>> (&hits)[3], long nz, long plane) {
  std::vector<const std::vector<long>*> lists;
  for (const auto& orientation : hits)
    for (const std::vector<long>& list : orientation)
      if (!list.empty()) lists.push_back(&list);
  // Section by section, in fixed slabs of z on all cores: every find of a voxel is counted in a
  // map of the section, and the voxels counted three times are kept, each once, in scan order.
  // A slab finds where it begins in each list, and moves through the list from there.
  constexpr long kSlab = 4;
  struct TSectionCounts {
    std::vector<unsigned char> count;
    // Each list's stretch of the section: from … to − 1.
    std::vector<std::size_t> from, to;
  };
  std::vector<std::vector<long>> slabs(static_cast<std::size_t>(numeric::BlockCount(nz, kSlab)));
  numeric::ForEachItem<TSectionCounts>(long(slabs.size()), {}, [&](TSectionCounts& w, long slab) {
    if (w.count.empty()) w.count.assign(static_cast<std::size_t>(plane), 0);
    unsigned char* const count = w.count.data();
    w.to.resize(lists.size());
    w.from.resize(lists.size());
    const long z0 = slab * kSlab;
    for (std::size_t l = 0; l < lists.size(); ++l)
      w.to[l] = std::size_t(std::lower_bound(lists[l]->begin(), lists[l]->end(), z0 * plane) - lists[l]->begin());
    std::vector<long>& out = slabs[std::size_t(slab)];
    for (long z = z0; z < std::min(nz, z0 + kSlab); ++z) {
      const long base = z * plane, next = base + plane;
      for (std::size_t l = 0; l < lists.size(); ++l) {
        const long* const list = lists[l]->data();
        const std::size_t size = lists[l]->size();
        std::size_t k = w.to[l];
        w.from[l] = k;
        for (; k < size && list[k] < next; ++k) {
          unsigned char& c = count[list[k] - base];
          c += c != 255;
        }
        w.to[l] = k;
      }
      // The second visit reads each count and clears it, so that a voxel listed again is not
      // taken twice and the map is clear for the next section.
      const std::size_t before = out.size();
      for (std::size_t l = 0; l < lists.size(); ++l) {
        const long* const list = lists[l]->data();
        for (std::size_t k = w.from[l]; k < w.to[l]; ++k) {
          unsigned char& c = count[list[k] - base];
          if (c == 3) out.push_back(list[k]);
          c = 0;
        }
      }
      std::sort(out.begin() + long(before), out.end());
    }
  });
  std::vector<long> voxels;
  for (const std::vector<long>& slab : slabs) voxels.insert(voxels.end(), slab.begin(), slab.end());
  return voxels;
}

bool ClearClosePeaks(const TClosePeakRemoval& r, const std::vector<long>& voxels, const std::vector<TPeak3D*>& sorted,
                     std::vector<char>& standing) {
  // Only candidates can be cleared, so the neighbours are looked up among them, a row of the
  // neighbourhood at a time.
  const long nx = r.nx, ny = r.ny, nz = r.nz;
  const float r2 = r.radius * r.radius;
  const long rx = numeric::near(r.radius / r.sx), ry = numeric::near(r.radius / r.sy),
             rz = numeric::near(r.radius / r.sz);
  standing.assign(voxels.size(), 1);
  // Where each section's candidates begin, so that a look-up searches one section.
  std::vector<long> sectionStart(static_cast<std::size_t>(nz + 1));
  for (long z = 0, k = 0; z <= nz; ++z) {
    while (k < long(voxels.size()) && voxels[std::size_t(k)] < z * nx * ny) ++k;
    sectionStart[std::size_t(z)] = k;
  }
  // The position of the first candidate at or after the voxel of section z.
  const auto ordinal = [&](long z, long voxel) {
    const auto first = voxels.begin() + sectionStart[std::size_t(z)],
               last = voxels.begin() + sectionStart[std::size_t(z + 1)];
    return long(std::lower_bound(first, last, voxel) - voxels.begin());
  };
  long visited = 0;
  for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) {
    if (visited++ % 64 == 0 && r.poll && !r.poll()) return false;
    const long x = long((*it)->x), y = long((*it)->y), z = long((*it)->z);
    if (!standing[std::size_t(ordinal(z, x + nx * (y + ny * z)))]) continue;
    // A section's candidates in the rows y − ry … y + ry lie together in scan order: one stretch
    // a section, its rows and columns read off the voxel numbers.
    for (long dz = -rz; dz <= rz; ++dz) {
      if (z + dz < 0 || z + dz > nz - 1) continue;
      const float ez = float(dz) * r.sz;
      if (ez * ez > r2) continue;
      const long section = nx * ny * (z + dz);
      const long to = ordinal(z + dz, section + nx * (std::min(ny - 1, y + ry) + 1));
      for (long k = ordinal(z + dz, section + nx * std::max(0L, y - ry)); k < to; ++k) {
        const long inSection = voxels[std::size_t(k)] - section;
        const long dy = inSection / nx - y, dx = inSection % nx - x;
        if (dx < -rx || dx > rx) continue;
        const float ey = float(dy) * r.sy;
        const float eyz = ey * ey + ez * ez;
        if (eyz > r2) continue;
        const float ex = float(dx) * r.sx;
        if (ex * ex + eyz > r2) continue;
        if (dx == 0 && dy == 0 && dz == 0) continue;
        standing[std::size_t(k)] = 0;
      }
    }
  }
  return true;
}

namespace {

// The standing candidates, section by section in scan order, with their values and (from a
// phase volume of the same size) phases; null when stopped.
std::unique_ptr<PeakList3D> FinalPeaks(const TPlaneSearch& p, const std::vector<long>& voxels,
                                       const std::vector<char>& standing) {
  const TPlaneMaximaSettings& s = p.s;
  const bool withPhase = s.phase != nullptr && s.phase->mData->mCount == p.v.mCount;
  auto result = std::make_unique<PeakList3D>();
  std::size_t k = 0;
  for (long z = 0; z < p.nz; ++z) {
    for (; k < voxels.size() && voxels[k] < (z + 1) * p.plane; ++k) {
      if (!standing[k]) continue;
      const long i = voxels[k], x = i % p.nx, y = (i / p.nx) % p.ny;
      auto* peak = new TPeak3D{float(x), float(y), float(z), VoxelValue(p.v, i)};
      peak->phase = withPhase ? VoxelValue(*s.phase->mData, i) : 0.0f;
      result->AddEntry(peak);
      if (s.log) {
        char line[96];
        std::snprintf(line, sizeof line, "Found peak at %ld , %ld, %ld \n", x, y, z);
        p.Log(line);
      }
    }
    if (s.poll && !s.poll(double(z + 1) * 100.0 / double(p.nz), nullptr)) return nullptr;
  }
  return result;
}

// The plane search itself (PlaneMaximaSearch, on the threads it was given): the 2-D peaks of
// every XY, XZ and YZ plane, the voxels found in all three, and of those, strongest first, the
// ones no stronger one clears.
std::unique_ptr<PeakList3D> SearchPlanes(const TImage3D& volume, const TPlaneMaximaSettings& s, std::string* error) {
  TPlaneSearch p{s, *volume.mData, error};
  if (const char* refusal = PlanPlaneSearch(p, volume)) return p.Fail(refusal);
  if (!p.Poll(0, "Finding peaks...")) return nullptr;

  // Every plane of the three orientations leaves the voxel indices of its 2-D peaks, ascending,
  // in its own list. A voxel is a candidate when it was found in the XY plane (once however
  // often) and in the XZ and YZ planes: three finds in all.
  std::vector<std::vector<long>> hits[3];
  TPlaneScratch scratch;
  scratch.images.resize(static_cast<std::size_t>(3 * p.workers));
  scratch.yzStride = (p.ny * p.nz + 15) / 16 * 16 + 16;
  const long slots = std::min(p.workers, (p.nx + kYZGroup - 1) / kYZGroup);
  scratch.imageBlock = slots * kYZGroup * scratch.yzStride;
  // XZ planes of the XY planes' size share their pixels (a worker searches one plane at a time);
  // YZ planes are searched in their gathering slot.
  scratch.offset[kXZ] = p.nz == p.ny ? 0 : p.nx * p.ny;
  scratch.perWorker = scratch.offset[kXZ] + p.nx * p.nz;
  try {
    scratch.block.emplace("3-D maxima planes", scratch.imageBlock + p.workers * scratch.perWorker);
  } catch (const TOutOfMemory&) {
    return p.Fail("Failed to allocate 3D Peak array");
  }
  for (long slot = slots - 1; slot >= 0; --slot) scratch.freeSlots.push_back(slot);
  if (!SearchAllPlanes(p, scratch, hits)) return nullptr;
  if (!p.Poll(0, "Processing Peaks...")) return nullptr;

  if (!p.Poll(20, "Processing Peaks: Setting...")) return nullptr;
  p.Log("Creating peak list from the values of the peakImage3D...\n");
  // The count maps are a section's bytes on each thread.
  std::vector<long> candidateVoxels;
  try {
    candidateVoxels = VoxelsFoundThrice(hits, p.nz, p.plane);
  } catch (const std::bad_alloc&) {
    return p.Fail("Failed to allocate 3D Peak array");
  }
  for (auto& lists : hits) lists = {};
  PeakList3D candidates;
  for (const long i : candidateVoxels)
    candidates.AddEntry(new TPeak3D{float(i % p.nx), float((i / p.nx) % p.ny), float(i / p.plane), VoxelValue(p.v, i)});
  if (!p.Poll(30, "Processing Peaks: Sorting...")) return nullptr;
  p.Log("Sorting the peaks...\n");
  SortPeaks(&candidates);

  // Close-peak removal, strongest first: a candidate still standing clears every other within
  // R (inclusive).
  if (!p.Poll(70, "Processing Peaks: Removing Close Peaks...")) return nullptr;
  p.Log("Removing close peaks....\n");
  const TClosePeakRemoval removal{p.nx, p.ny, p.nz, s.sx, s.sy, s.sz, s.radius, [&] { return p.Poll(70, nullptr); }};
  std::vector<char> standing;
  if (!ClearClosePeaks(removal, candidateVoxels, PeakEntries(candidates), standing)) return nullptr;

  if (!p.Poll(0, "Setting Final Peaks...")) return nullptr;
  p.Log("Setting final peaks....\n");
  auto result = FinalPeaks(p, candidateVoxels, standing);
  if (result) p.Log("Finished finding peaks\n");
  return result;
}

}  // namespace

std::unique_ptr<PeakList3D> PlaneMaximaSearch(const TImage3D& volume, const TPlaneMaximaSettings& s, std::string* error) {
  if (error) error->clear();
  if (s.threads != 1) return SearchPlanes(volume, s, error);
  // One thread means the plane searches' own shared-out steps too.
  std::unique_ptr<PeakList3D> result;
  numeric::RunOnOneThread([&] { result = SearchPlanes(volume, s, error); });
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
      auto list = FindPeaks(section, c);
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
        auto list = FindPeaks(line, c);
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
  numeric::ShellSort(a.data(), n, [](const TPeak3D& x, const TPeak3D& y) { return x.value < y.value; });
  for (long i = 0; i < n; ++i) {
    TPeak3D* target = entries[std::size_t(n - 1 - i)];
    const bool flag = target->flag;
    const std::int32_t extra = target->extra;
    *target = a[std::size_t(i)];
    target->flag = flag;
    target->extra = extra;
  }
}
