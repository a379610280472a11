// The simulation document: the silicon [110] example from our writer, the order in which a
// broadcast command reaches its objects, failed reads, saving that never loses the old file, the
// XYZ reader, and the helpers the readers share.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/multislice/SimulationTestSupport.h"
#include "app/TCommander.h"
#include "crystal/CrystalUserHooks.h"
#include "platform/FileReplace.h"
#include "crystal/TCrystal.h"
#include "specimen/TMicroscope.h"
#include "specimen/TQuorvalisDataRec.h"
#include "specimen/TSpecimen.h"
#include "document/StructureFile.h"
#include "document/StructureFileHelpers.h"
#include "document/TQuorvalisDataObject.h"
#include "multislice/FrozenPhonons.h"
#include "multislice/TSimulation.h"
#include "numeric/KeptWorkspaces.h"

namespace {

namespace fs = std::filesystem;

const fs::path kExamples = fs::path(QRVS_TEST_DATA_DIR) / ".." / ".." / "examples";

std::string FileText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Silicon in Fd-3m from the space-group table, a = 5.431 Å, B = 0.46 Å², along [110] in two
// sub-slices, with the first microscope of the bundled list (200 kV, Cs 1.2 mm).
std::string SiliconExampleText() {
  TMicroscopeListValues lab6;
  lab6.mName = "200 KV LAB6", lab6.mVoltage = 200, lab6.mCsMm = 1.2f, lab6.mFocusSpread = 60, lab6.mConvergenceMrad = 0.5f;
  TQuorvalisDataRec record(false, &lab6);
  record.mZoneAxis = record.mZoneAxis3 = TVector(1, 1, 0, 0);
  record.mSlicesPerCell = 2;
  record.mStructure.spaceGroup = 227;
  auto crystal = std::make_unique<TCrystal>();
  crystal->mA = crystal->mB = crystal->mC = 5.431f;
  TAtom si;
  si.SetElement(14);
  si.debyeWaller = 0.46f;
  crystal->mBasisAtoms = {si};
  crystal->mNumBasisAtoms = 1;
  EXPECT_TRUE(crystal->SetSpacegroup(227, false));
  crystal->Update();
  TQuorvalisDataObject document(std::move(crystal), record, "Si110.at");
  return document.StructureFileText();
}

TEST(SimulationDocument, TheSiliconExampleIsOurWritersFile) {
  const std::string text = SiliconExampleText();
  if (std::getenv("QRVS_WRITE_EXAMPLES") != nullptr) std::ofstream(kExamples / "Si110.at", std::ios::binary) << text;
  EXPECT_EQ(FileText(kExamples / "Si110.at"), text);
  EXPECT_NE(text.find("\n227\n5.431000 5.431000 5.431000 90.000000 90.000000 90.000000\n"), std::string::npos);
  EXPECT_NE(text.find("\n1 1 0\n192 2 0 0 0\n1 1\n1 Si 0.000000 0.000000 0.000000 0.460000 1.000000\n"),
            std::string::npos)
      << text;
  // The bundled microscope's name has blanks: written as one word, the file reads back.
  EXPECT_NE(text.find("\n200_KV_LAB6 1.2000 60.00 0.5000 "), std::string::npos) << text;
}

TEST(SimulationDocument, TheSiliconExampleOpensAsItsCrystalAndSpecimen) {
  TSimulationMessages captured;
  TQuorvalisDataObject document(kExamples / "Si110.at", nullptr);
  ASSERT_TRUE(document.IsOpen()) << (captured.messages.empty() ? "" : captured.messages.front());
  EXPECT_EQ(document.mCrystal->mNumSymops, 192);
  // Eight atoms in the cubic cell. The specimen's cell along [110]: c' = [110] (a√2), in the
  // plane [001] and ½[1-10] (a, a/√2): the volume a³ holds eight atoms too.
  EXPECT_EQ(document.mCrystal->mNumAtoms, 8);
  const TSpecimen& specimen = *document.GetSpecimen();
  const float a = 5.431f, root2 = std::sqrt(2.0f);
  EXPECT_NEAR(specimen.mC, a * root2, 1e-3);
  EXPECT_NEAR(specimen.mA * specimen.mB, a * a / root2, 1e-2) << specimen.mA << " x " << specimen.mB;
  EXPECT_EQ(specimen.mNumAtoms, 8);
  EXPECT_EQ(document.GetSpecimen()->mSlicesPerCell, 2);
  EXPECT_EQ(document.mBaseName, "Si110");
  EXPECT_EQ(gCurrentSimulation, document.GetSimulation());
  EXPECT_FALSE(document.IsDirty());
  EXPECT_EQ(document.GetMicroscope()->mName, "200_KV_LAB6");
  EXPECT_FLOAT_EQ(document.GetMicroscope()->mVoltage, 200);
  EXPECT_TRUE(captured.messages.empty()) << captured.messages.front();
}

// What a document's runs keep for the next one (tables, transforms, the propagator, work blocks)
// goes when the document closes.
TEST(SimulationDocument, ClosingFreesWhatItsRunsKept) {
  TSimulationMessages captured;
  {
    TQuorvalisDataObject document(kExamples / "Si110.at", nullptr);
    ASSERT_TRUE(document.IsOpen());
    TFrozenPhononSettings settings;
    settings.configurations = 2;
    settings.seed = 3;
    TFrozenPhononResult result;
    ASSERT_TRUE(document.GetSimulation()->CalculateFrozenPhononImages(settings, result));
    EXPECT_GT(numeric::KeptWorkspaceBytes(), 0u);
  }
  EXPECT_EQ(numeric::KeptWorkspaceBytes(), 0u);
}

// Records which of the document's objects heard a command, in order.
class TOrderProbe {
public:
  static std::vector<std::string>& Heard() {
    static std::vector<std::string> heard;
    return heard;
  }
};

TEST(SimulationDocument, ACommandReachesSimulationMicroscopeSpecimenCrystalInThatOrder) {
  TSimulationMessages captured;
  TCommander display;
  TQuorvalisDataObject document(kExamples / "Si110.at", &display);
  ASSERT_TRUE(document.IsOpen());
  const TListenerList& listeners = display.Listeners();
  ASSERT_EQ(listeners.Count(), 4);
  EXPECT_EQ(listeners.GetListener(0), static_cast<TListener*>(document.GetSimulation()));
  EXPECT_EQ(listeners.GetListener(1), static_cast<TListener*>(document.GetMicroscope()));
  EXPECT_EQ(listeners.GetListener(2), static_cast<TListener*>(document.GetSpecimen()));
  EXPECT_EQ(listeners.GetListener(3), static_cast<TListener*>(document.mCrystal.get()));
}

TEST(SimulationDocument, AFailedReadBuildsNothing) {
  TTemporaryFolder folder;
  std::ofstream(folder / "bad.at") << "Quorvalis Structure File\n999\n";
  TSimulationMessages captured;
  TCommander display;
  TQuorvalisDataObject document(folder / "bad.at", &display);
  EXPECT_FALSE(document.IsOpen());
  EXPECT_EQ(gCurrentSimulation, nullptr);
  EXPECT_EQ(document.mCrystal, nullptr);
  EXPECT_EQ(document.GetSpecimen(), nullptr);
  EXPECT_EQ(document.GetSimulation(), nullptr);
  EXPECT_EQ(display.Listeners().Count(), 0);
  EXPECT_EQ(captured.messages, std::vector<std::string>{"Error interpreting the spacegroup number"});

  // A valid structure file followed by 2 GB of zeros (sparse) is refused by its size, unread.
  captured.messages.clear();
  fs::copy_file(kExamples / "Si110.at", folder / "padded.at");
  fs::resize_file(folder / "padded.at", std::uintmax_t{2} << 30);
  TQuorvalisDataObject padded(folder / "padded.at", &display);
  EXPECT_FALSE(padded.IsOpen());
  EXPECT_EQ(captured.messages,
            std::vector<std::string>{"The file padded.at is too large to be a structure file (2147483648 bytes)"});
}

TEST(SimulationDocument, SavingWritesTheFileWholeOrLeavesTheOldOne) {
  TTemporaryFolder folder;
  const fs::path file = folder / "Si.at";
  fs::copy_file(kExamples / "Si110.at", file);
  TSimulationMessages captured;
  TQuorvalisDataObject document(file, nullptr);
  ASSERT_TRUE(document.IsOpen());
  document.SetDirty(true);
  document.SetCalculationState(15);
  ASSERT_TRUE(document.Save());
  EXPECT_FALSE(document.IsDirty());
  EXPECT_NE(FileText(file).find("\nx,y,z\n"), std::string::npos);
  EXPECT_EQ(document.GetSimulation()->mCalculationState, 15);

  // Where the new file cannot be written (here the place of its temporary file is taken): it says
  // so, keeps the unsaved mark, the old file and nothing else in the folder.
  const std::string before = FileText(file);
  document.SetDirty(true);
  document.SetCalculationState(7);
  const fs::path blocked = platform::ReplacementFileFor(file);
  fs::create_directory(blocked);
  std::ofstream(blocked / "keep") << "x";
  EXPECT_FALSE(document.Save());
  EXPECT_TRUE(document.IsDirty());
  EXPECT_EQ(FileText(file), before);
  ASSERT_EQ(captured.messages.size(), 1u);
  EXPECT_NE(captured.messages[0].find("could not be written (a folder is in the way)"), std::string::npos)
      << captured.messages[0];
  fs::remove_all(blocked);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 1);
}

