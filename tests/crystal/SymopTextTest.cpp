/*
 * Checks the conversion of symmetry operators between a 4x4 matrix and text such as
 * "-x+1/2,-y,z+1/2", in both directions. Writing takes the matrix by pointer because it also
 * rounds the matrix to the values the text carries, so tests hand over a copy or compare with the
 * adjusted matrix. Reading reports success by its return value, and a refused text must leave the
 * caller's matrix unchanged. The last tests cover the signs-only form and the single-value
 * helpers.
 */
#include "crystal/SymopText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Rows: three coefficients and the translation.
TMatrix Operator(std::initializer_list<std::initializer_list<float>> rows) {
  // Indices are not checked, so a caller may pass at most four rows of four values. Cells that are
  // not listed keep what the default constructor gives.
  TMatrix m;
  int r = 0;
  for (const auto& row : rows) {
    int c = 0;
    for (float v : row) m.m[r][c++] = v;
    ++r;
  }
  m.m[3][3] = 1.0f;
  return m;
}

// Compares all 16 cells, so the bottom row counts too. The comparison allows a few units in the
// last place, since fractions and decimals are parsed back into floats.
void ExpectRows(const TMatrix& m, const TMatrix& expected) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(m.m[r][c], expected.m[r][c]) << r << "," << c;
}

}  // namespace

