// Where the kinematical patterns put their reflections and lines: spot positions, ring radii of a
// face-centred cubic powder, Kikuchi lines half a g from the centre, Kikuchi and HOLZ line ends on
// their Bragg lines, the CBED spot pattern's beams and image area; and the rendered images.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "crystal/TCrystal.h"
#include "image/TImage.h"
#include "diffraction/CBEDRecord.h"
#include "diffraction/TRecipLattice.h"
#include "tests/diffraction/DiffractionTestSupport.h"

namespace {

using Kind = TPatternShape::Kind;
const platform::Rect kPort{0, 0, 600, 800};

// Distance [pixels] of the screen point from the Bragg line p·(x, y) = z/λ - g²/2 of the
// reflection, in the lattice's pattern frame for the rotation.
double OffLine(const TRecipLattice& lattice, const TMatrix& P, const TPatternShape& s, int x,
               int y) {
  const TVector p = P * TVector(s.h, s.k, s.l, 0);
  const TReflection* r = lattice.Reflection(s.h, s.k, s.l);
  const double px = (x - lattice.mCenter.h) / lattice.mScale;
  const double py = (lattice.mCenter.v - y) / lattice.mScale;
  const double rhs = p.z / lattice.mWavelength - r->g2 / 2;
  return std::fabs(px * p.x + py * p.y - rhs) / std::hypot(p.x, p.y) * lattice.mScale;
}

TEST(PatternGeometry, SpotsWhereTheTransformPutsThem) {
  TDiffractionMessages quiet;
  const TDiffractionFixture f = LoadDiffractionFixture("silicon");
  TRecipLattice lattice(f.crystal.get(), kSADPattern);
  lattice.SetSpotPatternZoneAxis(TVector(1, 1, 0, 0));
  // A stale mark on a reflection far off its Bragg condition is cleared by the draw.
  TReflection* off = const_cast<TReflection*>(lattice.Reflection(1, 1, 1));
  off->visible = true;
  const TPatternGeometry g = lattice.Layout(kPort);
  EXPECT_EQ(lattice.mCenter, (platform::Point{400, 300}));
  EXPECT_FALSE(off->visible);
  const TMatrix P = lattice.PatternTransform(lattice.Crystal().mDisplayRotation);
  int spots = 0;
  for (const TPatternShape& s : g.shapes) {
    if (s.kind != Kind::kFilledDisc) continue;
    const TVector p = P * TVector(s.h, s.k, s.l, 0);
    EXPECT_EQ(s.x, 400 + std::lround(p.x * lattice.mScale));
    EXPECT_EQ(s.y, 300 - std::lround(p.y * lattice.mScale));
    const TReflection* r = lattice.Reflection(s.h, s.k, s.l);
    EXPECT_TRUE(r->visible);
    EXPECT_EQ(r->x, s.x);
    EXPECT_EQ(std::fabs(s.h + s.k), 0);  // only the zero layer is near its Bragg condition
    ++spots;
  }
  EXPECT_GT(spots, 20);
  // The direct beam is the largest spot; 002 is absent.
  EXPECT_TRUE(lattice.Reflection(0, 0, 0)->visible);
  EXPECT_FALSE(lattice.Reflection(0, 0, 2)->visible);
  for (const TReflection& r : lattice.mReflections)
    if (r.visible) {
      EXPECT_LE(r.radius, lattice.Reflection(0, 0, 0)->radius);
    }
  // The object is the square around the pattern.
  const long d = std::lround(2.0 * 150 + lattice.Reflection(0, 0, 0)->radius + 10);
  EXPECT_EQ(lattice.GetObjectRect().left, 400 - d);
}

TEST(PatternGeometry, RingsOfAFaceCentredCubicPowder) {
  TDiffractionMessages quiet;
  const TDiffractionFixture f = LoadDiffractionFixture("copper");
  TRecipLattice lattice(f.crystal.get(), kRingPattern);
  lattice.mScale = 800;
  const TPatternGeometry g = lattice.Layout(kPort);
  std::vector<int> radii;
  std::set<std::tuple<int, int, int>> labels;
  for (const TPatternShape& s : g.shapes)
    if (s.kind == Kind::kArc) radii.push_back(s.radius);
  ASSERT_GE(radii.size(), 5u);
  std::sort(radii.begin(), radii.end());
  const double a = 3.6149;
  const double ratio[5] = {std::sqrt(3.0), 2, std::sqrt(8.0), std::sqrt(11.0), std::sqrt(12.0)};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(radii[i], std::lround(800 * ratio[i] / a)) << i;
  // One ring per radius, labelled by the first reflection met from the top of the table.
  for (const TPatternShape& s : g.shapes)
    if (s.kind == Kind::kArc && s.radius == radii[0]) {
      EXPECT_EQ(s.h, 1);
      EXPECT_EQ(s.k, 1);
      EXPECT_EQ(s.l, 1);
    }
  EXPECT_EQ(std::count_if(g.shapes.begin(), g.shapes.end(),
                          [&](const TPatternShape& s) { return s.kind == Kind::kArc && s.radius == radii[0]; }),
            1);
  // No ring at all: the bounds close up on the centre.
  lattice.mMinAmplitude = 1e9f;
  const TPatternGeometry none = lattice.Layout(kPort);
  EXPECT_TRUE(none.bounds.IsEmpty());
}

TEST(PatternGeometry, KikuchiLinesHalfAGFromTheCentre) {
  TDiffractionMessages quiet;
  const TDiffractionFixture f = LoadDiffractionFixture("silicon");
  TRecipLattice lattice(f.crystal.get(), kSADPattern);
  lattice.SetSpotPatternZoneAxis(TVector(1, 1, 0, 0));
  lattice.mLabelKikuchi = true;
  const TPatternGeometry g = lattice.Layout(kPort);
  const TMatrix P = lattice.PatternTransform(lattice.Crystal().mDisplayRotation);
  int lines = 0, labels = 0;
  for (const TPatternShape& s : g.shapes) {
    if (s.kind == Kind::kLabel && s.layer == 1) ++labels;
    if (s.kind != Kind::kSegment || s.layer != 1) continue;
    ++lines;
    const TReflection* r = lattice.Reflection(s.h, s.k, s.l);
    // Distance of the centre from the segment's line.
    const double dx = s.x2 - s.x, dy = s.y2 - s.y;
    const double cross = std::fabs(dx * (300 - s.y) - dy * (400 - s.x)) / std::hypot(dx, dy);
    EXPECT_NEAR(cross, r->g / 2 * lattice.mScale, 1.5) << s.h << s.k << s.l;
    EXPECT_LE(OffLine(lattice, P, s, s.x, s.y), 1.0);
    EXPECT_LE(OffLine(lattice, P, s, s.x2, s.y2), 1.0);
    // Both ends on the g-max circle.
    EXPECT_NEAR(std::hypot(s.x - 400, s.y - 300), 2.0 * lattice.mScale, 1.5);
  }
  EXPECT_GT(lines, 10);
  EXPECT_EQ(labels, lines);
  // Rendering into an image draws no screen lines.
  lattice.mMakeImage = true;
  TPatternGeometry none;
  lattice.LayoutKikuchiLines(none);
  EXPECT_TRUE(none.shapes.empty());
}

TEST(PatternGeometry, HolzLinesOnTheirBraggLinesInTheCentralDisc) {
  TDiffractionMessages quiet;
  const TDiffractionFixture f = LoadDiffractionFixture("silicon");
  TRecipLattice lattice(f.crystal.get(), kKCBEDPattern);
  lattice.SetMicroscope(200, 0.025079f, 0.0f);
  lattice.mScale = 600;
  lattice.mDiskRadius = 0.25f;
  lattice.mMinAmplitude = 0.01f;
  lattice.SetSpotPatternZoneAxis(TVector(1, 1, 1, 0));
  const TPatternGeometry g = lattice.Layout(kPort);
  const TMatrix P = lattice.PatternTransform(lattice.Crystal().mDisplayRotation);
  int holz = 0;
  for (const TPatternShape& s : g.shapes) {
    if (s.kind != Kind::kSegment || s.layer != 2) continue;
    ++holz;
    const int n = std::abs(s.h + s.k + s.l);
    EXPECT_TRUE(n == 1 || n == 2);
    EXPECT_LE(OffLine(lattice, P, s, s.x, s.y), 1.0) << s.h << s.k << s.l;
    EXPECT_LE(OffLine(lattice, P, s, s.x2, s.y2), 1.0) << s.h << s.k << s.l;
    EXPECT_NEAR(std::hypot(s.x - 400, s.y - 300), 0.25 * 600, 1.5);
    EXPECT_NEAR(std::hypot(s.x2 - 400, s.y2 - 300), 0.25 * 600, 1.5);
    EXPECT_FALSE(s.x == s.x2 && s.y == s.y2);
  }
  EXPECT_GT(holz, 4);
}

TEST(PatternGeometry, CbedSpotPatternBeamsAndImageArea) {
  TDiffractionMessages quiet;
  const TDiffractionFixture f = LoadDiffractionFixture("silicon");
  const platform::Rect rect{10, 20, 410, 420};
  TRecipLattice lattice(f.crystal.get(), rect, kCBEDSpotPattern);
  lattice.SetZoneAxis(TVector(1, 1, 0, 0));
  lattice.mSnapRect = {110, 120, 310, 320};
  const TPatternGeometry g = lattice.LayoutCBEDSpotPattern(rect);
  int discs = 0;
  for (const TPatternShape& s : g.shapes)
    if (s.kind == Kind::kFilledDisc && s.colorTableIndex >= 0) {
      ++discs;
      EXPECT_GE(s.colorTableIndex, 1);
      EXPECT_LE(s.colorTableIndex, 128);
    }
  EXPECT_GT(discs, 5);
  EXPECT_EQ(gNumCBEDBeamsInImage, discs);
  // The x direction is the shortest zero-layer reflection on +x.
  const TVector p = lattice.DisplayVector(lattice.mXDirection.x, lattice.mXDirection.y,
                                          lattice.mXDirection.z);
  EXPECT_GT(p.x, 0);
  EXPECT_NEAR(p.y * lattice.mScale, 0, 2);

  lattice.SetBeamsInImage(false);
  std::set<std::tuple<int, int, int>> inside;
  for (const TReflection& r : lattice.mReflections)
    if (r.visible && r.x >= 120 && r.x < 320 && r.y >= 110 && r.y < 310) inside.insert({r.h, r.k, r.l});
  ASSERT_EQ(static_cast<std::size_t>(gNumCBEDBeamsInImage), inside.size());
  ASSERT_EQ(gCBEDBeamsInImage.size(), inside.size());
  for (const TVector& v : gCBEDBeamsInImage)
    EXPECT_TRUE(inside.count({static_cast<int>(v.x), static_cast<int>(v.y), static_cast<int>(v.z)}));
  // Growing by the disc radius only adds beams.
  lattice.SetBeamsInImage(true);
  EXPECT_GE(gCBEDBeamsInImage.size(), inside.size());

  CBEDImageRect area;
  lattice.GetCBEDImageRect(area);
  const float s = lattice.mScale;
  EXPECT_NEAR(area.corners[0], (120 - 220) / s, 1e-6);
  EXPECT_NEAR(area.corners[1], (210 - 110) / s, 1e-6);
  EXPECT_NEAR(area.corners[6], (320 - 220) / s, 1e-6);
  EXPECT_NEAR(area.corners[7], (210 - 310) / s, 1e-6);

  // Amplitudes that do not spread still give colours within the table.
  lattice.mMaxAmplitude = lattice.mMinAmplitude;
  for (const TPatternShape& sh : lattice.LayoutCBEDSpotPattern(rect).shapes)
    if (sh.colorTableIndex >= 0) {
      EXPECT_EQ(sh.colorTableIndex, 128);
    }
}

TEST(PatternImage, SpotsRingsAndDiscs) {
  TDiffractionMessages quiet;
  const TDiffractionFixture f = LoadDiffractionFixture("silicon");
  TRecipLattice lattice(f.crystal.get(), kSADPattern);
  lattice.SetSpotPatternZoneAxis(TVector(1, 1, 0, 0));
  lattice.mShowKikuchi = false;
  std::vector<float> pixels;
  ASSERT_TRUE(lattice.RenderPattern(pixels));
  ASSERT_EQ(pixels.size(), 768u * 768u);
  auto at = [&](long x, long y) { return pixels[y * 768 + x]; };
  EXPECT_EQ(at(384, 384), 255.0f);
  // Every pixel is 0, 255 or a rim value between.
  int rim = 0;
  for (float v : pixels) {
    EXPECT_GE(v, 0);
    EXPECT_LE(v, 255);
    if (v > 0 && v < 255) ++rim;
  }
  EXPECT_GT(rim, 0);
  // Large spots overlap: still 255 inside.
  lattice.mConvergenceMrad = 40;
  ASSERT_TRUE(lattice.RenderPattern(pixels));
  EXPECT_EQ(*std::max_element(pixels.begin(), pixels.end()), 255.0f);
  // Shaded spots add where they overlap.
  lattice.mShadeSpots = true;
  ASSERT_TRUE(lattice.RenderPattern(pixels));
  EXPECT_GT(*std::max_element(pixels.begin(), pixels.end()),
            lattice.Reflection(0, 0, 0)->amplitude * 1.01f);

  // A CBED pattern: the central disc holds the direct beam's amplitude, darkened to 0.35 of it
  // along HOLZ lines.
  TRecipLattice cbed(f.crystal.get(), kKCBEDPattern);
  cbed.mScale = 600;
  cbed.mDiskRadius = 0.25f;
  cbed.mMinAmplitude = 0.01f;
  cbed.SetSpotPatternZoneAxis(TVector(1, 1, 1, 0));
  ASSERT_TRUE(cbed.RenderPattern(pixels));
  const float a0 = cbed.Reflection(0, 0, 0)->amplitude;
  int darkened = 0;
  for (long y = 384 - 100; y <= 384 + 100; ++y)
    for (long x = 384 - 100; x <= 384 + 100; ++x) {
      const float v = at(x, y);
      if (std::fabs(v - 0.35f * a0) < 1e-4f * a0) ++darkened;
    }
  EXPECT_GT(darkened, 50);
  EXPECT_EQ(cbed.mCenter, (platform::Point{-1, -1}));  // a CBED rendering puts the centre back

  // A ring pattern with arcs on both sides leaves the gaps at the top and bottom.
  const TDiffractionFixture cu = LoadDiffractionFixture("copper");
  TRecipLattice ring(cu.crystal.get(), kRingPattern);
  ring.mArcRings = true;
  ring.mScale = 300;
  ASSERT_TRUE(ring.RenderPattern(pixels));
  const long R = std::lround(300 * std::sqrt(3.0) / 3.6149);
  EXPECT_GT(at(384 + R, 384) + at(384 + R - 1, 384), 0);      // 0°
  EXPECT_EQ(at(384, 384 - R), 0);                            // 90°: gap
  EXPECT_EQ(at(384, 384 + R), 0);                            // 270°: gap

  std::unique_ptr<TImage> image = lattice.CreateImage();
  ASSERT_NE(image, nullptr);
}

}  // namespace

