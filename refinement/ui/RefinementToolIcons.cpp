/*
 * Draws the tool icons with plain port calls into offscreen worlds when the object is constructed,
 * and afterwards copies them. DrawIcon picks the drawing function by tool number, which is also
 * the index into mIcons, and sets the pen and colour to a known state before and after. The
 * drawing functions lay out their shapes in coordinates of a 32 by 32 square, with h to the right
 * and v downwards, and later shapes cover earlier ones.
 */
#include "refinement/ui/RefinementToolIcons.h"

#include <vector>

#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/Port.h"

using platform::MakeRect;
using platform::Point;
using platform::RGBColor;
using platform::TPort;

namespace {

constexpr RGBColor kAtomBlue{8000, 24000, 56000};
constexpr RGBColor kAtomOrange{62000, 36000, 4000};
constexpr RGBColor kArrowBlue{0, 0, 52000};
constexpr RGBColor kDarkGreen{0, 40000, 0};
constexpr RGBColor kDarkRed{52000, 0, 0};
constexpr RGBColor kGrey{30000, 30000, 30000};

// A ball of radius r about (h, v): the disc in its colour, a black rim and a white highlight.
void Ball(TPort& port, int h, int v, int r, RGBColor color) {
  // The colour is left changed on return, to white once the highlight is drawn, so a caller must
  // set its own colour before drawing anything else.
  port.ForeColor(color);
  port.PaintOval(MakeRect(h - r, v - r, h + r, v + r));
  port.ForeColor(platform::kBlack);
  port.FrameOval(MakeRect(h - r, v - r, h + r, v + r));
  // Below radius 4 there is no room for a highlight. For radius 12, s is 4 and the spot runs from
  // 8 to 1 pixels left of the centre and likewise above it.
  if (r >= 4) {
    const int s = r / 3;
    port.ForeColor(platform::kWhite);
    port.PaintOval(MakeRect(h - r / 2 - s / 2, v - r / 2 - s / 2, h - r / 2 + s + 1, v - r / 2 + s + 1));
  }
}

void Line(TPort& port, int h0, int v0, int h1, int v1) {
  port.MoveTo(h0, v0);
  port.LineTo(h1, v1);
}

// A filled arrow head at (h, v) pointing along (dh, dv) (one of the four axis directions).
void Head(TPort& port, int h, int v, int dh, int dv) {
  // Turning the direction by a right angle gives the two rear corners, 4 back and 3 to each side:
  // a head at (21, 5) pointing right has its corners at (17, 8) and (17, 2).
  const int ph = -dv, pv = dh;  // across the arrow
  port.PaintPoly({Point{h, v}, Point{h - 4 * dh + 3 * ph, v - 4 * dv + 3 * pv},
                  Point{h - 4 * dh - 3 * ph, v - 4 * dv - 3 * pv}});
}

void Pointer(TPort& port) {
  // The corners are in h, v order, starting at the tip. No colour is set here; the black comes
  // from DrawIcon.
  const std::vector<Point> arrow{{10, 4}, {10, 25}, {15, 20}, {19, 28}, {22, 27}, {18, 19}, {25, 19}};
  port.PaintPoly(arrow);
}

void Select(TPort& port) {
  // The pattern gives the frame its broken look and must be reset before the corner handles, which
  // are solid 4 by 4 squares centred on the frame's corners.
  port.PenPattern(platform::kGrayPattern);
  port.FrameRect(MakeRect(5, 7, 27, 25));
  port.PenNormal();
  for (const Point corner : {Point{5, 7}, Point{27, 7}, Point{5, 25}, Point{27, 25}})
    port.PaintRect(MakeRect(corner.h - 2, corner.v - 2, corner.h + 2, corner.v + 2));
}

void Rotate(TPort& port) {
  Ball(port, 16, 16, 5, kAtomBlue);
  port.ForeColor(kArrowBlue);
  port.PenSize(2, 2);
  port.FrameOval(MakeRect(4, 4, 28, 28));
  port.PenNormal();
  port.ForeColor(platform::kWhite);
  // The order matters: the ring first, then the white gap over it, then the head, which lies from
  // 17 to 21 across and would be wiped out by a later gap.
  port.PaintRect(MakeRect(17, 2, 24, 8));  // a gap in the circle for the arrow head
  port.ForeColor(kArrowBlue);
  Head(port, 21, 5, 1, 0);
}

void Inquire(TPort& port) {
  Ball(port, 16, 16, 12, kAtomOrange);
  port.ForeColor(platform::kBlack);
  port.TextSize(18);
  // Half the text's width is taken off the centre, so the sign stays centred whatever the font: a
  // width of 10 starts it at 11.
  port.MoveTo(16 - port.StringWidth("?") / 2, 23);
  port.DrawString("?");
}

void Magnify(TPort& port) {
  port.ForeColor(platform::kBlack);
  port.PenSize(2, 2);
  port.FrameOval(MakeRect(4, 4, 22, 22));
  port.PenSize(4, 4);
  Line(port, 19, 19, 26, 26);
  port.PenNormal();
  // The thin cross is centred on (13, 13), the middle of the lens, and needs the normal pen after
  // the thick handle.
  Line(port, 9, 13, 17, 13);
  Line(port, 13, 9, 13, 17);
}

void Distance(TPort& port) {
  Ball(port, 7, 20, 5, kAtomBlue);
  Ball(port, 25, 20, 5, kAtomBlue);
  // The balls have left another colour behind, so it is set again for the arrow. The arrow's tips
  // stand directly above the ball centres at 7 and 25.
  port.ForeColor(kDarkRed);
  Line(port, 7, 8, 25, 8);
  Head(port, 7, 8, -1, 0);
  Head(port, 25, 8, 1, 0);
}

void Angle(TPort& port) {
  port.ForeColor(platform::kBlack);
  Line(port, 7, 25, 25, 25);
  Line(port, 7, 25, 21, 8);
  port.ForeColor(kDarkRed);
  // A full circle of radius 10 about the vertex (7, 25) stands for the angle's arc; its left and
  // lower parts fall outside the icon. The balls come last so that they cover the ends of the
  // lines.
  port.FrameOval(MakeRect(-3, 15, 17, 35));
  Ball(port, 7, 25, 4, kAtomBlue);
  Ball(port, 25, 25, 4, kAtomBlue);
  Ball(port, 21, 8, 4, kAtomBlue);
}

void AddOrRemove(TPort& port, bool add) {
  Ball(port, 13, 18, 9, kAtomBlue);
  port.ForeColor(add ? kDarkGreen : kDarkRed);
  // This bar alone is the minus sign; the upright bar across its middle makes it a plus.
  port.PaintRect(MakeRect(19, 6, 31, 9));
  if (add) port.PaintRect(MakeRect(24, 1, 27, 14));
}

void Move(TPort& port) {
  port.ForeColor(platform::kBlack);
  port.PenSize(2, 2);
  Line(port, 6, 15, 25, 15);
  Line(port, 15, 6, 15, 25);
  port.PenNormal();
  // The heads reach back 4 pixels from their tips, to 7 and 25, and so join the shafts, which run
  // from 6 to 25.
  Head(port, 3, 16, -1, 0);
  Head(port, 29, 16, 1, 0);
  Head(port, 16, 3, 0, -1);
  Head(port, 16, 29, 0, 1);
}

void Enlarge(TPort& port) {
  Ball(port, 7, 24, 4, kAtomOrange);
  Ball(port, 20, 13, 10, kAtomOrange);
  port.ForeColor(kGrey);
  // The short grey line links the small ball to the large one, whose radius is 10 against 4.
  Line(port, 10, 21, 13, 18);
}

void DrawIcon(TPort& port, int tool) {
  // Pointer and Select rely on this black and on the normal pen. A number without a case leaves
  // the picture empty.
  port.PenNormal();
  port.ForeColor(platform::kBlack);
  switch (tool) {
    case 0: Pointer(port); break;
    case 1: Select(port); break;
    case 2: Rotate(port); break;
    case 3: Inquire(port); break;
    case 4: Magnify(port); break;
    case 5: Distance(port); break;
    case 6: Angle(port); break;
    case 7: AddOrRemove(port, true); break;
    case 8: AddOrRemove(port, false); break;
    case 9: Move(port); break;
    case 10: Enlarge(port); break;
    default: break;
  }
  port.PenNormal();
  port.ForeColor(platform::kBlack);
}

}  // namespace