TEST(SymopText, WritesTheGeneralForm) {
  // Translations are reduced to one cell, so -0.25 becomes 0.750 and -1.5 becomes 0.500. Values
  // near a simple fraction are written as that fraction (0.3334 as 1/3), and a row without terms
  // leaves its part empty.
  const struct {
    TMatrix op;
    const char* text;
  } cases[] = {
      {TMatrix(1.0f), "x,y,z"},
      {Operator({{-1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, -1, 0}}), "-x,-y,-z"},
      {Operator({{1, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 1.0f / 6}}), "x-y,x,z+1/6"},
      {Operator({{-1, 0, 0, 0.5f}, {0, -1, 0, 0}, {0, 0, 1, 0.5f}}), "-x+1/2,-y,z+1/2"},
      {Operator({{1, 0, 0, 0.3334f}, {0, 1, 0, 0.3f}, {0, 0, 1, -0.25f}}),
       "x+1/3,y+0.300,z+0.750"},
      {Operator({{2, 0, 0, 0}, {0, 0.5f, 0, 0}, {0, 0, 0.7f, 0}}), "2x,1/2y,0.700000z"},
      {Operator({{0, 0, 0, 0}, {0, 0, 0, 0.5f}, {-1, 1, 0, 0.125f}}), ",+1/2,-x+y+1/8"},
      {Operator({{1, 0, 0, 0.1234567f}, {0, 1, 0, -1.5f}, {0, 0, 1, 0}}), "x+0.123457,y+0.500,z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TMatrix m = c.op;
    EXPECT_EQ(EncodeGeneralSymop(&m), c.text);
  }
}

TEST(SymopText, WritingAdjustsTheMatrixToWhatTheTextSays) {
  // Exact equality is meant below: 0.3334 must become the float nearest 1/3, as translation and as
  // coefficient, and -0.25 must become 0.75.
  TMatrix m = Operator({{1, 0, 0, 0.3334f}, {0, 1, 0, -0.25f}, {0, 0, 0.3334f, 0}});
  EncodeGeneralSymop(&m);
  EXPECT_EQ(m.m[0][3], 1.0f / 3);
  EXPECT_EQ(m.m[1][3], 0.75f);
  EXPECT_EQ(m.m[2][2], 1.0f / 3);
}

TEST(SymopText, ReadsTexts) {
  // Letter case and spaces do not matter, and a constant may precede its letter. Unlike the
  // writer, the reader does not reduce translations to one cell: x-0.125 gives -0.125.
  const struct {
    const char* text;
    TMatrix op;
  } cases[] = {
      {"-X+1/2, -y , Z", Operator({{-1, 0, 0, 0.5f}, {0, -1, 0, 0}, {0, 0, 1, 0}})},
      {"x-y,x,z+1/6", Operator({{1, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 1.0f / 6}})},
      {"x+0.5,y,z", Operator({{1, 0, 0, 0.5f}, {0, 1, 0, 0}, {0, 0, 1, 0}})},
      {"x+1/2,y,z", Operator({{1, 0, 0, 0.5f}, {0, 1, 0, 0}, {0, 0, 1, 0}})},
      {"1/2+x,1/2-y,-z", Operator({{1, 0, 0, 0.5f}, {0, -1, 0, 0.5f}, {0, 0, -1, 0}})},
      {"x-0.125,y,z", Operator({{1, 0, 0, -0.125f}, {0, 1, 0, 0}, {0, 0, 1, 0}})},
      // Only constant terms are translations: coefficients written with digits are not.
      {"2x,1/2y,-1/2z", Operator({{2, 0, 0, 0}, {0, 0.5f, 0, 0}, {0, 0, -0.5f, 0}})},
      {"x-2y,0.7z,y", Operator({{1, -2, 0, 0}, {0, 0, 0.7f, 0}, {0, 1, 0, 0}})},
      // A constant means its own value (x+2 is a whole-cell translation, not 1/2).
      {"x+2,y-1.5,z+3/8", Operator({{1, 0, 0, 2}, {0, 1, 0, -1.5f}, {0, 0, 1, 0.375f}})},
      {",+1/2,-x+y+1/8", Operator({{0, 0, 0, 0}, {0, 0, 0, 0.5f}, {-1, 1, 0, 0.125f}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Starts with 7 on the diagonal, so a cell the reader fails to set shows up, including [3][3],
    // which must become 1.
    TMatrix m(7.0f);
    ASSERT_TRUE(DecodeGeneralSymop(c.text, &m));
    ExpectRows(m, c.op);
  }
}

TEST(SymopText, RefusesMalformedTextsAndLeavesTheMatrixAlone) {
  for (const char* text : {"x,y", "x,y,z,x", "x,y,z+", "x,y,z+1/", "x,y,z/2", "x,y,2*z",
                           "x,y,zx", "x,y,z1/2", "x,y,w", "x,y,z+1/0", ""}) {
    SCOPED_TRACE(text);
    TMatrix m(7.0f);
    EXPECT_FALSE(DecodeGeneralSymop(text, &m));
    EXPECT_EQ(m, TMatrix(7.0f));
  }
  TMatrix m;
  EXPECT_FALSE(DecodeGeneralSymop(nullptr, &m));
  // Numbers, and sums of terms, too large for a float.
  const std::string huge(40, '9');
  // One such term fits a float, whose limit is about 3.4e38, but two add up to 6e38. The sum
  // therefore has to be checked as well as each number.
  const std::string large = "300000000000000000000000000000000000000";  // 3e38
  for (const std::string& text :
       {huge + "x,y,z", "x,y,z+" + huge, "x,y,z+" + huge + "/3", large + "x+" + large + "x,y,z",
        "x-" + large + "-" + large + ",y,z"}) {
    SCOPED_TRACE(text);
    TMatrix kept(7.0f);
    EXPECT_FALSE(DecodeGeneralSymop(text.c_str(), &kept));
    EXPECT_EQ(kept, TMatrix(7.0f));
  }
  float v = 7.0f;
  EXPECT_FALSE(DecodeValueText(("x+" + huge).c_str(), &v));
}

TEST(SymopText, EveryWrittenTextReadsBackToTheSameMatrix) {
  const TMatrix cases[] = {
      Operator({{0, -1, 0, 0.25f}, {1, -1, 0, 0.75f}, {0, 0, 1, 1.0f / 3}}),
      Operator({{2, 0.5f, 0, 0.1234567f}, {0, 0.7f, -3, 0.9f}, {1.0f / 6, 0, 1, 0.8333f}}),
      Operator({{0, 0, 0, 0.5f}, {0, 0.333f, 0, -0.6f}, {-1, 1, 1, 0.999f}}),
      // Whole numbers beyond any integer type are written in decimals.
      Operator({{1e20f, 0, 0, 0}, {0, -3e38f, 0, 0}, {0, 0, 123456789.0f, 0}}),
  };
  for (const TMatrix& op : cases) {
    // The text is read back against this adjusted copy, not against op, because rounding happens
    // during writing.
    TMatrix written = op;
    const std::string text = EncodeGeneralSymop(&written);
    SCOPED_TRACE(text);
    TMatrix read;
    ASSERT_TRUE(DecodeGeneralSymop(text.c_str(), &read));
    ExpectRows(read, written);
    // The adjustments stay within the 0.001 within which operators are the same.
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c) {
        float d = written.m[r][c] - op.m[r][c];
        // A translation may move by whole cells: -0.6 is written as 0.400, so d is 1 before this
        // step and about 0 after it. Coefficients get no such allowance.
        if (c == 3) d -= std::nearbyint(d);
        EXPECT_LT(std::fabs(d), 0.001f);
      }
  }
}

TEST(SymopText, WritesIntoABoundedBuffer) {
  TMatrix m = Operator({{-1, 0, 0, 0.5f}, {0, -1, 0, 0}, {0, 0, 1, 0.5f}});
  char text[kSymopTextSize];
  ASSERT_TRUE(EncodeGeneralSymop(text, sizeof text, &m));
  EXPECT_STREQ(text, "-x+1/2,-y,z+1/2");
  // The text needs 15 characters and a terminator, so 8 bytes are too few. The buffer must then
  // hold an empty string, not a cut-off operator.
  char small[8] = "garbage";
  EXPECT_FALSE(EncodeGeneralSymop(small, sizeof small, &m));
  EXPECT_STREQ(small, "");

  TMatrix wide = Operator({{0.7f, 0.3f, 0.2f, 0.1234567f},
                           {0.7f, 0.3f, 0.2f, 0.1234567f},
                           {0.7f, 0.3f, 0.2f, 0.1234567f}});
  // Rounding must not reach the caller when the text does not fit: 0.1234567 has to stay, not turn
  // into 0.123457.
  const TMatrix before = wide;
  EXPECT_FALSE(EncodeGeneralSymop(text, sizeof text, &wide));
  EXPECT_EQ(wide, before);
  EXPECT_STREQ(text, "");
}

TEST(SymopText, TheSimpleFormCountsOnlySigns) {
  // Coefficients shrink to their sign, so 2 is written as x and -0.5 as -y, while translations
  // keep their value.
  TMatrix m = Operator({{2, 0, 0, 0.5f}, {0, -0.5f, 0, 0}, {0, 1, 1, 0}});
  EXPECT_EQ(EncodeSymopSigns(&m), "x+1/2,-y,y+z");
  TMatrix read;
  ASSERT_TRUE(DecodeSymopSigns("2x+1/2,-3y,y+z+0.25", &read));
  ExpectRows(read, Operator({{1, 0, 0, 0.5f}, {0, -1, 0, 0}, {0, 1, 1, 0.25f}}));
}

TEST(SymopText, ValueTexts) {
  // A value of 1 gives no text, as a coefficient of 1 is left out before its letter. Nearly whole
  // values count as whole: 3.0005 gives "3".
  const struct {
    float v;
    const char* text;
  } written[] = {{1.0f, ""}, {1.0004f, ""}, {0.5f, "1/2"}, {0.6667f, "2/3"},
                 {2.0f, "2"}, {3.0005f, "3"}, {0.7f, "0.700000"}};
  for (const auto& c : written) EXPECT_EQ(EncodeValueText(c.v), c.text) << c.v;

  const struct {
    const char* text;
    float v;
  } read[] = {{"x-3/4", -0.75f}, {"2", 2.0f}, {"y+5/8", 0.625f}, {"-1/2", -0.5f},
              {"x-2", -2.0f},    {"z", 0.0f}, {"1/5", 0.2f}};
  for (const auto& c : read) {
    // The preset 99 shows that a text without a constant, such as "z", really stores 0.
    float v = 99;
    ASSERT_TRUE(DecodeValueText(c.text, &v)) << c.text;
    EXPECT_FLOAT_EQ(v, c.v) << c.text;
  }
  float v = 99;
  EXPECT_FALSE(DecodeValueText("x+abc", &v));
  // 0.33335 lies about 0.00002 from 1/3 and snaps to it; 0.3336, about 0.00027 away, comes back
  // unchanged.
  EXPECT_EQ(CheckIrratNum(0.33335f), 1.0f / 3);
  EXPECT_EQ(CheckIrratNum(0.83331f), 5.0f / 6);
  EXPECT_EQ(CheckIrratNum(0.3336f), 0.3336f);
}
