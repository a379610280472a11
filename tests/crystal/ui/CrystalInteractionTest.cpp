#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <vector>

#include "crystal/ElementData.h"
#include "crystal/TCrystal.h"
#include "crystal/ui/CrystalDrawing.h"
#include "crystal/ui/CrystalWindowHooks.h"
#include "platform/ui/Events.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/Port.h"
#include "platform/ui/SyntheticEvents.h"
#include "tests/crystal/ui/CrystalTestHost.h"

namespace {

constexpr platform::RGBColor kInteractionWhite{65535, 65535, 65535};

// Equal as the 8-bit channels of the buffers store them.
bool SameShade(platform::RGBColor a, platform::RGBColor b) {
  return a.red >> 8 == b.red >> 8 && a.green >> 8 == b.green >> 8 && a.blue >> 8 == b.blue >> 8;
}

std::unique_ptr<TCrystal> StyledCopper() {
  LoadAtomDataFile();
  auto c = std::make_unique<TCrystal>(static_cast<TObjectWindow*>(nullptr));
  c->UpdateAtomStyles();
  return c;
}

// Every pixel of the view rectangle of the host window equals a direct drawing of the crystal.
void ExpectWindowShowsCrystal(TCrystal& c, TCrystalTestHost& host) {
  platform::TOffscreenWorld world(platform::MakeRect(0, 0, 512, 512), 32);
  c.Draw(world.Port(), true);
  int differing = 0;
  for (int v = 0; v < 512; v += 3)
    for (int h = 0; h < 512; h += 3)
      differing += !(world.Port().GetPixel({h, v}) == host.PlatformWindow()->Port().GetPixel({h, v}));
  EXPECT_EQ(differing, 0);
}

}  // namespace

// The hand tool's drag: 10 pixels down moves the pan 10 down and every ball 10 pixels down, and
// the window shows the whole new picture after each step.
TEST(CrystalDrag, PanViewFollowsASyntheticDrag) {
  InstallCrystalWindowHooks();
  auto crystal = StyledCopper();
  TCrystal& c = *crystal;
  TCrystalTestHost host(c);
  host.Show();
  host.onMouseDown = [&](const platform::TMouseEvent& e) { c.PanView(e.where); };
  std::multiset<int> expectedV;
  std::multiset<int> expectedH;
  for (int i = 0; i < c.mNumScreenAtoms; ++i) {
    expectedV.insert(c.mScreenAtoms[i].screenV - 10);
    expectedH.insert(c.mScreenAtoms[i].screenH);
  }
  const float panY = c.mPanY, panX = c.mPanX;
  platform::PostMouseDown(*host.PlatformWindow(), {200, 200});
  platform::PostMouseMove(*host.PlatformWindow(), {200, 204});
  platform::PostMouseMove(*host.PlatformWindow(), {200, 210});
  platform::PostMouseUp(*host.PlatformWindow(), {200, 210});
  platform::DeliverPostedEvents();
  EXPECT_EQ(c.mPanY, panY - 10);
  EXPECT_EQ(c.mPanX, panX);
  std::multiset<int> nowV, nowH;
  for (int i = 0; i < c.mNumScreenAtoms; ++i) {
    nowV.insert(c.mScreenAtoms[i].screenV);
    nowH.insert(c.mScreenAtoms[i].screenH);
  }
  EXPECT_EQ(nowV, expectedV);
  EXPECT_EQ(nowH, expectedH);
  ExpectWindowShowsCrystal(c, host);
}

// The rotate drag applies one rotation step per movement, about z while Shift is held, and
// leaves the info text alone.
TEST(CrystalDrag, RotateFollowsTheMouseAndShiftTurnsAboutZ) {
  InstallCrystalWindowHooks();
  for (const bool shift : {false, true}) {
    SCOPED_TRACE(shift);
    auto crystal = StyledCopper();
    auto reference = StyledCopper();
    TCrystal& c = *crystal;
    TCrystalTestHost host(c);
    host.Show();
    host.onMouseDown = [&](const platform::TMouseEvent&) { c.Rotate(); };
    const std::string info = c.GetObjectInfoText();
    platform::TModifiers keys;
    keys.shift = shift;
    platform::PostMouseDown(*host.PlatformWindow(), {100, 100}, platform::MouseButton::Primary, keys);
    platform::PostMouseMove(*host.PlatformWindow(), {112, 100}, keys);
    platform::PostMouseMove(*host.PlatformWindow(), {112, 95}, keys);
    platform::PostMouseUp(*host.PlatformWindow(), {112, 95}, platform::MouseButton::Primary, keys);
    platform::DeliverPostedEvents();
    reference->Rotate(12, 0, shift);
    reference->Rotate(0, -5, shift);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j)
        EXPECT_NEAR(c.mViewMatrix.m[i][j], reference->mViewMatrix.m[i][j], 1e-3f) << i << j;
    EXPECT_EQ(c.GetObjectInfoText(), info);
    ExpectWindowShowsCrystal(c, host);
  }
}

