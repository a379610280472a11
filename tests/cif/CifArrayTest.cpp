/*
 * Pins down how ReVarCifArray stores, grows, replaces and drops its elements, mostly with
 * CifString as the element type. Of builds an array from literals and Texts turns one back into
 * plain strings, so that a test can compare whole contents in one step. Share counts and an
 * element type that counts its copies show what happens to the elements themselves. One test swaps
 * the global HandleRangeError and must put it back before it ends.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cif/CifArray.h"
#include "cif/CifRelatedItem.h"
#include "cif/CifString.h"

namespace {

std::vector<std::string> Texts(const ReVarCifArray<CifString>& a) {
  std::vector<std::string> out;
  for (const CifString& s : a) out.emplace_back(s.View());
  return out;
}

ReVarCifArray<CifString> Of(std::initializer_list<const char*> texts) {
  ReVarCifArray<CifString> a;
  for (const char* t : texts) a.Add(CifString(t, 1));
  return a;
}

// Element type that counts the copies made of it, to tell moves from copies.
struct TCounted {
  TCounted() = default;
  TCounted(const TCounted&) { ++copies; }
  TCounted(TCounted&&) noexcept = default;
  TCounted& operator=(const TCounted&) {
    ++copies;
    return *this;
  }
  TCounted& operator=(TCounted&&) noexcept = default;
  static inline int copies = 0;
};

}  // namespace

TEST(CifArray, GrowthFigures) {
  ReVarCifArray<CifString> a;
  EXPECT_EQ(a.Length(), 0u);
  EXPECT_EQ(a.Capacity(), 1u);
  EXPECT_EQ(a.GrowthStep(), 1u);
  CifString shared("x", 1);
  for (int k = 0; k < 4; ++k) a.Add(shared);
  // The figures follow from a step that rises by one with each growth: 1 + 1 + 2 + 3 = 7 slots,
  // with 4 as the next step.
  EXPECT_EQ(a.Capacity(), 7u);
  EXPECT_EQ(a.GrowthStep(), 4u);
  // The four stored elements and the local variable share one text.
  EXPECT_EQ(shared.ShareCount(), 5);
  ReVarCifArray<CifString> b;
  std::vector<CifString> ten(10, CifString("y", 1));
  b.InsertNAt(0, ten.data(), 10);
  // Ten elements exceed the single slot by 9, more than the step of 1, so the shortfall becomes
  // both the growth and the new step.
  EXPECT_EQ(b.Capacity(), 10u);
  EXPECT_EQ(b.GrowthStep(), 9u);
}

TEST(CifArray, GrowthMovesElementsWithoutCopying) {
  ReVarCifArray<TCounted> a;
  for (int k = 0; k < 100; ++k) a.Add(TCounted());
  TCounted::copies = 0;
  a.Realloc(500, 1);
  TCounted one;
  a.InsertNAt(0, &one, 1);
  EXPECT_EQ(TCounted::copies, 1);
}

TEST(CifArray, InsertDeleteCopy) {
  CifString src[2] = {CifString("p", 1), CifString("q", 1)};
  ReVarCifArray<CifString> a = Of({"a", "b", "c"});
  // A position past the end appends and leaves no gap.
  a.InsertNAt(10, src, 2);
  EXPECT_EQ(Texts(a), (std::vector<std::string>{"a", "b", "c", "p", "q"}));
  ReVarCifArray<CifString> b = Of({"a", "b", "c"});
  b.InsertNAt(1, src, 2);
  EXPECT_EQ(Texts(b), (std::vector<std::string>{"a", "p", "q", "b", "c"}));
  // The count is clipped to the 4 elements from index 1 on. That leaves one element, so deleting
  // at 5 removes nothing.
  EXPECT_EQ(b.DeleteAt(1, 100), 4u);
  EXPECT_EQ(b.DeleteAt(5, 1), 0u);
  ReVarCifArray<CifString> c = Of({"1", "2", "3", "4", "5"});
  c.CopyN(src, 2);
  EXPECT_EQ(Texts(c), (std::vector<std::string>{"p", "q"}));
  // Adding an element of the array itself while it grows.
  ReVarCifArray<CifString> d = Of({"a"});
  d.Add(d[0]);
  d.Add(d[1]);
  EXPECT_EQ(Texts(d), (std::vector<std::string>{"a", "a", "a"}));
}

TEST(CifArray, CopyNGrowsByTheShortfall) {
  ReVarCifArray<CifString> a;
  a.Realloc(3, 1);
  std::vector<CifString> six(6, CifString("z", 1));
  a.CopyN(six.data(), 6);
  EXPECT_EQ(a.Capacity(), 6u);
  EXPECT_EQ(a.GrowthStep(), 3u);
  EXPECT_EQ(a.Length(), 6u);
  ReVarCifArray<CifString> b = Of({"1", "2", "3", "4", "5"});
  b.Realloc(2, 1);
  EXPECT_EQ(Texts(b), (std::vector<std::string>{"1", "2"}));
  // A second argument of 0 discards the elements, whereas the 1 above kept those that fit.
  b.Realloc(8, 0);
  EXPECT_EQ(b.Length(), 0u);
  EXPECT_EQ(b.Capacity(), 8u);
}

TEST(CifArray, FixedStepTakesWhatFits) {
  ReVarCifArray<CifString> a;
  a.Realloc(2, 1);
  a.Add(CifString("a", 1));
  // With a step of 0 the capacity stays at 2, so one of the three new elements fits.
  a.Grow(0);
  CifString src[3] = {CifString("x", 1), CifString("y", 1), CifString("z", 1)};
  EXPECT_EQ(a.InsertNAt(1, src, 3), 1u);
  EXPECT_EQ(a.Length(), 2u);
}

TEST(CifArray, SubscriptsAreCheckedAgainstTheLength) {
  static unsigned seenIndex, seenBound;
  RangeErrorHandler previous = HandleRangeError;
  HandleRangeError = [](const char*, unsigned index, unsigned bound) {
    seenIndex = index;
    seenBound = bound;
    return 99u;
  };
  ReVarCifArray<CifString> a = Of({"a", "b"});
  a.Realloc(10, 1);
  // A slot between the length and the capacity holds no element: it is out of range, and a
  // handler's index that is still out of range gives a harmless empty element.
  EXPECT_TRUE(a[5].Empty());
  EXPECT_EQ(seenIndex, 5u);
  EXPECT_EQ(seenBound, 2u);
  HandleRangeError = previous;
}

TEST(CifArray, RelatedItemsReleaseTheirStrings) {
  CifString name("name", 1), code("code", 1);
  {
    ReVarCifArray<CifRelatedItem> links;
    CifRelatedItem link;
    link.name = name;
    link.function_code = code;
    links.Add(link);
    // Held by name, by link.name and by the copy in the array.
    EXPECT_EQ(name.ShareCount(), 3);
  }
  EXPECT_EQ(name.ShareCount(), 1);
  EXPECT_EQ(code.ShareCount(), 1);
}
