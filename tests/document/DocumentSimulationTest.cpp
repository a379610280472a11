// A simulation made from a document's specimen and microscope: silicon [110] from its crystal,
// 200 kV with Cs 1.2 mm at Scherzer focus, run through the commands and read back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <numbers>

#include "tests/multislice/SimulationTestSupport.h"
#include "specimen/TMicroscope.h"
#include "document/StructureFileHelpers.h"
#include "document/StructureParameters.h"
#include "specimen/TPhasePlate.h"
#include "specimen/TQuorvalisDataRec.h"
#include "specimen/TSpecimen.h"
#include "numeric/TArray.h"
#include "multislice/CalculationRecords.h"
#include "multislice/LiveMicroscopeControl.h"
#include "document/TQuorvalisDataObject.h"
#include "tests/crystal/CrystalTestSupport.h"
#include "multislice/TSimulation.h"

namespace {

long DocumentCommandId(const char* id) {
  return (long(std::uint8_t(id[0])) << 24) | (long(std::uint8_t(id[1])) << 16) | (long(std::uint8_t(id[2])) << 8) |
         long(std::uint8_t(id[3]));
}

TEST(DocumentSimulation, Silicon110FromItsCrystalThroughTheCommands) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  auto crystal = std::make_unique<TCrystal>();
  SetCell(*crystal, 5.431f, 5.431f, 5.431f, 90, 90, 90);
  SetOperators(*crystal, ReferenceGroup(227, 2).operators);
  crystal->mCentrosymmetric = 1;
  SetBasis(*crystal, {MakeAtom(14, 0.125f, 0.125f, 0.125f, 0.5f)});
  crystal->SetAtomTypes();
  ASSERT_TRUE(crystal->ApplySymmops());
  TQuorvalisDataRec record;
  record.mZoneAxis = record.mZoneAxis3 = TVector(1, 1, 0, 0);
  record.mThicknessStart = 7.6806f, record.mThicknessEnd = 23.0418f, record.mThicknessStep = 7.6806f;
  record.mGMax = 3;
  record.mVoltage = 200;
  record.mCsMm = 1.2f;
  record.mAperture = 0.9f;
  record.mLensIntensity = 6;
  record.mFocus = record.mFocusEnd = -std::sqrt(4.0f / 3.0f * 1.2e7f * 0.025079f);
  TQuorvalisDataObject document(std::move(crystal), record, folder / "si.at");
  TSpecimen& specimen = *document.GetSpecimen();
  ASSERT_EQ(gCurrentSimulation, document.GetSimulation());
  EXPECT_FALSE(gSTEMRecord.defaultsApplied);
  EXPECT_EQ(gTiltSeriesRecord.fileBase, "si_");
  EXPECT_EQ(gTiltSeriesRecord.zoneAxis, TVector(1, 1, 0, 0));
  TSimulation& sim = *document.GetSimulation();
  EXPECT_EQ(sim.mBaseName, "si");
  EXPECT_EQ(sim.mNumThickness, 3);
  EXPECT_EQ(sim.mNumSlices, 3);
  EXPECT_FLOAT_EQ(sim.mSliceThickness, specimen.mC);
  EXPECT_NEAR(sim.mWavelength, 0.025079, 1e-5);
  bool handled = false;
  sim.DoCommand(DocumentCommandId("calc"), &handled);
  ASSERT_EQ(sim.mCalculationState, 15) << (captured.messages.empty() ? "" : captured.messages.back());
  // The potential's mean is the cell's mean inner potential V0 = 47.874 Σf(0)/Ω: about 13.8 V for
  // silicon (the published coefficient the specimen's tests use).
  auto potential = sim.ImageLoadPotential(0, DataSpace::kRealSpace);
  ASSERT_TRUE(potential);
  double mean = 0;
  for (long i = 0; i < potential->mCount; ++i) mean += potential->mData[2 * i];
  EXPECT_NEAR(mean / double(potential->mCount), 13.83, 0.25);
  // One cell thick the atom columns are dark at Scherzer focus.
  auto image = sim.ImageLoadImage(0, DataSpace::kRealSpace);
  ASSERT_TRUE(image);
  double atoms = 0;
  for (long i = 0; i < specimen.mNumAtoms; ++i)
    atoms += image->GetComplexPixelReal(float(specimen.mGeneratedAtoms[std::size_t(i)].x * double(sim.mNx)),
                                        float(specimen.mGeneratedAtoms[std::size_t(i)].y * double(sim.mNy)));
  EXPECT_LT(atoms / double(specimen.mNumAtoms), image->Mean() - 0.02);
  EXPECT_TRUE(sim.ImageLoadImage(2, DataSpace::kRealSpace));

