// A tilted incident beam against physics: the beams on the Laue circle are those in the Bragg
// condition, two beams there follow the Pendellösung, a double-precision multislice of our own on
// the program's slices agrees at every tilt, and the Laue circle the pattern window draws runs
// through the beam the tilt excites.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "tests/multislice/ReferenceMultislice.h"
#include "tests/multislice/SimulationTestSupport.h"
#include "document/StructureFileHelpers.h"
#include "document/StructureParameters.h"
#include "document/TQuorvalisDataObject.h"
#include "multislice/TDiffractionPattern.h"
#include "multislice/TSimulation.h"
#include "numeric/ElectronConstants.h"
#include "numeric/TArray.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSiliconAlong110 = fs::path(QRVS_TEST_DATA_DIR) / ".." / ".." / "examples" / "Si110.at";

// The bundled silicon [110] (64 × 32, g-max 2 1/Å, slices of 3.84 Å, 200 kV) opened from a copy,
// its runs' files beside the copy. Its reciprocal cell (h, k) is (0 0 h) and ½(k, −k, 0): (0, 2)
// is 2-20 and (4, 0) is 004.
class TSiliconDocument {
public:
  explicit TSiliconDocument(const TTemporaryFolder& folder) {
    fs::copy_file(kSiliconAlong110, folder / "Si110.at");
    mDocument = std::make_unique<TQuorvalisDataObject>(folder / "Si110.at", nullptr);
    EXPECT_TRUE(mDocument->IsOpen());
  }
  TQuorvalisDataObject& Document() { return *mDocument; }
  TSimulation& Simulation() { return *mDocument->GetSimulation(); }
  // Types the Laue-circle centre and the thicknesses into the structure's fields and presses OK.
  void Type(float laueH, float laueK, float thicknessStart, float thicknessEnd, float thicknessStep) {
    TStructureEntries entries = StructureEntriesOf(*mDocument);
    entries.laueH = laueH, entries.laueK = laueK;
    entries.thicknessStart = thicknessStart, entries.thicknessEnd = thicknessEnd, entries.thicknessStep = thicknessStep;
    std::string notice;
    ASSERT_EQ(VerifyStructureEntries(*mDocument, entries, &notice), 0) << notice;
    ApplyStructureEntries(*mDocument, entries, &notice);
  }

private:
  std::unique_ptr<TQuorvalisDataObject> mDocument;
};

// The amplitude of beam (h, k) in the last exit wave of a run from the simulation's potential.
std::complex<double> LastExitBeam(TSimulation& sim, long h, long k) {
  EXPECT_TRUE(sim.CalculateExitWaveFunctions(false));
  auto wave = sim.ImageLoadExitWaveFunction(sim.mNumThickness - 1, DisplayObjectType::kDisplayExitWaveComplex,
                                            DataSpace::kRealSpace);
  EXPECT_TRUE(wave);
  if (!wave) return 0;
  wave->FFT();
  return std::complex<double>(*wave->GetRealHK(h, k), *wave->GetImagHK(h, k)) / (double(sim.mNx) * double(sim.mNy));
}

// A cell of the given edges and angle with one atom at the origin, its potential calculated.
std::unique_ptr<TSimulation> OneAtomSimulation(const TTemporaryFolder& folder, const char* name, double a, double b,
                                               double c, double gamma, float gMax, short z, const char* symbol,
                                               float thickness, float occupancy = 1) {
  TSimulationSpecimen s = BareSpecimen(a, b, c, gamma, gMax);
  TPotentialAtom atom;
  atom.atomicNumber = z;
  atom.occupancy = occupancy;
  s.atoms.push_back(atom);
  EXPECT_TRUE(s.scatteringFactors.LoadScatteringFactors({{symbol, z}}));
  s.thicknessRange = TVector(thickness, thickness, 0, 0);
  auto sim = std::make_unique<TSimulation>(s, MicroscopeAt(200), folder / name);
  EXPECT_TRUE(sim->CalculatePotential(false));
  return sim;
}

