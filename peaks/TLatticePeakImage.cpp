#include "peaks/TLatticePeakImage.h"

#include "peaks/TPeakArray.h"
#include "app/UserMessages.h"
#include "image/TImage.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/Rounding.h"
#include "numeric/TArray.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>

namespace {

constexpr long long kMaxLatticePeakCells = 1LL << 24;

}  // namespace

float TLatticePeak::rotationAngle() const {
  const float s = (strain[0][1] + strain[1][0]) / 2;
  return 0.5f * std::atan2(2 * s, strain[0][0] - strain[1][1]);
}

TPrincipalStrain TLatticePeak::principalStrain() const {
  const double exx = strain[0][0], eyy = strain[1][1];
  const double s = (static_cast<double>(strain[0][1]) + strain[1][0]) / 2;
  const double h = (exx + eyy) / 2, d = exx - eyy, g = std::sqrt(d * d + 4 * s * s);
  const double e1 = h + g / 2, e2 = h - g / 2;
  double theta1 = 0.5 * std::atan2(2 * s, d), theta2 = theta1 + std::numbers::pi / 2;
  // The tensor turned into the θ1 frame (Rᵀ·ε·R) says which axis carries e1.
  const double c = std::cos(theta1), sn = std::sin(theta1);
  const double first = c * (exx * c + strain[0][1] * sn) + sn * (strain[1][0] * c + eyy * sn);
  if (std::fabs(first - e1) > std::fabs(first - e2)) std::swap(theta1, theta2);
  return {static_cast<float>(e1), static_cast<float>(theta1), static_cast<float>(theta2), static_cast<float>(e2)};
}

TLatticePeakImage::TLatticePeakImage(const TPeakArray& found, const TLattice& l, long width, long height)
    : imageWidth(width), imageHeight(height), lattice(l) {
  const double det = static_cast<double>(l.u.x) * l.v.y - static_cast<double>(l.u.y) * l.v.x;
  struct Placed {
    float x, y, lx, ly;
    long n, m;
  };
  std::vector<Placed> placed;
  long nmin = 10000, nmax = -10000, mmin = 10000, mmax = -10000;
  if (det != 0)
    for (long i = 0; i < found.Count(); ++i) {
      const float x = found.x[static_cast<std::size_t>(i)], y = found.y[static_cast<std::size_t>(i)];
      const auto a = static_cast<float>((l.v.y * (static_cast<double>(x) - l.origin.x) - l.v.x * (static_cast<double>(y) - l.origin.y)) / det);
      const auto b = static_cast<float>((l.u.x * (static_cast<double>(y) - l.origin.y) - l.u.y * (static_cast<double>(x) - l.origin.x)) / det);
      const long n = numeric::near(a), m = numeric::near(b);
      // Indices far beyond any image cannot make a grid.
      if (std::labs(n) > 32767 || std::labs(m) > 32767) continue;
      const float lx = l.u.x * n + l.origin.x + l.v.x * m, ly = l.u.y * n + l.origin.y + l.v.y * m;
      const float length = std::hypot(x - lx, y - ly);
      minDisplacementLength = std::min(minDisplacementLength, length);
      maxDisplacementLength = std::max(maxDisplacementLength, length);
      nmin = std::min(nmin, n);
      nmax = std::max(nmax, n);
      mmin = std::min(mmin, m);
      mmax = std::max(mmax, m);
      placed.push_back({x, y, lx, ly, n, m});
    }
  if (placed.empty()) return;
  // A lattice far finer than the peaks' spacing would ask for a grid of billions of cells.
  const long long cells = static_cast<long long>(nmax - nmin + 1) * (mmax - mmin + 1);
  if (cells > kMaxLatticePeakCells) {
    PutMessage("The lattice is too fine for its peaks: their indices span " + std::to_string(nmax - nmin + 1) +
               " by " + std::to_string(mmax - mmin + 1) + " lattice points");
    return;
  }
  columns = static_cast<int>(nmax - nmin + 1);
  rows = static_cast<int>(mmax - mmin + 1);
  minN = static_cast<int>(nmin);
  minM = static_cast<int>(mmin);
  peaks.assign(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), TLatticePeak{});
  for (const Placed& p : placed) {
    TLatticePeak& cell = *latticePeak(static_cast<int>(p.n - minN), static_cast<int>(p.m - minM));
    cell = TLatticePeak{};
    cell.valid = true;
    cell.latticeX = p.lx;
    cell.latticeY = p.ly;
    cell.imageX = p.x;
    cell.imageY = p.y;
    cell.n = static_cast<int>(p.n);
    cell.m = static_cast<int>(p.m);
    cell.displacementX = p.x - p.lx;
    cell.displacementY = p.y - p.ly;
  }
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) calculateStrain(c, r, latticePeak(c, r)->strain);
}

