// Operators from the space-group table: every group and alternative setting against the operator
// sets of International Tables Vol. A (tests/resources/SpaceGroupOperators.txt, written by
// tools/make_space_groups.py straight from gemmi's Hall-symbol table), and the operator texts.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <sstream>

#include "builder/SpaceGroupCoding.h"
#include "tests/builder/BuilderTestSupport.h"

namespace qrvs::builder::test {
namespace {

// Compares the operators that AssembleSpacegroup builds with a reference list, and checks the two
// translators between matrix and text. ReferenceGroups reads the list into TReferenceGroup
// records, and SameSet compares a group's operators regardless of order, with translations taken
// modulo whole cells. The remaining tests cover the order of the operators, the refusals, and
// EncodeSymopText and DecodeSymopText on their own. A refusal must leave the operators passed in
// as they were.
struct TReferenceGroup {
  int number = 0;
  bool alternative = false;
  std::vector<TMatrix> operators;
};

// Each group starts with a line "group number setting count", followed by count lines of nine
// rotation entries and three translations.
std::vector<TReferenceGroup> ReferenceGroups() {
  std::ifstream in(QRVS_SPACE_GROUP_OPERATORS);
  std::vector<TReferenceGroup> groups;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("group ", 0) != 0) continue;
    std::istringstream header(line.substr(6));
    TReferenceGroup g;
    std::string setting;
    int count = 0;
    header >> g.number >> setting >> count;
    g.alternative = setting == "alternative";
    // The count is tested before getline, so no line beyond the group's last operator is consumed.
    for (int i = 0; i < count && std::getline(in, line); ++i) {
      std::istringstream row(line);
      // Starting from the identity supplies the fourth row, which the file does not hold.
      TMatrix m(1.0f);
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) row >> m.m[r][c];
      for (int r = 0; r < 3; ++r) {
        int t = 0;
        row >> t;
        // Translations are stored as whole 24ths, which express halves, thirds, quarters, sixths
        // and eighths: 16 stands for 2/3.
        m.m[r][3] = static_cast<float>(t) / 24.0f;
      }
      g.operators.push_back(m);
    }
    groups.push_back(g);
  }
  return groups;
}

// Same rotation exactly and translations equal modulo 1 within 1e-4.
bool SameModuloLattice(const TMatrix& a, const TMatrix& b) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c)
      if (a.m[r][c] != b.m[r][c]) return false;
    float d = a.m[r][3] - b.m[r][3];
    // Removes whole cells: 2/3 against −1/3 differs by 1, which leaves 0. Rounding to the nearest
    // whole number also lets 0.99999 match 0.
    d -= std::nearbyint(d);
    if (std::fabs(d) > 1e-4f) return false;
  }
  return true;
}

bool SameSet(const std::vector<TMatrix>& ours, const std::vector<TMatrix>& reference) {
  // With equal sizes and distinct reference operators, finding each reference operator also rules
  // out a surplus one in ours.
  if (ours.size() != reference.size()) return false;
  return std::all_of(reference.begin(), reference.end(), [&](const TMatrix& r) {
    return std::any_of(ours.begin(), ours.end(), [&](const TMatrix& o) { return SameModuloLattice(o, r); });
  });
}

std::vector<std::string> Texts(int number, bool originChoice2 = false) {
  TCapturedState captured;
  Xtal x;
  x.originChoice2 = originChoice2;
  // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
  // returns void.
  EXPECT_TRUE(AssembleSpacegroup(captured.state, x, number));
  return x.symopText;
}

