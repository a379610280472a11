/*
 * Paints a crystal view into a port: shaded balls prerendered or stamped for the screen, smooth or
 * dithered balls for print, flat discs, cell faces and origin axes. Nothing here sorts by depth;
 * the picture comes from painting order, so far faces go first, then the atoms in the order of
 * mScreenAtoms, then near faces and the axes. Screen positions count upwards from the bottom of
 * the view, so the drawing code subtracts them from the view height. DrawCrystalView also leaves
 * the crystal's object rectangle behind, which CreateCrystalPicture later takes as its frame. Pen
 * size and colour are shared port state, and the routines that change them set them back to plain
 * values.
 */
#include "crystal/ui/CrystalDrawing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "app/ui/ApplicationColors.h"
#include "app/ui/ApplicationFunctions.h"
#include "crystal/ElementData.h"
#include "numeric/Rounding.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/PixelSprite.h"
#include "platform/ui/Port.h"
#include "platform/ui/Printing.h"
#include "platform/ui/RecordedPicture.h"
#include "platform/ui/Region.h"

namespace {

constexpr platform::RGBColor kBallBlack{0, 0, 0};
constexpr platform::RGBColor kSelectedRed{65535, 0, 0};

// Clamps before the cast, because converting a float outside the 16-bit range to an unsigned
// integer is undefined; the brightening loops push components right up to that limit.
std::uint16_t BallComponent(float value) {
  return static_cast<std::uint16_t>(std::clamp(value, 0.0f, 65535.0f));
}

platform::RGBColor BallColor(const float c[3]) {
  return {BallComponent(c[0]), BallComponent(c[1]), BallComponent(c[2])};
}

// The last four arguments are offsets from the centre (h, v), not sizes: centre (10, 10) with -3,
// -3, 3, 3 gives the rectangle from 7 to 13 both ways.
platform::Rect OvalAbout(std::int32_t h, std::int32_t v, std::int32_t left, std::int32_t top,
                         std::int32_t right, std::int32_t bottom) {
  return platform::MakeRect(left + h, top + v, right + h, bottom + v);
}

}  // namespace

// The ball is rendered here once, so that drawing an atom later is a single masked copy. The port
// sets the depth of the offscreen world and is the target of Draw; with a null port the world is
// 32 bits deep and DrawInto can still be used.
TAtomBall::TAtomBall(platform::TPort* port, float factor, const TAtom& atom)
    : mColor(atom.color), mRadius(factor * atom.radius), mPort(port) {
  // A radius that is not a number, negative or absurd would make a useless or huge world.
  if (!(mRadius >= 0)) mRadius = 0;
  // The cap keeps the offscreen world to at most 8192 pixels a side.
  mRadius = std::min(mRadius, 4096.0f);
  Create();
}

TAtomBall::~TAtomBall() = default;

platform::Rect TAtomBall::WorldBounds(float radius) {
  const int a = static_cast<int>(radius);
  const int b = a > 2 ? a : 3;
  return platform::MakeRect(a - b, a - b, a + b, a + b);
}

// The number of discs in the bright spot, which is also its radius in pixels: 10 gives 3, a radius
// below 3 gives none, and from 48 on it stays at 16.
int TAtomBall::HighlightSteps(float radius) { return std::min(static_cast<int>(radius / 3), 16); }

// A quarter of the atom's colour, the darkest tone of the shading. DrawShadedAtom starts from it
// too, so both kinds of ball have the same shadow side.
platform::RGBColor TAtomBall::BaseColor(platform::RGBColor color) {
  return {static_cast<std::uint16_t>(color.red * 0.25f),
          static_cast<std::uint16_t>(color.green * 0.25f),
          static_cast<std::uint16_t>(color.blue * 0.25f)};
}