// Rocking the Laue-circle centre c = s g along g (s = 0, 1/20, … 1), the beam g is strongest in
// the Bragg condition |g − c| = |c|, c = g/2, within one step, whatever the cell: silicon [110]
// for 2-20 and for 004 at 57.6 Å; a cell of one carbon atom whose (100) and (−100) are the only
// beams besides the incident one (half its Pendellösung distance thick); an oblique cell (γ = 105°)
// along (11), where the Bragg condition needs the cross term of g·c.
TEST(TiltedBeam, TheBeamOnTheLaueCircleIsInTheBraggCondition) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  TSiliconDocument silicon(folder);
  silicon.Type(0, 0, 57.6f, 57.6f, 0);
  ASSERT_TRUE(silicon.Simulation().CalculatePotential(false));
  const double lambda = ElectronWavelength(200);
  // ξ = K/(σ f(g)) of the carbon cell (2 × 1 × 20 Å): the Bloch-wave form of its coupling.
  auto carbon = OneAtomSimulation(folder, "carbon.at", 2, 1, 20, 90, 0.6f, 6, "C", 1);
  const TScatteringParameters& factors = carbon->mSpecimen.scatteringFactors;
  const double sigma = RelativisticGamma(200) / (std::numbers::pi * 2 * 1 * 20);
  const double xi = std::sqrt(1 / (lambda * lambda) + sigma * factors.ScatteringFactor(0, 1, 6, 0)) /
                    (sigma * factors.ScatteringFactor(0.25f, 1, 6, 0));
  carbon = OneAtomSimulation(folder, "carbon.at", 2, 1, 20, 90, 0.6f, 6, "C", float(20 * std::round(xi / 40)));
  auto oblique = OneAtomSimulation(folder, "oblique.at", 3, 2.5, 2, 105, 2.0f, 14, "Si", 100);
  struct TCase {
    const char* name;
    TSimulation* sim;
    long h, k;
  };
  const TCase cases[] = {{"Si [110] 2-20", &silicon.Simulation(), 0, 2},
                         {"Si [110] 004", &silicon.Simulation(), 4, 0},
                         {"two beams", carbon.get(), 1, 0},
                         {"oblique (11)", oblique.get(), 1, 1}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    int peak = -1;
    double largest = -1;
    for (int step = 0; step <= 20; ++step) {
      c.sim->mCrystalTilt = TVector(float(step * c.h) / 20, float(step * c.k) / 20, 0, 0);
      const double amplitude = std::abs(LastExitBeam(*c.sim, c.h, c.k));
      if (amplitude > largest) largest = amplitude, peak = step;
    }
    EXPECT_NEAR(peak, 10, 1);
  }
}

// At the Bragg condition of (100) of a carbon cell (2 × 1 Å, one atom to 80 Å of the beam path,
// spread over slices of 2 Å so that each slice is a weak phase object) the intensity of (100)
// follows the two-beam Pendellösung I = sin²(πt/ξ), ξ = K/(σ f(g)) with σ = γ/(πΩ) per atom, to
// within the half per cent that (−100), 2g² off its Bragg condition, takes.
TEST(TiltedBeam, TwoBeamsAtTheBraggConditionFollowThePendelloesung) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  const double lambda = ElectronWavelength(200);
  const float occupancy = 0.025f;
  auto probe = OneAtomSimulation(folder, "carbon.at", 2, 1, 2, 90, 0.6f, 6, "C", 2, occupancy);
  const TScatteringParameters& factors = probe->mSpecimen.scatteringFactors;
  const double sigma = RelativisticGamma(200) / (std::numbers::pi * 2 * 1 * 2) * occupancy;
  const double xi = std::sqrt(1 / (lambda * lambda) + sigma * factors.ScatteringFactor(0, 1, 6, 0)) /
                    (sigma * factors.ScatteringFactor(0.25f, 1, 6, 0));
  for (const double fraction : {0.25, 0.5, 0.7}) {
    SCOPED_TRACE(fraction);
    const float thickness = float(2 * std::round(fraction * xi / 2));
    auto sim = OneAtomSimulation(folder, "carbon.at", 2, 1, 2, 90, 0.6f, 6, "C", thickness, occupancy);
    sim->mCrystalTilt = TVector(0.5f, 0, 0, 0);
    const double intensity = std::norm(LastExitBeam(*sim, 1, 0));
    const double expected = std::pow(std::sin(std::numbers::pi * thickness / xi), 2);
    EXPECT_NEAR(intensity, expected, 0.01);
  }
}

