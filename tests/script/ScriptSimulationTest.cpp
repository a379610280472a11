// Simulations in scripts: values copied from the open document, their parameters in script
// units, calculation steps and results on silicon seen along [110], and the messages.
#include "ScriptTestSupport.h"

#include "specimen/TMicroscope.h"
#include "specimen/TSpecimen.h"
#include "image/TImage.h"
#include "numeric/TArray.h"
#include "script/ScriptMembers.h"
#include "script/ScriptRun.h"
#include "multislice/TDiffractionPattern.h"
#include "crystal/TCrystal.h"
#include "document/TQuorvalisDataObject.h"
#include "multislice/TSimulation.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kSiliconExample = fs::path(QRVS_TEST_DATA_DIR) / ".." / ".." / "examples" / "Si110.at";

std::string FirstSimulationMessage(const TScriptOutcome& o) { return o.messages.empty() ? "" : o.messages[0]; }

// The numbers a script printed, one a line.
std::vector<double> PrintedNumbers(const TScriptOutcome& o) {
  std::vector<double> values;
  std::istringstream lines(o.log);
  std::string line;
  while (std::getline(lines, line)) values.push_back(std::strtod(line.c_str(), nullptr));
  return values;
}

// Silicon [110] opened as the document, in a folder of its own (the work files go beside it).
class ScriptSimulation : public ::testing::Test {
protected:
  void SetUp() override {
    mFolder = fs::temp_directory_path() / ("qrvs_script_sim_" + std::to_string(::getpid()));
    fs::create_directories(mFolder);
    fs::copy_file(kSiliconExample, mFolder / "Si110.at", fs::copy_options::overwrite_existing);
    qrvs::script::SetScriptWorkingFolder(mFolder);
    Open();
  }
  void TearDown() override {
    mDocument.reset();
    fs::remove_all(mFolder);
  }
  void Open() {
    mDocument.reset();
    mDocument = std::make_unique<TQuorvalisDataObject>(mFolder / "Si110.at", nullptr);
    ASSERT_TRUE(mDocument->IsOpen());
    ASSERT_EQ(gCurrentSimulation, mDocument->GetSimulation());
  }
  TScriptOutcome Run(const std::string& script) {
    const TScriptOutcome o = RunCaptured(script);
    EXPECT_TRUE(o.messages.empty()) << script << "\n" << FirstSimulationMessage(o);
    return o;
  }

  fs::path mFolder;
  std::unique_ptr<TQuorvalisDataObject> mDocument;
};

TEST_F(ScriptSimulation, ValuesAreCopiesOfTheDocumentsSimulation) {
  const TScriptOutcome o = Run(
      "simulation s = getcurrentsimulation()\nsimulation t = getsimulation()\n"
      "s.setvoltage(300)\ns.setcs(0.5)\nprint(s.getvoltage())\nprint(t.getvoltage())\nprint(t.getcs())\n"
      "simulation u = s\nu.setcs(2)\nprint(s.getcs())\nprint(u.getcs())\nprint(s.geta())\n");
  const auto v = PrintedNumbers(o);
  ASSERT_EQ(v.size(), 6u) << o.log;
  EXPECT_EQ(v[0], 300);
  EXPECT_EQ(v[1], 200);  // the file's voltage, untouched by s
  EXPECT_NEAR(v[2], 1.2, 1e-6);
  EXPECT_NEAR(v[3], 0.5, 1e-6);
  EXPECT_NEAR(v[4], 2, 1e-6);
  EXPECT_NEAR(v[5], 5.431, 1e-3);  // the repeating cell of [110] starts with a
  // The document's own microscope and simulation keep their values.
  EXPECT_FLOAT_EQ(mDocument->GetMicroscope()->mVoltage, 200.0f);
  EXPECT_FLOAT_EQ(mDocument->GetSimulation()->mMicroscope.aberrations.csA, 1.2e7f);
}

