// PICT pictures from bytes: whatever the bytes, the reader refuses them with a reason or gives
// a picture whose frame and pixel maps lie within the limits, whose operations name states,
// polygons, regions, texts and pixel maps that exist, and whose pixel maps hold one pixel for
// each of their bounds' pixels.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fileformats/PictFile.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TPictPicture picture;
  std::string why;
  if (!ReadPict(data, size, picture, why)) {
    FUZZ_CHECK(!why.empty());
    return 0;
  }
  const platform::Rect& f = picture.frame;
  FUZZ_CHECK(!f.IsEmpty() && f.Width() <= kMaxPictSide && f.Height() <= kMaxPictSide);
  FUZZ_CHECK(picture.ops.size() <= kMaxPictOperations);
  std::uint64_t pixels = 0;
  for (const TPictPixelMap& map : picture.pixelMaps) {
    FUZZ_CHECK(map.bounds.Width() >= 1 && map.bounds.Width() <= kMaxPictSide);
    FUZZ_CHECK(map.bounds.Height() >= 1 && map.bounds.Height() <= kMaxPictSide);
    const std::uint64_t n = std::uint64_t(map.bounds.Width()) * std::uint64_t(map.bounds.Height());
    FUZZ_CHECK(map.pixels.size() == n);
    pixels += n;
  }
  FUZZ_CHECK(pixels <= kMaxPictPixels);
  for (const TPictOp& op : picture.ops) {
    FUZZ_CHECK(op.state < picture.states.size());
    const TPictState& s = picture.states[op.state];
    FUZZ_CHECK(s.clip < 0 || static_cast<std::size_t>(s.clip) < picture.regions.size());
    switch (op.kind) {
      case TPictOpKind::kText: FUZZ_CHECK(op.index < picture.texts.size()); break;
      case TPictOpKind::kPixels:
        FUZZ_CHECK(op.index < picture.pixelMaps.size());
        FUZZ_CHECK(op.mask < 0 || static_cast<std::size_t>(op.mask) < picture.regions.size());
        break;
      case TPictOpKind::kShape:
        if (op.shape == TPictShape::kPolygon) FUZZ_CHECK(op.index < picture.polygons.size());
        if (op.shape == TPictShape::kRegion) FUZZ_CHECK(op.index < picture.regions.size());
        break;
      case TPictOpKind::kLine: break;
    }
  }
  return 0;
}
