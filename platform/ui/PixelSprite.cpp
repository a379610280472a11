/*
 * Captures a small drawing as runs of raw pixel values and copies them into 32-bit pixel rows.
 * MakePixelSprite calls the drawing twice, so it must paint the same both times, and compares the
 * two results pixel by pixel. StampPixelSprite relies on what that leaves behind: runs sorted by
 * row, and a reach that covers them all. It knows nothing of ports, so PortTakesSprites is the
 * test to make before stamping into one.
 */
#include "platform/ui/PixelSprite.h"

#include <algorithm>
#include <cstring>

#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/PlatformInternal.h"
#include "platform/ui/Port.h"
#include "platform/ui/RecordedPicture.h"
#include "platform/ui/Region.h"

namespace platform {

TPixelSprite MakePixelSprite(std::int32_t reach, const std::function<void(TPort&, std::int32_t, std::int32_t)>& draw,
                             std::int32_t phaseH, std::int32_t phaseV) {
  TPixelSprite sprite;
  sprite.reach = std::max(reach, 0);
  // The anchor sits on device pixel (S, S), S a multiple of 8 beyond the reach; the origin moves
  // the local coordinates so that the anchor's local phase is the one asked for.
  const std::int32_t S = (sprite.reach / 8 + 1) * 8;
  // For a reach of 10, S is 16 and the world is 33 pixels square with the anchor in its centre.
  const Rect bounds = MakeRect(0, 0, 2 * S + 1, 2 * S + 1);
  TOffscreenWorld onWhite(bounds, 32), onBlack(bounds, 32);
  onBlack.Port().ForeColor(RGBColor{0, 0, 0});
  onBlack.Port().PaintRect(bounds);
  // Masking also brings negative phases into 0 to 7: −3 becomes 5.
  const std::int32_t ph = phaseH & 7, pv = phaseV & 7;
  for (TOffscreenWorld* world : {&onWhite, &onBlack}) {
    TPort& port = world->Port();
    port.SetOrigin(ph, pv);
    draw(port, S + ph, S + pv);
    port.SetOrigin(0, 0);
  }
  const std::uint8_t* white = onWhite.Port().BaseAddress();
  const std::uint8_t* black = onBlack.Port().BaseAddress();
  const int whiteRow = onWhite.Port().RowBytes(), blackRow = onBlack.Port().RowBytes();
  for (std::int32_t y = 0; y <= 2 * S; ++y) {
    const auto* w = reinterpret_cast<const std::uint32_t*>(white + static_cast<std::ptrdiff_t>(y) * whiteRow);
    const auto* b = reinterpret_cast<const std::uint32_t*>(black + static_cast<std::ptrdiff_t>(y) * blackRow);
    for (std::int32_t x = 0; x <= 2 * S; ++x) {
      // The two differ where the drawing left the background alone, or where its result depended
      // on that background.
      if (w[x] != b[x]) continue;
      TSpriteRun* last = sprite.runs.empty() ? nullptr : &sprite.runs.back();
      if (last && last->dv == y - S && last->dh + last->count == x - S) {
        ++last->count;
      } else {
        sprite.runs.push_back({y - S, x - S, 1, static_cast<std::uint32_t>(sprite.values.size())});
      }
      sprite.values.push_back(w[x]);
    }
  }
  // A drawing that strayed past its reach still stamps whole.
  for (const TSpriteRun& run : sprite.runs)
    sprite.reach = std::max({sprite.reach, std::abs(run.dv), std::abs(run.dh), std::abs(run.dh + run.count - 1)});
  return sprite;
}

void StampPixelSprite(const TPixelSprite& sprite, std::uint8_t* base, std::int64_t rowBytes, std::int32_t width,
                      std::int32_t top, std::int32_t bottom, std::int32_t h, std::int32_t v,
                      const std::uint8_t* hidden) {
  if (v + sprite.reach < top || v - sprite.reach >= bottom || h + sprite.reach < 0 || h - sprite.reach >= width) return;
  for (const TSpriteRun& run : sprite.runs) {
    const std::int32_t y = v + run.dv;
    if (y < top) continue;
    // Runs are ordered by row, so no later one can lie above bottom.
    if (y >= bottom) break;
    std::int32_t x0 = h + run.dh, x1 = x0 + run.count;
    const std::uint32_t* from = sprite.values.data() + run.first;
    // x0 is negative here, so this moves forward: at −3 a run of 5 skips three values and fills
    // columns 0 and 1.
    if (x0 < 0) from -= x0, x0 = 0;
    x1 = std::min(x1, width);
    if (x0 >= x1) continue;
    auto* row = reinterpret_cast<std::uint32_t*>(base + static_cast<std::int64_t>(y) * rowBytes);
    if (!hidden) {
      std::memcpy(row + x0, from, static_cast<std::size_t>(x1 - x0) * sizeof(std::uint32_t));
      continue;
    }
    // The mask has one byte a pixel and no row padding, and like base it starts at row 0, not at
    // top.
    const std::uint8_t* mask = hidden + static_cast<std::int64_t>(y) * width;
    for (std::int32_t x = x0; x < x1; ++x, ++from)
      if (!mask[x]) row[x] = *from;
  }
}

bool PortTakesSprites(const TPort& port) {
  if (port.Depth() != 32 || IsRecordingPicture(port)) return false;
  const TRegion whole = TRegion::FromRect(port.Bounds());
  return port.GetClip().Intersected(whole) == whole;
}

// Keeps the high byte of each component under a full alpha: (0xFFFF, 0x8000, 0) gives 0xFFFF8000.
std::uint32_t PixelValue(RGBColor color) { return static_cast<std::uint32_t>(ToQRgb(color)); }

}  // namespace platform
