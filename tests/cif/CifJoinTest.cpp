/*
 * Tests joins in the order they are worked out: conditions are built into a tree, single
 * comparisons decide whether a condition holds, tables are multiplied into one category, and rows
 * that fail the tree are removed. A CifJoin holds the tables, selected columns and conditions, and
 * the data block or category does the work with it. The table tests share a fixture that is read
 * anew for each test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cif/CifFile.h"
#include "cif/CifJoin.h"
#include "tests/cif/CifTestSupport.h"
#include "cif/CifCodes.h"

namespace {

// The tree as text: leaves by condition position, & for AND, | for OR.
std::string TreeText(const CifTree* t) {
  if (!t) return "null";
  // In a leaf _code is the position of the condition; in an inner node it is the connective, 1 for
  // AND. A node without a left child counts as a leaf.
  if (!t->_left) return std::to_string(t->_code);
  return "(" + TreeText(t->_left.get()) + (t->_code == 1 ? "&" : "|") + TreeText(t->_right.get()) +
         ")";
}

// Passes the status explicitly, because the constructor would take "?" as ordinary text.
CifItemValue Text(const char* text) {
  CifItemValue v;
  std::string t(text);
  v.UpdateItemValue(1, t == "?" ? 1 : t == "." ? 2 : 0, text);
  return v;
}

TEST(CifJoin, ConditionTreesBindAndTighterThanOr) {
  struct TCase {
    std::vector<int> connectives;  // of conditions 1, 2, ...
    const char* tree;
  };
  // AND chains nest to the left and OR chains to the right. With the connectives 1, 2, 1 the tree
  // is "((0&1)|(2&3))": the OR splits the list, and each side is a group of ANDs.
  const TCase cases[] = {
      {{}, "0"},
      {{1}, "(0&1)"},
      {{2, 1}, "(0|(1&2))"},
      {{2, 2}, "(0|(1|2))"},
      {{1, 2, 1}, "((0&1)|(2&3))"},
      {{1, 1, 2, 1, 1}, "(((0&1)&2)|((3&4)&5))"},
  };
  for (const TCase& c : cases) {
    CifJoin join;
    // The first condition has nothing before it to connect to, so its connective does not appear
    // in the tree. Operator 9 tests for null and needs no right-hand value.
    join.AddJoinCondition(1, CifString("a", 1), CifString("x", 1), 9, nullptr);
    for (int op : c.connectives)
      join.AddJoinCondition(op, CifString("a", 1), CifString("x", 1), 9, nullptr);
    int start = 0;
    auto tree = join.BuildConditionTree(&start);
    EXPECT_EQ(TreeText(tree.get()), c.tree);
    // The position moves on to the last condition used: three connectives mean four conditions, so
    // it ends at 3.
    EXPECT_EQ(start, static_cast<int>(c.connectives.size()));
  }
  CifJoin none;
  int start = 0;
  EXPECT_EQ(none.BuildConditionTree(&start), nullptr);
  // A long chain is built and released without deep recursion in the release.
  CifJoin chain;
  // The connective 2 makes this one OR chain, the shape that nests deepest to the right.
  for (int k = 0; k < 20000; ++k)
    chain.AddJoinCondition(2, CifString("a", 1), CifString("x", 1), 9, nullptr);
  EXPECT_NE(chain.BuildConditionTree(&start), nullptr);
  EXPECT_EQ(chain.DeleteJoinCondition(-1), cif::kNoCondition);
  EXPECT_EQ(chain.DeleteJoinCondition(20000), cif::kNoCondition);
  // Valid positions run from 0 to 19999, so this removes the last condition, and both calls above
  // are just outside the range.
  EXPECT_EQ(chain.DeleteJoinCondition(19999), 1);
  EXPECT_EQ(chain._conditions.Length(), 19999u);
}

TEST(CifJoin, ComparisonsFollowStatusTypeAndCase) {
  CifItemValue null = Text("?"), na = Text("."), abc = Text("abc"), ABC = Text("ABC");
  CifItemValue bad = Text("x");
  // Keeps the text "x" but marks it as failed, so codes 13 and 14 can be tested against a value
  // that is neither null nor ".".
  bad.SetStatusMark(10004);
  CifItemValue one(1L), two(2L), oneText = Text("1");
  CifItemValue pattern = Text("ab%");
  struct TCase {
    int code;
    const CifItemValue* lhs;
    const CifItemValue* rhs;
    int caseSensitive, holds;
  };
  // A null equals only another null, and "?" differs from ".". The integer 1 does not equal the
  // text "1", because the types differ. Letter case is ignored in the equality test when
  // caseSensitive is 0, but the pattern "ab%" still does not match "ABC". A missing operand makes
  // the comparison fail, even for the null test 9.
  const TCase cases[] = {
      {1, &null, &null, 1, 1},   {1, &null, &abc, 1, 0},   {6, &null, &abc, 1, 1},
      {1, &null, &na, 1, 0},     {1, &one, &oneText, 1, 0}, {1, &abc, &ABC, 0, 1},
      {1, &abc, &ABC, 1, 0},     {6, &abc, &ABC, 1, 1},    {4, &one, &two, 1, 1},
      {5, &one, &two, 1, 0},     {2, &one, &one, 1, 1},    {3, &two, &one, 1, 1},
      {7, &abc, &pattern, 1, 1}, {8, &abc, &pattern, 1, 0}, {7, &ABC, &pattern, 0, 0},
      {9, &null, nullptr, 1, 1}, {10, &null, nullptr, 1, 0}, {11, &na, nullptr, 1, 0},
      {12, &na, nullptr, 1, 1},  {13, &na, nullptr, 1, 1},  {13, &bad, nullptr, 1, 0},
      {14, &bad, nullptr, 1, 1}, {9, nullptr, nullptr, 1, 0}, {1, &abc, nullptr, 1, 0},
  };
  for (const TCase& c : cases) {
    // Only the operator is set, as the operands are passed in directly and no columns have to be
    // looked up.
    CifJoinCondition cond;
    cond._compareOperator = c.code;
    EXPECT_EQ(cond.CondCompare(c.lhs, c.rhs, c.caseSensitive), c.holds)
        << "code " << c.code << " " << (c.lhs ? c.lhs->Text().Text() : "none");
  }
}

class CifJoinTables : public testing::Test {
protected:
  void SetUp() override {
    const char* text =
        "data_j\n"
        "loop_\n_a.id\n_a.name\nA0 first\nA1 second\n"
        "loop_\n_b.id\n_b.y\nB0 1\nB1 2\nB2 1\n"
        "loop_\n_atom_site.id\n_atom_site.type\nSi1 Si\nO1 O\nsi1 Si\nO2 O\nO3 O\nSI1 Si\nO4 O\n";
    // A fatal failure here keeps the test body from running on an empty file.
    ASSERT_EQ(file.ReadBuffer(text, "j.cif", nullptr, 0), 1);
    // A category with columns but no rows.
    CifCategory c = MakeCategory("c", {{"id", {}}});
    // The position comes from the block itself, so the new category fits into the order the block
    // keeps.
    Block().categories.InsertNAt(static_cast<unsigned>(Block().GetInsertIndex("c")), &c, 1);
  }
  CifDataBlock& Block() { return file.dataBlocks[0]; }
  CifFile file;
};

TEST_F(CifJoinTables, ProductRowsVaryTheLaterTableSlowest) {
  CifJoin join;
  // The table name is given in capitals although the category is called a: names are matched
  // without regard to case.
  join.AddJoinTable(CifString("A", 1));
  join.AddJoinTable(CifString("b", 1));
  auto product = Block().JoinTable(&join);
  ASSERT_TRUE(product);
  EXPECT_STREQ(product->_name.Text(), "a.b");
  // The reader gives every category the block's id column as well.
  ASSERT_EQ(product->CountItems(), 6);
  EXPECT_STREQ(product->_items[0]._keyword.Text(), "_a.id");
  // Two rows times three give six. The first table runs through its rows before the second one
  // moves on.
  EXPECT_EQ(Column(*product, "_a.id"), (std::vector<std::string>{"A0", "A1", "A0", "A1", "A0", "A1"}));
  EXPECT_EQ(Column(*product, "_b.id"), (std::vector<std::string>{"B0", "B0", "B1", "B1", "B2", "B2"}));

  // Selecting a.name with a condition on b.y keeps those two columns, and the rows where y is 1.
  join.AddSelection(CifString("a", 1), CifString("name", 1));
  CifItemValue one = Text("1");
  join.AddJoinCondition(1, CifString("B", 1), CifString("Y", 1), 1, &one);
  auto joined = Block().Join(&join);
  ASSERT_TRUE(joined);
  // The column of the condition is kept next to the selected one, although it was not selected.
  ASSERT_EQ(joined->CountItems(), 2);
  // y is 1 for B0 and B2, and each of them is paired with both rows of a, which leaves four rows.
  EXPECT_EQ(Column(*joined, "_a.name"), (std::vector<std::string>{"first", "second", "first", "second"}));
  EXPECT_EQ(Column(*joined, "_b.y"), (std::vector<std::string>{"1", "1", "1", "1"}));

  // A table without rows leaves the earlier rows; an unknown table gives nothing.
  CifJoin empty;
  empty.AddJoinTable(CifString("a", 1));
  empty.AddJoinTable(CifString("c", 1));
  auto withEmpty = Block().JoinTable(&empty);
  ASSERT_TRUE(withEmpty);
  // A strict product with an empty table would have no rows, but here the two rows of a remain.
  EXPECT_EQ(withEmpty->CountRows(), 2);
  // Items 0 to 2 come from a, so item 3 is the first column of c, which has no values.
  EXPECT_EQ(withEmpty->_items[3].CountValues(), 0);
  EXPECT_STREQ(withEmpty->_items[3]._keyword.Text(), "_c.id");
  empty.AddJoinTable(CifString("nosuch", 1));
  // One unknown table makes the whole result null, even though the first two tables can be joined.
  EXPECT_EQ(Block().JoinTable(&empty), nullptr);
  CifJoin noTables;
  EXPECT_EQ(Block().Join(&noTables), nullptr);
}

TEST_F(CifJoinTables, RowConditionsFilterAndLookUp) {
  // Works on a copy, so the change of case sensitivity and the filtering below do not reach the
  // block.
  CifCategory sites = Block().categories[static_cast<unsigned>(Block().GetIndex("atom_site"))];
  // Item 0 is the id column. Without this call Si1, si1 and SI1 would not count as equal.
  sites._items[0].SetCaseSensitivity(0);
  CifJoin join;
  join.AddJoinTable(CifString("atom_site", 1));
  CifItemValue si1 = Text("Si1");
  join.AddJoinCondition(1, CifString("atom_site", 1), CifString("id", 1), 1, &si1);
  // Rows 0, 2 and 5 qualify (the id compares without case): counted from the last.
  int row = 7;
  CifString* text = nullptr;
  // The number after the join picks the nth match counted from the end: 1 gives row 5, 3 gives row
  // 0, and 4 is one too many, which returns an error and sets the row to -1.
  EXPECT_EQ(sites.GetItemValue(&text, CifString("type", 1), &join, 1, &row), 0);
  EXPECT_EQ(row, 5);
  EXPECT_EQ(sites.GetItemValue(&text, CifString("id", 1), &join, 3, &row), 0);
  EXPECT_EQ(row, 0);
  EXPECT_STREQ(text->Text(), "Si1");
  EXPECT_EQ(sites.GetItemValue(&text, CifString("id", 1), &join, 4, &row), cif::kRowOutOfRange);
  EXPECT_EQ(row, -1);
  // An unknown item has its own code, so a caller can tell it from a search that found too few
  // rows.
  EXPECT_EQ(sites.GetItemValue(&text, CifString("nosuch", 1), &join, 1, &row), cif::kNoItem);

  // The calculation removes rows in place, so each case starts from a new copy of sites.
  CifCategory kept = sites;
  kept.JoinConditionCalculation(&join);
  EXPECT_EQ(Column(kept, "id"), (std::vector<std::string>{"Si1", "si1", "SI1"}));
  // The other columns lose the same rows as the id column, so the values still belong together.
  EXPECT_EQ(Column(kept, "type"), (std::vector<std::string>{"Si", "Si", "Si"}));

  // A condition on a category outside the tables removes every row; the items stay.
  CifJoin other;
  other.AddJoinTable(CifString("b", 1));
  other.AddJoinCondition(1, CifString("atom_site", 1), CifString("id", 1), 1, &si1);
  CifCategory none = sites;
  none.JoinConditionCalculation(&other);
  // The three items are id, type and the block id.
  EXPECT_EQ(none.CountItems(), 3);
  EXPECT_EQ(none.CountRows(), 0);

  // Column against column: the right operand's keyword must match with its letter case.
  CifJoin columns;
  columns.AddJoinTable(CifString("atom_site", 1));
  // Operator 6 is "not equal". No id is the same as its type, so all seven rows stay. The left
  // keyword is given as ID and still finds the column id.
  columns.AddJoinCondition(1, CifString("atom_site", 1), CifString("ID", 1), 6,
                           CifString("atom_site", 1), CifString("type", 1));
  CifCategory differ = sites;
  differ.JoinConditionCalculation(&columns);
  EXPECT_EQ(differ.CountRows(), 7);
}

}  // namespace
