/*
 * Checks the operations that edit CIF data in memory: finding and inserting categories, appending
 * and merging rows, recording diagnostics, and adding, merging or deleting whole blocks of a
 * CifFile. The tests build small categories with MakeCategory, put them into blocks through
 * InsertRows and compare the resulting columns and message lines. Category lookup relies on a
 * sorted list, so the insertion tests also check where a category lands. The last group calls
 * CheckKeys directly, on a category against itself and against rows that another one already
 * holds.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cif/CifCodes.h"
#include "cif/CifFile.h"
#include "tests/cif/CifTestSupport.h"

namespace {

// Inserts the categories in the order given, so a test can pass them unsorted and see where they
// land. Each gets one item x with one row.
CifDataBlock BlockWith(std::initializer_list<const char*> names) {
  CifDataBlock block;
  block.datablockName.Copy("b");
  for (const char* name : names) {
    CifCategory category = MakeCategory(name, {{"x", {"1"}}});
    block.InsertRows(&block, &category, 0, 1);
  }
  return block;
}

std::vector<std::string> CategoryNames(const CifDataBlock& block) {
  std::vector<std::string> names;
  for (const CifCategory& c : block.categories) names.emplace_back(c._name.View());
  return names;
}

// A dictionary block that defines categories (category.id) but no items.
CifDataBlock Dictionary() {
  CifDataBlock dictionary;
  dictionary.datablockName.Copy("dict");
  CifCategory categories = MakeCategory("category", {{"id", {"cell", "datablock", "atom_site"}}});
  dictionary.InsertRows(&dictionary, &categories, 0, 1);
  // AddDatablock takes title and version from here for a new block. The blanks around 1.0 show
  // whether the text is carried over unchanged.
  CifCategory title = MakeCategory("dictionary", {{"title", {"my dic"}}, {"version", {" 1.0 "}}});
  dictionary.InsertRows(&dictionary, &title, 0, 1);
  return dictionary;
}

}  // namespace

TEST(CifDataBlock, SortedCategoryLookup) {
  CifDataBlock empty;
  EXPECT_EQ(empty.GetInsertIndex("x"), 0);
  EXPECT_EQ(empty.GetIndex("x"), -1);
  EXPECT_EQ(empty.GetTableIndex("_x.y"), nullptr);
  EXPECT_EQ(empty.GetTableIndex("x", "y"), nullptr);
  EXPECT_EQ(empty.GetColumnItemValues(0, 0), nullptr);
  CifDataBlock block = BlockWith({"symmetry", "atom_site", "cell", "atoms"});
  // The order is that of upper-case letters: S (0x53) comes before the underscore (0x5F), so atoms
  // precedes atom_site. Comparing in lower case, with s at 0x73, would swap the two, so insertion
  // and lookup must fold case the same way.
  EXPECT_EQ(CategoryNames(block),
            (std::vector<std::string>{"atoms", "atom_site", "cell", "symmetry"}));
  struct TCase {
    const char* name;
    int insert, index;
  };
  // For a name that is present, the insert index equals its position. For an absent one it is the
  // place where the name would go, here 0 before atoms and 4 after symmetry, while GetIndex gives
  // -1.
  for (const TCase& c : {TCase{"Cell", 2, 2}, TCase{"CELL", 2, 2}, TCase{"aaa", 0, -1},
                         TCase{"zzz", 4, -1}, TCase{"ATOMS", 0, 0}}) {
    EXPECT_EQ(block.GetInsertIndex(c.name), c.insert) << c.name;
    EXPECT_EQ(block.GetIndex(c.name), c.index) << c.name;
  }
  // A list of one tests both ends of the search: a name equal to or before m gives 0, one after it
  // gives 1.
  CifDataBlock one = BlockWith({"m"});
  EXPECT_EQ(one.GetInsertIndex("M"), 0);
  EXPECT_EQ(one.GetInsertIndex("a"), 0);
  EXPECT_EQ(one.GetInsertIndex("z"), 1);
  auto at = block.GetTableIndex("_CELL.X");
  ASSERT_NE(at, nullptr);
  EXPECT_EQ(at->categoryIndex, 2);
  EXPECT_EQ(block.GetColumnItemValues(0, -1), nullptr);
  // The four categories have indexes 0 to 3, so 4 is the first one out of range. It gives null, as
  // the negative item index above does.
  EXPECT_EQ(block.GetColumnItemValues(4, 0), nullptr);
  CifString result("untouched", 1);
  CifString name("_none", 1);
  // An unknown alias returns the caller's own result string with its text untouched, so the
  // returned pointer does not tell whether a name was found.
  EXPECT_EQ(block.GetItemNameFromAlias(&name, &result), &result);
  EXPECT_STREQ(result.Text(), "untouched");
}

TEST(CifDataBlock, DiagnosticLines) {
  CifDataBlock block;
  block.datablockName.Copy("b");
  block.fileName.Copy("f.cif");
  // Severity 1 goes to errors, 2 to warnings and 3 to neither list. A line number of -1 leaves out
  // the line, and a block without a file name, such as memory, leaves out the whole File part.
  block.ErrorMessage(1, 7, "m");
  block.ErrorMessage(2, -1, "m");
  block.ErrorMessage(3, 1, "ignored");
  CifDataBlock memory;
  memory.datablockName.Copy("x");
  memory.ErrorMessage(2, -1, "m");
  EXPECT_EQ(Lines(block.errors), std::vector<std::string>{"ERROR: File[f.cif(line 7)] Datablock(b) \"m\""});
  EXPECT_EQ(Lines(block.warnings), std::vector<std::string>{"Warning: File(f.cif) Datablock(b) \"m\""});
  EXPECT_EQ(Lines(memory.warnings), std::vector<std::string>{"Warning: Datablock(x) \"m\""});
  // Copy replaces everything; emptying keeps verbose only.
  block.verbose = 1;
  memory.Copy(block);
  EXPECT_EQ(memory.verbose, 1);
  EXPECT_EQ(Lines(memory.errors), Lines(block.errors));
  memory.dictionaryIndex = 4;
  memory.fileOffset = 9;
  // Emptying puts the two values set just above back to their defaults: dictionaryIndex goes from
  // 4 to -1, meaning no dictionary, and fileOffset from 9 to 0.
  memory.DeleteElement();
  EXPECT_EQ(memory.verbose, 1);
  EXPECT_EQ(memory.dictionaryIndex, -1);
  EXPECT_EQ(memory.fileOffset, 0);
  EXPECT_TRUE(memory.errors.Empty());
}

TEST(CifDataBlock, InsertRowsAlignsColumnsByKeyword) {
  CifDataBlock block;
  CifDataBlock dictionary;
  CifCategory existing = MakeCategory("cell", {{"b", {"b1", "b2", "b3"}}, {"c", {"c1", "c2", "c3"}}});
  block.InsertRows(&dictionary, &existing, 0, 1);
  CifCategory incoming = MakeCategory("cell", {{"a", {"a1", "a2"}}, {"b", {"b4", "b5"}}});
  // Item b is in both categories, so its values run on to 3 + 2 = 5 rows. Item c is not in the
  // incoming rows and gets ? in the last two. Item a is new, gets ? in the first three and goes
  // behind the existing items, at index 2. The padding keeps one row index pointing at the same
  // row in each item.
  block.InsertRows(&dictionary, &incoming, 0, 1);
  const CifCategory& cell = block.categories[0];
  EXPECT_EQ(cell.CountRows(), 5);
  EXPECT_EQ(Column(cell, "b"), (std::vector<std::string>{"b1", "b2", "b3", "b4", "b5"}));
  EXPECT_EQ(Column(cell, "c"), (std::vector<std::string>{"c1", "c2", "c3", "?", "?"}));
  EXPECT_EQ(Column(cell, "a"), (std::vector<std::string>{"?", "?", "?", "a1", "a2"}));
  EXPECT_EQ(cell._items[2]._keyword.View(), "a");
  CifCategory fresh = MakeCategory("atom", {{"x", {"1"}}});
  block.InsertRows(&dictionary, &fresh, 0, 1);
  // _order follows the sequence of insertion, not the sorted position: atom came second and has 1,
  // although it sorts to index 0.
  EXPECT_EQ(block.categories[0]._order, 1);
  EXPECT_EQ(CategoryNames(block), (std::vector<std::string>{"atom", "cell"}));
  // The caller's category is copied, not taken over.
  EXPECT_EQ(fresh.CountItems(), 1);
}

TEST(CifDataBlock, InsertRowsFromFile) {
  CifDataBlock block;
  block.datablockName.Copy("b");
  CifString name("b", 1);
  CifCategory loop = MakeCategory("t", {{"p", {"1", "?", "3", "."}}, {"q", {"x", ".", "y", "?"}}});
  // Rows in which each value is ? or . are dropped. Here rows 1 and 3, counted from 0, go and
  // leave (1, x) and (3, y). The block name is then written to an added datablock_id item for each
  // remaining row.
  block.InsertRowsFromFile(&block, 0, 1, 0, &loop, &name, nullptr, nullptr);
  const CifCategory& t = block.categories[0];
  EXPECT_EQ(Column(t, "p"), (std::vector<std::string>{"1", "3"}));
  EXPECT_EQ(Column(t, "datablock_id"), (std::vector<std::string>{"b", "b"}));
  CifCategory nulls = MakeCategory("n", {{"p", {"?"}}, {"q", {"."}}});
  block.InsertRowsFromFile(&block, 0, 1, 0, &nulls, &name, nullptr, nullptr);
  // Both values of the single row are null, so no row is left and the category is not created.
  EXPECT_EQ(block.GetIndex("n"), -1);
  CifCategory datablock = MakeCategory("datablock", {{"id", {"b"}}});
  block.InsertRowsFromFile(&block, 0, 1, 0, &datablock, &name, nullptr, nullptr);
  // The datablock category gets no datablock_id and keeps its single item.
  EXPECT_EQ(block.categories[static_cast<unsigned>(block.GetIndex("datablock"))].CountItems(), 1);
  CifCategory item = MakeCategory("item", {{"name", {"_a.b"}}});
  CifString frame("_a.b", 1);
  // For the item category, the offset 42 and the frame name are stored with the row, as
  // file_offset and temp.name.
  block.InsertRowsFromFile(&block, 0, 1, 42, &item, &name, nullptr, &frame);
  const CifCategory& stored = block.categories[static_cast<unsigned>(block.GetIndex("item"))];
  EXPECT_EQ(Column(stored, "file_offset"), std::vector<std::string>{"42"});
  EXPECT_EQ(Column(stored, "temp.name"), std::vector<std::string>{"_a.b"});
}

TEST(CifDataBlock, MergeKeepsTheAttributeTableSorted) {
  CifDataBlock a, b;
  a.dictionaryIndex = b.dictionaryIndex = 0;
  CifNameAttribute x, y, z;
  x._name.Copy("_m.x");
  z._name.Copy("_m.z");
  y._name.Copy("_m.y");
  // Refers to entry 1 of b's own constructs. Merging places them behind the one that a already
  // has, so the index must become 1 + 1 = 2. The -1 of x stands for no construct and must stay as
  // it is.
  y._constructIndex = 1;
  a.nameAttributes.Insert(z);
  a.constructs.Add(CifString("[0-9]+", 1));
  // Both records of b sort before the z already in a, so appending them would break the order that
  // the names below check.
  b.nameAttributes.Insert(y);
  b.nameAttributes.Insert(x);
  b.constructs.Add(CifString("a", 1));
  b.constructs.Add(CifString("b", 1));
  CifCategory cell = MakeCategory("cell", {{"a", {"1"}}});
  b.InsertRows(&b, &cell, 0, 1);
  b.ErrorMessage(1, -1, "from b");
  a.Merge(&a, &b);
  std::vector<std::string> names;
  for (const CifNameAttribute& r : a.nameAttributes.records) names.emplace_back(r._name.View());
  EXPECT_EQ(names, (std::vector<std::string>{"_m.x", "_m.y", "_m.z"}));
  EXPECT_EQ(a.nameAttributes.records[1]._constructIndex, 2);
  EXPECT_EQ(a.nameAttributes.records[0]._constructIndex, -1);
  EXPECT_EQ(a.constructs.Length(), 3u);
  EXPECT_EQ(a.errors.Length(), 1u);
  EXPECT_EQ(a.GetIndex("cell"), 0);
  CifDataBlock other;
  other.dictionaryIndex = 5;
  a.Merge(&a, &other);
  EXPECT_EQ(a.constructs.Length(), 3u);
}

TEST(CifDataBlock, DeleteDuplicateRows) {
  CifDataBlock block;
  // Rows 0 and 1 have the same key and differ only by a null, so they fold into one row with v =
  // x. Nothing is reported for them.
  CifCategory keyed = MakeCategory("t", {{"id", {"1", "1", "2"}}, {"v", {"?", "x", "y"}}});
  keyed._keys.Add(CifString("id", 1));
  block.InsertRows(&block, &keyed, 0, 1);
  // Keys that name no item must not fold rows together.
  CifCategory unkeyed = MakeCategory("u", {{"a", {"1", "2"}}});
  unkeyed._keys.Add(CifString("missing", 1));
  block.InsertRows(&block, &unkeyed, 0, 1);
  CifCategory clash = MakeCategory("w", {{"id", {"1", "1"}}, {"v", {"p", "q"}}});
  clash._keys.Add(CifString("id", 1));
  // No item is called v2, so id alone decides and both rows have the same key. The values p and q
  // then conflict, which DeleteDuplicateRows records as an error, whereas CheckKeys gives a
  // warning for such a conflict.
  clash._keys.Add(CifString("v2", 1));
  block.InsertRows(&block, &clash, 0, 1);
  block.DeleteDuplicateRows();
  const CifCategory& t = block.categories[0];
  EXPECT_EQ(Column(t, "id"), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(Column(t, "v"), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(Column(block.categories[1], "a"), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(Lines(block.errors), std::vector<std::string>{"ERROR: Datablock() \"Key item '_w.v' has duplicated value 'q'\""});
}

TEST(CifFile, AddMergeAndDeleteBlocks) {
  CifFile file;
  EXPECT_EQ(file.AddDatablock(0, "x"), nullptr);  // no block to record the error in
  file.dataBlocks.Add(Dictionary());
  // The dictionary is block 0 and refers to itself. The calls below select it by that index, which
  // is a position in dataBlocks.
  file.dataBlocks[0].dictionaryIndex = 0;
  // Index 3 is past the only block. The call fails, and the message goes to block 0, as there is
  // no new block to hold it.
  EXPECT_EQ(file.AddDatablock(3, "x"), nullptr);
  EXPECT_EQ(Lines(file.dataBlocks[0].errors), std::vector<std::string>{"ERROR: Datablock(dict) \"Dictionary does not exist\""});
  // Block names are compared without regard to case, so DICT collides with dict.
  EXPECT_EQ(file.AddDatablock(0, "DICT"), nullptr);
  CifDataBlock* data = file.AddDatablock(0, "data");
  ASSERT_NE(data, nullptr);
  EXPECT_STREQ(data->dictionaryName.Text(), "my dic");
  EXPECT_STREQ(data->dictionaryVersion.Text(), " 1.0 ");
  // AddCategory returns 1 on success. It returns 0 if the block already has the category or if
  // category.id of its dictionary does not list the name, and records the reason in the block it
  // was asked to change.
  EXPECT_EQ(file.AddCategory(1, "cell"), 1);
  EXPECT_EQ(file.AddCategory(1, "atom_site"), 1);
  EXPECT_EQ(file.AddCategory(1, "cell"), 0);
  EXPECT_EQ(file.AddCategory(1, "unknown"), 0);
  EXPECT_EQ(CategoryNames(file.dataBlocks[1]), (std::vector<std::string>{"atom_site", "cell"}));
  EXPECT_EQ(Lines(file.dataBlocks[1].errors),
            (std::vector<std::string>{
                "ERROR: Datablock(data) \"Category name 'cell' already exists in the current datablock 'data'\"",
                "ERROR: Datablock(data) \"Category name 'unknown' does not exist in dictionary 'dict'\""}));
  EXPECT_EQ(file.AddCategory(1, "datablock"), 1);
  int datablock = file.dataBlocks[1].GetIndex("datablock");
  // The result is the index of the new row, so 0 is a success here and -1 the failure. In the
  // datablock category the new row has its id filled with the block's name at once.
  EXPECT_EQ(file.AddRow(1, datablock), 0);
  EXPECT_EQ(Column(file.dataBlocks[1].categories[static_cast<unsigned>(datablock)], "id"),
            std::vector<std::string>{"data"});
  EXPECT_EQ(file.AddRow(9, 0), -1);
  // The dictionary lists categories but defines no items, so this name is refused with null.
  EXPECT_EQ(file.AddDataItem(1, 0, "undefined"), nullptr);

  file.AddDatablock(0, "more");
  // Blocks 0 to 2 are now dict, data and more, so the merged block is added at index 3. Its name
  // repeats that of block 0, which is reported there but does not stop the merge.
  int merged = file.MergeDataBlock("dict", 1, 2);
  ASSERT_EQ(merged, 3);
  EXPECT_EQ(Lines(file.dataBlocks[0].errors).back(),
            "ERROR: Datablock(dict) \"Repeated datablock name at index 0in file ''\"");
  EXPECT_EQ(file.MergeDataBlock("x", 0, 9), -1);
  // Blocks read against the deleted block lose their dictionary; later indexes move down.
  file.dataBlocks[3].dictionaryIndex = 2;
  // Old block 1 refers to dictionary 0 and old block 3 to block 2. With block 0 gone they sit at
  // positions 0 and 2, and their references become -1 and 1. Without that shift, the second would
  // point at the wrong block.
  file.DeleteDataBlock(0);
  EXPECT_EQ(file.dataBlocks[0].dictionaryIndex, -1);
  EXPECT_TRUE(file.dataBlocks[0].dictionaryName.Empty());
  EXPECT_EQ(file.dataBlocks[2].dictionaryIndex, 1);
  // Without a dictionary block nothing can be added or merged.
  EXPECT_EQ(file.AddCategory(0, "cell"), 0);
  EXPECT_EQ(file.MergeDataBlock("y", 0, 1), -1);
}

// Rows that repeat another row's keys are merged into it: the earlier row keeps its values and
// gains the ones it lacked, the repeat leaves every item, and each repeat (a third one too) is
// reported, agreeing rows once per key and conflicting ones per differing item.
TEST(CifCategoryKeys, RepeatedRowsMergeIntoTheEarlierRow) {
  CifDataBlock block;
  CifCategory t = MakeCategory("t", {{"id", {"1", "2", "1", "1"}},
                                     {"v", {"?", "y", "x", "z"}},
                                     {"w", {"a", "b", "A", "a"}}});
  t._keys.Add(CifString("id", 1));
  // Row 2 fills the ? in row 0 with x, and its A equals a without case, so it counts as agreeing
  // and is reported by its key. Row 3 is compared with the row as filled: z differs from x, which
  // gives the warning for v. Compared with the former ? it would have been no conflict, so rows
  // must be handled in order.
  t.CheckKeys(&t, &t._keys, &block, -1);
  EXPECT_EQ(Column(t, "id"), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(Column(t, "v"), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(Column(t, "w"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(Lines(block.warnings),
            (std::vector<std::string>{
                "Warning: Datablock() \"Duplicate key values '1' of item 'id' are detected\"",
                "Warning: Datablock() \"Duplicate key values 'z' of item '_t.v' are detected\""}));
  EXPECT_TRUE(block.errors.Empty());

  // Against the rows already in the block: an item the block lacks loses the row as well.
  CifDataBlock into;
  CifCategory existing = MakeCategory("t", {{"id", {"1", "2"}}, {"v", {"p", "?"}}});
  CifCategory incoming = MakeCategory("t", {{"id", {"2", "3"}},
                                            {"v", {"q", "r"}},
                                            {"extra", {"e2", "e3"}}});
  // Incoming row 0 has the key 2. It fills the ? in row 1 of existing with q and then leaves each
  // item of incoming. Its e2 is lost, because existing has no item extra and gains none. The row
  // with key 3 is new and stays in incoming.
  incoming.CheckKeys(&existing, &t._keys, &into, -1);
  EXPECT_EQ(Column(existing, "v"), (std::vector<std::string>{"p", "q"}));
  EXPECT_EQ(Column(incoming, "id"), (std::vector<std::string>{"3"}));
  EXPECT_EQ(Column(incoming, "v"), (std::vector<std::string>{"r"}));
  EXPECT_EQ(Column(incoming, "extra"), (std::vector<std::string>{"e3"}));
  EXPECT_EQ(Lines(into.warnings),
            (std::vector<std::string>{
                "Warning: Datablock() \"Duplicate key values '2' of item 'id' are detected\""}));
}

TEST(CifCategoryKeys, MissingKeysAreReportedAndNullKeysNeverMerge) {
  CifDataBlock block;
  CifCategory t = MakeCategory("t", {{"id", {"?", "1", "?"}}, {"v", {"a", "b", "c"}}});
  CifCategory keyless = MakeCategory("t", {{"v", {"a"}}});
  ReVarCifArray<CifString> keys;
  keys.Add(CifString("id", 1));
  // Rows 0 and 2 both have ? as id. Taking null for an ordinary value would merge them and lose
  // data, so they stay apart and are reported as errors.
  t.CheckKeys(&t, &keys, &block, -1);
  EXPECT_EQ(Column(t, "v"), (std::vector<std::string>{"a", "b", "c"}));
  // Here the id item itself is absent, which has a message of its own, different from the one for
  // a null value.
  keyless.CheckKeys(&keyless, &keys, &block, -1);
  t.CheckKeys(&keyless, &keys, &block, -1);
  EXPECT_EQ(Lines(block.errors),
            (std::vector<std::string>{
                "ERROR: Datablock() \"Category key value of item '_t.id' is missing\"",
                "ERROR: Datablock() \"Category key value of item '_t.id' is missing\"",
                "ERROR: Datablock() \"Category key '_t.id' is missing\"",
                "ERROR: Datablock() \"Category key value of item '_t.id' is missing\""}));
}

// Keys of a case-sensitive item differ by case; others do not.
TEST(CifCategoryKeys, CaseOfKeysFollowsTheKeyItem) {
  for (bool caseSensitive : {false, true}) {
    CifDataBlock block;
    CifCategory t = MakeCategory("t", {{"id", {"Fe", "FE"}}, {"v", {"1", "1"}}});
    // The v values agree, so the key alone decides. Without case, Fe and FE are one key and the
    // second row is merged away; with case, both rows remain.
    t._items[0]._nameAttribute.SetCaseSensitive(caseSensitive);
    t._keys.Add(CifString("id", 1));
    t.CheckKeys(&t, &t._keys, &block, -1);
    EXPECT_EQ(t.CountRows(), caseSensitive ? 2 : 1) << caseSensitive;
  }
}