  // A new voltage in the document reaches the simulation; its state word stays for the document to set.
  ASSERT_TRUE(document.GetMicroscope()->SetVoltage(300));
  sim.Update();
  EXPECT_NEAR(sim.mWavelength, 0.019687, 1e-5);
  EXPECT_EQ(sim.mCalculationState, 15);

  // The zone changed: the old work files belong to another simulation and are refused.
  TSimulationSpecimen turned = SimulationSpecimenOf(specimen);
  turned.zoneAxis = TVector(0, 0, 1, 0);
  TSimulation other(turned, SimulationMicroscopeOf(*document.GetMicroscope()), folder / "si.at");
  EXPECT_FALSE(other.ImageLoadExitWaveFunction(0, DisplayObjectType::kDisplayExitWaveComplex, DataSpace::kRealSpace));
  EXPECT_EQ(captured.messages.back().rfind("The Zone [1,1,0] in the input file does not match current ZONE [0,0,1]", 0), 0u);
}

// With the three-dimensional switch the slices keep the structure along the beam: a cell with a
// silicon atom in its lower half and an oxygen atom in its upper half, seen along [001] in two
// slices, gives two different slices whose mean is the projection of the whole cell that the
// two-dimensional potential gives.
TEST(DocumentSimulation, ThreeDimensionalSlicesAverageToTheProjection) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  auto crystal = std::make_unique<TCrystal>();
  SetCell(*crystal, 4.0f, 4.0f, 6.0f, 90, 90, 90);
  SetOperators(*crystal, ReferenceGroup(1).operators);
  SetBasis(*crystal, {MakeAtom(14, 0.25f, 0.25f, 0.25f, 0.5f), MakeAtom(8, 0.75f, 0.75f, 0.75f, 0.5f)});
  crystal->SetAtomTypes();
  ASSERT_TRUE(crystal->ApplySymmops());
  TQuorvalisDataRec record;
  record.mZoneAxis = record.mZoneAxis3 = TVector(0, 0, 1, 0);
  record.mThicknessStart = record.mThicknessEnd = record.mThicknessStep = 6.0f;
  record.mGMax = 3;
  record.mVoltage = 200;
  record.mSlicesPerCell = 2;
  TQuorvalisDataObject document(std::move(crystal), record, folder / "layers.at");
  TSimulation& sim = *document.GetSimulation();
  bool handled = false;
  sim.DoCommand(DocumentCommandId("clpp"), &handled);
  ASSERT_TRUE(sim.mCalculationState & calcstate::kPotential) << (captured.messages.empty() ? "" : captured.messages.back());
  auto projection = sim.ImageLoadPotential(0, DataSpace::kRealSpace);
  ASSERT_TRUE(projection);

  document.GetSpecimen()->Set3DCalculation(true);
  sim.Update();
  ASSERT_TRUE(sim.m3DPotential);
  ASSERT_EQ(sim.mNumPotentialSlices, 2);
  sim.mCalculationState = calcstate::kSetUp;
  sim.DoCommand(DocumentCommandId("clpp"), &handled);
  ASSERT_TRUE(sim.mCalculationState & calcstate::kPotential) << (captured.messages.empty() ? "" : captured.messages.back());
  auto first = sim.ImageLoadPotential(0, DataSpace::kRealSpace);
  auto second = sim.ImageLoadPotential(1, DataSpace::kRealSpace);
  ASSERT_TRUE(first && second);
  ASSERT_EQ(first->mCount, projection->mCount);
  ASSERT_EQ(second->mCount, projection->mCount);
  // The beam enters at the top: the first slice holds the oxygen column at (3/4, 3/4) of the
  // upper half, the second the silicon column at (1/4, 1/4) of the lower one; each is high where
  // its own atom sits.
  const auto at = [](const TArray& a, double fx, double fy) {
    return double(a.mData[2 * (long(fy * double(a.mHeight)) * a.mWidth + long(fx * double(a.mWidth)))]);
  };
  EXPECT_GT(at(*first, 0.75, 0.75), at(*first, 0.25, 0.25) + 10);
  EXPECT_GT(at(*second, 0.25, 0.25), at(*second, 0.75, 0.75) + 10);
  double worst = 0, peak = 0;
  for (long i = 0; i < projection->mCount; ++i) {
    const double mean = 0.5 * (double(first->mData[2 * i]) + double(second->mData[2 * i]));
    worst = std::max(worst, std::abs(mean - double(projection->mData[2 * i])));
    peak = std::max(peak, std::abs(double(projection->mData[2 * i])));
  }
  EXPECT_LT(worst, 1e-3 * peak) << "peak " << peak;
}

