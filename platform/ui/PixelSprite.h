#pragma once
// Exact stamps of small drawings. A drawing (a ball with its ring, say) is made once in a 32-bit
// world, on white and again on black: a pixel that comes out the same on both was set by the
// drawing, with that raw value. Stamping writes those values straight into another 32-bit port's
// pixels, which gives the pixels the same drawing made through the port would give, as long as
// the port clips nothing away, records no picture, and the drawing does not depend on where it
// lands (patterns are aligned to local coordinates: a patterned drawing needs one sprite per
// phase, see MakePixelSprite).

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/Geometry.h"

namespace platform {

class TPort;

// One row's run of set pixels: columns dh … dh + count − 1 of row dv (relative to the anchor),
// their values at values[first …].
struct TSpriteRun {
  std::int32_t dv = 0, dh = 0, count = 0;
  std::uint32_t first = 0;
};

struct TPixelSprite {
  // No set pixel lies farther than this from the anchor along either axis.
  std::int32_t reach = 0;
  std::vector<TSpriteRun> runs;  // by row, then by column
  std::vector<std::uint32_t> values;
};

// Makes the sprite of `draw`, which draws with its anchor at local (h, v) of the port it is given
// and sets no pixel farther than `reach` from it. The world's local coordinates put the anchor at
// (phaseH + 8k, phaseV + 8k), so pattern fills come out as in a port where the anchor has those
// phases modulo 8.
TPixelSprite MakePixelSprite(std::int32_t reach, const std::function<void(TPort& port, std::int32_t h, std::int32_t v)>& draw,
                             std::int32_t phaseH = 0, std::int32_t phaseV = 0);

// Writes the sprite into 32-bit pixels (rows of rowBytes bytes) with its anchor at pixel (h, v),
// only into columns 0 … width − 1 and rows top … bottom − 1. Where `hidden` is given, a pixel
// whose byte hidden[row · width + column] is non-zero is left as it is.
void StampPixelSprite(const TPixelSprite& sprite, std::uint8_t* base, std::int64_t rowBytes, std::int32_t width,
                      std::int32_t top, std::int32_t bottom, std::int32_t h, std::int32_t v,
                      const std::uint8_t* hidden = nullptr);

// Whether stamps written into the port's pixels equal drawing through it: a 32-bit port that
// records no picture and whose clip leaves its whole bounds open.
bool PortTakesSprites(const TPort& port);

// The raw value a 32-bit port keeps for the colour, as stamps write it.
std::uint32_t PixelValue(RGBColor color);

}  // namespace platform
