#include "gpa/GeometricPhase.h"
#include "gpa/VectorMapArrows.h"
#include "image/TImage.h"
#include "numeric/KeptWorkspaces.h"
#include "numeric/TReciprocalCell2D.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

using GeometricPhase = qrvs::test_support::CapturedMessagesTest;

TEST(GeometricPhaseMasks, CircleGaussianAndSoftEdge) {
  std::vector<float> m(11 * 11);
  gpa::CreateCircularMask(m.data(), 11, 11, 5, 5, 2, 1);
  float ones = 0;
  for (float v : m) ones += v;
  EXPECT_EQ(ones, 13);  // d² = 0, 1, 2, 4: a pixel at exactly r is inside
  EXPECT_EQ(m[5 * 11 + 7], 1.0f);
  EXPECT_EQ(m[6 * 11 + 7], 0.0f);

  gpa::CreateCircularMask(m.data(), 11, 11, 5, 5, 2, 2);  // rows count twice in reciprocal space
  EXPECT_EQ(m[6 * 11 + 5], 1.0f);
  EXPECT_EQ(m[7 * 11 + 5], 0.0f);

  std::vector<float> g(64);
  gpa::CreateGaussianMask(g.data(), 64, 1, 0, 0, 10, 1);
  EXPECT_FLOAT_EQ(g[10], std::exp(-1.0f));
  EXPECT_FLOAT_EQ(g[19], std::exp(-3.61f));
  EXPECT_EQ(g[20], 0.0f);  // 0 from 2s on

  gpa::CreateSoftCircularMask(g.data(), 64, 1, 0, 0, 20, 1);
  EXPECT_EQ(g[15], 1.0f);  // inside 0.8 r
  EXPECT_NEAR(g[20], std::exp(-1.0f), 1e-6);
  EXPECT_LT(g[30], g[25]);
  EXPECT_GT(g[30], 0.0f);
}

TEST(GeometricPhaseMasks, WrapKeepsInsideValuesAndFoldsOutside) {
  EXPECT_FLOAT_EQ(gpa::WrapPhase(1.0f), 1.0f);
  EXPECT_NEAR(gpa::WrapPhase(0.5f + kPi), 0.5f - kPi, 1e-6);
  EXPECT_NEAR(gpa::WrapPhase(-7.0f), -7.0f + 2 * kPi, 1e-6);
}

// A plane wave exactly at the reflection gives a flat phase and the reflection's own local g.
TEST(GeometricPhaseImages, LatticeAtTheReflectionIsFlat) {
  const long nx = 32, ny = 16;
  std::vector<float> image(nx * ny);
  for (long y = 0; y < ny; ++y)
    for (long x = 0; x < nx; ++x) image[y * nx + x] = std::cos(2 * kPi * (4.0f * x / nx - 2.0f * y / ny) + 0.7f);
  const auto t = gpa::ForwardTransform(image.data(), nx, ny);
  TCalculateGeometricPhaseData o;
  o.maskType = GpaMaskType::kHardCircle;
  o.maskRadius = 2;
  o.makeGImages = o.makeAmplitudeImage = o.makeBraggFilteredImage = true;
  auto r = gpa::CalculatePhaseImages(t, nx, ny, nx / 2 + 4, ny / 2 - 2, 2.0f, o);
  ASSERT_TRUE(r.has_value());
  for (long i = 0; i < nx * ny; ++i) {
    ASSERT_NEAR(r->phase[i], 0.7f, 1e-4);
    ASSERT_NEAR(r->gx[i], 4.0f, 1e-3);
    ASSERT_NEAR(r->gy[i], 2.0f, 1e-3);  // upwards: the row offset is −2
    ASSERT_NEAR(r->amplitude[i], 0.5f, 1e-4);
    ASSERT_NEAR(r->bragg[i], image[i], 1e-4);
  }
  o.makePhaseImage = false;
  o.makeAmplitudeImage = o.makeBraggFilteredImage = false;
  r = gpa::CalculatePhaseImages(t, nx, ny, nx / 2 + 4, ny / 2 - 2, 2.0f, o);
  EXPECT_TRUE(r->phase.empty());
  EXPECT_EQ(r->gx.size(), static_cast<std::size_t>(nx * ny));
}