// Builds the shading from 64 ever smaller and brighter discs painted over each other, whose
// centres wander from near the middle towards the light. What stays visible of a disc is the rim
// the next one leaves uncovered, so the steps must run from dark to bright.
void TAtomBall::Create() {
  const platform::Rect bounds = WorldBounds(mRadius);
  mWorld = std::make_unique<platform::TOffscreenWorld>(bounds, mPort ? mPort->Depth() : 32);
  platform::TPort& port = mWorld->Port();
  const int a = static_cast<int>(mRadius);
  const int b = a > 2 ? a : 3;
  const int n = HighlightSteps(mRadius);
  const platform::RGBColor base = BaseColor(mColor);
  port.ForeColor(base);
  port.PaintOval(bounds);
  float c[3] = {static_cast<float>(base.red), static_cast<float>(base.green),
                static_cast<float>(base.blue)};
  // This is the square root of 1.05, about 1.025, so 64 steps brighten by 1.05 to the power 32,
  // about 4.8 times. Starting from a quarter, the last disc has about 1.2 times the atom's colour,
  // with components cut off at full intensity.
  const float f = static_cast<float>(std::exp(std::log(1.05) * 32 / 64));
  // The height of the light above the screen plane, about 65 degrees. The tangent is 3 / √2, which
  // belongs to a light along (1, 1, 3), the direction DrawHalfToneAtoms uses as well.
  const float elevation = std::atan(2.1213205f);
  const int shift = static_cast<int>(mRadius);
  int o = 0;
  for (int s = 0; s < 64; ++s) {
    for (float& component : c) component = std::min(component * f, 65535.0f);
    // The points within the angle tau of the light form a cap whose near and far ends project to F
    // and G along the light's direction. Their mean is the disc's offset and half their difference
    // its radius. With b = 100 the first disc has offset 3 and radius 95, the last offset 29 and
    // radius 15.
    const float tau = std::acos(static_cast<float>(s) / 64);
    const float F = static_cast<float>(b * std::cos(static_cast<double>(std::max(elevation - tau, 0.0f))));
    const float G = static_cast<float>(b * std::cos(static_cast<double>(tau + elevation)));
    // The factor 1 / √2 splits the offset equally between right and up. The value is kept after
    // the loop, because the bright spot is centred on the last disc.
    o = static_cast<int>((F + G) * 0.5f * 0.70710677f);
    const int H = static_cast<int>((F - G) * 0.5f);
    port.ForeColor(BallColor(c));
    port.PaintOval(OvalAbout(shift, shift, o - H, -o - H, o + H, -o + H));
  }
  // The bright spot fades from the last shade to white. The step is 1.5 / n of the largest gap to
  // full intensity, so white is reached before the discs run out: with n = 3 they are drawn at no,
  // half and the full gap, with radii 3, 2 and 1.
  if (n > 0) {
    double step = 0;
    for (float component : c) step = std::max(step, (65535.0 - component) * 1.5 / n);
    for (int j = 0; j < n; ++j) {
      port.ForeColor(BallColor(c));
      port.PaintOval(OvalAbout(o + shift, -o + shift, j - n, j - n, n - j, n - j));
      for (float& component : c)
        component = static_cast<float>(std::min(component + step, 65535.0));
    }
  }
  port.ForeColor(kBallBlack);
}

void TAtomBall::Draw(float h, float v) const {
  if (mPort) DrawInto(*mPort, h, v);
}

// Copies the ball so that (h, v) is its centre. The oval mask lies one pixel inside the target,
// which keeps the world's corners out and also covers rounding: a radius of 10.7 makes d = 21
// while the world is 20 wide, and the mask stops before that extra column.
void TAtomBall::DrawInto(platform::TPort& port, float h, float v) const {
  if (!mWorld) return;
  const int d = static_cast<int>(2 * mRadius);
  const platform::Rect source = platform::MakeRect(0, 0, d, d);
  const int dh = static_cast<int>(h - mRadius), dv = static_cast<int>(v - mRadius);
  const platform::Rect target = platform::MakeRect(dh, dv, dh + d, dv + d);
  const platform::TRegion mask = platform::TRegion::FromOval(
      platform::MakeRect(target.left + 1, target.top + 1, target.right - 1, target.bottom - 1));
  platform::CopyBits(mWorld->Port(), port, source, target, platform::TransferMode::Copy, &mask);
}

namespace {

// Grows the rectangle to include the point.
void GrowCrystalRect(platform::Rect& r, std::int32_t h, std::int32_t v) {
  r.left = std::min(r.left, h);
  r.top = std::min(r.top, v);
  r.right = std::max(r.right, h);
  r.bottom = std::max(r.bottom, v);
}

// The clamp keeps far-off positions, as at extreme zoom, within what a 32-bit integer can hold
// before the cast.
std::int32_t NearPixel(float x) {
  return static_cast<std::int32_t>(numeric::near(std::clamp(x, -1.0e8f, 1.0e8f)));
}

}  // namespace

