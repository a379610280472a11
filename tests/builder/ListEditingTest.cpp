// The list editors' pages apart from their windows: page starts, the snapping of typed
// fractions, the reading back of basis rows and operator texts, and the checked delete range.

#include <gtest/gtest.h>

#include <numbers>

#include <string>
#include <vector>

#include "builder/ListEditing.h"
#include "crystal/ElementData.h"
#include "tests/builder/BuilderTestSupport.h"

namespace qrvs::builder::test {
namespace {

// Checks the list editors' logic on plain vectors and strings, without a window. Basis and Shown
// produce atoms and the page texts an editor would hold; a test alters some texts, hands them to
// ReadBasisPage or ReadSymopPage and compares both the returned record and the list edited in
// place. Row numbers in refusals count from 1, while page starts and list indices count from 0. A
// refused page must leave the list as it was.
TEST(BuilderListPaging, PagesOfTwentyEndOnTheLastPage) {
  struct Case {
    std::int32_t page, count, first;
  };
  // The start is (page - 1) * 20, held between 0 and the last page's start. Page 9 of 45 atoms
  // falls back to 40. With exactly 40 atoms page 3 still exists and is empty, starting at 40, one
  // past the last atom.
  for (const Case& c : {Case{1, 45, 0}, Case{2, 45, 20}, Case{3, 45, 40}, Case{9, 45, 40}, Case{0, 45, 0},
                        Case{-4, 45, 0}, Case{2, 40, 20}, Case{3, 40, 40}, Case{9, 40, 40}, Case{1, 0, 0}}) {
    SCOPED_TRACE(std::to_string(c.page) + " of " + std::to_string(c.count));
    EXPECT_EQ(PageStart(c.page, c.count, kAtomListPageRows), c.first);
  }
  EXPECT_EQ(PageStart(3, 31, kBasisPageRows), 30);
}

TEST(BuilderListPaging, ThirdsAndSixthsAreSnapped) {
  struct Case {
    float typed, stored;
  };
  // 0.3333 is about 0.00003 from 1/3 and is snapped; 0.3335 is about 0.00017 away and stays as
  // typed. The comparison is exact, so a snapped value has to be the float nearest to the true
  // fraction.
  for (const Case& c : {Case{0.3333f, static_cast<float>(1.0 / 3.0)}, Case{0.3335f, 0.3335f},
                        Case{0.16667f, static_cast<float>(1.0 / 6.0)}, Case{0.6667f, static_cast<float>(2.0 / 3.0)},
                        Case{0.8333f, static_cast<float>(5.0 / 6.0)}, Case{0.25f, 0.25f}}) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(SnapFraction(c.typed), c.stored);
  }
}

// Positions of sixty-fourths, which read back exactly from six decimals.
std::vector<AtomRec> Basis(int n) {
  std::vector<AtomRec> basis;
  // 1/64 is 0.015625, exactly six decimals, so printing and reading such a value loses nothing and
  // a reported change must come from the test's own edit.
  for (int i = 0; i < n; ++i) basis.push_back(Atom(14, static_cast<float>(i) / 64.0f, 0.25f, 0.5f));
  return basis;
}

// The rows of a page as the editor shows them ("%f"), padded with empty rows.
std::vector<TBasisRowText> Shown(const std::vector<AtomRec>& basis, std::size_t first) {
  std::vector<TBasisRowText> rows(static_cast<std::size_t>(kBasisPageRows));
  auto f = [](float v) {
    char b[32];
    std::snprintf(b, sizeof b, "%f", v);
    return std::string(b);
  };
  // Stops at the end of the page or of the basis, whichever comes first; rows beyond the last atom
  // keep their empty texts.
  for (std::size_t k = 0; k < rows.size() && first + k < basis.size(); ++k) {
    const AtomRec& a = basis[first + k];
    rows[k] = {a.symbol, f(a.x), f(a.y), f(a.z), f(a.thermal), f(a.occupancy)};
  }
  return rows;
}

TEST(BuilderBasisPage, UntouchedRowsReadBackUnchangedUnlessTheTextRounds) {
  std::vector<AtomRec> basis = Basis(3);
  // Shown as 0.333333, which is a different float; snapping on reading restores 1/3, so the page
  // counts as unchanged.
  basis[1].x = static_cast<float>(1.0 / 3.0);
  TPageRead read = ReadBasisPage(basis, 0, 3, Shown(basis, 0), 1000);
  EXPECT_FALSE(read.changed);
  EXPECT_EQ(read.last, 3);
  // The seventh decimal is lost in the text and no fraction is near enough to snap to, so reading
  // the untouched row stores 0.123457 and reports a change.
  basis[2].y = 0.1234567f;
  const auto rows = Shown(basis, 0);
  read = ReadBasisPage(basis, 0, 3, rows, 1000);
  EXPECT_TRUE(read.changed);
  EXPECT_EQ(basis[2].y, 0.123457f);
}

// On the last page the filled rows are packed in order: a skipped row neither holds a stale
// record nor loses the atom typed below it; a new row takes B 0.5 and occupancy 1; a cleared
// last element removes its atom.
TEST(BuilderBasisPage, RowsOfTheLastPageArePackedInOrder) {
  std::vector<AtomRec> basis = Basis(3);
  auto rows = Shown(basis, 0);
  // With row 2 cleared, rows 3 and 6 move up to indices 1 and 2: three atoms less one plus one
  // leaves the end at 3.
  rows[1].element = "";
  // Covers the input clean-up in one row: the lower-case symbol becomes "O", 0.16667 snaps to 1/6
  // and the empty z reads as 0.
  rows[5] = {"o", "0.5", "0.16667", "", "", ""};
  TPageRead read = ReadBasisPage(basis, 0, 3, rows, 1000);
  ASSERT_FALSE(read.Refused());
  EXPECT_TRUE(read.changed);
  EXPECT_EQ(read.last, 3);
  ASSERT_EQ(basis.size(), 3u);
  EXPECT_EQ(basis[0].x, 0.0f);
  EXPECT_EQ(basis[1].x, 2.0f / 64.0f);  // the former third row
  EXPECT_EQ(basis[2].atomicNumber, 8);
  EXPECT_STREQ(basis[2].symbol, "O");
  EXPECT_EQ(basis[2].x, 0.5f);
  EXPECT_EQ(basis[2].y, static_cast<float>(1.0 / 6.0));
  EXPECT_EQ(basis[2].z, 0.0f);
  EXPECT_EQ(basis[2].thermal, 0.5f);
  EXPECT_EQ(basis[2].occupancy, 1.0f);

  rows = Shown(basis, 0);
  rows[2].element = "";
  read = ReadBasisPage(basis, 0, 3, rows, 1000);
  EXPECT_TRUE(read.changed);
  EXPECT_EQ(basis.size(), 2u);
}

TEST(BuilderBasisPage, AClearedRowOfAFullPageKeepsItsValues) {
  std::vector<AtomRec> basis = Basis(20);
  const std::vector<AtomRec> before = basis;
  auto rows = Shown(basis, 0);
  // With more atoms following the page, an empty element does not delete. The row is skipped as a
  // whole, so the 0.9 values typed beside it are dropped too.
  rows[4] = {"", "0.9", "0.9", "0.9", "", ""};
  const TPageRead read = ReadBasisPage(basis, 0, kBasisPageRows, rows, 1000);
  EXPECT_FALSE(read.changed);
  EXPECT_EQ(read.last, kBasisPageRows);
  ASSERT_EQ(basis.size(), 20u);
  EXPECT_EQ(basis[4].x, before[4].x);
}

TEST(BuilderBasisPage, RowsPastTheCapacityAndNonNumbersAreRefusedNamingTheRow) {
  std::vector<AtomRec> basis = Basis(3);
  const std::vector<AtomRec> before = basis;
  auto rows = Shown(basis, 0);
  rows[3] = {"Fe", "0.1", "", "", "", ""};
  // The limit passed is one more than the number of atoms admitted: 4 leaves room for 3, which the
  // basis already holds, so the fourth row is refused.
  TPageRead read = ReadBasisPage(basis, 0, 3, rows, 4);  // room for 3
  EXPECT_TRUE(read.Refused());
  EXPECT_EQ(read.row, 4);
  EXPECT_EQ(read.message, "Row 4: the basis holds at most 3 atoms");
  EXPECT_EQ(basis.size(), before.size());

  rows = Shown(basis, 0);
  rows[1].y = "0.2.5";
  read = ReadBasisPage(basis, 0, 3, rows, 1000);
  EXPECT_EQ(read.message, "\"0.2.5\" is not a number");
  // Columns count from the element at 0, so y is 2 and occupancy 5.
  EXPECT_EQ(read.column, 2);
  EXPECT_EQ(basis[1].y, before[1].y);
}

// A B below 0 (no atom vibrates less than not at all), an occupancy beyond a whole site, and a
// coordinate no float keeps as a fraction of the cell are refused naming the row and the field;
// the basis keeps its atoms.
TEST(BuilderBasisPage, ValuesNoAtomCanHaveAreRefusedNamingTheField) {
  // The pointer to member lets one loop spoil a different field in each case while the other texts
  // of the row stay valid, so the refusal can come from that field alone.
  const struct {
    std::string TBasisRowText::*field;
    int column;
    const char* typed;
    const char* refusal;
  } cases[] = {
      {&TBasisRowText::thermal, 4, "-0.5", "Row 2: B must lie between 0 and 1000000 \u00c5\u00b2"},
      {&TBasisRowText::occupancy, 5, "1.5", "Row 2: occupancy must lie between 0 and 1"},
      {&TBasisRowText::occupancy, 5, "-0.1", "Row 2: occupancy must lie between 0 and 1"},
      {&TBasisRowText::x, 1, "1e300", "Row 2: x must lie between -1000000 and 1000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    std::vector<AtomRec> basis = Basis(3);
    const std::vector<AtomRec> before = basis;
    auto rows = Shown(basis, 0);
    rows[1].*c.field = c.typed;
    const TPageRead read = ReadBasisPage(basis, 0, 3, rows, 1000);
    EXPECT_EQ(read.message, c.refusal);
    EXPECT_EQ(read.row, 2);
    EXPECT_EQ(read.column, c.column);
    EXPECT_EQ(basis[1].occupancy, before[1].occupancy);
    EXPECT_EQ(basis[1].thermal, before[1].thermal);
  }
  // A half-occupied site with B 0 is an atom.
  std::vector<AtomRec> basis = Basis(3);
  auto rows = Shown(basis, 0);
  // 0 is the lower bound of B and is itself accepted.
  rows[1].thermal = "0", rows[1].occupancy = "0.5";
  EXPECT_FALSE(ReadBasisPage(basis, 0, 3, rows, 1000).Refused());
  EXPECT_EQ(basis[1].occupancy, 0.5f);
}

TEST(BuilderSymopPage, TextsArePackedAndLimitsRefusedNamingTheRow) {
  std::vector<std::string> texts = {"x,y,z", "-x,-y,z"};
  std::vector<std::string> rows(static_cast<std::size_t>(kSymopPageRows));
  rows[0] = "x,y,z";
  // Row 2 is empty, so "-x,-y,z" is removed and the text from row 4 takes its place at index 1.
  rows[3] = "-x,-y,-z";
  const float right = static_cast<float>(std::numbers::pi / 2);
  // Angles are in radians. The cubic shape matters for the last two cases below, whose matrices
  // are whole-numbered with determinant 1 and fail just because they turn the 5 long b edge into a
  // face diagonal of about 7.07.
  const TUnitCell cubic(5, 5, 5, right, right, right);
  TPageRead read = ReadSymopPage(texts, 0, 2, rows, cubic);
  EXPECT_TRUE(read.changed);
  EXPECT_EQ(texts, (std::vector<std::string>{"x,y,z", "-x,-y,-z"}));

  struct Case {
    const char* name;
    std::string text;
    std::string message;
  };
  // 18 characters, 21 blanks and the closing x make 40, one above the limit; the x keeps the
  // blanks from being trailing ones.
  const std::string longText = "x+1/2,y+1/2,z+1/2 " + std::string(21, ' ') + "x";
  for (const Case& c : {Case{"undecodable", "x,y", "Row 2: \"x,y\" is not an operator"},
                        Case{"40 characters", longText, "Row 2: an operator has at most 39 characters"},
                        Case{"no whole numbers", "2.5x,y,z",
                             "Row 2: \"2.5x,y,z\" is no symmetry operation: its rotation is not a matrix of whole "
                             "numbers with determinant 1 or -1"},
                        Case{"a shear", "x+y,y,z",
                             "Row 2: \"x+y,y,z\" is no symmetry operation: its rotation does not keep the lengths "
                             "and angles of the cell"},
                        Case{"a three-fold axis of no cubic cell's c", "-y,x-y,z",
                             "Row 2: \"-y,x-y,z\" is no symmetry operation: its rotation does not keep the lengths "
                             "and angles of the cell"}}) {
    SCOPED_TRACE(c.name);
    // A fresh copy per case, so that a partial write before the refusal would show against texts.
    std::vector<std::string> kept = texts;
    rows.assign(static_cast<std::size_t>(kSymopPageRows), "");
    rows[0] = "x,y,z";
    rows[1] = c.text;
    read = ReadSymopPage(kept, 0, 2, rows, cubic);
    EXPECT_EQ(read.message, c.message);
    EXPECT_EQ(kept, texts);
  }

  std::vector<std::string> full(191, "x,y,z");
  rows.assign(static_cast<std::size_t>(kSymopPageRows), "");
  for (std::size_t k = 0; k < 11; ++k) rows[k] = "x,y,z";
  // The page starts at 180 and its first 11 rows hold operators 181 to 191. The first new row
  // would be number 192 and fit; the second is 193 and refuses the page, so neither is added.
  rows[11] = rows[12] = "-x,-y,-z";
  read = ReadSymopPage(full, 180, 11, rows, cubic);
  EXPECT_EQ(read.message, "Row 193: a crystal has at most 192 operators");
  EXPECT_EQ(full.size(), 191u);
}

TEST(BuilderDeleteRange, TheRangeIsCheckedAgainstTheCount) {
  struct Case {
    const char* first;
    const char* last;
    std::int32_t start, count;
  };
  // Rows are typed from 1 and returned as a start from 0 with a count: "2" to "4" gives 1 and 3.
  // An empty last field means a single row; an empty first one is refused.
  for (const Case& c : {Case{"2", "4", 1, 3}, Case{"3", "", 2, 1}, Case{"10", "10", 9, 1}, Case{"1", "10", 0, 10},
                        Case{"", "", 0, 0}, Case{"4", "2", 0, 0}, Case{"-1", "2", 0, 0}, Case{"0", "1", 0, 0},
                        Case{"9", "11", 0, 0}, Case{"x", "2", 0, 0}}) {
    SCOPED_TRACE(std::string(c.first) + "-" + c.last);
    const TDeleteRange r = CheckDeleteRange(c.first, c.last, 10);
    EXPECT_EQ(r.first, c.start);
    EXPECT_EQ(r.count, c.count);
    // A message and a non-zero count exclude each other, so a refused range never carries rows to
    // delete.
    EXPECT_EQ(r.message.empty(), c.count > 0);
  }
  EXPECT_EQ(CheckDeleteRange("1", "", 0).message, "There is nothing to delete");
  // A last row that is no number is said so, and it is the field to mend; one past the count gets
  // the range's message.
  const TDeleteRange comma = CheckDeleteRange("2", "2,5", 10);
  EXPECT_EQ(comma.message, "\"2,5\" is not a number: type a decimal point (2.5)");
  EXPECT_EQ(comma.item, 6);
  const TDeleteRange beyond = CheckDeleteRange("9", "11", 10);
  EXPECT_EQ(beyond.message, "Enter the rows to delete as numbers from 1 to 10, the first not above the last");
  EXPECT_EQ(beyond.item, 6);
}

}  // namespace
}  // namespace qrvs::builder::test
