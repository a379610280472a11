// The compact crystal view: a specimen cell seen down c fills 80 % of its pane, a to the right and
// b upwards, its boundary atoms repeated on the far faces, and its drawing stays inside the pane.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "app/ui/TWindow.h"
#include "crystal/ElementData.h"
#include "crystal/TCrystal.h"
#include "specimen/TSpecimen.h"
#include "crystal/ui/CCrystal.h"
#include "crystal/ui/CrystalWindowHooks.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"

namespace {

TEST(CompactCrystalView, CellDownCFillsItsPaneAndDrawsOnlyThere) {
  InstallCrystalWindowHooks();
  LoadAtomDataFile();
  // A new document's crystal: Cu in Fm-3m, a = 4 Å.
  TCrystal copper(static_cast<TObjectWindow*>(nullptr));
  copper.UpdateAtomStyles();
  TSpecimen specimen(&copper, TVector(0, 0, 1, 0));
  platform::TWindowSpec spec;
  spec.bounds = platform::MakeRect(40, 60, 440, 360);
  TWindow window(spec);
  ASSERT_NE(window.PlatformWindow(), nullptr);
  const platform::Rect pane = platform::MakeRect(100, 50, 300, 250);
  CCrystal view(&window, pane, &specimen);
  EXPECT_NEAR(view.a, 4, 1e-4);
  EXPECT_NEAR(view.b, 4, 1e-4);
  EXPECT_NEAR(view.gamma, std::numbers::pi / 2, 1e-5);
  EXPECT_FALSE(view.shadedBalls);

  const platform::Point o = view.VectorToPoint(TVector(0, 0, 0, 0));
  const platform::Point a = view.VectorToPoint(TVector(1, 0, 0, 0));
  const platform::Point b = view.VectorToPoint(TVector(0, 1, 0, 0));
  // 0.8 × 200 pixels for 4 Å, centred on (200, 150).
  EXPECT_NEAR(a.h - o.h, 160, 1);
  EXPECT_NEAR(a.v, o.v, 1);
  EXPECT_NEAR(o.v - b.v, 160, 1);
  EXPECT_NEAR(b.h, o.h, 1);
  EXPECT_NEAR(0.5 * (o.h + a.h), 200, 1);
  EXPECT_NEAR(0.5 * (o.v + b.v), 150, 1);
  // (0 0 0) on eight corners, the three face centres on two faces each.
  EXPECT_EQ(view.View().mNumScreenAtoms, 14);

  platform::TPort& port = window.PlatformWindow()->Port();
  port.ForeColor(platform::RGBColor{0, 0, 65535});
  port.PaintRect(port.Bounds());
  view.DrawCrystal();
  EXPECT_EQ(port.GetPixel({20, 20}), (platform::RGBColor{0, 0, 65535}));
  EXPECT_EQ(port.GetPixel({pane.left, pane.top}), (platform::RGBColor{65535, 65535, 65535}));
  const platform::RGBColor atom = port.GetPixel(view.VectorToPoint(TVector(0.5f, 0.5f, 0, 0)));
  EXPECT_NE(atom, (platform::RGBColor{65535, 65535, 65535}));
  EXPECT_NE(atom, (platform::RGBColor{0, 0, 65535}));
  // Shaded balls stand at the same places.
  view.shadedBalls = true;
  view.DrawCrystal();
  EXPECT_NE(port.GetPixel(view.VectorToPoint(TVector(0.5f, 0.5f, 0, 0))), (platform::RGBColor{65535, 65535, 65535}));
}

}  // namespace