TEST(SimulationDocument, SaveAsTiesTheDocumentToTheNewFileAndResetsTheState) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  TQuorvalisDataObject document(kExamples / "Si110.at", nullptr);
  ASSERT_TRUE(document.IsOpen());
  document.SetCalculationState(15);
  ASSERT_TRUE(document.SaveAs(folder / "copy.at"));
  EXPECT_EQ(document.FileSpec(), folder / "copy.at");
  EXPECT_EQ(document.mBaseName, "copy");
  EXPECT_EQ(document.mCalculationState, 1);
  EXPECT_EQ(document.GetSimulation()->mCalculationState, 1);
  EXPECT_EQ(FileText(folder / "copy.at"), document.StructureFileText());
}

TEST(SimulationDocument, AnXYZFileOpensAsAStructureFileBesideItThatSaveDoesNotOverwrite) {
  TTemporaryFolder folder;
  std::ofstream(folder / "data.xyz") << "3\ncomment\nSi 0 0 0\nO 1 2 3\nSi 2 2 2\n";
  std::ofstream(folder / "data.at") << "someone else's file";
  TSimulationMessages captured;
  TQuorvalisDataObject document(folder / "data.xyz", nullptr);
  ASSERT_TRUE(document.IsOpen()) << (captured.messages.empty() ? "" : captured.messages.front());
  EXPECT_EQ(document.FileSpec(), folder / "data.at");
  EXPECT_TRUE(document.NeedsName());
  EXPECT_FALSE(document.Save());
  EXPECT_EQ(FileText(folder / "data.at"), "someone else's file");
  // Two types, sorted: Si, Si, O; the box is 2 Å wider than the atoms on each side.
  const TCrystal& c = *document.mCrystal;
  ASSERT_EQ(c.mNumBasisAtoms, 3);
  EXPECT_EQ(c.mBasisAtoms[2].atomicNumber, 8);
  EXPECT_FLOAT_EQ(c.mA, 6);
  EXPECT_FLOAT_EQ(c.mC, 7);
}

