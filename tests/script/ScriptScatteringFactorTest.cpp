// The scattering-factor listing: its layout, its range checks and its values against the
// Mott–Bethe formula on outside X-ray form factors.
#include "ScriptTestSupport.h"

#include "script/BuiltinScatteringFactors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The newline that ends a listing adds no empty element, so the size is the header plus the rows.
// Empty text gives an empty vector.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// u → f of the listing.
std::map<int, double> ElasticFactors(const std::string& listing) {
  std::map<int, double> f;
  const auto lines = Lines(listing);
  // Starts at 1 to pass over the header.
  for (std::size_t i = 1; i < lines.size(); ++i) {
    double u = 0, fr = 0;
    std::sscanf(lines[i].c_str(), "%lf\t%lf", &u, &fr);
    // Keys are hundredths of u, so lookups compare integers and not floating-point values.
    // Rounding matters: 0.29 * 100 falls just below 29 and a plain cast would give 28.
    f[static_cast<int>(std::lround(u * 100))] = fr;
  }
  return f;
}

TEST(ScatteringFactorListing, LayoutOfTheDefaults) {
  const std::string listing = qrvs::script::ScatteringFactorListing(29, 0.5f, 300, 4, 0.1f);
  const auto lines = Lines(listing);
  // Asserted, not expected, since lines[0] and lines[41] are indexed below. 4 / 0.1 is 40 steps,
  // plus the row at u = 0.
  ASSERT_EQ(lines.size(), 42u);  // the header and 41 rows
  EXPECT_EQ(lines[0] + "\n", "u[\u00c5-1]\tf(u)\tf'(u)\tf'(u)/f(u)\n");
  EXPECT_EQ(lines[0].size() + 1, 30u);  // Å takes two bytes in UTF-8
  EXPECT_EQ(lines[1].substr(0, 7), "0.0000\t");
  EXPECT_EQ(lines[41].substr(0, 7), "4.0000\t");
  EXPECT_EQ(listing.back(), '\n');
  // The row count is truncated, never rounded up; maxG 0 gives one row.
  EXPECT_EQ(Lines(qrvs::script::ScatteringFactorListing(29, 0.5f, 300, 1, 0.3f)).size(), 5u);
  // Above, 1 / 0.3 = 3.33 leaves three steps: 0, 0.3, 0.6 and 0.9 under the header make five
  // lines. Here just u = 0 remains.
  EXPECT_EQ(Lines(qrvs::script::ScatteringFactorListing(29, 0.5f, 300, 0, 0.1f)).size(), 2u);
}

// Without thermal damping, f(s) for s ≥ 0.3 1/Å lies within 3 % of 0.023934 (Z − f_x) / s² Å.
TEST(ScatteringFactorListing, MottBetheAtLargeAngles) {
  std::ifstream in(std::string(QRVS_TEST_DATA_DIR) + "/script/xray_form_factors.txt");
  ASSERT_TRUE(in);
  std::map<int, std::map<int, double>> listings;
  int checked = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    int z = 0;
    double s = 0, fx = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%d %lf %lf", &z, &s, &fx), 3) << line;
    // One listing per element, computed at its first line and reused. The Debye-Waller factor 0
    // leaves out the damping, which the formula does not contain.
    if (!listings.count(z)) listings[z] = ElasticFactors(qrvs::script::ScatteringFactorListing(z, 0, 300, 4, 0.1f));
    const int u = static_cast<int>(std::lround(2 * s * 100));  // the listing's u = 2 s
    // The listing steps by 0.1, so only multiples of 10 have a row: s = 0.35 gives u = 70 and is
    // compared, s = 0.325 gives 65 and is passed over.
    if (u % 10 != 0) continue;
    const double mott = 0.023934 * (z - fx) / (s * s);
    // Checked before operator[], which would insert a 0 for an absent row and report it as a wrong
    // value.
    ASSERT_TRUE(listings[z].count(u)) << z << " " << s;
    EXPECT_NEAR(listings[z][u], mott, 0.03 * mott) << "Z " << z << " s " << s;
    ++checked;
  }
  // Keeps the test from passing on a data file whose lines were nearly all skipped.
  EXPECT_GT(checked, 40);
}

TEST(ScatteringFactorListing, RangesAndTheFile) {
  struct TCase {
    const char* script;
    const char* message;
  };
  // The row (0, 2.5) breaks two ranges and expects the atomic number's message, which fixes the
  // order of the checks.
  static constexpr TCase kCases[] = {
      {"calculateatomicscatteringfactors(93)", "Atomic number 93 out of range"},
      {"calculateatomicscatteringfactors(0)", "Atomic number 0 out of range"},
      {"calculateatomicscatteringfactors(29, 2.5)", "Debye Waller factor 2.500 out of range [0 - 2]"},
      {"calculateatomicscatteringfactors(29, 0.5, 20000)", "Voltage 20000.0 out of range [0 - 10**4]"},
      {"calculateatomicscatteringfactors(29, 0.5, 300, 5)", "Max G-Value  5.000 out of range [ 0 - 4]"},
      {"calculateatomicscatteringfactors(0, 2.5)", "Atomic number 0 out of range"},
      {"calculateatomicscatteringfactors(29, 0.5, 300, 4, 0)", "G-Step 0.000 out of range [ > 0]"},
      {"calculateatomicscatteringfactors(29, 0.5, 300, 4, -1)", "G-Step -1.000 out of range [ > 0]"},
      {"calculateatomicscatteringfactors(29, 0.5, 300, 4, 0.0001)", "gives too many rows"},
  };
  for (const TCase& c : kCases) {
    const TScriptOutcome o = RunCaptured(c.script);
    // back() on an empty vector is undefined, so the test stops here if the script gave no
    // message.
    ASSERT_FALSE(o.messages.empty()) << c.script;
    EXPECT_NE(o.messages.back().find(c.message), std::string::npos) << o.messages.back();
  }
  // The file the save panel names: an old file is replaced only by a complete listing.
  const fs::path file = fs::temp_directory_path() / ("qrvs_listing_" + std::to_string(::getpid()) + ".txt");
  std::string asked;
  qrvs::script::TScriptHooks sinks;
  // The hook holds references to asked and file, so it must be uninstalled before they go out of
  // scope.
  sinks.chooseSaveFile = [&](const std::string& prompt, const std::string& name) -> std::optional<fs::path> {
    asked = prompt + "|" + name;
    return file;
  };
  auto previous = qrvs::script::InstallScriptHooks(sinks);
  { std::ofstream(file) << "old"; }
  // The temporary stream above has closed, so "old" is on disk when the script runs. The equality
  // below fails if any of it remains.
  const TScriptOutcome o = RunCaptured("calculateatomicscatteringfactors(14, 0.5, 200, 2, 0.5)");
  // front() is evaluated only when the expectation fails, thus when there is a message.
  EXPECT_TRUE(o.messages.empty()) << o.messages.front();
  EXPECT_EQ(asked, "Save Scattering Factors as |AtomScattFact.txt");
  // Binary mode keeps line endings as written, for an exact comparison.
  std::ifstream in(file, std::ios::binary);
  const std::string written{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(written, qrvs::script::ScatteringFactorListing(14, 0.5f, 200, 2, 0.5f));
  // 2 / 0.5 is four steps, so five rows and the header.
  EXPECT_EQ(Lines(written).size(), 6u);
  qrvs::script::InstallScriptHooks(previous);
  fs::remove(file);
}

}  // namespace
