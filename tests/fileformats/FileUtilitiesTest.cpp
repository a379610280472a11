// Path parts, whole files, text lines, byte-string search and byte-order reversal.

#include "fileformats/FileUtilities.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// One loop serves all the functions, since each row carries a pointer to the one it calls. The
// rows fix the edge cases: FileBaseName drops only the last extension (x.dm3.bak gives x.dm3), and
// FileBasePath gives back the whole name when there is no slash but an empty string when the only
// slash comes first.
TEST(FileUtilities, PathParts) {
  const struct {
    std::string (*op)(std::string_view);
    const char* path;
    const char* want;
  } cases[] = {
      {FileNameExtension, "/data/a.b/file", ""},  // a "." in a folder is no extension
      {FileNameExtension, "file", ""},
      {FileNameExtension, "file.", "."},
      {FileNameExtension, "/x/scan.TIFF", ".TIFF"},
      {FileName, "/data/run/", ""},
      {FileName, "image.tif", "image.tif"},
      {FileBaseName, "/data/run/image.tif", "image"},
      {FileBaseName, "/data/run.1/image", "image"},
      {FileBaseName, ".hidden", ""},
      {FileBaseName, "x.dm3.bak", "x.dm3"},
      {FileBasePath, "/data/run/image.tif", "/data/run"},
      {FileBasePath, "image.tif", "image.tif"},
      {FileBasePath, "/image.tif", ""},
      {FileName, "/data/a\\nb.tif", "a\\nb.tif"},  // kept verbatim
  };
  for (const auto& c : cases) EXPECT_EQ(c.op(c.path), c.want) << c.path;
}

TEST(FileUtilities, ReadLineSkipsLineEndsAndLosesNothing) {
  const char* text = "  \r\n  abc def  \r\nxyz";
  const char* cursor = text;
  std::string line;
  // The blank first line and the two spaces before abc are skipped, while the two spaces after def
  // belong to the line and stay.
  ASSERT_TRUE(ReadLine(line, 256, cursor));
  EXPECT_EQ(line, "abc def  ");
  ASSERT_TRUE(ReadLine(line, 256, cursor));
  EXPECT_EQ(line, "xyz");
  // At the end of the text the call reports false and leaves the line as the last successful call
  // set it.
  EXPECT_FALSE(ReadLine(line, 256, cursor));
  EXPECT_EQ(line, "xyz");

  const char* longText = "abcdef";
  cursor = longText;
  // A limit of 4 yields at most 3 characters, and the cursor must then stand on the d, so that the
  // next call goes on there.
  ASSERT_TRUE(ReadLine(line, 4, cursor));
  EXPECT_EQ(line, "abc");
  ASSERT_TRUE(ReadLine(line, 4, cursor));
  EXPECT_EQ(line, "def");  // the d is kept
  EXPECT_FALSE(ReadLine(line, 4, cursor));
  // Tabs count as content, unlike leading spaces, so a leading tab survives.
  const char* tabs = "\ta\tb";
  cursor = tabs;
  ASSERT_TRUE(ReadLine(line, 256, cursor));
  EXPECT_EQ(line, "\ta\tb");
}

TEST(FileUtilities, FindStringFindsOverlapsAndMatchesEndingAtTheEnd) {
  const std::string bytes = "aaab";
  const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.data());
  EXPECT_EQ(FindStringInStream(b, "aab", b + 4), b + 1);
  EXPECT_EQ(FindStringInStream(b, "ab", b + 4), b + 2);  // ends exactly at the end
  // The last argument points one past the searched bytes. The match at b + 2 needs bytes 2 and 3,
  // and byte 3 is now outside.
  EXPECT_EQ(FindStringInStream(b, "ab", b + 3), nullptr);
  EXPECT_EQ(FindStringInStream(b, "aaaab", b + 4), nullptr);
  EXPECT_EQ(FindStringInStream(b, "", b + 4), nullptr);
}

TEST(FileUtilities, SwapBytesByType) {
  // Values as a big-endian writer (numpy ">f4", ">u2", ">c8") lays them out.
  const std::uint8_t f32be[] = {0x3F, 0xC0, 0x00, 0x00};  // 1.5
  float f;
  std::memcpy(&f, f32be, 4);
  // The four bytes were copied in as they stand, so on a little-endian machine f is 1.5 only after
  // the reversal.
  SwapBytes(&f, 1, ImageDataType::kFloat32);
  EXPECT_EQ(f, 1.5f);
  std::uint8_t u16be[] = {0x01, 0x02, 0xFF, 0x00};
  SwapBytes(u16be, 2, ImageDataType::kUnsigned16);
  std::uint16_t u16[2];
  std::memcpy(u16, u16be, 4);
  EXPECT_EQ(u16[0], 0x0102);
  EXPECT_EQ(u16[1], 0xFF00);
  std::uint8_t complex[24];
  for (int i = 0; i < 24; ++i) complex[i] = static_cast<std::uint8_t>(i);
  // The count is in pixels, not words: 3 pixels of two 4-byte parts make 24 bytes. The last word,
  // 20 21 22 23, becomes 23 22 21 20, so byte 23 holds 20.
  SwapBytes(complex, 3, ImageDataType::kComplex32);  // six 4-byte words
  EXPECT_EQ(complex[0], 3);
  EXPECT_EQ(complex[23], 20);
  std::uint8_t untouched[4] = {1, 2, 3, 4};
  SwapBytes(untouched, 1, ImageDataType::kComplexSigned16);
  SwapBytes(untouched, 4, ImageDataType::kUnsigned8);
  EXPECT_EQ(untouched[0], 1);
  EXPECT_EQ(ByteSwapShort(0x1234), 0x3412);
  EXPECT_EQ(ByteSwapLong(0x12345678u), 0x78563412u);
  // The argument is the stored word: 0x0000C03F reversed is 0x3FC00000, the bit pattern of 1.5.
  EXPECT_EQ(ByteSwapFloat(0x0000C03Fu), 1.5f);
}

}  // namespace
