#include "peaks/PlateauPeakSearch.h"

#include "app/UserMessages.h"
#include "image/ImageDisplayHooks.h"
#include "image/TImage.h"
#include "numeric/KeptWorkspaces.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/Rounding.h"
#include "numeric/TArray.h"
#include "peaks/NeighbourhoodImages.h"
#include "peaks/PeakCriteraRecord.h"
#include "peaks/TPeakList.h"

#include <algorithm>
#include <new>
#include <optional>
#include <vector>

PeakCriteraRecord gPeakCriteraRecord;

namespace {

// Labels of touching candidates, joined by union-find so that a pixel touching several
// plateaus makes them one, however many there are.
struct TUnionFind {
  std::vector<long> parent;
  long Make() {
    parent.push_back(static_cast<long>(parent.size()));
    return parent.back();
  }
  long Find(long a) {
    while (parent[static_cast<std::size_t>(a)] != a) {
      parent[static_cast<std::size_t>(a)] = parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(a)])];
      a = parent[static_cast<std::size_t>(a)];
    }
    return a;
  }
  void Join(long a, long b) {
    a = Find(a);
    b = Find(b);
    if (a != b) parent[static_cast<std::size_t>(std::max(a, b))] = std::min(a, b);
  }
};

struct TSearch {
  long W = 0, H = 0;
  platform::Rect r{};        // the searched area, in image pixels
  const float* S = nullptr;  // the searched values: the image's own, or a copy of the area
  float* M = nullptr;        // the candidates
  // Kept between calls: made anew, an image-sized block is fresh pages that the first pass over
  // it faults in one by one, at several times the cost of the pass.
  std::optional<numeric::TKeptWorkspace> copy, candidates;
  float& m(long x, long y) { return M[y * W + x]; }
  float s(long x, long y) const { return S[y * W + x]; }

  // Visits the half-disc of radius r about (x, y): its own row and the rows below.
  template <typename F>
  void HalfDisc(long x, long y, long r, F visit) {
    for (long dy = 0; dy <= r && y + dy < H; ++dy)
      for (long dx = -r; dx <= r; ++dx) {
        if (dx * dx + dy * dy > r * r || x + dx < 0 || x + dx >= W) continue;
        visit(dx, dy);
      }
  }
  float HalfDiscSum(long x, long y, long r) {
    if (r == 0) return 1;
    float t = 0;
    HalfDisc(x, y, r, [&](long dx, long dy) { t += m(x + dx, y + dy); });
    return t;
  }
};

// The area (clipped to the image) and its values; false when it is less than 2 pixels wide or
// has no row.
bool PrepareSearch(const TImage& image, const platform::Rect* area, TSearch& z) {
  const TArray& a = *image.mData;
  platform::Rect& r = z.r;
  r = area != nullptr ? *area : platform::MakeRect(0, 0, int(a.mWidth), int(a.mHeight));
  r.left = std::max(r.left, 0);
  r.top = std::max(r.top, 0);
  r.right = std::min<std::int32_t>(r.right, std::int32_t(a.mWidth));
  r.bottom = std::min<std::int32_t>(r.bottom, std::int32_t(a.mHeight));
  if (r.Width() < 2 || r.Height() < 1) return false;
  z.W = r.Width();
  z.H = r.Height();
  const long W = z.W, H = z.H, n = W * H;
  try {
    // A real image searched whole is read where it lies; an area or a complex image is copied.
    const bool whole = r.left == 0 && r.top == 0 && W == a.mWidth && H == a.mHeight && !a.mIsComplex;
    if (!whole) {
      float* copy = z.copy.emplace("peak search area", n).get();
      for (long y = 0; y < H; ++y)
        for (long x = 0; x < W; ++x) {
          const long i = (y + r.top) * a.mWidth + x + r.left;
          copy[y * W + x] = a.mIsComplex ? a.mData[2 * i] : a.mData[i];
        }
    }
    z.S = whole ? a.mData : z.copy->get();
    z.M = z.candidates.emplace("peak search candidates", n).get();
  } catch (const std::bad_alloc&) {
    throw TOutOfMemory();
  }
  return true;
}