TEST_F(ScriptSimulation, NoDocumentNoValueAndAClosedDocumentLeavesTheCopyUsable) {
  mDocument.reset();
  const TScriptOutcome none = RunCaptured("simulation s = getcurrentsimulation()\nprint(s.getvoltage())");
  EXPECT_NE(FirstSimulationMessage(none).find("The simulation s does not exist"), std::string::npos)
      << FirstSimulationMessage(none);
  Open();
  // The document goes while the script holds its copy (opened again under another name):
  // the copy keeps its values and its atoms.
  qrvs::script::TScriptHooks sinks;
  sinks.openSimulationFile = [&](const fs::path* file) {
    mDocument.reset();
    if (file != nullptr) mDocument = std::make_unique<TQuorvalisDataObject>(*file, nullptr);
    return gCurrentSimulation != nullptr;
  };
  auto previous = qrvs::script::InstallScriptHooks(sinks);
  fs::copy_file(mFolder / "Si110.at", mFolder / "Other.at");
  const TScriptOutcome o = Run(
      "simulation s = getcurrentsimulation()\nsimulation t = opensimulation(\"Other.at\")\n"
      "print(s.getvoltage())\ns.printatominfo(2)\nprint(t.getc())\nsimulation v = s\nv.printatominfo(3)\n");
  qrvs::script::InstallScriptHooks(previous);
  EXPECT_EQ(o.log.substr(0, 4), "200\n") << o.log;
  EXPECT_NE(o.log.find("Atom # 2: Si [14]"), std::string::npos) << o.log;
  EXPECT_NE(o.log.find("Atom # 3: Si [14]"), std::string::npos) << o.log;
  EXPECT_EQ(mDocument->mBaseName, "Other");
}

TEST_F(ScriptSimulation, ParametersInScriptUnits) {
  // Published wavelength at 300 kV: 0.019687 A; sin(10 mrad) / lambda = 0.50793 1/A.
  const TScriptOutcome o = Run(
      "simulation s = getcurrentsimulation()\ns.setvoltage(300)\ns.setinnerapertureangle(10)\n"
      "print(s.getinneraperture())\nprint(s.getinnerapertureangle())\n"
      "s.setouteraperture(0.7)\nprint(s.getapertureangle())\n"
      "s.setdivergence(0.25)\nprint(s.getdivergence())\n"
      "s.setcs(1.2)\nprint(s.getcs())\ns.setcs5(3)\nprint(s.getcs5())\n"
      "s.setfocus(500)\nprint(s.getstartfocus())\nprint(s.getendfocus())\nprint(s.getdeltafocus())\n"
      "s.setendfocus(800)\ns.setdeltafocus(100)\ns.setstartfocus(400)\nprint(s.getendfocus())\nprint(s.getdeltafocus())\n"
      "print(s.getnumberofimages())\n"
      "s.setstartthickness(20)\ns.setendthickness(60)\ns.setdeltathickness(20)\nprint(s.thickness())\n"
      "print(s.getnumberofexitwaves())\n");
  const auto v = PrintedNumbers(o);
  ASSERT_EQ(v.size(), 14u) << o.log;
  EXPECT_NEAR(v[0], 0.50793, 2e-4);
  EXPECT_NEAR(v[1], 10, 1e-3);
  EXPECT_NEAR(v[2], 1000 * std::asin(0.7 * 0.0196875), 2e-3);
  EXPECT_NEAR(v[3], 0.25, 1e-6);
  EXPECT_NEAR(v[4], 1.2, 1e-6);
  EXPECT_NEAR(v[5], 3, 1e-6);
  EXPECT_EQ(v[6], 500);
  EXPECT_EQ(v[7], 500);
  EXPECT_EQ(v[8], 0);
  EXPECT_EQ(v[9], 800);
  EXPECT_EQ(v[10], 100);
  EXPECT_EQ(v[11], 5);  // one thickness, foci 400, 500, ..., 800
  EXPECT_EQ(v[12], 20);
  EXPECT_EQ(v[13], 3);
}

