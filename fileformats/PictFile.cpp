/*
 * Decodes a version 1 or 2 PICT stream into a list of drawing operations, with side tables for
 * texts, polygons, regions, pixel maps and drawing states that the operations refer to by index.
 * One reader object walks the bytes with a single cursor: a loop takes an opcode, a dispatcher
 * hands it to a handler for its range, and the handler either changes the running state or appends
 * an operation. Length checks come before the raw reads, since those reads check nothing
 * themselves. Running totals for pixels, drawn area, outline rows and region rectangles bound the
 * work a picture may ask for. The first failure ends the reading with a reason, and the caller's
 * picture is replaced only after complete success.
 */
#include "fileformats/PictFile.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <iterator>
#include <utility>

#include "platform/MacRoman.h"
#include "platform/WholeFile.h"

namespace {

using platform::Point;
using platform::Rect;
using platform::RGBColor;

// The mask keeps the number to four digits, so "0x" plus digits plus the terminator takes 7 of the
// 8 bytes.
std::string Hex(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", value & 0xffffu);
  return text;
}

// The eight colours of the old one-word colour numbers; anything else is black.
RGBColor OldColor(std::uint32_t number) {
  switch (number) {
    case 30: return platform::kWhite;
    case 69: return {65535, 65535, 0};   // yellow
    case 137: return {65535, 0, 65535};  // magenta
    case 205: return platform::kRed;
    case 273: return {0, 65535, 65535};  // cyan
    case 341: return platform::kGreen;
    case 409: return {0, 0, 65535};  // blue
    default: return platform::kBlack;
  }
}

// Numbers outside the two listed fall back to geneva; a font name opcode (0x2C) can replace the
// choice later.
std::string FontOfNumber(int number) {
  switch (number) {
    case 4: return "monaco";
    case 20: return "Times";
    default: return "geneva";
  }
}

// Text bytes (of the old 8-bit character set) as UTF-8, control characters left out.
std::string TextOfBytes(const std::uint8_t* bytes, std::size_t n) {
  std::string text;
  text.reserve(n);
  for (std::size_t k = 0; k < n; ++k)
    if (bytes[k] >= 0x20 && bytes[k] != 0x7f) platform::AppendMacRomanByte(text, bytes[k]);
  return text;
}

// Repeats the top three bits at the bottom so the full range is reached: 31 gives 248 | 7 = 255,
// 16 gives 128 | 4 = 132, and 0 stays 0.
std::uint8_t Expand5(std::uint32_t c5) { return static_cast<std::uint8_t>((c5 << 3) | (c5 >> 2)); }
std::uint32_t Argb(std::uint32_t r, std::uint32_t g, std::uint32_t b) { return 0xff000000u | (r << 16) | (g << 8) | b; }
// Colour components are 16 bits wide; their high bytes become the 8-bit ones, so 65535 gives 255.
std::uint32_t ArgbOf(const RGBColor& c) { return Argb(c.red >> 8, c.green >> 8, c.blue >> 8); }

// Keeps a pointer to the bytes and a reference to the picture, so both must outlive it. It is
// meant for one Read: the cursor is reset there, but the running state and the totals of drawn
// work are not.
class TPictReader {
public:
  TPictReader(const std::uint8_t* bytes, std::size_t size, TPictPicture& picture)
      : mBytes(bytes), mSize(size), mPicture(picture) {}

  // Sets why only on failure; on success the caller's string is left as it was.
  bool Read(std::string& why) {
    const bool ok = ReadAll();
    if (!ok) why = mWhy;
    return ok;
  }

private:
  // ---- Bytes ---------------------------------------------------------------------------------
  bool Fail(std::string why) {
    if (mWhy.empty()) mWhy = std::move(why);
    return false;
  }
  // Compares with the bytes left instead of adding n to mPos, which could overflow for a huge n.
  // The first test keeps the subtraction from wrapping when even alignment has put mPos one past
  // the end.
  bool Have(std::size_t n) const { return mPos <= mSize && n <= mSize - mPos; }
  bool Need(std::size_t n, const char* what) {
    if (Have(n)) return true;
    return Fail(std::string("the picture ends inside ") + what + " at byte " + std::to_string(mPos));
  }
  // This and the other raw reads below move the cursor without a bounds check; a Need or Have
  // covering their bytes must have succeeded first.
  std::uint8_t U8() { return mBytes[mPos++]; }
  // Big-endian: the bytes 0x01 0x02 give 0x0102.
  std::uint16_t U16() {
    const std::uint16_t v = static_cast<std::uint16_t>((mBytes[mPos] << 8) | mBytes[mPos + 1]);
    mPos += 2;
    return v;
  }
  std::int16_t S16() { return static_cast<std::int16_t>(U16()); }
  std::uint32_t U32() {
    // The high word is read in a statement of its own because C++ does not fix which operand of |
    // is evaluated first.
    const std::uint32_t hi = U16();
    return (hi << 16) | U16();
  }
  // The stream holds v before h, while Point is built with h first; swapping either would mirror
  // every coordinate pair.
  Point ReadPoint() {
    const std::int32_t v = S16();
    const std::int32_t h = S16();
    return {h, v};
  }
  Rect ReadRect() {
    Rect r;
    r.top = S16();
    r.left = S16();
    r.bottom = S16();
    r.right = S16();
    return r;
  }
  bool Skip(std::size_t n, const char* what) {
    if (!Need(n, what)) return false;
    mPos += n;
    return true;
  }
  // The length word does not count itself: after a length of 6, six more bytes are skipped.
  bool SkipWordLength(const char* what) {
    if (!Need(2, what)) return false;
    return Skip(U16(), what);
  }
  bool SkipLongLength(const char* what) {
    if (!Need(4, what)) return false;
    return Skip(U32(), what);
  }

