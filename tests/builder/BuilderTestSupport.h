#pragma once
// What the builder's model tests share: a program state whose hooks capture every message,
// atom-limit call and duplicate-site question, crystals made from cell constants in degrees, and
// the paths of the fixtures in tests/data/builder/ (written by tools/make_builder_fixtures.py).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "builder/TBuilderState.h"
#include "builder/Xtal.h"

namespace qrvs::builder::test {

class TCapturedState {
public:
  TCapturedState();
  TBuilderState state;
  std::vector<std::string> messages;
  std::vector<std::string> alerts;
  int tooManyAtoms = 0;
  bool alertAnswer = true;
};

// A defined crystal with the cell (angles in degrees) and no atoms.
Xtal Cell(float a, float b, float c, float alpha, float beta, float gamma);
// A direction or plane normal (w = 0).
inline TVector V(float x, float y, float z) { return TVector(x, y, z, 0); }
AtomRec Atom(int z, float x, float y, float zz, float occupancy = 1.0f);

std::filesystem::path DataFile(const std::string& name);

// Whitespace-separated lines of a fixture, comments skipped.
std::vector<std::vector<std::string>> FixtureLines(const std::string& name);

// Sets QRVS_RESOURCE_DIR for its life.
class TResourceFolder {
public:
  explicit TResourceFolder(const std::filesystem::path& folder);
  ~TResourceFolder();

private:
  std::string mOld;
  bool mHadOld = false;
};

}  // namespace qrvs::builder::test
