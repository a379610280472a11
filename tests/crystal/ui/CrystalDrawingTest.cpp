#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "crystal/ElementData.h"
#include "crystal/TCrystal.h"
#include "crystal/ui/CrystalDrawing.h"
#include "crystal/ui/CrystalWindowHooks.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/Port.h"
#include "platform/ui/RecordedPicture.h"

namespace {

constexpr platform::RGBColor kWhite{65535, 65535, 65535};
constexpr platform::RGBColor kBlack{0, 0, 0};

bool IsWhite(platform::RGBColor c) { return c == kWhite; }

// The window point of a screen atom's centre.
platform::Point AtomCentre(const TCrystal& c, const SAtom& s) {
  return {c.mViewRect.left + s.screenH, c.mViewRect.top + c.mViewHeight - s.screenV};
}

// A new document's crystal with the bundled element colours and radii.
void MakeStyledCopper(std::unique_ptr<TCrystal>& c) {
  LoadAtomDataFile();
  ASSERT_GT(gCovRad[28], 0.0f);
  c = std::make_unique<TCrystal>(static_cast<TObjectWindow*>(nullptr));
  c->UpdateAtomStyles();
}

}  // namespace

// A new document's crystal, Cu in Fm-3m (a = 4 Å) seen along [0 0 1], drawn into a 512 × 512
// world: every ball is centred where the projection puts it, and the background shows around.
TEST(CrystalDrawing, CopperBallsSitAtTheProjectedPixels) {
  InstallCrystalWindowHooks();
  std::unique_ptr<TCrystal> crystal;
  MakeStyledCopper(crystal);
  TCrystal& c = *crystal;
  ASSERT_EQ(c.mSpaceGroup, 225);
  ASSERT_EQ(c.mNumCellAtoms, 4);
  c.mShowUnitCell = 0;
  platform::TOffscreenWorld world(platform::MakeRect(0, 0, 512, 512), 32);
  c.Draw(world.Port(), true);
  const float k = 1.0f / c.mAngstromPerPixel;
  ASSERT_GT(c.mNumScreenAtoms, 0);
  for (int i = 0; i < c.mNumScreenAtoms; ++i) {
    const SAtom& s = c.mScreenAtoms[i];
    // The block's centre (0.5, 0.5) is the view's centre; x to the right, y up.
    const float x = s.x, y = s.y;
    EXPECT_NEAR(s.screenH, 256 + (x - 0.5f) * 4 * k, 1.0f) << i;
    EXPECT_NEAR(s.screenV, 256 + (y - 0.5f) * 4 * k, 1.0f) << i;
    const platform::RGBColor centre = world.Port().GetPixel(AtomCentre(c, s));
    EXPECT_FALSE(IsWhite(centre)) << i;
    EXPECT_FALSE(centre == kBlack) << i;
  }
  // Copper's colour shows in the ball: red dominates the centre of the middle atom.
  for (int i = 0; i < c.mNumScreenAtoms; ++i) {
    const SAtom& s = c.mScreenAtoms[i];
    if (std::fabs(s.x - 0.5f) < 1e-3f && std::fabs(s.y - 0.5f) < 1e-3f) {
      const platform::RGBColor p = world.Port().GetPixel(AtomCentre(c, s));
      const platform::RGBColor cu = gColors[28];
      EXPECT_EQ(p.red >= p.blue, cu.red >= cu.blue);
    }
  }
  EXPECT_TRUE(IsWhite(world.Port().GetPixel({5, 5})));
  // Without faces the object rectangle is empty.
  EXPECT_EQ(c.GetObjectRect().Width(), 0);
}

// Front faces are drawn after the atoms (a line crosses the ball of an atom on an edge); a
// selected crystal's box is red and 3 pixels wide; the object rectangle is the faces' extent
// widened by 50 pixels.
TEST(CrystalDrawing, FacesAroundTheAtomsAndTheSelectedBox) {
  InstallCrystalWindowHooks();
  std::unique_ptr<TCrystal> crystal;
  MakeStyledCopper(crystal);
  TCrystal& c = *crystal;
  platform::TOffscreenWorld world(platform::MakeRect(0, 0, 512, 512), 32);
  c.Draw(world.Port(), true);
  const SAtom* edge = nullptr;
  for (int i = 0; i < c.mNumScreenAtoms; ++i) {
    const SAtom& s = c.mScreenAtoms[i];
    if (std::fabs(s.x - 0.5f) < 1e-3f && std::fabs(s.y) < 1e-3f) edge = &s;
  }
  ASSERT_NE(edge, nullptr);
  const platform::Point p = AtomCentre(c, *edge);
  EXPECT_EQ(world.Port().GetPixel(p), kBlack);
  const float k = 1.0f / c.mAngstromPerPixel;
  const int left = static_cast<int>(std::lround(256 - 2 * k));
  const int right = static_cast<int>(std::lround(256 + 2 * k));
  const platform::Rect r = c.GetObjectRect();
  EXPECT_NEAR(r.left, left - 50, 1);
  EXPECT_NEAR(r.right, right + 50, 1);
  EXPECT_NEAR(r.top, 512 - right - 50, 1);
  EXPECT_NEAR(r.bottom, 512 - left + 50, 1);

  c.Select(true);
  platform::TOffscreenWorld selected(platform::MakeRect(0, 0, 512, 512), 32);
  c.Draw(selected.Port(), true);
  const platform::RGBColor red{65535, 0, 0};
  // The bottom edge (y = 0) runs along v = p.v, 3 pixels thick.
  int redRows = 0;
  for (int dv = -3; dv <= 4; ++dv) redRows += selected.Port().GetPixel({p.h + 20, p.v + dv}) == red;
  EXPECT_EQ(redRows, 3);
  EXPECT_EQ(selected.Port().GetForeColor(), kBlack);
  EXPECT_EQ(selected.Port().GetPenSize(), (platform::Point{1, 1}));
}

