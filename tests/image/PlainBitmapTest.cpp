// The plain one-bit bitmaps of the bundle: pixels read row by row, comments and packed digits
// allowed, anything short, oversized or not 0/1 refused with a reason.

#include "image/PlainBitmap.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::optional<TPlainBitmap> Read(const std::string& text, std::string* error = nullptr) {
  return ReadPlainBitmap(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), error);
}

TEST(PlainBitmap, PixelsRowByRowWithCommentsAndPackedDigits) {
  const auto b = Read("P1\n# two rows\n3 2\n1 0 0\n011\n");
  ASSERT_TRUE(b);
  EXPECT_EQ(b->width, 3);
  EXPECT_EQ(b->height, 2);
  EXPECT_TRUE(b->Inked(0, 0));
  EXPECT_FALSE(b->Inked(1, 0));
  EXPECT_TRUE(b->Inked(2, 1));
  EXPECT_FALSE(b->Inked(0, 1));
}

TEST(PlainBitmap, DamagedTextIsRefused) {
  for (const char* text : {"", "P4\n1 1\n1", "P1\n0 4\n", "P1\n3 2\n1 0 1", "P1\n2 1\n1 2", "P1\n99999 1\n1",
                           "P1 4000 4000 1", "P1\n-1 2\n1 1"}) {
    SCOPED_TRACE(text);
    std::string error;
    EXPECT_FALSE(Read(text, &error));
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