TEST_F(ScriptSimulation, TiltsRoundTripOnTheObliqueMetric) {
  const TScriptOutcome o = Run(
      "simulation s = getcurrentsimulation()\nnumber a\nnumber b\nnumber h\nnumber k\n"
      "s.settilt(10, 30)\ns.gettilt(a, b)\nprint(a)\nprint(b)\ns.gettilthk(h, k)\n"
      "s.settilthk(h, k)\nprint(s.gettiltangle())\nprint(s.gettiltdirection())\n"
      "s.setaperturecenter(5, 120)\ns.getaperturecenter(a, b)\nprint(a)\nprint(b)\n"
      "s.setbeamtilthk(1, 0)\ns.getbeamtilt(a, b)\nprint(a)\nprint(b)\n");
  const auto v = PrintedNumbers(o);
  ASSERT_EQ(v.size(), 8u) << o.log;
  EXPECT_NEAR(v[0], 10, 1e-3);
  EXPECT_NEAR(v[1], 30, 1e-3);
  EXPECT_NEAR(v[2], 10, 1e-3);
  EXPECT_NEAR(v[3], 30, 1e-3);
  EXPECT_NEAR(v[4], 5, 1e-3);
  EXPECT_NEAR(v[5], 120, 1e-3);
  // One reciprocal-cell unit along a* at 200 kV: asin(lambda / a) = 0.025079 / 5.431 rad.
  EXPECT_NEAR(v[6], 1000 * std::asin(0.0250793 / 5.431), 2e-3);
  EXPECT_NEAR(v[7], 0, 1e-4);
}

// Silicon along [111] repeats in a cell whose a and b meet at 120°: the lens function and the
// propagator on its grid are calibrated as the transform of that cell, by a* = 1/(a sin γ) at
// γ* = 60°.
TEST_F(ScriptSimulation, GridsOfAnObliqueCellAreCalibratedByItsReciprocalCell) {
  fs::copy_file(kSiliconExample.parent_path() / "Si111.at", mFolder / "Si111.at", fs::copy_options::overwrite_existing);
  mDocument.reset();
  mDocument = std::make_unique<TQuorvalisDataObject>(mFolder / "Si111.at", nullptr);
  ASSERT_TRUE(mDocument->IsOpen());
  const TScriptOutcome o =
      Run("simulation s = getcurrentsimulation()\nprint(s.geta())\nprint(s.getgamma())\ncompleximage l = s.lens()\n"
          "print(l.getscale())\nprint(l.getangle())\ncompleximage p = s.propagator()\nprint(p.getscale())\n"
          "print(p.getangle())\n");
  const auto v = PrintedNumbers(o);
  ASSERT_EQ(v.size(), 6u) << o.log;
  EXPECT_EQ(v[1], 120);
  const double aStar = 1 / (v[0] * std::sin(120 * std::numbers::pi / 180));
  for (const int i : {2, 4}) {
    EXPECT_NEAR(v[std::size_t(i)], aStar, 1e-5 * aStar) << i;
    EXPECT_EQ(v[std::size_t(i) + 1], 60) << i;
  }
}

TEST_F(ScriptSimulation, MicroscopeGivenBackKeepsTheAperture) {
  const TScriptOutcome o = Run(
      "simulation s = getcurrentsimulation()\ns.setouteraperture(0.9)\nnumber before = s.getaperture()\n"
      "microscope m = s.getmicroscope()\nprint(m.getcs())\ns.setmicroscope(m)\nprint(s.getaperture() - before)\n"
      "m.setcs(2.5)\ns.setmicroscope(m)\nprint(s.getcs())\n");
  const auto v = PrintedNumbers(o);
  ASSERT_EQ(v.size(), 3u) << o.log;
  EXPECT_NEAR(v[0], 1.2, 1e-6);
  EXPECT_EQ(v[1], 0);
  EXPECT_NEAR(v[2], 2.5, 1e-6);
}

