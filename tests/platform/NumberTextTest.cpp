// Numbers in text under a process locale that writes a decimal comma (de_DE.UTF-8, made by the
// ctest entry DecimalCommaLocales; DecimalCommaNumberText runs these tests with it): written and
// read as the C locale does, and the process locale left as it was.

#include "platform/FormatText.h"
#include "platform/NumberText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

class NumberText : public ::testing::Test {
protected:
  void SetUp() override {
    mBefore = std::setlocale(LC_NUMERIC, nullptr);
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) {
      if (std::getenv("QRVS_DECIMAL_COMMA_DESKTOP") != nullptr) FAIL() << "de_DE.UTF-8 was not made";
      GTEST_SKIP() << "no de_DE.UTF-8 here: run by the ctest entry DecimalCommaNumberText";
    }
    mInForce = true;
    // The locale is in force: the C library's own printf writes its comma.
    char comma[8];
    std::snprintf(comma, sizeof comma, "%.1f", 1.5);
    ASSERT_STREQ(comma, "1,5");
  }
  void TearDown() override {
    if (!mInForce) return;
    // The helpers changed nothing of the process's locale.
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "de_DE.UTF-8");
    EXPECT_STREQ(std::localeconv()->decimal_point, ",");
    std::setlocale(LC_NUMERIC, mBefore.c_str());
  }
  std::string mBefore;
  bool mInForce = false;
};

TEST_F(NumberText, WritesADecimalPoint) {
  EXPECT_EQ(platform::FormatText("%.2f %g %e %.4f", 1.2, 0.5, 1234.5, -0.25), "1.20 0.5 1.234500e+03 -0.2500");
  char text[32];
  ASSERT_EQ(platform::FormatInto(text, sizeof text, "%f|%5.1f", 5.431, 2.0), 14);
  EXPECT_STREQ(text, "5.431000|  2.0");
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  platform::PrintToFile(file, "%.3f\n", 0.125);
  std::rewind(file);
  char line[16] = {};
  ASSERT_NE(std::fgets(line, sizeof line, file), nullptr);
  std::fclose(file);
  EXPECT_STREQ(line, "0.125\n");
}

// What strtod takes in the C locale, and where it stops: leading blanks, a plus, inf, nan and
// hexadecimal included; a comma ends the number.
TEST_F(NumberText, ReadsAsTheCLocaleDoes) {
  const struct {
    const char* text;
    double value;
    int used;
  } cases[] = {
      {"1.20", 1.2, 4},  {" \t+2.5x", 2.5, 6}, {"-3.6e2 ", -360.0, 6}, {"1,5", 1.0, 1},
      {"0x1p3", 8.0, 5}, {"inf", HUGE_VAL, 3}, {"abc", 0.0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    char* end = nullptr;
    EXPECT_EQ(platform::ReadDouble(c.text, &end), c.value);
    EXPECT_EQ(end - c.text, c.used);
    EXPECT_EQ(platform::ReadFloat(c.text, &end), static_cast<float>(c.value));
    EXPECT_EQ(end - c.text, c.used);
  }
  EXPECT_TRUE(std::isnan(platform::ReadDouble("nan", nullptr)));
  float a = 0, b = 0;
  int n = 0;
  EXPECT_EQ(platform::ScanText("5.431 0.46 7", "%f %f %d", &a, &b, &n), 3);
  EXPECT_FLOAT_EQ(a, 5.431f);
  EXPECT_FLOAT_EQ(b, 0.46f);
  EXPECT_EQ(n, 7);
}

}  // namespace