  // ---- Operations -----------------------------------------------------------------------------
  std::uint32_t StateIndex() {
    if (mPicture.states.empty() || !(mPicture.states.back() == mState)) mPicture.states.push_back(mState);
    return static_cast<std::uint32_t>(mPicture.states.size() - 1);
  }
  // The pixels of the rectangle within the frame.
  std::uint64_t FrameArea(const Rect& r) const {
    const Rect in = platform::SectRect(r, mPicture.frame);
    return in.IsEmpty() ? 0 : std::uint64_t(in.Width()) * std::uint64_t(in.Height());
  }
  // What an operation covers at most, by its bounds.
  std::uint64_t Work(const TPictOp& op) {
    switch (op.kind) {
      case TPictOpKind::kLine: {
        // Horizontal and vertical distances are summed, which is never less than the steps drawn.
        // A line from (0, 0) to (10, 5) has length 16 and, with a pen of 1 by 1, costs 16 * 2 * 2
        // = 64. The frame does not reduce it.
        const std::uint64_t length =
            std::uint64_t(std::abs(op.to.h - op.from.h)) + std::uint64_t(std::abs(op.to.v - op.from.v)) + 1;
        return length * std::uint64_t(mState.penSize.h + 1) * std::uint64_t(mState.penSize.v + 1);
      }
      case TPictOpKind::kText: {
        const auto size = static_cast<std::uint64_t>(mState.textSize);
        // Counts a square of the text size for each UTF-8 byte plus one: 9 plain letters at size
        // 12 cost 10 * 144 = 1440. The text is the last one stored, so ReadText must push it
        // before calling Add.
        return (mPicture.texts.back().size() + 1) * size * size;
      }
      case TPictOpKind::kPixels: return FrameArea(op.rect) + 1;
      case TPictOpKind::kShape: break;
    }
    // Within the frame the shape's pixels; outlines of polygons, ovals and arcs are also made
    // row by row over their whole height, each row crossing their edges.
    Rect bounds = op.rect;
    std::uint64_t edges = 4;
    if (op.shape == TPictShape::kPolygon) {
      // Polygon and region operations carry an empty rect, so their extent comes from the bounds
      // tables, which run parallel to the picture's own.
      bounds = mPolygonBounds[op.index];
      edges = mPicture.polygons[op.index].size() + 1;
    } else if (op.shape == TPictShape::kRegion) {
      // Regions are already cut into rectangles, so their count is the extra cost and no outline
      // rows are added.
      return FrameArea(mRegionBounds[op.index]) + mPicture.regions[op.index].size() + 1;
    } else if (op.shape == TPictShape::kArc) {
      edges = 128;
    } else if (op.shape == TPictShape::kRect) {
      edges = 0;
    }
    const std::uint64_t height = bounds.IsEmpty() ? 0 : static_cast<std::uint64_t>(bounds.Height());
    // Uses the whole height, not just the part within the frame: a triangle 1000 rows high adds
    // 1000 * (3 + 1) = 4000 even if it lies wholly outside.
    mEdgeRows += height * edges;
    return FrameArea(bounds) + 1;
  }
  // Every operation enters the picture here, so the limits on count, drawn pixels and outline rows
  // hold for all kinds. The totals grow before they are tested, which is harmless as a failure
  // ends the reading.
  bool Add(TPictOp op) {
    if (mPicture.ops.size() >= kMaxPictOperations)
      return Fail("it holds more than " + std::to_string(kMaxPictOperations) + " drawing operations");
    mDrawn += Work(op);
    if (mDrawn > kMaxPictDrawnPixels)
      return Fail("its operations cover more than " + std::to_string(kMaxPictDrawnPixels) + " pixels");
    if (mEdgeRows > kMaxPictEdgeRows)
      return Fail("its shapes' outlines cross more than " + std::to_string(kMaxPictEdgeRows) + " rows in all");
    // The state is captured now, after the limits have passed, so later pen or colour opcodes do
    // not alter this operation.
    op.state = StateIndex();
    mPicture.ops.push_back(op);
    return true;
  }
  // verbCode is the opcode's place in its group, 0 to 4, and is cast straight to TPictVerb; the
  // enumerators must therefore keep the order frame, paint, erase, invert, fill. The last arc's
  // angles are copied into each shape, whatever its kind.
  bool AddShape(TPictShape shape, int verbCode, const Rect& rect, std::uint32_t index = 0) {
    TPictOp op;
    op.kind = TPictOpKind::kShape;
    op.shape = shape;
    op.verb = static_cast<TPictVerb>(verbCode);
    op.rect = rect;
    op.index = index;
    op.startAngle = mArcStart;
    op.arcAngle = mArcExtent;
    return Add(op);
  }
  bool AddLine(Point from, Point to) {
    TPictOp op;
    op.kind = TPictOpKind::kLine;
    op.from = from;
    op.to = to;
    // The pen moves to the line's end, where opcodes 0x21 and 0x23 start their next line.
    mPen = to;
    return Add(op);
  }
  // Expects mTextAt to be set by the opcode already. The position is not advanced by the text's
  // width, so the offsets of 0x29 to 0x2B count from the start of the previous text.
  bool ReadText() {
    if (!Need(1, "a text")) return false;
    const std::size_t n = U8();
    if (!Need(n, "a text")) return false;
    TPictOp op;
    op.kind = TPictOpKind::kText;
    op.from = mTextAt;
    // The index is taken before the push, so it names the entry about to be added; the other
    // tables are filled the same way.
    op.index = static_cast<std::uint32_t>(mPicture.texts.size());
    mPicture.texts.push_back(TextOfBytes(mBytes + mPos, n));
    mPos += n;
    return Add(op);
  }

