#pragma once
// The canvas's one marquee selection and the geometry of the rubber bands that make it: the kinds
// of rubber band, the marquee's bounds and pixels, the corner a Shift-drag squares, the polygon
// clicked out corner by corner, the marching pattern's step, and the two checks the region
// commands make before they use the marquee. Points are window points of the canvas (v downward),
// a pixel (h, v) the unit square whose top-left corner is (h, v), as in the platform's regions.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "builder/SectionEdits.h"
#include "platform/Geometry.h"

namespace qrvs::builder {

class TBuilderState;

// The kinds of rubber band: the selection kinds end as the marquee, the others are drawn into the
// canvas.
enum ObjectType : std::int32_t {
  kLineObject = 0,
  kOvalObject = 1,
  kOvalSelection = 2,
  kRectObject = 3,
  kRoundRectSelection = 4,
  kOptionLineObject = 6,
  kRectSelection = 7,
};

// The marquee's shape, which decides how its outline marches.
enum RoiType : std::int32_t { kRoiPolygon = 0, kRoiRect = 1, kRoiOval = 2, kRoiRoundRect = 3 };

// The pixels of a marquee as bands of rows, each a sorted list of disjoint column intervals, so
// that a test costs a binary search over the bands: the atom selection asks it for every atom.
class TSelectionArea {
public:
  TSelectionArea() = default;
  // From disjoint rectangles, as the platform's region lists them; overlapping ones are merged.
  explicit TSelectionArea(const std::vector<platform::Rect>& rects);

  bool IsEmpty() const { return mBands.empty(); }
  const platform::Rect& Bounds() const { return mBounds; }
  bool Contains(platform::Point p) const {
    if (!mBounds.Contains(p)) return false;
    if (mRowBand.empty()) return BandContains(p);
    const std::uint32_t band = mRowBand[static_cast<std::size_t>(p.v - mBounds.top)];
    return band != kNoBand && ColumnsContain(mBands[band], p.h);
  }
  // Disjoint rectangles covering the area, top to bottom and left to right.
  std::vector<platform::Rect> Rects() const;
  // The columns [left, right) the area holds in each row of its bounds, from the top (left ==
  // right in a row it leaves out), when no row holds two stretches (a rectangle, an oval); false,
  // with `spans` empty, for any other area or an empty one.
  struct TRowSpan {
    std::int32_t left = 0, right = 0;
  };
  bool RowSpans(std::vector<TRowSpan>& spans) const;
  void Translate(std::int32_t dh, std::int32_t dv);

  friend bool operator==(const TSelectionArea&, const TSelectionArea&) = default;

private:
  struct TBand;
  bool BandContains(platform::Point p) const;
  bool ColumnsContain(const TBand& band, std::int32_t h) const;
  static constexpr std::uint32_t kNoBand = ~std::uint32_t{0};
  // Areas up to this many rows high find a row's band by a table.
  static constexpr std::int32_t kMaxIndexedRows = 1 << 16;

  struct TBand {
    std::int32_t top = 0, bottom = 0;
    std::uint32_t first = 0, last = 0;  // its intervals [first, last) in mColumns
    friend bool operator==(const TBand&, const TBand&) = default;
  };
  struct TColumns {
    std::int32_t left = 0, right = 0;
    friend bool operator==(const TColumns&, const TColumns&) = default;
  };
  std::vector<TBand> mBands;  // by increasing top, not touching each other's rows
  std::vector<TColumns> mColumns;
  // The band of each row from the top of the bounds (kNoBand between bands); empty for a taller
  // area, which searches its bands.
  std::vector<std::uint32_t> mRowBand;
  platform::Rect mBounds;
};

// The polygon selection's buffer: points 0 to n of room for kPolygonPoints; point 0 is the first
// click, and after closing point n equals point 0.
inline constexpr std::int32_t kPolygonPoints = 100;
struct TPolygonSelection {
  bool closed = false;
  std::int32_t n = 0;
  std::vector<platform::Point> points;
};

struct TSelectionState {
  bool roiSet = false;
  platform::Rect roiRect;  // the marquee's bounding rectangle
  RoiType typeOfRoi = kRoiRect;
  TSelectionArea area;  // the marquee's pixels
  // Counts every change of the area, so that the windows know when their copy of it is stale.
  std::uint64_t areaVersion = 0;
  platform::Rect oldRoiRect;     // the marquee before the last drag step
  platform::Point mouseDownLoc;  // where the last marquee drag started
  std::int32_t patIndex = 0;     // the marching pattern in use, 0..7
  TPolygonSelection polygon;
};

// The rectangle with the two points as opposite corners.
platform::Rect SpannedRect(platform::Point a, platform::Point b);
// The far corner of a Shift-drag from p0: the shape made square with the smaller extent as its
// side, keeping the drag's direction on both axes.
platform::Point SquareCorner(platform::Point p0, platform::Point p);
// The pointer kept on the canvas: h in 0..width, v in 0..height.
platform::Point ClampToCanvas(platform::Point p, std::int32_t width, std::int32_t height);
// The polygon's Shift-constrained segment from `last`: horizontal when it is flatter than 45°,
// else vertical.
platform::Point ConstrainSegment(platform::Point last, platform::Point p);

// The marquee becomes the shape of `type` in `rect` with these pixels.
void SetSelection(TSelectionState& selection, RoiType type, const platform::Rect& rect, TSelectionArea area);
// The whole drawing area as a rectangle marquee.
void SelectWholeArea(TBuilderState& state);
// No marquee (its pixels are forgotten too).
void ClearSelection(TSelectionState& selection);
bool SelectionContains(const TSelectionState& selection, platform::Point p);
// The marquee and its pixels moved by (dh, dv).
void MoveSelection(TSelectionState& selection, std::int32_t dh, std::int32_t dv);
// The next marching pattern, answered.
std::int32_t AdvancePattern(TSelectionState& selection);

// The marquee as the region commands take it (its bounds and pixels, read when asked); nothing
// without a marquee.
std::optional<TCanvasRegion> SelectionCanvasRegion(const TBuilderState& state);

// The checks of the region commands. Each says its message and answers true when the command
// must stop: no marquee ("No Selection Made"), or a marquee reaching beyond the drawing area
// ("Region must be entirely within the window").
bool NoSelection(const TBuilderState& state);
bool NotInBounds(const TBuilderState& state);

// The polygon's start box: the 8 × 8 pixels around the first click.
platform::Rect PolygonStartBox(platform::Point p0);
// Starts the polygon at p0.
void StartPolygon(TPolygonSelection& polygon, platform::Point p0);
// One click of the polygon at p: the next point, closing the polygon when it lies in the start
// box. The buffer never grows past its room: the click that fills its last point but one closes
// the polygon by itself, its last point then joining the first.
void AddPolygonPoint(TPolygonSelection& polygon, platform::Point p);
// Closes the polygon at its last corner (a double click there, or Return): its side back to the
// first point is added. A polygon of fewer than three corners stays open.
void ClosePolygon(TPolygonSelection& polygon);
// A closed polygon: point n becomes point 0. False (nothing to keep) when its first click already
// closed it.
bool FinishPolygon(TPolygonSelection& polygon);

// The position texts of the drags: a rubber band from p0 to p, a marquee moved from `start` to m.
std::string RubberBandText(platform::Point p0, platform::Point p);
std::string MarqueeMoveText(platform::Point start, platform::Point m);

}  // namespace qrvs::builder
