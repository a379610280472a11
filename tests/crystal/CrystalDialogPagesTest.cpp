#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "crystal/CrystalDialogPages.h"
#include "crystal/ElementData.h"
#include "crystal/TCrystal.h"
#include "tests/crystal/CrystalTestSupport.h"

namespace {

// A P1 crystal whose operators are the first n of Fm-3m's texts.
std::unique_ptr<TCrystal> CrystalWithOperators(int n) {
  auto c = std::make_unique<TCrystal>();
  TCrystal source(static_cast<TObjectWindow*>(nullptr));  // Fm-3m: 192 operators
  c->mSymopText = source.mSymopText;
  c->mSymops = source.mSymops;
  c->mNumSymops = static_cast<std::int16_t>(n);
  return c;
}

std::string OperatorText(const TCrystal& c, int i) { return c.mSymopText[static_cast<std::size_t>(i)].data(); }

std::vector<std::string> Field(TSymopWorkList& w, TListPage& page) { return w.PageTexts(page); }

}  // namespace

TEST(CrystalDialogPaging, GoToPageClampsAndNextStopsAtTheEnd) {
  struct Case {
    long page;
    std::int32_t count, rows, start;
  };
  const Case cases[] = {
      {3, 60, 30, 60},  // the empty page after operator 60
      {2, 60, 30, 30}, {0, 60, 30, 0}, {-4, 60, 30, 0},
      {9, 45, 30, 30},  // past the end: the page holding the last row
      {2, 21, 20, 20},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.page);
    TListPage page{7, 7, k.rows};
    PageTo(page, k.page, k.count);
    EXPECT_EQ(page.start, k.start);
  }
  TListPage page{0, 20, 20};
  EXPECT_TRUE(PageForward(page, 21, false));
  EXPECT_EQ(page.start, 20);
  page.stop = 21;
  EXPECT_FALSE(PageForward(page, 21, false));
  EXPECT_TRUE(PageBackward(page));
  EXPECT_EQ(page.start, 0);
  EXPECT_FALSE(PageBackward(page));
  // The basis editor keeps next on a full last page, not on an empty one.
  EXPECT_TRUE(PageButtons({15, 30, 15}, 30, true).next);
  EXPECT_FALSE(PageButtons({15, 30, 15}, 30, false).next);
  EXPECT_FALSE(PageButtons({30, 30, 15}, 30, true).next);
  EXPECT_FALSE(PageButtons({0, 7, 15}, 7, true).next);
  EXPECT_FALSE(PageButtons({0, 7, 15}, 7, true).previous);
}

// On the last page cleared fields close their gaps in order and trailing ones drop operators;
// fields past the list append. Elsewhere an emptied field keeps its operator.
TEST(CrystalDialogOperators, LastPageClosesGapsAndAppends) {
  TCapturedMessages captured;
  auto c = CrystalWithOperators(40);
  TSymopWorkList w(*c);
  TListPage page{30, 0, 30};
  std::vector<std::string> fields = Field(w, page);
  ASSERT_EQ(page.stop, 40);
  fields[1].clear();                // operator 32 goes, 33.. move up
  fields[12] = "-x+1/2,y,-z";       // appended after the list
  ASSERT_TRUE(w.StorePage(page, fields));
  EXPECT_EQ(w.Count(), 40);
  EXPECT_EQ(w.Text(30), OperatorText(*c, 30));
  EXPECT_EQ(w.Text(31), OperatorText(*c, 32));
  EXPECT_EQ(w.Text(38), OperatorText(*c, 39));
  EXPECT_EQ(w.Text(39), "-x+1/2,y,-z");
  EXPECT_FLOAT_EQ(w.Operator(39).m[0][3], 0.5f);
  EXPECT_FLOAT_EQ(w.Operator(39).m[0][0], -1.0f);
  // The crystal is untouched until the commit.
  EXPECT_EQ(c->mNumSymops, 40);
  EXPECT_EQ(OperatorText(*c, 31), std::string(c->mSymopText[31].data()));

  TListPage first{0, 0, 30};
  fields = Field(w, first);
  fields[4].clear();
  ASSERT_TRUE(w.StorePage(first, fields));
  EXPECT_EQ(w.Count(), 40);
  EXPECT_EQ(w.Text(4), OperatorText(*c, 4));

  w.CommitTo(*c);
  EXPECT_EQ(c->mNumSymops, 40);
  EXPECT_EQ(OperatorText(*c, 39), "-x+1/2,y,-z");
  EXPECT_EQ(c->mModified, 1);
}