TRefinementToolIcons::TRefinementToolIcons() {
  // The loop covers exactly the indices of mIcons, so a new tool needs a larger kCount as well as
  // its case in DrawIcon.
  for (int tool = 0; tool < kCount; ++tool) {
    auto world = std::make_unique<platform::TOffscreenWorld>(MakeRect(0, 0, kSize, kSize), 32);
    DrawIcon(world->Port(), tool);
    mIcons[std::size_t(tool)] = std::move(world);
  }
}

// Defined here because the header only declares TOffscreenWorld, and the unique pointers need the
// complete type to delete it.
TRefinementToolIcons::~TRefinementToolIcons() = default;

// A number out of range makes at() throw; a negative one turns into a huge index and throws too.
// Plot instead returns without drawing.
const platform::TPort& TRefinementToolIcons::Picture(int tool) const { return mIcons.at(std::size_t(tool))->Port(); }

void TRefinementToolIcons::Plot(platform::TPort& port, int tool, const platform::Rect& where, bool inverted) const {
  // This test is what allows the unchecked index in the next line.
  if (tool < 0 || tool >= kCount || where.IsEmpty()) return;
  platform::CopyBits(mIcons[std::size_t(tool)]->Port(), port, MakeRect(0, 0, kSize, kSize), where,
                     inverted ? platform::TransferMode::NotCopy : platform::TransferMode::Copy);
}