namespace {

TEST(PatternGeometry, CbedRecordPatternKeepsTheImageArea) {
  TDiffractionMessages messages;
  const TDiffractionFixture f = LoadDiffractionFixture("silicon");
  CBEDRecord record;
  record.zoneAxis = TVector(1, 1, 0, 0);
  record.voltage = 300;
  record.laueCentre = TVector(0.5f, -0.5f, 0, 0);
  record.fixedDiscRadius = true;
  // An area off the centre: x from -0.2 to 0.6, y from -0.1 to 0.7.
  const float corners[8] = {-0.2f, 0.7f, 0.6f, 0.7f, -0.2f, -0.1f, 0.6f, -0.1f};
  std::copy(corners, corners + 8, record.imageCorners);
  const platform::Rect rect{0, 0, 400, 400};
  TRecipLattice lattice(f.crystal.get(), &record, rect);
  EXPECT_EQ(lattice.mPatternType, kCBEDSpotPattern);
  EXPECT_EQ(lattice.GetObjectInfoText(), "CBED Spot Pattern");
  EXPECT_NEAR(lattice.mWavelength, 0.0196875, 1e-6);
  EXPECT_EQ(lattice.mLaueCenter, record.laueCentre);
  EXPECT_NEAR(lattice.mScale, 200, 1e-3);  // 400 pixels over twice the half-width 1
  EXPECT_NEAR(lattice.mDiskRadius, 0.5f * lattice.mShortestG, 1e-7);
  EXPECT_EQ(messages.statuses.back().rfind("Rad = ", 0), 0u);
  CBEDImageRect area;
  lattice.GetCBEDImageRect(area);
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(area.corners[i], corners[i], 0.005) << i;
}

}  // namespace