// The complex image's work block is kept between calls of one size: a call after one with a wide
// mask around another reflection gives the bits of a call that found no block kept.
TEST(GeometricPhaseImages, KeptWorkBlockCarriesNothingOver) {
  const long nx = 64, ny = 48;
  std::vector<float> image(nx * ny);
  for (long y = 0; y < ny; ++y)
    for (long x = 0; x < nx; ++x)
      image[y * nx + x] = std::cos(2 * kPi * 8.0f * x / nx) + 0.5f * std::cos(2 * kPi * (6.0f * y / ny + 0.01f * x));
  const auto t = gpa::ForwardTransform(image.data(), nx, ny);
  TCalculateGeometricPhaseData narrow;
  narrow.maskType = GpaMaskType::kHardCircle;
  narrow.maskRadius = 2;
  narrow.makeAmplitudeImage = true;
  TCalculateGeometricPhaseData wide = narrow;
  wide.maskType = GpaMaskType::kGaussian;
  wide.maskRadius = 12;
  numeric::ReleaseKeptWorkspaces();
  const auto alone = gpa::CalculatePhaseImages(t, nx, ny, nx / 2 + 8, ny / 2, 1.0f, narrow);
  ASSERT_TRUE(gpa::CalculatePhaseImages(t, nx, ny, nx / 2, ny / 2 + 6, 1.0f, wide).has_value());
  const auto after = gpa::CalculatePhaseImages(t, nx, ny, nx / 2 + 8, ny / 2, 1.0f, narrow);
  ASSERT_TRUE(alone && after);
  EXPECT_TRUE(alone->phase == after->phase);
  EXPECT_TRUE(alone->amplitude == after->amplitude);
}

TEST(GeometricPhaseTrace, SamplesAlongAndAcross) {
  const long W = 40, H = 30;
  std::vector<float> image(W * H);
  for (long y = 0; y < H; ++y)
    for (long x = 0; x < W; ++x) image[y * W + x] = static_cast<float>(x + 100 * y);
  auto p = gpa::LineTraceProfile(image.data(), W, H, 10, 20, 20, 20, 1);
  ASSERT_EQ(p.size(), 10u);  // x = 10 … 19, the end point not sampled
  EXPECT_EQ(p.front(), 2010.0f);
  EXPECT_EQ(p.back(), 2019.0f);
  // Across a horizontal line the samples lie in the rows y ∓ k: 2 and 3 take three rows, 4 five;
  // on the top row only those inside count.
  struct Case {
    int width;
    float expected;  // the mean on row 0, where rows −1 and −2 fall outside
  } cases[] = {{1, 10}, {2, 60}, {3, 60}, {4, 110}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    p = gpa::LineTraceProfile(image.data(), W, H, 10, 0, 20, 0, c.width);
    EXPECT_FLOAT_EQ(p[0], c.expected);
  }
  // Nothing inside at a sample gives 0, not 0/0.
  std::vector<float> tiny(1, 5.0f);
  p = gpa::LineTraceProfile(tiny.data(), 1, 1, 0, 0, 1, 1, 1);
  for (float v : p) EXPECT_FALSE(std::isnan(v));
}

TEST(GeometricPhaseAdd, WrapsTheSum) {
  std::vector<float> v{0.5f, 3.0f, -3.0f};
  gpa::AddPhase(v.data(), 3, kPi);
  EXPECT_NEAR(v[0], 0.5f - kPi, 1e-6);
  EXPECT_NEAR(v[1], 3.0f - kPi, 1e-6);
  gpa::AddPhase(v.data(), 3, 2 * kPi);
  EXPECT_NEAR(v[1], 3.0f - kPi, 1e-5);
}

