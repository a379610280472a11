// PICT pictures written byte by byte by tools/make_pict_fixtures.py from the published opcode
// layouts: each decodes and plays to the pixels the generator lists (colour table values out of
// order, packed component planes, a version 1 bitmap, shapes, a line and text), and each hostile
// picture is refused with its reason; no prefix of a good picture is taken.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fileformats/PictFile.h"
#include "picturefiles/ui/PictPicture.h"
#include "platform/WholeFile.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/Port.h"
#include "platform/ui/RecordedPicture.h"
#include "platform/ui/Region.h"

namespace {

namespace fs = std::filesystem;

const fs::path kPictDir = fs::path(QRVS_TEST_DATA_DIR) / "fileformats" / "pict";

std::vector<std::string> Lines(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  return lines;
}

std::string Hex(platform::RGBColor c) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X%02X%02X", c.red >> 8, c.green >> 8, c.blue >> 8);
  return text;
}

TEST(PictPicture, PicturesShowThePixelsTheirGeneratorLists) {
  for (const char* name : {"v2_packbits8", "v2_direct32", "v1_bits1", "v2_vector"}) {
    SCOPED_TRACE(name);
    TPictPicture picture;
    std::string why;
    ASSERT_TRUE(ReadPictFile(kPictDir / (std::string(name) + ".pct"), picture, why)) << why;
    const auto recorded = RecordPict(picture);
    ASSERT_NE(recorded, nullptr);
    // Drawn at its own size on white, as the canvas shows it.
    platform::TOffscreenWorld world(recorded->Frame(), 32);
    recorded->Draw(world.Port(), recorded->Frame());
    int checks = 0;
    for (const std::string& line : Lines(kPictDir / (std::string(name) + ".expected"))) {
      std::istringstream in(line);
      std::string what;
      in >> what;
      if (what == "frame") {
        platform::Rect f;
        in >> f.top >> f.left >> f.bottom >> f.right;
        EXPECT_EQ(picture.frame, f);
        EXPECT_EQ(recorded->Frame(), f);
      } else if (what == "pixel") {
        int x = 0, y = 0;
        std::string colour;
        in >> x >> y >> colour;
        EXPECT_EQ(Hex(world.Port().GetPixel({x, y})), colour) << "at " << x << ", " << y;
        ++checks;
      } else if (what == "text") {
        std::size_t k = 0;
        std::string text;
        in >> k >> text;
        ASSERT_LT(k, picture.texts.size());
        EXPECT_EQ(picture.texts[k], text);
        ++checks;
      } else if (what == "ink") {
        platform::Rect box;
        in >> box.left >> box.top >> box.right >> box.bottom;
        int ink = 0;
        for (int y = box.top; y < box.bottom; ++y)
          for (int x = box.left; x < box.right; ++x) ink += world.Port().GetPixel({x, y}) != platform::kWhite;
        EXPECT_GT(ink, 0) << "no text in " << line;
        ++checks;
      }
    }
    EXPECT_GT(checks, 0);
  }
}

TEST(PictPicture, HostilePicturesAreRefusedWithTheirReason) {
  const auto table = Lines(kPictDir / "hostile.txt");
  ASSERT_FALSE(table.empty());
  for (const std::string& line : table) {
    std::istringstream in(line);
    std::string file, word;
    in >> file >> word;
    SCOPED_TRACE(file);
    TPictPicture picture;
    std::string why;
    EXPECT_FALSE(ReadPictFile(kPictDir / file, picture, why));
    EXPECT_NE(why.find(word), std::string::npos) << why;
  }
}

// A picture of 1.6 KB (found by fuzzing) frames a round rectangle of tens of thousands of rows
// with a wide pen, which took 7.4 s of processor time when the rows were added to the region one
// at a time, each addition going through every row already there. Growing and shrinking the
// region now takes each row through about log2(rows) unions: picture coordinates are 16-bit, so
// at most 65,536 rows, some 17 levels and a few rectangles a row for a frame's two edges. The
// picture plays; the inset that frames its region counts its work for a region of that many rows.
TEST(PictPicture, FramingARegionOfManyRowsTakesWorkInProportionToItsRows) {
  std::string why;
  const auto recorded = ReadPictPicture(kPictDir / "slow_region.pct", why);
  ASSERT_NE(recorded, nullptr) << why;
  const platform::TRegion rounded = platform::TRegion::FromOval(platform::MakeRect(-30000, -32000, 30000, 32000));
  std::uint64_t made = 0;
  const platform::TRegion inner = rounded.Inset(40, 40, &made);
  EXPECT_FALSE(inner.IsEmpty());
  EXPECT_GT(made, 0u);
  EXPECT_LT(made, std::uint64_t{65536} * 17 * 8) << made;
}

