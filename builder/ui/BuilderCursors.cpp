#include "builder/ui/BuilderCursors.h"

#include <vector>

#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/Port.h"

namespace qrvs::builder {
namespace {

using platform::MakeRect;
using platform::Point;
using platform::TPort;

void Segment(TPort& port, int h0, int v0, int h1, int v1) {
  port.MoveTo(h0, v0);
  port.LineTo(h1, v1);
}

void Arrow(TPort& port) {
  port.PaintPoly({{1, 1}, {1, 12}, {4, 9}, {7, 14}, {9, 13}, {6, 8}, {10, 8}});
  Segment(port, 1, 1, 1, 12);
  Segment(port, 1, 1, 10, 8);
}

void Magnifier(TPort& port, bool plus) {
  port.FrameOval(MakeRect(1, 1, 11, 11));
  port.PenSize(2, 2);
  Segment(port, 9, 9, 13, 13);
  port.PenNormal();
  Segment(port, 3, 5, 8, 5);
  if (plus) Segment(port, 5, 3, 5, 8);
}

// Draws the picture of the cursor and answers its hot spot; nothing for an unknown id.
std::optional<Point> DrawCursor(int id, TPort& port) {
  switch (id) {
    case 4:  // the watch
      port.FrameOval(MakeRect(2, 3, 14, 15));
      port.PaintRect(MakeRect(5, 0, 11, 3));
      Segment(port, 8, 9, 8, 5);
      Segment(port, 8, 9, 11, 9);
      return Point{8, 9};
    case 128:  // a horizontal guide moving: arrows up and down from a bar
      Segment(port, 1, 7, 14, 7);
      Segment(port, 1, 8, 14, 8);
      port.PaintPoly({{7, 0}, {3, 4}, {12, 4}});
      port.PaintPoly({{7, 15}, {3, 11}, {12, 11}});
      return Point{7, 7};
    case 129:  // a vertical guide moving: arrows left and right from a bar
      Segment(port, 7, 1, 7, 14);
      Segment(port, 8, 1, 8, 14);
      port.PaintPoly({{0, 7}, {4, 3}, {4, 12}});
      port.PaintPoly({{15, 7}, {11, 3}, {11, 12}});
      return Point{7, 7};
    case 1010:  // boundary: a broken line across
      port.PenSize(2, 2);
      port.MoveTo(0, 12);
      port.LineTo(5, 4);
      port.LineTo(10, 11);
      port.LineTo(14, 2);
      return Point{0, 12};
    case 1011:  // picker: a dropper
      port.PenSize(2, 2);
      Segment(port, 1, 14, 9, 6);
      port.PenNormal();
      port.PaintOval(MakeRect(9, 1, 15, 7));
      return Point{1, 14};
    case 1012: Arrow(port); return Point{1, 1};
    case 1013:  // rotate: an arc with its head
      port.FrameOval(MakeRect(2, 2, 14, 14));
      port.EraseRect(MakeRect(0, 6, 6, 10));
      port.PaintPoly({{0, 6}, {6, 6}, {3, 10}});
      return Point{8, 8};
    case 1014:  // add atom: a ball with a plus
      port.FrameOval(MakeRect(5, 5, 15, 15));
      Segment(port, 3, 0, 3, 6);
      Segment(port, 0, 3, 6, 3);
      return Point{3, 3};
    case 1015:  // move atom: four arrows
      Segment(port, 8, 1, 8, 15);
      Segment(port, 1, 8, 15, 8);
      port.PaintPoly({{8, 0}, {5, 3}, {11, 3}});
      port.PaintPoly({{8, 16}, {5, 13}, {11, 13}});
      port.PaintPoly({{0, 8}, {3, 5}, {3, 11}});
      port.PaintPoly({{16, 8}, {13, 5}, {13, 11}});
      return Point{8, 8};
    case 1016:  // info: an i in a ring
      port.FrameOval(MakeRect(1, 1, 15, 15));
      port.PaintRect(MakeRect(7, 4, 9, 6));
      port.PaintRect(MakeRect(7, 7, 9, 12));
      return Point{8, 8};
    case 1017:  // delete atom: a cross
      port.PenSize(2, 2);
      Segment(port, 2, 2, 13, 13);
      Segment(port, 2, 13, 13, 2);
      return Point{8, 8};
    case 1018:  // cell: a parallelogram
      port.FramePoly({{1, 13}, {10, 13}, {14, 3}, {5, 3}});
      return Point{1, 13};
    case 1019:  // selection: a cross hair
    case 1020:
      Segment(port, 7, 0, 7, 15);
      Segment(port, 0, 7, 15, 7);
      return Point{7, 7};
    case 1021: Magnifier(port, true); return Point{6, 6};
    case 1022: Magnifier(port, false); return Point{6, 6};
    case 1023:  // distance: a bar between two stops
      Segment(port, 1, 8, 14, 8);
      Segment(port, 1, 4, 1, 12);
      Segment(port, 14, 4, 14, 12);
      return Point{1, 8};
    case 1024:  // angle: two arms from the vertex
      Segment(port, 1, 14, 14, 14);
      Segment(port, 1, 14, 12, 2);
      port.FrameOval(MakeRect(-5, 8, 7, 20));
      return Point{1, 14};
    case 1025:  // plane: a hatched parallelogram
      port.FramePoly({{0, 12}, {9, 12}, {15, 4}, {6, 4}});
      Segment(port, 4, 10, 11, 6);
      return Point{0, 12};
    case 1026:  // animate: a film frame with a play mark
      port.FrameRect(MakeRect(1, 2, 15, 14));
      port.PaintPoly({{6, 5}, {6, 11}, {11, 8}});
      return Point{8, 8};
    case 1027:  // lighting: a sun
      port.PaintOval(MakeRect(5, 5, 11, 11));
      Segment(port, 8, 0, 8, 3);
      Segment(port, 8, 13, 8, 15);
      Segment(port, 0, 8, 3, 8);
      Segment(port, 13, 8, 15, 8);
      Segment(port, 2, 2, 4, 4);
      Segment(port, 12, 12, 14, 14);
      Segment(port, 2, 14, 4, 12);
      Segment(port, 12, 4, 14, 2);
      return Point{8, 8};
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<platform::TCursorBits> BuilderCursor(int id) {
  platform::TOffscreenWorld picture(MakeRect(0, 0, 16, 16), 32);
  TPort& port = picture.Port();
  port.PenNormal();
  port.ForeColor(platform::kBlack);
  port.BackColor(platform::kWhite);
  const std::optional<Point> hotSpot = DrawCursor(id, port);
  if (!hotSpot) return std::nullopt;
  return platform::CursorFromPicture(port, *hotSpot);
}

TToolCursors MakeCursors(const std::function<std::optional<platform::TCursorBits>(int)>& load) {
  // Cursor id and the tools that take it, in the order they are made.
  struct TEntry {
    int id;
    std::vector<int> tools;
  };
  static const TEntry kEntries[] = {{1012, {0}},  {1016, {1}},  {1023, {9}},  {1011, {17}}, {1018, {10}},
                                    {1019, {6, 8, 7}}, {1014, {3}}, {1015, {2}}, {1017, {4}},  {1010, {5}},
                                    {1024, {14}}, {1025, {15}}, {1013, {11}}, {1027, {12}}, {1026, {13}},
                                    {1021, {16}}};
  TToolCursors cursors;
  for (const TEntry& entry : kEntries) {
    const auto cursor = load(entry.id);
    for (int tool : entry.tools) cursors.tool[static_cast<std::size_t>(tool)] = cursor;
    if (entry.id == 1011) cursors.picker = cursor;
  }
  cursors.downMagnify = load(1022);
  return cursors;
}

void ShowCursor(platform::TPlatformWindow& window, const std::optional<platform::TCursorBits>& cursor) {
  if (cursor)
    window.SetCursor(*cursor);
  else
    window.SetCursor(platform::CursorShape::Arrow);
}

}  // namespace qrvs::builder