TEST(XYZReader, BoxCountsAndMessages) {
  struct TCase {
    const char* text;
    bool reads;
    std::string message;
    float a, x0;
  };
  for (const auto& c : {TCase{"2\n\nCu 0 0 0\nCu 1 2 3\n", true, "", 5, 0.4f},
                        TCase{"1\nx\nAu 5 5 5\n", true, "", 4, 0.5f},
                        TCase{"3\nshort\nCu 0 0 0\nCu 1 2 3\n", true, "Read only 2 of 3 atoms valid atoms", 5, 0.4f},
                        TCase{"0\n\n", false, "Error reading the number of atoms in the file", 0, 0},
                        TCase{"x\n", false, "Error reading the number of atoms in the file", 0, 0},
                        TCase{"20000000\n", false, "Error reading the number of atoms in the file", 0, 0},
                        TCase{"1\n\n", false, "The file contains no atoms", 0, 0},
                        TCase{"1\n\nQq 0 0 0\n", false,
                              "Unsupported atomic element number: -1 from atomic symbol Qq for atom number 1", 0, 0},
                        TCase{"1\n\nCu 0 0\n", false, "Error reading the position of atom #1 of the file", 0, 0},
                        TCase{"1\n\nCu 0 0 nan\n", false, "Error reading the position of atom #1 of the file", 0, 0}}) {
    TSimulationMessages captured;
    TQuorvalisDataRec r;
    EXPECT_EQ(ReadFromXYZText(c.text, r), c.reads) << c.text;
    EXPECT_EQ(captured.messages.empty() ? "" : captured.messages.front(), c.message) << c.text;
    if (!c.reads) continue;
    EXPECT_FLOAT_EQ(r.mStructure.a, c.a) << c.text;
    EXPECT_NEAR(r.mStructure.atoms[0].x, c.x0, 1e-6) << c.text;
    EXPECT_EQ(r.mStructure.spaceGroup, 1);
    EXPECT_EQ(r.mZoneAxis3, TVector(0, 0, 1, 0));
  }
}

