// The lattice overlay as the user meets it: where a placed lattice points, the grid it draws on
// an image (the border intercepts, a lattice line, parallel vectors), its info text in each
// unit, hits on the grid and handles, the drag of a handle and the Option-click steps.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "image/TImage.h"
#include "numeric/TArray.h"
#include "numeric/TVector.h"
#include "peaks/PeakWindowHooks.h"
#include "peaks/TLattice.h"

namespace lattice_overlay {
namespace {

using platform::Point;

Point At(int h, int v) { return Point{.h = h, .v = v}; }

TLattice Lattice(float ox, float oy, float ux, float uy, float vx, float vy, long uSteps = 1, long vSteps = 1) {
  TLattice l;
  l.origin = {ox, oy}, l.u = {ux, uy}, l.v = {vx, vy};
  l.uSteps = static_cast<std::int16_t>(uSteps), l.vSteps = static_cast<std::int16_t>(vSteps);
  l.HandlesFromVectors();
  return l;
}

bool HasStroke(const TLatticeFigure& f, Point a, Point b) {
  for (const TLatticeFigure::TStroke& s : f.strokes)
    if ((s.from == a && s.to == b) || (s.from == b && s.to == a)) return true;
  return false;
}

TEST(LatticeOverlay, PlacedLatticePointsTowardsTheFartherEdges) {
  const struct {
    int h, v;
    float ux, vy;
  } cases[] = {{10, 20, 30, 29}, {200, 200, -25, -25}, {128, 127, -16, 16}, {0, 255, 32, -31}};
  TImage image(256, 256);
  for (const auto& c : cases) {
    const auto l = std::make_unique<TLattice>(At(c.h, c.v), &image);
    EXPECT_EQ(l->origin.x, float(c.h));
    EXPECT_EQ(l->u.x, c.ux) << c.h << "," << c.v;
    EXPECT_EQ(l->u.y, 0);
    EXPECT_EQ(l->v.x, 0);
    EXPECT_EQ(l->v.y, c.vy) << c.h << "," << c.v;
    EXPECT_EQ(l->uHandle.x, c.ux);
    EXPECT_TRUE(l->IsSelected());
    EXPECT_EQ(l->GetObjectType(), TLattice::kLatticeType);
  }
  TGraphRange range{0, 100, -2, 6};
  const auto g = std::make_unique<TLattice>();
  g->PlaceOnGraph(20, range);
  EXPECT_EQ(g->u.x, 10);
  EXPECT_EQ(g->origin.y, 2);
  EXPECT_EQ(g->vSteps, 0);
}

// The lattice from three spots' vectors is an overlay too: its handles are its vectors, one step
// each, and a copy keeps handles, steps and image (but is a new, unselected object).
TEST(LatticeOverlay, VectorConstructorAndCopyKeepHandlesAndSteps) {
  TLattice l(TVector(100, 100, 0, 0), TVector(10, 0, 0, 0), TVector(0, 20, 0, 0));
  EXPECT_EQ(l.GetObjectType(), TLattice::kLatticeType);
  EXPECT_EQ(l.handleOrigin, (FloatPoint{100, 100}));
  EXPECT_EQ(l.uHandle, TVector(10, 0, 0, 0));
  EXPECT_EQ(l.vHandle, TVector(0, 20, 0, 0));
  EXPECT_EQ(l.uSteps, 1);
  EXPECT_EQ(l.vSteps, 1);
  TImage image(64, 64);
  l.image = &image;
  l.Select(true);
  l.EditLattice(At(110, 100), false);  // Option-click on the U tip: two steps
  EXPECT_EQ(l.u, (FloatPoint{5, 0}));
  const std::unique_ptr<TLattice> copy(l.Copy());
  EXPECT_EQ(copy->uSteps, 2);
  EXPECT_EQ(copy->u, (FloatPoint{5, 0}));
  EXPECT_EQ(copy->uHandle, TVector(10, 0, 0, 0));
  EXPECT_EQ(copy->image, &image);
  EXPECT_FALSE(copy->IsSelected());
  EXPECT_EQ(copy->GetObjectInfoText(), "Lattice: \nU=5.0Px V=20.0Px \nGa=90.0 Deg");
}

TEST(LatticeOverlay, InfoTextInEveryUnit) {
  TLattice l;
  l.u.x = 10, l.v.y = 20;
  const struct {
    float scale;
    int unit;
    const char* text;
  } cases[] = {{1, 0, "Lattice: \nU=10.0Px V=20.0Px \nGa=90.0 Deg"},
               {0.1f, 2, "Lattice: \nU1.00nm V=2.00nm \nGa=90.0 Deg"},
               {0.5f, 1, "Lattice: \nU=5.00\u00c5 V=10.00\u00c5 \nGa=90.0 Deg"},
               {0.01f, 5, "Lattice: \nU=1/10.00nm V=1/5.00nm \nGa=90.0 Deg"},
               {1, 6, ""}};
  for (const auto& c : cases) EXPECT_EQ(LatticeInfoText(l, c.scale, c.unit), c.text) << c.unit;
  TLattice line = l;
  line.v.y = 0;  // no angle without a second length; the reciprocal of 0 prints 0.0
  EXPECT_EQ(LatticeInfoText(line, 1, 0), "Lattice: \nU=10.0Px V=0.0Px");
  EXPECT_EQ(LatticeInfoText(line, 1, 3), "Lattice: \nU=1/0.1Px V=1/0.0Px");
  TLattice oblique;
  oblique.u.x = 10, oblique.v.x = 5, oblique.v.y = 8.660254f;
  EXPECT_EQ(LatticeInfoText(oblique, 1, 0), "Lattice: \nU=10.0Px V=10.0Px \nGa=60.0 Deg");
}

TEST(LatticeOverlay, GridMeetsTheBordersAndTheDiagonalThroughTheCornerIsSkipped) {
  // Lines along v = (10, 10) through i·u: the one through (0, 0) finds the corner twice and is
  // not drawn, yet the next is.
  const TLattice diagonal = Lattice(0, 0, 10, 0, 10, 10);
  const TLatticeFigure f = diagonal.ImageFigure(256, 256, false);
  EXPECT_FALSE(HasStroke(f, At(0, 0), At(0, 0)));
  EXPECT_TRUE(HasStroke(f, At(10, 0), At(255, 245)));
  Point p;
  EXPECT_TRUE(diagonal.InterceptY0(256, 256, 0, &p, 0));
  EXPECT_FALSE(diagonal.InterceptYH(256, 256, 0, &p, 0));  // the far corner fails the strict bound

  // An axis lattice: 13 vertical and 13 horizontal lines through (5, 5) on 128², plus the arrows.
  const TLattice square = Lattice(5, 5, 10, 0, 0, 10);
  const TLatticeFigure g = square.ImageFigure(128, 128, true);
  int blue = 0, red = 0;
  for (const TLatticeFigure::TStroke& s : g.strokes) {
    if (s.colour == platform::RGBColor{0, 0, 65535} && s.from.v == 0) ++blue;
    if (s.colour == platform::kRed && s.from.h == 0) ++red;
  }
  EXPECT_EQ(blue, 13);
  EXPECT_EQ(red, 13);
  EXPECT_EQ(g.handles.size(), 3u);

  // With no period along u one blue line through the origin, the red family complete.
  const TLattice line = Lattice(5, 5, 10, 0, 0, 10, 0, 1);
  blue = red = 0;
  for (const TLatticeFigure::TStroke& s : line.ImageFigure(128, 128, false).strokes) {
    if (s.colour == platform::RGBColor{0, 0, 65535} && s.from.v == 0) ++blue;
    if (s.colour == platform::kRed) ++red;
  }
  EXPECT_EQ(blue, 1);
  EXPECT_EQ(red, 13);  // no U arrow without a period along u
}

// The figure's loops end and its strokes stay few (a loop that does not end leaves this test to
// ctest's time limit).
TEST(LatticeOverlay, ParallelAndTinyVectorsEndInBoundedTime) {
  for (const TLattice& l : {Lattice(50, 50, 10, 0, 20, 0), Lattice(50, 50, 0.0001f, 0, 0, 0.0001f),
                                  Lattice(50, 50, 0, 0, 0, 0), Lattice(50, 50, 3, 4, -6, -8)}) {
    const TLatticeFigure f = l.ImageFigure(512, 512, true);
    EXPECT_LT(f.strokes.size(), 3000u);
    l.InLattice(At(300, 7));
  }
}

TEST(LatticeOverlay, HitsWithinFourPixelsOfALineAndOnHandles) {
  const TLattice l = Lattice(20, 20, 30, 0, 0, 30);
  const struct {
    int h, v;
    bool hit;
    short handle;
  } cases[] = {{54, 37, true, 0},   // 4 px right of x = 50
               {55, 37, false, 0},  // 5 px
               {37, 46, true, 0},   // 4 px below y = 50
               {37, 45, false, 0},
               {50, 20, true, 1},   // U tip
               {20, 50, true, 2},   // V tip
               {25, 25, true, 0}};  // origin handle
  for (const auto& c : cases) {
    EXPECT_EQ(l.InLattice(At(c.h, c.v)), c.hit) << c.h << "," << c.v;
    if (c.handle != 0) {
      EXPECT_TRUE(l.InHandles(At(c.h, c.v)));
      EXPECT_EQ(l.grabbedHandle, c.handle);
    }
  }
  // An oblique family: the perpendicular distance counts.
  const TLattice oblique = Lattice(0, 0, 20, 20, -20, 20);
  EXPECT_TRUE(oblique.InLattice(At(102, 98)));
  EXPECT_FALSE(oblique.InLattice(At(106, 94)));
}

TEST(LatticeOverlay, OptionClickStepsAndShiftOptionClickTakesThemBack) {
  TLattice l = Lattice(0, 0, 30, 0, 0, 40, 1, 0);
  l.EditLattice(At(30, 1), false);
  EXPECT_EQ(l.uSteps, 2);
  EXPECT_EQ(l.u.x, 15);
  EXPECT_EQ(l.uHandle.x, 30);  // the handle stays: the lattice became finer
  l.EditLattice(At(29, 0), true);
  l.EditLattice(At(30, 0), true);
  EXPECT_EQ(l.uSteps, 1);  // not below 1 while v has no period
  l.vSteps = 2;
  l.EditLattice(At(30, 0), true);
  EXPECT_EQ(l.uSteps, 0);
  EXPECT_EQ(l.u.x, 30);  // u is the handle itself
  l.EditLattice(At(34, 0), false);  // 16 px² away: no change
  EXPECT_EQ(l.uSteps, 0);
}

TEST(LatticeOverlay, DraggingAHandleMovesItAndTheVectorsFollowOnRelease) {
  auto image = std::make_unique<TImage>(128, 128);
  TLattice l = Lattice(40, 40, 20, 0, 0, 20, 2, 1);  // U handle (40, 0)
  l.image = image.get();
  l.Select(true);
  TPeakWindowHooks sinks;
  std::vector<Point> path;
  sinks.trackMouse = [&](const TLattice&, const std::function<void(Point)>& step) {
    for (const Point p : path) step(p);
  };
  const TPeakWindowHooks old = InstallPeakWindowHooks(sinks);
  path = {At(82, 41), At(84, 44)};
  l.DoMouseDown(At(80, 40));  // the U tip at (80, 40)
  EXPECT_EQ(l.uHandle.x, 44);
  EXPECT_EQ(l.uHandle.y, 4);
  EXPECT_EQ(l.u.x, 22);
  EXPECT_EQ(l.u.y, 2);
  path = {At(45, 43)};
  l.DoMouseDown(At(40, 40));  // the origin
  EXPECT_EQ(l.origin.x, 45);
  EXPECT_EQ(l.origin.y, 43);
  EXPECT_EQ(l.uHandle.x, 44);  // the vectors stay
  EXPECT_TRUE(l.IsSelected());
  l.DoMouseDown(At(12, 110));  // off the lattice: deselected
  EXPECT_FALSE(l.IsSelected());
  InstallPeakWindowHooks(old);
}

}  // namespace
}  // namespace lattice_overlay

