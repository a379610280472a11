// The reader of numbers typed into fields: the whole text one number or nothing, with bounds;
// and what a number field refuses, and says, for the text typed into it.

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

// A number field of 0.01 to 100 Å: what it takes, and why it refuses the rest. A blank field is
// refused with the field's message, like a number out of bounds, unless it keeps its value; a
// text that is no number is quoted, a pasted page only by its start.
TEST(NumberField, RefusesWithTheFieldsMessageOrQuotesWhatIsNoNumber) {
  const std::string range = "The edge must lie from 0.01 to 100 \u00c5";
  const TNumberField edge{7, 0.01, 100, false, range};
  TNumberField kept = edge;
  kept.blank = TBlankField::kKeepsValue;
  TNumberField whole = edge;
  whole.whole = true;
  const std::string page = "12" + std::string(1 << 20, 'x');
  struct TCase {
    const TNumberField* field;
    std::string text;
    std::optional<std::string> refusal;
    std::optional<double> value;
  };
  const TCase cases[] = {
      {&edge, "3.615", {}, 3.615},
      {&edge, " 100 ", {}, 100.0},
      {&edge, "0.01", {}, 0.01},
      {&edge, "1e-30", range, {}},
      {&edge, "1e30", range, {}},
      {&edge, "", range, {}},
      {&edge, " \t", range, {}},
      {&edge, "7,23", "\"7,23\" is not a number: type a decimal point (7.23)", {}},
      {&edge, "1e", "\"1e\" is not a number", {}},
      {&kept, "", {}, {}},
      {&kept, "1e30", range, {}},
      {&kept, "4", {}, 4.0},
      {&whole, "2.5", range, {}},
      {&whole, "3.0", {}, 3.0},
      {&edge, page, "\"12" + std::string(38, 'x') + "\u2026\" is not a number", {}},
      {&edge, "1\n2", "\"1\u2026\" is not a number", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE("'" + c.text.substr(0, 20) + "'");
    EXPECT_EQ(NumberFieldRefusal(*c.field, c.text), c.refusal);
    EXPECT_EQ(NumberFieldValue(*c.field, c.text), c.value);
  }
  // A cut never splits a character: forty-one Å are shown as twenty and the ellipsis.
  std::string angstroms;
  for (int i = 0; i < 41; ++i) angstroms += "\u00c5";
  EXPECT_EQ(NotANumberMessage(angstroms), "\"" + angstroms.substr(0, 40) + "\u2026\" is not a number");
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