TEST(BuilderSpaceGroups, AllGroupsAndSettingsEqualInternationalTables) {
  const auto groups = ReferenceGroups();
  // The 230 space groups and 31 alternative settings; a file cut short would otherwise pass with
  // fewer comparisons.
  ASSERT_EQ(groups.size(), 230u + 31u);
  // Shared by all groups, so the check after the loop covers the messages of the whole run.
  TCapturedState captured;
  for (const TReferenceGroup& reference : groups) {
    SCOPED_TRACE(std::to_string(reference.number) + (reference.alternative ? " alternative" : ""));
    Xtal x;
    x.originChoice2 = reference.alternative;
    ASSERT_TRUE(AssembleSpacegroup(captured.state, x, reference.number));
    EXPECT_TRUE(SameSet(x.symop, reference.operators));
    ASSERT_EQ(x.symopText.size(), x.symop.size());
    EXPECT_EQ(x.symop.front(), TMatrix(1.0f));
    // The texts say the matrices, and fit the record's 39 characters.
    for (std::size_t i = 0; i < x.symop.size(); ++i) {
      TMatrix decoded;
      ASSERT_TRUE(DecodeSymopText(x.symopText[i], decoded)) << x.symopText[i];
      // Exact equality: a third written as text must come back as the same float that the table
      // gave.
      EXPECT_EQ(decoded, x.symop[i]) << x.symopText[i];
    }
  }
  EXPECT_TRUE(captured.messages.empty());
}

TEST(BuilderSpaceGroups, RecordsOfTheTableMultiplyOutInOrder) {
  EXPECT_EQ(Texts(1), std::vector<std::string>{"x,y,z"});
  // P2₁/c: the second half is the first half times the inversion, in the same order.
  TCapturedState captured;
  Xtal x;
  ASSERT_TRUE(AssembleSpacegroup(captured.state, x, 14));
  ASSERT_EQ(x.symop.size(), 4u);
  for (std::size_t i = 0; i < 2; ++i) {
    // Negating rotation and translation together applies the inversion after the operator. The
    // floor then brings the translation back into 0 to 1, for example −0.5 to 0.5.
    TMatrix inverted = x.symop[i];
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c) inverted.m[r][c] = -inverted.m[r][c];
    for (int r = 0; r < 3; ++r) inverted.m[r][3] -= std::floor(inverted.m[r][3]);
    EXPECT_TRUE(SameModuloLattice(x.symop[i + 2], inverted)) << x.symopText[i + 2];
  }
  // P3₁: the 1/3 screw returns exactly to the identity at its third power.
  auto screw = Texts(144);
  ASSERT_EQ(screw.front(), "x,y,z");
  // Only the identity's place at the front matters here; sorting makes the comparison independent
  // of the order of the other two.
  std::sort(screw.begin(), screw.end());
  EXPECT_EQ(screw, (std::vector<std::string>{"-x+y,-x,z+2/3", "-y,x-y,z+1/3", "x,y,z"}));
  // Fm-3m has no second origin: the setting flag changes nothing.
  EXPECT_EQ(Texts(225, true), Texts(225, false));
  // Fd-3m does: origin 2 puts an inversion centre at the origin, origin 1 does not.
  const auto origin2 = Texts(227, true);
  EXPECT_NE(std::find(origin2.begin(), origin2.end(), "-x,-y,-z"), origin2.end());
  const auto origin1 = Texts(227, false);
  EXPECT_EQ(std::find(origin1.begin(), origin1.end(), "-x,-y,-z"), origin1.end());
}

TEST(BuilderSpaceGroups, MissingTableOrNumberRefusesAndKeepsTheOperators) {
  // A folder without any files, so the table cannot be found in it.
  const auto empty = std::filesystem::temp_directory_path() / "qrvs-builder-no-tables";
  std::filesystem::create_directories(empty);
  TCapturedState captured;
  Xtal x;
  x.symopText = {"x,y,z", "-x,-y,-z"};
  x.symop = {TMatrix(1.0f), TMatrix(-1.0f)};
  // Restores the corner element to 1, so that the second operator is a proper inversion.
  x.symop[1].m[3][3] = 1.0f;
  const Xtal before = x;
  {
    TResourceFolder folder(empty);
    EXPECT_FALSE(AssembleSpacegroup(captured.state, x, 225));
  }
  EXPECT_FALSE(AssembleSpacegroup(captured.state, x, 231));
  EXPECT_FALSE(AssembleSpacegroup(captured.state, x, 0));
  EXPECT_EQ(x.symopText, before.symopText);
  EXPECT_EQ(x.symop, before.symop);
  // Each of the three refusals reports once; the wording is checked only for the missing table.
  ASSERT_EQ(captured.messages.size(), 3u);
  EXPECT_EQ(captured.messages[0], "Unable to load the SpaceGroups");
  std::filesystem::remove_all(empty);
}

