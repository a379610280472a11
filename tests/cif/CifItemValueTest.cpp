/*
 * Pins down how a single value keeps its text, type, number and status in step through
 * construction, updates, type changes, copies and the cache record. Status 0 means a usable value,
 * 1 a null and 2 the "." mark, while larger codes report a failure. Type 1 is text, 2 an integer
 * and 3 a real number. A value may hold a list of sub-values instead, and these may be nested.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "tests/cif/CifTestSupport.h"
#include "cif/CifCacheReader.h"
#include "cif/CifArray.h"
#include "cif/CifCodes.h"
#include "cif/CifItemValue.h"

TEST(CifItemValue, StatusFromText) {
  struct TCase {
    const char* text;
    unsigned status;
  };
  // The constructor turns "." into status 2 and empty text into status 1, but takes "?" as
  // ordinary text. Code that wants a null for "?" has to pass the status itself.
  for (const TCase& c : {TCase{".", 2}, TCase{"", 1}, TCase{"?", 0}, TCase{"abc", 0}}) {
    CifItemValue v(1, CifString(c.text, 1));
    EXPECT_EQ(v.Status(), c.status) << c.text;
  }
  // Type 4 is not accepted, and the constructor reports that through the status, as it has no
  // return value.
  EXPECT_EQ(CifItemValue(4, 1, 0).Status(), unsigned(cif::kBadDataType));
  CifItemValue fresh;
  EXPECT_EQ(fresh.Flags(), 0xFu);
  EXPECT_EQ(fresh.Status(), 1u);
}

TEST(CifItemValue, NumbersMustBeWholeTexts) {
  struct TCase {
    unsigned type;
    const char* text;
    unsigned status;
    double value;
  };
  const double nan = std::nan("");
  // A closed uncertainty in parentheses is accepted and dropped, so "1.234(5)" reads as 1.234,
  // while "3(" fails because it isn't closed. An integer cuts off the fraction, so "12.7" gives
  // 12. On failure a real becomes NaN and an integer becomes 0.
  for (const TCase& c :
       {TCase{3, "1.234(5)", 0, 1.234}, TCase{3, "-2.5e-3", 0, -0.0025}, TCase{3, "12", 0, 12},
        TCase{3, ".5", 0, 0.5}, TCase{3, "abc", cif::kBadDataType, nan},
        TCase{3, "1.2.3", cif::kBadDataType, nan}, TCase{3, "12x", cif::kBadDataType, nan},
        TCase{3, "1e", cif::kBadDataType, nan}, TCase{3, "3(", cif::kBadDataType, nan},
        TCase{2, "42", 0, 42}, TCase{2, "-7(2)", 0, -7}, TCase{2, "12.7", 0, 12},
        TCase{2, "letters", cif::kBadDataType, 0}}) {
    SCOPED_TRACE(c.text);
    CifItemValue v;
    EXPECT_EQ(v.UpdateItemValue(c.type, 0, c.text), c.status);
    EXPECT_EQ(v.Status(), c.status);
    // Text and type are kept even when the number can't be read, so the original characters can
    // still be shown or written.
    EXPECT_STREQ(v.Text().Text(), c.text);
    EXPECT_EQ(v.DataType(), int(c.type));
    // NaN is not equal to itself, so failed reals need their own test.
    if (std::isnan(c.value)) {
      EXPECT_TRUE(std::isnan(v.RealValue()));
    } else
      EXPECT_DOUBLE_EQ(v.RealValue(), c.value);
  }
}

TEST(CifItemValue, UpdateByTypeStatusAndText) {
  CifItemValue v;
  // The status passed in only matters when it is 1 or 2, as used elsewhere in these tests; with 5
  // the text is stored and the status is 0.
  EXPECT_EQ(v.UpdateItemValue(1, 5, "text"), 0u);
  EXPECT_EQ(v.Status(), 0u);
  ASSERT_NE(v.StringValue(), nullptr);
  EXPECT_STREQ(v.StringValue()->Text(), "text");
  // Status 2 wins over the text: the text is dropped and StringValue gives null.
  EXPECT_EQ(v.UpdateItemValue(1, 2, "ignored"), 2u);
  EXPECT_TRUE(v.Text().Empty());
  EXPECT_EQ(v.StringValue(), nullptr);
  CifItemValue entry(3, 3, 1);
  entry.SubValues()->Add(CifItemValue(1.5));
  // A single value can't replace a list. The call is refused and the sub-value stays.
  EXPECT_EQ(entry.UpdateItemValue(1, 0, "x"), unsigned(cif::kBadSubscripts));
  EXPECT_EQ(entry.SubValues()->Length(), 1u);
  CifItemValue n(3L);
  // A real is not converted for an integer value; the update is refused and 3 is kept.
  EXPECT_EQ(n.UpdateItemValue(2.5), unsigned(cif::kBadDataType));
  EXPECT_EQ(n.IntegerValue(), 3);
  EXPECT_STREQ(CifItemValue(2.5).Text().Text(), "2.5");
  EXPECT_STREQ(CifItemValue(1.5e-7).Text().Text(), "1.5e-07");  // not 0.000000
}

TEST(CifItemValue, DataTypeChanges) {
  CifItemValue n(12L);
  // An unknown type falls back to text, and the number 12 becomes the string "12".
  n.SetDataType(9);
  EXPECT_EQ(n.DataType(), 1);
  ASSERT_NE(n.StringValue(), nullptr);
  EXPECT_STREQ(n.StringValue()->Text(), "12");
  CifItemValue c(1, CifString("12.7", 1));
  // Changing the type sets the number to 12 but leaves the text at "12.7", so the digits as read
  // are not lost.
  c.SetDataType(2);
  EXPECT_EQ(c.IntegerValue(), 12);
  EXPECT_STREQ(c.Text().Text(), "12.7");
  CifItemValue r(2.5);
  // A warning mark leaves type, text and number alone, so setting the status back to 0 brings back
  // the full value.
  r.SetDataStatus(1001);
  EXPECT_EQ(r.Status(), 1001u);
  EXPECT_EQ(r.DataType(), 3);
  EXPECT_STREQ(r.Text().Text(), "2.5");
  r.SetDataStatus(0);
  EXPECT_DOUBLE_EQ(r.RealValue(), 2.5);
}

TEST(CifItemValue, SubValues) {
  CifItemValue entry(1, 3, 1);
  for (const char* t : {"a", "b", "c"}) entry.SubValues()->Add(CifItemValue(1, CifString(t, 1)));
  // Starts as a pointer that is not null, and is not followed, so the check below proves that a
  // failed call resets it.
  CifString* out = reinterpret_cast<CifString*>(1);
  // Three values have the indices 0 to 2, so 3 is the first one outside.
  EXPECT_EQ(entry.GetItemValue(&out, 3), unsigned(cif::kRowOutOfRange));
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(entry.GetItemValue(&out, 1), 0u);
  EXPECT_STREQ(out->Text(), "b");
  CifItemValue outer(1, 2, 1);
  outer.SubValues()->Add(entry);
  // The first sub-value of outer is itself a list; the lookup goes down into it and returns its
  // first text.
  EXPECT_EQ(outer.GetItemValue(&out, 0), 0u);
  EXPECT_STREQ(out->Text(), "a");
  // Copies are deep.
  CifItemValue copy(outer);
  (*(*outer.SubValues())[0].SubValues())[0].UpdateItemValue(1, 0, "changed");
  // The pointer is fetched again from the copy, since the one above came from the value that was
  // just changed.
  copy.GetItemValue(&out, 0);
  EXPECT_STREQ(out->Text(), "a");
}

TEST(CifItemValue, RecordRoundTrip) {
  CifItemValue empty(1, 2, 1);
  CifItemValue entry(3, 2, 0);
  // Clears the status mark so that the entry is written as usable.
  entry.SetStatusMark(0);
  entry.SubValues()->Add(CifItemValue(1.25));
  // A null real inside a list has to come back as a null, not as 0.
  entry.SubValues()->Add(CifItemValue(3, 1, 1, nullptr));
  CifItemValue text(1, CifString("two\nlines", 1));
  // The three values are written one after another into one record and must be read in the same
  // order.
  std::string record = RecordOf([&](FILE* f) {
    empty.PermanentWrite(f);
    entry.PermanentWrite(f);
    text.PermanentWrite(f);
  });
  CifCacheReader r(record);
  CifItemValue a, b, c;
  // Fatal, because a failed read leaves the reader at an unknown place and the reads after it
  // would mean nothing.
  ASSERT_TRUE(a.PermanentRead(r));
  ASSERT_TRUE(b.PermanentRead(r));
  ASSERT_TRUE(c.PermanentRead(r));
  // The reads must use up exactly what was written; leftover data would mean that the two sides
  // disagree about the format.
  EXPECT_TRUE(r.AtEnd());
  EXPECT_STREQ(c.Text().Text(), "two\nlines");
  ASSERT_TRUE(a.IsMultiValued());
  // A list without values comes back as an empty list and does not turn into a single null.
  EXPECT_EQ(a.SubValues()->Length(), 0u);
  ASSERT_EQ(b.SubValues()->Length(), 2u);
  EXPECT_FALSE(b.CaseSensitive());
  EXPECT_DOUBLE_EQ((*b.SubValues())[0].RealValue(), 1.25);
  EXPECT_EQ((*b.SubValues())[1].Status(), 1u);
  EXPECT_STREQ(c.Text().Text(), "two\nlines");
  EXPECT_EQ(c.Status(), 0u);
}
