// The scattering-factor tables: the IT92 X-ray fits ('TEXT' 1001 and 'ScFL' 128), the
// four-Gaussian electron fits ('elSF' 128) and the built-in five-Gaussian X-ray table, decoded
// from their documented layouts and checked against published coefficients and values.
// s = sin(theta)/lambda [1/A]; b [A^2]; X-ray f in electrons, electron f in A.

#include "tests/resources/BigEndian.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

namespace {

// The rows of the included table initialise this struct in order, so the sequence key, a, b, c is
// part of that table's format: reordering the members would break or silently misread it.
struct FiveGaussianRow {
  // Four characters padded with blanks plus the NUL, for example "FE3+" or "H   ".
  char key[5];
  float a[5];
  float b[5];
  float c;
};

// The included file supplies only the rows between these braces.
const FiveGaussianRow kFiveGaussian[] = {
#include "resources/tables/FiveGaussianXRay.inc"
};
// The key test addresses rows by fixed index up to 215, so a gained or lost row stops the build
// before those indices can shift.
static_assert(std::size(kFiveGaussian) == 216);

// Indexed by Z - 1 and ending at uranium, so callers that go beyond Z = 92 must not look here. The
// spelling is mixed case as in the binary tables; the keys of the five-Gaussian table are upper
// case.
constexpr const char* kSymbols[92] = {
    "H",  "He", "Li", "Be", "B",  "C",  "N",  "O",  "F",  "Ne", "Na", "Mg", "Al", "Si", "P",  "S",
    "Cl", "Ar", "K",  "Ca", "Sc", "Ti", "V",  "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn", "Ga", "Ge",
    "As", "Se", "Br", "Kr", "Rb", "Sr", "Y",  "Zr", "Nb", "Mo", "Tc", "Ru", "Rh", "Pd", "Ag", "Cd",
    "In", "Sn", "Sb", "Te", "I",  "Xe", "Cs", "Ba", "La", "Ce", "Pr", "Nd", "Pm", "Sm", "Eu", "Gd",
    "Tb", "Dy", "Ho", "Er", "Tm", "Yb", "Lu", "Hf", "Ta", "W",  "Re", "Os", "Ir", "Pt", "Au", "Hg",
    "Tl", "Pb", "Bi", "Po", "At", "Rn", "Fr", "Ra", "Ac", "Th", "Pa", "U"};

// Shared by the X-ray and the electron fits. The electron rows hold no constant term, so for them
// c keeps its default of 0.
struct FourGaussian {
  std::array<float, 4> a{}, b{};
  float c = 0;
  // Sums a[i] * exp(-b[i] * s^2) and c. At s = 0 each exponential is 1, which leaves c plus the
  // sum of a; the forward-scattering checks rest on this.
  double At(double s) const {
    double f = c;
    for (int i = 0; i < 4; ++i) f += a[i] * std::exp(-b[i] * s * s);
    return f;
  }
};

// Record Z of 'TEXT' 1001, parsed as the reciprocal lattice reads it.
FourGaussian XRayText(const std::vector<std::uint8_t>& bytes, int z, std::string* symbol = nullptr) {
  // Records are 90 bytes, so silicon (Z = 14) starts at byte 1170. The byte access is
  // range-checked and throws past the end, which is why callers assert the table size first.
  const std::string line = tables_test::ReadCString(bytes, (z - 1) * 90, 90);
  char sym[16] = {};
  FourGaussian f;
  // The text alternates a and b (a1 b1 a2 b2 ...) while the struct keeps them in separate arrays,
  // hence the interleaved targets.
  const int read = std::sscanf(line.c_str(), "%15s %f %f %f %f %f %f %f %f %f", sym, &f.a[0], &f.b[0],
                               &f.a[1], &f.b[1], &f.a[2], &f.b[2], &f.a[3], &f.b[3], &f.c);
  // Ten conversions are the symbol and nine numbers. A short record is reported but does not end
  // the test; the coefficients not read stay 0.
  EXPECT_EQ(read, 10) << line;
  if (symbol) *symbol = sym;
  return f;
}

// IT92 coefficients as printed in International Tables Vol. C, Table 6.1.1.4.
struct PublishedXRay {
  int z;
  FourGaussian fit;
  double fiveGaussianAtHalf;  // Waasmaier & Kirfel (1995) five-Gaussian f at s = 0.5
};

// Each fit lists the four a, then the four b, then c. For silicon a and c sum to 13.9976, within
// 0.003 of 14. At s = 0.5 (s^2 = 0.25) the terms are about 3.4197 + 0.0009 + 1.6788 + 0.0000 +
// 1.1407 = 6.2401, against 6.2396 from the other fit.
const std::array<PublishedXRay, 2> kPublishedXRay = {{
    {14, {{6.2915f, 3.0353f, 1.9891f, 1.5410f}, {2.4386f, 32.3337f, 0.6785f, 81.6937f}, 1.1407f}, 6.2396},
    {8, {{3.0485f, 2.2868f, 1.5463f, 0.8670f}, {13.2771f, 5.7011f, 0.3239f, 32.9089f}, 0.2508f}, 2.3379},
}};

TEST(XRayScatteringTable, HoldsOneNinetyByteRecordPerElementUpToCalifornium) {
  const auto bytes = tables_test::LoadResource("TEXT", 1001);
  ASSERT_EQ(bytes.size(), 98u * 90u);
  for (int z = 1; z <= 98; ++z) {
    std::string symbol;
    const FourGaussian f = XRayText(bytes, z, &symbol);
    // The symbol list ends at 92, while the text table goes on to 98.
    if (z <= 92) {
      EXPECT_EQ(symbol, kSymbols[z - 1]);
    }
    // f(0) is the electron count within the accuracy of the fits.
    EXPECT_NEAR(f.At(0), z, 0.01 * z) << symbol;
  }
}

TEST(XRayScatteringTable, SiliconAndOxygenMatchThePublishedFits) {
  const auto bytes = tables_test::LoadResource("TEXT", 1001);
  ASSERT_EQ(bytes.size(), 98u * 90u);
  for (const auto& published : kPublishedXRay) {
    SCOPED_TRACE(kSymbols[published.z - 1]);
    const FourGaussian f = XRayText(bytes, published.z);
    for (int i = 0; i < 4; ++i) {
      EXPECT_FLOAT_EQ(f.a[i], published.fit.a[i]);
      EXPECT_FLOAT_EQ(f.b[i], published.fit.b[i]);
    }
    EXPECT_FLOAT_EQ(f.c, published.fit.c);
    // f(0) = Z (Table 6.1.1.1); IT92 reproduces it to a few thousandths of an electron.
    EXPECT_NEAR(f.At(0.0), published.z, 0.003);
    // Two independent published fits of the tabulated factors agree at s = 0.5.
    EXPECT_NEAR(f.At(0.5), published.fiveGaussianAtHalf, 0.002);
  }
}

// A row is 44 bytes: symbol at 0, Z at 4, four a/b pairs from 8 to 39 and c at 40. The floats are
// compared exactly, so each must be the very value that parsing the text gives.
TEST(XRayScatteringTable, PreferenceDefaultsCarryTheSameFitsInBigEndianRows) {
  const auto text = tables_test::LoadResource("TEXT", 1001);
  const auto rows = tables_test::LoadResource("ScFL", 128);
  ASSERT_EQ(text.size(), 98u * 90u);
  ASSERT_EQ(rows.size(), 92u * 44u);
  for (int z = 1; z <= 92; ++z) {
    const std::size_t at = (z - 1) * 44;
    EXPECT_EQ(tables_test::ReadCString(rows, at, 4), kSymbols[z - 1]);
    EXPECT_EQ(tables_test::ReadInt32(rows, at + 4), z);
    const FourGaussian f = XRayText(text, z);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(tables_test::ReadFloat(rows, at + 8 + 8 * i), f.a[i]) << z;
      EXPECT_EQ(tables_test::ReadFloat(rows, at + 12 + 8 * i), f.b[i]) << z;
    }
    EXPECT_EQ(tables_test::ReadFloat(rows, at + 40), f.c) << z;
  }
}