  // ---- Polygons and regions -------------------------------------------------------------------
  bool ReadPolygon(bool keep) {
    if (!Need(10, "a polygon")) return false;
    const std::size_t size = U16();
    // The size counts itself and the 8 bytes of bounds: a triangle has 10 + 3 * 4 = 22 bytes.
    if (size < 10 || (size - 10) % 4 != 0)
      return Fail("a polygon's size of " + std::to_string(size) + " bytes is no whole number of points");
    // The stored bounds are passed over; the cost of drawing relies on bounds worked out from the
    // points themselves.
    ReadRect();
    if (!Need(size - 10, "a polygon")) return false;
    std::vector<Point> points;
    points.reserve((size - 10) / 4);
    for (std::size_t k = 10; k < size; k += 4) points.push_back(ReadPoint());
    if (keep) {
      Rect bounds;
      for (const Point& p : points)
        bounds = platform::UnionRect(bounds, platform::MakeRect(p.h, p.v, p.h + 1, p.v + 1));
      mLastPolygon = static_cast<std::int32_t>(mPicture.polygons.size());
      mPicture.polygons.push_back(std::move(points));
      mPolygonBounds.push_back(bounds);
    }
    return true;
  }

  // A region: size word, bounds, then (beyond 10 bytes) its scan lines: a row v, the columns
  // where membership changes against the row above, 0x7FFF; a final 0x7FFF. The rows between
  // two scan lines are those of the first.
  bool ReadRegion(std::int32_t& index) {
    if (!Need(10, "a region")) return false;
    const std::size_t start = mPos;
    const std::size_t size = U16();
    const Rect bounds = ReadRect();
    if (size < 10 || size % 2 != 0) return Fail("a region's size of " + std::to_string(size) + " bytes is impossible");
    // Must follow the test for less than 10, or the subtraction would wrap. Once it holds, end
    // lies within the picture, and comparing with end is enough to guard the reads below.
    if (!Have(size - 10))
      return Fail("a region claims " + std::to_string(size) + " bytes, more than the picture holds");
    if (bounds.Width() < 0 || bounds.Height() < 0 || bounds.Width() > kMaxPictSide || bounds.Height() > kMaxPictSide)
      return Fail("a region's bounds are impossible");
    std::vector<Rect> rects;
    const std::size_t end = start + size;
    if (size == 10) {
      // An empty region is valid and is stored as an empty list, so its index still counts.
      if (!bounds.IsEmpty()) rects.push_back(bounds);
    } else {
      std::vector<std::int32_t> active;  // the columns where the current rows change, sorted
      std::int32_t rowStart = 0;
      bool first = true;
      bool closed = false;
      auto outside = [&] { return Fail("a region's scan lines lie outside its bounds"); };
      while (mPos + 2 <= end) {
        const std::int32_t v = S16();
        if (v == 0x7fff) {
          closed = true;
          break;
        }
        // Rows must strictly increase, which gives each rectangle a height of at least 1. The
        // first row has no earlier one to be compared with.
        if (v < bounds.top || v > bounds.bottom || (!first && v <= rowStart)) return outside();
        if (!active.empty()) {
          // Closes the rows from rowStart up to v using the columns in force before this scan
          // line; they must be emitted before active changes. Columns pair up as left and right
          // edges.
          for (std::size_t k = 0; k + 1 < active.size(); k += 2) {
            // The count runs over all regions of the picture, so many moderate regions reach the
            // limit just as one large one does. Plain rectangular regions are not counted.
            if (mRegionRects >= kMaxPictRegionRects) return Fail("its regions are too complex");
            ++mRegionRects;
            rects.push_back(platform::MakeRect(active[k], rowStart, active[k + 1], v));
          }
        }
        std::vector<std::int32_t> changes;
        bool ended = false;
        while (mPos + 2 <= end) {
          const std::int32_t h = S16();
          if (h == 0x7fff) {
            ended = true;
            break;
          }
          // Strictly rising columns keep the list sorted and free of duplicates, which the
          // symmetric difference below requires.
          if (h < bounds.left || h > bounds.right || (!changes.empty() && h <= changes.back())) return outside();
          changes.push_back(h);
        }
        // An even number of changes keeps active even too, since the symmetric difference drops
        // common columns in pairs; no left edge is ever without its right one.
        if (!ended || changes.size() % 2 != 0) return Fail("a region's scan line is not closed");
        std::vector<std::int32_t> next;
        // A column in both lists cancels out, one in either list alone remains: {0, 10} with {4,
        // 10} gives {0, 4}.
        std::set_symmetric_difference(active.begin(), active.end(), changes.begin(), changes.end(),
                                      std::back_inserter(next));
        active = std::move(next);
        rowStart = v;
        first = false;
      }
      // A column still active would mean rows without a lower end, and bytes left before end would
      // mean that the size and the scan lines disagree.
      if (!closed || !active.empty() || mPos != end) return Fail("a region's scan lines do not close it");
    }
    mPos = end;
    index = static_cast<std::int32_t>(mPicture.regions.size());
    // The extent of the rectangles found, which may be smaller than the bounds in the stream.
    Rect covered;
    for (const Rect& r : rects) covered = platform::UnionRect(covered, r);
    mPicture.regions.push_back(std::move(rects));
    mRegionBounds.push_back(covered);
    return true;
  }

  // ---- Pixels ---------------------------------------------------------------------------------
  struct TPixelLayout {
    bool pixMap = false;
    std::uint32_t rowBytes = 0;
    Rect bounds;
    int packType = 0;
    int pixelSize = 1;
    int cmpCount = 1;
    std::array<std::uint32_t, 256> colors{};
  };

  // Expects the row bytes and bounds to have been read by the caller. The fields used and those
  // passed over add up to the 36 bytes checked, so a change to one read shifts everything after
  // it.
  bool ReadPixMapFields(TPixelLayout& layout) {
    if (!Need(36, "a pixel map")) return false;
    U16();  // version
    layout.packType = U16();
    U32();  // packed size
    U32();  // resolutions
    U32();
    U16();  // pixel type
    layout.pixelSize = U16();
    layout.cmpCount = U16();
    U16();  // component size
    U32();  // plane bytes, colour table, reserved
    U32();
    U32();
    return true;
  }

