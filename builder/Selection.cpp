/*
 * Turns rectangle lists into row bands with merged column intervals, and answers pixel tests on
 * them for the marquee held in the builder state. Setting, clearing or moving the marquee goes
 * through functions that raise areaVersion, since holders of a copied area compare that number.
 * Rectangle marquees are tested against roiRect and other shapes against the area, so both must
 * change together. A polygon is collected separately: StartPolygon, then AddPolygonPoint for each
 * click, perhaps ClosePolygon, and FinishPolygon last.
 */
#include "builder/Selection.h"

#include <algorithm>
#include <cstdlib>

#include "builder/TBuilderState.h"
#include "platform/FormatText.h"

namespace qrvs::builder {

TSelectionArea::TSelectionArea(const std::vector<platform::Rect>& rects) {
  // The rows where some rectangle starts or ends cut the area into bands; in each band the
  // columns of the rectangles crossing it are merged. A region's own list is banded already, so
  // each rectangle then lands in one band.
  std::vector<std::int32_t> edges;
  for (const platform::Rect& r : rects) {
    if (r.IsEmpty()) continue;
    edges.push_back(r.top);
    edges.push_back(r.bottom);
  }
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  // Without a non-empty rectangle there are no edges, and the area keeps no bands; past this point
  // at least one column interval exists, which the front() calls below rely on.
  if (edges.size() < 2) return;
  std::vector<std::vector<TColumns>> perBand(edges.size() - 1);
  for (const platform::Rect& r : rects) {
    if (r.IsEmpty()) continue;
    // Both edges are in the sorted list, so the searches hit them exactly. Rows 0–10 and 5–15 give
    // edges 0, 5, 10, 15: the first rectangle goes into bands 0 and 1, the second into 1 and 2.
    const auto from = std::lower_bound(edges.begin(), edges.end(), r.top) - edges.begin();
    const auto to = std::lower_bound(edges.begin(), edges.end(), r.bottom) - edges.begin();
    for (auto b = from; b < to; ++b) perBand[static_cast<std::size_t>(b)].push_back({r.left, r.right});
  }
  for (std::size_t b = 0; b < perBand.size(); ++b) {
    std::vector<TColumns>& columns = perBand[b];
    if (columns.empty()) continue;
    std::sort(columns.begin(), columns.end(), [](const TColumns& x, const TColumns& y) { return x.left < y.left; });
    std::vector<TColumns> merged;
    for (const TColumns& c : columns) {
      // The <= also joins intervals that merely touch: [0, 5) and [5, 9) become [0, 9). Hence two
      // intervals in a band always have a gap between them, which RowSpans takes as a row with two
      // stretches.
      if (!merged.empty() && c.left <= merged.back().right)
        merged.back().right = std::max(merged.back().right, c.right);
      else
        merged.push_back(c);
    }
    // A band with the same columns as the one just above it and touching it joins it.
    if (!mBands.empty() && mBands.back().bottom == edges[b] &&
        std::equal(merged.begin(), merged.end(), mColumns.begin() + mBands.back().first,
                   mColumns.begin() + mBands.back().last)) {
      // Growing the earlier band stores no second copy of the columns and makes the form unique,
      // so the same pixels cut into different rectangles still compare equal.
      mBands.back().bottom = edges[b + 1];
      continue;
    }
    TBand band;
    band.top = edges[b];
    band.bottom = edges[b + 1];
    band.first = static_cast<std::uint32_t>(mColumns.size());
    mColumns.insert(mColumns.end(), merged.begin(), merged.end());
    band.last = static_cast<std::uint32_t>(mColumns.size());
    mBands.push_back(band);
  }
  std::int32_t left = mColumns.front().left, right = mColumns.front().right;
  for (const TColumns& c : mColumns) left = std::min(left, c.left), right = std::max(right, c.right);
  mBounds = platform::MakeRect(left, mBands.front().top, right, mBands.back().bottom);
  // A taller area leaves mRowBand empty, which sends Contains to the binary search of
  // BandContains.
  if (mBounds.Height() > kMaxIndexedRows) return;
  mRowBand.assign(static_cast<std::size_t>(mBounds.Height()), kNoBand);
  for (std::size_t b = 0; b < mBands.size(); ++b)
    for (std::int32_t v = mBands[b].top; v < mBands[b].bottom; ++v)
      mRowBand[static_cast<std::size_t>(v - mBounds.top)] = static_cast<std::uint32_t>(b);
}

bool TSelectionArea::ColumnsContain(const TBand& band, std::int32_t h) const {
  for (std::uint32_t i = band.first; i < band.last; ++i) {
    const TColumns& c = mColumns[i];
    // The intervals are sorted by left edge, so a column before this one lies in a gap and no
    // later interval can hold it.
    if (h < c.left) return false;
    if (h < c.right) return true;
  }
  return false;
}

bool TSelectionArea::BandContains(platform::Point p) const {
  // The last band starting at or above the row.
  const auto band =
      std::upper_bound(mBands.begin(), mBands.end(), p.v, [](std::int32_t v, const TBand& b) { return v < b.top; });
  if (band == mBands.begin()) return false;
  const TBand& b = *std::prev(band);
  // The band found may end above the row. With bands 0–4 and 10–12, row 7 finds the first band and
  // fails here because 7 is not below 4.
  return p.v < b.bottom && ColumnsContain(b, p.h);
}

bool TSelectionArea::RowSpans(std::vector<TRowSpan>& spans) const {
  spans.clear();
  if (IsEmpty() || mBounds.Height() > kMaxIndexedRows) return false;
  for (const TBand& b : mBands)
    if (b.last - b.first > 1) return false;
  // Rows between bands keep this zero-width span; the loop below overwrites the others.
  spans.assign(static_cast<std::size_t>(mBounds.Height()), TRowSpan{mBounds.left, mBounds.left});
  for (const TBand& b : mBands)
    for (std::int32_t v = b.top; v < b.bottom; ++v)
      spans[static_cast<std::size_t>(v - mBounds.top)] = {mColumns[b.first].left, mColumns[b.first].right};
  return true;
}

std::vector<platform::Rect> TSelectionArea::Rects() const {
  std::vector<platform::Rect> rects;
  rects.reserve(mColumns.size());
  for (const TBand& b : mBands)
    for (std::uint32_t i = b.first; i < b.last; ++i)
      rects.push_back(platform::MakeRect(mColumns[i].left, b.top, mColumns[i].right, b.bottom));
  return rects;
}

// mRowBand needs no change, because it is indexed from mBounds.top, which moves along with the
// bands.
void TSelectionArea::Translate(std::int32_t dh, std::int32_t dv) {
  if (IsEmpty()) return;
  for (TBand& b : mBands) b.top += dv, b.bottom += dv;
  for (TColumns& c : mColumns) c.left += dh, c.right += dh;
  mBounds = platform::MakeRect(mBounds.left + dh, mBounds.top + dv, mBounds.right + dh, mBounds.bottom + dv);
}

platform::Rect SpannedRect(platform::Point a, platform::Point b) {
  return platform::MakeRect(std::min(a.h, b.h), std::min(a.v, b.v), std::max(a.h, b.h), std::max(a.v, b.v));
}

platform::Point SquareCorner(platform::Point p0, platform::Point p) {
  const std::int32_t dh = p.h - p0.h, dv = p.v - p0.v;
  // The sign is −1 when the drag runs along the other diagonal. From (10, 10) to (40, −10), dh =
  // 30 and dv = −20, so h becomes 10 + (−1)(−20) = 30 and v stays −10: a square of side 20 up and
  // to the right.
  const std::int32_t s = (dh < 0 && dv > 0) || (dh > 0 && dv < 0) ? -1 : 1;
  if (std::abs(dv) < std::abs(dh))
    p.h = p0.h + s * dv;
  else
    p.v = p0.v + s * dh;
  return p;
}

platform::Point ClampToCanvas(platform::Point p, std::int32_t width, std::int32_t height) {
  // The far limits are included because a rectangle's right and bottom edges lie one past its last
  // pixel. The max with 0 keeps the clamp's bounds in order for a negative size.
  return {std::clamp(p.h, 0, std::max(width, 0)), std::clamp(p.v, 0, std::max(height, 0))};
}

platform::Point ConstrainSegment(platform::Point last, platform::Point p) {
  if (std::abs(p.v - last.v) < std::abs(p.h - last.h))
    p.v = last.v;
  else
    p.h = last.h;
  return p;
}

void SetSelection(TSelectionState& selection, RoiType type, const platform::Rect& rect, TSelectionArea area) {
  selection.typeOfRoi = type;
  selection.roiRect = rect;
  selection.area = std::move(area);
  ++selection.areaVersion;
  selection.roiSet = true;
}

void SelectWholeArea(TBuilderState& state) {
  const platform::Rect all = platform::MakeRect(0, 0, state.geometry.xRes, state.geometry.yRes);
  SetSelection(state.selection, kRoiRect, all, TSelectionArea({all}));
}

// roiRect and typeOfRoi keep their old values, so readers must look at roiSet first.
void ClearSelection(TSelectionState& selection) {
  selection.roiSet = false;
  selection.area = {};
  ++selection.areaVersion;
}

bool SelectionContains(const TSelectionState& selection, platform::Point p) {
  if (!selection.roiSet) return false;
  if (selection.typeOfRoi == kRoiRect) return selection.roiRect.Contains(p);
  return selection.area.Contains(p);
}

void MoveSelection(TSelectionState& selection, std::int32_t dh, std::int32_t dv) {
  // A move by nothing leaves the version alone, so copies of the area stay current.
  if (dh == 0 && dv == 0) return;
  platform::Rect& r = selection.roiRect;
  r = platform::MakeRect(r.left + dh, r.top + dv, r.right + dh, r.bottom + dv);
  selection.area.Translate(dh, dv);
  ++selection.areaVersion;
}

std::int32_t AdvancePattern(TSelectionState& selection) {
  selection.patIndex = (selection.patIndex + 1) % 8;
  return selection.patIndex;
}

std::optional<TCanvasRegion> SelectionCanvasRegion(const TBuilderState& state) {
  const TSelectionState& selection = state.selection;
  if (!selection.roiSet) return std::nullopt;
  // The bounds are copied now, but the test refers to the live selection: the state must outlive
  // the region, and a marquee moved in between would no longer match the copied bounds.
  return TCanvasRegion{selection.roiRect, [&selection](platform::Point p) { return SelectionContains(selection, p); }};
}

bool NoSelection(const TBuilderState& state) {
  if (state.selection.roiSet) return false;
  state.PutMessage("No Selection Made");
  return true;
}

// Reads roiRect without looking at roiSet, so NoSelection has to be asked first.
bool NotInBounds(const TBuilderState& state) {
  const platform::Rect& r = state.selection.roiRect;
  if (r.left >= 0 && r.top >= 0 && r.right <= state.geometry.xRes && r.bottom <= state.geometry.yRes) return false;
  state.PutMessage("Region must be entirely within the window");
  return true;
}

platform::Rect PolygonStartBox(platform::Point p0) {
  return platform::MakeRect(p0.h - 4, p0.v - 4, p0.h + 4, p0.v + 4);
}

void StartPolygon(TPolygonSelection& polygon, platform::Point p0) {
  polygon.closed = false;
  polygon.n = 0;
  polygon.points.assign(1, p0);
  // Between calls points holds n + 1 entries; reserving the full room avoids reallocation as
  // clicks arrive.
  polygon.points.reserve(kPolygonPoints);
}

void AddPolygonPoint(TPolygonSelection& polygon, platform::Point p) {
  if (polygon.closed || polygon.points.empty()) return;
  ++polygon.n;
  polygon.points.resize(static_cast<std::size_t>(polygon.n) + 1);
  polygon.points[static_cast<std::size_t>(polygon.n)] = p;
  polygon.closed = PolygonStartBox(polygon.points.front()).Contains(p);
  // With room for 100 points this happens at n = 98: the joining point becomes number 99, the last
  // index.
  if (!polygon.closed && polygon.n == kPolygonPoints - 2) {
    // The last room is kept for the closing point, which joins the first.
    ++polygon.n;
    polygon.points.push_back(polygon.points.front());
    polygon.closed = true;
  }
}

void ClosePolygon(TPolygonSelection& polygon) {
  // The size counts the corners so far. Three corners mean n = 2, and closing makes n = 3 with
  // four points stored.
  if (polygon.closed || polygon.points.size() < 3) return;
  ++polygon.n;
  polygon.points.push_back(polygon.points.front());
  polygon.closed = true;
}

bool FinishPolygon(TPolygonSelection& polygon) {
  if (!polygon.closed || polygon.n <= 1) {
    polygon.closed = false;
    return false;
  }
  // A click in the start box is stored where it fell, so the last point is moved exactly onto the
  // first here.
  polygon.points[static_cast<std::size_t>(polygon.n)] = polygon.points.front();
  return true;
}

std::string RubberBandText(platform::Point p0, platform::Point p) {
  // Width and height are signed: a drag to the left or upward shows negative numbers.
  return platform::FormatText("x,y: %d,%d (W: %dpx, H: %dpx)", p.h, p.v, p.h - p0.h, p.v - p0.v);
}

std::string MarqueeMoveText(platform::Point start, platform::Point m) {
  // A hex escape runs on through every hex digit after it; the x and y here end it, but a digit or
  // a letter from a to f in their place would be swallowed.
  return platform::FormatText("x,y: %d,%d (\xE2\x88\x86x,\xE2\x88\x86y: %d,%d)", m.h, m.v, m.h - start.h,
                              m.v - start.v);
}

}  // namespace qrvs::builder