// The flat disc of each refinement state, with and without the highlight spot.
TEST(CrystalFlatStyles, DrawAtomStates) {
  TCrystal c(static_cast<TObjectWindow*>(nullptr));
  SAtom a;
  a.screenH = 50;
  a.screenV = c.mViewHeight - 50;  // window centre (50, 50)
  a.pixelRadius = 12;
  a.occupancy = 1;
  a.color = {40000, 20000, 8000};
  const platform::RGBColor threeQuarters{30000, 15000, 6000};
  const platform::TPattern p12 = RefineGroupPattern(0);
  struct Case {
    int state;
    bool drawn;
  };
  for (const Case k : {Case{0, true}, Case{1, true}, Case{2, false}, Case{3, true}, Case{7, false}}) {
    SCOPED_TRACE(k.state);
    a.screenRefineState = k.state;
    a.screenRefineGroup = 0;
    platform::TOffscreenWorld world(platform::MakeRect(0, 0, 100, 100), 32);
    c.SetObjectRect(10000, 10000, -10000, -10000);
    DrawAtom(c, world.Port(), a);
    const platform::RGBColor centre = world.Port().GetPixel({50, 50});
    if (!k.drawn) {
      EXPECT_EQ(centre, kInteractionWhite);
      EXPECT_EQ(world.Port().GetPixel({50, 39}), kInteractionWhite);  // no frame either
      continue;
    }
    EXPECT_EQ(world.Port().GetPixel({50, 38}), (platform::RGBColor{0, 0, 0}));  // black frame
    EXPECT_EQ(c.GetObjectRect(), platform::MakeRect(38, 38, 62, 62));
    if (k.state == 0) {
      EXPECT_TRUE(SameShade(centre, a.color));
    }
    if (k.state == 3) {
      EXPECT_TRUE(SameShade(centre, threeQuarters));
    }
    if (k.state == 1) {
      // The pattern's bits show the atom's colour, its clear bits the background.
      for (int v = 46; v < 54; ++v)
        for (int h = 46; h < 54; ++h) {
          const bool bit = (p12.rows[static_cast<std::size_t>(v % 8)] >> (7 - h % 8)) & 1;
          EXPECT_TRUE(SameShade(world.Port().GetPixel({h, v}), bit ? a.color : kInteractionWhite))
              << h << "," << v;
        }
    }
  }
  // The highlight: a white spot of half-size R div 4 about (h + R div 3, v - R div 3).
  c.mAtomHighlight = 1;
  a.screenRefineState = 0;
  platform::TOffscreenWorld world(platform::MakeRect(0, 0, 100, 100), 32);
  DrawAtom(c, world.Port(), a);
  EXPECT_EQ(world.Port().GetPixel({54, 46}), kInteractionWhite);
  EXPECT_TRUE(SameShade(world.Port().GetPixel({44, 56}), a.color));
  // An empty site draws nothing.
  a.occupancy = 0;
  platform::TOffscreenWorld empty(platform::MakeRect(0, 0, 100, 100), 32);
  DrawAtom(c, empty.Port(), a);
  EXPECT_EQ(empty.Port().GetPixel({50, 50}), kInteractionWhite);
}

// The painted ball is lit from the upper right (light (1, 1, 3)); the dithered ball is grey,
// brighter towards the light and confined to its oval.
TEST(CrystalFlatStyles, ShadedAndHalfToneBallsFaceTheLight) {
  TCrystal c(static_cast<TObjectWindow*>(nullptr));
  c.mNumScreenAtoms = 1;
  c.mScreenAtoms.assign(1, SAtom{});
  SAtom& a = c.mScreenAtoms[0];
  a.screenH = 60;
  a.screenV = c.mViewHeight - 60;
  a.pixelRadius = 30;
  a.occupancy = 1;
  a.color = {0, 0, 65535};
  auto brightness = [](platform::RGBColor p) { return int(p.red) + p.green + p.blue; };
  for (const bool shaded : {true, false}) {
    SCOPED_TRACE(shaded);
    c.mShadedAtoms = shaded;
    platform::TOffscreenWorld world(platform::MakeRect(0, 0, 120, 120), 32);
    Draw2DScreenBalls(c, world.Port());
    const platform::RGBColor upperRight = world.Port().GetPixel({75, 45});
    const platform::RGBColor lowerLeft = world.Port().GetPixel({45, 75});
    EXPECT_GT(brightness(upperRight), brightness(lowerLeft));
    EXPECT_EQ(world.Port().GetPixel({33, 33}), kInteractionWhite);  // outside the circle
    if (shaded) {
      EXPECT_EQ(lowerLeft.red, 0);
      EXPECT_EQ(world.Port().GetPixel({31, 60}).blue >> 8, 16383 >> 8);  // the dark base at the rim
    } else {
      EXPECT_EQ(upperRight.red, upperRight.blue);  // grey
      EXPECT_EQ(lowerLeft.red, lowerLeft.green);
    }
  }
}

// Printing draws the back faces, the flat atoms and the front faces on a page.
TEST(CrystalFlatStyles, PrintGoesToThePage) {
  InstallCrystalWindowHooks();
  auto crystal = StyledCopper();
  const std::filesystem::path pdf =
      std::filesystem::temp_directory_path() / "crystal_print_test.pdf";
  std::filesystem::remove(pdf);
  auto previous = platform::InstallModalResponder([&](const platform::TModalQuestion&) {
    platform::TModalAnswer answer;
    answer.file = pdf;
    return answer;
  });
  EXPECT_TRUE(PrintCrystal(*crystal));
  platform::InstallModalResponder(previous);
  EXPECT_GT(std::filesystem::file_size(pdf), 500u);
  std::filesystem::remove(pdf);
  // The same sequence into a world: a front edge crosses the ball of an edge atom.
  platform::TOffscreenWorld world(platform::MakeRect(0, 0, 512, 512), 32);
  PrintCrystalView(*crystal, world.Port());
  for (int i = 0; i < crystal->mNumScreenAtoms; ++i) {
    const SAtom& s = crystal->mScreenAtoms[i];
    if (std::fabs(s.x - 0.5f) < 1e-3f && std::fabs(s.y) < 1e-3f && s.z > 0.5f) {
      EXPECT_EQ(world.Port().GetPixel({s.screenH, crystal->mViewHeight - s.screenV}),
                (platform::RGBColor{0, 0, 0}));
    }
  }
}