// Draws the outlines of the faces on one side of the block; a face seen exactly edge-on (normal z
// of 0) counts as turned away. The extent, when given, grows by the corners of the faces drawn in
// this call, so both sides must be drawn with the same rectangle to cover the block. The colour is
// black on return, which the ring colour of the balls drawn next depends on.
void DrawCrystalFaces(TCrystal& crystal, platform::TPort& port, bool visible,
                      platform::Rect* extent) {
  const bool selected = crystal.IsSelected();
  port.ForeColor(selected ? kSelectedRed : kBallBlack);
  if (selected) port.PenSize(3, 3);
  for (const UCellFace& face : crystal.mCellFaces) {
    if ((face.normal.z > 0) != visible) continue;
    platform::Point p[4];
    for (int c = 0; c < 4; ++c) {
      p[c] = {NearPixel(face.corners[c][0]), NearPixel(crystal.mViewHeight - face.corners[c][1])};
      if (extent) GrowCrystalRect(*extent, p[c].h, p[c].v);
    }
    for (int c = 0; c < 4; ++c) {
      port.MoveTo(p[c].h, p[c].v);
      port.LineTo(p[(c + 1) % 4].h, p[(c + 1) % 4].v);
    }
  }
  if (selected) {
    port.ForeColor(kBallBlack);
    port.PenSize(1, 1);
  }
}

namespace {

// The ring around a ball: the oval of radius R about (h, v), inset by a pixel when R > 4, framed
// with a 2-pixel pen.
void FrameBallRing(platform::TPort& port, float h, float v, float R, platform::RGBColor ring) {
  platform::Rect box = platform::MakeRect(static_cast<int>(h - R), static_cast<int>(v - R),
                                          static_cast<int>(h + R), static_cast<int>(v + R));
  if (R > 4) box = platform::MakeRect(box.left + 1, box.top + 1, box.right - 1, box.bottom - 1);
  port.ForeColor(ring);
  port.PenSize(2, 2);
  port.FrameOval(box);
  port.PenSize(1, 1);
}

// The ball and its ring as a sprite anchored at the atom's centre.
platform::TPixelSprite MakeBallSprite(const TAtomBall* ball, float R, platform::RGBColor ring) {
  const float extent = std::max(R, ball ? ball->Radius() : 0.0f);
  const auto reach = static_cast<std::int32_t>(std::ceil(extent)) + 4;
  return platform::MakePixelSprite(reach, [&](platform::TPort& port, std::int32_t h, std::int32_t v) {
    if (ball) ball->DrawInto(port, static_cast<float>(h), static_cast<float>(v));
    FrameBallRing(port, static_cast<float>(h), static_cast<float>(v), R, ring);
  });
}

}  // namespace