  bool ReadColorTable(TPixelLayout& layout) {
    if (!Need(8, "a colour table")) return false;
    U32();  // seed
    const std::uint16_t flags = U16();
    // The stream holds the count less one. Adding 1u widens the sum, so 65535 becomes 65536 and is
    // refused instead of wrapping to 0.
    const std::uint32_t count = U16() + 1u;
    if (count > 256) return Fail("a colour table of " + std::to_string(count) + " entries");
    if (!Need(std::size_t{8} * count, "a colour table")) return false;
    // Indices that the table does not list stay opaque black, so any pixel value can be looked up.
    layout.colors.fill(0xff000000u);
    for (std::uint32_t k = 0; k < count; ++k) {
      const std::uint32_t value = U16();
      const std::uint32_t r = U16() >> 8, g = U16() >> 8, b = U16() >> 8;
      // With the top flag bit set, entries are numbered by position and their value word is
      // ignored; otherwise the value word says which index the colour belongs to. A value listed
      // twice keeps its last colour.
      const std::uint32_t at = (flags & 0x8000u) ? k : value;
      if (at > 255) return Fail("a colour table's entry " + std::to_string(at) + " lies beyond 255");
      layout.colors[at] = Argb(r, g, b);
    }
    return true;
  }

  // Must pass before ReadPixelData, which divides by the pixel size and allocates from width and
  // height. It also adds the map to the picture's pixel total, so it should run once per map.
  bool CheckLayout(const TPixelLayout& layout, bool direct) {
    const std::int32_t w = layout.bounds.Width(), h = layout.bounds.Height();
    if (w < 1 || h < 1 || w > kMaxPictSide || h > kMaxPictSide)
      return Fail("a pixel map's bounds of " + std::to_string(w) + " × " + std::to_string(h) +
                  " pixels lie outside 1 to " + std::to_string(kMaxPictSide));
    const int p = layout.pixelSize;
    if (direct) {
      if (!((p == 16 && layout.cmpCount == 3) || (p == 32 && (layout.cmpCount == 3 || layout.cmpCount == 4))))
        return Fail("direct pixels of " + std::to_string(p) + " bits in " + std::to_string(layout.cmpCount) +
                    " components are not read");
    } else if (!(p == 1 || p == 2 || p == 4 || p == 8) || layout.cmpCount != 1) {
      return Fail("indexed pixels of " + std::to_string(p) + " bits are not read");
    }
    // Rounds up to whole bytes: 10 pixels of 1 bit need (10 + 7) / 8 = 2 bytes.
    const std::uint64_t needed = (std::uint64_t{static_cast<std::uint32_t>(w)} * p + 7) / 8;
    if (layout.rowBytes < needed)
      return Fail("its row bytes (" + std::to_string(layout.rowBytes) + ") are too few for " + std::to_string(w) +
                  " pixels of " + std::to_string(p) + " bits");
    // The total began with the frame's own area, and patterns count as well although their pixels
    // are not kept.
    mPixels += std::uint64_t{static_cast<std::uint32_t>(w)} * static_cast<std::uint32_t>(h);
    if (mPixels > kMaxPictPixels)
      return Fail("its pixel maps hold more than " + std::to_string(kMaxPictPixels) + " pixels");
    return true;
  }

  // PackBits: a count byte n, then n + 1 literal items (n < 128) or one item repeated 257 − n
  // times (n > 128); 128 is nothing. Items are bytes or, for 16-bit pixels, words. Every run
  // must lie within the row and the packed bytes.
  bool UnpackRow(const std::uint8_t* in, std::size_t inBytes, std::uint8_t* out, std::size_t outBytes, std::size_t item,
                 std::size_t& produced, int y) {
    std::size_t i = 0, o = 0;
    auto overrun = [&] { return Fail("a packed run of row " + std::to_string(y) + " overruns its row"); };
    while (i < inBytes) {
      const std::uint8_t n = in[i++];
      if (n == 128) continue;
      if (n < 128) {
        const std::size_t bytes = (std::size_t{n} + 1) * item;
        // Limits are compared with what is left, so neither i nor o can pass its end, and the
        // subtractions cannot wrap.
        if (bytes > inBytes - i) return Fail("a packed run of row " + std::to_string(y) + " passes its byte count");
        if (bytes > outBytes - o) return overrun();
        std::copy(in + i, in + i + bytes, out + o);
        i += bytes;
        o += bytes;
      } else {
        const std::size_t count = 257 - std::size_t{n};
        if (item > inBytes - i) return Fail("a packed run of row " + std::to_string(y) + " passes its byte count");
        if (count * item > outBytes - o) return overrun();
        for (std::size_t k = 0; k < count; ++k) std::copy(in + i, in + i + item, out + o + k * item);
        i += item;
        o += count * item;
      }
    }
    produced = o;
    return true;
  }