TEST_F(ScriptSimulation, CalculationsAndResults) {
  const TScriptOutcome o = Run(
      "simulation s = getcurrentsimulation()\ns.setthickness(38.4)\ns.setfocus(-400)\n"
      "print(s.calculateall())\nimage a = s.image(1)\nprint(a.width())\nprint(a.height())\nprint(a.mean())\n"
      "image g = s.getimage(1, 2, 3)\nprint(g.width() / g.height())\n"
      "compleximage w = s.exitwave(1)\nimage m = s.getexitwavemodulus(1)\nprint(m.max())\n"
      "image p = s.potential()\nprint(p.mean())\n");
  const auto v = PrintedNumbers(o);
  ASSERT_EQ(v.size(), 7u) << o.log;
  EXPECT_EQ(v[0], 1);
  const TSimulation& doc = *mDocument->GetSimulation();
  EXPECT_EQ(v[1], doc.mNx);
  EXPECT_EQ(v[2], doc.mNy);
  // The image read back is record 0 of the image work file that the command would read.
  auto record = const_cast<TSimulation&>(doc).ImageLoadImage(0, DataSpace::kRealSpace);
  ASSERT_TRUE(record);
  double mean = 0;
  for (long i = 0; i < record->mCount; ++i) mean += record->mData[i];
  mean /= double(record->mCount);
  EXPECT_NEAR(v[3], mean, 1e-4 * std::fabs(mean));
  // Without absorption the image intensity averages the incident intensity 1.
  EXPECT_NEAR(v[3], 1.0, 0.02);
  // Two cells across and three down, resampled to square pixels: the aspect of 2a by 3b.
  EXPECT_NEAR(v[4], (2 * 5.431) / (3 * 5.431 / std::sqrt(2.0)), 0.03);
  EXPECT_GT(v[5], 0.5);  // the exit wave's modulus near 1 in the channels
  // Silicon's mean inner potential is about 12 to 15 V.
  EXPECT_GT(v[6], 10);
  EXPECT_LT(v[6], 17);
  // The images made from results: a supercell, the pattern of a transformed wave (a compleximage
  // is taken), and the image shown in a window.
  std::vector<TImage*> shown;
  TScriptOutcome made;
  std::string tableTitle;
  THKLTableRows table;
  {
    TShownImages display;
    TDiffractionPatternHooks hooks = DiffractionPatternHooks();
    hooks.showHKLRows = [&](const std::string& title, THKLTableRows rows) {
      tableTitle = title;
      table = std::move(rows);
    };
    const TDiffractionPatternHooks previousHooks = InstallDiffractionPatternHooks(hooks);
    made = Run(
        "simulation s = getcurrentsimulation()\nimage a = s.image(1)\nimage c = s.createimage(a, 96, 0.25)\n"
        "print(c.width())\nprint(c.height())\ncompleximage w = s.exitwave(1)\nw.fft()\n"
        "image f = s.createfrequencyimage(w, 80)\nprint(f.width())\nimage g0 = s.getimage(1)\n"
        "image g1 = s.getimage(1, 0, -3)\nprint(g1.width() - g0.width())\nprint(g0.width())\ns.displayimage(1, 3)\n"
        "s.createhkltable(w)\n");
    InstallDiffractionPatternHooks(previousHooks);
    shown = display.shown;
  }
  // The [h,k,l] table of the transformed exit wave was asked for: its structure factors, |F|.
  EXPECT_EQ(tableTitle.rfind("HKL Table of ", 0), 0u) << tableTitle;
  ASSERT_FALSE(table.mRows.empty());
  for (const THKLRow& r : table.mRows) EXPECT_GT(r.amplitude, 1);
  ASSERT_EQ(made.log.substr(0, 11), "96\n96\n80\n0\n") << made.log;  // repeats below 1 count as 1
  ASSERT_EQ(shown.size(), 1u);
  // Two arguments: the second is not read as a repeat.
  EXPECT_EQ(shown[0]->mWidth, std::strtol(made.log.c_str() + 11, nullptr, 10));
  EXPECT_EQ(shown[0]->mName, "Image 1");
  EXPECT_EQ(shown[0]->mCalibrationUnit, CalibrationUnit::kAngstrom);
  for (TImage* image : shown) {
    image->SetWindow(nullptr);
    delete image;
  }
}