#include "peaks/AngularProjection.h"

namespace lattice_overlay {
namespace {

TEST(AngularProjection, StripesSumHighestAlongTheirDirection) {
  for (const double degrees : {-60.0, -30.0, 0.0, 20.0, 45.0, 90.0}) {
    const double a = degrees * std::numbers::pi / 180;
    TImage image(96, 64);
    for (long y = 0; y < 64; ++y)
      for (long x = 0; x < 96; ++x) {
        // Zero-mean stripes with crests along lines at the angle, one through the first pixel
        // (which wraps round), so that no direction gains by holding more pixels.
        const double yy = y < 32 ? double(y) : double(y - 64);
        image.Pixels()[x + 96 * y] =
            static_cast<float>(std::cos(2 * std::numbers::pi * (-double(x) * std::sin(a) + yy * std::cos(a)) / 7));
      }
    image.mData->ResetStatistics();
    const TAngularProjection p = TestAngularProjection(image);
    ASSERT_EQ(p.sum.size(), 181u);
    const auto top = std::max_element(p.sum.begin(), p.sum.end()) - p.sum.begin();
    const long found = long(top) - 90;
    EXPECT_TRUE(found == long(degrees) || (degrees == 90 && found == -90)) << degrees << " " << found;
    ASSERT_NE(p.polar, nullptr);
    EXPECT_EQ(p.polar->mData->mWidth, 48);
    EXPECT_EQ(p.polar->mData->mHeight, 64);
    EXPECT_FALSE(p.polar->mIsRealSpace);
    EXPECT_EQ(p.histograms->mData->mWidth, 8);
    EXPECT_EQ(p.histograms->mData->mHeight, 48);
    for (long i = 0; i < 48 * 64; ++i) ASSERT_GE(p.polar->Pixels()[i], 0.0f);
  }
  // Too small an image gives nothing, without reading outside it.
  EXPECT_EQ(TestAngularProjection(TImage(1, 4)).polar, nullptr);
  EXPECT_TRUE(TestAngularProjection(TImage(1, 4)).sum.empty());
}

}  // namespace
}  // namespace lattice_overlay