  // The pixel data of the layout, decoded to 0xffRRGGBB (into `out` when given; a pattern's
  // pixels are only stepped over).
  bool ReadPixelData(const TPixelLayout& layout, bool packedOpcode, bool direct, std::vector<std::uint32_t>* out) {
    const std::uint32_t w = static_cast<std::uint32_t>(layout.bounds.Width());
    const std::uint32_t h = static_cast<std::uint32_t>(layout.bounds.Height());
    const int p = layout.pixelSize;
    int pack = layout.packType;
    // Rows shorter than 8 bytes are stored unpacked even under the packing opcodes, without a
    // count in front.
    const bool plain = !packedOpcode || layout.rowBytes < 8;
    // Pack type 0 stands for the default of its depth: component planes for 32 bits, packed words
    // for 16.
    if (direct && p == 32 && pack == 0) pack = 4;
    if (direct && p == 16 && pack == 0) pack = 3;
    // The bytes of one unpacked row, and how many of them the pixels need.
    const bool planes = !plain && direct && p == 32 && pack == 4;
    const bool threeBytes = !plain && direct && p == 32 && pack == 2;
    std::size_t rowLength = layout.rowBytes;
    // Here a row holds one component after another, each w bytes long: 100 pixels in 4 components
    // make 400 bytes, whatever the row bytes say.
    if (planes) rowLength = std::size_t{w} * static_cast<std::size_t>(layout.cmpCount);
    if (threeBytes) rowLength = std::size_t{w} * 3;
    // Direct pixels of pack types 1 and 2 and indexed ones of type 1 come as raw rows; the rest
    // carry a byte count and packed runs.
    const bool rowsPacked = !plain && !(direct && (pack == 1 || pack == 2)) && !(!direct && pack == 1);
    std::size_t needed = (std::size_t{w} * static_cast<std::size_t>(p) + 7) / 8;
    if (planes || threeBytes) needed = rowLength;
    if (rowLength < needed)
      return Fail("its row bytes (" + std::to_string(layout.rowBytes) + ") are too few for " + std::to_string(w) +
                  " pixels");
    // Every row needs its bytes (plain), or a count and enough runs to fill it (packed), before
    // anything is allocated.
    const std::size_t countBytes = layout.rowBytes > 250 ? 2 : 1;
    const std::uint64_t itemBytes = direct && p == 16 ? 2 : 1;
    const std::uint64_t leastRow =
        rowsPacked ? countBytes + (needed / itemBytes + 127) / 128 * (1 + itemBytes) : rowLength;
    // Have(0) tests that the cursor is not past the end, so that the subtraction cannot wrap. A
    // tiny file claiming a huge map is refused here, before the vectors below are sized.
    if (!Have(0) || std::uint64_t{h} * leastRow > mSize - mPos)
      return Fail("the picture ends before the bytes its " + std::to_string(h) + " rows need");
    // One buffer serves all rows. A packed row may leave its tail unwritten, but the pixels read
    // only the first needed bytes, which the check on produced covers.
    std::vector<std::uint8_t> row(rowLength);
    if (out != nullptr) out->assign(std::size_t{w} * h, 0xff000000u);
    for (std::uint32_t y = 0; y < h; ++y) {
      std::size_t produced = rowLength;
      if (rowsPacked) {
        if (!Need(countBytes, "a packed row")) return false;
        const std::size_t count = countBytes == 2 ? U16() : U8();
        if (!Need(count, "a packed row")) return false;
        if (!UnpackRow(mBytes + mPos, count, row.data(), rowLength, static_cast<std::size_t>(itemBytes), produced,
                       static_cast<int>(y)))
          return false;
        // Moves by the stated count, so the next row starts in the right place.
        mPos += count;
        if (produced < needed) return Fail("packed row " + std::to_string(y) + " holds too few bytes for its pixels");
      } else {
        if (!Need(rowLength, "a row of pixels")) return false;
        std::copy(mBytes + mPos, mBytes + mPos + rowLength, row.begin());
        mPos += rowLength;
      }
      // For a pattern the row has been checked and consumed, which is all that is wanted of it.
      if (out == nullptr) continue;
      std::uint32_t* target = out->data() + std::size_t{y} * w;
      const std::uint8_t* r = row.data();
      if (!direct) {
        const int perByte = 8 / p;
        const std::uint32_t maskBits = (1u << p) - 1;
        for (std::uint32_t x = 0; x < w; ++x) {
          const std::uint32_t byte = r[x / static_cast<std::uint32_t>(perByte)];
          // The leftmost pixel sits in the highest bits. With 2 bits per pixel, x = 5 lies in byte
          // 1 at shift 8 - 2 * 2 = 4.
          const int shift = 8 - p * static_cast<int>(x % static_cast<std::uint32_t>(perByte) + 1);
          const std::uint32_t index = (byte >> shift) & maskBits;
          // A bitmap without a colour table takes the fore colour for 1 and the back colour for 0
          // as they are now, so later colour opcodes leave its pixels unchanged.
          target[x] = layout.pixMap ? layout.colors[index] : (index ? ArgbOf(mState.fore) : ArgbOf(mState.back));
        }
      } else if (p == 16) {
        for (std::uint32_t x = 0; x < w; ++x) {
          // Each word holds 5 bits each of red, green and blue from bit 14 down; the top bit is
          // ignored.
          const std::uint32_t v = (std::uint32_t{r[2 * x]} << 8) | r[2 * x + 1];
          target[x] = Argb(Expand5((v >> 10) & 31), Expand5((v >> 5) & 31), Expand5(v & 31));
        }
      } else if (planes) {
        // With 4 components and w = 100, red starts at 100, green at 200 and blue at 300; with 3
        // they start at 0, 100 and 200.
        const std::size_t skip = layout.cmpCount == 4 ? w : 0;  // the alpha plane
        for (std::uint32_t x = 0; x < w; ++x)
          target[x] = Argb(r[skip + x], r[skip + w + x], r[skip + 2 * std::size_t{w} + x]);
      } else if (threeBytes) {
        for (std::uint32_t x = 0; x < w; ++x) target[x] = Argb(r[3 * x], r[3 * x + 1], r[3 * x + 2]);
      } else {
        // The first of the four bytes is not a colour and is passed over.
        for (std::uint32_t x = 0; x < w; ++x) target[x] = Argb(r[4 * x + 1], r[4 * x + 2], r[4 * x + 3]);
      }
    }
    return true;
  }

