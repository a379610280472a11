// The number text against the C library's formats, as tools/make_expression_cases.py writes
// them with Python's % operator.
#include "app/EncodeNumber.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

TEST(EncodeNumber, MatchesTheCFormatsChosenByMagnitude) {
  std::ifstream in(std::string(QRVS_TEST_DATA_DIR) + "/app/encode_number_cases.txt");
  ASSERT_TRUE(in) << "missing encode_number_cases.txt";
  std::string line;
  int cases = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const auto tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos);
    // Each line holds a number, a tab and the expected text. strtof stops at the tab, so the whole
    // line can be passed.
    const float x = std::strtof(line.c_str(), nullptr);
    EXPECT_EQ(EncodeNumber(x), line.substr(tab + 1)) << line;
    ++cases;
  }
  // Guards against a cut or empty case file, with which the loop would pass without testing much.
  EXPECT_GT(cases, 300);
}

// A pair is each number encoded by itself and joined with a comma and a space.
TEST(EncodeNumber, PairsAndNotANumber) {
  EXPECT_EQ(EncodeNumber(1.0f, 0.25f), "1, 0.250000");
  EXPECT_EQ(EncodeNumber(-2.0f, 1e7f), "-2, 1.0000e+07");
  EXPECT_EQ(EncodeNumber(std::nanf("")), "nan");
}