// Draws the atoms in list order, so later ones cover earlier ones. Balls are rendered once per
// atom type and reused. The rings take the colour the port has on entry, so the caller chooses it
// by what it drew or set before.
void Draw3DScreenBalls(TCrystal& crystal, platform::TPort& port, bool sprites) {
  // Pixels per ångström. At 0.05 ångström per pixel k is 20, and with an atom size factor of 0.5 a
  // radius of 1.2 becomes 12 pixels.
  const float k = 1.0f / crystal.mAngstromPerPixel;
  const float factor = k * crystal.mAtomSizeFactor;
  // Maps atomic number - 1 to an index into balls, or -1 when the element has no type; such atoms
  // are drawn as a bare ring. If two types share an element, the later one is used.
  std::array<int, kNumElements> ballOfElement;
  ballOfElement.fill(-1);
  std::vector<std::unique_ptr<TAtomBall>> balls;
  if (crystal.mAtomTypes) {
    for (const TAtom& type : crystal.mAtomTypes->atoms) {
      if (type.atomicNumber < 1 || type.atomicNumber > kNumElements) continue;
      ballOfElement[type.atomicNumber - 1] = static_cast<int>(balls.size());
      balls.push_back(std::make_unique<TAtomBall>(&port, factor, type));
    }
  }
  // The stored count may be negative or exceed the list, so it is limited to what can be indexed.
  const std::size_t n = std::min(static_cast<std::size_t>(std::max(crystal.mNumScreenAtoms, 0)),
                                 crystal.mScreenAtoms.size());
  const platform::RGBColor ring = port.GetForeColor();
  const bool stamp = sprites && platform::PortTakesSprites(port);
  const platform::Rect bounds = port.Bounds();
  const platform::Point origin = port.Origin();
  std::uint8_t* base = stamp ? port.BaseAddress() : nullptr;
  const int rowBytes = stamp ? port.RowBytes() : 0;
  // Sprites by ball and ring radius: atoms of one element nearly always share both.
  struct TSpriteKey {
    int ball;
    float R;
    std::size_t sprite;
  };
  std::vector<TSpriteKey> keys;
  std::vector<platform::TPixelSprite> made;
  for (std::size_t i = 0; i < n; ++i) {
    const SAtom& s = crystal.mScreenAtoms[i];
    const float h = static_cast<float>(crystal.mViewRect.left + s.screenH);
    const float v = static_cast<float>(crystal.mViewRect.top + crystal.mViewHeight - s.screenV);
    // The ring never gets smaller than 3 pixels, so tiny atoms stay visible when zoomed out,
    // though the ball inside keeps its true radius.
    const float R = std::max(3.0f, factor * s.radius);
    const int ball = s.atomicNumber >= 1 && s.atomicNumber <= kNumElements
                         ? ballOfElement[s.atomicNumber - 1]
                         : -1;
    const TAtomBall* theBall = ball >= 0 ? balls[static_cast<std::size_t>(ball)].get() : nullptr;
    if (stamp) {
      // The size of made serves as the mark for "not found" and is at the same time the index the
      // new sprite will get. Comparing the float radii exactly is enough: equal atom radii give
      // equal results, and a miss merely makes another sprite.
      std::size_t which = made.size();
      for (const TSpriteKey& key : keys)
        if (key.ball == ball && key.R == R) which = key.sprite;
      if (which == made.size()) {
        made.push_back(MakeBallSprite(theBall, R, ring));
        keys.push_back({ball, R, which});
      }
      const platform::TPixelSprite& sprite = made[which];
      // Left and above the port's origin the pixel rounding of the copies differs: those few
      // atoms take the one-by-one road below.
      if (h - sprite.reach >= 0 && v - sprite.reach >= 0) {
        // Stamping writes straight into pixel memory, so the port's origin is subtracted from the
        // window position. Stamped and one-by-one atoms share this loop; drawing them in separate
        // passes would break their overlap.
        platform::StampPixelSprite(sprite, base, rowBytes, bounds.Width(), 0, bounds.Height(),
                                   static_cast<std::int32_t>(h) - origin.h, static_cast<std::int32_t>(v) - origin.v);
        continue;
      }
    }
    if (theBall) theBall->Draw(h, v);
    FrameBallRing(port, h, v, R, ring);
  }
  port.ForeColor(ring);
  if (stamp) port.Flush();
}

// Draws the three axes from the origin to coordinate 0.5, with the letters at 0.6, just beyond the
// tips. The view matrix is scaled by k except for its last column, which is added afterwards and
// so is already in pixels.
void DrawCrystalOrigin(TCrystal& crystal, platform::TPort& port) {
  const float k = 1.0f / crystal.mAngstromPerPixel;
  const auto& m = crystal.mViewMatrix.m;
  auto project = [&](float x, float y, float z) {
    return platform::Point{
        crystal.mViewRect.left + NearPixel(k * (m[0][0] * x + m[0][1] * y + m[0][2] * z) + m[0][3]),
        crystal.mViewRect.top + crystal.mViewHeight -
            NearPixel(k * (m[1][0] * x + m[1][1] * y + m[1][2] * z) + m[1][3])};
  };
  const platform::Point origin = project(0, 0, 0);
  const platform::Point ends[3] = {project(0.5f, 0, 0), project(0, 0.5f, 0), project(0, 0, 0.5f)};
  const platform::Point labels[3] = {project(0.6f, 0, 0), project(0, 0.6f, 0),
                                     project(0, 0, 0.6f)};
  port.PenSize(3, 3);
  port.ForeColor(platform::RGBColor{4300, 30000, 4000});
  for (const platform::Point& end : ends) {
    port.MoveTo(origin.h, origin.v);
    port.LineTo(end.h, end.v);
  }
  const char* names[3] = {"A", "B", "C"};
  for (int i = 0; i < 3; ++i) {
    port.MoveTo(labels[i].h, labels[i].v);
    port.DrawString(names[i]);
  }
  port.PenNormal();
  port.ForeColor(kBallBlack);
}

