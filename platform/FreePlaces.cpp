#include "platform/FreePlaces.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace platform {

namespace {

std::int64_t Area(const Rect& r) { return r.IsEmpty() ? 0 : static_cast<std::int64_t>(r.Width()) * r.Height(); }

// The coordinates worth trying along one axis: the area's edges and the given ones inside it,
// sorted, each once.
std::vector<std::int32_t> Edges(std::int32_t low, std::int32_t high, const std::vector<std::int32_t>& inner) {
  std::vector<std::int32_t> edges{low, high};
  for (std::int32_t e : inner)
    if (e > low && e < high) edges.push_back(e);
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  return edges;
}

// Higher first, then further left.
bool Before(std::int32_t v1, std::int32_t h1, std::int32_t v2, std::int32_t h2) { return v1 != v2 ? v1 < v2 : h1 < h2; }

}  // namespace

Rect LargestClearRect(const Rect& area, const std::vector<Rect>& obstacles) {
  if (area.IsEmpty()) return Rect{};
  std::vector<std::int32_t> xs, ys;
  for (const Rect& o : obstacles) {
    xs.insert(xs.end(), {o.left, o.right});
    ys.insert(ys.end(), {o.top, o.bottom});
  }
  xs = Edges(area.left, area.right, xs);
  ys = Edges(area.top, area.bottom, ys);
  // Every largest clear rectangle has each side on an edge of the area or of an obstacle.
  Rect best{};
  std::int64_t bestArea = 0;
  for (std::size_t t = 0; t < ys.size(); ++t)
    for (std::size_t l = 0; l < xs.size(); ++l)
      for (std::size_t b = t + 1; b < ys.size(); ++b)
        for (std::size_t r = l + 1; r < xs.size(); ++r) {
          const Rect candidate = MakeRect(xs[l], ys[t], xs[r], ys[b]);
          const std::int64_t size = Area(candidate);
          if (size < bestArea || (size == bestArea && !Before(candidate.top, candidate.left, best.top, best.left)))
            continue;
          const bool clear = std::none_of(obstacles.begin(), obstacles.end(),
                                          [&](const Rect& o) { return !SectRect(candidate, o).IsEmpty(); });
          if (!clear) break;  // wider ones from the same left edge meet the obstacle too
          best = candidate;
          bestArea = size;
        }
  return best;
}