  // BitsRect 0x90, BitsRgn 0x91, PackBitsRect 0x98, PackBitsRgn 0x99, DirectBitsRect 0x9A,
  // DirectBitsRgn 0x9B.
  bool ReadPixelOp(unsigned opcode) {
    const bool direct = (opcode & ~1u) == 0x9a;
    const bool packed = opcode >= 0x98;
    const bool masked = (opcode & 1u) != 0;
    TPixelLayout layout;
    if (direct) {
      if (!Skip(4, "a pixel map")) return false;  // base address
    }
    if (!Need(10, "a pixel map")) return false;
    const std::uint16_t rowWord = U16();
    layout.pixMap = (rowWord & 0x8000u) != 0;
    // The top bit marks a pixel map and is not part of the length; the mask drops it along with
    // the bit below.
    layout.rowBytes = rowWord & 0x3fffu;
    layout.bounds = ReadRect();
    if (direct && !layout.pixMap) return Fail("direct pixels without a pixel map");
    if (layout.pixMap) {
      if (!ReadPixMapFields(layout)) return false;
      if (!direct && !ReadColorTable(layout)) return false;
    }
    if (!Need(18, "a pixel map")) return false;
    const Rect source = ReadRect();
    const Rect destination = ReadRect();
    const int mode = U16();
    // Stays -1 when the opcode has no mask region; otherwise it is an index into the picture's
    // regions.
    std::int32_t mask = -1;
    if (masked && !ReadRegion(mask)) return false;
    if (!CheckLayout(layout, direct)) return false;
    TPictPixelMap map;
    map.bounds = layout.bounds;
    if (!ReadPixelData(layout, packed, direct, &map.pixels)) return false;
    TPictOp op;
    op.kind = TPictOpKind::kPixels;
    op.source = source;
    op.rect = destination;
    op.mode = (mode & 0x40) ? mode & ~0x40 : mode;  // dither copies as it is
    // Modes beyond the first eight become 0, plain copying: 36 gives 0, and 0x41 loses its dither
    // bit and stays 1.
    if (op.mode > 7) op.mode = 0;
    op.mask = mask;
    op.index = static_cast<std::uint32_t>(mPicture.pixelMaps.size());
    mPicture.pixelMaps.push_back(std::move(map));
    return Add(op);
  }

  // A pixel pattern: its type, its one-bit form, and for type 1 a pixel map with colours and
  // pixels (stepped over), for type 2 an RGB colour.
  bool ReadPixelPattern(TPictPattern& pattern) {
    if (!Need(10, "a pixel pattern")) return false;
    const std::uint16_t type = U16();
    for (auto& row : pattern) row = U8();
    if (type == 0) return true;
    if (type == 2) return Skip(6, "a pixel pattern");
    if (type != 1) return Fail("a pixel pattern of type " + std::to_string(type));
    TPixelLayout layout;
    if (!Need(10, "a pixel pattern")) return false;
    const std::uint16_t rowWord = U16();
    layout.pixMap = true;
    layout.rowBytes = rowWord & 0x3fffu;
    layout.bounds = ReadRect();
    if (!ReadPixMapFields(layout) || !ReadColorTable(layout) || !CheckLayout(layout, false)) return false;
    // Patterns are read as packed, indexed pixels, and the null target makes ReadPixelData keep
    // nothing.
    return ReadPixelData(layout, true, false, nullptr);
  }

  // ---- Opcodes ---------------------------------------------------------------------------------
  bool Opcode(unsigned op) {
    if (op >= 0x30 && op <= 0x8f) return ShapeOpcode(op);
    if (op <= 0x1f) return StateOpcode(op);
    if (op <= 0x2f) return LineOrTextOpcode(op);
    switch (op) {
      case 0x90:
      case 0x91:
      case 0x98:
      case 0x99:
      case 0x9a:
      case 0x9b: return ReadPixelOp(op);
      case 0xa0: return Skip(2, "a comment");
      case 0xa1: {
        if (!Need(4, "a comment")) return false;
        U16();  // kind
        return Skip(U16(), "a comment");
      }
      case 0xff: return true;
      default: return ReservedOpcode(op);
    }
  }

  // 0x00..0x1F: the drawing state (clip, pen, patterns, colours, text settings).
  bool StateOpcode(unsigned op) {
    switch (op) {
      case 0x00: return true;
      case 0x01: {
        std::int32_t index = -1;
        if (!ReadRegion(index)) return false;
        // The clip is an index into the picture's regions, so each clip opcode adds a region even
        // if it repeats an earlier one.
        mState.clip = index;
        return true;
      }
      case 0x02: return Skip(8, "the back pattern");
      case 0x03:
        if (!Need(2, "the font")) return false;
        mState.font = FontOfNumber(U16());
        return true;
      case 0x04:
        if (!Need(1, "the text face")) return false;
        mState.textFace = U8() & 0x1f;
        return true;
      case 0x05:
        if (!Need(2, "the text mode")) return false;
        mState.textMode = U16() & 7;
        return true;
      case 0x06: return Skip(4, "the space extra");
      case 0x07: {
        if (!Need(4, "the pen size")) return false;
        const Point size = ReadPoint();
        // Negative sizes become 0, which keeps the unsigned products in Work from turning huge.
        mState.penSize = {std::clamp(size.h, 0, kMaxPictSide), std::clamp(size.v, 0, kMaxPictSide)};
        return true;
      }
      case 0x08:
        if (!Need(2, "the pen mode")) return false;
        // Pen modes are stored as 8 to 15; just the low three bits are taken, so both 2 and 10
        // give 10.
        mState.penMode = 8 + (U16() & 7);
        return true;
      case 0x09:
      case 0x0a: {
        if (!Need(8, "a pattern")) return false;
        TPictPattern& pattern = op == 0x09 ? mState.penPattern : mState.fillPattern;
        for (auto& row : pattern) row = U8();
        return true;
      }
      case 0x0b:
        if (!Need(4, "the oval size")) return false;
        mState.ovalSize = ReadPoint();
        return true;
      case 0x0c: return Skip(4, "the origin");
      case 0x0d:
        if (!Need(2, "the text size")) return false;
        // At least 1, so a size of 0 in the stream becomes 1.
        mState.textSize = std::clamp<int>(U16(), 1, kMaxPictTextSize);
        return true;
      case 0x0e:
      case 0x0f: {
        if (!Need(4, "a colour")) return false;
        (op == 0x0e ? mState.fore : mState.back) = OldColor(U32());
        return true;
      }
      case 0x10: return Skip(8, "the text ratio");
      // ReadAll has consumed the version at the start; a repeated one is skipped, its length
      // depending on the version in force.
      case 0x11: return Skip(mVersion == 1 ? 1 : 2, "the version");
      case 0x12: {
        // The back pattern is not kept, but it has to be parsed, since its length is known only
        // from its contents.
        TPictPattern ignored{};
        return ReadPixelPattern(ignored);
      }
      case 0x13: return ReadPixelPattern(mState.penPattern);
      case 0x14: return ReadPixelPattern(mState.fillPattern);
      case 0x15:
      case 0x16: return Skip(2, "the pen or character extra");
      case 0x17:
      case 0x18:
      case 0x19:
      case 0x1c:
      case 0x1e: return true;
      case 0x1a:
      case 0x1b: {
        if (!Need(6, "a colour")) return false;
        RGBColor c;
        c.red = U16();
        c.green = U16();
        c.blue = U16();
        (op == 0x1a ? mState.fore : mState.back) = c;
        return true;
      }
      case 0x1d:
      case 0x1f: return Skip(6, "a colour");
      default: return ReservedOpcode(op);
    }
  }