TEST(XYZReader, AFileOfTheCommonAtomsLibrary) {
  // Written by python3-ase (ase.io.write of a water molecule and a Cu atom, extended XYZ).
  const fs::path file = fs::path(QRVS_TEST_DATA_DIR) / "simulation" / "ase_water_cu.xyz";
  ASSERT_TRUE(fs::exists(file)) << file;
  TSimulationMessages captured;
  TQuorvalisDataRec r;
  ASSERT_TRUE(ReadFromXYZText(FileText(file), r)) << captured.messages.front();
  ASSERT_EQ(r.mStructure.atoms.size(), 4u);
  EXPECT_EQ(r.mStructure.numTypes, 3);
}

TEST(StructureFileHelpers, ReadLineKeepsTheFilesLineRule) {
  struct TCase {
    const char* bytes;
    long length;
    std::vector<std::string> lines;
  };
  for (const auto& c : {TCase{"  \n\nAB\r\n", 256, {"AB"}}, TCase{"ABCD\n", 3, {"AB", "D"}},
                        TCase{"\tA B\rC\xff" "D", 256, {"\tA B", "C"}}, TCase{"last", 256, {"last"}},
                        TCase{"", 256, {}}}) {
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::fputs(c.bytes, f);
    std::rewind(f);
    std::vector<std::string> lines;
    char buffer[256];
    while (ReadLine(buffer, c.length, f) != nullptr) lines.emplace_back(buffer);
    std::fclose(f);
    EXPECT_EQ(lines, c.lines) << c.bytes;
  }
}

