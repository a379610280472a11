/*
 * Pins down how CifString stores, shares, edits, compares and saves text. Many cases check the
 * limit and the growth step beside the text, because both follow from the sequence of appends and
 * not from the final length. The limit is one less than the size given to the constructor, which
 * leaves room for the terminator. The record test reads several strings through one
 * CifCacheReader, so its reads must follow the order of the records.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/cif/CifTestSupport.h"
#include "cif/CifCacheReader.h"
#include "cif/CifArray.h"
#include "cif/CifString.h"

namespace {

// Starts with a limit of 0, so the first non-empty part already forces growth. The parts are
// appended one by one because each growth changes the step.
CifString Appended(std::initializer_list<const char*> parts, int step = 1) {
  CifString s(1, step);
  for (const char* p : parts) s += p;
  return s;
}

}  // namespace

TEST(CifString, GrowthDoublesTheStep) {
  struct TCase {
    std::initializer_list<const char*> parts;
    const char* text;
    unsigned limit;
    int step;
  };
  // A growth adds the larger of the shortfall and twice the step, rounded up to a multiple of the
  // step, and then doubles the step. For abc the shortfall 3 beats 2, giving limit 3 and step 2;
  // de then lacks 2, but twice the step is 4, giving limit 7 and step 4.
  for (const TCase& c : {TCase{{}, "", 0, 1}, TCase{{"a"}, "a", 2, 2},
                         TCase{{"abc"}, "abc", 3, 2}, TCase{{"abc", "de"}, "abcde", 7, 4}}) {
    CifString s = Appended(c.parts);
    SCOPED_TRACE(c.text);
    EXPECT_STREQ(s.Text(), c.text);
    EXPECT_EQ(s.Limit(), c.limit);
    EXPECT_EQ(s.GrowthStep(), c.step);
  }
  // Step 3 and a shortfall of 7: the larger of 7 and 6, rounded up to a multiple of 3.
  CifString s(1, 3);
  s += "abcdefg";
  EXPECT_EQ(s.Limit(), 9u);
}

TEST(CifString, FixedStringTakesWhatFits) {
  // Step 0 forbids growth. Size 4 holds three characters, so after ab only the c of cde is taken,
  // and the call returns 1.
  CifString s(4, 0);
  s += "ab";
  EXPECT_EQ(s.InsReplAt(s.Length(), "cde", 3, 1), 1u);
  EXPECT_STREQ(s.Text(), "abc");
}

TEST(CifString, OverwriteAndDelete) {
  CifString s(8, 1);
  s += "abcd";
  CifString t = s.Clone();
  s.InsReplAt(1, "xyz", 3, 0);
  EXPECT_STREQ(s.Text(), "axyz");
  // A position past the end is moved to the end, so no gap arises. DeleteAt likewise cuts a count
  // of 10 down to the 3 characters left.
  t.InsReplAt(9, "xyz", 3, 0);
  EXPECT_STREQ(t.Text(), "abcdxyz");
  CifString d("abcd", 1);
  EXPECT_EQ(d.DeleteAt(1, 10), 3u);
  EXPECT_STREQ(d.Text(), "a");
  EXPECT_EQ(CifString("abcd", 1).DeleteAt(4, 1), 0u);
}

TEST(CifString, CopyOnWrite) {
  CifString a("abc", 1);
  CifString b(a);
  EXPECT_EQ(a.ShareCount(), 2);
  // The first write gives b a buffer of its own, so a keeps its text.
  b.ToUpper();
  EXPECT_STREQ(a.Text(), "abc");
  EXPECT_STREQ(b.Text(), "ABC");
  EXPECT_EQ(b.Limit(), 3u);
  EXPECT_EQ(b.GrowthStep(), 2);
  // Clearing a shared string leaves the other holder's text alone.
  CifString c(a);
  c.Clear();
  EXPECT_STREQ(a.Text(), "abc");
  EXPECT_TRUE(c.Empty());
}

TEST(CifString, Fill) {
  CifString s(8, 1);
  s.Fill("ab", 2, 0, 5);
  EXPECT_EQ(s.Length(), 5u);
  EXPECT_EQ(std::string(s.Text(), 5), "ababa");
  // A count of 0 fills up to the limit, which is 7 for size 8.
  s.Fill("z", 1, 0, 0);
  EXPECT_EQ(s.Length(), 7u);
}

TEST(CifString, Comparisons) {
  struct TCase {
    const char* a;
    const char* b;
    int compare;
    int noCase;
  };
  // CompareNoCase folds to upper case, which changes the order around the underscore: s (0x73) is
  // above _ (0x5F), but S (0x53) is below it, so atoms comes before atom_site.
  for (const TCase& c : {TCase{"abc", "abd", -1, -1}, TCase{"ab", "abc", -1, -1},
                         TCase{"ABC", "abc", -1, 0}, TCase{"ab", "ab\xE9", -1, 1},
                         TCase{"atoms", "atom_site", 1, -1}}) {
    SCOPED_TRACE(std::string(c.a) + " " + c.b);
    EXPECT_EQ(Compare(CifString(c.a, 1), CifString(c.b, 1)), c.compare);
    EXPECT_EQ(CompareNoCase(CifString(c.a, 1), CifString(c.b, 1)), c.noCase);
    EXPECT_EQ(CompareNoCase(c.a, c.b), c.noCase);
  }
  EXPECT_EQ(Compare(CifString("abc", 1), CifString("ab", 1), 2), 0);
}

TEST(CifString, WildcardMatch) {
  CifString text("abcdef", 1);
  // The last pattern has no wildcard and still matches, so a pattern need not reach the end of the
  // text.
  for (const char* p : {"abc%", "%cde%", "%ef", "abc"}) EXPECT_EQ(Match(text, CifString(p, 1), '%'), 1) << p;
  EXPECT_EQ(Match(text, CifString("abd%", 1), '%'), 0);
  EXPECT_EQ(Match(CifString("", 1), CifString("%a", 1), '%'), 0);
  EXPECT_EQ(MatchNoCase(text, CifString("ABC%", 1), '%'), 1);
}

TEST(CifString, BlanksAndLines) {
  CifString s(" a b\tc\n", 1);
  s.RemoveBlanks();
  EXPECT_STREQ(s.Text(), "abc");
  EXPECT_EQ(CifString("a\nb\n", 1).LineCount(), 2);
  EXPECT_EQ(CifString("a", 1).LineCount(), 0);
}

TEST(CifString, RecordForm) {
  std::string record = RecordOf([](FILE* f) { CifString("abc", 1).PermanentWrite(f); });
  EXPECT_EQ(record, " 3 abc\n");
  // The length in front lets a text contain line feeds: a b, a line feed and c count as 5. The
  // last record claims 9 characters but has fewer left.
  record += " 5 a b\nc\n 0 \n 9 short\n";
  CifCacheReader r(record);
  CifString a(1, 1), b(1, 1), c("kept", 1), d("kept", 1);
  EXPECT_TRUE(a.PermanentRead(r));
  EXPECT_TRUE(b.PermanentRead(r));
  EXPECT_TRUE(c.PermanentRead(r));
  EXPECT_STREQ(a.Text(), "abc");
  EXPECT_STREQ(b.Text(), "a b\nc");
  EXPECT_STREQ(c.Text(), "");
  // A length beyond the bytes left is a damaged record, and the reader stays failed.
  EXPECT_FALSE(d.PermanentRead(r));
  EXPECT_STREQ(d.Text(), "kept");
  EXPECT_FALSE(r.Ok());
}

TEST(CifString, SubscriptsBeyondTheLimitGoToTheHandler) {
  static unsigned seenIndex, seenBound;
  // The handler is global, so it is put back at the end; the checks between are EXPECTs, which do
  // not return early.
  RangeErrorHandler previous = HandleRangeError;
  HandleRangeError = [](const char*, unsigned index, unsigned bound) {
    seenIndex = index;
    seenBound = bound;
    return 0u;
  };
  CifString s(4, 1);
  s += "abc";
  EXPECT_EQ(s.CheckIndex(9), 0u);
  EXPECT_EQ(seenIndex, 9u);
  EXPECT_EQ(seenBound, 3u);
  HandleRangeError = previous;
}

TEST(CifStringDeathTest, DefaultHandlerStopsOnlyDebugBuilds) {
  // The message gives the last valid index, 4 for a bound of 5. In builds with NDEBUG the
  // statement is simply run, without expecting an exit.
  EXPECT_DEBUG_DEATH(DefaultRangeErrorHandler("CifArray", 7, 5), "Subscript of CifArray 7 out of range \\(0, 4\\)");
}
