#pragma once
// Fixture paths and message capture of the contrast-transfer tests.

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/UserMessages.h"
#include "tests/support/TestSupport.h"
#include "ctf/FocusSettings.h"

inline std::string CtfFixture(const std::string& name) { return std::string(QRVS_TEST_DATA_DIR) + "/ctf/" + name; }

// The rows of numbers of a fixture table; lines starting with '#' are skipped.
inline std::vector<std::vector<double>> ReadCtfTable(const std::string& name) {
  std::ifstream in(CtfFixture(name));
  std::vector<std::vector<double>> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    std::vector<double> row;
    double v;
    while (s >> v) row.push_back(v);
    rows.push_back(row);
  }
  return rows;
}

using qrvs::test_support::CapturedMessages;

// Starts and ends with the default focus settings.
struct FocusSettingsScope {
  FocusSettingsScope() { ResetFocusSettings(); }
  ~FocusSettingsScope() { ResetFocusSettings(); }
};