// The far faces are painted before the atoms and the near ones after, so the atoms appear inside
// the block. The view mode governs just the cell and the axes; the atoms are drawn in any mode.
void DrawCrystalUnitCell(TCrystal& crystal, platform::TPort& port, platform::Rect* extent) {
  if (crystal.mViewMode == 0 && crystal.mShowUnitCell) DrawCrystalFaces(crystal, port, false, extent);
  Draw3DScreenBalls(crystal, port);
  if (crystal.mViewMode == 0) {
    if (crystal.mShowUnitCell) DrawCrystalFaces(crystal, port, true, extent);
    if (crystal.mShowOrigin) DrawCrystalOrigin(crystal, port);
  }
}

// Records the view as a picture. The frame is the object rectangle left by an earlier drawing, or
// the view rectangle if that is empty; if both are empty the old picture is dropped and null is
// returned. The crystal owns the result, so the pointer holds until its picture is replaced or
// reset.
platform::TRecordedPicture* CreateCrystalPicture(TCrystal& crystal) {
  platform::Rect frame = crystal.GetObjectRect();
  if (frame.IsEmpty()) frame = crystal.mViewRect;
  if (frame.IsEmpty()) {
    crystal.mPicture.reset();
    return nullptr;
  }
  platform::TOffscreenWorld world(frame, 32);
  platform::TPort& port = world.Port();
  port.ClipRect(frame);
  platform::OpenPicture(port, frame);
  DrawCrystalUnitCell(crystal, port);
  crystal.mPicture = platform::ClosePicture(port);
  return crystal.mPicture.get();
}

void DrawCrystalView(TCrystal& crystal, platform::TPort& port) {
  platform::Rect extent{};
  // An inside-out rectangle, so that the first corner sets the sides. If no face is drawn it stays
  // inside out, and the test below then stores an empty object rectangle.
  extent.left = extent.top = 10000;
  extent.right = extent.bottom = -10000;
  DrawCrystalUnitCell(crystal, port, &extent);
  // Just the face corners count towards the extent; the 50 pixels added on each side are the
  // allowance for balls and axis letters that stick out beyond them.
  if (extent.left <= extent.right && extent.top <= extent.bottom)
    crystal.SetObjectRect(extent.left - 50, extent.top - 50, extent.right + 50,
                          extent.bottom + 50);
  else
    crystal.SetObjectRect(0, 0, 0, 0);
}

