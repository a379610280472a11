// The space-group generator table ('TEXT' 1000) and the Hermann-Mauguin symbols. Each record is
// decoded here from its documented layout and multiplied out exactly (translations in 1/24ths),
// generator by generator in the table's order; the operator sets are compared with the
// multiplicities of the general positions and with the full operator sets of International
// Tables Vol. A (SpaceGroupOperators.txt, written by tools/make_space_groups.py from gemmi's
// table, not from the records), in both settings of every group.

#include "tests/resources/BigEndian.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Group n stands at index n - 1, here as in the multiplicities and the records.
const char* const kSpaceGroupSymbols[] = {
#include "resources/tables/SpaceGroupSymbols.inc"
};
static_assert(std::size(kSpaceGroupSymbols) == 230);

// Rotation codes of the 64 generator rotations, numbered from 1.
constexpr std::array<unsigned, 64> kRotationCodes = {
    040201, 0442201, 0440211, 042211,  010402,  0114402, 014422,  0110422, 020104,  0220144, 0221104,
    021144, 020411,  012204,  0440102, 0224411, 0112244, 0441122, 0220401, 010244,  041102,  024401,
    0110204, 040122, 0442211, 040211,  042201,  0440201, 0114422, 010422,  0110402, 014402,  0221144,
    021104, 020144,  0220104, 0224401, 0110244, 041122,  020401,  010204,  040102,  024411,  0112204,
    0440122, 0220411, 012244, 0441102, 0222601, 0464401, 0260401, 024601,  0262211, 0444611, 0460211,
    042611, 024611,  0260411, 0464411, 0222611, 0460201, 042601,  0262201, 0444601};

// Multiplicity of the general position (conventional cell), space groups 1 to 230.
constexpr std::array<int, 230> kMultiplicity = {
    1,  2,  2,  2,  4,  2,  2,  4,  4,  4,  4,  8,  4,  4,  8,  4,  4,  4,  4,  8,  8,  16, 8,  8,
    4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  8,  8,  8,  8,  8,  8,  8,  16, 16, 8,  8,  8,  8,  8,
    8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  16, 16, 16, 16, 16, 16, 32, 32, 16, 16,
    16, 16, 4,  4,  4,  4,  8,  8,  4,  8,  8,  8,  8,  8,  16, 16, 8,  8,  8,  8,  8,  8,  8,  8,
    16, 16, 8,  8,  8,  8,  8,  8,  8,  8,  16, 16, 16, 16, 8,  8,  8,  8,  8,  8,  8,  8,  16, 16,
    16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 32, 32, 32, 32, 3,  3,
    3,  9,  6,  18, 6,  6,  6,  6,  6,  6,  18, 6,  6,  6,  6,  18, 18, 12, 12, 12, 12, 36, 36, 6,
    6,  6,  6,  6,  6,  6,  12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 24, 24,
    24, 24, 12, 48, 24, 12, 24, 24, 24, 96, 96, 48, 24, 48, 24, 24, 96, 96, 48, 24, 24, 48, 24, 96,
    48, 24, 96, 48, 48, 48, 48, 48, 192, 192, 192, 192, 96, 96};

// Groups with two origin choices, and the rhombohedral groups (International Tables Vol. A).
const std::set<int> kOriginChoiceGroups = {48,  50,  59,  68,  70,  85,  86,  88,  125, 126, 129, 130,
                                           133, 134, 137, 138, 141, 142, 201, 203, 222, 224, 227, 228};
// No number is in both this set and the origin choice set, so their sizes add up to the count of
// groups with a second setting: 24 + 7 = 31.
const std::set<int> kRhombohedralGroups = {146, 148, 155, 160, 161, 166, 167};

// Halves, thirds, quarters, sixths and eighths are whole numbers of 24ths (12, 8, 6, 4, 3), so
// operators can be compared exactly, without a tolerance.
constexpr int kDen = 24;

