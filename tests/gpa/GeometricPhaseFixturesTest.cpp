// Phase, displacement, strain and local-lattice maps of lattice images written by numpy
// (tools/make_gpa_fixtures.py): I = Σ cos 2πg·(r − u) with a homogeneous displacement
// u = E·(r − centre), on square and non-square areas, for reflections on the axes and an oblique
// pair. The expected maps follow from g and E in closed form.
#include "gpa/GeometricPhase.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double kPiD = std::numbers::pi;

struct LatticeCase {
  std::string name;
  long nx = 0, ny = 0;
  std::array<double, 2> g1{}, g2{};
  std::array<double, 4> e{};  // Exx, Exy (∂ux/∂y), Eyx, Eyy in image coordinates
  std::vector<float> image;
};

std::string DataPath(const std::string& name) { return std::string(QRVS_TEST_DATA_DIR) + "/gpa/" + name; }

std::vector<LatticeCase> ReadCases() {
  std::vector<LatticeCase> cases;
  std::ifstream list(DataPath("lattice.txt"));
  std::string line;
  while (std::getline(list, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    LatticeCase c;
    in >> c.name >> c.nx >> c.ny >> c.g1[0] >> c.g1[1] >> c.g2[0] >> c.g2[1] >> c.e[0] >> c.e[1] >> c.e[2] >> c.e[3];
    std::ifstream pixels(DataPath(c.name + ".i16"), std::ios::binary);
    std::vector<std::int16_t> raw(static_cast<std::size_t>(c.nx * c.ny));
    pixels.read(reinterpret_cast<char*>(raw.data()), static_cast<std::streamsize>(raw.size() * 2));
    if (!pixels) continue;
    for (std::int16_t v : raw) c.image.push_back(static_cast<float>(v) / 8000.0f);
    cases.push_back(std::move(c));
  }
  return cases;
}

// The reflection's spectrum position and its mask: a Gaussian whose width is half the
// reflection's distance from the centre (measured round in reciprocal space), the circle the
// window draws around a picked reflection.
struct Reflection {
  float Gx = 0, Gy = 0, radius = 0;
};

Reflection ReflectionOf(const LatticeCase& c, const std::array<double, 2>& g, float q) {
  Reflection r;
  const double gx = g[0] * static_cast<double>(c.nx), gy = g[1] * static_cast<double>(c.ny);
  r.Gx = static_cast<float>(static_cast<double>(c.nx / 2) + gx);
  r.Gy = static_cast<float>(static_cast<double>(c.ny / 2) + gy);
  r.radius = static_cast<float>(0.5 * std::hypot(gx, gy * q));
  return r;
}

TFloatVector Phase(const LatticeCase& c, const TFloatVector& transform, const std::array<double, 2>& g) {
  const float q = static_cast<float>(c.nx) / static_cast<float>(c.ny);  // (1/ny)/(1/nx)
  const Reflection r = ReflectionOf(c, g, q);
  TCalculateGeometricPhaseData options;
  options.maskRadius = r.radius;
  auto images = gpa::CalculatePhaseImages(transform, c.nx, c.ny, r.Gx, r.Gy, q, options);
  EXPECT_TRUE(images.has_value());
  return images ? images->phase : TFloatVector{};
}

// Calls check(x, y, i) over the central 60 % of the area.
template <typename Check>
void ForCentre(const LatticeCase& c, Check check) {
  for (long y = c.ny / 5; y < c.ny - c.ny / 5; ++y)
    for (long x = c.nx / 5; x < c.nx - c.nx / 5; ++x) check(static_cast<double>(x), static_cast<double>(y), y * c.nx + x);
}

class LatticeFixtures : public ::testing::Test {
protected:
  void SetUp() override {
    cases_ = ReadCases();
    ASSERT_EQ(cases_.size(), 6u);
  }
  std::vector<LatticeCase> cases_;
};

TEST_F(LatticeFixtures, PhasesDisplacementsAndStrainsMatchTheDeformation) {
  for (const LatticeCase& c : cases_) {
    SCOPED_TRACE(c.name);
    const TFloatVector transform = gpa::ForwardTransform(c.image.data(), c.nx, c.ny);
    const TFloatVector p1 = Phase(c, transform, c.g1);
    const TFloatVector p2 = Phase(c, transform, c.g2);
    ASSERT_EQ(p1.size(), static_cast<std::size_t>(c.nx * c.ny));
    ASSERT_EQ(p2.size(), p1.size());
    const double cx = static_cast<double>(c.nx / 2), cy = static_cast<double>(c.ny / 2);
    const auto u = [&](double x, double y) {
      return std::array<double, 2>{c.e[0] * (x - cx) + c.e[1] * (y - cy), c.e[2] * (x - cx) + c.e[3] * (y - cy)};
    };
    double worstPhase = 0;
    ForCentre(c, [&](double x, double y, long i) {
      const auto d = u(x, y);
      for (const auto& [g, p] : {std::pair{c.g1, &p1}, std::pair{c.g2, &p2}}) {
        const double expected = -2 * kPiD * (g[0] * d[0] + g[1] * d[1]);
        worstPhase = std::max(worstPhase, std::fabs(std::remainder((*p)[i] - expected, 2 * kPiD)));
      }
    });
    EXPECT_LT(worstPhase, 2e-3);

    std::vector<float> ux(p1.size()), uy(p1.size());
    ASSERT_TRUE(gpa::CalculateDisplacements(p1.data(), p2.data(), c.nx, c.ny, c.g1[0], c.g1[1], c.g2[0], c.g2[1],
                                            ux.data(), uy.data()));
    double worstU = 0;
    ForCentre(c, [&](double x, double y, long i) {
      const auto d = u(x, y);
      worstU = std::max({worstU, std::fabs(ux[i] - d[0]), std::fabs(uy[i] + d[1])});  // uy counts upwards
    });
    EXPECT_LT(worstU, 0.02);

    TCalculateGeometricPhaseStrainData all{true, true, true, true, true};
    auto s = gpa::CalculateStrain(p1.data(), p2.data(), c.nx, c.ny, c.g1[0], c.g1[1], c.g2[0], c.g2[1], 1.0, 0.0, all);
    ASSERT_TRUE(s.has_value());
    const double exx = c.e[0], eyy = c.e[3], exy = 0.5 * (c.e[1] + c.e[2]);
    const double mean = 0.5 * (exx + eyy), rho = 0.5 * std::hypot(exx - eyy, 2 * exy);
    const std::array<std::pair<const TFloatVector*, double>, 11> expected{{
        {&s->dxx, 1 + c.e[0]}, {&s->dxy, c.e[1]}, {&s->dyx, c.e[2]}, {&s->dyy, 1 + c.e[3]},
        {&s->exx, exx}, {&s->exy, exy}, {&s->eyy, eyy}, {&s->rotation, 0.5 * (c.e[1] - c.e[2])},
        {&s->e1, mean + rho}, {&s->e2, mean - rho}, {&s->angle, 0.5 * std::atan2(2 * exy, exx - eyy)}}};
    for (std::size_t k = 0; k + 1 < expected.size(); ++k) {
      double worst = 0;
      ForCentre(c, [&](double, double, long i) { worst = std::max(worst, std::fabs((*expected[k].first)[i] - expected[k].second)); });
      EXPECT_LT(worst, 1e-3) << "map " << k;
    }
    // θ is as uncertain as the strains over e1 − e2 (nothing at all for a pure rotation), so it is
    // checked through the strain tensor it rebuilds with e1 and e2. That tensor carries the errors
    // of both (each held to 1e-3 above), so it is held to their sum: the oblique lattice's sits at
    // 1e-3 itself, on either side of it with the plans a process happens to measure.
    double worstAxes = 0;
    ForCentre(c, [&](double, double, long i) {
      const double d = s->e1[i] - s->e2[i], t = 2.0 * s->angle[i];
      worstAxes = std::max({worstAxes, std::fabs(d * std::cos(t) - (exx - eyy)), std::fabs(d * std::sin(t) - 2 * exy)});
    });
    EXPECT_LT(worstAxes, 2e-3);
    if (rho > 1e-3) {
      EXPECT_NEAR(s->angle[c.ny / 2 * c.nx + c.nx / 2], expected[10].second, 0.05);
    }

    // The local lattice is the deformed reference lattice (I + E)·a0, y upwards.
    const double det = c.g1[0] * c.g2[1] - c.g1[1] * c.g2[0];
    const std::array<double, 2> a0{c.g2[1] / det, -c.g2[0] / det}, b0{-c.g1[1] / det, c.g1[0] / det};
    std::vector<float> ax(p1.size()), ay(p1.size()), bx(p1.size()), by(p1.size());
    ASSERT_TRUE(gpa::CalculateLocalLattice(p1.data(), p2.data(), c.nx, c.ny, c.g1[0], c.g1[1], c.g2[0], c.g2[1], 1, 1,
                                           0, TGpaIndexMatrix{}, ax.data(), ay.data(), bx.data(), by.data()));
    const auto deformed = [&](const std::array<double, 2>& v) {
      return std::array<double, 2>{v[0] + c.e[0] * v[0] + c.e[1] * v[1], -(v[1] + c.e[2] * v[0] + c.e[3] * v[1])};
    };
    const auto a = deformed(a0), b = deformed(b0);
    double worstLattice = 0;
    ForCentre(c, [&](double, double, long i) {
      worstLattice = std::max({worstLattice, std::fabs(ax[i] - a[0]), std::fabs(ay[i] - a[1]), std::fabs(bx[i] - b[0]),
                               std::fabs(by[i] - b[1])});
    });
    EXPECT_LT(worstLattice, 0.01);  // pixels, on vectors of about 8
  }
}

}  // namespace