TLatticePeak* TLatticePeakImage::latticePeak(int column, int row) {
  if (column < 0 || row < 0 || column >= columns || row >= rows) return nullptr;
  return &peaks[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(column)];
}

const TLatticePeak* TLatticePeakImage::latticePeak(int column, int row) const {
  return const_cast<TLatticePeakImage*>(this)->latticePeak(column, row);
}

void TLatticePeakImage::calculateStrain(int column, int row, float tensor[2][2]) const {
  tensor[0][0] = tensor[0][1] = tensor[1][0] = tensor[1][1] = 0;
  const TLatticePeak* cell = latticePeak(column, row);
  if (cell == nullptr || !cell->valid) return;
  const TLatticePeak* next = nullptr;
  for (int c = column + 1; c < columns && next == nullptr; ++c)
    if (const TLatticePeak* p = latticePeak(c, row); p->valid) next = p;
  const TLatticePeak* below = nullptr;
  for (int r = row + 1; r < rows && below == nullptr; ++r)
    if (const TLatticePeak* p = latticePeak(column, r); p->valid) below = p;
  if (next == nullptr || below == nullptr) return;
  // The displacement gradient along the lattice vectors, G = [D1/Δn  D2/Δm], turned into the
  // image frame by the inverse of the lattice matrix [u v]: E = G·[u v]⁻¹. This holds for a
  // lattice in any orientation, not only one whose vectors lie along the axes.
  const double dn = next->n - cell->n, dm = below->m - cell->m;
  const double det = double(lattice.u.x) * lattice.v.y - double(lattice.u.y) * lattice.v.x;
  if (dn == 0 || dm == 0 || std::fabs(det) < 1e-6) return;
  const double g00 = (double(next->displacementX) - cell->displacementX) / dn;
  const double g10 = (double(next->displacementY) - cell->displacementY) / dn;
  const double g01 = (double(below->displacementX) - cell->displacementX) / dm;
  const double g11 = (double(below->displacementY) - cell->displacementY) / dm;
  // [u v]⁻¹ = [[vy, −vx], [−uy, ux]] / det.
  const double i00 = lattice.v.y / det, i01 = -lattice.v.x / det, i10 = -lattice.u.y / det, i11 = lattice.u.x / det;
  tensor[0][0] = static_cast<float>(g00 * i00 + g01 * i10);
  tensor[0][1] = static_cast<float>(g00 * i01 + g01 * i11);
  tensor[1][0] = static_cast<float>(g10 * i00 + g11 * i10);
  tensor[1][1] = static_cast<float>(g10 * i01 + g11 * i11);
}

float TLatticePeakImage::maxDisplacement() const {
  return std::max(std::hypot(lattice.u.x, lattice.u.y), std::hypot(lattice.v.x, lattice.v.y)) / 2;
}

std::vector<TDisplacementArrow> TLatticePeakImage::displacementVectors() const {
  std::vector<TDisplacementArrow> arrows;
  const float limit = maxDisplacement();
  for (const TLatticePeak& p : peaks) {
    if (!p.valid) continue;
    if (p.displacementX * p.displacementX + p.displacementY * p.displacementY > limit * limit) continue;
    const long x0 = numeric::near(p.imageX), y0 = numeric::near(p.imageY);
    arrows.push_back({x0, y0, numeric::near(static_cast<float>(x0) + p.displacementX * displacementScale),
                      numeric::near(static_cast<float>(y0) + p.displacementY * displacementScale)});
  }
  return arrows;
}

std::vector<TDisplacementArrow> TLatticePeakImage::PrincipalVectors(float length, bool first) const {
  std::vector<TDisplacementArrow> arrows;
  double sum = 0;
  long count = 0;
  for (const TLatticePeak& p : peaks)
    if (p.valid) {
      const TPrincipalStrain e = p.principalStrain();
      sum += first ? e.e1 : e.e2;
      ++count;
    }
  const double mean = count > 0 ? sum / static_cast<double>(count) : 0;
  // With every strain zero the scale is undefined: no arrows unless their length is given.
  if (mean == 0 && length <= 0) return arrows;
  const double scale = mean != 0 ? displacementScale / mean : 0;
  for (const TLatticePeak& p : peaks) {
    if (!p.valid) continue;
    const TPrincipalStrain e = p.principalStrain();
    const double theta = first ? e.theta1 : e.theta2;
    const double l = length > 0 ? length : (first ? e.e1 : e.e2) * scale;
    const long x0 = numeric::near(p.imageX), y0 = numeric::near(p.imageY);
    arrows.push_back({x0, y0, numeric::near(static_cast<float>(x0 + l * std::cos(theta))),
                      numeric::near(static_cast<float>(y0 + l * std::sin(theta)))});
  }
  return arrows;
}