namespace {

// What a window shows, in parts that do not overlap, each with its weight.
using TWindowParts = std::vector<std::pair<Rect, double>>;

// The place clear of the obstacles that covers least of the windows, as FreestPlace takes it among
// the places its kept windows leave.
std::optional<Point> LeastCoveringPlace(const Rect& area, int width, int height, const std::vector<Rect>& obstacles,
                                        const std::vector<TWindowParts>& windows) {
  if (width > area.Width() || height > area.Height()) return std::nullopt;
  // The candidates: against the area's edges, beside and below every obstacle and every part of
  // a window, and between them in steps of a quarter of the window, where a window can cover a
  // little of two.
  std::vector<std::int32_t> hs{area.left, area.right - width}, vs{area.top, area.bottom - height};
  const auto beside = [&](const Rect& r) {
    hs.insert(hs.end(), {r.right, r.left - width});
    vs.insert(vs.end(), {r.bottom, r.top - height});
  };
  for (const Rect& r : obstacles) beside(r);
  for (const TWindowParts& w : windows)
    for (const auto& [r, weight] : w) beside(r);
  for (std::int32_t h = area.left; h <= area.right - width; h += std::max(8, width / 4)) hs.push_back(h);
  for (std::int32_t v = area.top; v <= area.bottom - height; v += std::max(8, height / 4)) vs.push_back(v);
  hs = Edges(area.left, area.right - width + 1, hs);
  vs = Edges(area.top, area.bottom - height + 1, vs);
  hs.pop_back();  // the bound past the last place
  vs.pop_back();
  constexpr double kEqual = 0.05;
  std::optional<Point> best;
  double bestCover = 0;
  for (std::int32_t v : vs)
    for (std::int32_t h : hs) {
      const Rect place = MakeRect(h, v, h + width, v + height);
      if (std::any_of(obstacles.begin(), obstacles.end(), [&](const Rect& o) { return !SectRect(place, o).IsEmpty(); }))
        continue;
      // Each window counts by the square of the share of it covered: half of a large window
      // behind weighs less than all of a small one, and a little of each of four windows less
      // than most of one. Its parts weigh by their own shares, whatever their sizes: its bars a
      // third of the window and what it shows below them two thirds, so that neither a narrow
      // image below its bars nor the bars beside it are given up for a little of the other.
      double cover = 0;
      for (const TWindowParts& w : windows) {
        double share = 0, weights = 0;
        for (const auto& [r, weight] : w)
          if (Area(r) > 0) {
            share += weight * static_cast<double>(Area(SectRect(place, r))) / static_cast<double>(Area(r));
            weights += weight;
          }
        if (weights > 0) cover += (share / weights) * (share / weights);
      }
      // The places come highest first, then leftmost: a later one must cover clearly less.
      if (!best || cover < bestCover - kEqual) {
        best = Point{h, v};
        bestCover = cover;
      }
    }
  return best;
}

// FreestPlace among the places clear of the obstacles, the windows counted by their parts.
std::optional<Point> FreestPlaceOfParts(const Rect& area, int width, int height, const std::vector<Rect>& obstacles,
                                        const std::vector<TWindowParts>& windows) {
  // Keeping clear of the first `kept` windows as of the obstacles.
  const auto placeKeeping = [&](std::size_t kept) {
    std::vector<Rect> blocked = obstacles;
    for (std::size_t k = 0; k < kept; ++k)
      for (const auto& part : windows[k]) blocked.push_back(part.first);
    return LeastCoveringPlace(area, width, height, blocked,
                              {windows.begin() + static_cast<std::ptrdiff_t>(kept), windows.end()});
  };
  const std::optional<Point> anywhere = placeKeeping(0);
  if (!anywhere) return std::nullopt;
  // A place clear of some windows is clear of fewer: the most that can be kept clear at all.
  std::size_t most = 0, fewest = windows.size() + 1;  // kept clear at `most`; not at `fewest`
  while (fewest - most > 1) {
    const std::size_t middle = most + (fewest - most) / 2;
    (placeKeeping(middle) ? most : fewest) = middle;
  }
  // Hides a part of a window whole: its bars, or all it shows below them.
  const auto buries = [&](const Point& at, std::size_t kept) {
    const Rect place = MakeRect(at.h, at.v, at.h + width, at.v + height);
    return std::any_of(windows.begin() + static_cast<std::ptrdiff_t>(kept), windows.end(), [&](const TWindowParts& w) {
      return std::any_of(w.begin(), w.end(), [&](const auto& part) {
        return !part.first.IsEmpty() && SectRect(place, part.first) == part.first;
      });
    });
  };
  for (std::size_t kept = most; kept > 0; --kept)
    if (const std::optional<Point> at = placeKeeping(kept); at && !buries(*at, kept)) return at;
  return anywhere;
}

}  // namespace

Point LeastCoveredPlace(const Rect& area, int width, int height, const std::vector<Rect>& obstacles) {
  if (width > area.Width() || height > area.Height()) return {area.left, area.top};
  // Along each axis the covered area changes slope only where an edge of the window passes an
  // edge of an obstacle: its least lies at such a place or against the area's edges.
  std::vector<std::int32_t> hs, vs;
  for (const Rect& o : obstacles) {
    hs.insert(hs.end(), {o.left, o.right, o.left - width, o.right - width});
    vs.insert(vs.end(), {o.top, o.bottom, o.top - height, o.bottom - height});
  }
  hs = Edges(area.left, area.right - width, hs);
  vs = Edges(area.top, area.bottom - height, vs);
  Point best{area.left, area.top};
  std::int64_t bestCover = -1;
  for (std::int32_t v : vs)
    for (std::int32_t h : hs) {
      const Rect place = MakeRect(h, v, h + width, v + height);
      std::int64_t cover = 0;
      for (const Rect& o : obstacles) cover += Area(SectRect(place, o));
      if (bestCover < 0 || cover < bestCover) {
        best = Point{h, v};
        bestCover = cover;
      }
    }
  return best;
}

std::optional<Point> FreestPlace(const Rect& area, int width, int height, const std::vector<Rect>& obstacles,
                                 const std::vector<TShownWindow>& windows) {
  std::vector<TWindowParts> parts;
  parts.reserve(windows.size());
  for (const TShownWindow& w : windows) parts.push_back({{w.bars, w.barsWeight}, {w.shown, 1 - w.barsWeight}});
  return FreestPlaceOfParts(area, width, height, obstacles, parts);
}

}  // namespace platform