// Five-Gaussian electron scattering factors of International Tables Vol. C, Table 4.3.2.2
// (valid for 0 <= s <= 2).
struct PublishedElectron {
  int z;
  std::array<double, 5> a, b;
  double At(double s) const {
    double f = 0;
    for (int i = 0; i < 5; ++i) f += a[i] * std::exp(-b[i] * s * s);
    return f;
  }
};

// Unlike the X-ray factors these do not reach Z at s = 0: the carbon terms sum to 2.5088.
const std::array<PublishedElectron, 4> kPublishedElectron = {{
    {6, {0.0893, 0.2563, 0.7570, 1.0487, 0.3575}, {0.2465, 1.7100, 6.4094, 18.6113, 50.2523}},
    {14, {0.2519, 0.6372, 1.3795, 2.5082, 1.0500}, {0.3075, 2.0174, 9.6746, 29.3744, 80.4732}},
    {29, {0.4314, 1.3208, 1.5236, 1.4671, 0.8562}, {0.2694, 1.9223, 7.3474, 28.9892, 90.6246}},
    {79, {0.9674, 1.8916, 3.3993, 3.0524, 1.2607}, {0.2358, 1.4712, 5.6758, 18.7119, 61.5286}},
}};

// The worst relative error of the four-Gaussian fits over 0 <= s <= 2, as the generator
// records it in tools/elSF-128-fit.txt (0.0174), rounded up.
constexpr double kElectronFitError = 0.018;

