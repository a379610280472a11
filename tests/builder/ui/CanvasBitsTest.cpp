// The canvas's pictures bit for bit: silicon sections with their Si–Si sticks (flat and shaded,
// small and large balls, a layer, selected and marked atoms, several elements and bond kinds)
// and a turned silicon block (with and without sticks, cut by a plane, stopped at capacity),
// each picture and screen-atom list reduced to a 64-bit digest of its bits. The digests were
// taken from the drawing as it was before its fast paths; a deliberate change of what the canvas
// shows takes new ones (the failure prints them).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "builder/CrystalView.h"
#include "builder/ScreenAtoms.h"
#include "builder/TBuilderState.h"
#include "builder/ViewRotation.h"
#include "builder/ui/ScreenBalls.h"
#include "builder/ui/ViewCommands.h"
#include "builder/ui/ViewWindow.h"
#include "builder/ui/ViewWindowPainter.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/Port.h"
#include "tests/builder/ui/ViewWindowTestSupport.h"

namespace qrvs::builder::test {
namespace {

constexpr float kSiliconA = 5.4309f;     // [Å]
constexpr float kSiliconBond = 2.3517f;  // a·√3/4 [Å]
constexpr std::array<std::array<float, 3>, 8> kDiamond{{{0, 0, 0},
                                                        {0, 0.5f, 0.5f},
                                                        {0.5f, 0, 0.5f},
                                                        {0.5f, 0.5f, 0},
                                                        {0.25f, 0.25f, 0.25f},
                                                        {0.25f, 0.75f, 0.75f},
                                                        {0.75f, 0.25f, 0.75f},
                                                        {0.75f, 0.75f, 0.25f}}};

// FNV-1a over bytes.
struct TDigest {
  std::uint64_t value = 14695981039346656037ull;
  void Add(const void* data, std::size_t bytes) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    for (std::size_t k = 0; k < bytes; ++k) value = (value ^ p[k]) * 1099511628211ull;
  }
  template <typename T>
  void Add(const T& v) {
    Add(&v, sizeof v);
  }
};

std::uint64_t PortDigest(const platform::TPort& port) {
  const platform::Rect b = port.Bounds();
  TDigest d;
  for (std::int32_t y = 0; y < b.Height(); ++y)
    d.Add(port.BaseAddress() + static_cast<std::ptrdiff_t>(y) * port.RowBytes(),
          static_cast<std::size_t>(b.Width()) * 4);
  return d.value;
}

std::uint64_t ListDigest(const std::vector<ScreenAtomRec>& atoms) {
  TDigest d;
  for (const ScreenAtomRec& a : atoms) {
    d.Add(a.sx), d.Add(a.sy), d.Add(a.depth), d.Add(a.radius), d.Add(a.atomicNumber);
    d.Add(a.rx), d.Add(a.ry), d.Add(a.rz), d.Add(a.fx), d.Add(a.fy), d.Add(a.fz);
  }
  return d.value;
}

// n × n cells of silicon one cell deep on a 600 × 450 canvas, as the section view holds them,
// the field of view fitted to the cells and enlarged `zoom` times.
struct TSiliconSection {
  static constexpr std::int32_t kW = 600, kH = 450;
  TBuilderState state;
  Xtal crystal;
  TSiliconSection(int cells, float zoom) {
    auto& s = state;
    s.view.currentView = TViewKind::kCrystal, s.view.xtalView = TXtalViewKind::kSection;
    s.geometry.xRes = kW, s.geometry.yRes = kH;
    const float side = static_cast<float>(cells) * kSiliconA;
    s.view.fieldOfViewX = s.view.fieldOfViewY = side / zoom;
    s.view.fieldOfViewZ = kSiliconA;
    for (int u = 0; u < cells; ++u)
      for (int v = 0; v < cells; ++v)
        for (const auto& f : kDiamond) {
          ScreenAtomRec a;
          a.atomicNumber = 14;
          a.rx = (static_cast<float>(u) + f[0]) * kSiliconA;
          a.ry = (static_cast<float>(v) + f[1]) * kSiliconA - side / 2;
          a.rz = f[2] * kSiliconA;
          s.screenAtoms.push_back(a);
        }
    RecalculateScreenAtoms(s);
    SortScreenAtoms(s, static_cast<std::int32_t>(s.screenAtoms.size()));
    crystal.bondList.AddBond({1, {}, 0.175f, 14, 14, kSiliconBond * 1.001f, kSiliconBond * 0.999f});
    crystal.drawBonds = 1;
  }
  std::uint64_t Draw(bool shaded, TScreenBallsOptions options = {}) {
    platform::TOffscreenWorld world(platform::MakeRect(0, 0, kW, kH), 32);
    const TScreenPlane plane;
    if (shaded)
      Print3DScreenBalls(world.Port(), state, crystal, state.screenAtoms, plane, options);
    else
      Draw2DScreenBalls(world.Port(), state, crystal, state.screenAtoms, plane, options);
    return PortDigest(world.Port());
  }
};

struct TPictureCase {
  const char* name;
  std::uint64_t flat, shaded;
};

void ExpectDigests(const TPictureCase& c, std::uint64_t flat, std::uint64_t shaded) {
  EXPECT_EQ(flat, c.flat) << c.name << ": flat 0x" << std::hex << flat;
  EXPECT_EQ(shaded, c.shaded) << c.name << ": shaded 0x" << std::hex << shaded;
}

TEST(BuilderCanvasBits, SiliconSectionsWithSticks) {
  // 40² cells (12,800 atoms, several blocks of the walk): whole at about 2.8 Å a pixel (balls of
  // radius 1, sticks shorter than a ball), and magnified 6 × (sticks of some 5 pixels, most balls
  // off the canvas).
  TSiliconSection small(40, 1), large(40, 6);
  const TPictureCase cases[] = {
      {"whole", 0x6d057a928273f649, 0x6d057a928273f649},
      {"magnified", 0xea38f774a38960dd, 0x835e05f5849bef8a},
      {"whole, no sticks", 0x47b540456e9c1b65, 0x47b540456e9c1b65},
      {"magnified, one thread", 0xea38f774a38960dd, 0x835e05f5849bef8a},
      {"layer, bonds out of it", 0xffe46d9edb45b208, 0xc896c1f1a4dfc568},
      {"layer, bonds within it", 0x983edd52f77b8d54, 0x72e5e9b4d6deedf4},
      {"selected and marked", 0x31c9da8e70435ef1, 0x26159a7348fb1778},
  };
  ExpectDigests(cases[0], small.Draw(false), small.Draw(true));
  ExpectDigests(cases[1], large.Draw(false), large.Draw(true));
  small.crystal.drawBonds = 0;
  ExpectDigests(cases[2], small.Draw(false), small.Draw(true));
  ExpectDigests(cases[3], large.Draw(false, {1, true}), large.Draw(true, {1, true}));
  // A layer of the middle third of the list: with bonds out of the layer, then within it only.
  const auto n = static_cast<std::int32_t>(large.state.screenAtoms.size());
  large.state.layers.layers = {{n / 3, 2 * n / 3, 0, 1}};
  large.state.layers.currentLayer = 0;
  ExpectDigests(cases[4], large.Draw(false), large.Draw(true));
  large.state.view.drawBondsOutOfLayer = false;
  ExpectDigests(cases[5], large.Draw(false), large.Draw(true));
  large.state.layers.currentLayer = -1;
  for (std::size_t k = 0; k < large.state.screenAtoms.size(); k += 7)
    large.state.screenAtoms[k].state = static_cast<std::int32_t>(1 + k % 2);
  ExpectDigests(cases[6], large.Draw(false), large.Draw(true));
}

// Random atoms of five elements (one outside the table), radii 0 to 14, three bond kinds (one not
// drawn), partly off the canvas: stamps and one call at a time.
TEST(BuilderCanvasBits, MixedElementsAndBondKinds) {
  TSiliconSection s(1, 0.05f);
  s.state.screenAtoms.clear();
  s.crystal.bondList = TBondList();
  std::mt19937 random(121);
  std::uniform_real_distribution<float> x(-3, 60), y(-24, 24), z(0, 6);
  const int elements[] = {8, 14, 22, 29, 0};
  const float pixelsPerAngstrom = 10;
  for (int k = 0; k < 1500; ++k) {
    ScreenAtomRec a;
    a.atomicNumber = elements[random() % 5];
    a.rx = x(random), a.ry = y(random), a.rz = z(random);
    a.sx = static_cast<std::int32_t>(std::lround(20 + pixelsPerAngstrom * a.rx));
    a.sy = static_cast<std::int32_t>(std::lround(TSiliconSection::kH / 2 + pixelsPerAngstrom * a.ry));
    a.depth = static_cast<std::int32_t>(std::lround(pixelsPerAngstrom * a.rz));
    a.radius = static_cast<std::int32_t>(random() % 15);
    a.state = static_cast<std::int32_t>(random() % 3);
    a.occupancy = random() % 10 == 0 ? 0.0f : 1.0f;
    s.state.screenAtoms.push_back(a);
  }
  std::stable_sort(s.state.screenAtoms.begin(), s.state.screenAtoms.end(),
                   [](const ScreenAtomRec& a, const ScreenAtomRec& b) { return a.depth < b.depth; });
  s.state.xSection.angstromPerPixel = 1 / pixelsPerAngstrom;
  s.crystal.bondList.AddBond({1, {}, 0.175f, 14, 8, 1.8f, 1.4f});
  s.crystal.bondList.AddBond({1, {}, 0.175f, 14, 14, 2.5f, 2.2f});
  s.crystal.bondList.AddBond({0, {}, 0.175f, 22, 8, 2.2f, 1.8f});
  s.crystal.bondList.AddBond({1, {}, 0.175f, 29, 29, 2.6f, 2.4f});
  const TPictureCase c{"mixed", 0x74db1fd6104dd0bd, 0x4f64ed2fea9ce1cd};
  ExpectDigests(c, s.Draw(false), s.Draw(true));
  ExpectDigests(c, s.Draw(false, {0, false}), s.Draw(true, {0, false}));
}

// Silicon opened from its file as a block of 7³ cells, turned by three drag steps; with its
// sticks, without, cut below the (1 1 1) plane, and with room for only part of the block.
TEST(BuilderCanvasBits, TurnedSiliconBlock) {
  struct TBlockCase {
    const char* name;
    std::uint64_t picture, list;
  };
  const TBlockCase cases[] = {
      {"sticks", 0xe50f806865009bfd, 0x8de5eca16d590db1},
      {"no sticks", 0xa9d41637fa03ddc5, 0x8de5eca16d590db1},
      {"cut below (1 1 1)", 0x3ed4a87f5c6cfdc5, 0x55648f8ff6d54331},
      {"at capacity", 0x9a5b64a9557ef534, 0x6b87c407f0b8836e},
  };
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    TViewFixture f("Si.at", 300);
    Xtal& x = f.state.CurrentXtal();
    x.nx = x.ny = x.nz = 7;
    x.drawBonds = k == 0 || k == 2 ? 1 : 0;
    if (x.bondList.Bonds().empty())
      x.bondList.AddBond({1, {}, 0.175f, 14, 14, kSiliconBond * 1.001f, kSiliconBond * 0.999f});
    if (k == 2) x.planeH = x.planeK = x.planeL = 1, x.planeIndex = 10, x.cutBelowPlane = true;
    if (k == 3) f.state.maxAtoms = 1000;
    ViewCrystalInWindow(f.state, f.window, {0, 0, 1});
    const platform::Rect area = f.window.DrawingArea();
    const std::int32_t cx = (area.left + area.right) / 2, cy = (area.top + area.bottom) / 2;
    for (const auto& [dx, dy] : {std::pair{7, 3}, std::pair{-2, 9}, std::pair{5, -4}}) {
      RotateByDrag(f.state, cx, cy, cx + dx, cy + dy, cx, cy, false);
      RedrawCrystalView(f.state, f.window);
    }
    const std::uint64_t picture = PortDigest(f.window.OffscreenPort()), list = ListDigest(f.state.screenAtoms);
    EXPECT_EQ(picture, cases[k].picture) << cases[k].name << ": picture 0x" << std::hex << picture;
    EXPECT_EQ(list, cases[k].list) << cases[k].name << ": list 0x" << std::hex << list;
  }
}

