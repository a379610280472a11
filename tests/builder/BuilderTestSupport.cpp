/*
 * Builds crystals, atoms and fixture rows for the tests and records what the state under test
 * reports through its hooks. The hooks write into the capturing object's own members, which a test
 * reads afterwards. The resource folder override is process-wide, so nested ones must end in
 * reverse order.
 */
#include "tests/builder/BuilderTestSupport.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "crystal/ElementData.h"
#include "numeric/Rounding.h"

namespace qrvs::builder::test {

// The hooks hold this object's address, so a copy or move would still report into the original.
// alertAnswer is read at each call, so a test may change it later.
TCapturedState::TCapturedState() {
  state.hooks.putMessage = [this](std::string_view text) { messages.emplace_back(text); };
  state.hooks.tooManyAtoms = [this](std::int32_t) { ++tooManyAtoms; };
  state.hooks.alertMultipleSite = [this](std::string_view text) {
    alerts.emplace_back(text);
    return alertAnswer;
  };
}

Xtal Cell(float a, float b, float c, float alpha, float beta, float gamma) {
  Xtal x;
  x.a = a, x.b = b, x.c = c;
  x.alpha = DegreeToRad(alpha), x.beta = DegreeToRad(beta), x.gamma = DegreeToRad(gamma);
  x.defined = 1;
  return x;
}

AtomRec Atom(int z, float x, float y, float zz, float occupancy) {
  AtomRec atom;
  atom.type = static_cast<std::int16_t>(z);
  atom.atomicNumber = z;
  atom.symbol = ElementSymbol(z);
  atom.x = x, atom.y = y, atom.z = zz;
  atom.occupancy = occupancy;
  return atom;
}

std::filesystem::path DataFile(const std::string& name) {
  return std::filesystem::path(QRVS_TEST_DATA_DIR) / "builder" / name;
}

std::vector<std::vector<std::string>> FixtureLines(const std::string& name) {
  std::ifstream in(DataFile(name));
  // A file that won't open fails the test without stopping it, and the result is empty.
  EXPECT_TRUE(in) << DataFile(name);
  std::vector<std::vector<std::string>> lines;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::vector<std::string> fields;
    for (std::string w; words >> w;) fields.push_back(w);
    lines.push_back(fields);
  }
  return lines;
}

TResourceFolder::TResourceFolder(const std::filesystem::path& folder) {
  // Copied before setenv, which may invalidate the pointer; mHadOld tells an empty value from an
  // unset one.
  if (const char* old = std::getenv("QRVS_RESOURCE_DIR")) mOld = old, mHadOld = true;
  ::setenv("QRVS_RESOURCE_DIR", folder.c_str(), 1);
}

TResourceFolder::~TResourceFolder() {
  if (mHadOld)
    ::setenv("QRVS_RESOURCE_DIR", mOld.c_str(), 1);
  else
    ::unsetenv("QRVS_RESOURCE_DIR");
}

}  // namespace qrvs::builder::test