std::vector<TDisplacementArrow> TLatticePeakImage::principalStrainVector1(float length) const {
  return PrincipalVectors(length, true);
}

std::vector<TDisplacementArrow> TLatticePeakImage::principalStrainVector2(float length) const {
  return PrincipalVectors(length, false);
}

namespace {

// The widest block NearestInBlock is given.
constexpr long kNearestBlock = 8;

// Calls assign(pixel, site) for the pixels x0 … x1 (at most kNearestBlock), y0 … y1 of a w-wide map with the nearest of
// the candidates (in site order). Row by row, each candidate against the row's best so far: the
// first of equally near sites stays, as in a scan of every site for each pixel.
template <typename Assign>
void NearestInBlock(const std::vector<TMapSite>& sites, const std::vector<std::int32_t>& candidates, long x0, long x1,
                    long y0, long y1, long w, std::vector<double>& best, std::vector<std::int32_t>& label,
                    Assign& assign) {
  const long span = x1 - x0 + 1;
  best.resize(static_cast<std::size_t>(span));
  label.resize(static_cast<std::size_t>(span));
  double* b = best.data();
  std::int32_t* l = label.data();
  double xs[kNearestBlock];
  for (long i = 0; i < span; ++i) xs[i] = double(x0 + i);
  for (long y = y0; y <= y1; ++y) {
    for (std::size_t c = 0; c < candidates.size(); ++c) {
      const std::int32_t k = candidates[c];
      const double sx = sites[std::size_t(k)].x, dy = double(y) - sites[std::size_t(k)].y, dy2 = dy * dy;
      if (c == 0) {
        for (long i = 0; i < span; ++i) {
          const double dx = xs[i] - sx;
          b[i] = dx * dx + dy2;
          l[i] = k;
        }
        continue;
      }
      for (long i = 0; i < span; ++i) {
        const double dx = xs[i] - sx, d = dx * dx + dy2;
        l[i] = d < b[i] ? k : l[i];
        b[i] = d < b[i] ? d : b[i];
      }
    }
    for (long i = 0; i < span; ++i) assign(static_cast<std::size_t>(x0 + i + y * w), l[i]);
  }
}

// Calls assign(pixel, site) for every pixel of the w × h map with its nearest site.
template <typename Assign>
void ForEachNearestSite(const std::vector<TMapSite>& sites, long w, long h, float cell, Assign assign) {
  if (sites.empty() || w <= 0 || h <= 0) return;
  // The image is cut into square tiles about a lattice cell wide, and the sites are sorted into
  // the same grid (sites beyond the image into its edge tiles). For each tile the sites that can
  // be nearest to any of its pixels are gathered once: those no farther from the tile than the
  // nearest site's farthest corner. Each pixel then tries only those, in site order, so among
  // equally near sites the first wins, as when every site is tried in turn.
  const double side = std::max(4.0, double(cell));
  const long tw = std::max(1L, static_cast<long>(std::ceil(double(w) / side)));
  const long th = std::max(1L, static_cast<long>(std::ceil(double(h) / side)));
  const auto tileOf = [side](double t, long count) {
    return std::clamp(static_cast<long>(std::floor(t / side)), 0L, count - 1);
  };
  std::vector<std::vector<std::int32_t>> buckets(static_cast<std::size_t>(tw * th));
  for (std::size_t i = 0; i < sites.size(); ++i)
    buckets[static_cast<std::size_t>(tileOf(sites[i].x, tw) + tileOf(sites[i].y, th) * tw)].push_back(
        static_cast<std::int32_t>(i));
  // Rows of tiles on all cores; every pixel is decided alone, so any thread count gives the same
  // map.
  numeric::ForEachBlock(th, 1, [&](long, long firstTile, long lastTile) {
    std::vector<std::pair<std::int32_t, double>> near;
    std::vector<std::int32_t> candidates, label;
    std::vector<double> best;
    for (long ty = firstTile; ty < lastTile; ++ty)
      for (long tx = 0; tx < tw; ++tx) {
        const long x0 = static_cast<long>(std::ceil(double(tx) * side)), y0 = static_cast<long>(std::ceil(double(ty) * side));
        const long x1 = std::min(w, static_cast<long>(std::ceil(double(tx + 1) * side))) - 1;
        const long y1 = std::min(h, static_cast<long>(std::ceil(double(ty + 1) * side))) - 1;
        if (x0 > x1 || y0 > y1) continue;
        near.clear();
        double bound = -1;  // the smallest farthest-corner distance² of a site found
        for (long ring = 0;; ++ring) {
          for (long j = ty - ring; j <= ty + ring; ++j) {
            if (j < 0 || j >= th) continue;
            const bool edgeRow = j == ty - ring || j == ty + ring;
            for (long i = tx - ring; i <= tx + ring; i += edgeRow ? 1 : std::max(1L, 2 * ring)) {
              if (i < 0 || i >= tw) continue;
              for (const std::int32_t k : buckets[static_cast<std::size_t>(i + j * tw)]) {
                const double sx = sites[std::size_t(k)].x, sy = sites[std::size_t(k)].y;
                const double nx = std::max({double(x0) - sx, 0.0, sx - double(x1)});
                const double ny = std::max({double(y0) - sy, 0.0, sy - double(y1)});
                const double fx = std::max(std::fabs(sx - double(x0)), std::fabs(sx - double(x1)));
                const double fy = std::max(std::fabs(sy - double(y0)), std::fabs(sy - double(y1)));
                const double far = fx * fx + fy * fy;
                if (bound < 0 || far < bound) bound = far;
                near.emplace_back(k, nx * nx + ny * ny);
              }
            }
          }
          // Sites further out lie at least `ring` whole tiles from this one.
          const bool allSearched = tx - ring <= 0 && ty - ring <= 0 && tx + ring >= tw - 1 && ty + ring >= th - 1;
          const double reach = double(ring) * side;
          if (allSearched || (bound >= 0 && reach * reach > bound)) break;
        }
        // Within the tile, blocks of at most kNearestBlock² pixels each keep only the sites that can be
        // nearest to one of their pixels, by the same bound: the tile's list holds all of them.
        for (long by0 = y0; by0 <= y1; by0 += kNearestBlock)
          for (long bx0 = x0; bx0 <= x1; bx0 += kNearestBlock) {
            const long bx1 = std::min(x1, bx0 + kNearestBlock - 1), by1 = std::min(y1, by0 + kNearestBlock - 1);
            const auto reachOf = [&](std::int32_t k, bool farthest) {
              const double sx = sites[std::size_t(k)].x, sy = sites[std::size_t(k)].y;
              if (farthest) {
                const double fx = std::max(std::fabs(sx - double(bx0)), std::fabs(sx - double(bx1)));
                const double fy = std::max(std::fabs(sy - double(by0)), std::fabs(sy - double(by1)));
                return fx * fx + fy * fy;
              }
              const double nx = std::max({double(bx0) - sx, 0.0, sx - double(bx1)});
              const double ny = std::max({double(by0) - sy, 0.0, sy - double(by1)});
              return nx * nx + ny * ny;
            };
            double blockBound = -1;
            for (const auto& [k, d] : near)
              if (d <= bound)
                if (const double far = reachOf(k, true); blockBound < 0 || far < blockBound) blockBound = far;
            candidates.clear();
            for (const auto& [k, d] : near)
              if (d <= bound && reachOf(k, false) <= blockBound) candidates.push_back(k);
            std::sort(candidates.begin(), candidates.end());
            NearestInBlock(sites, candidates, bx0, bx1, by0, by1, w, best, label, assign);
          }
      }
  });
}

}  // namespace

