// The zone search and the cross-section frame both programs use: the shortest vector of 44 zones
// of four cell shapes against a brute-force search with a double-precision metric, the frame's
// geometry, and the refusal of a frame that has no direction.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "crystal/TUnitCell.h"
#include "crystal/ZoneVectors.h"

namespace {

constexpr double kDegree = std::numbers::pi / 180;

struct TShape {
  const char* name;
  double a, b, c, alpha, beta, gamma;  // [Å], [degrees]
  TUnitCell Cell() const {
    return TUnitCell(float(a), float(b), float(c), float(alpha * kDegree), float(beta * kDegree),
                     float(gamma * kDegree));
  }
};

const TShape kShapes[] = {{"cubic", 5.431, 5.431, 5.431, 90, 90, 90},
                          {"hexagonal", 3.21, 3.21, 5.21, 90, 90, 120},
                          {"monoclinic", 5.1, 6.3, 7.2, 90, 104.5, 90},
                          {"triclinic", 6.1, 7.4, 8.3, 78.2, 86.9, 101.3}};

const TVector kZones[] = {{1, 1, 0, 0},  {1, 1, 1, 0}, {2, 1, 0, 0},  {1, -1, 2, 0},
                          {0, 1, 1, 0},  {3, 1, 2, 0}, {1, 0, 1, 0},  {0, 2, -1, 0},
                          {-1, 2, 3, 0}, {4, 0, 1, 0}, {1, -3, 0, 0}};

// The Cartesian cell vectors as rows (a along x, b in the x-y plane), in double precision.
void CellRows(const TShape& s, double t[3][3]) {
  const double ca = std::cos(s.alpha * kDegree), cb = std::cos(s.beta * kDegree);
  const double cg = std::cos(s.gamma * kDegree), sg = std::sin(s.gamma * kDegree);
  const double cy = (ca - cb * cg) / sg;
  const double rows[3][3] = {{s.a, 0, 0},
                             {s.b * cg, s.b * sg, 0},
                             {s.c * cb, s.c * cy, s.c * std::sqrt(1 - cb * cb - cy * cy)}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) t[i][j] = rows[i][j];
}

// The Cartesian form of the plane normal (h k l): the reciprocal basis a* = (b × c)/V, ...
void PlaneNormal(const TShape& s, const TVector& g, double out[3]) {
  double t[3][3];
  CellRows(s, t);
  auto cross = [](const double* u, const double* v, double* w) {
    w[0] = u[1] * v[2] - u[2] * v[1], w[1] = u[2] * v[0] - u[0] * v[2], w[2] = u[0] * v[1] - u[1] * v[0];
  };
  double bc[3], ca[3], ab[3];
  cross(t[1], t[2], bc), cross(t[2], t[0], ca), cross(t[0], t[1], ab);
  const double volume = t[0][0] * bc[0] + t[0][1] * bc[1] + t[0][2] * bc[2];
  for (int i = 0; i < 3; ++i) out[i] = (g.x * bc[i] + g.y * ca[i] + g.z * ab[i]) / volume;
}

double InverseSpacing(const TShape& s, const TVector& g) {
  double n[3];
  PlaneNormal(s, g, n);
  return std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
}

double ShortestByBruteForce(const TShape& s, const TVector& zone) {
  double shortest = std::numeric_limits<double>::max();
  for (int h = -10; h <= 10; ++h)
    for (int k = -10; k <= 10; ++k)
      for (int l = -10; l <= 10; ++l)
        if ((h || k || l) && h * zone.x + k * zone.y + l * zone.z == 0)
          shortest = std::min(shortest, InverseSpacing(s, TVector(float(h), float(k), float(l), 0)));
  return shortest;
}

std::string Name(const TShape& s, const TVector& z) {
  return std::string(s.name) + " [" + std::to_string(int(z.x)) + " " + std::to_string(int(z.y)) +
         " " + std::to_string(int(z.z)) + "]";
}

TEST(ZoneVectors, ShortestVectorOfFortyFourZonesEqualsABruteForceSearch) {
  int zones = 0;
  for (const TShape& shape : kShapes)
    for (const TVector& zone : kZones) {
      SCOPED_TRACE(Name(shape, zone));
      TVector g(9, 9, 9, 9);
      ASSERT_TRUE(FindShortestGVector(shape.Cell().Reciprocal(), zone, g));
      EXPECT_EQ(g.x * zone.x + g.y * zone.y + g.z * zone.z, 0.0f);
      EXPECT_EQ(g.w, 0.0f);
      // Zero indices are +0: the same bits whichever program asks.
      for (float index : {g.x, g.y, g.z}) EXPECT_FALSE(index == 0 && std::signbit(index));
      const double shortest = ShortestByBruteForce(shape, zone);
      EXPECT_NEAR(InverseSpacing(shape, g), shortest, 2e-6 * shortest);
      ++zones;
    }
  EXPECT_EQ(zones, 44);
}

// z runs along the zone, x along the trace of the plane g (normal to g), y completes a
// right-handed orthonormal frame.
TEST(ZoneVectors, CrossSectionFrameShowsThePlaneEdgeOn) {
  for (const TShape& shape : kShapes)
    for (const TVector& zone : kZones) {
      SCOPED_TRACE(Name(shape, zone));
      const TUnitCell cell = shape.Cell();
      TVector g, x, y, z;
      TMatrix toSection;
      ASSERT_TRUE(FindShortestGVector(cell.Reciprocal(), zone, g));
      ASSERT_TRUE(SetXtalToXSection(cell.CellMatrix(), zone, g, toSection, x, y, &z));
      double t[3][3], n[3];
      CellRows(shape, t);
      PlaneNormal(shape, g, n);
      double direction[3] = {0, 0, 0};
      for (int j = 0; j < 3; ++j) direction[j] = zone.x * t[0][j] + zone.y * t[1][j] + zone.z * t[2][j];
      const double length = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] +
                                       direction[2] * direction[2]);
      const double nLength = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      EXPECT_NEAR(z.x, direction[0] / length, 1e-6);
      EXPECT_NEAR(z.y, direction[1] / length, 1e-6);
      EXPECT_NEAR(z.z, direction[2] / length, 1e-6);
      EXPECT_NEAR((x.x * n[0] + x.y * n[1] + x.z * n[2]) / nLength, 0, 1e-6);
      EXPECT_NEAR(x ^ y, 0, 1e-6);
      EXPECT_NEAR(x.length(), 1, 1e-6);
      EXPECT_NEAR(y.length(), 1, 1e-6);
      const TVector handedness = x * y;
      EXPECT_NEAR(handedness ^ z, 1, 1e-6);
      // A fractional position along the zone lands on the frame's z axis, at its length, through
      // the transposed inverse; the plane normal itself has no x component in the frame.
      TMatrix inverse, toPositions;
      ASSERT_TRUE(InvertMatrix(toSection, inverse));
      TransposeMatrix(inverse, toPositions);
      const TVector p = toPositions * TVector(zone.x, zone.y, zone.z, 0);
      EXPECT_NEAR((toSection * g).x, 0, 1e-6 * nLength);
      EXPECT_NEAR(p.x, 0, 1e-5 * length);
      EXPECT_NEAR(p.y, 0, 1e-5 * length);
      EXPECT_NEAR(p.z, length, 1e-5 * length);
    }
}

