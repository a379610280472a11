#pragma once
// A drawing port: the pen-and-pattern drawing model over a pixel buffer (a window's back buffer
// or an offscreen world). Ports are owned by their window or world; code draws through them and
// never sees the toolkit.
//
// Coordinates are local to the port: (0, 0) is the top-left pixel unless SetOrigin moved it.
// The pen hangs below and to the right of the point it is moved to; a frame of a rectangle lies
// inside the rectangle; painting fills the pixels with the pen pattern (bits 1 in the fore
// colour, bits 0 in the back colour for Copy) in the pen's transfer mode; erasing fills with the
// back colour; inverting inverts the pixels. Xor inverts where the pattern bit is 1, so anything
// drawn twice in Xor restores the pixels (rubber bands). Patterns are aligned to the port's
// local coordinates. The clip starts wide open (only the port's bounds limit drawing).
//
// Text is drawn in a named font ("Times", "geneva", "monaco" or any installed family) with a
// pixel size and the style bits below, its baseline on the pen, and moves the pen to the end.
//
// A window's port flushes what is drawn to the screen by itself, also outside a draw event.

#include "platform/Geometry.h"
#include "platform/ui/Region.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

enum class TransferMode { Copy, Or, Xor, Bic, NotCopy, NotOr, NotXor, NotBic };

// Eight rows of eight pixels, bit 7 of a row is its leftmost pixel.
struct TPattern {
  std::array<std::uint8_t, 8> rows{};
  friend bool operator==(const TPattern&, const TPattern&) = default;
};

inline constexpr TPattern kBlackPattern{{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}};
inline constexpr TPattern kWhitePattern{{0, 0, 0, 0, 0, 0, 0, 0}};
inline constexpr TPattern kGrayPattern{{0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55}};
inline constexpr TPattern kLightGrayPattern{{0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22}};
inline constexpr TPattern kDarkGrayPattern{{0x77, 0xdd, 0x77, 0xdd, 0x77, 0xdd, 0x77, 0xdd}};

// Text style bits, combined with |; the stored records keep them as one byte.
enum TextStyleBits : std::uint8_t {
  kPlainText = 0,
  kBoldText = 1,
  kItalicText = 2,
  kUnderlineText = 4,
  kOutlineText = 8,
  kShadowText = 16,
};

struct TFontInfo {
  int ascent = 0;
  int descent = 0;
  int widMax = 0;
  int leading = 0;
};

class TPort {
public:
  ~TPort();
  TPort(const TPort&) = delete;
  TPort& operator=(const TPort&) = delete;

  // The port's pixels in local coordinates.
  Rect Bounds() const;
  // Makes (h, v) the local coordinates of the top-left pixel.
  void SetOrigin(std::int32_t h, std::int32_t v);
  Point Origin() const;
  // 32 for direct colour, 8 for an indexed world.
  int Depth() const;

  // Pen.
  void PenSize(std::int32_t width, std::int32_t height);
  Point GetPenSize() const;  // h = width, v = height
  void PenPattern(const TPattern& pattern);
  void PenMode(TransferMode mode);
  TransferMode GetPenMode() const;
  void PenNormal();  // size 1 x 1, black pattern, Copy
  void MoveTo(std::int32_t h, std::int32_t v);
  void Move(std::int32_t dh, std::int32_t dv);
  void LineTo(std::int32_t h, std::int32_t v);
  Point PenLocation() const;

  // Colours.
  void ForeColor(RGBColor color);
  void BackColor(RGBColor color);
  RGBColor GetForeColor() const;
  RGBColor GetBackColor() const;

  // Shapes.
  void FrameRect(const Rect& rect);
  void PaintRect(const Rect& rect);
  void EraseRect(const Rect& rect);
  void InvertRect(const Rect& rect);
  void FillRect(const Rect& rect, const TPattern& pattern);
  void FrameOval(const Rect& rect);
  void PaintOval(const Rect& rect);
  void EraseOval(const Rect& rect);
  void InvertOval(const Rect& rect);
  // Polygons are closed: the last point joins the first when they differ. Filled even-odd.
  void FramePoly(const std::vector<Point>& polygon);
  void PaintPoly(const std::vector<Point>& polygon);
  void ErasePoly(const std::vector<Point>& polygon);
  void InvertPoly(const std::vector<Point>& polygon);
  void FrameRegion(const TRegion& region);
  void PaintRegion(const TRegion& region);
  void EraseRegion(const TRegion& region);
  void InvertRegion(const TRegion& region);

  // Clip (local coordinates).
  void SetClip(const TRegion& clip);
  void ClipRect(const Rect& rect);
  void ClipWideOpen();
  TRegion GetClip() const;  // the clip as set; wide open is a very large rectangle

  // Text.
  void TextFont(const std::string& family);
  void TextSize(int pixels);
  void TextFace(std::uint8_t styleBits);
  void TextMode(TransferMode mode);  // Or by default: only the glyphs' pixels change
  std::string GetTextFont() const;
  int GetTextSize() const;
  std::uint8_t GetTextFace() const;
  void DrawString(std::string_view text);
  int StringWidth(std::string_view text) const;
  TFontInfo GetFontInfo() const;

  // Pixels. For an indexed world the colour goes through its colour table.
  RGBColor GetPixel(Point pixel) const;
  void SetPixel(Point pixel, RGBColor color);
  // Direct access for code that fills a world with its own pixel values: rows of RowBytes()
  // bytes, 4 bytes per pixel (0xffRRGGBB in native order) or 1 byte (colour-table index).
  std::uint8_t* BaseAddress();
  const std::uint8_t* BaseAddress() const;
  int RowBytes() const;
  // Tells a window's port that pixels were written through BaseAddress.
  void Flush();

  // Saving and restoring pen, colours, text settings, clip and origin around nested drawing.
  struct TState;
  std::shared_ptr<const TState> SaveState() const;
  void RestoreState(const TState& state);

  struct TImpl;
  TImpl& Impl() { return *mImpl; }
  const TImpl& Impl() const { return *mImpl; }
  explicit TPort(std::unique_ptr<TImpl> impl);

private:
  std::unique_ptr<TImpl> mImpl;
};

// The ends between which LineTo walks its one-pixel (Bresenham) line, for a pen of pen.h × pen.v
// in a port whose drawable pixels lie in `box` (local coordinates): from `from` to `to` when `from`
// lies within the pen's reach of the box, else from `to`, else the part of the line within reach;
// nothing when no part is. Every point of the walk sets the pen's rectangle hung right and down
// from it, so a line writer of its own that walks these ends sets LineTo's pixels.
std::optional<std::pair<Point, Point>> LineWalkEnds(Point from, Point to, Point pen, const Rect& box);

// The current port of the drawing helpers that take no port (null when none is set).
TPort* CurrentPort();
void SetCurrentPort(TPort* port);

// The font families installed on the system, in the toolkit's order (by name), as the font menu
// lists them.
std::vector<std::string> InstalledFontFamilies();

// Sets a port as current for a scope and restores the previous one.
class TPortSaver {
public:
  explicit TPortSaver(TPort* port) : mPrevious(CurrentPort()) { SetCurrentPort(port); }
  ~TPortSaver() { SetCurrentPort(mPrevious); }
  TPortSaver(const TPortSaver&) = delete;
  TPortSaver& operator=(const TPortSaver&) = delete;

private:
  TPort* mPrevious;
};

}  // namespace platform