TEST(CrystalDialogOperators, RefusesBadTextsAndMoreThan192) {
  TCapturedMessages captured;
  auto c = CrystalWithOperators(192);
  TSymopWorkList w(*c);
  TListPage page{0, 0, 30};
  PageTo(page, 7, w.Count());  // operators 181..192: the last page
  std::vector<std::string> fields = Field(w, page);
  ASSERT_EQ(page.stop - page.start, 12);
  fields[12] = "x,y,z+1/2";
  EXPECT_FALSE(w.StorePage(page, fields));
  EXPECT_EQ(w.Count(), 192);
  ASSERT_EQ(captured.messages.size(), 1u);
  EXPECT_NE(captured.messages[0].find("192"), std::string::npos);

  fields[12].clear();
  fields[3] = "x,y,banana";
  EXPECT_FALSE(w.StorePage(page, fields));
  EXPECT_EQ(w.Text(183), OperatorText(*c, 183));
  EXPECT_FALSE(w.Modified());
  ASSERT_EQ(captured.messages.size(), 2u);
  EXPECT_NE(captured.messages[1].find("184"), std::string::npos);
}

// Deleting a range keeps the order of the rest; bad ranges are refused with a message.
TEST(CrystalDialogOperators, DeleteRanges) {
  TCapturedMessages captured;
  auto c = CrystalWithOperators(6);
  struct Case {
    long first, last;
    bool done;
    std::vector<int> kept;
  };
  const Case cases[] = {
      {2, 4, true, {0, 4, 5}}, {3, 0, true, {0, 1, 3, 4, 5}}, {4, 2, false, {}}, {0, 2, false, {}},
      {5, 7, false, {}},       {6, 6, true, {0, 1, 2, 3, 4}}, {7, 0, false, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.first * 10 + k.last);
    TSymopWorkList w(*c);
    const std::size_t messages = captured.messages.size();
    EXPECT_EQ(w.Delete(k.first, k.last), k.done);
    if (!k.done) {
      EXPECT_EQ(w.Count(), 6);
      EXPECT_EQ(captured.messages.size(), messages + 1);
      continue;
    }
    ASSERT_EQ(w.Count(), static_cast<std::int32_t>(k.kept.size()));
    for (std::size_t i = 0; i < k.kept.size(); ++i)
      EXPECT_EQ(w.Text(static_cast<std::int32_t>(i)), OperatorText(*c, k.kept[i]));
  }
}

// The crystal takes the deletion whole: each operator's matrix moves down with its text, and
// the crystal is marked modified.
TEST(CrystalDialogOperators, DeletionMovesMatricesWithTextsIntoTheCrystal) {
  TCapturedMessages captured;
  TCrystal c;
  std::vector<TMatrix> ops;
  for (int i = 0; i < 6; ++i) {
    TMatrix m(1.0f);
    m.m[0][3] = i / 8.0f;
    ops.push_back(m);
  }
  SetOperators(c, ops);
  ASSERT_EQ(c.mNumSymops, 6);
  const std::string fifth = c.mSymopText[4].data();
  c.mModified = 0;
  TSymopWorkList w(c);
  ASSERT_TRUE(w.Delete(2, 4));
  w.CommitTo(c);
  EXPECT_EQ(c.mNumSymops, 3);
  EXPECT_EQ(c.mModified, 1);
  EXPECT_EQ(c.mSymops[0].m[0][3], 0.0f);
  EXPECT_EQ(c.mSymops[1].m[0][3], 4 / 8.0f);
  EXPECT_EQ(c.mSymops[2].m[0][3], 5 / 8.0f);
  EXPECT_EQ(std::string(c.mSymopText[1].data()), fifth);
  TSymopWorkList again(c);
  ASSERT_TRUE(again.Delete(3, 0));
  again.CommitTo(c);
  EXPECT_EQ(c.mNumSymops, 2);
}

