// Saved interface documents: companions written by tools/make_interface_document_fixtures.py in
// the Mac's layout open field by field, saving them again gives the same bytes, and damaged
// companions are refused with the state and the files left as they were.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <cstring>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

#include "builder/InterfaceDocument.h"
#include "builder/StructureReading.h"
#include "builder/StructureWriting.h"
#include "document/StructureFile.h"
#include "numeric/Rounding.h"
#include "platform/AppleDouble.h"
#include "specimen/TQuorvalisDataRec.h"
#include "tests/builder/BuilderTestSupport.h"

namespace qrvs::builder::test {
namespace {

namespace fs = std::filesystem;
using platform::FourChar;

std::vector<std::uint8_t> Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class DocumentTest : public ::testing::Test {
protected:
  void SetUp() override {
    mFolder = fs::temp_directory_path() / ("builder-document-" + std::to_string(::getpid()));
    fs::create_directories(mFolder);
    s.state.hooks.status = [this](std::string_view text) { status.emplace_back(text); };
  }
  void TearDown() override { fs::remove_all(mFolder); }

  // The fixture's resources, changed by `change`, as a companion beside a copy of its data fork.
  fs::path Damaged(const std::string& name, const std::function<void(platform::ResourceMap&)>& change) {
    const auto companion = platform::AppleDouble::Decode(Bytes(DataFile("documents/._interface.at")));
    auto resources = platform::ResourceMap::Decode(companion->resourceFork);
    change(*resources);
    platform::AppleDouble out = *companion;
    out.resourceFork = *resources->Encode();
    const fs::path file = mFolder / name;
    fs::copy_file(DataFile("documents/interface.at"), file);
    const auto bytes = out.Encode();
    std::ofstream(platform::AppleDoubleCompanion(file), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return file;
  }

  // The user cell the data file of a saved document describes: one copper atom.
  void GiveUserCell() {
    s.state.view.ucellDefined = true;
    s.state.uCell.aLength = s.state.uCell.bLength = 10, s.state.uCell.cLength = 5;
    s.state.uCell.atoms = {Atom(29, 0.5f, 0.5f, 0.5f)};
    s.state.uCell.numTypes = 1;
  }

  TCapturedState s;
  fs::path mFolder;
  std::vector<std::string> status;
};

TEST_F(DocumentTest, AnInterfaceDocumentOpensFieldByField) {
  ASSERT_TRUE(OpenPrismovalInterface(s.state, DataFile("documents/interface.at"))) << ::testing::PrintToString(s.messages);
  const TCrystalSlot& a = s.state.Slot(TCrystalId::A);
  const TCrystalSlot& b = s.state.Slot(TCrystalId::B);
  EXPECT_EQ(a.name, "monoclinic A");
  EXPECT_EQ(a.xtal.spaceGroup, 14);
  EXPECT_EQ(a.xtal.numBasis(), 3);
  EXPECT_EQ(a.xtal.symopText[1], "-x,y+1/2,-z+1/2");
  EXPECT_NEAR(a.xtal.beta, DegreeToRad(100.0f), 1e-6f);
  EXPECT_FLOAT_EQ(a.xtal.basis[2].occupancy, 0.5f);
  EXPECT_FLOAT_EQ(a.xtal.basis[1].thermal, 0.75f);
  EXPECT_EQ(a.xtal.basis[1].atomicNumber, 8);
  EXPECT_TRUE(a.xtal.file.empty());
  EXPECT_EQ(a.xtal.defined, 1);
  EXPECT_EQ(b.name, "copper B");
  EXPECT_EQ(b.xtal.numAtoms(), 4);
  const TOrientation& o = s.state.orientation;
  EXPECT_EQ(o.orRelation, TRelationKind::kPlanesAndDirections);
  EXPECT_EQ(o.PA1.x, 1);
  EXPECT_EQ(o.PA1.y, -1);
  EXPECT_EQ(o.PA1.z, 0);
  EXPECT_FLOAT_EQ(o.rotAngle, 15.0f);
  EXPECT_EQ(o.wIF, TCrystalId::A);
  EXPECT_FALSE(o.interfaceZoneIsReciprocal);
  const TInterfaceSettings& st = s.state.interfaceSettings;
  EXPECT_FLOAT_EQ(st.lowerBoundTop, 1.5f);
  EXPECT_FLOAT_EQ(st.translationB.z, 0.75f);
  EXPECT_FLOAT_EQ(a.xtal.shift.y, 0.5f);
  EXPECT_FLOAT_EQ(st.rotationB, -20.0f);
  EXPECT_FLOAT_EQ(st.width, 40.0f);
  EXPECT_FLOAT_EQ(st.repeatLength, 0.0f);
  // The repeat lengths along [001]: c of A (7 Å) and of B (3.615 Å); the slab the longer.
  EXPECT_NEAR(s.state.view.interfaceCA, 7.0f, 1e-4f);
  EXPECT_NEAR(s.state.view.interfaceCB, 3.615f, 1e-4f);
  EXPECT_NEAR(s.state.view.fieldOfViewZ, 7.0f, 1e-4f);
  ASSERT_EQ(s.state.screenAtoms.size(), 2500u);
  EXPECT_EQ(s.state.screenAtoms[1999].atomicNumber, 8);
  EXPECT_FLOAT_EQ(s.state.screenAtoms[2499].rx, 24.99f);
  EXPECT_EQ(s.state.view.currentView, TViewKind::kInterface);
  EXPECT_EQ(s.state.view.xtalView, TXtalViewKind::kSection);
  EXPECT_EQ(s.state.globalBondList.GetNumberOfBonds(),
            a.xtal.bondList.GetNumberOfBonds() + b.xtal.bondList.GetNumberOfBonds());
}

TEST_F(DocumentTest, SavingWhatWasOpenedGivesTheSameBytes) {
  for (const std::string name : {"interface.at", "crystal.at"}) {
    ASSERT_TRUE(OpenPrismovalInterface(s.state, DataFile("documents/" + name)));
    s.state.view.ucellDefined = true;
    s.state.uCell.aLength = s.state.uCell.bLength = 10, s.state.uCell.cLength = 5;
    s.state.uCell.atoms = {Atom(29, 0.5f, 0.5f, 0.5f)};
    s.state.uCell.numTypes = 1;
    s.state.hooks.chooseSaveFile = [&](std::string_view, std::string_view) -> std::optional<fs::path> {
      return mFolder / ("saved-" + name);
    };
    ASSERT_EQ(WriteFile(s.state), TWriteResult::kSaved) << ::testing::PrintToString(s.messages);
    EXPECT_EQ(Bytes(mFolder / ("._saved-" + name)), Bytes(DataFile("documents/._" + name))) << name;
    // The data fork is a structure file of the user cell that QuorvalisX reads.
    TQuorvalisDataRec record;
    std::ifstream in(mFolder / ("saved-" + name));
    std::stringstream text;
    text << in.rdbuf();
    ASSERT_TRUE(ReadStructureFileText(text.str(), record));
    EXPECT_EQ(record.mStructure.numBasisAtoms, 1);
  }
  // The single-crystal document: crystal A, the view along [1 1 0], no interface.
  const TCapturedState& c = s;
  EXPECT_EQ(c.state.view.currentView, TViewKind::kCrystal);
  EXPECT_EQ(c.state.view.viewZoneAxis[0], 1);
  EXPECT_EQ(c.state.view.viewZoneAxis[1], 1);
  EXPECT_FLOAT_EQ(c.state.view.fieldOfViewX, 60.0f);
  EXPECT_EQ(c.state.Slot(TCrystalId::A).name, "copper B");
  // [1 1 0] of a 3.615 Å cube.
  EXPECT_NEAR(c.state.view.interfaceCA, 3.615f * std::sqrt(2.0f), 1e-4f);
}

// A save that fails changes no file: with a folder in the companion's place the data file keeps
// its old bytes too, no temporary is left, and the message gives the reason.
TEST_F(DocumentTest, AFailedSaveLeavesEveryFileAsItWas) {
  ASSERT_TRUE(OpenPrismovalInterface(s.state, DataFile("documents/interface.at")));
  GiveUserCell();
  const fs::path file = mFolder / "doc.at";
  std::ofstream(file) << "the old data fork\n";
  fs::create_directory(platform::AppleDoubleCompanion(file));
  s.state.hooks.chooseSaveFile = [&](std::string_view, std::string_view) -> std::optional<fs::path> { return file; };
  s.messages.clear();
  EXPECT_EQ(WriteFile(s.state), TWriteResult::kFailed);
  EXPECT_EQ(s.messages, std::vector<std::string>{"The document " + file.string() +
                                                 " could not be written: a folder is in the way"});
  std::ifstream in(file);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "the old data fork");
  EXPECT_TRUE(fs::is_directory(platform::AppleDoubleCompanion(file)));
  EXPECT_EQ(std::distance(fs::directory_iterator(mFolder), fs::directory_iterator()), 2);
}

// A save through a symbolic link writes the file the link leads to and keeps the link; a saved
// file keeps its permissions; a link that leads nowhere or round in a loop is refused with the
// reason and nothing is written. For one-file saves (a crystal) and two-file saves (an interface
// document with its companion) alike.
TEST_F(DocumentTest, SavesKeepLinksAndPermissions) {
  ASSERT_TRUE(OpenPrismovalInterface(s.state, DataFile("documents/interface.at")));
  GiveUserCell();
  fs::path chosen;
  s.state.hooks.chooseSaveFile = [&](std::string_view, std::string_view) -> std::optional<fs::path> { return chosen; };
  struct TSaveKind {
    const char* name;
    std::function<TWriteResult()> save;
    bool companion;
  };
  const TSaveKind saves[] = {
      {"crystal", [&] { return WriteXtalToFile(s.state, TCrystalId::A, false); }, false},
      {"interface document", [&] { return WriteFile(s.state); }, true},
  };
  struct TTarget {
    const char* name;
    const char* linkTo;  // what "doc.at" is a link to, or null for a plain file
    bool exists;         // the file at the end exists, as "old" with `mode`
    fs::perms mode;
    const char* refused;  // the reason a save is refused, or null
  };
  using P = fs::perms;
  const TTarget targets[] = {
      {"plain 0600", nullptr, true, P::owner_read | P::owner_write, nullptr},
      {"plain 0640", nullptr, true, P::owner_read | P::owner_write | P::group_read, nullptr},
      {"link into another folder", "shared/quartz.at", true, P::owner_read | P::owner_write, nullptr},
      {"dangling link", "shared/missing.at", false, P::none, "the link leads to a file that does not exist"},
      {"loop", "loop.at", false, P::none, "the symbolic links form a loop"},
  };
  for (const TSaveKind& save : saves) {
    // What the save writes to a new plain file, for comparison.
    chosen = mFolder / "reference" / "doc.at";
    fs::create_directories(chosen.parent_path());
    ASSERT_EQ(save.save(), TWriteResult::kSaved) << ::testing::PrintToString(s.messages);
    const auto reference = Bytes(chosen);
    const auto referenceCompanion = Bytes(platform::AppleDoubleCompanion(chosen));
    for (const TTarget& target : targets) {
      SCOPED_TRACE(std::string(save.name) + ", " + target.name);
      const fs::path folder = mFolder / "case";
      fs::remove_all(folder);
      fs::create_directories(folder / "shared");
      chosen = folder / "doc.at";
      const fs::path end = target.linkTo ? folder / target.linkTo : chosen;
      if (target.linkTo) fs::create_symlink(target.linkTo, chosen);
      if (std::string(target.name) == "loop") fs::create_symlink("doc.at", folder / "loop.at");
      if (target.exists) {
        std::ofstream(end) << "old";
        fs::permissions(end, target.mode);
      }
      s.messages.clear();
      const TWriteResult result = save.save();
      if (target.linkTo) {
        EXPECT_TRUE(fs::is_symlink(chosen));
      }
      if (target.refused) {
        EXPECT_EQ(result, TWriteResult::kFailed);
        ASSERT_EQ(s.messages.size(), 1u) << ::testing::PrintToString(s.messages);
        EXPECT_NE(s.messages[0].find(target.refused), std::string::npos) << s.messages[0];
        EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(end)));
        EXPECT_EQ(std::distance(fs::directory_iterator(folder / "shared"), fs::directory_iterator()), 0);
        continue;
      }
      ASSERT_EQ(result, TWriteResult::kSaved) << ::testing::PrintToString(s.messages);
      EXPECT_EQ(Bytes(end), reference);
      EXPECT_EQ(fs::status(end).permissions(), target.mode);
      if (save.companion) {
        // The companion goes beside the file it describes.
        const fs::path companion = end.parent_path() / ("._" + end.filename().string());
        EXPECT_EQ(platform::AppleDoubleCompanion(chosen), companion);
        EXPECT_EQ(Bytes(companion), referenceCompanion);
        TCapturedState other;
        EXPECT_TRUE(OpenPrismovalInterface(other.state, chosen)) << ::testing::PrintToString(other.messages);
      }
    }
  }
}