std::vector<std::int32_t> NearestSiteLabels(const std::vector<TMapSite>& sites, long w, long h, float cell) {
  std::vector<std::int32_t> labels(static_cast<std::size_t>(std::max(w, 0L) * std::max(h, 0L)), -1);
  ForEachNearestSite(sites, w, h, cell, [&labels](std::size_t pixel, std::int32_t site) { labels[pixel] = site; });
  return labels;
}

std::vector<std::int32_t> BruteNearestSiteLabels(const std::vector<TMapSite>& sites, long w, long h) {
  std::vector<std::int32_t> labels(static_cast<std::size_t>(std::max(w, 0L) * std::max(h, 0L)), -1);
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x) {
      double best = -1;
      for (std::size_t k = 0; k < sites.size(); ++k) {
        const double dx = double(x) - sites[k].x, dy = double(y) - sites[k].y;
        if (const double d = dx * dx + dy * dy; best < 0 || d < best) {
          best = d;
          labels[static_cast<std::size_t>(x + y * w)] = static_cast<std::int32_t>(k);
        }
      }
    }
  return labels;
}

std::vector<TMapSite> TLatticePeakImage::CellSites(bool truncate, const std::function<float(const TLatticePeak&)>& value) const {
  std::vector<TMapSite> sites;
  for (const TLatticePeak& p : peaks)
    if (p.valid) {
      const float x = truncate ? std::trunc(p.imageX) : p.imageX, y = truncate ? std::trunc(p.imageY) : p.imageY;
      sites.push_back({x, y, value(p)});
    }
  return sites;
}

