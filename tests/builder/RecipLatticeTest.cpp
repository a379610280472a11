// The builder's reciprocal lattice: amplitudes of crystals built as builder records against
// gemmi's structure factors (tests/data/simulation, written by tools/make_diffraction_fixtures.py
// with gemmi's IT92 fits and Mott-Bethe factor), silicon's coefficients at B = 0, the index limits,
// the same bits on one thread and all, a stopped build, a missing table and the hit tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/StopRequests.h"
#include "builder/TBuilderRecipLattice.h"
#include "builder/Xtal.h"
#include "numeric/ElectronConstants.h"
#include "pattern/KinematicalAmplitudes.h"
#include "platform/Resources.h"
#include "tests/builder/BuilderTestSupport.h"

namespace qrvs::builder::test {
namespace {

struct TReference {
  int h, k, l;
  double g, amplitude;
};

struct TFixture {
  Xtal crystal;
  std::vector<TReference> reflections;
};

// The cell and every atom of the reference file as a P1 builder crystal, types by element.
TFixture LoadReflectionReference(const std::string& name) {
  TFixture f;
  std::ifstream in(std::filesystem::path(QRVS_TEST_DATA_DIR) / "simulation" /
                   (name + "_reflections.txt"));
  EXPECT_TRUE(in.good()) << name;
  for (std::string line; std::getline(in, line);) {
    std::istringstream s(line);
    std::string kind;
    s >> kind;
    if (kind == "cell") {
      float c[6];
      for (float& v : c) s >> v;
      f.crystal = Cell(c[0], c[1], c[2], c[3], c[4], c[5]);
    } else if (kind == "atom") {
      int Z;
      float x, y, z, B, occupancy;
      s >> Z >> x >> y >> z >> B >> occupancy;
      AtomRec atom = Atom(Z, x, y, z, occupancy);
      atom.thermal = B;
      f.crystal.basis.push_back(atom);
    } else if (kind == "refl") {
      TReference r{};
      s >> r.h >> r.k >> r.l >> r.g >> r.amplitude;
      f.reflections.push_back(r);
    }
  }
  f.crystal.atoms = f.crystal.basis;
  f.crystal.symopText = {"x,y,z"};
  f.crystal.symop = {TMatrix(1.0f)};
  RebuildTypeList(&f.crystal);
  return f;
}

// The bits of a float: "the same bits" means these are equal.
std::uint32_t Bits(float v) { return std::bit_cast<std::uint32_t>(v); }

TBuilderRecipLattice BuiltLattice(const Xtal& crystal, TCapturedState& s, long threads = 0) {
  TBuilderRecipLattice lattice(s.state.matrixPrecipitate);
  EXPECT_EQ(lattice.CreateReciprocalLattice(crystal, s.state, threads), TLatticeBuild::kBuilt);
  return lattice;
}

TEST(BuilderRecipLattice, AmplitudesMatchGemmi) {
  for (const char* name : {"silicon", "copper", "rutile", "triclinic"}) {
    TFixture f = LoadReflectionReference(name);
    ASSERT_FALSE(f.reflections.empty()) << name;
    double strongest = 0;
    for (const TReference& r : f.reflections) strongest = std::max(strongest, r.amplitude);
    // Type numbers say nothing about the element: one type for every atom (as a renumbering
    // editor may leave it) must give the same amplitudes.
    for (bool oneType : {false, true}) {
      SCOPED_TRACE(std::string(name) + (oneType ? " one type" : " types by element"));
      Xtal crystal = f.crystal;
      if (oneType)
        for (AtomRec& a : crystal.atoms) a.type = 1;
      TCapturedState s;
      const TBuilderRecipLattice lattice = BuiltLattice(crystal, s);
      EXPECT_TRUE(s.messages.empty());
      for (const TReference& r : f.reflections) {
        if (r.g > 1.999) continue;  // right at the limit either side may hold in single precision
        for (int sign : {1, -1}) {
          const Reflection* e = lattice.Find(sign * r.h, sign * r.k, sign * r.l);
          ASSERT_NE(e, nullptr) << r.h << " " << r.k << " " << r.l;
          EXPECT_NEAR(std::sqrt(e->g2), r.g, 1e-5) << r.h << " " << r.k << " " << r.l;
          EXPECT_NEAR(e->amplitude, r.amplitude, 1e-4 * strongest)
              << r.h << " " << r.k << " " << r.l;
        }
      }
    }
  }
}

TEST(BuilderRecipLattice, SiliconAtZeroTemperatureFactor) {
  TFixture f = LoadReflectionReference("silicon");
  for (AtomRec& a : f.crystal.atoms) a.thermal = 0;
  TCapturedState s;
  const TBuilderRecipLattice lattice = BuiltLattice(f.crystal, s);
  struct Case {
    int h, k, l;
    float volts;
  };
  // 000 is the mean inner potential; the constant of the fits stays out of it (13.84 V with it).
  for (const Case& c : {Case{0, 0, 0, 13.77f}, Case{1, 1, 1, 5.51f}, Case{2, 2, 0, 4.46f},
                        Case{4, 0, 0, 2.74f}}) {
    const Reflection* r = lattice.Find(c.h, c.k, c.l);
    ASSERT_NE(r, nullptr);
    EXPECT_NEAR(r->amplitude, c.volts, 0.01f) << c.h << c.k << c.l;  // quoted to 0.01 V
  }
  for (const Case& c : {Case{2, 0, 0, 0}, Case{2, 2, 2, 0}}) {
    const Reflection* r = lattice.Find(c.h, c.k, c.l);
    ASSERT_NE(r, nullptr);
    EXPECT_LT(r->amplitude, 1e-4f) << c.h << c.k << c.l;
  }
  // Changing B changes the factor: 111 weakens by exp(-B s²) with s² = 3/(4a²).
  Xtal warm = f.crystal;
  for (AtomRec& a : warm.atoms) a.thermal = 1.0f;
  const TBuilderRecipLattice damped = BuiltLattice(warm, s);
  const float s2 = 3.0f / (4 * 5.4307f * 5.4307f);
  EXPECT_NEAR(damped.Find(1, 1, 1)->amplitude, lattice.Find(1, 1, 1)->amplitude * std::exp(-s2),
              1e-4f);
}

TEST(BuilderRecipLattice, LimitsAndEmptyCell) {
  std::int32_t limits[3];
  TBuilderRecipLattice::IndexLimits(2.0f, 0.25f, 0.5f, 0.3f, limits);
  EXPECT_EQ(limits[0], 9);
  EXPECT_EQ(limits[1], 5);
  EXPECT_EQ(limits[2], 7);
  EXPECT_EQ(TBuilderRecipLattice::TableRecords(limits), 19u * 11u * 15u);

  // A 4 Å copper cube: a* = 0.25, so (8 0 0) has g² = gmax² exactly and is computed.
  TCapturedState s;
  Xtal cube = Cell(4, 4, 4, 90, 90, 90);
  cube.basis = cube.atoms = {Atom(29, 0, 0, 0)};
  RebuildTypeList(&cube);
  const TBuilderRecipLattice lattice = BuiltLattice(cube, s);
  EXPECT_EQ(lattice.hmax, 9);
  EXPECT_EQ(lattice.reflections.size(), 19u * 19u * 19u);
  EXPECT_EQ(lattice.reflections[0].h, -9);  // l outermost, h innermost
  EXPECT_EQ(lattice.reflections[1].h, -8);
  EXPECT_EQ(lattice.reflections[19].k, -8);
  EXPECT_EQ(lattice.Find(8, 0, 0)->g2, 4.0f);
  EXPECT_GT(lattice.Find(8, 0, 0)->amplitude, 0.0f);
  EXPECT_EQ(lattice.Find(8, 1, 0)->amplitude, 0.0f);

  Xtal empty = Cell(4, 4, 4, 90, 90, 90);
  const TBuilderRecipLattice none = BuiltLattice(empty, s);
  for (const Reflection& r : none.reflections) ASSERT_EQ(r.amplitude, 0.0f);
}

TEST(BuilderRecipLattice, SameBitsOnOneThreadAndAll) {
  TFixture f = LoadReflectionReference("triclinic");
  TCapturedState s;
  const TBuilderRecipLattice one = BuiltLattice(f.crystal, s, 1);
  const TBuilderRecipLattice all = BuiltLattice(f.crystal, s, 0);
  ASSERT_EQ(one.reflections.size(), all.reflections.size());
  ASSERT_GT(one.reflections.size(), 1000u);
  for (std::size_t i = 0; i < one.reflections.size(); ++i) {
    const Reflection &a = one.reflections[i], &b = all.reflections[i];
    ASSERT_EQ(Bits(a.amplitude), Bits(b.amplitude)) << i;
    ASSERT_EQ(Bits(a.g2), Bits(b.g2)) << i;
  }
  // Every record, those of the mirrored half too, holds the sum made for its own h k l.
  const auto table = platform::GetResource("TEXT", 1001);
  ASSERT_TRUE(table);
  std::vector<TScatteringSite> list;
  for (const AtomRec& a : f.crystal.atoms) list.push_back({a.atomicNumber, a.x, a.y, a.z, a.thermal, a.occupancy});
  TStructureFactorSites sites;
  ASSERT_TRUE(sites.Prepare(
      list, [&](int Z) { return ReadScatteringFactorRecord(table->data(), table->size(), Z); }, nullptr));
  const float kappa = kAmplitudeVolts / one.cellVolume;
  for (const Reflection& r : one.reflections) {
    if (r.g2 > one.gmax * one.gmax) continue;
    const float direct = kappa * sites.Amplitude(r.h, r.k, r.l, r.g2);
    ASSERT_EQ(Bits(direct), Bits(r.amplitude)) << r.h << " " << r.k << " " << r.l;
    const Reflection* mate = one.Find(-r.h, -r.k, -r.l);
    ASSERT_EQ(Bits(mate->g2), Bits(r.g2));
  }
}

TEST(BuilderRecipLattice, StopLeavesNoTableAndTheNextDrawBuilds) {
  TFixture f = LoadReflectionReference("silicon");
  TCapturedState s;
  TBuilderRecipLattice lattice(s.state.matrixPrecipitate);
  {
    TStopScope run;
    run.RequestStop();
    EXPECT_EQ(lattice.CreateReciprocalLattice(f.crystal, s.state), TLatticeBuild::kStopped);
  }
  EXPECT_FALSE(lattice.HasReflections());
  EXPECT_TRUE(lattice.enabled);
  EXPECT_TRUE(s.messages.empty());
  TStopScope next;
  EXPECT_TRUE(lattice.EnsureReflections(f.crystal, s.state));
  EXPECT_NEAR(lattice.Find(1, 1, 1)->amplitude, 5.51f * std::exp(-0.46f * 3 / (4 * 5.4307f * 5.4307f)),
              0.01f);
}

TEST(BuilderRecipLattice, MissingTableDisablesTheLattice) {
  const std::filesystem::path empty =
      std::filesystem::temp_directory_path() / "builder-recip-no-tables";
  std::filesystem::create_directories(empty);
  TResourceFolder folder(empty);
  TFixture f = LoadReflectionReference("copper");
  TCapturedState s;
  TBuilderRecipLattice lattice(s.state.matrixPrecipitate);
  EXPECT_EQ(lattice.CreateReciprocalLattice(f.crystal, s.state), TLatticeBuild::kFailed);
  ASSERT_EQ(s.messages.size(), 1u);
  EXPECT_EQ(s.messages[0], "Unable to load the ScatteringFactors");
  EXPECT_FALSE(lattice.enabled);
  EXPECT_FALSE(lattice.EnsureReflections(f.crystal, s.state));  // no second message
  EXPECT_EQ(s.messages.size(), 1u);
  // A copy (the lattice of a changed crystal) is enabled again and keeps the options.
  lattice.scale = 321.0f;
  const TBuilderRecipLattice copy(lattice);
  EXPECT_TRUE(copy.enabled);
  EXPECT_EQ(copy.scale, 321.0f);
  EXPECT_FALSE(copy.HasReflections());
}

TEST(BuilderRecipLattice, HitTests) {
  TCapturedState s;
  TBuilderRecipLattice lattice(s.state.matrixPrecipitate);
  lattice.reflections.resize(2);
  lattice.centerH = 100, lattice.centerV = 100;
  Reflection& spot = lattice.reflections[1];
  spot.shown = true, spot.screenH = 50, spot.screenV = 40, spot.radius = 5, spot.h = 1;
  bool above = false, left = false;
  ASSERT_TRUE(lattice.InPattern({52, 42}, above, left));
  EXPECT_TRUE(above);
  EXPECT_TRUE(left);
  EXPECT_EQ(lattice.FindReflection({54, 44}), &spot);
  EXPECT_EQ(lattice.FindReflection({55, 40}), nullptr);  // right edge outside
  EXPECT_EQ(lattice.FindReflection({50, 45}), nullptr);  // bottom edge outside
  EXPECT_EQ(lattice.FindReflection({45, 35}), &spot);
  spot.shown = false;
  EXPECT_FALSE(lattice.InPattern({50, 40}, above, left));

  // Rings about the centre: a click 3.34 pixels off the ring of radius 10 hits, 3.60 misses.
  lattice.ringPattern = true;
  spot.shown = true, spot.radius = 10;
  EXPECT_EQ(lattice.FindReflection({113, 103}), &spot);
  EXPECT_EQ(lattice.FindReflection({113, 104}), nullptr);
  EXPECT_EQ(lattice.FindReflection({93, 100}), &spot);  // 3 pixels inside
}

TEST(BuilderRecipLattice, WavelengthAndExcitation) {
  struct Case {
    float kV, wavelength;
  };
  for (const Case& c : {Case{100, 0.037014f}, Case{200, 0.025079f}, Case{300, 0.019687f}})
    EXPECT_NEAR(ElectronWavelength(c.kV), c.wavelength, 5e-7f) << c.kV;
  // Silicon 800 seen along [001] at 200 kV: e = ½λg² = 0.0272 1/Å, outside a tolerance of 0.025.
  const float g = 8 / 5.4307f;
  EXPECT_NEAR(ExcitationError(g, 0, 0, ElectronWavelength(200)), 0.0272f, 5e-5f);
  EXPECT_NEAR(ExcitationError(0.3f, 0.4f, 0.001f, 0.02f), 0.5f * 0.02f * 0.25f - 0.001f, 1e-7f);
}

}  // namespace
}  // namespace qrvs::builder::test
