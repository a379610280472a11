/*
 * Draws the operations of a parsed PICT into a port, directly or while a picture is being
 * recorded. PlayPict runs a player over the operations in order, between saving and restoring the
 * port's state. For each operation the player first brings the port to the pen, colours, text
 * settings and clip that the operation names by index, then draws a line, text, a shape or pixels.
 * Round rectangles are turned into regions and arcs into polygons before they are drawn. The
 * picture's own regions are built when first needed and kept as long as the player lives.
 */
#include "picturefiles/ui/PictPicture.h"

#include <cmath>
#include <cstring>
#include <map>
#include <numbers>
#include <vector>

#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/PictureFile.h"
#include "platform/ui/Port.h"
#include "platform/ui/RecordedPicture.h"
#include "platform/ui/Region.h"

namespace {

using platform::Point;
using platform::Rect;
using platform::TPort;
using platform::TransferMode;
using platform::TRegion;

// The union of the rectangles, merged in pairs so that many rectangles do not take long.
TRegion RegionOfRects(const std::vector<Rect>& rects) {
  // Each round halves the list: five regions become 3, then 2, then 1, and an odd one at the end
  // moves up unmerged. No rectangles give a default region.
  std::vector<TRegion> level;
  level.reserve(rects.size());
  for (const Rect& r : rects) level.push_back(TRegion::FromRect(r));
  while (level.size() > 1) {
    std::vector<TRegion> next;
    next.reserve((level.size() + 1) / 2);
    for (std::size_t k = 0; k + 1 < level.size(); k += 2) next.push_back(level[k].United(level[k + 1]));
    if (level.size() % 2 != 0) next.push_back(std::move(level.back()));
    level = std::move(next);
  }
  return level.empty() ? TRegion() : std::move(level.front());
}

platform::TPattern PatternOf(const TPictPattern& rows) {
  platform::TPattern pattern;
  pattern.rows = rows;
  return pattern;
}

// A rounded rectangle: the rectangle less its corners, with an oval of the corner size in each.
TRegion RoundRectRegion(const Rect& r, Point oval) {
  // The corner oval is held between zero and the rectangle's own size, so an oversized one turns
  // the whole shape into an oval. Below 2 units there is no half to cut away and the plain
  // rectangle is the answer.
  const std::int32_t ow = std::min(std::max(oval.h, 0), r.Width());
  const std::int32_t oh = std::min(std::max(oval.v, 0), r.Height());
  if (ow < 2 || oh < 2) return TRegion::FromRect(r);
  // Two overlapping bars leave just the corners open. For a rectangle 100 wide and 60 high with a
  // 20 by 10 oval, one bar spans 10 to 90 across at full height, the other 5 to 55 down at full
  // width.
  TRegion region =
      TRegion::FromRect(platform::MakeRect(r.left + ow / 2, r.top, r.right - ow / 2, r.bottom))
          .United(TRegion::FromRect(platform::MakeRect(r.left, r.top + oh / 2, r.right, r.bottom - oh / 2)));
  // Each point is the top left of an oval's box, hence the whole oval width or height taken off at
  // the right and bottom.
  for (const Point corner : {Point{r.left, r.top}, Point{r.right - ow, r.top}, Point{r.left, r.bottom - oh},
                             Point{r.right - ow, r.bottom - oh}})
    region = region.United(TRegion::FromOval(platform::MakeRect(corner.h, corner.v, corner.h + ow, corner.v + oh)));
  return region;
}

// The points of an arc of the oval in the rectangle: angles clockwise from 12 o'clock, 45° at
// the rectangle's corner direction.
std::vector<Point> ArcPoints(const Rect& r, int start, int extent) {
  const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
  const double rx = r.Width() / 2.0, ry = r.Height() / 2.0;
  // More than one turn adds nothing, so the extent stops at 360 either way; a negative extent runs
  // anticlockwise.
  extent = std::max(-360, std::min(360, extent));
  // About one point for every 3 degrees, and at least three points even for a tiny extent.
  const int steps = std::max(2, std::abs(extent) / 3);
  std::vector<Point> points;
  for (int k = 0; k <= steps; ++k) {
    // Sine goes across and cosine is subtracted because v grows downwards. In a rectangle 100 wide
    // and 50 high at the origin, start 0 and extent 90 run in 30 steps from (50, 0) to (100, 25).
    const double a = (start + static_cast<double>(extent) * k / steps) * std::numbers::pi / 180.0;
    points.push_back({static_cast<std::int32_t>(std::lround(cx + rx * std::sin(a))),
                      static_cast<std::int32_t>(std::lround(cy - ry * std::cos(a)))});
  }
  return points;
}

// The polygon clipped to the box, one edge of the box at a time. Within the box the clipped
// polygon covers, even-odd, exactly what the polygon covers: the parts cut away are replaced by
// paths along the box's edges, which pass over no point inside. So a polygon far larger than the
// picture is filled at the cost of the picture's rows.
std::vector<Point> ClipPolygon(const std::vector<Point>& polygon, const Rect& box) {
  using TPointD = std::pair<double, double>;
  std::vector<TPointD> points;
  points.reserve(polygon.size());
  for (const Point& p : polygon) points.emplace_back(p.h, p.v);
  // One pass walks the edges, the last point joined to the first, keeps the points inside and adds
  // a point where an edge crosses the line. Cross is called just for edges with one end on each
  // side, so its divisor is never zero.
  auto clip = [&](auto inside, auto cross) {
    std::vector<TPointD> out;
    for (std::size_t k = 0; k < points.size(); ++k) {
      const TPointD& a = points[k];
      const TPointD& b = points[(k + 1) % points.size()];
      if (inside(a)) {
        out.push_back(a);
        if (!inside(b)) out.push_back(cross(a, b));
      } else if (inside(b)) {
        out.push_back(cross(a, b));
      }
    }
    points = std::move(out);
  };
  // Interpolates along the edge: from (-10, 0) to (30, 20), the line x = 0 is met at 0 + 20 * 10 /
  // 40, giving (0, 5).
  auto atX = [](double x) {
    return [x](const TPointD& a, const TPointD& b) {
      return TPointD{x, a.second + (b.second - a.second) * (x - a.first) / (b.first - a.first)};
    };
  };
  auto atY = [](double y) {
    return [y](const TPointD& a, const TPointD& b) {
      return TPointD{a.first + (b.first - a.first) * (y - a.second) / (b.second - a.second), y};
    };
  };
  const double left = box.left, right = box.right, top = box.top, bottom = box.bottom;
  // Each pass works on what the previous one left. Points on the line count as inside, and a
  // polygon wholly outside ends up empty.
  clip([&](const TPointD& p) { return p.first >= left; }, atX(left));
  clip([&](const TPointD& p) { return p.first <= right; }, atX(right));
  clip([&](const TPointD& p) { return p.second >= top; }, atY(top));
  clip([&](const TPointD& p) { return p.second <= bottom; }, atY(bottom));
  // Rounding waits until all four cuts are done, so that a later cut does not build on rounded
  // crossings.
  std::vector<Point> result;
  result.reserve(points.size());
  for (const TPointD& p : points)
    result.push_back(
        {static_cast<std::int32_t>(std::lround(p.first)), static_cast<std::int32_t>(std::lround(p.second))});
  return result;
}

// Keeps references to the picture and the port, so both must outlive it. Between operations the
// port's settings must stay as Apply left them, because Apply does not set the same state twice in
// a row.
class TPictPlayer {
public:
  TPictPlayer(const TPictPicture& picture, TPort& port) : mPicture(picture), mPort(port) {}