// A turn reuses what it can of the turn before; a change of the crystal between two turns shows
// as a copy of the state that never drew the block shows it (a copy starts without kept memory).
TEST(BuilderCanvasBits, TurnedBlockFollowsChangesOfItsCrystal) {
  struct TChange {
    const char* name;
    void (*apply)(Xtal&);
  };
  const TChange changes[] = {
      {"atom moved", [](Xtal& x) { x.atoms[4].x += 0.05f; }},
      {"atom emptied", [](Xtal& x) { x.atoms[2].occupancy = 0; }},
      {"cut below (1 1 1)", [](Xtal& x) { x.planeH = x.planeK = x.planeL = 1, x.planeIndex = 6, x.cutBelowPlane = true; }},
      {"fewer cells", [](Xtal& x) { x.nz = 3; }},
  };
  for (const TChange& change : changes) {
    TViewFixture f("Si.at", 300);
    Xtal& x = f.state.CurrentXtal();
    x.nx = x.ny = x.nz = 5;
    ViewCrystalInWindow(f.state, f.window, {0, 0, 1});
    const platform::Rect area = f.window.DrawingArea();
    const std::int32_t cx = (area.left + area.right) / 2, cy = (area.top + area.bottom) / 2;
    RotateByDrag(f.state, cx, cy, cx + 7, cy + 3, cx, cy, false);
    RedrawCrystalView(f.state, f.window);
    TBuilderState unchanged = f.state;
    change.apply(f.state.CurrentXtal());
    TBuilderState fresh = f.state;
    std::uint64_t lists[3], pictures[3];
    for (int k = 0; k < 3; ++k) {
      TBuilderState& s = k == 0 ? f.state : k == 1 ? fresh : unchanged;
      RotateByDrag(s, cx, cy, cx - 2, cy + 9, cx, cy, false);
      RedrawCrystalView(s, f.window);
      lists[k] = ListDigest(s.screenAtoms), pictures[k] = PortDigest(f.window.OffscreenPort());
    }
    EXPECT_EQ(lists[0], lists[1]) << change.name;
    EXPECT_EQ(pictures[0], pictures[1]) << change.name;
    EXPECT_NE(lists[0], lists[2]) << change.name << ": the change shows";
  }
}

}  // namespace
}  // namespace qrvs::builder::test