// The slices averaged from the specimen's whole volume (64 planes along the 6 Å repeat): the first
// (the upper half, where the beam enters) holds the oxygen column, the second the silicon column,
// and together they give the projection.
TEST(DocumentSimulation, SlicesAveragedFromTheWholeVolumeGiveTheProjection) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  auto crystal = std::make_unique<TCrystal>();
  SetCell(*crystal, 4.0f, 4.0f, 6.0f, 90, 90, 90);
  SetOperators(*crystal, ReferenceGroup(1).operators);
  SetBasis(*crystal, {MakeAtom(14, 0.25f, 0.25f, 0.25f, 0.5f), MakeAtom(8, 0.75f, 0.75f, 0.75f, 0.5f)});
  crystal->SetAtomTypes();
  ASSERT_TRUE(crystal->ApplySymmops());
  TQuorvalisDataRec record;
  record.mZoneAxis = record.mZoneAxis3 = TVector(0, 0, 1, 0);
  record.mThicknessStart = record.mThicknessEnd = record.mThicknessStep = 6.0f;
  record.mGMax = 3;
  record.mVoltage = 200;
  record.mSlicesPerCell = 2;
  TQuorvalisDataObject document(std::move(crystal), record, folder / "volume.at");
  TSimulation& sim = *document.GetSimulation();
  bool handled = false;
  sim.DoCommand(DocumentCommandId("clpp"), &handled);
  auto projection = sim.ImageLoadPotential(0, DataSpace::kRealSpace);
  ASSERT_TRUE(projection);

  TSimulationUserHooks hooks;
  hooks.readVariants = [] {
    TSimulationVariants v;
    v.averagedSlices = true;
    return v;
  };
  const TSimulationUserHooks previous = InstallSimulationUserHooks(hooks);
  document.GetSpecimen()->Set3DCalculation(true);
  sim.Update();
  ASSERT_TRUE(sim.m3DPotential);
  sim.mCalculationState = calcstate::kSetUp;
  sim.DoCommand(DocumentCommandId("clpp"), &handled);
  InstallSimulationUserHooks(previous);
  ASSERT_TRUE(sim.mCalculationState & calcstate::kPotential) << (captured.messages.empty() ? "" : captured.messages.back());
  ASSERT_EQ(sim.mNumPotentialSlices, 2);
  auto first = sim.ImageLoadPotential(0, DataSpace::kRealSpace);
  auto second = sim.ImageLoadPotential(1, DataSpace::kRealSpace);
  ASSERT_TRUE(first && second);
  ASSERT_EQ(first->mCount, projection->mCount);
  const auto at = [](const TArray& a, double fx, double fy) {
    return double(a.mData[2 * (long(fy * double(a.mHeight)) * a.mWidth + long(fx * double(a.mWidth)))]);
  };
  EXPECT_GT(at(*first, 0.75, 0.75), at(*first, 0.25, 0.25) + 10);
  EXPECT_GT(at(*second, 0.25, 0.25), at(*second, 0.75, 0.75) + 10);
  double worst = 0, peak = 0;
  for (long i = 0; i < projection->mCount; ++i) {
    const double mean = 0.5 * (double(first->mData[2 * i]) + double(second->mData[2 * i]));
    worst = std::max(worst, std::abs(mean - double(projection->mData[2 * i])));
    peak = std::max(peak, std::abs(double(projection->mData[2 * i])));
  }
  // The volume keeps |g| up to (nz/2 - 1) c* = 5.2 1/Å in every direction, the projection the
  // in-plane circle of 7.75 1/Å: the few tenths of a volt beyond 5.2 1/Å are the difference.
  EXPECT_LT(worst, 5e-3 * peak) << "peak " << peak;
}