  void Play() {
    for (const TPictOp& op : mPicture.ops) {
      Apply(op.state);
      switch (op.kind) {
        case TPictOpKind::kLine:
          mPort.MoveTo(op.from.h, op.from.v);
          mPort.LineTo(op.to.h, op.to.v);
          break;
        case TPictOpKind::kText: Text(op); break;
        case TPictOpKind::kShape: Shape(op); break;
        case TPictOpKind::kPixels: Pixels(op); break;
      }
    }
  }

private:
  // The index must be a valid place in the picture's regions; callers whose index may be negative,
  // meaning none, test for that first. References handed out stay valid while further regions are
  // added, since a map does not move its elements.
  const TRegion& Region(std::int32_t index) {
    auto found = mRegions.find(index);
    if (found == mRegions.end())
      found = mRegions.emplace(index, RegionOfRects(mPicture.regions[static_cast<std::size_t>(index)])).first;
    return found->second;
  }

  void Apply(std::uint32_t index) {
    // Neighbouring operations often share a state, and setting it again would be wasted work. This
    // relies on the drawing methods putting back any setting they change.
    if (index == mApplied) return;
    mApplied = index;
    const TPictState& s = mPicture.states[index];
    mPort.PenSize(s.penSize.h, s.penSize.v);
    // Just the low three bits select the transfer mode, so a pen mode of 10 acts as 2.
    mPort.PenMode(static_cast<TransferMode>(s.penMode & 7));
    mPort.PenPattern(PatternOf(s.penPattern));
    mPort.ForeColor(s.fore);
    mPort.BackColor(s.back);
    mPort.TextFont(s.font);
    mPort.TextSize(s.textSize);
    mPort.TextFace(s.textFace);
    mPort.TextMode(static_cast<TransferMode>(s.textMode & 7));
    // A negative clip index means the state has no clip region, and drawing is then held to the
    // picture's frame.
    if (s.clip < 0)
      mPort.ClipRect(mPicture.frame);
    else
      mPort.SetClip(Region(s.clip));
  }