// An operator with an integer rotation and a translation in 1/24ths, reduced into [0, 24).
struct Op {
  // Starts as all zeros: Multiply adds into it, and Decode and Identity set only the elements that
  // are not zero.
  std::array<std::array<int, 3>, 3> r{};
  std::array<int, 3> t{};
  // Gives std::set its order and std::find its equality. Two operators that differ by a lattice
  // vector compare equal only if both translations have been through Mod.
  auto operator<=>(const Op&) const = default;
};

// Failures print operators as rotation rows and translation in 1/24ths.
void PrintTo(const Op& op, std::ostream* os) {
  *os << "(";
  for (const auto& row : op.r) *os << row[0] << " " << row[1] << " " << row[2] << " | ";
  *os << op.t[0] << " " << op.t[1] << " " << op.t[2] << ")";
}

Op Identity() {
  Op op;
  for (int i = 0; i < 3; ++i) op.r[i][i] = 1;
  return op;
}

// The remainder in C++ keeps the sign of v, hence the second step: -6 gives -6, then 18; 30 gives
// 6, then 30, then 6.
int Mod(int v) { return ((v % kDen) + kDen) % kDen; }

// The operator that applies b first and then a: rotation A.B, translation A.b + a. For -x, y+1/2,
// -z+1/2 times itself, y gets 12 + 12 = 24, reduced to 0, and z gets 12 - 12 = 0, so the product
// is the identity.
Op Multiply(const Op& a, const Op& b) {
  Op out;
  for (int i = 0; i < 3; ++i) {
    int t = a.t[i];
    for (int j = 0; j < 3; ++j) {
      t += a.r[i][j] * b.t[j];
      for (int k = 0; k < 3; ++k) out.r[i][j] += a.r[i][k] * b.r[k][j];
    }
    out.t[i] = Mod(t);
  }
  return out;
}

// The rotation code: six octal digits from the most significant, signs then members of rows
// x, y, z; within a digit 4 is column x, 2 column y, 1 column z.
Op Decode(unsigned rotation, unsigned translation) {
  Op op;
  // The lowest six bits belong to row z, so the rows are filled from the last to the first. Code
  // 042211 is read as the digit pairs 04, 22, 11: x, -y, -z.
  for (int row = 2; row >= 0; --row) {
    const unsigned members = rotation & 7, signs = (rotation >> 3) & 7;
    rotation >>= 6;
    for (int col = 0; col < 3; ++col) {
      const unsigned bit = 4u >> col;
      // A sign bit counts only where the member bit is set as well. Two members in a row give a
      // sum, as the hexagonal rotations need: the pair 26 is x - y.
      if (members & bit) op.r[row][col] = (signs & bit) ? -1 : 1;
    }
  }
  for (int axis = 0; axis < 3; ++axis) {
    // One byte for each axis, x in the highest of the three: numerator in the upper four bits,
    // denominator in the lower four.
    const unsigned byte = (translation >> (8 * (2 - axis))) & 0xFF;
    int num = static_cast<int>(byte >> 4);
    const int den = static_cast<int>(byte & 0xF);
    // Numerators above 8 stand for negative ones: 9 is -1, so byte 0x94 is -1/4, which is -6 and
    // is stored as 18.
    if (num > 8) num = 8 - num;
    // A zero denominator means no translation along this axis. The test has to come before the
    // divisions by den.
    if (den == 0) continue;
    // Another denominator, such as 5, would be cut to a wrong whole number of 24ths by the
    // division below.
    EXPECT_EQ(kDen % den, 0) << "denominator " << den;
    op.t[axis] = Mod(num * (kDen / den));
  }
  return op;
}

// One record as read from its text, not yet decoded: group number, inversion flag, generators, and
// the change to the second setting if there is one.
struct Record {
  int number = 0;
  bool centrosymmetric = false;
  // Number of the rotation, counted from 1 as in kRotationCodes, with its packed translation; the
  // order matters to Expand.
  std::vector<std::pair<int, unsigned>> generators;
  bool hasSetting = false;
  // Same packing as a rotation code and a generator translation, so Decode reads them too. They
  // hold a transformation only when hasSetting is true.
  unsigned settingRotation = 0, settingTranslation = 0;
};