TEST_F(DocumentTest, OnlyCrossSectionsAreSavedAndOperatorsFitTheirSlots) {
  ASSERT_TRUE(OpenPrismovalInterface(s.state, DataFile("documents/interface.at")));
  s.state.view.currentView = TViewKind::kMatrixPrecipitate;
  EXPECT_FALSE(CaptureInterfaceDocument(s.state));
  ASSERT_EQ(s.messages.size(), 1u);
  s.state.view.currentView = TViewKind::kInterface;
  s.state.view.coincidence = true;
  EXPECT_FALSE(CaptureInterfaceDocument(s.state));
  s.state.view.coincidence = false;
  Xtal& a = s.state.Slot(TCrystalId::A).xtal;
  a.symopText[1] = "-x+1/4+1/4,y+1/4+1/4,-z+1/2";  // 27 characters, the same as -x,y+1/2,-z+1/2
  auto document = CaptureInterfaceDocument(s.state);
  ASSERT_TRUE(document);
  EXPECT_EQ(document->crystals[0].symopText[1], "-x+1/2,y+1/2,-z+1/2");
  a.symopText[1] = "-x+y+0.1234,-x+0.5678,-z";
  s.messages.clear();
  EXPECT_FALSE(CaptureInterfaceDocument(s.state));
  ASSERT_EQ(s.messages.size(), 1u);
  EXPECT_NE(s.messages[0].find("23 characters"), std::string::npos);
  // A name is cut at 31 bytes, not inside a character.
  s.state.Slot(TCrystalId::A).name = std::string(30, 'a') + "\xC3\x85ngstr\xC3\xB6m";
  a.symopText[1] = "-x,y+1/2,-z+1/2";
  document = CaptureInterfaceDocument(s.state);
  ASSERT_TRUE(document);
  EXPECT_EQ(document->crystals[0].name, std::string(30, 'a'));
}

