// The builder's diffraction patterns as shapes: silicon's spots along [001] at 200 kV (places,
// radii, the excitation cut-off of 800, the g-max edge, labels), its Kikuchi lines, a drawn ring
// under the hit test, double diffraction at the sum of two offsets, the order of the
// matrix/precipitate superposition and the turns of its patterns.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "builder/MatrixPrecipitateStruct.h"
#include "builder/RecipLatticePattern.h"
#include "builder/TBuilderRecipLattice.h"
#include "builder/Xtal.h"
#include "numeric/Rounding.h"
#include "tests/builder/BuilderTestSupport.h"

namespace qrvs::builder::test {
namespace {

constexpr float kSilicon = 5.4307f;  // [Å]

// Diamond-structure silicon in P1, B = 0.
Xtal Silicon() {
  static constexpr float kSites[8][3] = {{0, 0, 0},          {0.25f, 0.25f, 0.25f}, {0, 0.5f, 0.5f},
                                         {0.75f, 0.25f, 0.75f}, {0.5f, 0, 0.5f},       {0.75f, 0.75f, 0.25f},
                                         {0.5f, 0.5f, 0},       {0.25f, 0.75f, 0.75f}};
  Xtal x = Cell(kSilicon, kSilicon, kSilicon, 90, 90, 90);
  for (const auto& s : kSites) {
    AtomRec a = Atom(14, s[0], s[1], s[2]);
    a.thermal = 0;
    x.basis.push_back(a);
  }
  x.atoms = x.basis;
  x.symopText = {"x,y,z"};
  x.symop = {TMatrix(1.0f)};
  RebuildTypeList(&x);
  return x;
}

// A view matrix with the Cartesian directions x, y, z (unit rows) of a cubic crystal of edge a.
TMatrix CubicView(const float x[3], const float y[3], const float z[3], float a) {
  TMatrix m(1.0f);
  for (int j = 0; j < 3; ++j) m.m[0][j] = x[j] * a, m.m[1][j] = y[j] * a, m.m[2][j] = z[j] * a;
  return m;
}

TPatternFrame Frame(const TMatrix& view) {
  TPatternFrame f;
  f.xRes = 400, f.yRes = 400;
  f.view = view;
  return f;
}

TPatternFrame Along001(float a) {
  const float x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1};
  return Frame(CubicView(x, y, z, a));
}

const TPatternShape* ShapeOf(const TPatternGeometry& g, TPatternShape::Kind kind, int h, int k, int l) {
  for (const TPatternShape& s : g.shapes)
    if (s.kind == kind && s.h == h && s.k == k && s.l == l) return &s;
  return nullptr;
}

struct TSiliconPattern {
  TCapturedState s;
  Xtal silicon = Silicon();
  TBuilderRecipLattice lattice{s.state.matrixPrecipitate};
  TPatternGeometry geometry;
};

TEST(BuilderRecipLatticePattern, SiliconAlong001At200kV) {
  TSiliconPattern f;
  ASSERT_TRUE(DrawLatticePattern(f.lattice, f.silicon, f.s.state, Along001(kSilicon), f.geometry));
  EXPECT_EQ(f.lattice.centerH, 200);
  EXPECT_EQ(f.lattice.centerV, 199);
  // 220: g = (0.368, 0.368) 1/Å, 150 pixels per 1/Å right and up of the centre; 4.46 V gives
  // near(√(4 · 0.25 · 4.46 / 0.1)) = 7.
  const TPatternShape* s220 = ShapeOf(f.geometry, TPatternShape::Kind::kFilledDisc, 2, 2, 0);
  ASSERT_NE(s220, nullptr);
  EXPECT_EQ(s220->x, 255);
  EXPECT_EQ(s220->y, 144);
  EXPECT_EQ(s220->radius, 7);
  EXPECT_EQ(s220->colorTableIndex, 255);
  // 000 is the strongest excited reflection: the mean inner potential.
  EXPECT_NEAR(f.lattice.maxAmplitude, 13.77f, 0.02f);
  // 800: e = ½λg² = 0.0272 1/Å ≥ 0.025, not drawn; 440 (e 0.0136) and 620 (0.0170) are.
  EXPECT_EQ(ShapeOf(f.geometry, TPatternShape::Kind::kFilledDisc, 8, 0, 0), nullptr);
  EXPECT_FALSE(f.lattice.Find(8, 0, 0)->shown);
  EXPECT_NE(ShapeOf(f.geometry, TPatternShape::Kind::kFilledDisc, 4, 4, 0), nullptr);
  EXPECT_NE(ShapeOf(f.geometry, TPatternShape::Kind::kFilledDisc, 6, 2, 0), nullptr);
  // Out of the zone: 111 lies 0.18 1/Å above the plane.
  EXPECT_FALSE(f.lattice.Find(1, 1, 1)->shown);
  // 200 is forbidden: below the threshold, not drawn.
  EXPECT_FALSE(f.lattice.Find(2, 0, 0)->shown);

  // The hit test reads what was drawn: −220 lies above and left of the centre.
  const Reflection* r = f.lattice.Find(-2, 2, 0);
  bool above = false, left = false;
  ASSERT_TRUE(f.lattice.InPattern({r->screenH, r->screenV}, above, left));
  EXPECT_TRUE(above);
  EXPECT_TRUE(left);
  EXPECT_EQ(f.lattice.FindReflection({r->screenH, r->screenV}), r);
}

TEST(BuilderRecipLatticePattern, GMaxEdgeLabelsAndUnexcitedMarks) {
  TSiliconPattern f;
  ASSERT_EQ(f.lattice.CreateReciprocalLattice(f.silicon, f.s.state), TLatticeBuild::kBuilt);
  // 440 with g² = g-max² exactly is computed but never drawn; 4-40 just inside is.
  f.lattice.gmax = 1.0416f;
  const float edge = f.lattice.gmax * f.lattice.gmax;
  f.lattice.reflections[f.lattice.Index(4, 4, 0)].g2 = edge;
  f.lattice.reflections[f.lattice.Index(4, -4, 0)].g2 = std::nextafter(edge, 0.0f);
  f.lattice.showIndices = f.lattice.showValues = f.lattice.showDSpacing = true;
  f.lattice.showUnexcited = true;
  ASSERT_TRUE(DrawLatticePattern(f.lattice, f.silicon, f.s.state, Along001(kSilicon), f.geometry));
  EXPECT_FALSE(f.lattice.Find(4, 4, 0)->shown);
  EXPECT_EQ(ShapeOf(f.geometry, TPatternShape::Kind::kFilledDisc, 4, 4, 0), nullptr);
  EXPECT_NE(ShapeOf(f.geometry, TPatternShape::Kind::kFilledDisc, 4, -4, 0), nullptr);
  // Labels of 2-20: indices above the spot, d = 1.92 Å below it; 000 has an empty d label.
  std::vector<std::string> labels;
  for (const TPatternShape& s : f.geometry.shapes)
    if (s.kind == TPatternShape::Kind::kLabel && s.h == 2 && s.k == -2 && s.l == 0) labels.push_back(s.text);
  EXPECT_EQ(labels, (std::vector<std::string>{"2-20", "1.92"}));
  for (const TPatternShape& s : f.geometry.shapes)
    if (s.kind == TPatternShape::Kind::kLabel && s.h == 0 && s.k == 0 && s.l == 0 && s.y > 199) {
      EXPECT_EQ(s.text, "");
    }
  // 111 is unexcited along [001]: a mark of radius 1 in entry 63, hit-testable, adding nothing.
  const TPatternShape* mark = ShapeOf(f.geometry, TPatternShape::Kind::kFramedDisc, 1, 1, 1);
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(mark->radius, 1);
  EXPECT_EQ(mark->colorTableIndex, kUnexcitedColor);
  EXPECT_TRUE(f.lattice.Find(1, 1, 1)->shown);
  EXPECT_EQ(f.lattice.Find(1, 1, 1)->drawnAmplitude, 0.0f);
}

TEST(BuilderRecipLatticePattern, KikuchiLineOf111LiesHalfGFromTheCentre) {
  TSiliconPattern f;
  f.lattice.kikuchiLines = true;
  f.lattice.kikuchiColor = 40;
  // Viewed along [1 -1 0] with 111 along x, in the plane z = 0: its Bragg line is x·X = −g²/2,
  // the vertical line X = −|g|/2, |g|/2 · 150 = 23.9 pixels left of the centre; −1-1-1's as far right.
  const float r3 = 1 / std::sqrt(3.0f), r2 = 1 / std::sqrt(2.0f), r6 = 1 / std::sqrt(6.0f);
  const float x[3] = {r3, r3, r3}, z[3] = {r2, -r2, 0}, y[3] = {r6, r6, -2 * r6};  // y = z × x
  ASSERT_TRUE(DrawLatticePattern(f.lattice, f.silicon, f.s.state, Frame(CubicView(x, y, z, kSilicon)), f.geometry));
  const double half = std::sqrt(3.0) / kSilicon / 2 * 150;
  EXPECT_NEAR(half, 23.9, 0.05);
  const TPatternShape* line = ShapeOf(f.geometry, TPatternShape::Kind::kSegment, 1, 1, 1);
  const TPatternShape* mate = ShapeOf(f.geometry, TPatternShape::Kind::kSegment, -1, -1, -1);
  ASSERT_NE(line, nullptr);
  ASSERT_NE(mate, nullptr);
  EXPECT_EQ(line->layer, 1);
  EXPECT_EQ(line->colorTableIndex, 40);
  EXPECT_EQ(line->x, line->x2);  // vertical
  EXPECT_NEAR(line->x - f.lattice.centerH, -half, 0.6);
  EXPECT_NEAR(mate->x - f.lattice.centerH, half, 0.6);
  // Clipped to the g-max circle: as long as its chord, 2·√(2² − 0.16²)·150 pixels.
  EXPECT_NEAR(std::abs(line->y2 - line->y), 2 * std::sqrt(4 - 0.1595 * 0.1595) * 150, 2);
  // 000 has no line.
  EXPECT_EQ(ShapeOf(f.geometry, TPatternShape::Kind::kSegment, 0, 0, 0), nullptr);
}

TEST(BuilderRecipLatticePattern, DrawnRingUnderTheHitTest) {
  TSiliconPattern f;
  f.lattice.ringPattern = true;
  ASSERT_TRUE(DrawLatticePattern(f.lattice, f.silicon, f.s.state, Along001(kSilicon), f.geometry));
  const Reflection* ring = f.lattice.Find(1, 1, 1);
  ASSERT_TRUE(ring->shown);
  // |g(111)| · 150 = 47.8 pixels, about the pattern centre.
  EXPECT_EQ(ring->radius, 48);
  EXPECT_LT(f.lattice.maxAmplitude, 0.0f);  // a ring lattice gives no double diffraction
  // Points found at 3.5 (within float rounding) and 3.6 pixels off every ring up to 111's.
  const Reflection* beam = f.lattice.Find(0, 0, 0);
  auto offRing = [&](double offset) -> platform::Point {
    for (int dh = 0; dh < 60; ++dh)
      for (int dv = 0; dv < 60; ++dv) {
        const double d = std::sqrt(double(dh * dh + dv * dv)) - ring->radius;
        if (std::fabs(d - offset) < 0.02) return {f.lattice.centerH + dh, f.lattice.centerV + dv};
      }
    ADD_FAILURE() << "no point " << offset << " off the ring";
    return {};
  };
  (void)beam;
  f.lattice.reflections.assign(1, *ring);  // this ring alone
  EXPECT_NE(f.lattice.FindReflection(offRing(3.49)), nullptr);
  EXPECT_EQ(f.lattice.FindReflection(offRing(3.6)), nullptr);
}

TEST(BuilderRecipLatticePattern, DoubleDiffractionAtTheSumOfOffsets) {
  TCapturedState s;
  TBuilderRecipLattice a(s.state.matrixPrecipitate), b(s.state.matrixPrecipitate);
  // t = 100 Å, λ 0.025 Å: |g| = 0.505 1/Å gives |sinc(π t g)| = 1/(50.5π); ½λg² < 1/t.
  const float g2 = 0.505f * 0.505f;
  auto record = [&](std::int16_t h, std::int16_t sh, std::int16_t sv, float amplitude) {
    Reflection r;
    r.shown = true, r.h = h, r.screenH = sh, r.screenV = sv, r.radius = 3;
    r.g2 = h == 0 ? 0 : g2;
    r.amplitude = r.drawnAmplitude = amplitude;
    return r;
  };
  for (TBuilderRecipLattice* l : {&a, &b}) {
    l->thickness = 100, l->wavelength = 0.025f, l->minAmplitude = 0.1f;
    l->centerH = 200, l->centerV = 199;
  }
  a.reflections = {record(0, 200, 199, 10), record(1, 230, 190, 4)};
  b.reflections = {record(0, 200, 199, 8), record(1, 205, 160, 2), record(2, 201, 198, 0.01f)};
  a.maxAmplitude = 4, b.maxAmplitude = 2;
  TPatternGeometry g;
  DrawDoubleDiffraction(a, b, 5.0f, {100, 200, 300}, -1, g);
  // One pair carries: a's (30, −9) and b's (5, −39) offsets; 10⁵ · 1 · s · 1 · s over 0.1 with
  // s = 1/(50.5π) gives radius trunc(√(10⁶) · s) = 6. b's third spot is too weak (radius 1).
  ASSERT_EQ(g.shapes.size(), 1u);
  EXPECT_EQ(g.shapes[0].x, 235);
  EXPECT_EQ(g.shapes[0].y, 151);
  EXPECT_EQ(g.shapes[0].radius, 6);
  EXPECT_EQ(g.shapes[0].color, (platform::RGBColor{100, 200, 300}));
  // A lattice with nothing excited in its last drawing adds nothing.
  b.maxAmplitude = -1.0e20f;
  g = {};
  DrawDoubleDiffraction(a, b, 5.0f, {}, -1, g);
  EXPECT_TRUE(g.shapes.empty());
}

TEST(BuilderRecipLatticePattern, SuperpositionOrder) {
  TCapturedState s;
  TBuilderState& state = s.state;
  state.geometry.xRes = state.geometry.yRes = 400;
  for (TCrystalId id : {TCrystalId::A, TCrystalId::B}) {
    Xtal& x = state.Slot(id).xtal;
    x = Silicon();
    x.recipLattice = std::make_unique<TBuilderRecipLattice>(state.matrixPrecipitate);
    x.transform = Along001(kSilicon).view;
  }
  // B a little bigger, so that its spots fall beside A's; C is defined but not shown.
  state.Slot(TCrystalId::B).xtal.transform = Along001(kSilicon * 1.05f).view;
  state.Slot(TCrystalId::A).xtal.recipLattice->spotColor = 10;
  state.Slot(TCrystalId::B).xtal.recipLattice->spotColor = 20;
  state.Slot(TCrystalId::C).xtal = Silicon();
  state.Slot(TCrystalId::C).xtal.recipLattice = std::make_unique<TBuilderRecipLattice>(state.matrixPrecipitate);
  MatrixPrecipitateStruct& r = state.matrixPrecipitate;
  r.showPattern = {1, 1, 0, 1};  // D is not defined: switched off
  r.showDoubleDiffraction = 1;
  r.patternScale = 120;
  r.doubleDiffractionExponent = 8;  // at 10^5 silicon's pairs give radii of 1, not painted
  PrepareMatrixPrecipitateLattices(state, {});
  EXPECT_EQ(r.showPattern, (std::array<std::int32_t, 4>{1, 1, 0, 0}));
  EXPECT_FALSE(state.Slot(TCrystalId::C).xtal.recipLattice->HasReflections());
  EXPECT_EQ(state.Slot(TCrystalId::A).xtal.recipLattice->scale, 120.0f);
  platform::ColorTable colors(256, platform::RGBColor{0, 0, 0});
  colors[10] = {1000, 0, 0};
  colors[20] = {0, 3000, 0};
  TPatternGeometry g;
  DrawMatrixPrecipitateSuperposition(state, colors, g);
  // Runs of colours: A's spots, B's, the double-diffraction spots (A with A, A with B, B with B,
  // B with A: entries of the table mixed, or one crystal's own colour for a pair with itself),
  // then A's and B's spots again on top.
  std::vector<std::int32_t> runs;
  for (const TPatternShape& shape : g.shapes) {
    const std::int32_t key = shape.colorTableIndex >= 0 ? shape.colorTableIndex : shape.color.red + shape.color.green;
    if (runs.empty() || runs.back() != key) runs.push_back(key);
  }
  EXPECT_EQ(runs, (std::vector<std::int32_t>{10, 20, 1000, 500 + 1500, 3000, 1500 + 500, 10, 20}));
  // On paper each lattice's double-diffraction spots take its own colour.
  g = {};
  DrawMatrixPrecipitateSuperposition(state, colors, g, true);
  runs.clear();
  for (const TPatternShape& shape : g.shapes)
    if (runs.empty() || runs.back() != shape.colorTableIndex) runs.push_back(shape.colorTableIndex);
  EXPECT_EQ(runs, (std::vector<std::int32_t>{10, 20, 10, 20, 10, 20}));
}

TEST(BuilderRecipLatticePattern, InPlaneTurns) {
  const platform::Point c{200, 199};
  // A clockwise quarter turn on the screen (v down) in 90 small steps.
  float sum = 0;
  platform::Point p0{300, 199};
  for (int step = 1; step <= 90; ++step) {
    const double a = step * std::numbers::pi / 180;
    const platform::Point p1{200 + static_cast<int>(std::lround(100 * std::cos(a))),
                             199 + static_cast<int>(std::lround(100 * std::sin(a)))};
    sum -= RadToDegree(InPlaneAngle(c, p0, p1));
    p0 = p1;
  }
  EXPECT_NEAR(sum, 90, 1);
  EXPECT_EQ(InPlaneAngle(c, c, {10, 10}), 0.0f);
  EXPECT_EQ(FoldDegrees(725), 5);
  EXPECT_EQ(FoldDegrees(-725), -5);
  EXPECT_EQ(FoldDegrees(360), 0);
}

}  // namespace
}  // namespace qrvs::builder::test