  // 0x20..0x2F: lines, texts and font names.
  bool LineOrTextOpcode(unsigned op) {
    switch (op) {
      case 0x20: {
        if (!Need(8, "a line")) return false;
        // Read in a statement of its own, because the order in which function arguments are
        // evaluated is not fixed.
        const Point from = ReadPoint();
        return AddLine(from, ReadPoint());
      }
      case 0x21:
        if (!Need(4, "a line")) return false;
        return AddLine(mPen, ReadPoint());
      case 0x22: {
        if (!Need(6, "a line")) return false;
        const Point from = ReadPoint();
        // The offsets are signed, so 0xFF means -1, and they come horizontal first, unlike full
        // points.
        const auto dh = static_cast<std::int8_t>(U8());
        const auto dv = static_cast<std::int8_t>(U8());
        return AddLine(from, {from.h + dh, from.v + dv});
      }
      case 0x23: {
        if (!Need(2, "a line")) return false;
        const auto dh = static_cast<std::int8_t>(U8());
        const auto dv = static_cast<std::int8_t>(U8());
        return AddLine(mPen, {mPen.h + dh, mPen.v + dv});
      }
      case 0x28:
        if (!Need(4, "a text")) return false;
        mTextAt = ReadPoint();
        return ReadText();
      case 0x29:
      case 0x2a:
        if (!Need(1, "a text")) return false;
        (op == 0x29 ? mTextAt.h : mTextAt.v) += U8();
        return ReadText();
      case 0x2b:
        if (!Need(2, "a text")) return false;
        mTextAt.h += U8();
        mTextAt.v += U8();
        return ReadText();
      case 0x2c: {
        if (!Need(2, "a font name")) return false;
        const std::size_t length = U16();
        if (!Need(length, "a font name")) return false;
        const std::size_t end = mPos + length;
        // The length covers the 2-byte number, the name's length byte and the name: "Times" needs
        // 2 + 1 + 5 = 8. Anything shorter than 3 cannot hold a name and is just skipped.
        if (length >= 3) {
          mPos += 2;  // the old font number
          const std::size_t n = U8();
          if (n > length - 3) return Fail("a font name longer than its opcode's data");
          const std::string name = TextOfBytes(mBytes + mPos, n);
          // An empty name, or one of control characters alone, leaves the current font in place.
          if (!name.empty()) mState.font = name;
        }
        // Goes to the end by the opcode's length, so bytes after the name are stepped over as
        // well.
        mPos = end;
        return true;
      }
      default: return ReservedOpcode(op);
    }
  }

  // Every opcode this reader draws nothing for: skipped by its length, or refused.
  bool ReservedOpcode(unsigned op) {
    // Reserved opcodes, by their published lengths.
    if ((op >= 0x24 && op <= 0x27) || (op >= 0x2d && op <= 0x2f) || (op >= 0x92 && op <= 0x97) ||
        (op >= 0x9c && op <= 0x9f) || (op >= 0xa2 && op <= 0xaf))
      return SkipWordLength("a reserved opcode's data");
    if (op >= 0xb0 && op <= 0xcf) return true;
    if (op >= 0xd0 && op <= 0xfe) return SkipLongLength("a reserved opcode's data");
    // The high byte gives the length in words: 0x0C00 is followed by 12 * 2 = 24 bytes.
    if (mVersion == 2 && op >= 0x100 && op <= 0x7fff) return Skip(std::size_t{op >> 8} * 2, "a reserved opcode's data");
    if (mVersion == 2 && op >= 0x8000 && op <= 0x80ff) return true;
    // 0x8200 and 0x8201 are left out on purpose of this range, so they reach the refusal below.
    if (mVersion == 2 && op >= 0x8100 && op != 0x8200 && op != 0x8201)
      return SkipLongLength("a reserved opcode's data");
    return Fail("its opcode " + Hex(op) + " at byte " + std::to_string(mOpcodeAt) + " is not read");
  }

  // 0x30..0x8F: rectangles, rounded rectangles, ovals, arcs, polygons, regions; within each
  // group of 8 the verbs frame, paint, erase, invert, fill and three reserved; the next 8 are
  // the same verbs on the last shape of the kind.
  bool ShapeOpcode(unsigned op) {
    const unsigned group = (op - 0x30) / 16;  // rect, rrect, oval, arc, poly, rgn
    const bool same = ((op - 0x30) / 8) % 2 == 1;
    const int verb = static_cast<int>(op % 8);
    const bool reserved = verb > 4;
    static constexpr TPictShape kShapes[6] = {TPictShape::kRect, TPictShape::kRoundRect, TPictShape::kOval,
                                              TPictShape::kArc,  TPictShape::kPolygon,   TPictShape::kRegion};
    const TPictShape shape = kShapes[group];
    if (shape == TPictShape::kPolygon) {
      if (!same && !ReadPolygon(!reserved)) return false;
      if (reserved) return true;
      // Reached with -1 only when a "same polygon" opcode comes before any polygon was kept; the
      // index must not be used then.
      if (mLastPolygon < 0) return Fail("a polygon opcode " + Hex(op) + " without a polygon before it");
      return AddShape(shape, verb, {}, static_cast<std::uint32_t>(mLastPolygon));
    }
    if (shape == TPictShape::kRegion) {
      if (!same) {
        std::int32_t index = -1;
        if (!ReadRegion(index)) return false;
        if (!reserved) mLastRegion = index;
      }
      if (reserved) return true;
      if (mLastRegion < 0) return Fail("a region opcode " + Hex(op) + " without a region before it");
      return AddShape(shape, verb, {}, static_cast<std::uint32_t>(mLastRegion));
    }
    // Polygons and regions have returned by now, so group is 0 to 3 and fits the four remembered
    // rectangles.
    Rect& last = mLastRect[group];
    if (!same) {
      if (!Need(8, "a shape")) return false;
      const Rect r = ReadRect();
      if (!reserved) last = r;
    }
    if (shape == TPictShape::kArc) {
      // The angles follow even when the rectangle is the last one, so this read stands outside the
      // test for same.
      if (!Need(4, "an arc")) return false;
      const std::int16_t start = S16(), extent = S16();
      if (!reserved) mArcStart = start, mArcExtent = extent;
    }
    if (reserved) return true;
    return AddShape(shape, verb, last);
  }

