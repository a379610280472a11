/*
 * Draws the trimmed box and its axes from one shared state, the half extents in bounds.
 * LowerCorner and UpperCorner turn those into cell fractions, and VectorToPoint projects the
 * fractions to window points for the drawing methods and BoxCorners alike. Whoever changes bounds
 * therefore changes the faces, handles, axes and corner points together, at the next draw.
 */
#include "crystal/ui/TBoundsCrystal.h"

#include "platform/ui/Port.h"

namespace {

// The corners of the six faces (0 lower, 1 upper along x, y, z), each face's normal pointing out
// of the box by the order of its corners.
constexpr int kFaces[6][4][3] = {
    {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}},
    {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}}, {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
    {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}}, {{1, 1, 0}, {0, 1, 0}, {0, 1, 1}, {1, 1, 1}}};

constexpr platform::RGBColor kAxisGreen{4300, 30000, 4000};

}  // namespace

TBoundsCrystal::TBoundsCrystal(TWindow* window, const platform::Rect& pane, TSpecimen* specimen)
    : CCrystal(window, pane, specimen), bounds(1.0f) {
  // Half extents of 0.5 start the box as the whole cell: the lower corner is 0.5 - 0.5 = 0 and the
  // upper 0.5 + 0.5 = 1 on each axis.
  for (int r = 0; r < 3; ++r) bounds.m[r][0] = bounds.m[r][1] = bounds.m[r][2] = 0.5f;
}

TVector TBoundsCrystal::LowerCorner() const {
  return TVector(0.5f - bounds.m[0][1], 0.5f - bounds.m[1][1], 0.5f - bounds.m[2][1], 0);
}

TVector TBoundsCrystal::UpperCorner() const {
  return TVector(0.5f + bounds.m[0][2], 0.5f + bounds.m[1][2], 0.5f + bounds.m[2][2], 0);
}

std::array<platform::Point, 8> TBoundsCrystal::BoxCorners() const {
  const TVector lo = LowerCorner(), hi = UpperCorner();
  std::array<platform::Point, 8> corners;
  // The bits of i pick the upper end along x (1), y (2) and z (4), so corner 5 is upper x, lower
  // y, upper z.
  for (int i = 0; i < 8; ++i)
    corners[std::size_t(i)] = VectorToPoint(TVector(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z, 0));
  return corners;
}

void TBoundsCrystal::DrawBox(platform::TPort& port, bool visible) {
  const TVector lo = LowerCorner(), hi = UpperCorner();
  for (const auto& face : kFaces) {
    platform::Point p[4];
    for (int c = 0; c < 4; ++c)
      p[c] = VectorToPoint(TVector(face[c][0] ? hi.x : lo.x, face[c][1] ? hi.y : lo.y, face[c][2] ? hi.z : lo.z, 0));
    // The normal's component towards the viewer, with y pointing up.
    const long dx1 = p[1].h - p[0].h, dy1 = p[0].v - p[1].v, dx2 = p[2].h - p[1].h, dy2 = p[1].v - p[2].v;
    // A positive cross product means the projected corners run counter-clockwise. Points (0,0),
    // (10,0), (10,-10) give 10 * 10 - 0 * 0 = 100, a facing side. A face seen edge-on gives 0 and
    // counts as hidden.
    const bool facing = dx1 * dy2 - dy1 * dx2 > 0;
    if (facing != visible) continue;
    for (int c = 0; c < 4; ++c) {
      port.MoveTo(p[c].h, p[c].v);
      port.LineTo(p[(c + 1) % 4].h, p[(c + 1) % 4].v);
      port.FrameRect(platform::MakeRect(p[c].h - 3, p[c].v - 3, p[c].h + 3, p[c].v + 3));
    }
  }
}

void TBoundsCrystal::DrawOriginAxes(platform::TPort& port) {
  const TVector o = LowerCorner();
  const platform::Point origin = VectorToPoint(o);
  port.ForeColor(kAxisGreen);
  port.PenSize(3, 3);
  // The axes end at the fixed cell fraction 0.5, not at a fixed length: a lower corner at 0.3
  // leaves an axis 0.2 long.
  const TVector ends[3] = {TVector(0.5f, o.y, o.z, 0), TVector(o.x, 0.5f, o.z, 0), TVector(o.x, o.y, 0.5f, 0)};
  const TVector labels[3] = {TVector(0.6f, o.y, o.z, 0), TVector(o.x, 0.6f, o.z, 0), TVector(o.x, o.y, 0.6f, 0)};
  const char* const names[3] = {"A", "B", "C"};
  for (int i = 0; i < 3; ++i) {
    const platform::Point end = VectorToPoint(ends[i]);
    port.MoveTo(origin.h, origin.v);
    port.LineTo(end.h, end.v);
    const platform::Point at = VectorToPoint(labels[i]);
    port.MoveTo(at.h, at.v);
    port.DrawString(names[i]);
  }
  // The port keeps its pen and colour between calls, so both are put back for whatever is drawn
  // next.
  port.PenSize(1, 1);
  port.ForeColor(platform::kBlack);
}
