// The reflection table of the kinematical reciprocal lattice against gemmi's structure factors
// (tools/make_diffraction_fixtures.py): lengths of g, amplitudes |V_g| by the Mott-Bethe formula,
// systematic absences, the table's shape, and refusal when the scattering factors are missing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "crystal/TCrystal.h"
#include "diffraction/TRecipLattice.h"
#include "tests/diffraction/DiffractionTestSupport.h"

namespace {

TEST(RecipLatticeTable, MatchesReferenceStructureFactors) {
  for (const char* name : {"silicon", "copper", "rutile", "triclinic"}) {
    TDiffractionMessages quiet;
    const TDiffractionFixture f = LoadDiffractionFixture(name);
    ASSERT_FALSE(f.reflections.empty()) << name;
    TRecipLattice lattice(f.crystal.get(), kSADPattern);
    ASSERT_TRUE(lattice.mValid) << name;
    double strongest = 0;
    for (const auto& r : f.reflections) strongest = std::max(strongest, r.amplitude);
    int compared = 0;
    for (const auto& r : f.reflections) {
      // Reflections right at the limit may fall either side of it in single precision.
      if (r.g > 1.999) continue;
      for (int sign : {1, -1}) {
        const TReflection* e = lattice.Reflection(sign * r.h, sign * r.k, sign * r.l);
        ASSERT_NE(e, nullptr) << name << " " << r.h << r.k << r.l;
        EXPECT_NEAR(e->g, r.g, 1e-5) << name << " " << r.h << " " << r.k << " " << r.l;
        // The table measures g in its crystal's own reciprocal cell, to the bit.
        const TVector hkl(float(sign * r.h), float(sign * r.k), float(sign * r.l), 0);
        EXPECT_EQ(e->g2, f.crystal->ReciprocalDotProduct(hkl, hkl));
        EXPECT_NEAR(e->amplitude, r.amplitude, 1e-4 * strongest)
            << name << " " << r.h << " " << r.k << " " << r.l;
        EXPECT_TRUE(e->visible);
        ++compared;
      }
    }
    EXPECT_GT(compared, 500) << name;
    EXPECT_NEAR(lattice.mMaxAmplitude, strongest, 1e-4 * strongest) << name;
  }
}

TEST(RecipLatticeTable, SystematicAbsencesVanish) {
  TDiffractionMessages quiet;
  struct Absence {
    const char* crystal;
    int h, k, l;
  };
  for (const Absence& a : {Absence{"silicon", 0, 0, 2}, Absence{"silicon", 2, 2, 2},
                           Absence{"copper", 1, 0, 0}, Absence{"copper", 1, 1, 0}}) {
    const TDiffractionFixture f = LoadDiffractionFixture(a.crystal);
    TRecipLattice lattice(f.crystal.get(), kSADPattern);
    const TReflection* e = lattice.Reflection(a.h, a.k, a.l);
    ASSERT_NE(e, nullptr);
    EXPECT_LT(e->amplitude, 1e-4 * lattice.mMaxAmplitude) << a.crystal << a.h << a.k << a.l;
  }
}

TEST(RecipLatticeTable, ShapeLimitAndZeroBeam) {
  TDiffractionMessages quiet;
  auto cube = MakeDiffractionCrystal(4, 4, 4, 90, 90, 90, {{29, 0, 0, 0}});
  TRecipLattice lattice(cube.get(), kSADPattern);
  EXPECT_EQ(lattice.mHMax, 9);
  EXPECT_EQ(lattice.mKMax, 9);
  EXPECT_EQ(lattice.mLMax, 9);
  EXPECT_EQ(lattice.TableSize(), 19u * 19u * 19u);
  // (8 0 0) is at 2.0 exactly (within the limit); (8 1 0) beyond it carries g but no amplitude.
  const TReflection* beyond = lattice.Reflection(8, 1, 0);
  ASSERT_NE(beyond, nullptr);
  EXPECT_FALSE(beyond->visible);
  EXPECT_EQ(beyond->amplitude, 0);
  EXPECT_NEAR(beyond->g, std::sqrt(65.0) / 4, 1e-6);
  // The table runs l outermost, h innermost.
  EXPECT_EQ(lattice.mReflections[0].h, -9);
  EXPECT_EQ(lattice.mReflections[1].h, -8);
  EXPECT_EQ(lattice.mReflections[19].k, -8);

  // F(000) is the Mott-Bethe limit 0.023934·Σ a_i b_i: 5.3139 Å for copper's IT92 fit (gemmi);
  // adding the fit's constant c would give 5.342 Å.
  const TReflection* zero = lattice.Reflection(0, 0, 0);
  EXPECT_NEAR(zero->amplitude, 47.874 / 64 * lattice.form(0, 29, 0.5f, 0), 1e-5);
  EXPECT_NEAR(lattice.form(0, 29, 0.5f, 0), 5.3139, 0.001);
  // A ring pattern's strongest reflection is not 000.
  TRecipLattice ring(cube.get(), kRingPattern);
  EXPECT_LT(ring.mMaxAmplitude, zero->amplitude);
  EXPECT_NEAR(ring.mMaxAmplitude, ring.Reflection(1, 0, 0)->amplitude, 1e-6);
}

TEST(RecipLatticeTable, EachAtomDampedByItsOwnThermalParameter) {
  TDiffractionMessages quiet;
  // Two copper atoms at the same site with different B: F = f(B1) + f(B2).
  auto crystal = MakeDiffractionCrystal(4, 4, 4, 90, 90, 90, {{29, 0, 0, 0}, {29, 0, 0, 0}});
  crystal->mGeneratedAtoms[1].debyeWaller = 2.0f;
  TRecipLattice lattice(crystal.get(), kSADPattern);
  const TReflection* r = lattice.Reflection(2, 0, 0);
  const float g2 = r->g2;
  const double expected = 47.874 / 64 * (lattice.form(g2, 29, 0.5f, 0) + lattice.form(g2, 29, 2.0f, 0));
  EXPECT_NEAR(r->amplitude, expected, 1e-5 * expected);
}

TEST(RecipLatticeTable, MissingScatteringFactorsInvalidate) {
  const std::filesystem::path empty =
      std::filesystem::temp_directory_path() / ("recip_no_tables_" + std::to_string(::getpid()));
  std::filesystem::create_directories(empty / "tables");
  const char* previous = std::getenv("QRVS_RESOURCE_DIR");
  const std::string saved = previous ? previous : "";
  ::setenv("QRVS_RESOURCE_DIR", empty.c_str(), 1);
  {
    TDiffractionMessages messages;
    auto cube = MakeDiffractionCrystal(4, 4, 4, 90, 90, 90, {{29, 0, 0, 0}});
    TRecipLattice lattice(cube.get(), kSADPattern);
    EXPECT_FALSE(lattice.mValid);
    ASSERT_FALSE(messages.messages.empty());
    EXPECT_EQ(messages.messages.back(), "Unable to load the ScatteringFactors");
  }
  if (previous)
    ::setenv("QRVS_RESOURCE_DIR", saved.c_str(), 1);
  else
    ::unsetenv("QRVS_RESOURCE_DIR");
  std::filesystem::remove_all(empty);
}

TEST(RecipLatticeTable, ScatteringRecordReader) {
  std::string bytes(180, '\0');
  const std::string h = "H 0.493002 10.5109 0.322912 26.1257 0.140191 3.14236 0.04081 57.7997 0.003038";
  bytes.replace(0, h.size(), h);
  bytes.replace(90, 9, "He 1 2 3");  // too few numbers
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const auto fit = ReadScatteringFactorRecord(data, bytes.size(), 1);
  ASSERT_TRUE(fit);
  EXPECT_FLOAT_EQ(fit->a[0], 0.493002f);
  EXPECT_FLOAT_EQ(fit->b[3], 57.7997f);
  EXPECT_FLOAT_EQ(fit->c, 0.003038f);
  EXPECT_FALSE(ReadScatteringFactorRecord(data, bytes.size(), 2));
  EXPECT_FALSE(ReadScatteringFactorRecord(data, bytes.size(), 3));   // past the records
  EXPECT_FALSE(ReadScatteringFactorRecord(data, bytes.size(), 0));
  EXPECT_FALSE(ReadScatteringFactorRecord(data, 40, 1));             // cut inside the record
  // A record of 90 characters with no terminator is read within its bytes.
  std::string full(90, '7');
  EXPECT_FALSE(ReadScatteringFactorRecord(reinterpret_cast<const std::uint8_t*>(full.data()), 90, 1));
}

TEST(RecipLatticeTable, CopiesKeepTheTable) {
  TDiffractionMessages quiet;
  const TDiffractionFixture f = LoadDiffractionFixture("rutile");
  TRecipLattice lattice(f.crystal.get(), kSADPattern);
  lattice.SetSpotPatternZoneAxis(TVector(0, 0, 1, 0));
  std::unique_ptr<TObject> copy(lattice.Copy());
  auto* c = dynamic_cast<TRecipLattice*>(copy.get());
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->mValid);
  EXPECT_EQ(c->TableSize(), lattice.TableSize());
  EXPECT_EQ(c->Reflection(1, 1, 0)->amplitude, lattice.Reflection(1, 1, 0)->amplitude);
  EXPECT_EQ(c->mOrientation, lattice.mOrientation);
  EXPECT_EQ(c->GetObjectInfoText(), "Diffraction Pattern");
}

}  // namespace