// Marks the candidates (1, else 0): the pixels equal to the maximum (minimum) of their 3 × 3
// neighbourhood whose values lie in the range. Their indices in raster order.
std::vector<long> MarkCandidates(TSearch& z, const PeakCriteraRecord& criteria) {
  const long W = z.W, H = z.H, n = W * H;
  const bool maxima = criteria.findMaxima;
  if (H == 1)
    (maxima ? CreateMaxOf1DImage : CreateMinOf1DImage)(z.S, z.M, W);
  else
    (maxima ? CreateMaxOfImage : CreateMinOfImage)(z.S, z.M, W, H);
  const float lo = criteria.minValue - 0.0001f, hi = criteria.maxValue + 0.0001f;
  const long blockSize = 1L << 16;
  std::vector<std::vector<long>> perBlock(static_cast<std::size_t>(numeric::BlockCount(n, blockSize)));
  numeric::ForEachBlock(n, blockSize, [&](long block, long first, long last) {
    std::vector<long>& mine = perBlock[static_cast<std::size_t>(block)];
    for (long i = first; i < last; ++i) {
      const float mv = z.M[i];
      const bool is = mv == z.S[i] && lo <= mv && mv <= hi;
      z.M[i] = is ? 1.0f : 0.0f;
      if (is) mine.push_back(i);
    }
  });
  std::vector<long> cand;
  for (const std::vector<long>& b : perBlock) cand.insert(cand.end(), b.begin(), b.end());
  return cand;
}

// Plateaus: 8-connected candidates that touch another candidate become one candidate at their
// rounded mean position.
void MergePlateaus(TSearch& z, const std::vector<long>& cand) {
  const long W = z.W, H = z.H;
  std::vector<long> label(cand.size(), -1);
  const auto ordinal = [&](long index) -> long {
    const auto at = std::lower_bound(cand.begin(), cand.end(), index);
    return at != cand.end() && *at == index ? long(at - cand.begin()) : -1;
  };
  TUnionFind sets;
  const auto touches = [&](long x, long y) {
    float t = 0;
    for (long yy = std::max(0L, y - 1); yy <= std::min(H - 1, y + 1); ++yy)
      for (long xx = std::max(0L, x - 1); xx <= std::min(W - 1, x + 1); ++xx) t += z.m(xx, yy);
    return t > 1;
  };
  for (std::size_t k = 0; k < cand.size(); ++k) {
    const long x = cand[k] % W, y = cand[k] / W;
    if (!touches(x, y)) continue;
    long own = -1;
    const long nbs[4][2] = {{x - 1, y - 1}, {x, y - 1}, {x + 1, y - 1}, {x - 1, y}};
    for (const auto& nb : nbs) {
      if (nb[0] < 0 || nb[1] < 0 || nb[0] >= W || nb[1] >= H) continue;
      const long o = ordinal(nb[1] * W + nb[0]);
      if (o < 0 || label[static_cast<std::size_t>(o)] < 0) continue;
      const long l = label[static_cast<std::size_t>(o)];
      if (own < 0)
        own = l;
      else
        sets.Join(own, l);
    }
    label[k] = own >= 0 ? own : sets.Make();
  }
  if (sets.parent.empty()) return;
  struct TSum {
    float sx = 0, sy = 0;
    long n = 0;
  };
  std::vector<TSum> sums(sets.parent.size());
  for (std::size_t k = 0; k < cand.size(); ++k) {
    if (label[k] < 0) continue;
    const long x = cand[k] % W, y = cand[k] / W;
    TSum& t = sums[static_cast<std::size_t>(sets.Find(label[k]))];
    t.sx += float(x);
    t.sy += float(y);
    ++t.n;
    z.m(x, y) = 0;
  }
  for (const TSum& t : sums)
    if (t.n > 0) {
      const long cx = numeric::near(t.sx / float(t.n)), cy = numeric::near(t.sy / float(t.n));
      z.m(std::clamp(cx, 0L, W - 1), std::clamp(cy, 0L, H - 1)) = 1;
    }
}