TEST_F(GeometricPhase, RefinementMovesGByTheSlopeAndFlattensTheRegion) {
  const long nx = 64, ny = 48;
  const float a = 0.05f, b = -0.03f;
  std::vector<float> p(nx * ny);
  for (long y = 0; y < ny; ++y)
    for (long x = 0; x < nx; ++x) p[y * nx + x] = gpa::WrapPhase(0.2f + a * (x - 50) + b * (y - 20));
  // The selection reaches beyond the right edge: the region is clipped and the plane centred on
  // what is left of it.
  auto r = gpa::RefineGVector(p.data(), nx, ny, numeric::Rect{10, 40, 30, 80});
  ASSERT_TRUE(r.has_value());
  EXPECT_NEAR(r->slopeX, a, 1e-5);
  EXPECT_NEAR(r->slopeY, b, 1e-5);
  EXPECT_NEAR(r->dGx, nx * a / (2 * kPi), 1e-4);
  EXPECT_NEAR(r->dGy, ny * b / (2 * kPi), 1e-4);
  for (float v : p) ASSERT_NEAR(v, 0.0f, 1e-4);

  for (const numeric::Rect& thin : {numeric::Rect{10, 10, 11, 30}, numeric::Rect{10, 10, 30, 11}, numeric::Rect{0, 63, 10, 90}}) {
    const std::vector<float> before = p;
    EXPECT_FALSE(gpa::RefineGVector(p.data(), nx, ny, thin).has_value());
    EXPECT_EQ(p, before);
  }
  EXPECT_EQ(mCaptured.messages.size(), 3u);
}

TEST_F(GeometricPhase, MoireAddsTheWidenedFringeAndRefusesZero) {
  std::vector<float> p(8 * 2, 0.0f), out(16);
  ASSERT_TRUE(gpa::CreateMoireImage(p.data(), 8, 2, 0.25f, 0.0f, 2.0f, out.data()));
  EXPECT_NEAR(out[3], 2 * kPi * 0.25f * 3 / 2, 1e-5);
  p.assign(16, 5.0f);
  ASSERT_TRUE(gpa::CreateMoireImage(p.data(), 8, 2, 0.0f, 0.0f, 1.0f, out.data()));
  EXPECT_FLOAT_EQ(out[0], 5.0f);  // not brought to −π..π
  p.assign(16, -7.0f);
  ASSERT_TRUE(gpa::CreateMoireImage(p.data(), 8, 2, 0.0f, 0.0f, 1.0f, out.data()));
  EXPECT_NEAR(out[0], -7.0f + 2 * kPi, 1e-5);
  EXPECT_FALSE(gpa::CreateMoireImage(p.data(), 8, 2, 0.1f, 0.0f, 0.0f, out.data()));
  EXPECT_EQ(mCaptured.messages.size(), 1u);
}

TEST_F(GeometricPhase, FlatPhasesAndIndexMode) {
  const long nx = 6, ny = 5;
  std::vector<float> zero(nx * ny, 0.0f), ux(nx * ny), uy(nx * ny);
  ASSERT_TRUE(gpa::CalculateDisplacements(zero.data(), zero.data(), nx, ny, 0.1, 0.02, -0.03, 0.2, ux.data(), uy.data()));
  EXPECT_EQ(ux[7], 0.0f);
  auto s = gpa::CalculateStrain(zero.data(), zero.data(), nx, ny, 0.1, 0.02, -0.03, 0.2, 1.0, 0.0,
                                TCalculateGeometricPhaseStrainData{true, true, true, true, true});
  ASSERT_TRUE(s.has_value());
  for (long i = 0; i < nx * ny; ++i) {
    EXPECT_EQ(s->dxx[i], 1.0f);
    EXPECT_EQ(s->dyy[i], 1.0f);
    EXPECT_EQ(s->dxy[i], 0.0f);
    EXPECT_EQ(s->e1[i], 0.0f);
    EXPECT_EQ(s->angle[i], 0.0f);
  }
  // Indices (1 0 / 0 1): ux = −P1/2π, uy = +P2/2π.
  std::vector<float> p1(nx * ny, 1.0f), p2(nx * ny, -2.0f);
  TGpaIndexMatrix m;
  ASSERT_TRUE(gpa::CalculateDisplacements(p1.data(), p2.data(), nx, ny, m.h1, m.k1, m.h2, m.k2, ux.data(), uy.data()));
  EXPECT_NEAR(ux[3], -1.0f / (2 * kPi), 1e-6);
  EXPECT_NEAR(uy[3], -2.0f / (2 * kPi), 1e-6);
  // Flat phases give the reference lattice itself: a·g1 = 1, a·g2 = 0, b·g1 = 0, b·g2 = 1.
  std::vector<float> ax(nx * ny), ay(nx * ny), bx(nx * ny), by(nx * ny);
  ASSERT_TRUE(gpa::CalculateLocalLattice(zero.data(), zero.data(), nx, ny, 0.25, 0.0, 0.0, 0.125, 1, 1, 0, m, ax.data(),
                                         ay.data(), bx.data(), by.data()));
  EXPECT_FLOAT_EQ(ax[0], 4.0f);
  EXPECT_FLOAT_EQ(ay[0], 0.0f);
  EXPECT_FLOAT_EQ(bx[0], 0.0f);
  EXPECT_FLOAT_EQ(by[0], -8.0f);  // upwards
  EXPECT_TRUE(mCaptured.messages.empty());
}