// Symbol (4 bytes), Z (4) and eight floats make 40 bytes, with no constant term.
TEST(ElectronScatteringTable, RowsFollowTheFortyByteLayout) {
  const auto rows = tables_test::LoadResource("elSF", 128);
  ASSERT_EQ(rows.size(), 92u * 40u);
  for (int z = 1; z <= 92; ++z) {
    const std::size_t at = (z - 1) * 40;
    EXPECT_EQ(tables_test::ReadCString(rows, at, 4), kSymbols[z - 1]);
    // Checked separately because the bounded read above stops at the first NUL and would not
    // notice a stray last byte.
    EXPECT_EQ(rows[at + 3], 0) << "symbol must be terminated within its four bytes";
    EXPECT_EQ(tables_test::ReadInt32(rows, at + 4), z);
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(std::isfinite(tables_test::ReadFloat(rows, at + 8 + 4 * i)));
    // Only the b values, at 12, 20, 28 and 36. A positive b makes its Gaussian fall off with s
    // instead of growing.
    for (int i = 0; i < 4; ++i) EXPECT_GT(tables_test::ReadFloat(rows, at + 12 + 8 * i), 0.0f) << z;
  }
}

TEST(ElectronScatteringTable, FitsFollowInternationalTablesWithinTheRecordedError) {
  const auto rows = tables_test::LoadResource("elSF", 128);
  ASSERT_EQ(rows.size(), 92u * 40u);
  for (const auto& published : kPublishedElectron) {
    SCOPED_TRACE(kSymbols[published.z - 1]);
    const std::size_t at = (published.z - 1) * 40;
    FourGaussian fit;
    for (int i = 0; i < 4; ++i) {
      fit.a[i] = tables_test::ReadFloat(rows, at + 8 + 8 * i);
      fit.b[i] = tables_test::ReadFloat(rows, at + 12 + 8 * i);
    }
    // The points span the whole validity range, both ends included. The tolerance is relative, so
    // it shrinks with the factor: for carbon at s = 0 it is 0.018 * 2.5088, about 0.045.
    for (double s : {0.0, 0.1, 0.25, 0.5, 1.0, 1.5, 2.0}) {
      const double expected = published.At(s);
      EXPECT_NEAR(fit.At(s), expected, kElectronFitError * expected) << "s = " << s;
    }
  }
}