// A frame without a direction is refused, the outputs untouched and no not-a-number made.
TEST(ZoneVectors, CrossSectionFrameRefusesWhatHasNoDirection) {
  const TMatrix cubic = kShapes[0].Cell().CellMatrix();
  const TMatrix flat = TUnitCell(4, 4, 4, float(120 * kDegree), float(120 * kDegree),
                                 float(120 * kDegree)).CellMatrix();
  const struct {
    const char* what;
    TMatrix T;
    TVector zone, g;
  } cases[] = {{"g along the zone", cubic, {0, 0, 1, 0}, {0, 0, 1, 0}},
               {"zero zone", cubic, {0, 0, 0, 0}, {1, 0, 0, 0}},
               {"zero g", cubic, {1, 1, 0, 0}, {0, 0, 0, 0}},
               {"no cell", TMatrix(), {1, 1, 0, 0}, {0, 0, 1, 0}},
               {"flat cell", flat, {1, 1, 0, 0}, {0, 0, 1, 0}},
               {"undefined zone", cubic, {std::nanf(""), 1, 0, 0}, {0, 0, 1, 0}}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    TMatrix m(7.0f);
    TVector x(1, 2, 3, 4), y(5, 6, 7, 8), z(9, 9, 9, 9);
    EXPECT_FALSE(SetXtalToXSection(k.T, k.zone, k.g, m, x, y, &z));
    EXPECT_EQ(m, TMatrix(7.0f));
    EXPECT_EQ(x, TVector(1, 2, 3, 4));
    EXPECT_EQ(y, TVector(5, 6, 7, 8));
    EXPECT_EQ(z, TVector(9, 9, 9, 9));
  }
}

}  // namespace