// The program's exit waves of silicon [110] at three tilts and three thicknesses (19.2, 99.8 and
// 199.7 Å) against a double-precision multislice of the same slices with the propagator of the
// tilted wave: every beam within 1e-4 of the incident amplitude. With 2-20 exactly in the Bragg
// condition at 199.7 Å the transmitted and 2-20 beams have 0.441 and 0.609 (untilted they
// would be 0.61 and 0.19).
TEST(TiltedBeam, AgreesWithADoublePrecisionMultisliceOfTheSameSlices) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  TSiliconDocument silicon(folder);
  TSimulation& sim = silicon.Simulation();
  const std::vector<int> slices = {5, 26, 52};
  for (const auto& [h, k] : {std::pair{0.5f, 0.0f}, {0.0f, 1.0f}, {0.25f, 0.25f}}) {
    SCOPED_TRACE(testing::Message() << "Laue centre " << h << ", " << k);
    silicon.Type(h, k, 3.84f, 199.68f, 3.84f);
    ASSERT_EQ(sim.mNumThickness, 52);
    ASSERT_TRUE(sim.CalculatePotential(false));
    ASSERT_TRUE(sim.CalculateExitWaveFunctions(false));
    const std::vector<TReferenceBeams> reference = ReferenceMultislice(sim, h, k, slices);
    for (std::size_t t = 0; t < slices.size(); ++t) {
      SCOPED_TRACE(testing::Message() << slices[t] << " slices");
      auto wave = sim.ImageLoadExitWaveFunction(slices[t] - 1, DisplayObjectType::kDisplayExitWaveComplex,
                                                DataSpace::kRealSpace);
      ASSERT_TRUE(wave);
      const TReferenceBeams mine = BeamsOf(*wave);
      double worst = 0;
      for (long kk = -sim.mNy / 2; kk < sim.mNy / 2; ++kk)
        for (long hh = -sim.mNx / 2; hh < sim.mNx / 2; ++hh)
          worst = std::max(worst, std::abs(mine(hh, kk) - reference[t](hh, kk)));
      EXPECT_LT(worst, 1e-4);
      if (h == 0 && k == 1 && slices[t] == 52) {
        EXPECT_NEAR(std::abs(mine(0, 0)), 0.441, 0.002);
        EXPECT_NEAR(std::abs(mine(0, 2)), 0.609, 0.002);
      }
    }
  }
}

// A thin, weakly scattering crystal (a square cell of 2 Å, a tenth of a carbon atom to 2 Å of the
// beam path, 150 Å thick) with (10) in the Bragg condition, Laue centre (½, 0): (10) is the
// strongest beam besides the transmitted one, well above (01) and (−10) of the same structure
// factor, and the Laue circle the pattern window draws runs through its spot (within a pixel).
TEST(TiltedBeam, TheDrawnLaueCircleRunsThroughTheExcitedBeam) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  auto sim = OneAtomSimulation(folder, "square.at", 2, 2, 2, 90, 1.5f, 6, "C", 150, 0.1f);
  sim->mSpecimen.tilt = sim->mCrystalTilt = TVector(0.5f, 0, 0, 0);
  ASSERT_TRUE(sim->CalculateExitWaveFunctions(false));
  auto wave = sim->ImageLoadExitWaveFunction(0, DisplayObjectType::kDisplayExitWaveComplex, DataSpace::kRealSpace);
  ASSERT_TRUE(wave);
  const TReferenceBeams beams = BeamsOf(*wave);
  long strongestH = 0, strongestK = 0;
  double strongest = -1, next = -1;
  for (long k = -sim->mNy / 2; k < sim->mNy / 2; ++k)
    for (long h = -sim->mNx / 2; h < sim->mNx / 2; ++h) {
      const double amplitude = std::abs(beams(h, k));
      if ((h == 0 && k == 0) || amplitude <= next) continue;
      if (amplitude > strongest)
        next = strongest, strongest = amplitude, strongestH = h, strongestK = k;
      else
        next = amplitude;
    }
  EXPECT_EQ(strongestH, 1);
  EXPECT_EQ(strongestK, 0);
  EXPECT_GT(strongest, 1.2 * next);

  sim->mDPData.mShowLaueCircle = true;
  auto pattern = sim->MakeDiffractionPattern(DisplayObjectType::kDisplayExitWaveComplex, 0, 1.0f);
  ASSERT_TRUE(pattern);
  const TPatternGeometry drawing = pattern->DrawFilledCircles().geometry;
  const TPatternShape* circle = nullptr;
  const TPatternShape* spot = nullptr;
  for (const TPatternShape& shape : drawing.shapes) {
    if (shape.kind == TPatternShape::Kind::kFramedDisc && shape.color == platform::RGBColor{0, 0, 65535})
      circle = &shape;  // the Laue circle is drawn in blue
    if (shape.kind == TPatternShape::Kind::kFilledDisc && shape.h == 1 && shape.k == 0 && shape.l == 0) spot = &shape;
  }
  ASSERT_TRUE(circle);
  ASSERT_TRUE(spot);
  EXPECT_GT(circle->radius, 20);
  EXPECT_NEAR(std::hypot(double(spot->x - circle->x), double(spot->y - circle->y)), circle->radius, 1.5);
}

}  // namespace