Record Parse(const std::string& text) {
  std::istringstream in(text);
  Record r;
  // A field that the text ends before keeps its -1 and so fails its range check, where a start
  // value of 0 would pass.
  int centro = -1, n = -1, flag = -1;
  in >> r.number >> centro >> n;
  EXPECT_TRUE(centro == 0 || centro == 1) << text;
  EXPECT_TRUE(n >= 0 && n <= 20) << text;
  for (int i = 0; i < n; ++i) {
    int g = 0;
    std::string code;
    in >> g >> code;
    EXPECT_TRUE(g >= 1 && g <= 64) << text;
    // Rotation numbers are decimal in the text, but translations are hexadecimal, and the rotation
    // of the setting further down is octal.
    r.generators.emplace_back(g, static_cast<unsigned>(std::stoul(code, nullptr, 16)));
  }
  in >> flag;
  EXPECT_TRUE(flag == 0 || flag == 1) << text;
  r.centrosymmetric = centro == 1;
  r.hasSetting = flag == 1;
  if (r.hasSetting) {
    std::string rot, trans;
    in >> rot >> trans;
    r.settingRotation = static_cast<unsigned>(std::stoul(rot, nullptr, 8));
    r.settingTranslation = static_cast<unsigned>(std::stoul(trans, nullptr, 16));
  }
  std::string rest;
  // The extraction has to fail here: anything but white space after the last field means that the
  // generator count or the setting flag does not fit the text.
  EXPECT_FALSE(in >> rest) << "trailing text in " << text;
  return r;
}

// P W P^-1 with P's translation p: rotation P.W.adj(P)/det(P), translation P(w - W p) + p, the
// inverse of P taken as (P^-1, -p) as the crystal code takes it.
Op ToAlternativeSetting(const Op& w, const Op& p) {
  const auto& m = p.r;
  // adj(P) is det(P) times the inverse of P, so working with it keeps everything in integers until
  // one division by det at the end. P must not be singular.
  const int det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                  m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                  m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  std::array<std::array<int, 3>, 3> adj{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // Taking rows and columns cyclically gives each cofactor its sign without a separate factor
      // of -1; the swapped roles of i and j make the transpose.
      const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
      adj[i][j] = m[r0][c0] * m[r1][c1] - m[r0][c1] * m[r1][c0];
    }
  Op out;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      int sum = 0;
      for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 3; ++l) sum += m[i][k] * w.r[k][l] * adj[l][j];
      // The division below drops any remainder, so a rotation that is not integral in the new axes
      // has to be reported here.
      EXPECT_EQ(sum % det, 0) << "setting transformation leaves a fractional rotation";
      out.r[i][j] = sum / det;
    }
  std::array<int, 3> inner{};
  for (int i = 0; i < 3; ++i) {
    inner[i] = w.t[i];
    for (int j = 0; j < 3; ++j) inner[i] -= w.r[i][j] * p.t[j];
    // Reducing before P is applied changes nothing in the result: P is integral and takes whole
    // lattice vectors to whole lattice vectors.
    inner[i] = Mod(inner[i]);
  }
  for (int i = 0; i < 3; ++i) {
    // With P's rotation the identity, this is a plain shift of origin: an inversion at the origin
    // and p = 6 give inner = 6 and t = 12, a centre that is no longer at the origin.
    int t = p.t[i];
    for (int j = 0; j < 3; ++j) t += m[i][j] * inner[j];
    out.t[i] = Mod(t);
  }
  return out;
}

