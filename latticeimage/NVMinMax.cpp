#include "latticeimage/NVMinMax.h"

#include "app/UserMessages.h"
#include "latticeimage/NVBlob.h"
#include "latticeimage/NVSession.h"
#include "latticeimage/NuvarReport.h"
#include "latticeimage/WindowSpiral.h"
#include "numeric/ParallelBlocks.h"

#include <algorithm>
#include <string>

void NVMinMax::Clear() {
  const NVImage& image = mSession->WorkImage();
  mWidth = image.GetSizeX();
  mHeight = image.GetSizeY();
  mMap.assign(static_cast<std::size_t>(mWidth) * static_cast<std::size_t>(mHeight), 0);
}

std::uint8_t& NVMinMax::MinMaxXY(int x, int y) {
  if (x < 0 || y < 0 || x >= mWidth || y >= mHeight) {
    mOutside = 0;
    return mOutside;
  }
  return mMap[static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * mWidth];
}

// A maximum is a pixel at least as bright as every pixel of the 2r-pixel windows x − r … x + r − 1
// on its row and on its column; a minimum one at most as bright as those of either window (when
// it is not a maximum). Then every maximum gathers the maxima among the first clusterPoints
// spiral points around it; the brightest represents them (of equal ones the latest in row-major
// order on its row or below: a noise maximum beside a column must not stand for it), and stays a
// peak candidate when brighter than minPeakLevel. Rows and columns are
// independent and run on all cores; the merging runs in scan order.
// Maxima at or below minPeakLevel are dropped before the merging (see below).
void NVMinMax::Exec() {
  NuvarReport("MinMax:\n");
  NuvarReport("clearing\n");
  Clear();
  const NVImage& image = mSession->WorkImage();
  const NVParam& param = mSession->Param();
  const int r = std::max(1, param.extremumRadius);
  const int a = r > 12 ? r : 13;
  const int w = mWidth, h = mHeight;
  const std::uint8_t* p = image.GetPointer();
  std::uint8_t* map = mMap.data();
  NuvarReport("x\n");
  if (h - a > a && w - a > a) {
    numeric::ForEachBlock(h - 2 * a, 16, [&](long, long first, long last) {
      for (long y = a + first; y < a + last; ++y) {
        const std::uint8_t* row = p + y * w;
        for (int x = a; x < w - a; ++x) {
          const std::uint8_t v = row[x];
          bool isMax = true, isMin = true;
          for (int t = x - r; t < x + r; ++t) {
            isMax = isMax && v >= row[t];
            isMin = isMin && v <= row[t];
          }
          map[x + y * w] = isMax ? 1 : (isMin ? 2 : 0);
        }
      }
    });
    NuvarReport("y\n");
    numeric::ForEachBlock(w - 2 * a, 16, [&](long, long first, long last) {
      for (long x = a + first; x < a + last; ++x)
        for (int y = a; y < h - a; ++y) {
          const std::uint8_t v = p[x + y * w];
          bool isMax = true, isMin = true;
          for (int t = y - r; t < y + r; ++t) {
            const std::uint8_t u = p[x + static_cast<long>(t) * w];
            isMax = isMax && v >= u;
            isMin = isMin && v <= u;
          }
          if (isMax) continue;
          std::uint8_t& m = map[x + y * w];
          if (m == 1) m = 0;
          if (isMin) m = 2;
        }
    });
  } else {
    NuvarReport("y\n");
  }
  NuvarReport("now clustering...\n");
  // Maxima no brighter than minPeakLevel can never be peaks; as centres of their own they would
  // swallow true peaks nearby (the flat background of a dark image is all maxima), so they go
  // first.
  for (long k = 0; k < static_cast<long>(w) * h; ++k)
    if (map[k] == 1 && p[k] <= param.minPeakLevel) map[k] = 0;
  const NVSpiral& spiral = mSession->Spiral();
  const int points = std::min(param.clusterPoints, spiral.Count());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (map[x + y * w] != 1) continue;
      map[x + y * w] = 3;
      int rx = x, ry = y;
      for (int t = 0; t < points; ++t) {
        const int qx = x + spiral.GetX(t) - kWindowSpiralCentre, qy = y + spiral.GetY(t) - kWindowSpiralCentre;
        if (qx < 0 || qy < 0 || qx >= w || qy >= h) continue;
        std::uint8_t& q = map[qx + qy * w];
        if (q != 1) continue;
        // The brightest maximum stands for the cluster; of equal ones the latest in row-major
        // order on this row or below.
        const int value = image.At(qx, qy), best = image.At(rx, ry);
        if (value > best ||
            (value == best && qy >= y && qx + static_cast<long>(qy) * w > rx + static_cast<long>(ry) * w)) {
          rx = qx;
          ry = qy;
        }
        q = 3;
      }
      map[rx + ry * w] = image.At(rx, ry) > param.minPeakLevel ? 1 : 0;
    }
  NuvarReport("\n");
  mValid = true;
  mSession->Blob().SetValid(false);
}

bool NVMinMax::Store(std::FILE* file) const {
  const NVImage& image = mSession->WorkImage();
  const int w = image.GetSizeX(), h = image.GetSizeY();
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
  if (w == mWidth && h == mHeight && !mMap.empty()) bytes = mMap;
  return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

bool NVMinMax::Load(std::FILE* file) {
  const NVImage& image = mSession->WorkImage();
  const int w = image.GetSizeX(), h = image.GetSizeY();
  const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  std::vector<std::uint8_t> bytes(count);
  if (std::fread(bytes.data(), 1, count, file) != count) {
    PutMessage("The extremum map could not be loaded: the file holds fewer than the " + std::to_string(count) +
               " bytes of " + std::to_string(w) + " x " + std::to_string(h) + " pixels");
    return false;
  }
  const auto bad = std::find_if(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b > 3; });
  if (bad != bytes.end()) {
    const long at = bad - bytes.begin();
    PutMessage("The extremum map could not be loaded: pixel (" + std::to_string(at % w) + ", " +
               std::to_string(at / w) + ") holds " + std::to_string(*bad) + ", which is no mark (0 to 3)");
    return false;
  }
  mMap = std::move(bytes);
  mWidth = w;
  mHeight = h;
  mValid = true;
  return true;
}