TEST(StructureFileHelpers, ComparesTypesAndSorts) {
  EXPECT_EQ(STRCMP("fe", "FE"), 0);
  EXPECT_LT(STRCMP("a", "B"), 0);
  std::vector<TAtom> atoms(4);
  const int z[] = {14, 8, 14, 14};
  const float b[] = {0.5f, 0.7f, 0.5f, 0.6f};
  for (int i = 0; i < 4; ++i) atoms[i].SetElement(z[i]), atoms[i].debyeWaller = b[i];
  EXPECT_EQ(types(atoms), 3);
  EXPECT_EQ((std::vector<int>{atoms[0].type, atoms[1].type, atoms[2].type, atoms[3].type}),
            (std::vector<int>{1, 2, 1, 3}));
  std::vector<TAtom> sorted(3);
  sorted[0].type = 3, sorted[1].type = 1, sorted[2].type = 2;
  SortAtoms(sorted);
  EXPECT_EQ((std::vector<int>{sorted[0].type, sorted[1].type, sorted[2].type}), (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(TestFloatValue(-0.1f, 0, 1));
  EXPECT_TRUE(TestIntValue(5, 5, 5));
}

TEST(StructureFileHelpers, TiltConversionsAreInverse) {
  const float d = 0.01f, lambda = 0.025079f;
  struct TCase {
    float h, k, degrees;
  };
  for (const auto& c : {TCase{0, 1, 90}, TCase{0, -1, -90}, TCase{-1, 0, 180}, TCase{1, -1, -45}, TCase{-1, -1, -135}, TCase{0, 0, 0}})
    EXPECT_FLOAT_EQ(CalculatePositionAngle(c.h, c.k, d), c.degrees) << c.h << " " << c.k;
  float h = 0, k = 0;
  CalculateTiltPosition(10, 30, lambda, d, &h, &k);
  EXPECT_NEAR(CalculateTiltAngle(h, k, lambda, d), 0.010, 1e-6);
  EXPECT_NEAR(CalculatePositionAngle(h, k, d), 30, 1e-4);

  TSimulationMessages captured;
  TQuorvalisDataObject document(kExamples / "Si110.at", nullptr);
  ASSERT_TRUE(document.IsOpen());
  const TSpecimen* specimen = document.GetSpecimen();
  CalculateTiltPosition(10, 30, lambda, specimen, &h, &k);
  EXPECT_NEAR(CalculateTiltAngle(h, k, lambda, specimen), 0.010, 1e-6);
  EXPECT_NEAR(CalculatePositionAngle(h, k, specimen), 30, 1e-3);
}

}  // namespace

namespace {

TEST(SimulationDocument, ACifFileOpensWithTheDefaultsOfEverythingElse) {
  TTemporaryFolder folder;
  fs::copy_file(fs::path(QRVS_TEST_DATA_DIR) / "crystal" / "structures" / "rutile.cif", folder / "Rutile.CIF");
  TSimulationMessages captured;
  TQuorvalisDataObject document(folder / "Rutile.CIF", nullptr);
  ASSERT_TRUE(document.IsOpen()) << (captured.messages.empty() ? "" : captured.messages.front());
  // Saving writes Rutile.at beside it, after asking for the name.
  EXPECT_EQ(document.FileSpec(), folder / "Rutile.at");
  EXPECT_TRUE(document.NeedsName());
  EXPECT_EQ(document.mBaseName, "Rutile");
  EXPECT_EQ(document.mCrystal->mSpaceGroup, 136);
  EXPECT_NEAR(document.mCrystal->mA, 4.594, 0.01);
  EXPECT_EQ(document.GetSpecimen()->mGivenZoneAxis, TVector(0, 0, 1, 0));
  ASSERT_TRUE(document.SaveAs(folder / "Rutile.at"));
  TQuorvalisDataObject reread(folder / "Rutile.at", nullptr);
  ASSERT_TRUE(reread.IsOpen());
  EXPECT_EQ(reread.StructureFileText(), document.StructureFileText());
}

}  // namespace

namespace {

// A CIF opened as a document keeps the group its symbol or operators name, and Save writes it
// (with the table's setting): group 1 would read back as a different crystal. Fe and Co sharing
// the cation site at half occupancy are both kept, and so are the partly occupied atoms of one
// element that two disorder components put on one site, without asking about each atom.
TEST(SimulationDocument, ACifFileKeepsItsSpaceGroupOnSave) {
  struct TCase {
    const char* file;
    const char* groupLine;  // line 2 of the structure file
    int atoms;
    const char* message = nullptr;  // the one message opening it gives, if any
  };
  const TCase cases[] = {
      {"spinel_origin2", "227-2", 56},
      {"perovskite_pbnm", "62", 20},
      {"nacl_old_symbol", "225", 8},
      {"disordered_cation_site", "225", 12},
      // Two disorder components put carbon and oxygen atoms 0.05 Å apart: alternatives, kept.
      // Along [001] of the monoclinic cell the specimen is the projected cell, which is said.
      {"p21c_two_disorder_components", "14", 28,
       "Failed to find a 3D repeating unit cell normal to zone axis [0,0,1]. Using Projected Cell!"},
  };
  std::vector<std::string> alerts;
  TCrystalUserHooks hooks;
  hooks.alertMultipleSite = [&alerts](std::string_view text) {
    alerts.emplace_back(text);
    return true;
  };
  const TCrystalUserHooks previous = InstallCrystalUserHooks(hooks);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.file);
    TTemporaryFolder folder;
    fs::copy_file(fs::path(QRVS_TEST_DATA_DIR) / "crystal" / "cif_settings" / (std::string(c.file) + ".cif"),
                  folder / "structure.cif");
    TSimulationMessages captured;
    TQuorvalisDataObject document(folder / "structure.cif", nullptr);
    ASSERT_TRUE(document.IsOpen()) << (captured.messages.empty() ? "" : captured.messages.front());
    EXPECT_EQ(captured.messages, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    EXPECT_EQ(document.mCrystal->mNumAtoms, c.atoms);
    ASSERT_TRUE(document.SaveAs(folder / "structure.at"));
    std::istringstream saved(FileText(folder / "structure.at"));
    std::string title, group;
    std::getline(saved, title);
    std::getline(saved, group);
    EXPECT_EQ(group, c.groupLine);
    TQuorvalisDataObject reread(folder / "structure.at", nullptr);
    ASSERT_TRUE(reread.IsOpen());
    EXPECT_EQ(reread.mCrystal->mNumAtoms, c.atoms);
  }
  InstallCrystalUserHooks(previous);
  EXPECT_TRUE(alerts.empty()) << alerts.front();
}

}  // namespace