// Each power of each generator times the operators present before that generator, new
// products appended; then, for a centrosymmetric record, every operator times the inversion.
std::vector<Op> Expand(const Record& record, bool alternative) {
  const Op identity = Identity();
  Op setting;
  // A record without a second setting gives its standard operators even when the alternative is
  // asked for.
  const bool transform = alternative && record.hasSetting;
  if (transform) setting = Decode(record.settingRotation, record.settingTranslation);
  std::vector<Op> ops{identity};
  for (const auto& [number, translation] : record.generators) {
    Op g = Decode(kRotationCodes[number - 1], translation);
    // The generators are transformed before they are multiplied out. A centring translation that
    // becomes a whole lattice vector in the new axes turns into the identity here and adds no
    // operators, which is how the rhombohedral setting ends up with a third of them.
    if (transform) g = ToAlternativeSetting(g, setting);
    // Fixed before the loop, because ops grows inside it and the new products must not be
    // multiplied again by the same generator.
    const std::size_t before = ops.size();
    Op p = g;
    int powers = 0;
    for (;;) {
      for (std::size_t l = 0; l < before; ++l) {
        const Op product = Multiply(p, ops[l]);
        // A power of this generator may already be among the products of earlier ones. The search
        // keeps the list free of repeats and in order of first appearance.
        if (std::find(ops.begin(), ops.end(), product) == ops.end()) ops.push_back(product);
      }
      p = Multiply(g, p);
      // Translations count modulo the lattice, so a fourfold screw with 1/4 along its axis closes
      // at the fourth power: 6, 12, 18, then 24, which is 0.
      if (p == identity) break;
      // A wrongly decoded generator may never return to the identity; without this limit the loop
      // would not end.
      if (++powers > 12) {
        ADD_FAILURE() << "generator " << number << " of group " << record.number << " never closes";
        return ops;
      }
    }
  }
  if (record.centrosymmetric) {
    // This inversion is at the origin of whichever setting is being built and is not transformed.
    // A group whose centre lies elsewhere in the standard setting therefore has to get it from a
    // generator, with the flag at 0.
    Op inversion;
    for (int i = 0; i < 3; ++i) inversion.r[i][i] = -1;
    const std::size_t n = ops.size();
    // No search for repeats here: if the generators already gave an inversion at the origin, the
    // list would hold duplicates, which ExpectGroup reports.
    for (std::size_t l = 0; l < n; ++l) ops.push_back(Multiply(inversion, ops[l]));
  }
  return ops;
}

std::vector<std::string> Records() {
  const auto bytes = tables_test::LoadResource("TEXT", 1000);
  std::vector<std::string> records;
  // The empty list makes the size check in each test stop it before a record is indexed.
  if (bytes.size() != 230 * 90) return records;
  for (int n = 0; n < 230; ++n) records.push_back(tables_test::ReadCString(bytes, n * 90, 90));
  return records;
}

// A finite set of invertible operators that is closed under products is a group, so identity and
// inverses need no check of their own.
void ExpectGroup(const std::vector<Op>& ops, std::size_t order, int number) {
  SCOPED_TRACE("space group " + std::to_string(number));
  const std::set<Op> unique(ops.begin(), ops.end());
  EXPECT_EQ(unique.size(), ops.size()) << "duplicate operators";
  EXPECT_EQ(ops.size(), order);
  for (const Op& a : ops)
    for (const Op& b : ops)
      if (!unique.contains(Multiply(a, b))) {
        // One report is enough: a group of 192 operators has 36864 products.
        ADD_FAILURE() << "not closed under products";
        return;
      }
}

// The translation must be zero too; a centre at another point, such as one with translation 12,
// does not count.
bool HasInversionAtOrigin(const std::vector<Op>& ops) {
  Op inversion;
  for (int i = 0; i < 3; ++i) inversion.r[i][i] = -1;
  return std::find(ops.begin(), ops.end(), inversion) != ops.end();
}