TEST_F(DocumentTest, DamagedDocumentsChangeNothing) {
  ASSERT_EQ(OpenStructFile(s.state, TCrystalId::A, DataFile("files/quartz.at")), TOpenResult::kOpened);
  auto patch = [](platform::ResourceMap& m, const char* type, int id, std::size_t at, std::vector<std::uint8_t> bytes) {
    platform::TResourceEntry e = *m.Find(FourChar(type), static_cast<std::int16_t>(id));
    std::copy(bytes.begin(), bytes.end(), e.data.begin() + static_cast<std::ptrdiff_t>(at));
    m.Add(e);
  };
  struct TRow {
    const char* name;
    std::function<void(platform::ResourceMap&)> change;
    const char* why;
  } rows[] = {
      {"count.at", [&](auto& m) { patch(m, "xTal", 128, 64, {0, 0, 0, 4}); }, "length does not match"},
      {"symbol.at", [&](auto& m) { patch(m, "xTal", 128, 76, {'Q', 'q', 0, 0}); }, "names no element"},
      {"nan.at", [&](auto& m) { patch(m, "xTal", 129, 32, {0x7F, 0xC0, 0, 0}); }, "not finite"},
      {"group.at", [&](auto& m) { patch(m, "xTal", 128, 56, {0, 0, 0, 231}); }, "space group 231"},
      {"atoms.at", [&](auto& m) { patch(m, "vAts", 129, 0, {0, 0, 3, 0xE9}); }, "does not match its count"},
      {"ops.at", [&](auto& m) { patch(m, "xTal", 128, 60, {0, 0, 0, 0}); }, "0 operators"},
      {"none.at", [&](auto& m) {
         platform::ResourceMap other;
         for (const auto& e : m.Entries())
           if (e.type != FourChar("xTal")) other.Add(e);
         m = other;
       }, "no crystal"},
  };
  for (const TRow& row : rows) {
    s.messages.clear();
    const fs::path file = Damaged(row.name, row.change);
    const auto before = Bytes(file);
    EXPECT_FALSE(OpenPrismovalInterface(s.state, file)) << row.name;
    EXPECT_EQ(s.state.Slot(TCrystalId::A).name, "quartz") << row.name;
    EXPECT_EQ(s.state.Slot(TCrystalId::A).xtal.spaceGroup, 154) << row.name;
    EXPECT_TRUE(s.state.screenAtoms.empty()) << row.name;
    EXPECT_EQ(s.state.view.currentView, TViewKind::kNothing) << row.name;
    ASSERT_EQ(s.messages.size(), 1u) << row.name;
    EXPECT_NE(s.messages[0].find(row.why), std::string::npos) << row.name << ": " << s.messages[0];
    EXPECT_EQ(Bytes(file), before);
    EXPECT_TRUE(fs::exists(platform::AppleDoubleCompanion(file)));
  }
  // Capacities: a crystal of 3 basis atoms does not fit a program of 3 atoms.
  s.state.maxAtoms = 3;
  s.messages.clear();
  EXPECT_FALSE(OpenPrismovalInterface(s.state, DataFile("documents/interface.at")));
  EXPECT_EQ(s.state.Slot(TCrystalId::A).name, "quartz");
  s.state.maxAtoms = 1000;  // 2500 view atoms need 1250
  EXPECT_FALSE(OpenPrismovalInterface(s.state, DataFile("documents/interface.at")));

  // Without a companion the file opens as a single crystal, said in the status line.
  const fs::path plain = mFolder / "plain.at";
  fs::copy_file(DataFile("files/Si.at"), plain);
  EXPECT_TRUE(OpenPrismovalInterface(s.state, plain));
  EXPECT_EQ(s.state.Slot(TCrystalId::A).name, "plain");
  ASSERT_EQ(status.size(), 1u);
  EXPECT_NE(status[0].find("single crystal"), std::string::npos);
}