TEST(CrystalDrawing, AtomBallWorlds) {
  EXPECT_EQ(TAtomBall::WorldBounds(2.4f), platform::MakeRect(-1, -1, 5, 5));
  EXPECT_EQ(TAtomBall::HighlightSteps(2.4f), 0);
  EXPECT_EQ(TAtomBall::WorldBounds(10.7f), platform::MakeRect(0, 0, 20, 20));
  EXPECT_EQ(TAtomBall::HighlightSteps(60), 16);
  EXPECT_EQ(TAtomBall::HighlightSteps(45), 15);
  EXPECT_EQ(TAtomBall::BaseColor({65535, 0, 0}), (platform::RGBColor{16383, 0, 0}));
  // A red ball: the rim keeps the dark base, the lit part reaches full red.
  platform::TOffscreenWorld port(platform::MakeRect(0, 0, 64, 64), 32);
  TAtom atom;
  atom.color = {65535, 0, 0};
  atom.radius = 20;
  TAtomBall ball(&port.Port(), 1.0f, atom);
  ASSERT_NE(ball.World(), nullptr);
  bool full = false;
  for (int v = 0; v < 40; ++v)
    for (int h = 0; h < 40; ++h) full |= ball.World()->Port().GetPixel({h, v}).red == 65535 &&
                                         ball.World()->Port().GetPixel({h, v}).green < 65535;
  EXPECT_TRUE(full);
  const platform::RGBColor rim = ball.World()->Port().GetPixel({1, 20});
  EXPECT_NEAR(rim.red, 16383, 600);
  ball.Draw(32, 32);
  EXPECT_EQ(port.Port().GetPixel({32, 32}).blue, port.Port().GetPixel({32, 32}).green);
  EXPECT_TRUE(IsWhite(port.Port().GetPixel({2, 2})));  // outside the circle
}

// One pan step of 10 pixels down lowers the pan and every atom by 10 pixels.
TEST(CrystalDrawing, PanMovesThePictureDown) {
  TCrystal c(static_cast<TObjectWindow*>(nullptr));
  std::vector<int> before;
  for (int i = 0; i < c.mNumScreenAtoms; ++i) before.push_back(c.mScreenAtoms[i].screenV);
  const float panY = c.mPanY;
  c.PanBy(0, -10);
  EXPECT_EQ(c.mPanY, panY - 10);
  std::multiset<int> expected, now;
  for (int v : before) expected.insert(v - 10);
  for (int i = 0; i < c.mNumScreenAtoms; ++i) now.insert(c.mScreenAtoms[i].screenV);
  EXPECT_EQ(now, expected);
}

// Stamping each element's ball and ring as a sprite sets the same pixels as copying them atom by
// atom, also for atoms cut by the port's edges and for a block seen obliquely.
TEST(CrystalDrawing, SpritesSetTheSamePixelsAsOneByOne) {
  std::unique_ptr<TCrystal> crystal;
  MakeStyledCopper(crystal);
  TCrystal& c = *crystal;
  c.CreateView(3, 3, 2);
  c.CreateUnitCellViewAtoms();
  c.SetTransformationMatrix(TVector(1, 2, 3, 0));
  for (const float size : {0.5f, 1.3f}) {
    SCOPED_TRACE(size);
    c.mAtomSizeFactor = size;
    c.PanBy(-150, 40);  // some atoms off the left edge
    platform::TOffscreenWorld stamped(platform::MakeRect(0, 0, 512, 512), 32);
    platform::TOffscreenWorld copied(platform::MakeRect(0, 0, 512, 512), 32);
    Draw3DScreenBalls(c, stamped.Port(), true);
    Draw3DScreenBalls(c, copied.Port(), false);
    int differing = 0, drawn = 0;
    for (int v = 0; v < 512; ++v)
      for (int h = 0; h < 512; ++h) {
        const platform::RGBColor a = stamped.Port().GetPixel({h, v});
        differing += !(a == copied.Port().GetPixel({h, v}));
        drawn += !IsWhite(a);
      }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(drawn, 1000);
  }
}