  // Checks the frame and version first, since the costs of operations are measured against the
  // frame and the lengths of some opcodes depend on the version. It then loops until the end
  // opcode 0xFF; running out of bytes before that is a failure, even if everything so far was
  // readable.
  bool ReadAll() {
    if (mSize < 10) return Fail("the picture holds " + std::to_string(mSize) + " bytes, fewer than its size and frame");
    mPos = 2;  // the size word, too small for pictures beyond 32 KB, is not used
    mPicture = TPictPicture{};
    mPicture.frame = ReadRect();
    const Rect& f = mPicture.frame;
    if (f.IsEmpty() || f.Width() > kMaxPictSide || f.Height() > kMaxPictSide)
      return Fail("its frame (" + std::to_string(f.top) + ", " + std::to_string(f.left) + ", " +
                  std::to_string(f.bottom) + ", " + std::to_string(f.right) + ") is empty or larger than " +
                  std::to_string(kMaxPictSide));
    // The frame's area opens the pixel total, so large pixel maps have less room in a picture with
    // a large frame.
    mPixels = std::uint64_t{static_cast<std::uint32_t>(f.Width())} * static_cast<std::uint32_t>(f.Height());
    if (mPixels > kMaxPictPixels)
      return Fail("its frame holds more than " + std::to_string(kMaxPictPixels) + " pixels");
    // Version 1 has one-byte opcodes, so its mark is 0x11 0x01; version 2 has two-byte ones,
    // giving 0x0011 and then 0x02FF.
    if (Have(2) && mBytes[mPos] == 0x11 && mBytes[mPos + 1] == 0x01) {
      mVersion = 1;
      mPos += 2;
    } else if (Have(4) && mBytes[mPos] == 0x00 && mBytes[mPos + 1] == 0x11 && mBytes[mPos + 2] == 0x02 &&
               mBytes[mPos + 3] == 0xff) {
      mVersion = 2;
      mPos += 4;
    } else {
      return Fail("it has no version 1 or 2 opcode after its frame");
    }
    mPicture.version = mVersion;
    for (;;) {
      // Offsets count from the picture's size word. After data of odd length this steps over one
      // padding byte, and may pass the end by one, which Need then reports.
      if (mVersion == 2) mPos += mPos % 2;  // opcodes start on even offsets
      mOpcodeAt = mPos;
      unsigned op = 0;
      if (mVersion == 1) {
        if (!Need(1, "an opcode")) return Fail("the picture ends before its end opcode");
        op = U8();
      } else {
        if (!Need(2, "an opcode")) return Fail("the picture ends before its end opcode");
        op = U16();
      }
      if (op == 0xff) return true;
      if (!Opcode(op)) return false;
    }
  }

  const std::uint8_t* mBytes;
  std::size_t mSize;
  std::size_t mPos = 0;
  // Where the current opcode began, kept for the message about an unreadable one, since the cursor
  // has moved on by then.
  std::size_t mOpcodeAt = 0;
  TPictPicture& mPicture;
  std::string mWhy;
  int mVersion = 0;
  TPictState mState;
  // The end of the last line, which only the line opcodes move; the text position below is
  // separate.
  Point mPen{0, 0};
  Point mTextAt{0, 0};
  // One each for rectangles, rounded rectangles, ovals and arcs, so "same" opcodes of one kind are
  // not affected by another.
  Rect mLastRect[4];
  std::int16_t mArcStart = 0, mArcExtent = 0;
  // Indices into the picture's tables; -1 until the first shape of the kind.
  std::int32_t mLastPolygon = -1, mLastRegion = -1;
  std::uint64_t mPixels = 0;
  std::uint64_t mDrawn = 0;
  std::uint64_t mEdgeRows = 0;
  // Must grow together with those tables, as one index is used for both.
  std::vector<Rect> mPolygonBounds, mRegionBounds;  // of mPicture.polygons and .regions
  std::size_t mRegionRects = 0;
};

}  // namespace

// Reads into a local picture and moves it out only at the end, so on failure the caller's picture
// keeps its contents. The bytes must start at the picture's size word, without the file header.
bool ReadPict(const std::uint8_t* bytes, std::size_t size, TPictPicture& picture, std::string& why) {
  TPictPicture read;
  TPictReader reader(bytes, size, read);
  if (!reader.Read(why)) return false;
  picture = std::move(read);
  return true;
}

// The picture owns copies of its texts and pixels, so the file's bytes may be freed on return.
bool ReadPictFile(const std::filesystem::path& path, TPictPicture& picture, std::string& why) {
  std::string reason;
  const auto bytes = platform::ReadWholeFile(path, kMaxPictFileBytes, &reason);
  if (!bytes) {
    why = "the file " + reason;
    return false;
  }
  // The 10 bytes are the size word and the frame. The test also keeps the subtraction in the last
  // line from wrapping.
  if (bytes->size() < kPictFileHeaderBytes + 10) {
    why = "the file holds " + std::to_string(bytes->size()) + " bytes, too few for its header and a picture frame";
    return false;
  }
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes->data());
  return ReadPict(data + kPictFileHeaderBytes, bytes->size() - kPictFileHeaderBytes, picture, why);
}