TEST(DocumentSimulation, LatticeParameterSettersFollowTheCrystalSystem) {
  struct Case {
    short group;
    std::uint8_t hexagonalAxes;
    bool b, c;  // whether setting a also sets b and c
  };
  const Case cases[] = {{225, 0, true, true}, {123, 0, true, false}, {148, 0, true, true}, {148, 1, true, false},
                        {14, 0, false, false}};
  TTemporaryFolder folder;
  TSimulationMessages captured;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "group " << c.group << " hexagonal axes " << int(c.hexagonalAxes));
    TCrystal crystal;
    SetCell(crystal, 4, 5, 6, 90, 90, 90);
    SetBasis(crystal, {MakeAtom(14, 0, 0, 0, 0.5f)});
    crystal.SetAtomTypes();
    ASSERT_TRUE(crystal.ApplySymmops());
    crystal.mSpaceGroup = c.group;
    crystal.mHexagonalAxes = c.hexagonalAxes;
    TSpecimen specimen(&crystal, TVector(0, 0, 1, 0));
    TSimulation sim(SimulationSpecimenOf(specimen), MicroscopeAt(200), folder / "p.at");
    sim.mCalculationState = 15;
    ASSERT_TRUE(sim.SetLatticeParameterA(7));
    EXPECT_FLOAT_EQ(sim.GetLatticeParameterA(), 7);
    EXPECT_FLOAT_EQ(sim.GetLatticeParameterB(), c.b ? 7 : 5);
    EXPECT_FLOAT_EQ(sim.GetLatticeParameterC(), c.c ? 7 : 6);
    EXPECT_NEAR(sim.GetA() * sim.GetB() * sim.GetC(), 7 * (c.b ? 7 : 5) * (c.c ? 7 : 6), 1e-2);  // the specimen follows
    EXPECT_EQ(sim.mCalculationState, 1);
    sim.mCalculationState = 15;
    EXPECT_FALSE(sim.SetLatticeParameterC(-1));
    EXPECT_FALSE(sim.SetLatticeParameterBeta(180));
    EXPECT_EQ(sim.mCalculationState, 15);
    ASSERT_TRUE(sim.SetLatticeParameterGamma(100));
    EXPECT_NEAR(sim.GetLatticeParameterGamma(), 100, 1e-4);
  }
}

TEST(DocumentSimulation, STEMProbeDefaults) {
  STEMRecord record;
  ApplySTEMProbeDefaults(record, 1.2e7f, 0.0251f);
  EXPECT_NEAR(record.microscope.aberrations.focusA, -390, 1);
  EXPECT_NEAR(record.apertureAngle, 8.8, 0.05);
  EXPECT_TRUE(record.defaultsApplied);
  ApplySTEMProbeDefaults(record, 0, 0.0251f);
  EXPECT_EQ(record.microscope.aberrations.focusA, 0);
  EXPECT_EQ(record.apertureAngle, 17.5f);
}

