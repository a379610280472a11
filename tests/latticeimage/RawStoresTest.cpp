// The raw stores of the extremum map, the grid and the peaks: what each writes byte for byte, a
// load of it giving back what was stored, and damaged or short files refused with a message,
// leaving the object as it was.

#include "LatticeTestSupport.h"

#include "latticeimage/NVBlob.h"
#include "latticeimage/NVGrid.h"
#include "latticeimage/NVMinMax.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// A unique_ptr does not call its deleter on null, so fclose sees open streams only; closing a
// tmpfile stream also deletes its file.
struct TStreamCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using TStream = std::unique_ptr<std::FILE, TStreamCloser>;

// What `write` puts into a stream.
std::vector<unsigned char> Written(const std::function<bool(std::FILE*)>& write) {
  TStream stream(std::tmpfile());
  EXPECT_TRUE(write(stream.get()));
  // The stream began empty, so the position after writing is the number of bytes written. The
  // rewind below is needed twice over: to read from the start, and because C requires
  // repositioning between writing and reading one stream.
  std::vector<unsigned char> bytes(static_cast<std::size_t>(std::ftell(stream.get())));
  std::rewind(stream.get());
  EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), stream.get()), bytes.size());
  return bytes;
}

// A stream that holds the bytes.
TStream Holding(const std::vector<unsigned char>& bytes) {
  // A caller may write Holding(bytes).get() as an argument: the temporary closes the stream only
  // at the end of the full expression, after the load has returned.
  TStream stream(std::tmpfile());
  std::fwrite(bytes.data(), 1, bytes.size(), stream.get());
  std::rewind(stream.get());
  return stream;
}

// Shifting fixes the order as low byte first whatever the host's own order is. 1201 is 0x04B1 and
// becomes B1 04 00 00; -1 becomes four bytes FF through the unsigned cast.
void PutInt32(std::vector<unsigned char>& bytes, std::size_t at, std::int32_t value) {
  for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<unsigned char>(static_cast<std::uint32_t>(value) >> (8 * k));
}

void PutDouble(std::vector<unsigned char>& bytes, std::size_t at, double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, 8);
  for (int k = 0; k < 8; ++k) bytes[at + k] = static_cast<unsigned char>(bits >> (8 * k));
}

// The bytes are gathered in an unsigned value, since shifting a high byte into the sign bit of a
// signed one could overflow.
std::int32_t Int32At(const std::vector<unsigned char>& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int k = 0; k < 4; ++k) v |= static_cast<std::uint32_t>(bytes[at + k]) << (8 * k);
  return static_cast<std::int32_t>(v);
}

double DoubleAt(const std::vector<unsigned char>& bytes, std::size_t at) {
  std::uint64_t bits = 0;
  for (int k = 0; k < 8; ++k) bits |= static_cast<std::uint64_t>(bytes[at + k]) << (8 * k);
  double v = 0;
  std::memcpy(&v, &bits, 8);
  return v;
}

// A 40 × 30 work image with a bright spot at (20, 15).
std::unique_ptr<TImage> Spot() {
  return MakeImage(40, 30, [](int x, int y) {
    return static_cast<float>(200 * std::exp(-((x - 20) * (x - 20) + (y - 15) * (y - 15)) / 8.0));
  });
}

constexpr std::size_t kPixels = 40 * 30;