TEST(BuilderSpaceGroups, EncodeSnapsAndFoldsTranslations) {
  // Encoding also rewrites the operator to agree with its text. 0.4999 is close enough to become
  // 1/2, 0.3 stays a decimal with three places, and −0.25 is first folded to 0.75.
  const struct {
    float translation;
    const char* text;
    float stored;
  } cases[] = {{0.4999f, "x+1/2,y,z", 0.5f}, {0.3f, "x+0.300,y,z", 0.3f}, {-0.25f, "x+0.750,y,z", 0.75f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    GENERATOR op(1.0f);
    op.m[0][3] = c.translation;
    std::string text;
    ASSERT_TRUE(EncodeSymopText(text, op));
    EXPECT_EQ(text, c.text);
    EXPECT_FLOAT_EQ(op.m[0][3], c.stored);
  }
  // A text longer than a record's 39 characters is refused, the operator left alone.
  GENERATOR long_(1.0f);
  // Each row gets a second letter with the coefficient 0.3 and a translation that is no simple
  // fraction, which makes the text too long.
  for (int r = 0; r < 3; ++r) long_.m[r][3] = 0.123457f, long_.m[r][(r + 1) % 3] = 0.3f;
  const GENERATOR kept = long_;
  std::string text = "old";
  EXPECT_FALSE(EncodeSymopText(text, long_));
  // On refusal the text is emptied, so the old one cannot be mistaken for a result.
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(long_, kept);
}

TEST(BuilderSpaceGroups, DecodeReadsTheRowsOfTheText) {
  const struct {
    const char* text;
    std::array<float, 12> rows;  // three rows of rotation and translation
  } cases[] = {
      {"-x+1/2, y , -z", {-1, 0, 0, 0.5f, 0, 1, 0, 0, 0, 0, -1, 0}},
      {"x-y,x,z", {1, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0}},
      {"x+0.25,y-0.5,z", {1, 0, 0, 0.25f, 0, 1, 0, -0.5f, 0, 0, 1, 0}},
      // A digit before a letter is its coefficient, never a translation.
      {"2x,y,z", {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    GENERATOR op;
    ASSERT_TRUE(DecodeSymopText(c.text, op));
    // Four values per row, the translation last. Unlike encoding, decoding does not fold: y−0.5
    // stays −0.5.
    for (int r = 0; r < 3; ++r)
      for (int col = 0; col < 4; ++col) EXPECT_FLOAT_EQ(op.m[r][col], c.rows[r * 4 + col]);
    EXPECT_EQ(op.m[3][3], 1.0f);
  }
  // In turn: too few parts, too many parts, an unknown letter, an empty text, and one that is well
  // formed but longer than 39 characters.
  for (const char* bad : {"x,y", "x,y,z,x", "x,y,q", "", "x+1/2+0.1111111111111,y+0.222222222222,-z"}) {
    SCOPED_TRACE(bad);
    // Starts from 2 on the diagonal, so that a partly written result or a reset to the identity
    // would show.
    GENERATOR op(2.0f);
    const GENERATOR kept = op;
    EXPECT_FALSE(DecodeSymopText(bad, op));
    EXPECT_EQ(op, kept);
  }
}

}  // namespace
}  // namespace qrvs::builder::test