// Pictures of under 800 bytes (found by fuzzing) draw polygons with a patterned pen; each line
// of them grows its region by a pixel, where the smoothed edges of the recorded shape reach. The
// grown rectangles were added to the region one at a time, each addition going through every
// rectangle already there: 11-20 s of the checked build. Grown by the unions in pairs, a line's
// region of n rectangles takes about n log2(n) rectangles of work: a line of 16-bit
// coordinates has at most 65,536 rows, a few rectangles each, in some 17 levels. The pictures
// play; a line of 8,192 rows grown by a pixel counts work in that bound, where rectangles added
// one at a time would have taken some n²/2.
TEST(PictPicture, APatternedLineTakesWorkInProportionToItsRows) {
  const fs::path corpus = fs::path(QRVS_TEST_DATA_DIR) / ".." / ".." / "fuzz" / "corpus" / "pict_play";
  for (const char* name : {"slow_pattern_line_8dc4225a", "slow_pattern_line_09a4289b"}) {
    SCOPED_TRACE(name);
    const auto bytes = platform::ReadWholeFile(corpus / name);
    ASSERT_TRUE(bytes);
    TPictPicture picture;
    std::string why;
    ASSERT_TRUE(ReadPict(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size(), picture, why)) << why;
    EXPECT_NE(RecordPict(picture), nullptr);
  }
  const platform::TRegion line =
      platform::TRegion::FromPolygon({{-4000, -4096}, {-3996, -4096}, {4004, 4095}, {4000, 4095}});
  ASSERT_GT(line.Rects().size(), 8000u);
  std::uint64_t made = 0;
  EXPECT_FALSE(line.Inset(-1, -1, &made).IsEmpty());
  EXPECT_GT(made, 0u);
  EXPECT_LT(made, std::uint64_t{8192} * 17 * 8) << made;
}

TEST(PictPicture, NoPrefixOfAGoodPictureIsTaken) {
  for (const char* name : {"v2_packbits8.pct", "v2_vector.pct", "v1_bits1.pct"}) {
    const auto bytes = platform::ReadWholeFile(kPictDir / name);
    ASSERT_TRUE(bytes);
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes->data()) + kPictFileHeaderBytes;
    const std::size_t size = bytes->size() - kPictFileHeaderBytes;
    TPictPicture picture;
    std::string why;
    ASSERT_TRUE(ReadPict(data, size, picture, why)) << name << ": " << why;
    for (std::size_t n = 0; n < size; ++n) {
      why.clear();
      EXPECT_FALSE(ReadPict(data, n, picture, why)) << name << " cut at " << n;
      EXPECT_FALSE(why.empty());
    }
  }
}

// Reserved opcodes are stepped over by their published lengths (word, long or by the opcode's own
// high byte); an opcode of no published length is refused by its number.
TEST(PictPicture, ReservedOpcodesAreSteppedOverByTheirLengths) {
  const auto bytes = platform::ReadWholeFile(kPictDir / "v2_vector.pct");
  ASSERT_TRUE(bytes);
  std::vector<std::uint8_t> good(bytes->begin() + kPictFileHeaderBytes, bytes->end());
  ASSERT_GE(good.size(), 2u);
  ASSERT_EQ(good[good.size() - 2], 0x00);
  ASSERT_EQ(good.back(), 0xff);  // the end opcode
  TPictPicture plain;
  std::string why;
  ASSERT_TRUE(ReadPict(good.data(), good.size(), plain, why)) << why;
  const std::vector<std::uint8_t> reserved = {
      0x00, 0x24, 0x00, 0x02, 0xaa, 0xbb,                          // word length
      0x00, 0x2e, 0x00, 0x00,                                      // word length, none
      0x00, 0xb0,                                                  // no data
      0x00, 0xd0, 0x00, 0x00, 0x00, 0x04, 1, 2, 3, 4,              // long length
      0x02, 0x00, 1, 2, 3, 4,                                      // 2 × the high byte
      0x80, 0x00,                                                  // no data
      0x81, 0x00, 0x00, 0x00, 0x00, 0x02, 9, 9,                    // long length
  };
  std::vector<std::uint8_t> padded(good.begin(), good.end() - 2);
  padded.insert(padded.end(), reserved.begin(), reserved.end());
  padded.insert(padded.end(), {0x00, 0xff});
  TPictPicture picture;
  ASSERT_TRUE(ReadPict(padded.data(), padded.size(), picture, why)) << why;
  EXPECT_EQ(picture.frame, plain.frame);
  EXPECT_EQ(picture.texts, plain.texts);
  EXPECT_EQ(picture.ops.size(), plain.ops.size());
  EXPECT_EQ(picture.polygons.size(), plain.polygons.size());

  std::vector<std::uint8_t> refused(good.begin(), good.end() - 2);
  refused.insert(refused.end(), {0x82, 0x01, 0x00, 0xff});
  why.clear();
  EXPECT_FALSE(ReadPict(refused.data(), refused.size(), picture, why));
  EXPECT_NE(why.find("0x8201"), std::string::npos) << why;
  // A word length past the end is refused, not read beyond.
  std::vector<std::uint8_t> overrun(good.begin(), good.end() - 2);
  overrun.insert(overrun.end(), {0x00, 0x25, 0x10, 0x00, 0x00, 0xff});
  why.clear();
  EXPECT_FALSE(ReadPict(overrun.data(), overrun.size(), picture, why));
  EXPECT_FALSE(why.empty());
}

}  // namespace