TEST_F(GeometricPhase, CollinearAndSingularInputsAreRefused) {
  std::vector<float> p(16, 0.0f), o1(16, 9.0f), o2(16, 9.0f), o3(16), o4(16);
  EXPECT_FALSE(gpa::CalculateDisplacements(p.data(), p.data(), 4, 4, 0.1, 0.2, 0.2, 0.4, o1.data(), o2.data()));
  EXPECT_FALSE(gpa::CalculateStrain(p.data(), p.data(), 4, 4, 0.1, 0.2, 0.2, 0.4, 1.0, 0.0, {}).has_value());
  EXPECT_FALSE(gpa::CalculateLocalLattice(p.data(), p.data(), 4, 4, 0.1, 0.0, 0.0, 0.1, 1, 1, 0,
                                          TGpaIndexMatrix{1, 2, 2, 4}, o1.data(), o2.data(), o3.data(), o4.data()));
  EXPECT_FALSE(gpa::CalculateDisplacements(p.data(), p.data(), 4, 4, 1, 2, 2, 4, o1.data(), o2.data()));
  EXPECT_EQ(o1[0], 9.0f);
  EXPECT_FALSE(gpa::CalculateStrain(p.data(), p.data(), 1, 16, 0.1, 0, 0, 0.1, 1.0, 0.0, {}).has_value());
  EXPECT_EQ(mCaptured.messages.size(), 5u);
}

// Calibration: nm images give Å with ten times the scale; the gradient converts to g's unit.
TEST(GeometricPhaseCalibration, ScalePairsByUnit) {
  const auto px = gpa::GpaCalibration(0, 0.5f, 128, 64, 1 / 64.0f, 1 / 32.0f, 1);
  EXPECT_DOUBLE_EQ(px.sx, 1 / 128.0);
  EXPECT_DOUBLE_EQ(px.sy, 1 / 64.0);
  EXPECT_DOUBLE_EQ(px.perPixelX, 1.0);
  EXPECT_EQ(px.outputUnit, 0);
  // Pixel axes at 120°: rows lie sin 120° of a pixel apart, so a cycle across the area is
  // 1/(128 sin 120°) per pixel, and the gradient per pixel converts over the same sine.
  const double sine = std::sqrt(3.0) / 2;
  const auto oblique = gpa::GpaCalibration(0, 1, 128, 64, 1, 1, sine);
  EXPECT_NEAR(oblique.sx, 1 / (128 * sine), 1e-12);
  EXPECT_NEAR(oblique.sy, 1 / (64 * sine), 1e-12);
  EXPECT_NEAR(oblique.perPixelX, 1 / sine, 1e-12);
  const auto nm = gpa::GpaCalibration(2, 0.5f, 128, 64, 1 / 64.0f, 1 / 32.0f, 1);
  EXPECT_NEAR(nm.sx, 1 / 640.0, 1e-9);
  EXPECT_EQ(nm.outputUnit, 1);
  EXPECT_FLOAT_EQ(nm.outputScale, 5.0f);
  EXPECT_NEAR(nm.perPixelX, 0.2, 1e-7);  // one cycle per pixel of 5 Å is 0.2 Å⁻¹
}

