#pragma once
// One atom's ball on the canvas, in each of its looks: the flat disc with its black outline,
// highlight spot and selection overlay; the shaded ball of 64 rings lit from a movable light, with
// its highlight and a rim in the state's colour; the coloured outline of an atom outside the
// shown layer. Balls are drawn through a port, or stamped from sprites made once per look.

#include <cstdint>

#include "numeric/KeptWorkspaces.h"
#include "platform/Geometry.h"

namespace platform {
class TPort;
struct TPixelSprite;
}  // namespace platform

namespace qrvs::builder {

enum class TBallStyle : std::uint8_t { kFlat, kShaded, kOutline };

struct TBallLook {
  TBallStyle style = TBallStyle::kFlat;
  platform::RGBColor color;  // the element's colour
  std::int32_t radius = 1;   // [pixels]; 0 or less is drawn as 1 (outlines: nothing)
  std::int32_t state = 0;    // 0 normal, 1 selected, 2 marked: the flat ball's overlay
  platform::RGBColor rim;    // the shaded ball's rim
  float lightX = 1, lightY = 1, lightZ = 3;  // the shaded ball's light: x right, y up, z to the viewer
  bool highlight = true;
  // The pattern phase of the centre's local coordinates (modulo 8), for the overlays' patterns.
  std::int32_t phaseH = 0, phaseV = 0;
  friend bool operator==(const TBallLook&, const TBallLook&) = default;
};

// Draws the look into the port with its centre at local (h, q), q counting downward.
void DrawBallLook(platform::TPort& port, const TBallLook& look, std::int32_t h, std::int32_t q);

// The kept sprites in use: while a use lives, the sprites BallSprite gives stay (a release of
// kept memory, ReleaseKeptWorkspaces, frees them only when no use lives).
struct TBallSprites;
using TBallSpritesUse = numeric::TKeptObject<TBallSprites>::TUse;
TBallSpritesUse UseBallSprites();
// The sprite of the look, made on first use and kept until TrimBallSprites or a release of kept
// memory (only the main thread draws balls). A caller that keeps the reference holds a use.
const platform::TPixelSprite& BallSprite(const TBallLook& look);
// The reach a ball sprite is made with: beyond it only a drawing that strays past it widens the sprite.
std::int32_t BallSpriteReach(std::int32_t radius);
// Forgets the kept sprites when they have become many; a redraw calls it before it takes any.
void TrimBallSprites();

}  // namespace qrvs::builder