// The three steps as the menu runs them: 1 only for a step that succeeded.
TEST_F(ScriptSimulation, CalculationStepsAnswerOneOnlyOnSuccess) {
  qrvs::script::TScriptHooks sinks;
  sinks.handleApplicationCommand = [](std::uint32_t command) {
    bool handled = false;
    if (gCurrentSimulation != nullptr) gCurrentSimulation->DoCommand(static_cast<long>(command), &handled);
    return handled;
  };
  auto previous = qrvs::script::InstallScriptHooks(sinks);
  // An exit wave before any potential fails (its message is the simulation's own).
  const TScriptOutcome early = RunCaptured("simulation s = getcurrentsimulation()\ns.setthickness(10)\nprint(calculateexitwave())");
  EXPECT_EQ(early.log, "0\n");
  EXPECT_NE(FirstSimulationMessage(early).find("An Error occurred while calculating the Exit Waves"), std::string::npos)
      << FirstSimulationMessage(early);
  const TScriptOutcome o = Run("print(calculatepotential())\nprint(calculateexitwave())\nprint(calculateimage())");
  EXPECT_EQ(o.log, "1\n1\n1\n");
  EXPECT_TRUE(fs::exists(mFolder / "Si110.at"));
  qrvs::script::InstallScriptHooks(previous);
}

// With a perfect lens (no aberrations, spreads or aperture) the image is the exit wave's
// intensity: the microscope set through the value is the one the images are made with.
TEST_F(ScriptSimulation, APerfectLensImagesTheExitWavesIntensity) {
  const TScriptOutcome o = Run(
      "simulation s = getcurrentsimulation()\ns.setthickness(38.4)\ns.setfocus(0)\ns.setcs(0)\ns.setcs5(0)\n"
      "s.setdelta(0)\ns.setdivergence(0)\ns.setouteraperture(100)\ns.setvibration(0, 0)\nprint(s.calculateall())\n"
      "image a = s.image(1)\ncompleximage w = s.exitwave(1)\nw.modulussq()\nimage d = a - w\nd.sq()\n"
      "print(d.max())\nprint(a.max() - a.min())\ns.setcs(1.2)\ns.setfocus(-600)\nprint(s.calculateimage())\n"
      "image b = s.image(1)\nimage e = b - a\ne.sq()\nprint(e.max())\n");
  const auto v = PrintedNumbers(o);
  ASSERT_EQ(v.size(), 5u) << o.log;
  EXPECT_EQ(v[0], 1);
  EXPECT_GT(v[2], 0.1);              // the intensity has contrast
  EXPECT_LT(std::sqrt(v[1]), 1e-3 * v[2]);  // and the image is that intensity
  EXPECT_EQ(v[3], 1);
  EXPECT_GT(std::sqrt(v[4]), 0.05);  // an aberrated lens changes the image
}

