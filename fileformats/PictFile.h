#pragma once
// Pictures in the PICT format, version 1 (byte opcodes) and version 2 (word opcodes whose data
// starts on even offsets, with the 24-byte header opcode), read from bytes into a list of
// drawing operations that fileformats/ui plays into a recorded picture.
//
// Read: the frame; clip, pen (size, mode, pattern), fill pattern, colours, oval size and text
// (font, size, face, mode); lines, rectangles, rounded rectangles, ovals, arcs, polygons and
// regions with their frame, paint, erase, invert and fill verbs and their "same shape" forms;
// text; BitsRect, BitsRgn, PackBitsRect, PackBitsRgn, DirectBitsRect and DirectBitsRgn with
// indexed pixels of 1, 2, 4 or 8 bits (bitmaps in the fore and back colours) and direct pixels
// of 16 or 32 bits, plain or PackBits rows; pixel patterns (their 8 × 8 one-bit form is used).
// Comments and the reserved opcodes are stepped over by their published lengths; any other
// opcode (the compressed and uncompressed image opcodes 0x8200 and 0x8201) refuses the picture
// by number.
//
// Every length, size and count is checked against the bytes before it is used: row bytes
// against the width, sides at most kMaxPictSide, every PackBits run within its row and every row
// within its byte count, polygon and region sizes within the data, regions closed and inside
// their bounds. Decoded pixels and operations are capped, so a small file cannot ask for large
// allocations. A refusal gives no picture and says why.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Geometry.h"

// The header of a picture file that precedes the picture itself.
inline constexpr std::size_t kPictFileHeaderBytes = 512;
// The largest side of the frame or of a pixel map [pixels].
inline constexpr std::int32_t kMaxPictSide = 32767;
// The most pixels the frame and the pixel maps of one picture may hold, together.
inline constexpr std::uint64_t kMaxPictPixels = std::uint64_t{1} << 26;
// Larger picture files are refused before they are read.
inline constexpr std::uint64_t kMaxPictFileBytes = std::uint64_t{1} << 30;
// The most drawing operations, and rectangles of all regions, one picture may hold.
inline constexpr std::size_t kMaxPictOperations = std::size_t{1} << 20;
inline constexpr std::size_t kMaxPictRegionRects = std::size_t{1} << 18;
// The most pixels the operations of one picture may cover together (each counted over the part
// of its bounds within the frame), so that playing a small file cannot take long.
inline constexpr std::uint64_t kMaxPictDrawnPixels = std::uint64_t{1} << 28;
// The most rows, times the edges crossing them, that the outlines of a picture's polygons, ovals,
// rounded rectangles and arcs may span together (their areas are made row by row).
inline constexpr std::uint64_t kMaxPictEdgeRows = std::uint64_t{1} << 24;
// Text sizes are taken up to this many pixels.
inline constexpr int kMaxPictTextSize = 256;

// Eight rows of eight pixels, bit 7 of a row its leftmost pixel.
using TPictPattern = std::array<std::uint8_t, 8>;

// Pen, colours and text as an operation finds them.
struct TPictState {
  platform::Point penSize{1, 1};  // h = width, v = height
  int penMode = 8;                // pattern modes 8..15: copy, or, xor, bic and their inverses
  TPictPattern penPattern{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
  TPictPattern fillPattern{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
  platform::RGBColor fore = platform::kBlack;
  platform::RGBColor back = platform::kWhite;
  platform::Point ovalSize{0, 0};  // rounded rectangles' corner ovals
  std::string font = "geneva";
  int textSize = 12;  // [pixels]
  std::uint8_t textFace = 0;
  int textMode = 1;  // source modes 0..7: copy, or, xor, bic and their inverses
  int clip = -1;     // index into TPictPicture::regions; -1: the frame
  friend bool operator==(const TPictState&, const TPictState&) = default;
};

enum class TPictOpKind : std::uint8_t { kLine, kShape, kText, kPixels };
enum class TPictVerb : std::uint8_t { kFrame, kPaint, kErase, kInvert, kFill };
enum class TPictShape : std::uint8_t { kRect, kRoundRect, kOval, kArc, kPolygon, kRegion };

struct TPictOp {
  TPictOpKind kind = TPictOpKind::kLine;
  TPictVerb verb = TPictVerb::kFrame;
  TPictShape shape = TPictShape::kRect;
  std::uint32_t state = 0;      // index into TPictPicture::states
  platform::Rect rect;          // a shape's bounds; the pixels' destination
  platform::Rect source;        // the pixels' source rectangle, in their map's bounds
  platform::Point from, to;     // a line's ends; a text's baseline start in `from`
  std::int16_t startAngle = 0;  // an arc's start [degrees], clockwise from 12 o'clock
  std::int16_t arcAngle = 0;    // its extent [degrees], clockwise when positive
  int mode = 0;                 // the pixels' source transfer mode (0..7)
  std::uint32_t index = 0;      // the polygon, region, text or pixel map
  std::int32_t mask = -1;       // the pixels' mask region, -1 for none
};

// Decoded pixels of one pixel map: 0xffRRGGBB, row by row over its bounds.
struct TPictPixelMap {
  platform::Rect bounds;
  std::vector<std::uint32_t> pixels;
};

struct TPictPicture {
  int version = 0;  // 1 or 2
  platform::Rect frame;
  std::vector<TPictState> states;
  std::vector<TPictOp> ops;
  std::vector<std::vector<platform::Point>> polygons;
  std::vector<std::vector<platform::Rect>> regions;  // disjoint rectangles, top to bottom
  std::vector<std::string> texts;                    // UTF-8
  std::vector<TPictPixelMap> pixelMaps;
};

// The picture held in `bytes` (a picture itself: size word, frame, opcodes; no file header).
// False with the reason in `why` when it is refused.
bool ReadPict(const std::uint8_t* bytes, std::size_t size, TPictPicture& picture, std::string& why);
// A picture file: its first kPictFileHeaderBytes are stepped over. False with the reason in `why`
// (the file cannot be opened, is too short, or its picture is refused).
bool ReadPictFile(const std::filesystem::path& path, TPictPicture& picture, std::string& why);