// Each part checks the length and a few known offsets before loading, so a store and a load that
// share the same wrong layout would still fail. The loads go into new objects on the same session,
// which has the same 40 × 30 work image.
TEST(RawStores, WhatEachWritesLoadsBack) {
  const auto image = Spot();
  TTestSession t(*image);

  // The extremum map: one byte a pixel, row-major.
  t.session.MinMax().Exec();
  // The map must hold a real mark, or the comparison after the load would pass on zeros alone.
  ASSERT_EQ(t.session.MinMax().MinMaxXY(20, 15), 1);
  const auto map = Written([&](std::FILE* f) { return t.session.MinMax().Store(f); });
  ASSERT_EQ(map.size(), kPixels);
  EXPECT_EQ(map[20 + 15 * 40], 1);
  NVMinMax minMax(t.session);
  ASSERT_TRUE(minMax.Load(Holding(map).get()));
  EXPECT_TRUE(minMax.IsValid());
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(minMax.MinMaxXY(x, y), t.session.MinMax().MinMaxXY(x, y)) << x << " " << y;

  // The grid: 22,500 x then 22,500 y, little-endian doubles, node (i, j) at i · 150 + j.
  NVGrid& grid = t.session.Grid();
  // The positions are sums of powers of two, so they are exact as doubles and can be compared for
  // equality.
  grid.GetDataX(75, 75) = 20.25, grid.GetDataY(75, 75) = 15.5;
  // Unequal indices show a swap of i and j: node (76, 74) is number 11474, while (74, 76) would be
  // 11176.
  grid.GetDataX(76, 74) = 31.125, grid.GetDataY(76, 74) = 9.75;
  const auto nodes = Written([&](std::FILE* f) { return grid.Store(f); });
  ASSERT_EQ(nodes.size(), 360000u);
  EXPECT_EQ(DoubleAt(nodes, 8 * (76 * 150 + 74)), 31.125);
  EXPECT_EQ(DoubleAt(nodes, 180000 + 8 * (76 * 150 + 74)), 9.75);
  NVGrid loadedGrid(t.session);
  ASSERT_TRUE(loadedGrid.Load(Holding(nodes).get()));
  EXPECT_TRUE(loadedGrid.IsValid());
  EXPECT_TRUE(loadedGrid.IsValid(75, 75));
  EXPECT_EQ(loadedGrid.GetDataX(76, 74), 31.125);
  EXPECT_EQ(loadedGrid.GetDataY(75, 75), 15.5);
  // The nodes left at zero count as absent, so only the two set above are found.
  EXPECT_EQ(loadedGrid.NodeCount(), 2);

  // The peaks: the map of 32-bit numbers, the count, the x then the y positions.
  NVBlob& peaks = t.session.Blob();
  // Peaks are numbered from 1 in the order they are added, which leaves 0 in the map for a pixel
  // without a peak.
  peaks.AddPeak(20.25, 15.5, 20, 15);
  peaks.AddPeak(3.75, 28.125, 3, 28);
  const auto stored = Written([&](std::FILE* f) { return peaks.Store(f); });
  // That is 4800 bytes of map, 4 of count and 16 for each of two peaks, 4836 in all. The x
  // positions start at 4804 and the y positions at 4820, so the second peak's lie at 4812 and
  // 4828.
  ASSERT_EQ(stored.size(), 4 * kPixels + 4 + 2 * 16);
  EXPECT_EQ(Int32At(stored, 4 * (3 + 28 * 40)), 2);
  EXPECT_EQ(Int32At(stored, 4 * kPixels), 2);
  EXPECT_EQ(DoubleAt(stored, 4 * kPixels + 4 + 8), 3.75);
  EXPECT_EQ(DoubleAt(stored, 4 * kPixels + 4 + 16 + 8), 28.125);
  NVBlob loaded(t.session);
  ASSERT_TRUE(loaded.Load(Holding(stored).get()));
  EXPECT_TRUE(loaded.IsValid());
  ASSERT_EQ(loaded.Count(), 2);
  EXPECT_EQ(loaded.BlobXY(20, 15), 1);
  EXPECT_EQ(loaded.BlobXY(3, 28), 2);
  EXPECT_EQ(loaded.GetCoorX(1), 20.25);
  EXPECT_EQ(loaded.GetCoorY(2), 28.125);
}