TEST(DocumentSimulation, MicroscopeValuesAndPhasePlate) {
  TMicroscope m;
  m.mCsA = 1.0e7f, m.mFocus = -500, m.mFocusEnd = 500, m.mFocusStep = 250, m.mAperture = 0.8f, m.mLensIntensity = 5;
  m.mPhasePlate = std::make_unique<TPhasePlate>(0.5f, 0.01f, 0.02f, 2, 0.005f);
  const TSimulationMicroscope s = SimulationMicroscopeOf(m);
  EXPECT_EQ(s.aberrations.csA, 1.0e7f);
  EXPECT_EQ(s.outerAperture, 0.8f);
  EXPECT_EQ(s.beamThreshold, 5);
  EXPECT_EQ(s.sigma, m.mInteractionConstant);
  ASSERT_TRUE(s.phasePlate);
  EXPECT_TRUE(s.phasePlateActive);
  ASSERT_EQ(s.phasePlate->arms.size(), 2u);
  EXPECT_EQ(s.phasePlate->arms[1].angle, 90);
}

// Types the Laue-circle centre (h, k) into the structure's fields and presses OK.
void TypeLaueCentre(TQuorvalisDataObject& document, float h, float k) {
  TStructureEntries entries = StructureEntriesOf(document);
  entries.laueH = h, entries.laueK = k;
  std::string notice;
  ASSERT_EQ(VerifyStructureEntries(document, entries, &notice), 0) << notice;
  ApplyStructureEntries(document, entries, &notice);
}

// A document of one silicon atom in an oblique cell of 4 × 5 × 6 Å (γ = 100°) along [001] at
// 200 kV, g-max 2 1/Å, with the Laue-circle centre (h, k) typed into the structure's fields.
std::unique_ptr<TQuorvalisDataObject> ObliqueSiliconDocument(const TTemporaryFolder& folder, float h, float k) {
  auto crystal = std::make_unique<TCrystal>();
  SetCell(*crystal, 4, 5, 6, 90, 90, 100);
  SetBasis(*crystal, {MakeAtom(14, 0, 0, 0, 0.5f)});
  crystal->SetAtomTypes();
  EXPECT_TRUE(crystal->ApplySymmops());
  TQuorvalisDataRec record;
  record.mZoneAxis = record.mZoneAxis3 = TVector(0, 0, 1, 0);
  record.mThicknessStart = record.mThicknessEnd = 12, record.mThicknessStep = 6;
  record.mGMax = 2;
  record.mVoltage = 200;
  record.mCsMm = 1;
  auto document = std::make_unique<TQuorvalisDataObject>(std::move(crystal), record, folder / "tilt.at");
  TypeLaueCentre(*document, h, k);
  return document;
}

// A Laue-circle centre typed for the structure reaches the propagator of the runs: every
// coefficient inside the calculation aperture carries e^(-iπλΔz(|g - c|² - |c|²))/(nx ny) with
// c = Gx a* + Gy b* (the beams on the circle |g - c| = |c| keep the incident beam's phase), the
// aperture stays where the untilted one is, and a centre typed back to 0 gives the untilted
// propagator again.
TEST(DocumentSimulation, LaueCentreTypedForTheStructureTiltsThePropagator) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  auto owned = ObliqueSiliconDocument(folder, 0.5f, -0.25f);
  TQuorvalisDataObject& document = *owned;
  TSimulation& sim = *document.GetSimulation();
  ASSERT_EQ(sim.mCrystalTilt.x, 0.5f);
  ASSERT_EQ(sim.mCrystalTilt.y, -0.25f);

  const auto propagatorOf = [&sim](double tx, double ty) {
    sim.mPropagator = std::make_unique<TArray>(sim.mNx, sim.mNy, kComplexArray);
    sim.CalculatePropagator();
    const TReciprocalMetric m = sim.Metric();
    const double r2 = std::min(
        {std::pow((sim.mNx / 2) * m.aStar, 2), double(sim.mGMax) * sim.mGMax, std::pow((sim.mNy / 2) * m.bStar, 2)});
    const double d = -std::numbers::pi * sim.mMicroscope.wavelength * sim.mSliceThickness;
    const double n = double(sim.mNx) * double(sim.mNy);
    long inside = 0;
    for (long k = -(sim.mNy / 2); k < sim.mNy / 2; ++k)
      for (long h = -(sim.mNx / 2); h < sim.mNx / 2; ++h) {
        const std::complex<double> p(*sim.mPropagator->GetRealHK(h, k), *sim.mPropagator->GetImagHK(h, k));
        if (!(m.G2(double(h), double(k)) < r2)) {
          EXPECT_EQ(p, std::complex<double>()) << h << "," << k;
          continue;
        }
        ++inside;
        // Cartesian components, a* along x.
        const double sinStar = std::sqrt(1 - m.cosGammaStar * m.cosGammaStar);
        const double gx = h * m.aStar + k * m.bStar * m.cosGammaStar, gy = k * m.bStar * sinStar;
        const double cx = tx + ty * m.cosGammaStar, cy = ty * sinStar;
        const double phase = d * ((gx - cx) * (gx - cx) + (gy - cy) * (gy - cy) - (cx * cx + cy * cy));
        EXPECT_NEAR(std::abs(p) * n, 1, 1e-5) << h << "," << k;
        EXPECT_NEAR(std::remainder(std::arg(p) - phase, 2 * std::numbers::pi), 0, 2e-4) << h << "," << k;
      }
    return inside;
  };
  const TReciprocalMetric m = sim.Metric();
  ASSERT_NE(m.cosGammaStar, 0);
  const long tiltedInside = propagatorOf(0.5 * m.aStar, -0.25 * m.bStar);
  EXPECT_GT(tiltedInside, 100);

  TypeLaueCentre(document, 0, 0);
  EXPECT_EQ(propagatorOf(0, 0), tiltedInside);
}