TEST(SpaceGroupTable, HoldsTwoHundredThirtyNinetyByteRecordsThatFitTheirSlots) {
  const auto bytes = tables_test::LoadResource("TEXT", 1000);
  ASSERT_EQ(bytes.size(), 230u * 90u);
  for (int n = 1; n <= 230; ++n) {
    const std::size_t start = (n - 1) * 90;
    const auto slot = std::vector<std::uint8_t>(bytes.begin() + start, bytes.begin() + start + 90);
    const auto nul = std::find(slot.begin(), slot.end(), 0);
    ASSERT_NE(nul, slot.end()) << "record " << n << " has no terminating zero";
    EXPECT_LE(nul - slot.begin(), 89);
    // The rest of the slot after the terminating zero has to be zero as well, so no remains of a
    // longer record can hide there.
    EXPECT_TRUE(std::all_of(nul, slot.end(), [](std::uint8_t c) { return c == 0; }));
    // The other tests find group n at index n - 1 and rely on this order.
    EXPECT_EQ(Parse(std::string(slot.begin(), nul)).number, n);
  }
}

TEST(SpaceGroupTable, EveryGroupExpandsToItsGeneralPosition) {
  const auto records = Records();
  ASSERT_EQ(records.size(), 230u);
  for (int n = 1; n <= 230; ++n) {
    const Record r = Parse(records[n - 1]);
    // For the rhombohedral groups the standard setting has hexagonal axes, and the multiplicity
    // includes the centring: 9 for group 146.
    ExpectGroup(Expand(r, false), kMultiplicity[n - 1], n);
    EXPECT_EQ(r.hasSetting, kOriginChoiceGroups.contains(n) || kRhombohedralGroups.contains(n)) << n;
  }
}

// Reference operator sets by group number and setting ("standard" or "alternative").
std::map<std::pair<int, std::string>, std::set<Op>> ReferenceOperators() {
  std::ifstream in(QRVS_RESOURCES_TEST_DIR "/SpaceGroupOperators.txt");
  // A missing file leaves the map empty, and the caller's check of its size then ends the test.
  EXPECT_TRUE(in) << "missing SpaceGroupOperators.txt";
  std::map<std::pair<int, std::string>, std::set<Op>> sets;
  std::string line;
  // Points into the map, whose elements stay in place when others are inserted. It is null until
  // the first group line, and operators before that are dropped.
  std::set<Op>* current = nullptr;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    if (line.rfind("group ", 0) == 0) {
      std::string word, setting;
      int n = 0;
      fields >> word >> n >> setting;
      current = &sets[{n, setting}];
      continue;
    }
    // Nine rotation elements row by row, then three translations in 24ths. They are not reduced
    // here, so the file must give them within [0, 24) to match.
    Op op;
    for (auto& row : op.r)
      for (int& v : row) fields >> v;
    for (int& v : op.t) fields >> v;
    if (current) current->insert(op);
  }
  return sets;
}

TEST(SpaceGroupTable, EveryRecordGivesTheOperatorsOfInternationalTablesInBothSettings) {
  const auto records = Records();
  ASSERT_EQ(records.size(), 230u);
  const auto reference = ReferenceOperators();
  // 230 standard settings and 31 alternative ones, 261 in all; a reference file that is cut short
  // cannot pass by comparing fewer groups.
  ASSERT_EQ(reference.size(), 230u + kOriginChoiceGroups.size() + kRhombohedralGroups.size());
  for (const auto& [key, expected] : reference) {
    const auto& [n, setting] = key;
    const auto ops = Expand(Parse(records[n - 1]), setting == "alternative");
    // Compared as sets, since the reference has no particular order. Duplicates would vanish here;
    // ExpectGroup looks for those.
    EXPECT_EQ(std::set<Op>(ops.begin(), ops.end()), expected) << "group " << n << " " << setting;
  }
}