TEST_F(ScriptSimulation, ResultMessagesAndArgumentChecks) {
  struct {
    const char* script;
    const char* message;
  } const kCases[] = {
      {"s.getexitwave(0)", "The Number Index starts at 1"},
      {"s.getimage(1)", "The Image does not exist"},
      {"image p = createimage(5, 7)\ns.setpotential(p)", "are different from the potential to set (5 by 7)"},
      {"image p = createimage(8, 8)\ns.setexitwave(p, 1)", "The function 'SetExitWave' is not called with an image"},
      {"image p = createimage(8, 8)\ncompleximage q = s.createfrequencyimage(p)", "must be called with a complex image"},
      {"image q = s.createimage(3)", "The function 'CreateImage' is not called with an image"},
      {"s.frobnicate(1)", "frobnicate is not a member function of class Simulation"},
      {"s.setcs(\"big\")", "must be a number"},
      {"s.setvoltage(-3)", "The voltage must be a positive number of kV"},
      {"simulation t = opensimulation(\"b.xyz\")", "b.xyz was not found in "},
  };
  for (const auto& c : kCases) {
    const TScriptOutcome o = RunCaptured(std::string("simulation s = getcurrentsimulation()\n") + c.script);
    EXPECT_NE(FirstSimulationMessage(o).find(c.message), std::string::npos) << c.script << "\n" << FirstSimulationMessage(o);
  }
  // A name with a folder reaches the extension test; the row without an action says so and the
  // script goes on.
  std::ofstream(mFolder / "b.xyz") << "1\n\nSi 0 0 0\n";
  const TScriptOutcome ext = RunCaptured("simulation t = opensimulation(\"" + (mFolder / "b.xyz").string() + "\")");
  EXPECT_NE(FirstSimulationMessage(ext).find("QuorvalisX only open structure files with extension '.at' and '.lay"),
            std::string::npos)
      << FirstSimulationMessage(ext);
  const TScriptOutcome na = RunCaptured("simulation s = getcurrentsimulation()\ns.setapertureangle(3)\nprint(7)");
  EXPECT_EQ(na.log, "7\n");
  ASSERT_EQ(na.messages.size(), 1u);
  EXPECT_EQ(na.messages[0], "Function 'setapertureangle'not yet implemented");
}

TEST_F(ScriptSimulation, SetPotentialStoresAFlippedCopy) {
  const TSimulation& doc = *mDocument->GetSimulation();
  const std::string size = std::to_string(doc.mNx) + ", " + std::to_string(doc.mNy);
  const TScriptOutcome o = Run("simulation s = getcurrentsimulation()\nimage p = exprsize(" + size +
                               ", irow)\ns.setpotential(p)\nprint(p.getpixel(0, 1))\nimage q = s.potential(1)\n"
                               "print(q.getpixel(0, 1))\n");
  const auto v = PrintedNumbers(o);
  ASSERT_EQ(v.size(), 2u) << o.log;
  EXPECT_EQ(v[0], 1);  // the script's image is not flipped
  EXPECT_EQ(v[1], doc.mNy - 2);
}

TEST_F(ScriptSimulation, AtomsOfTheSpecimen) {
  const TScriptOutcome o = Run(
      "simulation s = getcurrentsimulation()\ns.printatominfo(0)\ns.setatomdebyewallerfactor(\"Si\", 0.7)\n"
      "s.setatommeansquaredisplacement(2, 0.01)\ns.setatomoccupancy(3, 0.5)\ns.setatomposition(4, 0.1, 0.2, 0.3)\n"
      "s.printatominfo()\n");
  EXPECT_NE(o.log.find("Atom with index 0 is out of range [1 - 8]\n"), std::string::npos) << o.log;
  EXPECT_NE(o.log.find("Atom # 1: Si [14]"), std::string::npos);
  EXPECT_NE(o.log.find("dw = 0.7000 ; occ = 1.0000\nAtom # 2: Si [14]"), std::string::npos) << o.log;
  // B = 8 pi^2 <u^2>: 0.01 A^2 along a direction is B = 0.7896 A^2.
  EXPECT_NE(o.log.find("dw = 0.7896 ; occ = 1.0000\nAtom # 3"), std::string::npos) << o.log;
  EXPECT_NE(o.log.find("dw = 0.7000 ; occ = 0.5000\nAtom # 4: Si [14]  pos = (0.1000 , 0.2000 , 0.3000)"),
            std::string::npos) << o.log;
  // The document's specimen holds the change.
  EXPECT_FLOAT_EQ(mDocument->GetSpecimen()->mGeneratedAtoms[2].occupancy, 0.5f);
}