// The tilt the structure dialog shows for a typed Laue-circle centre is the tilt of the beam: for
// the centre (½, ½) of the oblique cell it is the Bragg angle asin(λ/2d) of (1 1), d from the
// direct cell, and the angle and direction it shows, put in as the live tilt window puts them
// (angle and direction turned back into a centre), give the propagator of the typed centre to
// float rounding, under which (1 1) keeps the phase of the incident beam.
TEST(DocumentSimulation, TheTiltTheStructureDialogShowsIsTheTiltOfTheBeam) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  auto owned = ObliqueSiliconDocument(folder, 0.5f, 0.5f);
  TQuorvalisDataObject& document = *owned;
  TSimulation& sim = *document.GetSimulation();

  const double lambda = document.GetMicroscope()->mWavelength;
  const double gamma = 100 * std::numbers::pi / 180, a = 4, b = 5;
  const double inverseD2 = (1 / (a * a) + 1 / (b * b) - 2 * std::cos(gamma) / (a * b)) / std::pow(std::sin(gamma), 2);
  const double bragg = std::asin(lambda * std::sqrt(inverseD2) / 2);
  const float shownMrad = 1000 * CalculateTiltAngle(0.5f, 0.5f, float(lambda), document.GetSpecimen());
  const float shownDegrees = CalculatePositionAngle(0.5f, 0.5f, document.GetSpecimen());
  EXPECT_NEAR(shownMrad, 1000 * bragg, 1e-3);

  const long n = sim.mNx * sim.mNy;
  sim.mPropagator = std::make_unique<TArray>(sim.mNx, sim.mNy, kComplexArray);
  sim.CalculatePropagator();
  const TArray typed(*sim.mPropagator);
  TVector live(0, 0, shownMrad * 0.001f, shownDegrees);
  TiltComponentsFromAngle(live, sim.mMicroscope.wavelength, sim.mSpecimen);
  sim.mCrystalTilt = live;
  sim.CalculatePropagator();
  double worst = 0;
  for (long i = 0; i < 2 * n; ++i)
    worst = std::max(worst, std::fabs(double(sim.mPropagator->mData[i]) - typed.mData[i]));
  EXPECT_LT(worst * double(n), 1e-5);
  const std::complex<double> braggBeam(*sim.mPropagator->GetRealHK(1, 1), *sim.mPropagator->GetImagHK(1, 1));
  EXPECT_NEAR(std::abs(braggBeam * double(n) - 1.0), 0, 1e-5);
}

}  // namespace
