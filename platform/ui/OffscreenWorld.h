#pragma once
// Offscreen drawing worlds and the copy between ports. A world is a pixel buffer with its own
// port: 32-bit direct colour, or 8-bit indexed on a colour table (the application's table for
// image display). Its local coordinates start at the top-left of the bounds it was made with,
// so code can draw in the coordinates of the area it stands for and copy that area out.

#include "platform/Geometry.h"
#include "platform/ui/Port.h"

#include <cstdint>
#include <memory>

namespace platform {

class TOffscreenWorld {
public:
  // depth 32: direct colour, erased to white. depth 8: indexed on `colors` (256 grey levels,
  // black at 0, when empty), all pixels index 0. Any other depth counts as 32.
  // Empty bounds give a world of one pixel so that drawing into it stays harmless.
  TOffscreenWorld(const Rect& bounds, int depth, const ColorTable& colors = {});
  ~TOffscreenWorld();
  TOffscreenWorld(const TOffscreenWorld&) = delete;
  TOffscreenWorld& operator=(const TOffscreenWorld&) = delete;

  Rect Bounds() const;
  TPort& Port();
  const TPort& Port() const;

private:
  struct TImpl;
  std::unique_ptr<TImpl> mImpl;
};

// Copies the source rectangle of one port to the destination rectangle of another (scaled by
// pixel replication when the sizes differ), limited to the destination's clip and to the mask
// region (destination coordinates) when one is given.
// Modes: Copy, NotCopy (inverted source), Xor (destination XOR source, so twice restores),
// Or (source pixels that are not white), Bic (white where the source is not white).
// Indexed pixels copied to an indexed port keep their index; otherwise colours go through
// the tables.
void CopyBits(const TPort& source, TPort& destination, const Rect& sourceRect,
              const Rect& destinationRect, TransferMode mode, const TRegion* mask = nullptr);

// Copies the source rectangle of the port onto the destination rectangle of another, each
// destination pixel the average of the source pixels it covers (a plain copy when the sizes are
// equal), limited to the destination's clip: a picture shrunk to fit a page keeps its lines one
// pixel wide, lighter, where replication would drop some of them.
void CopyBitsAveraged(const TPort& source, TPort& destination, const Rect& sourceRect, const Rect& destinationRect);

// Copies the source rectangle of an indexed picture (width × height bytes in rows of rowBytes,
// each a colour-table index) onto the destination rectangle of the port, scaled by replication
// and limited to the port's clip, as CopyBits from an 8-bit world would, without making one:
// only the pixels that land in the destination are read. Indices beyond the table show black;
// an indexed port receives the indices themselves.
void CopyIndexedPixels(const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                       std::int32_t rowBytes, const ColorTable& colors, TPort& destination,
                       const Rect& sourceRect, const Rect& destinationRect);

}  // namespace platform