namespace {

std::unique_ptr<TCrystal> CrystalWithBasis(int n) {
  LoadAtomDataFile();
  auto c = std::make_unique<TCrystal>();
  c->mBasisAtoms.assign(static_cast<std::size_t>(n), TAtom());
  for (int i = 0; i < n; ++i) c->mBasisAtoms[static_cast<std::size_t>(i)].x = 0.01f * static_cast<float>(i + 1);
  c->mNumBasisAtoms = n;
  return c;
}

TBasisWorkList::Row RowOf(const char* element, const char* x, const char* y = "0", const char* z = "0",
                          const char* b = "0.5", const char* occ = "1") {
  return {element, x, y, z, b, occ};
}

}  // namespace

TEST(CrystalDialogBasis, StoresSnapsAndMarksChanges) {
  auto c = CrystalWithBasis(2);
  struct Case {
    const char* x;
    float stored;
    bool modified;
  };
  const Case cases[] = {
      {"0.33333", 1.0f / 3.0f, true},
      {"0.3335", 0.3335f, true},
      {"0.66670", 2.0f / 3.0f, true},
      {"0.010001", 0.01f, false},  // within 0.0001 of the value held
      {"", 0.0f, true},            // an emptied field is a change too
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.x);
    TBasisWorkList w(*c);
    TListPage page{0, 0, 15};
    std::vector<TBasisWorkList::Row> rows = w.PageRows(page);
    ASSERT_EQ(page.stop, 2);
    rows[0][1] = k.x;
    w.StorePage(page, rows);
    EXPECT_EQ(w.Atoms()[0].x, k.stored);
    EXPECT_EQ(w.Modified(), k.modified);
  }
  // Empty B and occupancy read 0.5 and 1; a new row appends a copper atom made silicon.
  TBasisWorkList w(*c);
  TListPage page{0, 0, 15};
  std::vector<TBasisWorkList::Row> rows = w.PageRows(page);
  rows[2] = RowOf("Si", "0.25", "0.25", "0.25", "", "");
  w.StorePage(page, rows);
  ASSERT_EQ(w.Count(), 3);
  EXPECT_EQ(w.Atoms()[2].atomicNumber, 14);
  EXPECT_EQ(w.Atoms()[2].symbol, chemsymb[13]);
  EXPECT_EQ(w.Atoms()[2].debyeWaller, 0.5f);
  EXPECT_EQ(w.Atoms()[2].occupancy, 1.0f);
  EXPECT_TRUE(w.Modified());
  EXPECT_EQ(c->mNumBasisAtoms, 2);  // only OK gives the crystal the copy
  ASSERT_TRUE(w.CommitTo(*c));
  EXPECT_EQ(c->mNumBasisAtoms, 3);
  EXPECT_EQ(c->mBasisAtoms[2].x, 0.25f);
}

// A row whose element is cleared ends the page: that row and those below keep their atoms.
TEST(CrystalDialogBasis, ClearedElementEndsThePage) {
  auto c = CrystalWithBasis(4);
  TBasisWorkList w(*c);
  TListPage page{0, 0, 15};
  std::vector<TBasisWorkList::Row> rows = w.PageRows(page);
  rows[0][1] = "0.5";
  rows[1][0] = "";
  rows[2][1] = "0.9";
  w.StorePage(page, rows);
  EXPECT_EQ(w.Count(), 4);
  EXPECT_EQ(w.Atoms()[0].x, 0.5f);
  EXPECT_EQ(w.Atoms()[2].x, 0.01f * 3);
  EXPECT_EQ(page.stop, 1);
}

