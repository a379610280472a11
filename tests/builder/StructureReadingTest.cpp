// Reading structure files into the builder's crystals through the open command: the five test
// structures in four formats against gemmi's unit-cell sites, a CIF as databases hand them out,
// XYZ files, the edge rows of each format with their messages, and hostile files that must
// leave the crystal as it was.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>

#include "builder/StructureReading.h"
#include "crystal/ElementData.h"
#include "crystal/StructureFileReaders.h"
#include "numeric/Rounding.h"
#include "tests/builder/BuilderTestSupport.h"

namespace qrvs::builder::test {
namespace {

namespace fs = std::filesystem;

struct TSite {
  std::string element;
  double x, y, z;
};

std::vector<TSite> Sites(const fs::path& file) {
  std::ifstream in(file);
  std::vector<TSite> sites;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    TSite s;
    words >> s.element >> s.x >> s.y >> s.z;
    sites.push_back(s);
  }
  return sites;
}

double Wrapped(double d) { return std::abs(d - std::round(d)); }

// Every unit-cell atom matches one site mod 1 and the counts agree.
void ExpectSameSites(const Xtal& x, const std::vector<TSite>& sites, const std::string& what) {
  ASSERT_EQ(x.numAtoms(), static_cast<int>(sites.size())) << what;
  for (const TSite& s : sites) {
    const bool found = std::any_of(x.atoms.begin(), x.atoms.end(), [&](const AtomRec& a) {
      return a.symbol && s.element == a.symbol && Wrapped(a.x - s.x) < 1e-4 && Wrapped(a.y - s.y) < 1e-4 &&
             Wrapped(a.z - s.z) < 1e-4;
    });
    EXPECT_TRUE(found) << what << ": " << s.element << " " << s.x << " " << s.y << " " << s.z;
  }
}

fs::path StructureFixture(const std::string& name) {
  return fs::path(QRVS_TEST_DATA_DIR) / "crystal" / "structures" / name;
}

std::string Text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class ReadingTest : public ::testing::Test {
protected:
  fs::path Write(const std::string& name, const std::string& text) {
    const fs::path file = mFolder / name;
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }
  void SetUp() override {
    mFolder = fs::temp_directory_path() / ("builder-reading-" + std::to_string(::getpid()));
    fs::create_directories(mFolder);
  }
  void TearDown() override { fs::remove_all(mFolder); }
  TCapturedState s;
  fs::path mFolder;
};

TEST_F(ReadingTest, FiveStructuresInFourFormatsGiveGemmisSites) {
  for (const std::string name : {"Si", "NaCl", "rutile", "quartz", "corundum"}) {
    const auto sites = Sites(StructureFixture(name + "_sites.txt"));
    const fs::path files[] = {StructureFixture(name + ".cif"), StructureFixture(name + "_mmcif.cif"),
                              DataFile("files/" + name + ".at"), DataFile("files/" + name + ".cel")};
    for (const fs::path& file : files) {
      s.messages.clear();
      ASSERT_EQ(OpenStructFile(s.state, TCrystalId::B, file), TOpenResult::kOpened) << file;
      const TCrystalSlot& slot = s.state.Slot(TCrystalId::B);
      ExpectSameSites(slot.xtal, sites, file.filename().string());
      EXPECT_EQ(slot.xtal.file, file);
      EXPECT_EQ(slot.xtal.defined, 1);
      EXPECT_FALSE(slot.needsToBeSaved);
      EXPECT_NE(slot.xtal.recipLattice.get(), nullptr);
      EXPECT_GT(slot.xtal.bondList.GetNumberOfBonds(), 0) << file;
      EXPECT_GT(slot.T.m[0][0], 0) << file;
    }
  }
}

TEST_F(ReadingTest, ADownloadedCifGivesItsSitesAndBFromU) {
  const fs::path file = DataFile("files/quartz_download.cif");
  ASSERT_EQ(OpenStructFile(s.state, TCrystalId::A, file), TOpenResult::kOpened) << ::testing::PrintToString(s.messages);
  const Xtal& x = s.state.Slot(TCrystalId::A).xtal;
  ExpectSameSites(x, Sites(DataFile("files/quartz_download_sites.txt")), "download");
  EXPECT_EQ(x.spaceGroup, 154);
  EXPECT_NEAR(x.a, 4.9137f, 1e-4f);
  EXPECT_NEAR(RadToDegree(x.gamma), 120.0f, 1e-4f);
  // B = 8π²U: U(Si) = 0.0066 Å² gives 0.5211 Å², U(O) = 0.0130 Å² gives 1.0264 Å².
  for (const AtomRec& a : x.basis)
    EXPECT_NEAR(a.thermal, (a.atomicNumber == 14 ? 0.0066 : 0.0130) * 8 * std::numbers::pi * std::numbers::pi, 1e-4)
        << a.symbol;
  EXPECT_EQ(s.state.Slot(TCrystalId::A).name, "quartz_download.cif");
  // The extension in any case: the same CIF named "Quartz.Cif" reads the same sites.
  const fs::path mixed = mFolder / "Quartz.Cif";
  fs::copy_file(file, mixed);
  ASSERT_EQ(OpenStructFile(s.state, TCrystalId::B, mixed), TOpenResult::kOpened)
      << ::testing::PrintToString(s.messages);
  ExpectSameSites(s.state.Slot(TCrystalId::B).xtal, Sites(DataFile("files/quartz_download_sites.txt")), "Quartz.Cif");
}

TEST_F(ReadingTest, XyzFilesPlaceTheAtomsInABoxWithMargins) {
  const fs::path file = fs::path(QRVS_TEST_DATA_DIR) / "crystal" / "xyz" / "C6H6.xyz";
  ASSERT_EQ(OpenStructFile(s.state, TCrystalId::A, file), TOpenResult::kOpened);
  const Xtal& x = s.state.Slot(TCrystalId::A).xtal;
  EXPECT_EQ(x.numBasis(), 12);
  EXPECT_EQ(x.spaceGroup, 1);
  // Benzene spans 2 × 2.4905 Å along x (C at ±1.2083, H at ±2.1489 ...): the box adds 2 Å a side.
  double low = 1e9, high = -1e9;
  for (const AtomRec& a : x.basis) low = std::min<double>(low, a.x * x.a), high = std::max<double>(high, a.x * x.a);
  EXPECT_NEAR(low, 2.0, 1e-4);
  EXPECT_NEAR(x.a - high, 2.0, 1e-4);
  EXPECT_EQ(s.state.Slot(TCrystalId::A).name, "C6H6.xyz");
  // Carbon and hydrogen make two types, sorted.
  EXPECT_EQ(x.numTypes, 2);
  for (std::size_t k = 1; k < x.basis.size(); ++k) EXPECT_LE(x.basis[k - 1].type, x.basis[k].type);

  // Two atoms at x = 0 and 3 Å: a = 7 Å, x = 2/7 and 5/7.
  const fs::path two = Write("two.xyz", "2\ncomment\nCu 0 0 0\nCu 3 0 0\n");
  ASSERT_EQ(OpenStructFile(s.state, TCrystalId::A, two), TOpenResult::kOpened);
  const Xtal& y = s.state.Slot(TCrystalId::A).xtal;
  EXPECT_FLOAT_EQ(y.a, 7.0f);
  EXPECT_NEAR(y.basis[0].x, 2.0f / 7, 1e-6f);
  EXPECT_NEAR(y.basis[1].x, 5.0f / 7, 1e-6f);
}

TEST_F(ReadingTest, AseExtendedXyz) {
  const fs::path file = fs::path(QRVS_TEST_DATA_DIR) / "simulation" / "ase_water_cu.xyz";
  ASSERT_EQ(OpenStructFile(s.state, TCrystalId::A, file), TOpenResult::kOpened);
  const Xtal& x = s.state.Slot(TCrystalId::A).xtal;
  ASSERT_EQ(x.numBasis(), 4);
  // H at ±0.757 Å and Cu at 3 Å: a = 3 + 0.757 + 4 Å.
  EXPECT_NEAR(x.a, 7.757f, 1e-4f);
  EXPECT_EQ(std::count_if(x.basis.begin(), x.basis.end(), [](const AtomRec& a) { return a.atomicNumber == 1; }), 2);
}

// Cartesian sites: centred in the cell in P1; moved by whole cells only under symmetry, so that
// they stay on the symmetry elements the operators act about.
TEST_F(ReadingTest, CartesianCifSitesAreCentredInP1Only) {
  auto cif = [](const std::string& group) {
    return "data_c\n_cell_length_a 10\n_cell_length_b 10\n_cell_length_c 10\n_cell_angle_alpha 90\n"
           "_cell_angle_beta 90\n_cell_angle_gamma 90\n_symmetry_space_group_name_H-M '" +
           group +
           "'\nloop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_Cartn_x\n_atom_site_Cartn_y\n"
           "_atom_site_Cartn_z\nCu1 Cu 1 2 3\nCu2 Cu 3 2 1\n";
  };
  ASSERT_EQ(OpenStructFile(s.state, TCrystalId::A, Write("p1.cif", cif("P 1"))), TOpenResult::kOpened);
  const Xtal& x = s.state.Slot(TCrystalId::A).xtal;
  // The middle of the sites, (2, 2, 2) Å, goes to the middle of the cell.
  EXPECT_NEAR(x.basis[0].x, 0.4f, 1e-5f);
  EXPECT_NEAR(x.basis[0].z, 0.6f, 1e-5f);
  ASSERT_EQ(OpenStructFile(s.state, TCrystalId::A, Write("pm3m.cif", cif("P m -3 m"))), TOpenResult::kOpened);
  EXPECT_EQ(x.spaceGroup, 221);
  EXPECT_NEAR(x.basis[0].x - std::floor(x.basis[0].x), 0.1f, 1e-5f);
  EXPECT_NEAR(x.basis[0].z - std::floor(x.basis[0].z), 0.3f, 1e-5f);
}

TEST_F(ReadingTest, StructureFileRows) {
  const std::string cell = "5.43 5.43 5.43 90 90 90\n2.0\n0 0 1\n";
  const std::string tail = "TEM 1.2 60 0.5\n200\n0 0\n100\nNO\n600\n1\n 0 0 0 0\n";
  auto file = [&](const std::string& group, const std::string& ops = "x,y,z\n", int numOps = 1) {
    return "title\n" + group + "\n" + cell + std::to_string(numOps) + " 1\n1 1\n1 Si 0.1 0.2 0.3 0.5 1\n" + tail + ops;
  };
  struct TRow {
    std::string group;
    int number;
    bool hexagonal, originChoice2;
  } rows[] = {{"1-h", 1, true, false}, {"225-2", 225, false, true}, {"0", 1, false, false}, {"-5", 1, false, false}};
  for (const TRow& row : rows) {
    ASSERT_EQ(OpenStructFile(s.state, TCrystalId::A, Write("g.at", file(row.group))), TOpenResult::kOpened) << row.group;
    const Xtal& x = s.state.Slot(TCrystalId::A).xtal;
    EXPECT_EQ(x.spaceGroup, row.number) << row.group;
    EXPECT_EQ(x.hexagonalAxes, row.hexagonal) << row.group;
    EXPECT_EQ(x.originChoice2, row.originChoice2) << row.group;
  }
  // A file without suffix after one with "-h": the flag is not left over.
  ASSERT_EQ(OpenStructFile(s.state, TCrystalId::A, Write("g.at", file("1-h"))), TOpenResult::kOpened);
  ASSERT_EQ(OpenStructFile(s.state, TCrystalId::A, Write("g.at", file("1"))), TOpenResult::kOpened);
  EXPECT_FALSE(s.state.Slot(TCrystalId::A).xtal.hexagonalAxes);
  // Blanks inside an operator are dropped; the name stops at the first dot.
  ASSERT_EQ(OpenStructFile(s.state, TCrystalId::A,
                           Write("quartz.v2.at", file("2", "x,y,z\n-x + 1/2, y, -z\n", 2))),
            TOpenResult::kOpened);
  EXPECT_EQ(s.state.Slot(TCrystalId::A).xtal.symopText[1], "-x+1/2,y,-z");
  EXPECT_EQ(s.state.Slot(TCrystalId::A).name, "quartz");
}

TEST_F(ReadingTest, CelAndEmsLayouts) {
  ASSERT_EQ(OpenStructFile(s.state, TCrystalId::A,
                           Write("si.cel", "t\n0 0.5431 0.5431 0.5431 90 90 90\nSi 0 0 0 1 0.005\n")),
            TOpenResult::kOpened);
  const Xtal& x = s.state.Slot(TCrystalId::A).xtal;
  EXPECT_NEAR(x.a, 5.431f, 1e-5f);
  EXPECT_NEAR(RadToDegree(x.beta), 90.0f, 1e-5f);
  EXPECT_NEAR(x.basis[0].thermal, 0.5f, 1e-6f);  // 0.005 nm² = 0.5 Å²
  ASSERT_EQ(OpenStructFile(s.state, TCrystalId::A,
                           Write("si.ems", "t\nSilicon 0.5431 0.5431 0.5431 90 90 90\nSi 0 0 0 0.5 0.01\n")),
            TOpenResult::kOpened);
  EXPECT_NEAR(x.a, 5.431f, 1e-5f);
  EXPECT_FLOAT_EQ(x.basis[0].occupancy, 0.5f);
  EXPECT_NEAR(x.basis[0].thermal, 1.0f, 1e-6f);
  EXPECT_EQ(s.state.Slot(TCrystalId::A).name, "si");
}

// Files that must not change the crystal: each gives its message, the crystal keeps its atoms,
// file, name and flags.
TEST_F(ReadingTest, HostileFilesLeaveTheCrystalAsItWas) {
  const char* const kCapacity =
      "announces 50 atoms; at most 49 can be read (the maximum number of atoms, 50, is set in Default File "
      "Parameters and taken at the next start)";
  const fs::path good = DataFile("files/quartz.at");
  ASSERT_EQ(OpenStructFile(s.state, TCrystalId::A, good), TOpenResult::kOpened);
  s.state.maxAtoms = 50;
  std::string ops193;
  for (int k = 0; k < 193; ++k) ops193 += "x,y,z\n";
  const std::string head = "t\n1\n5 5 5 90 90 90\n2\n0 0 1\n";
  const std::string tail = "TEM 1 1 1\n200\n0 0\n100\nNO\n600\n1\n 0 0 0 0\n";
  struct TRow {
    const char* name;
    std::string text;
    const char* message;
  } rows[] = {
      {"cut.at", head + "1 1\n2 1\n1 Si 0 0 0 0.5 1\n", "Error reading atom coordinates for atom #2"},
      {"cutops.at", head + "2 1\n1 1\n1 Si 0 0 0 0.5 1\n" + tail + "x,y,z\n", "Error reading symmetry operator #2"},
      {"ops.at", head + "193 1\n1 1\n1 Si 0 0 0 0.5 1\n" + tail + ops193, "192"},
      {"long.at", head + "1 1\n1 1\n1 Si 0 0 0 0.5 1\n" + tail + "x+1/2+1/2+1/2+1/2+1/2+1/2+1/2+1/2+1/2,y,z\n", "39"},
      {"element.at", head + "1 1\n1 1\n1 Qq 0 0 0 0.5 1\n" + tail + "x,y,z\n", "Qq"},
      {"group.at", "t\n231\n5 5 5 90 90 90\n", "Error interpreting the spacegroup number"},
      {"many.at",
       head + "1 1\n50 1\n" +
           [] {
             std::string t;
             for (int k = 0; k < 50; ++k) t += "1 Si 0." + std::to_string(k + 10) + " 0 0 0.5 1\n";
             return t;
           }() +
           tail + "x,y,z\n",
       kCapacity},
      {"many.xyz",
       "50\nc\n" +
           [] {
             std::string t;
             for (int k = 0; k < 50; ++k) t += "Cu " + std::to_string(k) + " 0 0\n";
             return t;
           }(),
       kCapacity},
      {"many.cel",
       "t\n0 0.5 0.5 0.5 90 90 90\n" +
           [] {
             std::string t;
             for (int k = 0; k < 50; ++k) t += "Cu 0." + std::to_string(k + 10) + " 0 0\n";
             return t;
           }(),
       "The file holds 50 atoms or more; at most 49 can be read"},
      // Only a true 0 is an empty site: a NaN, negative or huge occupancy and a negative B are
      // refused with their line, not dropped or carried on.
      {"nan.at", head + "1 1\n2 1\n1 Si 0.4697 0 0.6667 nan nan\n1 O 0.41 0.27 0.79 0.5 1\n" + tail + "x,y,z\n",
       "Atom line #1 '1 Si 0.4697 0 0.6667 nan nan': the occupancy nan is not between 0 and 1"},
      {"huge.at", head + "1 1\n1 1\n1 Si 0 0 0 0.5 1e30\n" + tail + "x,y,z\n", "the occupancy 1e+30"},
      {"negative.at", head + "1 1\n1 1\n1 Si 0 0 0 -0.5 1\n" + tail + "x,y,z\n", "Debye-Waller factor -0.5"},
      // Quartz with x+y,y,z or x+64y,y,z for x,y,z: whole numbers and determinant 1, no isometry.
      {"q_shear1.at", Text(StructureFixture("q_shear1.at")),
       "symmetry operator #1 'x+y,y,z' is no symmetry operation: its rotation does not keep the lengths and angles "
       "of the cell"},
      {"q_shear64.at", Text(StructureFixture("q_shear64.at")), "symmetry operator #1 'x+64y,y,z' is no symmetry"},
      {"nothing.cif", "data_x\n_cell_length_a 5\n", ""},
      {"flat.cel", "t\n0 0.5 0.5 0.5 90 90 180\nSi 0 0 0\n", ""},
  };
  const Xtal before = s.state.Slot(TCrystalId::A).xtal;
  for (const TRow& row : rows) {
    s.messages.clear();
    s.tooManyAtoms = 0;
    EXPECT_EQ(OpenStructFile(s.state, TCrystalId::A, Write(row.name, row.text)), TOpenResult::kFailed) << row.name;
    const TCrystalSlot& slot = s.state.Slot(TCrystalId::A);
    EXPECT_EQ(slot.xtal.file, good) << row.name;
    EXPECT_EQ(slot.name, "quartz") << row.name;
    EXPECT_EQ(slot.xtal.numAtoms(), before.numAtoms()) << row.name;
    EXPECT_EQ(slot.xtal.spaceGroup, 154) << row.name;
    EXPECT_EQ(slot.xtal.defined, 1) << row.name;
    // One message, naming the file and why.
    ASSERT_EQ(s.messages.size(), 1u) << row.name << ": " << ::testing::PrintToString(s.messages);
    EXPECT_EQ(s.messages.front().rfind("The file " + (mFolder / row.name).string() + " ", 0), 0u) << s.messages.front();
    EXPECT_NE(s.messages.front().find(row.message), std::string::npos) << s.messages.front();
    // A count beyond the capacity is named with the capacity, not by the full-table alert.
    if (std::string(row.name).rfind("many", 0) == 0) {
      EXPECT_EQ(s.tooManyAtoms, 0) << row.name;
    }
  }
}

// A structure file is refused by its size before it is read when it is larger than any file of
// as many atoms as the tables hold: here a valid file followed by 2 GB of zeros (sparse, so the
// test writes nothing) and a file of zeros only.
TEST_F(ReadingTest, FilesLargerThanAnyStructureAreRefusedBeforeTheyAreRead) {
  const fs::path good = DataFile("files/quartz.at");
  ASSERT_EQ(OpenStructFile(s.state, TCrystalId::A, good), TOpenResult::kOpened);
  for (const char* name : {"padded.at", "zeros.xyz", "zeros.cif"}) {
    SCOPED_TRACE(name);
    const fs::path file = mFolder / name;
    if (std::string(name) == "padded.at")
      fs::copy_file(good, file);
    else
      std::ofstream(file).flush();
    fs::resize_file(file, std::uintmax_t{2} << 30);
    s.messages.clear();
    EXPECT_EQ(OpenStructFile(s.state, TCrystalId::A, file), TOpenResult::kFailed);
    EXPECT_EQ(s.messages, (std::vector<std::string>{"The file " + std::string(name) +
                                                    " is too large to be a structure file (2147483648 bytes)"}));
    EXPECT_EQ(s.state.Slot(TCrystalId::A).xtal.file, good);
  }
  // Just within the limit of the default capacity the file is read (and refused for its text).
  const fs::path within = mFolder / "within.at";
  std::ofstream(within).flush();
  fs::resize_file(within, MaxStructureFileBytes(s.state.maxAtoms));
  s.messages.clear();
  EXPECT_EQ(OpenStructFile(s.state, TCrystalId::A, within), TOpenResult::kFailed);
  ASSERT_FALSE(s.messages.empty());
  EXPECT_EQ(s.messages[0].find("too large"), std::string::npos) << s.messages[0];
}

TEST_F(ReadingTest, UnsavedChangesAreAskedAboutFirst) {
  const fs::path good = DataFile("files/quartz.at");
  ASSERT_EQ(OpenStructFile(s.state, TCrystalId::A, good), TOpenResult::kOpened);
  s.state.Slot(TCrystalId::A).needsToBeSaved = true;
  std::vector<std::string> asked;
  TSaveAnswer answer = TSaveAnswer::kCancel;
  s.state.hooks.askSave = [&](std::string_view name) {
    asked.emplace_back(name);
    return answer;
  };
  EXPECT_EQ(OpenStructFile(s.state, TCrystalId::A, DataFile("files/Si.at")), TOpenResult::kCancelled);
  EXPECT_EQ(s.state.Slot(TCrystalId::A).xtal.spaceGroup, 154);
  EXPECT_EQ(asked, std::vector<std::string>{"quartz"});

  // Save writes the crystal to its own file first.
  const fs::path copy = mFolder / "mine.at";
  fs::copy_file(good, copy);
  s.state.Slot(TCrystalId::A).needsToBeSaved = false;
  ASSERT_EQ(OpenStructFile(s.state, TCrystalId::A, copy), TOpenResult::kOpened);
  s.state.Slot(TCrystalId::A).xtal.basis[0].occupancy = 0.25f;
  s.state.Slot(TCrystalId::A).needsToBeSaved = true;
  answer = TSaveAnswer::kSave;
  ASSERT_EQ(OpenStructFile(s.state, TCrystalId::A, DataFile("files/Si.at")), TOpenResult::kOpened);
  ASSERT_EQ(OpenStructFile(s.state, TCrystalId::B, copy), TOpenResult::kOpened);
  EXPECT_FLOAT_EQ(s.state.Slot(TCrystalId::B).xtal.basis[0].occupancy, 0.25f);
}

}  // namespace
}  // namespace qrvs::builder::test