// Electron count of a table key: element symbol, then an optional charge digit and sign.
int ElectronCount(std::string_view key) {
  // These keys are not an element symbol plus charge and must be matched first: "CVAL" would
  // otherwise be taken as a four-letter symbol, match nothing and give 0.
  static const std::array<std::pair<std::string_view, int>, 6> special = {
      {{"CVAL", 6}, {"SIVA", 14}, {"SIVF", 14}, {"SIVO", 14}, {"MGIN", 10}, {"OOIN", 10}}};
  for (const auto& [k, n] : special)
    if (key == k) return n;
  std::size_t letters = 0;
  while (letters < key.size() && std::isalpha(static_cast<unsigned char>(key[letters]))) ++letters;
  const std::string_view symbol = key.substr(0, letters);
  int z = 0;
  // The symbols are upper-cased to match the keys. z stays 0 until a match, which also ends the
  // loop.
  for (int i = 0; i < 92 && z == 0; ++i) {
    std::string upper = kSymbols[i];
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (symbol == upper) z = i + 1;
  }
  // Continues where the symbol list ends: NP is 93 + 0, CF is 93 + 5 = 98.
  static const std::array<std::string_view, 6> transuranium = {"NP", "PU", "AM", "CM", "BK", "CF"};
  for (std::size_t i = 0; i < transuranium.size() && z == 0; ++i)
    if (symbol == transuranium[i]) z = 93 + static_cast<int>(i);
  // What follows the letters is empty or blank for a neutral atom, otherwise one digit and a sign.
  const std::string_view rest = key.substr(letters);
  if (rest.empty() || rest[0] == ' ') return z;
  // A positive ion has lost electrons, a negative one gained them: "FE3+" gives 26 - 3 = 23, "O2-
  // " gives 8 + 2 = 10. Any sign other than '+' counts as negative.
  const int charge = rest[0] - '0';
  return rest[1] == '+' ? z - charge : z + charge;
}

TEST(FiveGaussianXRayTable, KeysAreFourBlankPaddedCharactersInTableOrder) {
  EXPECT_STREQ(kFiveGaussian[0].key, "H   ");
  EXPECT_STREQ(kFiveGaussian[25].key, "FE  ");
  EXPECT_STREQ(kFiveGaussian[97].key, "CF  ");
  EXPECT_STREQ(kFiveGaussian[98].key, "H1- ");
  EXPECT_STREQ(kFiveGaussian[101].key, "CVAL");
  EXPECT_STREQ(kFiveGaussian[103].key, "O2- ");
  EXPECT_STREQ(kFiveGaussian[214].key, "MGIN");
  EXPECT_STREQ(kFiveGaussian[215].key, "OOIN");
  for (const auto& row : kFiveGaussian) {
    EXPECT_EQ(std::strlen(row.key), 4u) << row.key;
    int found = 0;
    // The row also matches itself, so a count of 1 means that the key is unique.
    for (const auto& other : kFiveGaussian) found += std::strcmp(row.key, other.key) == 0;
    EXPECT_EQ(found, 1) << row.key;
  }
}

TEST(FiveGaussianXRayTable, EveryRowScattersItsElectronCountForward) {
  for (const auto& row : kFiveGaussian) {
    const int count = ElectronCount(row.key);
    // A key that resolves to no electrons ends the test here, before its sum is compared with a
    // meaningless count.
    ASSERT_GT(count, 0) << row.key;
    // At s = 0 the factor is c plus the five a values, added in double to keep rounding well below
    // the 1e-4 tolerance.
    double f0 = row.c;
    for (float a : row.a) f0 += a;
    EXPECT_NEAR(f0, count, 1e-4) << row.key;
  }
}

TEST(FiveGaussianXRayTable, SiliconAndIronMatchTheirPublishedCoefficients) {
  // Waasmaier & Kirfel, Acta Cryst. A51 (1995) 416, Table 1.
  const FiveGaussianRow& si = kFiveGaussian[13];
  ASSERT_STREQ(si.key, "SI  ");
  const std::array<float, 5> siA = {5.275329f, 3.191038f, 1.511514f, 1.356849f, 2.519114f};
  const std::array<float, 5> siB = {2.631338f, 33.730728f, 0.081119f, 86.288643f, 1.170087f};
  // Covers a and b only; c is held by the electron count test, since the silicon a values sum to
  // 13.853844 and c has to make up the rest to 14.
  for (int i = 0; i < 5; ++i) {
    EXPECT_FLOAT_EQ(si.a[i], siA[i]);
    EXPECT_FLOAT_EQ(si.b[i], siB[i]);
  }
  // Looked up by key, as the position of this ion is not among those the key test pins down.
  const FiveGaussianRow& fe3 = *std::find_if(std::begin(kFiveGaussian), std::end(kFiveGaussian),
                                             [](const auto& r) { return std::strcmp(r.key, "FE3+") == 0; });
  EXPECT_NEAR(fe3.c + fe3.a[0] + fe3.a[1] + fe3.a[2] + fe3.a[3] + fe3.a[4], 23.0, 1e-4);
}

}  // namespace