// The candidate at (x, y) after the merge: within the minimum distance r2 it gives way to a
// stronger candidate or clears the weaker ones; then it becomes a peak at its pixel, or at the
// intensity-weighted centre of mass of the disc of radius r1 when that disc fits the area.
void SettleCandidate(TSearch& z, long x, long y, long r1, long r2, bool maxima, std::vector<TPeak>& found) {
  if (r2 > 0 && z.HalfDiscSum(x, y, r2) > 1) {
    long bx = 0, by = 0;
    float best = z.s(x, y);
    z.HalfDisc(x, y, r2, [&](long dx, long dy) {
      if (z.m(x + dx, y + dy) != 1) return;
      const float v = z.s(x + dx, y + dy);
      if (maxima ? v > best : v < best) {
        best = v;
        bx = dx;
        by = dy;
      }
    });
    if (bx != 0 || by != 0) {
      z.m(x, y) = 0;
      return;
    }
    z.HalfDisc(x, y, r2, [&](long dx, long dy) {
      if ((dx != 0 || dy != 0) && z.m(x + dx, y + dy) == 1) z.m(x + dx, y + dy) = 0;
    });
  }
  const long W = z.W, H = z.H;
  TPeak peak(float(x + z.r.left), float(y + z.r.top), z.s(x, y));
  if (r1 > 0 && x - r1 >= 0 && x + r1 <= W && (H == 1 || (y - r1 >= 0 && y + r1 <= H))) {
    double sw = 0, sx = 0, sy = 0;
    for (long dy = -r1; dy <= r1; ++dy)
      for (long dx = -r1; dx <= r1; ++dx) {
        if (float(dx * dx + dy * dy) > float(r1 * r1)) continue;
        const long xx = x + dx, yy = y + dy;
        if (xx < 0 || yy < 0 || xx >= W || yy >= H) continue;
        const double w = z.s(xx, yy);
        sw += w;
        sx += double(xx) * w;
        sy += double(yy) * w;
      }
    // Weights that do not sum to a positive mass give no centre: the pixel stays.
    if (sw > 0) {
      peak.x = float(sx / sw + z.r.left);
      peak.y = float(sy / sw + z.r.top);
    }
  }
  found.push_back(peak);
}

// The peak pass, in raster order: candidates in the border are dropped, candidates within the
// centre-of-mass radius are merged into one at their rounded mean offset, and each candidate
// left is settled. The peaks in the order found.
std::vector<TPeak> PeakPass(TSearch& z, const PeakCriteraRecord& criteria) {
  const long W = z.W, H = z.H;
  const long E = criteria.border, r1 = std::max<long>(criteria.cmRadius, 0), r2 = std::max<long>(criteria.minDistance, 0);
  std::vector<TPeak> found;
  for (long y = 0; y < H; ++y) {
    if (E > 0 && E < H / 2 && (y < E || y > H - E - 1)) {
      for (long x = 0; x < W; ++x) z.m(x, y) = 0;
      continue;
    }
    for (long x = 0; x < W; ++x) {
      if (z.m(x, y) == 0) continue;
      if (E > 0 && E < W / 2 && (x < E || x > W - E - 1)) {
        z.m(x, y) = 0;
        continue;
      }
      if (r1 > 0 && z.HalfDiscSum(x, y, r1) > 1) {
        float t = 0;
        double sx = 0, sy = 0;
        z.HalfDisc(x, y, r1, [&](long dx, long dy) {
          const float v = z.m(x + dx, y + dy);
          t += v;
          sx += double(dx) * v;
          sy += double(dy) * v;
        });
        const double mx = sx / t, my = sy / t;
        const long u = mx > 0 ? long(mx + 0.5) : long(mx - 0.5), v = long(my + 0.5);
        z.HalfDisc(x, y, r1, [&](long dx, long dy) { z.m(x + dx, y + dy) = dx == u && dy == v ? 1.0f : 0.0f; });
        if (u != 0 || v != 0) {
          // A merged candidate left of this pixel on its row is never met again: it is settled now.
          if (v == 0 && u < 0) SettleCandidate(z, x + u, y, r1, r2, criteria.findMaxima, found);
          continue;
        }
      }
      SettleCandidate(z, x, y, r1, r2, criteria.findMaxima, found);
    }
  }
  return found;
}

}  // namespace

std::unique_ptr<TPeakList> FindPeaks(const TImage& image, const PeakCriteraRecord& criteria,
                                     const platform::Rect* area) {
  TSearch z;
  if (!PrepareSearch(image, area, z)) return nullptr;
  const std::vector<long> candidates = MarkCandidates(z, criteria);
  if (candidates.empty()) return nullptr;
  MergePlateaus(z, candidates);
  std::vector<TPeak> found = PeakPass(z, criteria);
  if (criteria.showBinaryImage) {
    auto binary = std::make_unique<TImage>(z.W, z.H, z.M, 90.0f);
    binary->mName = "Binary Peak Image";
    DisplayInNewWindow(std::move(binary));
  }
  if (found.empty()) return nullptr;
  std::reverse(found.begin(), found.end());
  return std::make_unique<TPeakList>(std::move(found));
}
