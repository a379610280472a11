// The pattern under the mouse: hits on rings and spots, snapping, drags of spots and of the
// central disc, the wheel, and the option command.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "crystal/TCrystal.h"
#include "diffraction/RecipLatticeUserHooks.h"
#include "diffraction/TRecipLattice.h"
#include "tests/diffraction/DiffractionTestSupport.h"

namespace {

const platform::Rect kInteractionPort{0, 0, 600, 800};

// Drags along the given path when the lattice asks for the mouse; counts dialogs and redraws.
class TScriptedMouse {
public:
  TScriptedMouse() {
    TRecipLatticeUserHooks hooks;
    hooks.trackMouse = [this](TRecipLattice&, const std::function<void(platform::Point)>& step) {
      for (platform::Point p : path) step(p);
    };
    hooks.updateWindow = [this](TRecipLattice&, const platform::Rect&) { ++updates; };
    hooks.setMenuText = [this](std::uint32_t, const char* text) { menuText = text; };
    hooks.runOptionDialog = [this](TRecipLattice&) {
      ++dialogs;
      return true;
    };
    mPrevious = InstallRecipLatticeUserHooks(std::move(hooks));
  }
  ~TScriptedMouse() { InstallRecipLatticeUserHooks(std::move(mPrevious)); }
  std::vector<platform::Point> path;
  int updates = 0, dialogs = 0;
  std::string menuText;

private:
  TRecipLatticeUserHooks mPrevious;
};

TEST(PatternInteraction, RingHitsWithinThreeAndAHalfPixels) {
  TDiffractionMessages quiet;
  const TDiffractionFixture f = LoadDiffractionFixture("copper");
  TRecipLattice ring(f.crystal.get(), kRingPattern);
  ring.Layout(kInteractionPort);
  const TReflection* first = nullptr;
  for (const TReflection& r : ring.mReflections)
    if (r.visible && r.radius > 20 && (!first || r.radius < first->radius)) first = &r;
  ASSERT_NE(first, nullptr);
  const int cx = ring.mCenter.h, cy = ring.mCenter.v, R = static_cast<int>(first->radius);
  // Points on the horizontal through the centre, 3 and 4 pixels outside the ring.
  EXPECT_NE(ring.FindReflection({cx + R + 3, cy}), nullptr);
  EXPECT_EQ(ring.FindReflection({cx + R + 4, cy}), nullptr);
  // A ring record 3.5 pixels from the point is hit, 3.6 pixels is not.
  TReflection& record = ring.mReflections[first - ring.mReflections.data()];
  const platform::Point probe{cx + R + 10, cy};
  record.radius = static_cast<float>(R) + 6.5f;
  EXPECT_EQ(ring.FindReflection(probe), &record);
  record.radius = static_cast<float>(R) + 6.4f;
  EXPECT_NE(ring.FindReflection(probe), &record);
  // 3 pixels of the centre: 000 for a ring pattern too.
  const TReflection* zero = ring.FindReflection({cx + 2, cy + 2});
  ASSERT_NE(zero, nullptr);
  EXPECT_EQ(zero->g2, 0);
}

TEST(PatternInteraction, SpotHitsAndReadOut) {
  TDiffractionMessages messages;
  const TDiffractionFixture f = LoadDiffractionFixture("silicon");
  TRecipLattice sad(f.crystal.get(), kSADPattern);
  sad.SetSpotPatternZoneAxis(TVector(1, 1, 0, 0));
  sad.Layout(kInteractionPort);
  const TReflection* spot = sad.Reflection(1, -1, 1);
  ASSERT_TRUE(spot->visible);
  EXPECT_EQ(sad.FindReflection({spot->x, spot->y}), spot);
  EXPECT_TRUE(sad.InObject({spot->x + static_cast<int>(spot->radius), spot->y}));
  EXPECT_EQ(sad.FindReflection({spot->x + static_cast<int>(spot->radius) + 2, spot->y}), nullptr);
  TScriptedMouse mouse;
  EXPECT_FALSE(sad.DoMouseDown({spot->x, spot->y}, kPointerTool, false));
  EXPECT_NE(messages.statuses.back().find("[1,-1,1] V="), std::string::npos);
  // The middle of the central disc: the zone read-out and no drag.
  const float before = sad.mConvergenceMrad;
  mouse.path = {{sad.mCenter.h + 40, sad.mCenter.v}};
  sad.DoMouseDown(sad.mCenter, kPointerTool, false);
  EXPECT_EQ(messages.statuses.back().rfind("Zone Axis [1,1,0] V0 = ", 0), 0u);
  EXPECT_EQ(sad.mConvergenceMrad, before);
  // Other tools do nothing; a double click opens the options.
  EXPECT_FALSE(sad.DoMouseDown({spot->x, spot->y}, kMagnifyingGlassTool, false));
  EXPECT_TRUE(sad.DoMouseDown({spot->x, spot->y}, kMagnifyingGlassTool, true));
  EXPECT_EQ(mouse.dialogs, 1);
}

TEST(PatternInteraction, DragsKeepScaleConvergenceAndRadiusPositive) {
  TDiffractionMessages quiet;
  TScriptedMouse mouse;
  const TDiffractionFixture f = LoadDiffractionFixture("silicon");
  TRecipLattice sad(f.crystal.get(), kSADPattern);
  sad.SetSpotPatternZoneAxis(TVector(1, 1, 0, 0));
  sad.Layout(kInteractionPort);
  const TReflection spot = *sad.Reflection(1, -1, 1);
  const float scale = sad.mScale;
  const int cx = sad.mCenter.h, cy = sad.mCenter.v;
  // Dragging a spot to twice its distance doubles the scale.
  mouse.path = {{cx + 2 * (spot.x - cx), cy + 2 * (spot.y - cy)}};
  sad.DoMouseDown({spot.x, spot.y}, kPointerTool, false);
  EXPECT_NEAR(sad.mScale, 2 * scale, 0.02 * scale);
  EXPECT_GT(mouse.updates, 0);
  // Dragged onto the centre: the scale stays positive.
  sad.Layout(kInteractionPort);
  const TReflection again = *sad.Reflection(1, -1, 1);
  mouse.path = {{cx, cy}};
  sad.DoMouseDown({again.x, again.y}, kPointerTool, false);
  EXPECT_GT(sad.mScale, 0);
  // The central disc's rim drags the convergence, which stays positive at the centre.
  sad.mScale = scale;
  sad.Layout(kInteractionPort);
  const TReflection zero = *sad.Reflection(0, 0, 0);
  const int rim = static_cast<int>(zero.radius) - 1;
  mouse.path = {{cx + 2 * rim, cy}, {cx, cy}};
  const float convergence = sad.mConvergenceMrad;
  sad.DoMouseDown({cx + rim, cy}, kPointerTool, false);
  EXPECT_GT(sad.mConvergenceMrad, 0);
  mouse.path = {{cx + 2 * rim, cy}};
  sad.mConvergenceMrad = convergence;
  sad.Layout(kInteractionPort);
  sad.DoMouseDown({cx + rim, cy}, kPointerTool, false);
  EXPECT_NEAR(sad.mConvergenceMrad, convergence * 2 * rim / sad.Reflection(0, 0, 0)->radius, 1e-4);

  // Kinematical CBED: the central disc sets the disc radius; at the centre it stays positive.
  TRecipLattice cbed(f.crystal.get(), kKCBEDPattern);
  cbed.SetSpotPatternZoneAxis(TVector(1, 1, 0, 0));
  cbed.Layout(kInteractionPort);
  const int rd = static_cast<int>(cbed.Reflection(0, 0, 0)->radius);
  mouse.path = {{cbed.mCenter.h + 2 * rd, cbed.mCenter.v}};
  cbed.DoMouseDown({cbed.mCenter.h + rd, cbed.mCenter.v}, kPointerTool, false);
  EXPECT_NEAR(cbed.mDiskRadius, 2 * rd / cbed.mScale, 1e-4);
  mouse.path = {cbed.mCenter};
  cbed.DoMouseDown({cbed.mCenter.h + 2 * rd, cbed.mCenter.v}, kPointerTool, false);
  EXPECT_GT(cbed.mDiskRadius, 0);
}

TEST(PatternInteraction, WheelZoomsByTenPercentANotch) {
  TDiffractionMessages quiet;
  TScriptedMouse mouse;
  auto cube = MakeDiffractionCrystal(4, 4, 4, 90, 90, 90, {{29, 0, 0, 0}});
  TRecipLattice lattice(cube.get(), kSADPattern);
  EXPECT_TRUE(lattice.DoWheelEvent({0, 0}, 48));
  EXPECT_NEAR(lattice.mScale, 165, 1e-3);
  lattice.DoWheelEvent({0, 0}, -96);
  EXPECT_NEAR(lattice.mScale, 165 * 0.8, 1e-3);
  for (long delta : {-480L, -4800L}) {
    const float before = lattice.mScale;
    lattice.DoWheelEvent({0, 0}, delta);
    EXPECT_NEAR(lattice.mScale, before / 2, 1e-3);
  }
  EXPECT_EQ(mouse.updates, 4);
}

TEST(PatternInteraction, SnapsTheImageAreaAndTheDisc) {
  TDiffractionMessages messages;
  const TDiffractionFixture f = LoadDiffractionFixture("silicon");
  const platform::Rect rect{0, 0, 400, 400};
  TRecipLattice spots(f.crystal.get(), rect, kCBEDSpotPattern);
  spots.SetZoneAxis(TVector(1, 1, 0, 0));
  spots.LayoutCBEDSpotPattern(rect);
  const TReflection* a = spots.Reflection(1, -1, 1);
  ASSERT_TRUE(a->visible);
  platform::Rect area{a->y - 20 + 1, a->x - 30 + 1, a->y + 20 + 1, a->x + 30 + 1};
  spots.SnapRectToReflections(area);
  EXPECT_EQ((area.left + area.right) / 2, a->x);
  EXPECT_EQ((area.top + area.bottom) / 2, a->y);
  EXPECT_EQ(area.right - area.left, 60);
  EXPECT_EQ(spots.mSnapRect.left, area.left);
  spots.SnapDiskToReflection();
  EXPECT_NEAR(spots.mDiskRadius, 0.5f * spots.mShortestG, 1e-7);
  EXPECT_EQ(messages.statuses.back().rfind("Rad = ", 0), 0u);
}

TEST(PatternInteraction, OptionCommand) {
  TDiffractionMessages quiet;
  TScriptedMouse mouse;
  auto cube = MakeDiffractionCrystal(4, 4, 4, 90, 90, 90, {{29, 0, 0, 0}});
  TRecipLattice lattice(cube.get(), kKCBEDPattern);
  bool handled = false;
  lattice.DoCommand(platform::FourChar("clos"), &handled);
  EXPECT_FALSE(handled);
  // Not selected, the pattern leaves its settings item to the selected object and the window.
  lattice.DoCommand(platform::FourChar("obin"), &handled);
  EXPECT_FALSE(handled);
  EXPECT_EQ(mouse.dialogs, 0);
  bool enabled = false;
  EXPECT_FALSE(lattice.GetCommandStatus(platform::FourChar("obin"), &enabled, nullptr));
  lattice.Select(true);
  lattice.DoCommand(platform::FourChar("obin"), &handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(mouse.dialogs, 1);
  EXPECT_TRUE(lattice.GetCommandStatus(platform::FourChar("obin"), &enabled, nullptr));
  EXPECT_TRUE(enabled);
  EXPECT_EQ(mouse.menuText, "KCBED Pattern Settings...");
  EXPECT_FALSE(lattice.GetCommandStatus(platform::FourChar("clos"), &enabled, nullptr));
}

}  // namespace