  // Text whose line cannot reach the frame is not drawn (its glyphs would be made for nothing).
  void Text(const TPictOp& op) {
    const std::string& text = mPicture.texts[op.index];
    const std::int64_t size = mPicture.states[op.state].textSize;
    // A rough reach for the line: its byte count times the text size. Ten bytes at size 12 count
    // as 120 units, so text starting 130 units left of the frame is skipped. The 64-bit type keeps
    // long texts from overflowing.
    const std::int64_t length = static_cast<std::int64_t>(text.size()) * size;
    const Rect& f = mPicture.frame;
    if (op.from.h - size > f.right || op.from.h + length < f.left || op.from.v - 2 * size > f.bottom ||
        op.from.v + size < f.top)
      return;
    mPort.MoveTo(op.from.h, op.from.v);
    mPort.DrawString(text);
  }

  // Painting with the fill pattern in copy mode, then the pen as it was.
  template <typename Paint>
  void WithFill(std::uint32_t state, Paint paint) {
    // The pen pattern and mode must be put back here: the next operation may name the same state,
    // and Apply would then leave the fill pattern in the pen.
    const TPictState& s = mPicture.states[state];
    mPort.PenPattern(PatternOf(s.fillPattern));
    mPort.PenMode(TransferMode::Copy);
    paint();
    mPort.PenPattern(PatternOf(s.penPattern));
    mPort.PenMode(static_cast<TransferMode>(s.penMode & 7));
  }

  void RegionVerb(TPictVerb verb, const TRegion& region, std::uint32_t state) {
    switch (verb) {
      case TPictVerb::kFrame: {
        // The frame is the region less a copy of itself shrunk by the pen size, which leaves a
        // band inside the outline. With a 2 by 2 pen, a 40 by 30 rectangle keeps a border around a
        // 36 by 26 hole.
        const Point pen = mPort.GetPenSize();
        mPort.PaintRegion(region.Subtracted(region.Inset(pen.h, pen.v)));
        break;
      }
      case TPictVerb::kPaint: mPort.PaintRegion(region); break;
      case TPictVerb::kErase: mPort.EraseRegion(region); break;
      case TPictVerb::kInvert: mPort.InvertRegion(region); break;
      case TPictVerb::kFill: WithFill(state, [&] { mPort.PaintRegion(region); }); break;
    }
  }

  void PolyVerb(TPictVerb verb, const std::vector<Point>& outline, bool closed, std::uint32_t state) {
    if (outline.empty()) return;
    const Rect& f = mPicture.frame;
    // A framed outline is not clipped, because the cuts would add lines along the box that would
    // be drawn. For the other verbs the 2-unit margin puts those added edges outside the frame: a
    // frame 100 wide from 0 is clipped at -2 and 102.
    const std::vector<Point> points =
        verb == TPictVerb::kFrame
            ? outline
            : ClipPolygon(outline, platform::MakeRect(f.left - 2, f.top - 2, f.right + 2, f.bottom + 2));
    if (points.empty()) return;
    switch (verb) {
      case TPictVerb::kFrame:
        mPort.MoveTo(points.front().h, points.front().v);
        for (std::size_t k = 1; k < points.size(); ++k) mPort.LineTo(points[k].h, points[k].v);
        if (closed) mPort.LineTo(points.front().h, points.front().v);
        break;
      case TPictVerb::kPaint: mPort.PaintPoly(points); break;
      case TPictVerb::kErase: mPort.ErasePoly(points); break;
      case TPictVerb::kInvert: mPort.InvertPoly(points); break;
      case TPictVerb::kFill: WithFill(state, [&] { mPort.PaintPoly(points); }); break;
    }
  }

