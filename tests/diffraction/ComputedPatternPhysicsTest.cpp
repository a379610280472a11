// A structure-factor pattern of silicon [110] from the specimen's projected potential: its spots
// follow the kinematical structure factors (002 forbidden, 111 against 220 as |F| says), and
// the reflection file lists them under the crystal's indices.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>

#include "crystal/TCrystal.h"
#include "specimen/TQuorvalisDataRec.h"
#include "specimen/TSpecimen.h"
#include "numeric/TArray.h"
#include "diffraction/ReflectionTables.h"
#include "multislice/TDiffractionPattern.h"
#include "multislice/TSimulationSpecimen.h"
#include "tests/crystal/CrystalTestSupport.h"

namespace {

// Expands one silicon atom at 1/8 1/8 1/8 into the eight of the diamond cell through the operators
// of space group 227. An ASSERT failing in here returns only from this helper, so the calling test
// would carry on.
void BuildDiamondSilicon(TCrystal& crystal) {
  SetCell(crystal, 5.431f, 5.431f, 5.431f, 90, 90, 90);
  SetOperators(crystal, ReferenceGroup(227, 2).operators);
  crystal.mCentrosymmetric = 1;
  SetBasis(crystal, {MakeAtom(14, 0.125f, 0.125f, 0.125f, 0.0f)});
  crystal.SetAtomTypes();
  ASSERT_TRUE(crystal.ApplySymmops());
}

TEST(ComputedPatternPhysics, SiliconProjectedPotentialFollowsTheStructureFactors) {
  TCapturedMessages captured;
  TCrystal crystal;
  BuildDiamondSilicon(crystal);
  TQuorvalisDataRec record;
  // The zone law for [110] is h + k = 0, so 1 -1 1, 2 -2 0, 0 0 2 and 0 0 4 all lie in this
  // pattern.
  record.mZoneAxis = record.mZoneAxis3 = TVector(1, 1, 0, 0);
  TSpecimen specimen(&crystal, record);
  const long n = 64;
  TArray potential(n, n, kComplexArray);
  ASSERT_TRUE(specimen.Calculate2DPotential(&potential, false));
  // The pattern is built from Fourier coefficients, so the potential is transformed in place
  // before it is handed over; the array is complex to hold them.
  potential.FFT();
  const TSimulationSpecimen cell = SimulationSpecimenOf(specimen);
  TSimulationMicroscope microscope;
  microscope.SetVoltage(200);
  TDiffractionPattern pattern(potential, DPGeometryOf(cell, microscope, true), TDPDataObject(),
                              1.0f);
  // |V_g| of each zone-axis reflection by its crystal indices.
  std::map<std::tuple<int, int, int>, double> modulus;
  for (const auto& r : pattern.Reflections()) {
    // Indices arrive as floats: rounding sends 0.9998 to 1, where a plain cast would give 0 and
    // the lookup would miss.
    const auto key = std::make_tuple(int(std::lround(r.hkl.x)), int(std::lround(r.hkl.y)),
                                     int(std::lround(r.hkl.z)));
    EXPECT_NEAR(r.hkl.x, std::get<0>(key), 1e-3);
    modulus[key] = std::hypot(double(r.re), double(r.im));
  }
  const auto at = [&](int h, int k, int l) {
    // A missing reflection records a failure and yields 0. The lambda returns a value, so a fatal
    // ASSERT cannot be used in it.
    const auto it = modulus.find({h, k, l});
    EXPECT_NE(it, modulus.end()) << h << " " << k << " " << l;
    return it == modulus.end() ? 0.0 : it->second;
  };
  const TAtomScatteringFactor factor = SpecimenScatteringFactor(specimen);
  const double F111 = StructureFactorModulus(crystal, TVector(1, -1, 1, 0), factor);
  const double F220 = StructureFactorModulus(crystal, TVector(2, -2, 0, 0), factor);
  const double F004 = StructureFactorModulus(crystal, TVector(0, 0, 4, 0), factor);
  // F111 divides below, and a zero F220 or F004 would shrink its tolerance to nothing.
  ASSERT_GT(F111, 0);
  ASSERT_GT(F220, 0);
  ASSERT_GT(F004, 0);
  const double v111 = at(1, -1, 1), v220 = at(2, -2, 0), v002 = at(0, 0, 2), v004 = at(0, 0, 4);
  ASSERT_GT(v111, 0);
  // Atoms a quarter diagonal apart differ in phase by 2π·2/4 = π for 002 and cancel; for 004 the
  // phase is 2π and they add.
  EXPECT_LT(v002, 1e-3 * v111);  // forbidden in diamond
  // Ratios to 111 cancel the unknown common scale between the pattern's values and the structure
  // factors, leaving a relative tolerance of 1%.
  EXPECT_NEAR(v220 / v111, F220 / F111, 0.01 * F220 / F111);
  EXPECT_NEAR(v004 / v111, F004 / F111, 0.01 * F004 / F111);
  // Friedel mates and the other 111 of the zone agree.
  EXPECT_NEAR(at(-1, 1, -1), v111, 1e-3 * v111);
  EXPECT_NEAR(at(-1, 1, 1), v111, 1e-3 * v111);
}

}  // namespace