namespace {

// A float map for the zones of the sites, unfilled when the zones will write every pixel.
std::unique_ptr<TImage> NewZoneMap(long width, long height, bool filled, const char* name) {
  auto map = filled ? std::make_unique<TImage>(std::max(width, 1L), std::max(height, 1L))
                    : std::make_unique<TImage>(std::max(width, 1L), std::max(height, 1L), TImage::TUnfilledPixels{});
  map->mName = name;
  return map;
}

}  // namespace

std::unique_ptr<TImage> TLatticePeakImage::ZoneMap(long width, long height, const std::vector<TMapSite>& sites,
                                                   const char* name) const {
  // Every pixel is written below (on all cores, which thereby first touch the map's pages), but
  // for no sites, when the map stays zero.
  auto map = NewZoneMap(width, height, sites.empty(), name);
  float* out = map->Pixels();
  ForEachNearestSite(sites, map->mData->mWidth, map->mData->mHeight, maxDisplacement(),
                     [out, &sites](std::size_t pixel, std::int32_t site) { out[pixel] = sites[std::size_t(site)].value; });
  map->mData->ResetStatistics();
  return map;
}

TPrincipalStrainMaps TLatticePeakImage::PrincipalStrainMaps(long width, long height) const {
  // One nearest-peak pass writes both maps.
  std::vector<float> second;
  const std::vector<TMapSite> sites = CellSites(true, [&second](const TLatticePeak& p) {
    const TPrincipalStrain e = p.principalStrain();
    second.push_back(e.e2);
    return e.e1;
  });
  TPrincipalStrainMaps maps{NewZoneMap(width, height, sites.empty(), "Principal Strain e1"),
                            NewZoneMap(width, height, sites.empty(), "Principal Strain e2")};
  float* out1 = maps.e1->Pixels();
  float* out2 = maps.e2->Pixels();
  ForEachNearestSite(sites, maps.e1->mData->mWidth, maps.e1->mData->mHeight, maxDisplacement(),
                     [out1, out2, &sites, &second](std::size_t pixel, std::int32_t site) {
                       out1[pixel] = sites[std::size_t(site)].value;
                       out2[pixel] = second[std::size_t(site)];
                     });
  maps.e1->mData->ResetStatistics();
  maps.e2->mData->ResetStatistics();
  return maps;
}

std::unique_ptr<TImage> TLatticePeakImage::RotationMap(long width, long height) const {
  return ZoneMap(width, height, CellSites(true, [](const TLatticePeak& p) { return p.rotationAngle(); }), "Rotation Angle");
}

std::vector<TDisplacementArrow> TLatticePeakImage::strainVectors() const {
  std::vector<TDisplacementArrow> arrows;
  double sum = 0;
  long count = 0;
  for (const TLatticePeak& p : peaks)
    if (p.valid) {
      sum += std::max(std::fabs(p.strain[0][0]), std::fabs(p.strain[1][1]));
      ++count;
    }
  // Every tensor zero: the scale is undefined and no arrows are drawn.
  if (count == 0 || sum == 0) return arrows;
  const double scale = displacementScale / (sum / double(count));
  for (const TLatticePeak& p : peaks) {
    if (!p.valid) continue;
    const long x0 = numeric::near(p.imageX), y0 = numeric::near(p.imageY);
    arrows.push_back({x0, y0, numeric::near(static_cast<float>(double(x0) + p.strain[0][0] * scale)),
                      numeric::near(static_cast<float>(double(y0) + p.strain[1][1] * scale))});
  }
  return arrows;
}
