// The reader of numbers typed into fields: the whole text one number or nothing, with bounds.

#include "app/FieldNumber.h"

#include <gtest/gtest.h>

#include <clocale>
#include <optional>
#include <string>

namespace {

TEST(FieldNumber, TheWholeTextIsOneNumberOrTheFieldHoldsNone) {
  struct TCase {
    const char* text;
    std::optional<double> read;
  };
  const TCase cases[] = {
      {"3.615", 3.615}, {" 3.615\t", 3.615}, {"-2", -2.0},  {"+.5", 0.5},    {"1.5e3", 1500.0}, {"1E-3", 0.001},
      {"3,615", {}},    {"1.5e", {}},        {"4 x", {}},   {"4\t283X", {}}, {"", {}},          {"  ", {}},
      {"-", {}},        {"+-1", {}},         {"++1", {}},   {"inf", {}},     {"-inf", {}},      {"nan", {}},
      {"1e400", {}},    {"0x10", {}},        {"3.6.1", {}}, {"1 2", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string("'") + c.text + "'");
    EXPECT_EQ(ReadFieldNumber(c.text), c.read);
  }
}

// Bounds: a cell edge of 0.01 to 100000 Å takes 3.615 and neither 1e-30 nor 1e6; whole numbers
// are whole and within theirs.
TEST(FieldNumber, BoundsAndWholeNumbers) {
  EXPECT_EQ(ReadFieldNumber("3.615", 0.01, 100000), 3.615);
  EXPECT_EQ(ReadFieldNumber("0.01", 0.01, 100000), 0.01);
  EXPECT_EQ(ReadFieldNumber("1e-30", 0.01, 100000), std::nullopt);
  EXPECT_EQ(ReadFieldNumber("1e6", 0.01, 100000), std::nullopt);
  EXPECT_EQ(ReadFieldInteger("3", 1, 100), 3);
  EXPECT_EQ(ReadFieldInteger("3.0", 1, 100), 3);
  EXPECT_EQ(ReadFieldInteger("2.5", 1, 100), std::nullopt);
  EXPECT_EQ(ReadFieldInteger("1e9", 1, 100), std::nullopt);
  EXPECT_EQ(ReadFieldInteger("0", 1, 100), std::nullopt);
  EXPECT_EQ(ReadFieldInteger("-999", -999, 999), -999);
}

// A text that is a number but for its decimal comma is told to take a point; other texts, a
// second comma or a thousands separator among them, are only refused.
TEST(FieldNumber, TheRefusalOfADecimalCommaAsksForAPoint) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"3,615", "\"3,615\" is not a number: type a decimal point (3.615)"},
      {" -2,5e3\t", "\" -2,5e3\t\" is not a number: type a decimal point (-2.5e3)"},
      {"1,234.5", "\"1,234.5\" is not a number"},
      {"1,2,3", "\"1,2,3\" is not a number"},
      {",", "\",\" is not a number"},
      {"3 px", "\"3 px\" is not a number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(NotANumberMessage(c.text), c.message);
  }
}

// The point is the decimal mark in a session whose locale writes a comma.
TEST(FieldNumber, ThePointIsTheMarkInAnyLocale) {
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);
  for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "C"}) {
    if (std::setlocale(LC_NUMERIC, name) == nullptr) continue;
    SCOPED_TRACE(name);
    EXPECT_EQ(ReadFieldNumber("3.615"), 3.615);
    EXPECT_EQ(ReadFieldNumber("3,615"), std::nullopt);
  }
  std::setlocale(LC_NUMERIC, before.c_str());
}

}  // namespace