TEST_F(DocumentTest, TheReaderTakesBothSpellingsAndStopsAtAMissingViewChunk) {
  const fs::path file = Damaged("spelled.at", [](platform::ResourceMap& m) {
    platform::ResourceMap other;
    for (platform::TResourceEntry e : m.Entries()) {
      if (e.type == FourChar("XtOr")) e.type = FourChar("xTOr");
      if (e.type == FourChar("XtSt")) e.type = FourChar("xTSt");
      if (e.type == FourChar("vAts") && e.id == 129) continue;
      other.Add(e);
    }
    m = other;
  });
  ASSERT_TRUE(OpenPrismovalInterface(s.state, file)) << ::testing::PrintToString(s.messages);
  EXPECT_FLOAT_EQ(s.state.orientation.rotAngle, 15.0f);
  EXPECT_FLOAT_EQ(s.state.interfaceSettings.width, 40.0f);
  EXPECT_EQ(s.state.screenAtoms.size(), 1000u);  // 'vAts' 130 follows no 129
}

TEST(ResourceMapAndAppleDouble, RoundTripAndDamage) {
  platform::ResourceMap m;
  m.Add({FourChar("vAts"), 130, "View Atoms", 0, {1, 2, 3}});
  m.Add({FourChar("xTal"), 128, "", 0x20, {}});
  m.Add({FourChar("vAts"), 128, "View Atoms", 0, {9}});
  const auto bytes = *m.Encode();
  const auto back = platform::ResourceMap::Decode(bytes);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->Entries().size(), 3u);
  EXPECT_EQ(back->Find(FourChar("vAts"), 130)->data, (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(back->Find(FourChar("xTal"), 128)->attributes, 0x20);
  EXPECT_EQ(back->Find(FourChar("vAts"), 128)->name, "View Atoms");
  EXPECT_EQ(back->Find(FourChar("vAts"), 129), nullptr);
  // Every cut of the fork is refused, never read past.
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    std::string why;
    EXPECT_FALSE(platform::ResourceMap::Decode(std::span(bytes.data(), n), &why)) << n;
  }
  platform::AppleDouble d;
  d.hasFinderInfo = d.hasResourceFork = true;
  d.fileType = FourChar("TEXT"), d.creator = FourChar("Prsm");
  d.resourceFork = bytes;
  const auto encoded = d.Encode();
  const auto decoded = platform::AppleDouble::Decode(encoded);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->creator, FourChar("Prsm"));
  EXPECT_EQ(decoded->resourceFork, bytes);
  for (std::size_t n = 26; n < 82; ++n) EXPECT_FALSE(platform::AppleDouble::Decode(std::span(encoded.data(), n))) << n;
}