// Pixels twice as high as wide: a uniform strain along y measured in rows is the same strain per
// calibrated length, while the off-diagonal gradients change by the aspect.
TEST(GeometricPhaseStrain, NonSquarePixelsKeepDiagonalStrain) {
  const long nx = 16, ny = 16;
  std::vector<float> p1(nx * ny, 0.0f), p2(nx * ny);
  const double f2y = 0.125, eyy = 0.01;
  for (long y = 0; y < ny; ++y)
    for (long x = 0; x < nx; ++x) p2[y * nx + x] = gpa::WrapPhase(static_cast<float>(-2 * std::numbers::pi * f2y * eyy * y));
  TCalculateGeometricPhaseStrainData o{true, true, false, false, false};
  for (double aspect : {1.0, 2.0}) {
    auto s = gpa::CalculateStrain(p1.data(), p2.data(), nx, ny, 0.125, 0, 0, f2y, aspect, 0.0, o);
    ASSERT_TRUE(s.has_value());
    EXPECT_NEAR(s->eyy[40], eyy, 1e-5);
    EXPECT_NEAR(s->exx[40], 0, 1e-7);
  }
}

// A lattice on an image whose pixel axes meet at 120°, deformed by a known uniform gradient F
// (material at R moves to (I + F) R in the image's Cartesian frame, rows down), analysed at the
// undeformed lattice's own reflections (order 100 along each pixel axis): the displacement
// gradient measured is the one applied, ∇u = I − (I + F)⁻¹, on square and on tall pixels, and 0
// for the undeformed lattice; the local lattice is the deformed one, (I + F) a and (I + F) b. Each F keeps the deformed
// lattice's reflections on whole spectrum pixels (2 % of 100, on every axis), so that the image stays periodic and its
// phases have no edges.
TEST(GeometricPhaseStrain, UniformStrainOnAnObliqueImageIsTheStrainApplied) {
  const long n = 512, order = 100;
  const double cosGamma = std::cos(120 * std::numbers::pi / 180), sinGamma = std::sin(120 * std::numbers::pi / 180);
  const double stretch = 1 / 0.98 - 1;
  const struct {
    double fxx, fxy, fyx, fyy, aspect;
  } cases[] = {{stretch, 0, 0, 0, 1},
               {0, 0, 0, stretch, 1},
               {0, 0.02 / sinGamma, 0, 0, 1},
               {stretch, 0, 0, 0, 2},
               {0, 0, 0, 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "F = (" << c.fxx << " " << c.fxy << " / " << c.fyx << " " << c.fyy
                                    << "), aspect " << c.aspect);
    // Pixel axes as the columns of A (pixel widths); a pixel p shows the undeformed lattice at
    // A⁻¹ (I + F)⁻¹ A p.
    const double a01 = c.aspect * cosGamma, a11 = c.aspect * sinGamma;
    const double det = (1 + c.fxx) * (1 + c.fyy) - c.fxy * c.fyx;
    const double s00 = (1 + c.fyy) / det, s01 = -c.fxy / det, s10 = -c.fyx / det, s11 = (1 + c.fxx) / det;
    std::vector<float> image(n * n);
    for (long y = 0; y < n; ++y)
      for (long x = 0; x < n; ++x) {
        const double rx = double(x) + a01 * double(y), ry = a11 * double(y);
        const double ux = s00 * rx + s01 * ry, uy = s10 * rx + s11 * ry;
        const double qy = uy / a11, qx = ux - a01 * qy;
        image[y * n + x] =
            float(std::cos(2 * std::numbers::pi * order * qx / n) + std::cos(2 * std::numbers::pi * order * qy / n));
      }
    const auto t = gpa::ForwardTransform(image.data(), n, n);
    TCalculateGeometricPhaseData o;
    o.maskType = GpaMaskType::kGaussian;
    o.maskRadius = 4;
    const auto p1 = gpa::CalculatePhaseImages(t, n, n, n / 2 + order, n / 2, 1, o);
    const auto p2 = gpa::CalculatePhaseImages(t, n, n, n / 2, n / 2 + order, 1, o);
    ASSERT_TRUE(p1 && p2);
    const double f = double(order) / n;
    const auto s = gpa::CalculateStrain(p1->phase.data(), p2->phase.data(), n, n, f, 0, 0, f, c.aspect, cosGamma,
                                        TCalculateGeometricPhaseStrainData{true, true, true, false, false});
    ASSERT_TRUE(s.has_value());
    // The local lattice in Å of pixels 1 Å wide: the reflections' Cartesian g (y down the rows)
    // and the gradient's units as the analysis window gives them.
    const TReciprocalCell2D<double> metric{1 / (n * sinGamma), 1 / (n * c.aspect * sinGamma), -cosGamma};
    const std::array<double, 2> g1 = metric.ImageVector(order, 0), g2 = metric.ImageVector(0, order);
    const auto size = static_cast<std::size_t>(n * n);
    std::vector<float> ax(size), ay(size), bx(size), by(size);
    ASSERT_TRUE(gpa::CalculateLocalLattice(p1->phase.data(), p2->phase.data(), n, n, g1[0], g1[1], g2[0], g2[1],
                                           n * metric.aStar, n * metric.bStar, cosGamma, TGpaIndexMatrix{}, ax.data(),
                                           ay.data(), bx.data(), by.data()));
    // Undeformed: a = (n/100, 0), b = n/100 · aspect (cos γ, sin γ); y upwards in the maps.
    const double a0 = double(n) / order, b0x = a0 * a01, b0y = a0 * a11;
    const double gxx = 1 - s00, gxy = -s01, gyx = -s10, gyy = 1 - s11;
    for (const long at : {n / 2 * n + n / 2, 37 * n + 401}) {
      EXPECT_NEAR(s->exx[at], gxx, 1e-4);
      EXPECT_NEAR(s->eyy[at], gyy, 1e-4);
      EXPECT_NEAR(s->exy[at], 0.5 * (gxy + gyx), 1e-4);
      EXPECT_NEAR(s->rotation[at], 0.5 * (gxy - gyx), 1e-4);
      EXPECT_NEAR(s->dxy[at], gxy, 1e-4);
      const auto i = static_cast<std::size_t>(at);
      EXPECT_NEAR(ax[i], (1 + c.fxx) * a0, 1e-4 * a0);
      EXPECT_NEAR(-ay[i], c.fyx * a0, 1e-4 * a0);
      EXPECT_NEAR(bx[i], (1 + c.fxx) * b0x + c.fxy * b0y, 1e-4 * a0);
      EXPECT_NEAR(-by[i], c.fyx * b0x + (1 + c.fyy) * b0y, 1e-4 * a0);
    }
  }
}