  void Shape(const TPictOp& op) {
    const Rect& r = op.rect;
    switch (op.shape) {
      case TPictShape::kRect:
        switch (op.verb) {
          case TPictVerb::kFrame: mPort.FrameRect(r); break;
          case TPictVerb::kPaint: mPort.PaintRect(r); break;
          case TPictVerb::kErase: mPort.EraseRect(r); break;
          case TPictVerb::kInvert: mPort.InvertRect(r); break;
          // FillRect takes the pattern itself, so the pen is not touched and WithFill is not
          // needed.
          case TPictVerb::kFill: mPort.FillRect(r, PatternOf(mPicture.states[op.state].fillPattern)); break;
        }
        break;
      case TPictShape::kOval:
        switch (op.verb) {
          case TPictVerb::kFrame: mPort.FrameOval(r); break;
          case TPictVerb::kPaint: mPort.PaintOval(r); break;
          case TPictVerb::kErase: mPort.EraseOval(r); break;
          case TPictVerb::kInvert: mPort.InvertOval(r); break;
          case TPictVerb::kFill: WithFill(op.state, [&] { mPort.PaintOval(r); }); break;
        }
        break;
      case TPictShape::kRoundRect:
        RegionVerb(op.verb, RoundRectRegion(r, mPicture.states[op.state].ovalSize), op.state);
        break;
      case TPictShape::kArc: {
        std::vector<Point> points = ArcPoints(r, op.startAngle, op.arcAngle);
        if (op.verb == TPictVerb::kFrame) {
          PolyVerb(op.verb, points, false, op.state);
        } else {
          // The centre goes in front of the curve's points, so that the filled polygon is a wedge.
          // Framing draws the curve alone, without the two radii.
          points.insert(points.begin(), Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
          PolyVerb(op.verb, points, true, op.state);
        }
        break;
      }
      case TPictShape::kPolygon: PolyVerb(op.verb, mPicture.polygons[op.index], false, op.state); break;
      case TPictShape::kRegion: RegionVerb(op.verb, Region(static_cast<std::int32_t>(op.index)), op.state); break;
    }
  }

  void Pixels(const TPictOp& op) {
    const TPictPixelMap& map = mPicture.pixelMaps[op.index];
    platform::TOffscreenWorld world(map.bounds, 32);
    TPort& source = world.Port();
    const auto w = static_cast<std::size_t>(map.bounds.Width());
    std::uint8_t* base = source.BaseAddress();
    // Copied row by row because the world's rows may be longer than the map's, which are packed: a
    // map 10 pixels wide supplies 40 bytes per row.
    for (std::int32_t y = 0; y < map.bounds.Height(); ++y)
      std::memcpy(base + static_cast<std::size_t>(y) * static_cast<std::size_t>(source.RowBytes()),
                  map.pixels.data() + static_cast<std::size_t>(y) * w, w * sizeof(std::uint32_t));
    // Cutting the source to the map's bounds keeps the copy from reading beyond the pixels just
    // filled in.
    const Rect sourceRect = platform::SectRect(op.source, map.bounds);
    if (sourceRect.IsEmpty() || op.rect.IsEmpty()) return;
    const TRegion* mask = op.mask >= 0 ? &Region(op.mask) : nullptr;
    platform::CopyBits(source, mPort, sourceRect, op.rect, static_cast<TransferMode>(op.mode & 7), mask);
  }

  const TPictPicture& mPicture;
  TPort& mPort;
  // The largest index stands for no state yet, so that state 0 is also applied when it comes
  // first.
  std::uint32_t mApplied = static_cast<std::uint32_t>(-1);
  std::map<std::int32_t, TRegion> mRegions;
};

}  // namespace

void PlayPict(const TPictPicture& picture, TPort& port) {
  const auto saved = port.SaveState();
  // A new player for each call knows nothing of earlier settings, so changes made to the port
  // between calls cannot mislead Apply.
  TPictPlayer(picture, port).Play();
  port.RestoreState(*saved);
}

std::unique_ptr<platform::TRecordedPicture> RecordPict(const TPictPicture& picture) {
  return platform::RecordPicture(picture.frame, 32, [&](TPort& port) { PlayPict(picture, port); });
}

std::unique_ptr<platform::TRecordedPicture> ReadPictPicture(const std::filesystem::path& path, std::string& why) {
  TPictPicture picture;
  // The file is read completely before recording starts, so a refused file leaves no partly drawn
  // picture.
  if (!ReadPictFile(path, picture, why)) return nullptr;
  return RecordPict(picture);
}