// The layout keeps a resource's data offset in 24 bits and the map's list and name offsets in 16:
// a fork just inside each limit reads back the same, one just past it is refused when encoded,
// never written with offsets that wrap.
TEST(ResourceMapAndAppleDouble, EachFieldLimitRoundTripsJustUnderAndIsRefusedJustOver) {
  struct TCase {
    const char* limit;
    std::function<platform::ResourceMap(bool over)> make;
  };
  const TCase cases[] = {
      {"24-bit data offset",
       [](bool over) {
         platform::ResourceMap m;
         // The second resource starts at 4 + size: at 0xFFFFFF just under, one past it over.
         m.Add({FourChar("data"), 1, "", 0, std::vector<std::uint8_t>(0xFFFFFB + (over ? 1 : 0), 7)});
         m.Add({FourChar("data"), 2, "", 0, {1, 2}});
         return m;
       }},
      {"16-bit name-list offset (references)",
       [](bool over) {
         platform::ResourceMap m;
         // 28 + 2 + 8 + 12·n bytes before the names: 5458 references end at 65534.
         for (int k = 0; k < 5458 + (over ? 1 : 0); ++k)
           m.Add({FourChar("refs"), static_cast<std::int16_t>(k), "", 0, {}});
         return m;
       }},
      {"16-bit name offset",
       [](bool over) {
         platform::ResourceMap m;
         // Names of 255 bytes take 256 each: the 256th starts at 65280, the 257th at 65536.
         for (int k = 0; k < 256 + (over ? 1 : 0); ++k)
           m.Add({FourChar("name"), static_cast<std::int16_t>(k), std::string(255, char('a' + k % 26)), 0, {}});
         return m;
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.limit);
    const platform::ResourceMap under = c.make(false);
    std::string why;
    const auto bytes = under.Encode(&why);
    ASSERT_TRUE(bytes) << why;
    const auto back = platform::ResourceMap::Decode(*bytes, &why);
    ASSERT_TRUE(back) << why;
    ASSERT_EQ(back->Entries().size(), under.Entries().size());
    for (const auto& e : under.Entries()) {
      const auto* f = back->Find(e.type, e.id);
      ASSERT_NE(f, nullptr);
      EXPECT_EQ(f->data, e.data);
      EXPECT_EQ(f->name, e.name);
    }
    why.clear();
    EXPECT_FALSE(c.make(true).Encode(&why));
    EXPECT_FALSE(why.empty());
  }
}

// A companion whose 64 types all share one list of 5000 references lists 320,000 resources in
// 60 KB: refused at once by its count, with the state left as it was.
TEST_F(DocumentTest, ACompanionListingMoreResourcesThanADocumentHoldsIsRefusedAtOnce) {
  const fs::path file = mFolder / "quad_64x5000.at";
  fs::copy_file(DataFile("documents/quad_64x5000.at"), file);
  fs::copy_file(DataFile("documents/._quad_64x5000.at"), platform::AppleDoubleCompanion(file));
  ASSERT_FALSE(OpenPrismovalInterface(s.state, file));
  ASSERT_EQ(s.messages.size(), 1u);
  EXPECT_NE(s.messages[0].find("lists 320000 resources, more than the 37 it may hold"), std::string::npos)
      << s.messages[0];
  EXPECT_FALSE(s.state.Slot(TCrystalId::A).xtal.defined);
  // Without the document's cap the map itself cannot hold them.
  const auto companion = platform::AppleDouble::Decode(Bytes(platform::AppleDoubleCompanion(file)));
  ASSERT_TRUE(companion);
  std::string why;
  EXPECT_FALSE(platform::ResourceMap::Decode(companion->resourceFork, &why));
  EXPECT_EQ(why, "the resource fork lists 320000 resources, more than its map holds");
}

// Save Interface of more view atoms than the fork's offsets reach says so before writing, and
// the old files stay; the most it takes saves and opens again whole.
TEST_F(DocumentTest, TooManyViewAtomsAreRefusedBeforeAnythingIsWritten) {
  ASSERT_TRUE(OpenPrismovalInterface(s.state, DataFile("documents/crystal.at")));
  auto document = CaptureInterfaceDocument(s.state);
  ASSERT_TRUE(document);
  const std::size_t most = MaxViewAtomsInDocument(*document);
  // 16 MiB of view-atom data at 32 bytes each, give or take one resource of 1000.
  EXPECT_GE(most, 524288u);
  EXPECT_LE(most, 524288u + 1000u);
  GiveUserCell();
  const fs::path file = mFolder / "big.at";
  std::ofstream(file) << "old data\n";
  std::ofstream(platform::AppleDoubleCompanion(file)) << "old companion";
  TDocumentViewAtom atom{1, 29, 0, 0, 0, 0.5f, 1};
  document->viewAtoms.assign(most + 1, atom);
  s.messages.clear();
  EXPECT_FALSE(WriteInterfaceDocumentFiles(s.state, *document, file));
  EXPECT_EQ(s.messages,
            std::vector<std::string>{"The interface has too many atoms to be saved as a document (at most " +
                                     std::to_string(most) + " view atoms, not " + std::to_string(most + 1) + ")"});
  EXPECT_EQ(Bytes(platform::AppleDoubleCompanion(file)).size(), 13u);
  document->viewAtoms.resize(most);
  for (std::size_t k = 0; k < most; ++k) document->viewAtoms[k].x = static_cast<float>(k);
  ASSERT_TRUE(WriteInterfaceDocumentFiles(s.state, *document, file)) << ::testing::PrintToString(s.messages);
  s.state.maxAtoms = static_cast<std::int32_t>(most);
  ASSERT_TRUE(OpenPrismovalInterface(s.state, file)) << ::testing::PrintToString(s.messages);
  ASSERT_EQ(s.state.screenAtoms.size(), most);
  EXPECT_EQ(s.state.screenAtoms.back().rx, static_cast<float>(most - 1));
}

}  // namespace
}  // namespace qrvs::builder::test