TEST_F(GeometricPhase, VectorMapGrid) {
  struct Case {
    long width, height, sx, sy;
    std::vector<long> xs;  // sample columns of the first row
    std::size_t count;
  } cases[] = {{64, 64, 16, 16, {16, 32, 48}, 9}, {5, 3, 1, 1, {0, 1, 2, 3, 4}, 15}, {5, 4, 2, 2, {2}, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sx);
    std::vector<float> u(c.width * c.height, 0.25f), v(c.width * c.height, -0.25f);
    TImage ux(c.width, c.height, u.data()), uy(c.width, c.height, v.data());
    auto arrows = gpa::VectorMapArrows(ux, uy, c.width, c.height, c.sx, c.sy, 10.0f);
    ASSERT_TRUE(arrows.has_value());
    ASSERT_EQ(arrows->size(), c.count);
    for (std::size_t i = 0; i < c.xs.size(); ++i) EXPECT_EQ((*arrows)[i].x1, c.xs[i]);
    EXPECT_EQ((*arrows)[0].x2 - (*arrows)[0].x1, 3);
    EXPECT_EQ((*arrows)[0].y2 - (*arrows)[0].y1, 3);  // uy < 0 points down the screen
  }
  TImage small(8, 8), big(16, 16);
  EXPECT_FALSE(gpa::VectorMapArrows(small, big, 16, 16, 4, 4, 1).has_value());
  EXPECT_FALSE(gpa::VectorMapArrows(big, big, 16, 16, 0, 4, 1).has_value());
  EXPECT_EQ(mCaptured.messages.size(), 2u);
}

}  // namespace
