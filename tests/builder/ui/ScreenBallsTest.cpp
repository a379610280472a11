// The balls and sticks of the screen atoms: looks (radius, highlight, light), stick rules and
// widths, and the same pixels from stamps as from drawing one call at a time, on any number of
// threads.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

#include "builder/TBuilderState.h"
#include "builder/ui/AtomBalls.h"
#include "builder/ui/ScreenBalls.h"
#include "builder/ui/ViewWindowPainter.h"
#include "numeric/KeptWorkspaces.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/Port.h"
#include "platform/ui/Region.h"

namespace qrvs::builder {
namespace {

constexpr std::int32_t kW = 240, kH = 180;

std::vector<std::uint32_t> Raw(const platform::TPort& port) {
  const platform::Rect b = port.Bounds();
  std::vector<std::uint32_t> out;
  for (std::int32_t y = 0; y < b.Height(); ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(port.BaseAddress() + static_cast<std::ptrdiff_t>(y) * port.RowBytes());
    out.insert(out.end(), row, row + b.Width());
  }
  return out;
}

std::vector<std::uint32_t> LookPixels(const TBallLook& look) {
  platform::TOffscreenWorld world(platform::MakeRect(0, 0, 80, 80), 32);
  DrawBallLook(world.Port(), look, 40, 40);
  return Raw(world.Port());
}

int Brightness(platform::RGBColor c) { return c.red + c.green + c.blue; }

TEST(BuilderAtomBalls, RadiusZeroIsOneAndSmallBallsHaveNoHighlight) {
  for (const TBallStyle style : {TBallStyle::kFlat, TBallStyle::kShaded}) {
    TBallLook look;
    look.style = style;
    look.color = {0, 30000, 60000};
    look.radius = 0;
    const auto zero = LookPixels(look);
    look.radius = 1;
    EXPECT_EQ(zero, LookPixels(look));
    // r / 4 is the highlight's radius: nothing below 4, a spot from 4 on.
    for (const std::int32_t r : {3, 8}) {
      look.radius = r;
      look.highlight = true;
      const auto with = LookPixels(look);
      look.highlight = false;
      EXPECT_EQ(r < 4, with == LookPixels(look)) << "radius " << r;
    }
  }
}

// A lit sphere is brightest where its normal points at the light: seen from the light's
// elevation e, at R·cos e from the centre toward the light's (x, y).
TEST(BuilderAtomBalls, ShadedBallIsBrightestTowardTheLight) {
  struct TLight {
    float x, y, z;
  };
  const TLight lights[] = {{1, 1, 3}, {-1, 1, 3}, {1, -1, 2}, {-1, -1, 1}, {1, 0, 1}, {0, -2, 1}, {0, 0, 1}};
  constexpr std::int32_t R = 30, c = 40;
  for (const TLight& light : lights) {
    TBallLook look;
    look.style = TBallStyle::kShaded;
    look.color = {40000, 40000, 40000};
    look.radius = R;
    look.highlight = false;
    look.lightX = light.x, look.lightY = light.y, look.lightZ = light.z;
    platform::TOffscreenWorld world(platform::MakeRect(0, 0, 2 * c, 2 * c), 32);
    DrawBallLook(world.Port(), look, c, c);
    int best = -1;
    double sx = 0, sy = 0, n = 0;
    for (std::int32_t y = c - R + 3; y <= c + R - 3; ++y)
      for (std::int32_t x = c - R + 3; x <= c + R - 3; ++x) {
        if ((x - c) * (x - c) + (y - c) * (y - c) > (R - 3) * (R - 3)) continue;
        const int b = Brightness(world.Port().GetPixel({x, y}));
        if (b > best) best = b, sx = sy = n = 0;
        if (b == best) sx += x - c, sy += c - y, n += 1;  // y up
      }
    const double rho = std::hypot(light.x, light.y);
    const double e = rho > 0 ? std::atan2(light.z, rho) : std::numbers::pi / 2;
    const double expected = (R - 1) * std::cos(e);
    const double gx = sx / n, gy = sy / n;
    EXPECT_NEAR(std::hypot(gx, gy), expected, 2.0) << light.x << " " << light.y << " " << light.z;
    if (expected > 4) {
      const double angle = std::acos(std::clamp((gx * light.x + gy * light.y) / (std::hypot(gx, gy) * rho), -1.0, 1.0));
      EXPECT_LT(angle, 10 * std::numbers::pi / 180) << light.x << " " << light.y << " " << light.z;
    }
  }
}

// A cross-section view of silicon atoms on the canvas at `pixelsPerAngstrom`.
struct TSection {
  TBuilderState state;
  Xtal crystal;
  explicit TSection(float pixelsPerAngstrom) {
    state.view.currentView = TViewKind::kCrystal;
    state.view.xtalView = TXtalViewKind::kSection;
    state.geometry.xRes = kW, state.geometry.yRes = kH;
    state.xSection.angstromPerPixel = 1.0f / pixelsPerAngstrom;
    crystal.drawBonds = 1;
  }
  void Add(float x, float y, float z, int Z, std::int32_t radius, std::int32_t atomState = 0) {
    ScreenAtomRec a;
    a.atomicNumber = Z;
    a.rx = x, a.ry = y, a.rz = z;
    const float s = 1.0f / state.xSection.angstromPerPixel;
    a.sx = static_cast<std::int32_t>(std::lround(20 + s * x));
    a.sy = static_cast<std::int32_t>(std::lround(kH / 2 + s * y));
    a.depth = static_cast<std::int32_t>(std::lround(s * z));
    a.radius = radius;
    a.state = atomState;
    state.screenAtoms.push_back(a);
  }
  std::vector<std::uint32_t> Draw(bool shaded, TScreenBallsOptions options = {}) {
    platform::TOffscreenWorld world(platform::MakeRect(0, 0, kW, kH), 32);
    const TScreenPlane plane;
    if (shaded)
      Print3DScreenBalls(world.Port(), state, crystal, state.screenAtoms, plane, options);
    else
      Draw2DScreenBalls(world.Port(), state, crystal, state.screenAtoms, plane, options);
    return Raw(world.Port());
  }
};

std::uint32_t At(const std::vector<std::uint32_t>& raw, std::int32_t h, std::int32_t row) {
  return raw[static_cast<std::size_t>(row) * kW + static_cast<std::size_t>(h)];
}

TEST(BuilderScreenBalls, StickFollowsTheBondRuleAndScaleSetsItsWidth) {
  struct TCase {
    float pixelsPerAngstrom, distance;
    int width;  // 0: no stick
  };
  // 0.175 Å wide: near(3.5) = 4 at 20 px/Å; near(7) limited to 5 at 40. 2.02² > 1.01 · 2.0².
  for (const TCase& c : {TCase{20, 2.0f, 4}, TCase{40, 2.0f, 5}, TCase{20, 2.02f, 0}}) {
    TSection s(c.pixelsPerAngstrom);
    s.crystal.bondList.AddBond({1, {}, 0.175f, 14, 14, 2.0f, 1.99f});
    s.Add(0, 0, 0, 14, 3);
    s.Add(c.distance, 0, 0, 14, 3);
    for (const bool shaded : {false, true}) {
      const auto raw = s.Draw(shaded);
      const std::int32_t middle = (s.state.screenAtoms[0].sx + s.state.screenAtoms[1].sx) / 2;
      const std::uint32_t white = At(raw, 0, 0);
      int rows = 0;
      for (std::int32_t row = 0; row < kH; ++row) rows += At(raw, middle, row) != white;
      EXPECT_EQ(rows, c.width) << c.pixelsPerAngstrom << " px/Å, " << c.distance << " Å";
    }
  }
}

TEST(BuilderScreenBalls, ElementsOutsideTheTableTakeTheFirstColour) {
  TSection s(10);
  s.state.view.useAtomHighLite = false;
  s.Add(2, 0, 0, 0, 12);
  s.Add(8, 0, 0, 200, 12);
  s.Add(14, 0, 0, 1, 12);
  const auto raw = s.Draw(false);
  const std::int32_t row = kH - s.state.screenAtoms[0].sy - 1;
  const std::uint32_t hydrogen = At(raw, s.state.screenAtoms[2].sx, row);
  EXPECT_NE(hydrogen, At(raw, 0, 0));
  EXPECT_EQ(At(raw, s.state.screenAtoms[0].sx, row), hydrogen);
  EXPECT_EQ(At(raw, s.state.screenAtoms[1].sx, row), hydrogen);
}

TEST(BuilderScreenBalls, LayerOutlinesAndAnEmptyLayer) {
  TSection s(10);
  for (int k = 0; k < 4; ++k) s.Add(3.0f + 4 * k, 0, 0.5f * k, 14, 12);
  s.state.layers.layers = {{0, 1, 0, 0.5f}, {2, 3, 1, 1.5f}, {9, 9, 2, 2}};
  s.state.layers.currentLayer = 1;
  const std::int32_t row = kH - s.state.screenAtoms[0].sy - 1;
  const auto outlined = s.Draw(false);
  const std::uint32_t white = At(outlined, 0, 0);
  // The first atom is outlined only: its centre stays white, its circle of radius 11 is inked.
  EXPECT_EQ(At(outlined, s.state.screenAtoms[0].sx, row), white);
  EXPECT_NE(At(outlined, s.state.screenAtoms[0].sx - 11, row), white);
  EXPECT_NE(At(outlined, s.state.screenAtoms[3].sx, row), white);
  s.state.view.drawAtomsNotInLayer = false;
  const auto bare = s.Draw(false);
  EXPECT_EQ(At(bare, s.state.screenAtoms[0].sx - 11, row), white);
  // A layer beyond the list draws nothing at all.
  s.state.view.drawAtomsNotInLayer = true;
  s.state.layers.currentLayer = 2;
  const auto none = s.Draw(true);
  EXPECT_TRUE(std::all_of(none.begin(), none.end(), [&](std::uint32_t p) { return p == white; }));
}

// Random atoms of several elements, radii 0 to 20, all three states, partly off the canvas, in
// two layers, with sticks: stamps on one thread and on all, and one call at a time, agree.
TEST(BuilderScreenBalls, StampsEqualOneByOneOnAnyThreadCount) {
  TSection s(12);
  std::mt19937 random(79);
  std::uniform_real_distribution<float> x(-3, 22), y(-9, 9), z(0, 6);
  const int elements[] = {8, 14, 22, 29, 0};
  for (int k = 0; k < 400; ++k)
    s.Add(x(random), y(random), z(random), elements[random() % 5], static_cast<std::int32_t>(random() % 21),
          static_cast<std::int32_t>(random() % 3));
  std::stable_sort(s.state.screenAtoms.begin(), s.state.screenAtoms.end(),
                   [](const ScreenAtomRec& a, const ScreenAtomRec& b) { return a.depth < b.depth; });
  s.crystal.bondList.AddBond({1, {}, 0.175f, 14, 8, 1.8f, 1.4f});
  s.crystal.bondList.AddBond({1, {}, 0.175f, 14, 14, 2.5f, 2.2f});
  s.crystal.bondList.AddBond({0, {}, 0.175f, 22, 8, 2.2f, 1.8f});
  for (const std::int32_t layer : {-1, 0}) {
    s.state.layers.layers = {{50, 250, 0, 1}};
    s.state.layers.currentLayer = layer;
    for (const bool shaded : {false, true}) {
      const auto stamped = s.Draw(shaded, {0, true});
      EXPECT_EQ(stamped, s.Draw(shaded, {1, true})) << "shaded " << shaded << " layer " << layer;
      EXPECT_EQ(stamped, s.Draw(shaded, {0, false})) << "shaded " << shaded << " layer " << layer;
    }
  }
}

// Twenty thousand small atoms, more than one block of the parallel walk and of the bands' lists.
TEST(BuilderScreenBalls, ManySmallAtomsStampAsDrawnOneByOne) {
  TSection s(4);
  std::mt19937 random(20000);
  std::uniform_real_distribution<float> x(-6, 60), y(-24, 24), z(0, 3);
  for (int k = 0; k < 20000; ++k)
    s.Add(x(random), y(random), z(random), random() % 2 ? 14 : 8, static_cast<std::int32_t>(random() % 4));
  std::stable_sort(s.state.screenAtoms.begin(), s.state.screenAtoms.end(),
                   [](const ScreenAtomRec& a, const ScreenAtomRec& b) { return a.depth < b.depth; });
  s.crystal.bondList.AddBond({1, {}, 0.175f, 14, 8, 0.6f, 0.3f});
  const auto stamped = s.Draw(true, {0, true});
  EXPECT_EQ(stamped, s.Draw(true, {1, true}));
  EXPECT_EQ(stamped, s.Draw(true, {0, false}));
}

// Without sticks the bands follow the walk in the same loop, with the sprites of the looks of the
// painting before. The painting after one of the same looks, one with a look new to it far into
// the list, and one that finds the depth order broken far into the list and is painted over once
// the atoms are sorted: each gives the pixels of the drawing one call at a time.
TEST(BuilderScreenBalls, BandsFollowingTheWalkStampAsDrawnOneByOne) {
  TSection s(4);
  s.crystal.drawBonds = 0;
  std::mt19937 random(4096);
  std::uniform_real_distribution<float> x(-6, 60), y(-24, 24), z(0, 3);
  for (int k = 0; k < 20000; ++k)
    s.Add(x(random), y(random), z(random), random() % 2 ? 14 : 8, static_cast<std::int32_t>(random() % 4));
  const auto byDepth = [](const ScreenAtomRec& a, const ScreenAtomRec& b) { return a.depth < b.depth; };
  std::stable_sort(s.state.screenAtoms.begin(), s.state.screenAtoms.end(), byDepth);
  numeric::ReleaseKeptWorkspaces();  // no painting before
  const auto byCalls = s.Draw(false, {0, false});
  for (const long threads : {0L, 1L, 0L}) EXPECT_EQ(s.Draw(false, {threads, true}), byCalls) << threads;
  s.state.screenAtoms[19990].radius = 3, s.state.screenAtoms[19990].state = 1;  // one of the nearest
  const auto withNewLook = s.Draw(false, {0, false});
  EXPECT_NE(withNewLook, byCalls);
  EXPECT_EQ(s.Draw(false, {0, true}), withNewLook);
  s.state.screenAtoms[17000].depth = 1000;
  platform::TOffscreenWorld world(platform::MakeRect(0, 0, kW, kH), 32);
  TScreenBallsOptions checked;
  checked.onlyInDepthOrder = true;
  EXPECT_FALSE(Draw2DScreenBalls(world.Port(), s.state, s.crystal, s.state.screenAtoms, {}, checked));
  std::stable_sort(s.state.screenAtoms.begin(), s.state.screenAtoms.end(), byDepth);
  EXPECT_TRUE(Draw2DScreenBalls(world.Port(), s.state, s.crystal, s.state.screenAtoms, {}, checked));
  EXPECT_EQ(Raw(world.Port()), s.Draw(false, {0, false}));
}

// The rotated block with its plane: atoms behind it keep off the plane's region on both roads.
TEST(BuilderScreenBalls, AtomsBehindThePlaneStayOffItOnBothRoads) {
  TBuilderState state;
  state.view.currentView = TViewKind::kCrystal, state.view.xtalView = TXtalViewKind::kUnitCellBlock;
  state.geometry.xRes = kW, state.geometry.yRes = kH;
  state.geometry.scale = 0.1f;
  Xtal crystal;
  crystal.showPlane = true;
  crystal.atoms.resize(1);
  crystal.atoms[0].atomicNumber = 14;
  std::mt19937 random(7);
  for (int k = 0; k < 120; ++k) {
    ScreenAtomRec a;
    a.atomicNumber = 0;  // the unit-cell atom
    a.sx = static_cast<std::int32_t>(random() % kW), a.sy = static_cast<std::int32_t>(random() % kH);
    a.depth = static_cast<std::int32_t>(random() % 40) - 20;
    a.rx = a.sx * state.geometry.scale, a.ry = a.sy * state.geometry.scale, a.rz = a.depth * state.geometry.scale;
    a.radius = 4 + static_cast<std::int32_t>(random() % 8);
    state.screenAtoms.push_back(a);
  }
  // The plane D = 0 (c = 1 / 1e9 ≈ 0: every atom deeper than 3 pixels lies behind it).
  const platform::TRegion region = platform::TRegion::FromPolygon({{40, 30}, {200, 50}, {160, 150}, {30, 120}});
  const TScreenPlane plane{{0, 0, 1e9f}, &region};
  for (const bool shaded : {false, true}) {
    std::vector<std::uint32_t> roads[2];
    for (const bool stamps : {true, false}) {
      platform::TOffscreenWorld world(platform::MakeRect(0, 0, kW, kH), 32);
      if (shaded)
        Print3DScreenBalls(world.Port(), state, crystal, state.screenAtoms, plane, {0, stamps});
      else
        Draw2DScreenBalls(world.Port(), state, crystal, state.screenAtoms, plane, {0, stamps});
      roads[stamps] = Raw(world.Port());
    }
    EXPECT_EQ(roads[0], roads[1]) << "shaded " << shaded;
    // Some atom lies behind the plane: the plane's region keeps pixels no ball in front covers.
    int white = 0;
    for (const platform::Rect& r : region.Rects())
      for (std::int32_t yy = r.top; yy < r.bottom; ++yy)
        for (std::int32_t xx = r.left; xx < r.right; ++xx) white += At(roads[1], xx, yy) == 0xffffffffu;
    EXPECT_GT(white, 0);
  }
}

// The painting's buffers and the ball sprites are kept memory: released between paintings, they
// are made again and the picture is the same.
TEST(BuilderScreenBalls, KeptBuffersAndSpritesAreReleasedBetweenPaintings) {
  TSection s(12);
  std::mt19937 random(5);
  std::uniform_real_distribution<float> x(-1, 18), y(-7, 7), z(0, 4);
  for (int k = 0; k < 60; ++k)
    s.Add(x(random), y(random), z(random), random() % 2 ? 14 : 8, 3 + static_cast<std::int32_t>(random() % 8));
  numeric::ReleaseKeptWorkspaces();
  const auto first = s.Draw(true, {0, true});
  EXPECT_GT(numeric::KeptWorkspaceBytes(), 0u);
  EXPECT_GT(numeric::ReleaseKeptWorkspaces(), 0u);
  EXPECT_EQ(numeric::KeptWorkspaceBytes(), 0u);
  EXPECT_EQ(s.Draw(true, {0, true}), first);
}

}  // namespace
}  // namespace qrvs::builder