// The crystal is the document's: a lattice change reaches its own simulation, whose potentials
// are then stale, and marks it modified.
TEST_F(ScriptSimulation, LatticeChangesReachTheDocument) {
  mDocument->SetCalculationState(15);
  mDocument->SetDirty(false);
  const TScriptOutcome o = Run(
      "simulation s = getcurrentsimulation()\ns.setunitcella(6)\nprint(s.getunitcellc())\nprint(s.geta())\n");
  const auto v = PrintedNumbers(o);
  ASSERT_EQ(v.size(), 2u) << o.log;
  EXPECT_EQ(v[0], 6);  // cubic: c follows a
  EXPECT_NEAR(v[1], 6, 1e-4);
  EXPECT_NEAR(mDocument->GetSimulation()->GetA(), 6, 1e-4);
  EXPECT_EQ(mDocument->mCalculationState & 2, 0);
  EXPECT_TRUE(mDocument->IsDirty());
  const TScriptOutcome refused = RunCaptured("simulation s = getcurrentsimulation()\ns.setunitcellgamma(180)");
  EXPECT_NE(FirstSimulationMessage(refused).find("must lie between 0 and 180 Deg"), std::string::npos);
}

// Trigonal and hexagonal crystals from CIFs written by gemmi (tools/make_hexagonal_cif_fixtures.py)
// are on hexagonal axes: Save writes "-h", the saved file reopens with the same cell and atoms,
// and a new a keeps c. Only on rhombohedral axes is a = b = c one edge.
TEST_F(ScriptSimulation, TrigonalAndHexagonalCifCrystalsKeepTheirAxes) {
  const fs::path fixtures = fs::path(QRVS_TEST_DATA_DIR) / "crystal" / "cif_hexagonal";
  std::ifstream expected(fixtures / "expected.txt");
  ASSERT_TRUE(expected);
  int files = 0;
  for (std::string line; std::getline(expected, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::string name;
    int group = 0, hexagonal = 0, atoms = 0;
    std::istringstream(line) >> name >> group >> hexagonal >> atoms;
    SCOPED_TRACE(name);
    ++files;
    fs::copy_file(fixtures / (name + ".cif"), mFolder / (name + ".cif"), fs::copy_options::overwrite_existing);
    mDocument.reset();
    mDocument = std::make_unique<TQuorvalisDataObject>(mFolder / (name + ".cif"), nullptr);
    ASSERT_TRUE(mDocument->IsOpen());
    const TCrystal& read = *mDocument->Crystal();
    EXPECT_EQ(read.mSpaceGroup, group);
    EXPECT_EQ(read.mHexagonalAxes, hexagonal);
    EXPECT_EQ(read.mNumAtoms, atoms);
    const std::array<float, 6> cell{read.mA, read.mB, read.mC, read.mAlpha, read.mBeta, read.mGamma};

    const fs::path saved = mFolder / (name + ".at");
    ASSERT_TRUE(mDocument->SaveAs(saved));
    std::ifstream text(saved);
    std::string title, groupLine;
    std::getline(text, title);
    std::getline(text, groupLine);
    EXPECT_EQ(groupLine, std::to_string(group) + (hexagonal ? "-h" : "-2"));
    mDocument.reset();
    mDocument = std::make_unique<TQuorvalisDataObject>(saved, nullptr);
    ASSERT_TRUE(mDocument->IsOpen());
    const TCrystal& reread = *mDocument->Crystal();
    const std::array<float, 6> again{reread.mA, reread.mB, reread.mC, reread.mAlpha, reread.mBeta, reread.mGamma};
    for (std::size_t k = 0; k < cell.size(); ++k) EXPECT_NEAR(again[k], cell[k], 1e-5f * std::fabs(cell[k])) << k;
    EXPECT_EQ(reread.mNumAtoms, atoms);

    // On rhombohedral axes the new edge finds no cell for the [001] zone, which is said; c follows.
    const TScriptOutcome o = RunCaptured("simulation s = getcurrentsimulation()\ns.setunitcella(" +
                                         std::to_string(cell[0] + 0.5f) + ")\nprint(s.getunitcellc())\n");
    EXPECT_EQ(o.messages.empty(), hexagonal != 0) << FirstSimulationMessage(o);
    const auto v = PrintedNumbers(o);
    ASSERT_EQ(v.size(), 1u) << o.log;
    EXPECT_NEAR(v[0], hexagonal ? cell[2] : cell[0] + 0.5f, 1e-4);
  }
  EXPECT_EQ(files, 7);
}

TEST_F(ScriptSimulation, ThreeDimensionalPotentialLeavesTheModeAsItWas) {
  const TScriptOutcome o = Run(
      "simulation s = getcurrentsimulation()\nimage3d v = s.calculate3dpotential()\nprint(v.width())\n"
      "print(s.getnumberofpotentials())\n");
  const auto v = PrintedNumbers(o);
  ASSERT_EQ(v.size(), 2u) << o.log;
  EXPECT_EQ(v[0], mDocument->GetSimulation()->mNx);
  EXPECT_EQ(v[1], 1);
  EXPECT_FALSE(mDocument->GetSpecimen()->mThreeDCalculation);
}

TEST_F(ScriptSimulation, EveryRowSurvivesBadArguments) {
  const char* const kArgumentLists[] = {"()", "(1, 2, 3, 4, 5, 6, 7, 8, 9, 10)", "(\"x\", \"y\", \"z\")", "(q, q)",
                                        "(-5, 1e30)"};
  for (const qrvs::script::TMemberRow* row = qrvs::script::gSimulationMemberFunctions; row->name != nullptr; ++row) {
    const std::string name = row->name;
    // The calculations run once below; here they would only repeat the same work.
    if (name.rfind("calculate", 0) == 0 || name == "phasegrating" || name == "propagatewave") continue;
    for (const char* args : kArgumentLists) {
      const std::string script = "simulation o = getcurrentsimulation()\nnumber q = 2\ntry { o." + name + args +
                                 " } catch { }\n";
      SCOPED_TRACE(script);
      const TScriptOutcome o = RunCaptured(script);
      EXPECT_LE(o.messages.size(), 1u);
    }
  }
  // The rows above changed the document's crystal through the simulations: start again.
  Open();
  const TScriptOutcome c = RunCaptured(
      "simulation o = getcurrentsimulation()\no.setthickness(3.84)\nnumber q = 2\ntry { o.calculateexitwave(q, \"x\") } catch { }\n"
      "print(o.calculateall(0))\nimage3d v = o.propagatewave(7.68)\nprint(v.depth())\n"
      "compleximage g = o.phasegrating(1)\nprint(g.width())\ncompleximage l = o.lens()\nprint(l.height())\n"
      "compleximage p = o.propagator()\nprint(p.width())\n");
  EXPECT_TRUE(c.messages.empty()) << FirstSimulationMessage(c);
  const auto v = PrintedNumbers(c);
  ASSERT_EQ(v.size(), 5u) << c.log;
  EXPECT_EQ(v[0], 1);
  EXPECT_GE(v[1], 2);
  const TSimulation& doc = *mDocument->GetSimulation();
  EXPECT_EQ(v[2], doc.mNx);
  EXPECT_EQ(v[3], doc.mNy);
  EXPECT_EQ(v[4], doc.mNx);
}

}  // namespace