TEST(SpaceGroupTable, OriginChoiceTwoPutsTheCentreOfSymmetryAtTheOrigin) {
  const auto records = Records();
  ASSERT_EQ(records.size(), 230u);
  for (int n : kOriginChoiceGroups) {
    const Record r = Parse(records[n - 1]);
    const auto standard = Expand(r, false);
    const auto second = Expand(r, true);
    ExpectGroup(second, kMultiplicity[n - 1], n);
    // Without this half, a record whose setting changes nothing could pass the check of the second
    // origin.
    EXPECT_FALSE(HasInversionAtOrigin(standard)) << "origin choice 1 of group " << n;
    EXPECT_TRUE(HasInversionAtOrigin(second)) << "origin choice 2 of group " << n;
  }
}

TEST(SpaceGroupTable, RhombohedralAxesDropTheCentringAndKeepTheThreefoldAlongTheDiagonal) {
  const auto records = Records();
  ASSERT_EQ(records.size(), 230u);
  Op zxy;  // z, x, y
  zxy.r[0][2] = zxy.r[1][0] = zxy.r[2][1] = 1;
  for (int n : kRhombohedralGroups) {
    const auto ops = Expand(Parse(records[n - 1]), true);
    // The primitive cell has a third of the volume of the hexagonal one, so group 166 goes from 36
    // operators to 12.
    ExpectGroup(ops, kMultiplicity[n - 1] / 3, n);
    EXPECT_NE(std::find(ops.begin(), ops.end(), zxy), ops.end()) << n;
  }
}

TEST(SpaceGroupTable, MonoclinicP21cGivesThePublishedGeneralPosition) {
  const auto records = Records();
  ASSERT_EQ(records.size(), 230u);
  const auto ops = Expand(Parse(records[13]), false);
  // x,y,z; -x,y+1/2,-z+1/2; -x,-y,-z; x,-y+1/2,z+1/2
  auto op = [](int sx, int sy, int sz, int ty, int tz) {
    Op o;
    o.r[0][0] = sx;
    o.r[1][1] = sy;
    o.r[2][2] = sz;
    // 12 stands for 1/2. None of the four positions has a translation along x.
    o.t = {0, ty, tz};
    return o;
  };
  const std::set<Op> expected = {op(1, 1, 1, 0, 0), op(-1, 1, -1, 12, 12), op(-1, -1, -1, 0, 0),
                                 op(1, -1, 1, 12, 12)};
  EXPECT_EQ(std::set<Op>(ops.begin(), ops.end()), expected);
}

TEST(SpaceGroupSymbols, AreSpelledAsTheStructureReadersLookThemUp) {
  // Groups 39, 41, 64, 67 and 68 are spelled with their older glide letters, not with the e of
  // newer editions of the tables.
  const std::array<std::pair<int, const char*>, 13> cases = {{{1, "P 1"},
                                                              {2, "P -1"},
                                                              {14, "P 21/c"},
                                                              {39, "A b m 2"},
                                                              {41, "A b a 2"},
                                                              {63, "C m c m"},
                                                              {64, "C m c a"},
                                                              {67, "C m m a"},
                                                              {68, "C c c a"},
                                                              {141, "I 41/a m d"},
                                                              {194, "P 63/m m c"},
                                                              {225, "F m -3 m"},
                                                              {230, "I a -3 d"}}};
  for (const auto& [n, symbol] : cases) EXPECT_STREQ(kSpaceGroupSymbols[n - 1], symbol) << n;

  std::set<std::string> upper;
  for (const char* s : kSpaceGroupSymbols) {
    const std::string text(s);
    EXPECT_NE(std::string("PABCFIR").find(text.front()), std::string::npos) << text;
    EXPECT_EQ(text.find("  "), std::string::npos) << text;
    // The lattice letter stands apart from the rest of the symbol: "P 1", not "P1".
    EXPECT_EQ(text[1], ' ') << text;
    std::string u = text;
    // The cast keeps a negative char away from toupper, for which it would be undefined.
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    upper.insert(u);
  }
  // The readers compare upper-cased symbols: all 230 must stay distinct.
  EXPECT_EQ(upper.size(), 230u);
}

}  // namespace