namespace {
// The field's refusal of its text, as the basis dialog says it.
std::string Refusal(const std::vector<TBasisWorkList::Row>& rows, int row, int column) {
  return NumberFieldRefusal(TBasisWorkList::ColumnField(rows, row, column),
                            rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)])
      .value_or("");
}
}  // namespace

TEST(CrystalDialogBasis, BadNumbersAreFoundByRowAndColumn) {
  std::vector<TBasisWorkList::Row> rows = {RowOf("Cu", "0.1"), RowOf("O", "0.2", "0.3", "1/2"),
                                           RowOf("", "junk")};
  int row = -1, column = -1;
  ASSERT_TRUE(TBasisWorkList::FindBadField(rows, &row, &column));
  EXPECT_EQ(row, 1);
  EXPECT_EQ(column, 3);
  EXPECT_EQ(Refusal(rows, row, column), "\"1/2\" is not a number");
  rows[1][3] = "0,5";
  ASSERT_TRUE(TBasisWorkList::FindBadField(rows, &row, &column));
  EXPECT_EQ(Refusal(rows, row, column), "\"0,5\" is not a number: type a decimal point (0.5)");
  rows[1][3] = "nan";
  EXPECT_TRUE(TBasisWorkList::FindBadField(rows, &row, &column));
  rows[1][3] = " 0.5 ";
  // The row without an element is never read, so its junk does not count.
  EXPECT_FALSE(TBasisWorkList::FindBadField(rows, &row, &column));
}

// A Debye-Waller factor below 0, an occupancy beyond a whole site and a coordinate no float keeps
// as a fraction of the cell are found as bad fields, and said with the range the field keeps.
TEST(CrystalDialogBasis, ValuesNoAtomCanHaveAreFoundByRowAndColumn) {
  const struct {
    TBasisWorkList::Row typed;
    int column;
    const char* message;
  } cases[] = {
      {RowOf("O", "0", "0", "0", "-1"), 4,
       "Row 2, Debye-Waller factor: \"-1\" must lie between 0 and 1000000 \u00c5\u00b2"},
      {RowOf("O", "0", "0", "0", "0.5", "1.5"), 5, "Row 2, occupancy: \"1.5\" must lie between 0 and 1"},
      {RowOf("O", "0", "1e30"), 2, "Row 2, y: \"1e30\" must lie between -1000000 and 1000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const std::vector<TBasisWorkList::Row> rows = {RowOf("Cu", "0.1"), c.typed};
    int row = -1, column = -1;
    ASSERT_TRUE(TBasisWorkList::FindBadField(rows, &row, &column));
    EXPECT_EQ(row, 1);
    EXPECT_EQ(column, c.column);
    EXPECT_EQ(Refusal(rows, row, column), c.message);
  }
  // A half-occupied site with no displacement is sound.
  int row = -1, column = -1;
  EXPECT_FALSE(TBasisWorkList::FindBadField({RowOf("Cu", "0.1", "0", "0", "0", "0.5")}, &row, &column));
}

TEST(CrystalDialogBasis, DeleteRanges) {
  TCapturedMessages captured;
  auto c = CrystalWithBasis(6);
  TBasisWorkList w(*c);
  ASSERT_TRUE(w.Delete(2, 4));
  ASSERT_EQ(w.Count(), 3);
  EXPECT_EQ(w.Atoms()[0].x, 0.01f);
  EXPECT_EQ(w.Atoms()[1].x, 0.01f * 5);
  EXPECT_EQ(w.Atoms()[2].x, 0.01f * 6);
  EXPECT_FALSE(w.Delete(3, 2));
  EXPECT_FALSE(w.Delete(0, 0));
  EXPECT_FALSE(w.Delete(2, 4));
  EXPECT_EQ(w.Count(), 3);
  EXPECT_EQ(captured.messages.size(), 3u);
}