TEST(RawStores, DamagedOrShortFilesAreRefusedWithAMessage) {
  const auto image = Spot();
  TTestSession t(*image);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Good files, each spoilt by one case.
  const std::vector<unsigned char> goodMap(kPixels, 0), goodGrid(360000, 0);
  // Room for one peak: the map, the count and 16 bytes for its x and y. Pixel 5 of the first row
  // names it, and its position stays (0, 0), which a load accepts.
  std::vector<unsigned char> goodPeaks(4 * kPixels + 4 + 16, 0);
  PutInt32(goodPeaks, 4 * 5, 1);
  PutInt32(goodPeaks, 4 * kPixels, 1);
  enum class Kind { kMap, kGrid, kPeaks };
  struct Case {
    const char* what;
    Kind kind;
    std::function<void(std::vector<unsigned char>&)> spoil;
    const char* said;
  };
  // The offsets lead to the places the messages name: byte 41 is pixel (1, 1) because 1 + 1 · 40 =
  // 41, and 2 · 150 + 3 in the second half is the y of node (2, 3). A count of 1201 is one more
  // than the pixels; a count of 2 needs 32 bytes of positions where the file has 16.
  const Case cases[] = {
      {"map one byte short", Kind::kMap, [](auto& b) { b.pop_back(); }, "fewer than the 1200 bytes"},
      {"map byte no mark", Kind::kMap, [](auto& b) { b[41] = 7; }, "pixel (1, 1) holds 7"},
      {"grid one byte short", Kind::kGrid, [](auto& b) { b.pop_back(); }, "fewer than the 360000 bytes"},
      {"grid node not a number", Kind::kGrid, [&](auto& b) { PutDouble(b, 180000 + 8 * (2 * 150 + 3), nan); },
       "node (2, 3)"},
      {"peaks map short", Kind::kPeaks, [](auto& b) { b.resize(4 * kPixels); }, "shorter than the peak map"},
      {"peaks count negative", Kind::kPeaks, [](auto& b) { PutInt32(b, 4 * kPixels, -1); }, "-1 peaks"},
      {"peaks count beyond the pixels", Kind::kPeaks, [](auto& b) { PutInt32(b, 4 * kPixels, 1201); }, "1201 peaks"},
      {"peaks positions short", Kind::kPeaks, [](auto& b) { PutInt32(b, 4 * kPixels, 2); }, "positions of 2 peaks"},
      {"peaks map names a missing peak", Kind::kPeaks, [](auto& b) { PutInt32(b, 4 * 7, 3); }, "names peak 3"},
      {"peaks position infinite", Kind::kPeaks,
       [](auto& b) { PutDouble(b, 4 * kPixels + 4, std::numeric_limits<double>::infinity()); },
       "peak 1 lies at no pixel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<unsigned char> bytes = c.kind == Kind::kMap ? goodMap : c.kind == Kind::kGrid ? goodGrid : goodPeaks;
    c.spoil(bytes);
    TCapturedLog log;
    // Both start as true, the failing answer, so a branch that did not set them could not pass.
    bool loaded = true, valid = true;
    if (c.kind == Kind::kMap) {
      NVMinMax map(t.session);
      loaded = map.Load(Holding(bytes).get());
      // One flag covers both the validity and the contents: the new object must stay invalid, and
      // the mark of the pixel that one case spoils must still be 0.
      valid = map.IsValid() || map.MinMaxXY(1, 1) != 0;
    } else if (c.kind == Kind::kGrid) {
      NVGrid grid(t.session);
      loaded = grid.Load(Holding(bytes).get());
      valid = grid.IsValid() || grid.GetDataX(2, 3) != 0;
    } else {
      NVBlob peaks(t.session);
      loaded = peaks.Load(Holding(bytes).get());
      valid = peaks.IsValid() || peaks.Count() != 0;
    }
    EXPECT_FALSE(loaded);
    EXPECT_FALSE(valid);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_NE(log.messages[0].find(c.said), std::string::npos) << log.messages[0];
  }
  // The good files themselves load.
  NVMinMax map(t.session);
  // The unspoilt bytes must load, or the refusals above might come from the base files and not
  // from the damage.
  EXPECT_TRUE(map.Load(Holding(goodMap).get()));
  NVBlob peaks(t.session);
  EXPECT_TRUE(peaks.Load(Holding(goodPeaks).get()));
  EXPECT_EQ(peaks.BlobXY(5, 0), 1);
}

}  // namespace