// Seen along [1 1 1], the atom columns of fcc copper (a = 4 Å) of the three stacking positions A,
// B and C together form a triangular net of spacing a/√6 = 1.633 Å (a close-packed layer's
// spacing a/√2 divided by √3): the nearest distinct ball centres lie that far apart on screen,
// and every centre shows its ball.
TEST(CrystalDrawing, CopperAlong111ProjectsOnATriangularNet) {
  InstallCrystalWindowHooks();
  std::unique_ptr<TCrystal> crystal;
  MakeStyledCopper(crystal);
  TCrystal& c = *crystal;
  c.SetViewingDirection(TVector(1, 1, 1, 0));
  c.mShowUnitCell = 0;
  platform::TOffscreenWorld world(platform::MakeRect(0, 0, 512, 512), 32);
  c.Draw(world.Port(), true);
  const float k = 1.0f / c.mAngstromPerPixel;
  float nearest = 1e9f;
  for (int i = 0; i < c.mNumScreenAtoms; ++i) {
    const SAtom& a = c.mScreenAtoms[i];
    EXPECT_FALSE(IsWhite(world.Port().GetPixel(AtomCentre(c, a)))) << i;
    for (int j = 0; j < i; ++j) {
      const SAtom& b = c.mScreenAtoms[j];
      const float d = std::hypot(static_cast<float>(a.screenH - b.screenH),
                                 static_cast<float>(a.screenV - b.screenV));
      if (d > 2) nearest = std::min(nearest, d);  // columns, not atoms one behind the other
    }
  }
  EXPECT_NEAR(nearest, 4.0f / std::sqrt(6.0f) * k, 1.5f);
}

// The recorded picture of a view replays to the pixels of the drawing itself, within the object
// rectangle that frames it; at twice the size an atom's centre keeps its colour. With the cell
// hidden (no faces, empty object rectangle) the picture is framed by the view rectangle.
TEST(CrystalDrawing, RecordedPictureReplaysTheDrawing) {
  InstallCrystalWindowHooks();
  std::unique_ptr<TCrystal> crystal;
  MakeStyledCopper(crystal);
  TCrystal& c = *crystal;
  c.mShowOrigin = 1;
  platform::TOffscreenWorld screen(platform::MakeRect(0, 0, 512, 512), 32);
  c.Draw(screen.Port(), true);
  const platform::Rect frame = c.GetObjectRect();
  ASSERT_FALSE(frame.IsEmpty());
  ASSERT_NE(CreateCrystalPicture(c), nullptr);
  ASSERT_TRUE(c.mPicture);
  EXPECT_EQ(c.mPicture->Frame(), frame);

  platform::TOffscreenWorld direct(platform::MakeRect(0, 0, 512, 512), 32);
  direct.Port().ClipRect(frame);
  DrawCrystalUnitCell(c, direct.Port());
  platform::TOffscreenWorld replayed(platform::MakeRect(0, 0, 512, 512), 32);
  c.mPicture->Draw(replayed.Port(), frame);
  int differing = 0, drawn = 0;
  for (int v = 0; v < 512; ++v)
    for (int h = 0; h < 512; ++h) {
      const platform::RGBColor want = direct.Port().GetPixel({h, v});
      if (replayed.Port().GetPixel({h, v}) != want) ++differing;
      if (!IsWhite(want)) ++drawn;
    }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(drawn, 5000);

  platform::TOffscreenWorld large(platform::MakeRect(0, 0, 1100, 1100), 32);
  const platform::Rect doubled =
      platform::MakeRect(0, 0, 2 * frame.Width(), 2 * frame.Height());
  c.mPicture->Draw(large.Port(), doubled);
  for (int i = 0; i < c.mNumScreenAtoms; ++i) {
    const platform::Point p = AtomCentre(c, c.mScreenAtoms[i]);
    const platform::RGBColor want = direct.Port().GetPixel(p);
    const platform::RGBColor got =
        large.Port().GetPixel({2 * (p.h - frame.left) + 1, 2 * (p.v - frame.top) + 1});
    EXPECT_EQ(got, want) << i;
  }

  c.mShowUnitCell = 0;
  c.Draw(screen.Port(), true);
  ASSERT_TRUE(c.GetObjectRect().IsEmpty());
  ASSERT_NE(CreateCrystalPicture(c), nullptr);
  EXPECT_EQ(c.mPicture->Frame(), c.mViewRect);
}
