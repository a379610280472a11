/*
 * Reads a dictionary first and data against it second, then compares stored values, status marks
 * and diagnostics with expected text. Blocks keep the order they were read in, so a test reaches
 * the dictionary at index 0 and the data at index 1, or at index 2 when both bundled dictionaries
 * are loaded. The later tests edit parent values and watch how the change reaches the child
 * category. Many expectations depend on that block order and on exact message text, so a change to
 * either side shows up here.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "cif/CifCodes.h"
#include "cif/CifFile.h"
#include "platform/Resources.h"
#include "tests/cif/CifTestSupport.h"

namespace {

// DiagnosticsOf strips this same prefix from messages, so the paths passed to ReadFile have to be
// built from it.
const std::filesystem::path kCifData = std::filesystem::path(QRVS_TEST_DATA_DIR) / "cif";

// The cell, operators and sites of the last block, in the form gemmi's reading of the same
// file is written by tools/gen_cif_fixtures.py.
std::string SmallListingOf(CifFile& file) {
  // The dictionaries fill the earlier blocks, so the last one is the structure just read.
  CifDataBlock& block = file.dataBlocks.Last();
  // A missing column or a column too short for the row gives a visible placeholder. The listing
  // then differs from the fixture instead of the test reading out of bounds.
  auto text = [&](const char* category, const char* item, int row) -> std::string {
    auto* values = block.GetColumnItemValues(CifString(category, 1), CifString(item, 1));
    if (!values || row >= static_cast<int>(values->Length())) return "<none>";
    return std::string((*values)[static_cast<unsigned>(row)].Text().View());
  };
  // Returns -1 when there is no value at that row and -2 when the value is stored with another
  // type than 3 (real). A number left as text therefore prints as -2.000000 and fails the
  // comparison, even if its text is right.
  auto real = [&](const char* category, const char* item, int row) {
    auto* values = block.GetColumnItemValues(CifString(category, 1), CifString(item, 1));
    if (!values || row >= static_cast<int>(values->Length())) return -1.0;
    const CifItemValue& v = (*values)[static_cast<unsigned>(row)];
    return v.DataType() == 3 ? v.RealValue() : -2.0;
  };
  char line[256];
  std::snprintf(line, sizeof line, "cell %.6f %.6f %.6f %.6f %.6f %.6f\n",
                real("cell", "length_a", 0), real("cell", "length_b", 0),
                real("cell", "length_c", 0), real("cell", "angle_alpha", 0),
                real("cell", "angle_beta", 0), real("cell", "angle_gamma", 0));
  std::string out = line;
  auto* ops = block.GetColumnItemValues(CifString("symmetry_equiv", 1), CifString("pos_as_xyz", 1));
  // The null test is in the loop condition, so a block without operators simply lists none.
  for (unsigned r = 0; ops && r < ops->Length(); ++r)
    out += "operator " + std::string((*ops)[r].Text().View()) + "\n";
  auto* labels = block.GetColumnItemValues(CifString("atom_site", 1), CifString("id", 1));
  // The id column sets the number of sites. The other columns are looked up by the same row, so a
  // shorter one yields placeholders.
  for (int r = 0; labels && r < static_cast<int>(labels->Length()); ++r) {
    // The strings returned by text() are temporaries that live until the end of this statement,
    // which keeps their c_str() pointers valid during the call.
    std::snprintf(line, sizeof line, "site %s %s %.6f %.6f %.6f %.6f\n",
                  text("atom_site", "id", r).c_str(), text("atom_site", "type_symbol", r).c_str(),
                  real("atom_site", "fract_x", r), real("atom_site", "fract_y", r),
                  real("atom_site", "fract_z", r), real("atom_site", "occupancy", r));
    out += line;
  }
  return out;
}

// Binary mode keeps the bytes as they are. A file that can't be opened gives an empty string,
// which can't equal a listing because SmallListingOf starts with a cell line.
std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The two bundled dictionaries, read once for the tests that need them.
const CifFile& BundledDictionaries() {
  // The lambda runs on the first call only. A failed expectation inside it is reported in
  // whichever test made that call, while later callers get the same object without a new message.
  static const CifFile dictionaries = [] {
    CifFile file;
    std::filesystem::path resources = platform::ResourceDirectory();
    // This has to come first: it is read with no dictionary of its own, and the next read takes
    // the name of its block to be checked against.
    EXPECT_EQ(file.ReadFile((resources / "ddl_core").c_str(), nullptr, 1), 1);
    EXPECT_EQ(file.ReadFile((resources / "cif_mm.dic").c_str(),
                            file.dataBlocks[0].datablockName.Text(), 1),
              1);
    return file;
  }();
  return dictionaries;
}

void ExpectOnlyEntryKeyErrors(const CifDataBlock& block) {
  // Core-CIF files name no entry, which the mmCIF keys of cell and symmetry ask for; nothing
  // else is wrong with them.
  for (const CifString& e : block.errors)
    EXPECT_NE(e.View().find(".entry_id' is missing"), std::string_view::npos)
        << e.View();
  // Warnings have no accepted form, so a single one fails the test.
  for (const CifString& w : block.warnings) ADD_FAILURE() << w.View();
}

// Follows one structure through the whole chain: read with both dictionaries, stored under
// dictionary names, then written back under core names.
TEST(CifDictionaryRead, ThreeStepReadOfACoreNamedFile) {
  CifFile file;
  ASSERT_TRUE(ReadWithBundledDictionaries(kCifData / "alpha-quartz-core.cif", file));
  ASSERT_EQ(file.CountDataBlocks(), 3);
  // The indices form a chain: the structure in block 2 is described by block 1, which is itself
  // described by block 0.
  EXPECT_EQ(file.dataBlocks[2].dictionaryIndex, 1);
  EXPECT_EQ(file.dataBlocks[1].dictionaryIndex, 0);
  EXPECT_EQ(SmallListingOf(file), FileText(kCifData / "alpha-quartz-core.small"));
  ExpectOnlyEntryKeyErrors(file.dataBlocks[2]);
  // Core names are stored under the dictionary's names, with the name as read kept.
  CifDataBlock& block = file.dataBlocks[2];
  // The lookup uses the dotted dictionary name although the file has the underscore form, so
  // finding it shows that the item was renamed on reading. The result may be empty and has to be
  // tested before it is used.
  auto at = block.GetTableIndex("_cell.length_a");
  ASSERT_TRUE(at);
  CifDataItem& item =
      block.categories[static_cast<unsigned>(at->categoryIndex)]._items[static_cast<unsigned>(
          at->itemIndex)];
  ASSERT_TRUE(item._alias);
  EXPECT_EQ(item._alias->alias_name.View(), "_cell_length_a");
  EXPECT_EQ(item._alias->dictionary.View(), "cif_core.dic");
  EXPECT_EQ(item.DataType(), 3);

  // Written back for the core dictionary, the items take their core names again, and numbers
  // stand bare with the digits they were read with.
  std::filesystem::path out = std::filesystem::temp_directory_path() /
                              ("cif-core-" + std::to_string(::getpid()) + ".cif");
  // The process id in the file name keeps test runs going on at the same time from overwriting
  // each other's output.
  ASSERT_EQ(file.WriteDataBlock(out.c_str(), 'w', "alpha_quartz_core", "cif_core.dic", "2.0.1"), 1);
  // The text is taken into memory before the file is removed, so the checks below can still print
  // it when they fail.
  std::string written = FileText(out);
  std::filesystem::remove(out);
  // The match includes the line end, so 4.913400 or a quoted number would fail.
  EXPECT_NE(written.find("_cell_length_a\t   4.9134\n"), std::string::npos) << written;
  EXPECT_NE(written.find("_symmetry_equiv_pos_as_xyz\n"), std::string::npos) << written;
  // The two checks above would still pass if both names were written; this one rules out the
  // dotted form.
  EXPECT_EQ(written.find("_cell.length_a"), std::string::npos) << written;
}

TEST(CifDictionaryRead, CoreNamedStructuresEqualGemmi) {
  for (const char* name : {"NaCl", "Si", "rutile", "alpha-quartz", "corundum"}) {
    SCOPED_TRACE(name);
    // A copy is needed because ReadFile adds its block to the object it is called on. Each round
    // starts from two blocks and ends with three, and the shared dictionaries stay as they were.
    CifFile file = BundledDictionaries();
    std::filesystem::path path = kCifData / (std::string(name) + "-core.cif");
    // A fatal assertion leaves the whole test, so the structures after a failing name are not
    // tried.
    ASSERT_EQ(file.ReadFile(path.c_str(), file.dataBlocks[1].datablockName.Text(), 1), 1);
    ASSERT_EQ(file.CountDataBlocks(), 3);
    EXPECT_EQ(SmallListingOf(file), FileText(kCifData / (std::string(name) + "-core.small")));
    ExpectOnlyEntryKeyErrors(file.dataBlocks[2]);
  }
}

// The diagnostics of a block with the fixture folder left out of the file names.
std::vector<std::string> DiagnosticsOf(const CifDataBlock& block) {
  std::vector<std::string> lines;
  // The trailing slash is removed with the folder, so ".../cif/check-bad.cif" becomes
  // "check-bad.cif" and the expected text holds on any machine.
  std::string folder = kCifData.string() + "/";
  // Errors are listed before warnings, whatever order they arose in, so expected lists put
  // warnings last.
  for (const ReVarCifArray<CifString>* list : {&block.errors, &block.warnings})
    for (const CifString& e : *list) {
      std::string line(e.View());
      // Searches again after each removal, since a message may hold the folder more than once. The
      // loop ends when find returns npos.
      for (size_t at; (at = line.find(folder)) != std::string::npos;) line.erase(at, folder.size());
      lines.push_back(line);
    }
  return lines;
}

// Reads a small file with known faults and checks three things: the messages, the mark left on
// each value, and what the dictionary block says about parents and keys.
TEST(CifValidation, SeededFaultsGiveTheirDiagnostics) {
  CifFile file;
  ASSERT_EQ(file.ReadFile((kCifData / "check.dic").c_str(), nullptr, 1), 1);
  ASSERT_EQ(file.ReadFile((kCifData / "check-bad.cif").c_str(), "check.dic", 1), 1);
  ASSERT_EQ(file.CountDataBlocks(), 2);
  // The faults of the first loop share one line number, because its values are checked after the
  // loop has been read and not row by row.
  const std::string at16 = "ERROR: File[check-bad.cif(line 16)] Datablock(sample) ";
  // The order is by column and then by row: the ids, then the kinds, then the sizes. In the
  // regular expression messages the number is the zero-based place where matching stopped,
  // followed by the character there: '12a' stops at 2 on 'a', and an empty value stops at 0 with
  // nothing to show.
  const std::vector<std::string> expected = {
      at16 + "\"Value '12a' of item '_thing.id' does not match regular expression [0-9]+ 2 'a'\"",
      at16 + "\"Value '' of item '_thing.id' does not match regular expression [0-9]+ 0 ''\"",
      at16 + "\"Value 'C' of item '_thing.kind' is not in enumeration list\"",
      at16 + "\"Value '0.000000' of item '_thing.size' is out of item range\"",
      at16 + "\"Value '10.000000' of item '_thing.size' is out of item range\"",
      at16 + "\"Value '4.900000' of item '_thing.exact' is out of item range\"",
      at16 + "\"Value '0.000000' of item '_thing.above' is out of item range\"",
      at16 + "\"Value '1.000000' of item '_thing.never' is out of item range\"",
      // A type row without a construct stays in its place and leaves its items unchecked.
      at16 + "\"item_type.code  for item '_thing.note' is not recognized\"",
      at16 + "\"item_type.code  for item '_thing.note' is not recognized\"",
      at16 + "\"item_type.code  for item '_thing.note' is not recognized\"",
      at16 + "\"item_type.code  for item '_thing.note' is not recognized\"",
      // Enumerations pass to children and grandchildren through item_linked.
      // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one message, split over two lines
      "ERROR: File[check-bad.cif(line 23)] Datablock(sample) \"Value 'Q' of item '_part.kind' is "
      "not in enumeration list\"",
      "ERROR: File[check-bad.cif(line 27)] Datablock(sample) \"Value 'Z' of item "
      "'_piece.part_kind' is not in enumeration list\"",
      "ERROR: File[check-bad.cif(line 27)] Datablock(sample) \"item_type.code  for item "
      "'_piece.id' is not recognized\"",
      "ERROR: File[check-bad.cif(line 27)] Datablock(sample) \"item_type.code  for item "
      "'_piece.id' is not recognized\"",
      "Warning: File(check-bad.cif) Datablock(sample) \"Missing the parent item '_thing.id' of "
      "item '_part.thing_id' with value '99'\""};
  // Comparing whole vectors also catches extra, missing or reordered messages.
  EXPECT_EQ(DiagnosticsOf(file.dataBlocks[1]), expected);

  // Marks, defaults and the alias.
  CifDataBlock& block = file.dataBlocks[1];
  // The column pointer is used without a test, so this works only for categories and items known
  // to be in the block.
  auto status = [&](const char* category, const char* item, unsigned row) {
    return (*block.GetColumnItemValues(CifString(category, 1), CifString(item, 1)))[row].Status();
  };
  auto text = [&](const char* category, const char* item, unsigned row) {
    return std::string(
        (*block.GetColumnItemValues(CifString(category, 1), CifString(item, 1)))[row].Text().View());
  };
  EXPECT_EQ(status("thing", "id", 0), 0u);
  // A value that fails stays in its row and carries a code for the check it failed: 10020 for the
  // regular expression, 10005 for the enumeration and 10006 for the range.
  EXPECT_EQ(status("thing", "id", 1), 10020u);
  EXPECT_EQ(status("thing", "id", 2), 10020u);
  EXPECT_EQ(status("thing", "kind", 1), 0u);  // "a" against A: the item ignores case
  EXPECT_EQ(status("thing", "kind", 2), 10005u);
  EXPECT_EQ(status("thing", "size", 1), 10006u);
  EXPECT_EQ(status("thing", "size", 3), 0u);
  EXPECT_EQ(status("thing", "exact", 0), 0u);
  EXPECT_EQ(status("thing", "exact", 3), 0u);  // 5.0 is the number 5
  EXPECT_EQ(status("thing", "above", 0), 0u);
  // The child value 99 has no parent row. That gives a warning and the mark 1001, unlike the
  // failed checks above, which give errors.
  EXPECT_EQ(status("part", "thing_id", 1), 1001u);
  EXPECT_EQ(text("thing", "label", 1), "unnamed");  // "?" takes the dictionary's default
  EXPECT_EQ(text("thing", "label", 2), "unnamed");  // and so does "."
  // No category exists under the underscore name; the sizes are found under the item thing.size.
  EXPECT_EQ(block.GetIndex("thing_size"), -1);
  EXPECT_EQ(text("thing", "size", 0), "0.5");

  // Ancestors: two levels, and a cycle followed once round.
  CifDataBlock& dictionary = file.dataBlocks[0];
  // Ancestors come nearest first: the direct parent _part.kind, then its own parent _thing.kind.
  auto ancestors = dictionary.GetParentsName(CifString("_piece.part_kind", 1));
  ASSERT_TRUE(ancestors);
  ASSERT_EQ(ancestors->Length(), 2u);
  EXPECT_EQ((*ancestors)[0].View(), "_part.kind");
  EXPECT_EQ((*ancestors)[1].View(), "_thing.kind");
  auto cycle = dictionary.GetParentsName(CifString("_loop.p", 1));
  ASSERT_TRUE(cycle);
  // The walk stops when it comes back to a name it has met, so a cycle gives a finite list.
  EXPECT_EQ(cycle->Length(), 1u);
  // Keys are returned as bare keywords without the category, and the block's id column counts as a
  // key too.
  auto keys = dictionary.BuildCategoryKeys("thing");
  ASSERT_TRUE(keys);
  ASSERT_EQ(keys->Length(), 2u);
  EXPECT_EQ((*keys)[0].View(), "id");
  EXPECT_EQ((*keys)[1].View(), "datablock_id");
}

TEST(CifValidation, FaultsDeepInALongLoopAreReportedInOrder) {
  // 3,000 rows, three of them with a fault, then the category again with one more: its rows
  // join the first ones.
  std::string text = "data_long\nloop_\n_thing.id\n_thing.kind\n_thing.size\n";
  // Row numbers in the block start at 0, so the value made at r = 1234 is checked below as row
  // 1233.
  for (int r = 1; r <= 3000; ++r) {
    std::string id = std::to_string(r), kind = r % 2 ? "A" : "b", size = "0.5";
    // The faults sit in three different columns and far apart, so the expected order by column
    // here is also the order by row.
    if (r == 1234) id = "12x4";
    if (r == 2000) kind = "C";
    if (r == 2999) size = "10";
    text += id + " " + kind + " " + size + "\n";
  }
  // This loop leaves out the size column, which the last check of the test relies on.
  text += "loop_\n_thing.id\n_thing.kind\n5001 A\n5002 D\n";
  CifFile file;
  ASSERT_EQ(file.ReadFile((kCifData / "check.dic").c_str(), nullptr, 1), 1);
  ASSERT_EQ(file.ReadBuffer(text, "long.cif", "check.dic", 1), 1);
  const std::string at = "ERROR: File[long.cif(line ";
  const std::vector<std::string> expected = {
      at + "3006)] Datablock(long) \"Value '12x4' of item '_thing.id' does not match regular "
           "expression [0-9]+ 2 'x'\"",
      at + "3006)] Datablock(long) \"Value 'C' of item '_thing.kind' is not in enumeration "
           "list\"",
      at + "3006)] Datablock(long) \"Value '10.000000' of item '_thing.size' is out of item "
           "range\"",
      at + "3007)] Datablock(long) \"Repeated category 'thing' at item name '_thing.id'\"",
      at + "3010)] Datablock(long) \"Value 'D' of item '_thing.kind' is not in enumeration "
           "list\""};
  EXPECT_EQ(DiagnosticsOf(file.dataBlocks[1]), expected);
  CifDataBlock& block = file.dataBlocks[1];
  auto status = [&](const char* item, unsigned row) {
    return (*block.GetColumnItemValues(CifString("thing", 1), CifString(item, 1)))[row].Status();
  };
  // Each faulty row is checked together with the one before it, to show that a mark lands on
  // exactly the right row.
  EXPECT_EQ(status("id", 1232), 0u);
  EXPECT_EQ(status("id", 1233), 10020u);
  EXPECT_EQ(status("kind", 1998), 0u);
  EXPECT_EQ(status("kind", 1999), 10005u);
  EXPECT_EQ(status("size", 2998), 10006u);
  // The repeated loop adds rows 3000 and 3001, so the value D is in the last row of the joined
  // category.
  EXPECT_EQ(status("kind", 3001), 10005u);
  // The size column is filled up with nulls (status 1) for the added rows, which keeps the columns
  // equally long.
  EXPECT_EQ(status("size", 3001), 1u);
}

}  // namespace

namespace {

// A block read against the fixture dictionary: thing.id is the parent of part.thing_id.
struct TCascadeFile {
  CifFile file;
  // Uses EXPECT because the fatal ASSERT macros return from the function and can't be used in a
  // constructor.
  TCascadeFile() {
    EXPECT_EQ(file.ReadFile((kCifData / "check.dic").c_str(), nullptr, 1), 1);
    // Parent 1 has three children (p1, p3, p4), parent 2 has one (p2) and parent 3 has none, so
    // the cascade tests can tell touched rows from untouched ones.
    const char* text =
        "data_c\nloop_\n_thing.id\n_thing.label\n1 one\n2 two\n3 three\n"
        "loop_\n_part.id\n_part.thing_id\np1 1\np2 2\np3 1\np4 1\n";
    EXPECT_EQ(file.ReadBuffer(text, "c.cif", "check.dic", 1), 1);
  }
  CifDataBlock& Block() { return file.dataBlocks[1]; }
  // Shows value and status in one string: "?" for a null (status 1), a trailing "!" for another
  // nonzero status, and the plain text otherwise. For example, x1 with status 10020 becomes "x1!".
  std::vector<std::string> Column(const char* category, const char* item) {
    std::vector<std::string> out;
    for (const CifItemValue& v :
         *Block().GetColumnItemValues(CifString(category, 1), CifString(item, 1)))
      out.push_back(v.Status() == 1 ? "?" : std::string(v.Text().View()) + (v.Status() ? "!" : ""));
    return out;
  }
};

using TColumn = std::vector<std::string>;

TEST(CifEditing, DeleteCascadeModesKeepRowsAligned) {
  struct TCase {
    int mode, result;
    TColumn childIds;
  };
  // Mode 0 leaves the children as they are and returns 1. Mode 1 keeps their text but marks them,
  // and mode 2 makes them null; both return kNotInParent. The child with value 2 is the control
  // and must not change.
  for (const TCase& c : {TCase{0, 1, {"1", "2", "1", "1"}},
                         TCase{1, cif::kNotInParent, {"1!", "2", "1!", "1!"}},
                         TCase{2, cif::kNotInParent, {"?", "2", "?", "?"}}}) {
    SCOPED_TRACE(c.mode);
    // A new file for each mode, because the delete changes the block.
    TCascadeFile f;
    EXPECT_EQ(f.Block().DeleteItemValue(CifString("thing", 1), CifString("id", 1), 0, c.mode),
              c.result);
    // The deleted value is null in its row; the row's other values stay beside it.
    EXPECT_EQ(f.Column("thing", "id"), (TColumn{"?", "2", "3"}));
    EXPECT_EQ(f.Column("thing", "label"), (TColumn{"one", "two", "three"}));
    EXPECT_EQ(f.Column("part", "thing_id"), c.childIds);
    EXPECT_EQ(f.Column("part", "id"), (TColumn{"p1", "p2", "p3", "p4"}));
  }
}

TEST(CifEditing, UpdateCascadeReplacesTheChildren) {
  TCascadeFile f;
  CifItemValue nine(1, CifString("9", 1));
  // Block 0 is passed as the dictionary. Value 1 in row 0 becomes 9, and mode 2 carries the new
  // value to the three children that held 1.
  EXPECT_EQ(f.Block().UpdateItemValue(&f.file.dataBlocks[0], &nine, CifString("thing", 1),
                                      CifString("id", 1), 0, 2),
            cif::kNotInParent);
  EXPECT_EQ(f.Column("thing", "id"), (TColumn{"9", "2", "3"}));
  EXPECT_EQ(f.Column("part", "thing_id"), (TColumn{"9", "2", "9", "9"}));
  // A value held by another row of the parent leaves the children alone.
  TCascadeFile g;
  CifItemValue two(1, CifString("2", 1));
  // Row 2 changes from 3 to 2, so the parent column now holds 2 twice. The next step depends on
  // this duplicate.
  EXPECT_EQ(g.Block().UpdateItemValue(&g.file.dataBlocks[0], &two, CifString("thing", 1),
                                      CifString("id", 1), 2, 2),
            0);
  EXPECT_EQ(g.Column("part", "thing_id"), (TColumn{"1", "2", "1", "1"}));
  // A value that fails its construct is stored with its mark; the old 2 is still held by
  // row 2, so the child that refers to it stays as it is.
  CifItemValue bad(1, CifString("x1", 1));
  // The return value is the code of the failed check, but the update still takes place.
  EXPECT_EQ(g.Block().UpdateItemValue(&g.file.dataBlocks[0], &bad, CifString("thing", 1),
                                      CifString("id", 1), 1, 1),
            10020);
  EXPECT_EQ(g.Column("thing", "id"), (TColumn{"1", "x1!", "2"}));
  EXPECT_EQ(g.Column("part", "thing_id"), (TColumn{"1", "2", "1", "1"}));
  // Mode 1 marks the children of a value no other row holds.
  CifItemValue seven(1, CifString("7", 1));
  // After this update no row holds 1, so its three children keep their text and get a mark, where
  // mode 2 would have replaced them.
  EXPECT_EQ(g.Block().UpdateItemValue(&g.file.dataBlocks[0], &seven, CifString("thing", 1),
                                      CifString("id", 1), 0, 1),
            cif::kNotInParent);
  EXPECT_EQ(g.Column("part", "thing_id"), (TColumn{"1!", "2", "1!", "1!"}));
}

}  // namespace