namespace {

platform::Point AtomWindowCentre(const TCrystal& crystal, const SAtom& atom) {
  return {crystal.mViewRect.left + atom.screenH,
          crystal.mViewRect.top + crystal.mViewHeight - atom.screenV};
}

// Extends the object rectangle and never shrinks it, so what an earlier drawing left there remains
// part of it until someone sets it anew.
void GrowObjectRect(TCrystal& crystal, const platform::Rect& r) {
  platform::Rect now = crystal.GetObjectRect();
  // The drawing starts from the empty extent (10000, 10000, -10000, -10000) or any rectangle the
  // crystal held; both grow to include r.
  now.left = std::min(now.left, r.left);
  now.top = std::min(now.top, r.top);
  now.right = std::max(now.right, r.right);
  now.bottom = std::max(now.bottom, r.bottom);
  crystal.SetObjectRect(now);
}

std::size_t ShownScreenAtoms(const TCrystal& crystal) {
  return std::min(static_cast<std::size_t>(std::max(crystal.mNumScreenAtoms, 0)),
                  crystal.mScreenAtoms.size());
}

// Whole pixels, rounded down, but at least 2 so that a small atom still gives a disc: 5.9 becomes
// 5 and 0.4 becomes 2.
std::int32_t DiscRadius(const SAtom& atom) {
  return std::max<std::int32_t>(static_cast<std::int32_t>(atom.pixelRadius), 2);
}

// The classic system patterns 12 onwards: hatchings, crossings and dot screens that tell the
// refinement groups apart on a flat disc.
constexpr std::array<platform::TPattern, 26> kRefinePatterns{{
    {{0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}},
    {{0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}},
    {{0xff, 0x00, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00}},
    {{0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88}},
    {{0xff, 0x88, 0x88, 0x88, 0xff, 0x88, 0x88, 0x88}},
    {{0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}},
    {{0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55}},
    {{0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00}},
    {{0xcc, 0xcc, 0x33, 0x33, 0xcc, 0xcc, 0x33, 0x33}},
    {{0xf0, 0xf0, 0xf0, 0xf0, 0x0f, 0x0f, 0x0f, 0x0f}},
    {{0xc0, 0x60, 0x30, 0x18, 0x0c, 0x06, 0x03, 0x81}},
    {{0x03, 0x06, 0x0c, 0x18, 0x30, 0x60, 0xc0, 0x81}},
    {{0xff, 0xff, 0x00, 0x00, 0xff, 0xff, 0x00, 0x00}},
    {{0xcc, 0xcc, 0xcc, 0xcc, 0xcc, 0xcc, 0xcc, 0xcc}},
    {{0x77, 0xdd, 0x77, 0xdd, 0x77, 0xdd, 0x77, 0xdd}},
    {{0x80, 0x00, 0x08, 0x00, 0x80, 0x00, 0x08, 0x00}},
    {{0xee, 0xdd, 0xbb, 0x77, 0xee, 0xdd, 0xbb, 0x77}},
    {{0x77, 0xbb, 0xdd, 0xee, 0x77, 0xbb, 0xdd, 0xee}},
    {{0x18, 0x18, 0xff, 0x18, 0x18, 0x18, 0xff, 0x18}},
    {{0x10, 0x38, 0x7c, 0xfe, 0x7c, 0x38, 0x10, 0x00}},
    {{0xf8, 0x74, 0x22, 0x47, 0x8f, 0x17, 0x22, 0x71}},
    {{0x55, 0xa0, 0x40, 0x40, 0x55, 0x0a, 0x04, 0x04}},
    {{0x20, 0x50, 0x88, 0x88, 0x88, 0x88, 0x05, 0x02}},
    {{0xbf, 0x00, 0xbf, 0xbf, 0xb0, 0xb0, 0xb0, 0xb0}},
    {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {{0x80, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00}},
}};

}  // namespace

// Wraps any group number into the 26 patterns, negative ones included: 26 gives the first and -1
// the last. Groups that differ by a multiple of 26 therefore look alike.
platform::TPattern RefineGroupPattern(int group) {
  const int n = static_cast<int>(kRefinePatterns.size());
  return kRefinePatterns[static_cast<std::size_t>(((group % n) + n) % n)];
}

// Shades like TAtomBall::Create, but straight into the port, with the crystal's own light
// direction and 32 steps of 1.05, which brighten by the same total. There is no separate bright
// spot, and an outline is drawn just for a selected crystal.
void DrawShadedAtom(TCrystal& crystal, platform::TPort& port, const SAtom& atom) {
  if (atom.occupancy == 0) return;
  const std::int32_t R = DiscRadius(atom);
  const platform::Point c = AtomWindowCentre(crystal, atom);
  const platform::Rect base = platform::MakeRect(c.h - R, c.v - R, c.h + R, c.v + R);
  const float lx = crystal.mLightDirection[0], ly = crystal.mLightDirection[1],
              lz = crystal.mLightDirection[2];
  float u = std::sqrt(lx * lx + ly * ly);
  // A light straight along the viewing direction has no in-plane direction: take (1, 0) so the
  // discs stay centred instead of becoming NaN.
  const float dirX = u > 0 ? lx / u : 1.0f, dirY = u > 0 ? ly / u : 0.0f;
  // Keeps the division below finite. The elevation then comes out close to 90 degrees for a light
  // from the front, which makes F and G nearly opposite and the offsets nearly zero.
  if (!(u > 0)) u = 1e-6f;
  const float elevation = std::atan(lz / u);
  const platform::RGBColor q = TAtomBall::BaseColor(atom.color);
  port.ForeColor(q);
  port.PaintOval(base);
  float col[3] = {static_cast<float>(q.red), static_cast<float>(q.green),
                  static_cast<float>(q.blue)};
  for (int s = 0; s < 32; ++s) {
    for (float& component : col) component = std::min(component * 1.05f, 65535.0f);
    const float tau = std::acos(static_cast<float>(s) * 0.03125f);
    const float F = static_cast<float>(R * std::cos(static_cast<double>(std::max(elevation - tau, 0.0f))));
    const float G = static_cast<float>(R * std::cos(static_cast<double>(tau + elevation)));
    const float L = (F + G) * 0.5f;
    const int N = static_cast<int>((F - G) * 0.5f);
    const int O = static_cast<int>(L * dirX);
    // Negated because the light's y points up while window coordinates grow downwards.
    const int M = -static_cast<int>(L * dirY);
    port.ForeColor(BallColor(col));
    port.PaintOval(OvalAbout(c.h, c.v, O - N, M - N, O + N, M + N));
  }
  port.ForeColor(kBallBlack);
  if (crystal.IsSelected()) {
    port.PenSize(3, 3);
    port.FrameOval(base);
    port.PenSize(1, 1);
  }
}

// Shades each atom pixel by pixel in an 8-bit world with a dither, then copies it to the port
// through an oval mask before the next atom is begun, so later atoms cover earlier ones. The bytes
// written are indices into the colour table, so the shades depend on the order of its entries.
void DrawHalfToneAtoms(TCrystal& crystal, platform::TPort& port) {
  const platform::Rect bounds = port.Bounds();
  const platform::ColorTable* appTable = GetAppColorTable();
  const platform::ColorTable table = appTable ? *appTable : MakeApplicationColorTable();
  platform::TOffscreenWorld world(bounds, 8, table);
  platform::TPort& wp = world.Port();
  wp.BackColor(platform::RGBColor{65535, 65535, 65535});
  wp.EraseRect(bounds);
  std::uint8_t* pixels = wp.BaseAddress();
  const int rowBytes = wp.RowBytes();
  double r = 0;  // the dither's pseudo-random value runs on from atom to atom
  const std::size_t n = ShownScreenAtoms(crystal);
  for (std::size_t i = 0; i < n; ++i) {
    const SAtom& atom = crystal.mScreenAtoms[i];
    if (!(atom.occupancy > 0)) continue;
    const float R = atom.pixelRadius;
    const float h = static_cast<float>(crystal.mViewRect.left + atom.screenH);
    const float v = static_cast<float>(crystal.mViewRect.top + crystal.mViewHeight - atom.screenV);
    const int top = static_cast<int>(v - R), left = static_cast<int>(h - R);
    const platform::Rect box = platform::MakeRect(left, top, static_cast<int>(2 * R + left),
                                                  static_cast<int>(2 * R + top));
    GrowObjectRect(crystal, box);
    for (float y = R; y >= -R; y -= 1.0f) {
      // Half the width of the ball at this height. Below a radius of 1 it is 0, so the inner loop
      // does not run and the division by R is never reached with zero.
      const int w = static_cast<int>(std::sqrt(std::max(R * R - y * y, 0.0f)));
      const int row = static_cast<int>(v - y) - bounds.top;
      for (int x = -w; x < w; ++x) {
        const double depth = std::sqrt(std::max(0.0, double(R) * R - double(y) * y - double(x) * x));
        // The cosine of the angle between the surface normal and a light along (1, 1, 3), whose
        // length is √11 = 3.3166. Here y points up, since the row is v - y, so the light comes
        // from the upper right.
        const double Q = ((y + x) + 3 * depth) / (R * 3.3166247903554);
        const double S = Q > 0 ? Q * 15.875 : 0;
        // Keeps the fractional part as the next value between 0 and 1. It starts from 0 at each
        // call, so the same atoms give the same grain.
        r = r * 19.87931 + 3.48529;
        r -= std::floor(r);
        const double value = r - 0.5 + S;
        // The random part shifts the level by up to 4 either way. With Q = 0.5, S is 7.9375 and
        // the level falls between 59 and 67, which is stored as index 69 down to 61.
        int level = value < 0 ? 0 : value > 15.875 ? 127 : static_cast<int>(value * 8);
        level = std::clamp(level, 0, 127);
        const int column = static_cast<int>(h) + x - bounds.left;
        // The pixels are written by address, past the port's own clipping, so this test is what
        // keeps them inside the world. It comes after the random step, so atoms cut off at the
        // edge do not change the grain of the others.
        if (row < 0 || row >= bounds.Height() || column < 0 || column >= bounds.Width()) continue;
        pixels[static_cast<std::size_t>(row) * static_cast<std::size_t>(rowBytes) +
               static_cast<std::size_t>(column)] = static_cast<std::uint8_t>(128 - level);
      }
    }
    wp.ForeColor(kBallBlack);
    if (crystal.IsSelected()) wp.PenSize(3, 3);
    wp.FrameOval(box);
    wp.PenSize(1, 1);
    const platform::TRegion mask = platform::TRegion::FromOval(box);
    platform::CopyBits(wp, port, box, box, platform::TransferMode::Copy, &mask);
  }
}

// Draws a flat disc whose fill shows the refinement state: 0 the plain colour, 1 the pattern of
// its group, 3 the colour at three quarters. Any other state draws nothing, although the object
// rectangle has already grown by the disc.
void DrawAtom(TCrystal& crystal, platform::TPort& port, const SAtom& atom) {
  if (atom.occupancy == 0) return;
  const std::int32_t R = DiscRadius(atom);
  const platform::Point c = AtomWindowCentre(crystal, atom);
  const platform::Rect disc = platform::MakeRect(c.h - R, c.v - R, c.h + R, c.v + R);
  GrowObjectRect(crystal, disc);
  const int state = atom.screenRefineState;
  switch (state) {
    case 0:
      port.ForeColor(atom.color);
      port.PaintOval(disc);
      break;
    case 1:
      port.ForeColor(atom.color);
      port.PenPattern(RefineGroupPattern(atom.screenRefineGroup));
      port.PaintOval(disc);
      port.PenNormal();
      break;
    case 3:
      port.ForeColor({static_cast<std::uint16_t>(atom.color.red * 0.75f),
                      static_cast<std::uint16_t>(atom.color.green * 0.75f),
                      static_cast<std::uint16_t>(atom.color.blue * 0.75f)});
      port.PaintOval(disc);
      break;
    default:
      return;
  }
  if (crystal.mAtomHighlight) {
    // A small white spot to the upper right: for R = 12 it is centred 4 pixels right and up, with
    // a radius of 3. Below R = 4 its size is zero.
    const std::int32_t half = R / 4, hc = c.h + R / 3, vc = c.v - R / 3;
    port.ForeColor({65535, 65535, 65535});
    port.PaintOval(platform::MakeRect(hc - half, vc - half, hc + half, vc + half));
  }
  port.ForeColor(kBallBlack);
  // The thick outline of a selected crystal is kept to state 0; in the other states the frame
  // stays one pixel wide.
  const bool thick = state == 0 && crystal.IsSelected();
  if (thick) port.PenSize(3, 3);
  port.FrameOval(disc);
  if (thick) port.PenSize(1, 1);
}

void Draw2DScreenBalls(TCrystal& crystal, platform::TPort& port) {
  if (!crystal.mShadedAtoms) {
    DrawHalfToneAtoms(crystal, port);
    return;
  }
  const std::size_t n = ShownScreenAtoms(crystal);
  for (std::size_t i = 0; i < n; ++i) DrawShadedAtom(crystal, port, crystal.mScreenAtoms[i]);
}

// The same order of far faces, atoms and near faces as on screen, but with the balls of
// Draw2DScreenBalls, without the axes and regardless of the view mode.
void PrintCrystalView(TCrystal& crystal, platform::TPort& port) {
  if (crystal.mShowUnitCell) DrawCrystalFaces(crystal, port, false);
  Draw2DScreenBalls(crystal, port);
  if (crystal.mShowUnitCell) DrawCrystalFaces(crystal, port, true);
}

bool PrintCrystal(TCrystal& crystal) {
  return platform::PrintPage(crystal.mTitle.data(), [&](platform::TPort& port,
                                                        const platform::Rect& page) {
    // The view rectangle is centred on the page; the picture keeps its pixel scale.
    const platform::Rect view = crystal.mViewRect;
    // The shift that centres the view. On a page 600 wide, a view 400 wide starting at 20 gets dh
    // = 80 and so begins at 100, with equal margins. A view larger than the page gives a shift
    // that lets it overhang equally on both sides.
    const std::int32_t dh = (page.Width() - view.Width()) / 2 - view.left;
    const std::int32_t dv = (page.Height() - view.Height()) / 2 - view.top;
    const platform::Point origin = port.Origin();
    // Lowering the origin by the shift moves the drawing right and down by it, so the drawing code
    // can go on using window coordinates. The old origin is put back afterwards.
    port.SetOrigin(origin.h - dh, origin.v - dv);
    PrintCrystalView(crystal, port);
    port.SetOrigin(origin.h, origin.v);
  });
}
